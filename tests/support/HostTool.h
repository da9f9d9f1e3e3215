// Running a tool of the Linux machine the tests run on (objcopy, srec_cat,
// pdftotext, ...) from a test program, the Linux and the Windows build alike.
// The Windows build's tests run under Wine: there the tool is started the way
// Wine starts a Unix program (ntdll's __wine_unix_spawnvp, which waits for it
// and gives its exit status), and every file is named to it by its Linux
// path (HostPath). On Windows itself there is no Linux tool: HostToolsReachable
// says so, and a test skips naming the tool.
//
//   if (!tarvel_test::HostToolsReachable()) GTEST_SKIP() << "objcopy: " << tarvel_test::NoHostToolsReason();
//   EXPECT_EQ(tarvel_test::RunHostTool({TARVEL_OBJCOPY, "-I", "ihex", tarvel_test::HostPath(hex), ...}), 0);
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace tarvel_test {

#ifdef _WIN32
namespace host_tool_detail {
using SpawnFunction = LONG(CDECL*)(char* const argv[], int wait);
using UnixNameFunction = char*(CDECL*)(const wchar_t* dosName);

inline SpawnFunction Spawn()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<SpawnFunction>(
                       reinterpret_cast<void*>(GetProcAddress(ntdll, "__wine_unix_spawnvp")))
                 : nullptr;
}

inline UnixNameFunction UnixName()
{
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    return kernel32 ? reinterpret_cast<UnixNameFunction>(
                          reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")))
                    : nullptr;
}

inline std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}
} // namespace host_tool_detail
#endif

// Whether tools of the Linux machine can be run from here.
inline bool HostToolsReachable()
{
#ifdef _WIN32
    return host_tool_detail::Spawn() != nullptr && host_tool_detail::UnixName() != nullptr;
#else
    return true;
#endif
}

// Why they cannot (for a skip's message).
inline std::string NoHostToolsReason()
{
    return "a tool of the Linux machine is run only where the tests run on Linux or under Wine, not on Windows itself";
}

// `path` (UTF-8, as the test names it) as the Linux tool sees it.
inline std::string HostPath(const std::string& path)
{
#ifdef _WIN32
    const host_tool_detail::UnixNameFunction unixName = host_tool_detail::UnixName();
    if (!unixName) return path;
    char* name = unixName(host_tool_detail::Wide(path).c_str());
    if (!name) return path;
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
#else
    return path;
#endif
}

// Runs argv[0] (an absolute path, or a name looked up on the Linux PATH) with
// the other arguments as they are (name files by HostPath), its error output
// dropped, and waits for it. Returns its exit status, or -1 when it could not
// be started.
inline int RunHostTool(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) return -1;
    // Through the shell so that the tool's error output is dropped as with
    // "2>/dev/null", and each argument reaches it as it is.
    std::vector<std::string> words{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
#ifdef _WIN32
    const host_tool_detail::SpawnFunction spawn = host_tool_detail::Spawn();
    if (!spawn) return -1;
    const LONG status = spawn(argv.data(), 1);
    // An NTSTATUS when it could not start the shell at all; else the exit status.
    return status < 0 ? -1 : static_cast<int>(status);
#else
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

} // namespace tarvel_test
