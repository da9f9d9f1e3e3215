#include "FileNames.h"

#include "TextCodec.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tarvel {

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
#ifdef _WIN32
    // The program's one conversion of a name to UTF-16 (std::filesystem's own
    // throws on bytes that are not UTF-8): such a byte becomes U+FFFD, here
    // and wherever else a name is given to the system.
    return std::filesystem::path(Utf8ToWide(utf8));
#else
    // The bytes as they are: the system takes any name.
    return std::filesystem::path(std::string(utf8));
#endif
}

std::string PathToUtf8(const std::filesystem::path& path)
{
#ifdef _WIN32
    return WideToUtf8(path.native());
#else
    return path.native();
#endif
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    if (path.empty() || !mode) {
        errno = ENOENT;
        return nullptr;
    }
#ifdef _WIN32
    const std::filesystem::path name = PathFromUtf8(path);
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(name.c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    if (path.empty()) return false;
    const std::filesystem::path file = PathFromUtf8(path);
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    bytes = std::move(read);
    return true;
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(PathFromUtf8(path), ec);
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(PathFromUtf8(path), ec);
}

} // namespace tarvel
