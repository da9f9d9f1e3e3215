// What tests need of the operating system, the same on Linux and Windows: a
// fresh temporary folder and the process environment.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarvel_test {

// Makes a new folder from `pattern`, a path ending in "XXXXXX" that is
// replaced in place by six random letters and digits (as mkdtemp does).
// Returns `pattern`, or nullptr when no new folder could be made.
inline char* MakeTempDir(char* pattern)
{
    std::string path(pattern);
    const size_t x = path.size() >= 6 ? path.size() - 6 : std::string::npos;
    if (x == std::string::npos || path.compare(x, 6, "XXXXXX") != 0)
        return nullptr;
    static thread_local std::mt19937_64 random(
        std::random_device{}() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = x; i < path.size(); ++i)
            path[i] = kLetters[random() % (sizeof kLetters - 1)];
        std::error_code ec;
        if (std::filesystem::create_directory(std::filesystem::u8path(path), ec)) {
            path.copy(pattern, path.size());
            return pattern;
        }
        if (ec)
            return nullptr;
    }
    return nullptr;
}

// A new empty folder under the temporary folder, its name starting with
// `prefix` (UTF-8); its path in UTF-8.
inline std::string NewTempFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / std::filesystem::u8path(prefix + "-XXXXXX")).u8string();
    if (!MakeTempDir(&pattern[0]))
        throw std::runtime_error("cannot make a temporary folder for " + prefix);
    return pattern;
}

// A path as a box names it: with the system's separators ('\\' on Windows).
inline std::string Shown(std::string path)
{
#ifdef _WIN32
    for (char& c : path)
        if (c == '/')
            c = '\\';
#endif
    return path;
}

inline void SetEnv(const char* name, const char* value)
{
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void UnsetEnv(const char* name)
{
#if defined(_WIN32)
    _putenv_s(name, ""); // an empty value removes it
#else
    ::unsetenv(name);
#endif
}

#ifdef _WIN32
// UTF-8 text as the Windows API's wide text, and back.
inline std::wstring Wide(const std::string& utf8) { return std::filesystem::u8path(utf8).wstring(); }
inline std::string Narrow(const std::wstring& wide) { return std::filesystem::path(wide).u8string(); }
#endif

} // namespace tarvel_test
