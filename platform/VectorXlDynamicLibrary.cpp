#include "VectorXlDynamicLibrary.h"

#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace tarvel {

namespace {
bool HasFolder(const std::string& name)
{
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
}

#if defined(_WIN32)
// Library names are UTF-8 inside the program; Windows gets them through the
// wide API, so that a program folder in any script works. The loader wants
// '\\' between the folders.
std::wstring WideFileName(const std::string& utf8)
{
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return wide;
}

std::string Utf8FileName(const std::wstring& wide)
{
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    if (n <= 0) return std::string();
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], n, nullptr, nullptr);
    return utf8;
}

// The full name of a loaded module (nullptr: the program), however long.
std::wstring ModuleFileName(HMODULE module)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::wstring();
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2); // cut short: long paths exist
    }
}
#endif
} // namespace

DynamicLibrary::~DynamicLibrary() { Close(); }

std::string DynamicLibrary::FileNameFor(const std::string& baseName)
{
    if (HasFolder(baseName))
        return baseName;
#if defined(_WIN32)
    return baseName + ".dll";
#elif defined(__APPLE__)
    return "lib" + baseName + ".dylib";
#else
    return "lib" + baseName + ".so";
#endif
}

std::string DynamicLibrary::ProgramFolder()
{
#if defined(_WIN32)
    const std::string s = Utf8FileName(ModuleFileName(nullptr));
    const auto pos = s.find_last_of("\\/");
    return pos == std::string::npos ? std::string(".") : s.substr(0, pos);
#else
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string s(path, static_cast<size_t>(n));
    const auto pos = s.find_last_of('/');
    return pos == std::string::npos ? std::string(".") : s.substr(0, pos);
#endif
}

bool DynamicLibrary::Open(const std::string& name)
{
    Close();
    error_.clear();
    if (name.empty()) {
        error_ = "no library name";
        return false;
    }
    const std::string file = FileNameFor(name);
    std::vector<std::string> candidates;
    if (HasFolder(file)) {
        candidates.push_back(file);
    } else {
        candidates.push_back(ProgramFolder() + "/" + file);
        candidates.push_back(file);
    }
    return OpenCandidates(candidates);
}

bool DynamicLibrary::OpenFirstOf(const std::vector<std::string>& fileNames)
{
    Close();
    error_.clear();
    std::vector<std::string> candidates;
    for (const auto& file : fileNames) {
        if (file.empty())
            continue;
        if (!HasFolder(file))
            candidates.push_back(ProgramFolder() + "/" + file);
        candidates.push_back(file);
    }
    if (candidates.empty()) {
        error_ = "no library name";
        return false;
    }
    return OpenCandidates(candidates);
}

bool DynamicLibrary::OpenCandidates(const std::vector<std::string>& candidates)
{
    for (const auto& path : candidates) {
#if defined(_WIN32)
        HMODULE h = LoadLibraryW(WideFileName(path).c_str());
        if (h) {
            handle_ = reinterpret_cast<void*>(h);
            error_.clear();
            return true;
        }
        const DWORD why = GetLastError();
        error_ = "cannot load " + path + " (error " + std::to_string(why) + ")";
#else
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) {
            error_.clear();
            return true;
        }
        const char* why = dlerror();
        error_ = why ? why : ("cannot load " + path);
#endif
    }
    return false;
}

std::string DynamicLibrary::Path() const
{
    if (!handle_)
        return std::string();
#if defined(_WIN32)
    return Utf8FileName(ModuleFileName(reinterpret_cast<HMODULE>(handle_)));
#else
    struct link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return std::string();
    return map->l_name;
#endif
}

void DynamicLibrary::Close()
{
    if (!handle_)
        return;
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const
{
    if (!handle_ || !name)
        return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

} // namespace tarvel
