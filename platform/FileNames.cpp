#include "FileNames.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tarvel {

std::filesystem::path PathFromUtf8(std::string_view utf8) { return std::filesystem::u8path(utf8.begin(), utf8.end()); }

std::string PathToUtf8(const std::filesystem::path& path) { return path.u8string(); }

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

} // namespace tarvel
