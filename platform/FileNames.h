// Opening a file named by a UTF-8 path. File names are UTF-8 std::strings
// inside the program; where a file is opened the name becomes a
// std::filesystem::path through PathFromUtf8, so that Windows is given the
// wide name (a program folder or file name in any script works, whatever the
// ANSI code page is) and every other system the bytes as they are. Never
// open a file with a std::string or char* name directly (std::ifstream(name),
// fopen, a library's own fopen): on Windows that name is read in the ANSI
// code page.
//
//   std::ifstream in(tarvel::PathFromUtf8(path), std::ios::binary);
//   std::FILE* f = tarvel::OpenFile(path, "rb"); // for C libraries that take a FILE*
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvel {

// The path a UTF-8 name stands for. Never throws: on Windows the name is
// converted as every name the program gives the system is (Utf8ToWide, each
// malformed sequence one U+FFFD), elsewhere it is taken byte for byte, as
// std::filesystem::u8path takes it there.
std::filesystem::path PathFromUtf8(std::string_view utf8);
// A path's name in UTF-8, with the separators it has (on Windows converted
// back as PathFromUtf8 converts; never throws).
std::string PathToUtf8(const std::filesystem::path& path);

// fopen for a UTF-8 name (_wfopen on Windows); `mode` as fopen takes it
// ("rb", "wb", ...). Null when the file cannot be opened, with errno set.
// The caller closes it with std::fclose.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Reads the whole file at `path` into `bytes`; false (and `bytes` left as
// it was) when it cannot be opened or read, or is a folder.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Whether a UTF-8 path names an existing folder, or an existing file (an
// empty path names neither; never throws).
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

} // namespace tarvel
