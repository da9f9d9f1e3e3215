#include "HostTool.h"

#include "TestPlatform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarvel_test {

namespace {

#ifdef _WIN32

std::string ReadWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SystemMessage(DWORD error)
{
    return std::error_code(static_cast<int>(error), std::system_category()).message();
}

// One argument as the C runtime's (and Wine's) command-line splitting reads
// it back: quoted, backslashes before a quote doubled, quotes escaped.
std::wstring QuoteArgument(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    for (auto it = arg.begin();; ++it) {
        size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
            out.push_back(L'"');
        } else {
            out.append(backslashes, L'\\');
            out.push_back(*it);
        }
    }
    out.push_back(L'"');
    return out;
}

std::wstring CommandLine(const std::vector<std::string>& argv)
{
    std::wstring line;
    for (const std::string& arg : argv)
        line += (line.empty() ? L"" : L" ") + QuoteArgument(Wide(arg));
    return line;
}

// Wine's own conversions between its Windows names and the host's.
using ToUnix = char*(CDECL*)(const WCHAR*);
using ToDos = WCHAR*(CDECL*)(const char*);

// A function of Wine's kernel32; null on Windows itself.
template <typename Function>
Function WineFunction(const char* name)
{
    // (Through a plain function pointer type: the address has no type of its own.)
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

ToUnix WineToUnix()
{
    static const auto fn = WineFunction<ToUnix>("wine_get_unix_file_name");
    return fn;
}

ToDos WineToDos()
{
    static const auto fn = WineFunction<ToDos>("wine_get_dos_file_name");
    return fn;
}

// Under Wine: runs the host's /bin/sh with a script that runs the tool,
// puts its output into a file and then its exit status into another, which
// appears whole (renamed into place) once the tool has ended.
HostToolRun RunThroughWine(const std::vector<std::string>& argv, bool withStandardError)
{
    HostToolRun run;
    WCHAR* shell = WineToDos()("/bin/sh");
    if (!shell) {
        run.why = "Wine gives no Windows name for the host's /bin/sh";
        return run;
    }
    const std::wstring shellPath = shell;
    HeapFree(GetProcessHeap(), 0, shell);

    std::filesystem::path folder;
    try {
        folder = std::filesystem::u8path(NewTempFolder("tarvel-host-tool"));
    } catch (const std::exception& e) {
        run.why = e.what();
        return run;
    }
    const std::filesystem::path output = folder / "output";
    const std::filesystem::path status = folder / "status";
    std::vector<std::string> bridge = {
        "sh", "-c",
        std::string("out=$1; st=$2; shift 2; \"$@\" >\"$out\" ") + (withStandardError ? "2>&1" : "2>/dev/null") +
            " </dev/null; echo $? >\"$st.part\"; mv \"$st.part\" \"$st\"",
        "sh", HostPath(output.u8string()), HostPath(status.u8string())};
    bridge.insert(bridge.end(), argv.begin(), argv.end());
    std::wstring line = CommandLine(bridge);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = INVALID_HANDLE_VALUE;
    startup.hStdError = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(shellPath.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        run.why = "the host's /bin/sh could not be started through Wine: " + SystemMessage(GetLastError());
    } else {
        // Wine gives no handle of a Linux process to wait on.
        if (process.hProcess)
            CloseHandle(process.hProcess);
        if (process.hThread)
            CloseHandle(process.hThread);
        const ULONGLONG deadline = GetTickCount64() + 300000;
        std::error_code ec;
        while (!std::filesystem::exists(status, ec) && GetTickCount64() < deadline)
            Sleep(2);
        if (!std::filesystem::exists(status, ec)) {
            run.why = "no answer from " + argv[0] + " on the host within five minutes";
        } else {
            std::istringstream(ReadWhole(status)) >> run.exitCode;
            run.output = ReadWhole(output);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return run;
}

// On Windows itself: the tool as a Windows program, its output through a pipe.
HostToolRun RunOnWindows(const std::vector<std::string>& argv, bool withStandardError)
{
    HostToolRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        run.why = "no pipe: " + SystemMessage(GetLastError());
        return run;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = writeEnd;
    startup.hStdError = withStandardError ? writeEnd : nul;
    PROCESS_INFORMATION process{};
    std::wstring line = CommandLine(argv);
    const BOOL started =
        CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    const DWORD startError = GetLastError();
    CloseHandle(writeEnd);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!started) {
        CloseHandle(readEnd);
        run.why = argv[0] + " could not be started: " + SystemMessage(startError);
        return run;
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        run.output.append(buffer, got);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return run;
}

#else

HostToolRun RunOnLinux(const std::vector<std::string>& argv, bool withStandardError)
{
    HostToolRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        run.why = std::string("no pipe: ") + std::generic_category().message(errno);
        return run;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(pipeEnds[1], 1);
        dup2(withStandardError ? pipeEnds[1] : devNull, 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        run.why = std::string("no process: ") + std::generic_category().message(errno);
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) {
            run.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

#endif

} // namespace

bool UnderWine()
{
#ifdef _WIN32
    return WineToUnix() != nullptr && WineToDos() != nullptr;
#else
    return false;
#endif
}

bool HostToolsExpected()
{
#ifdef _WIN32
    return UnderWine();
#else
    return true;
#endif
}

std::string HostPath(const std::string& path)
{
#ifdef _WIN32
    if (!UnderWine())
        return path;
    char* unixName = WineToUnix()(Wide(path).c_str());
    if (!unixName)
        return path;
    const std::string name = unixName;
    HeapFree(GetProcessHeap(), 0, unixName);
    return name;
#else
    return path;
#endif
}

HostToolRun RunHostTool(const std::vector<std::string>& argv, bool withStandardError)
{
    if (argv.empty()) {
        HostToolRun run;
        run.why = "no tool named";
        return run;
    }
#ifdef _WIN32
    return UnderWine() ? RunThroughWine(argv, withStandardError) : RunOnWindows(argv, withStandardError);
#else
    return RunOnLinux(argv, withStandardError);
#endif
}

std::string HostToolMissing(const std::string& tool)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> known;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(tool);
    if (it != known.end())
        return it->second;
    std::string why;
#ifdef _WIN32
    if (UnderWine()) {
        const HostToolRun run = RunThroughWine({"sh", "-c", "command -v \"$1\"", "sh", tool}, false);
        if (!run.why.empty())
            why = tool + " cannot be run on the Linux host: " + run.why;
        else if (run.exitCode != 0)
            why = tool + " is not installed on the Linux host (not on its PATH)";
    } else {
        WCHAR found[MAX_PATH];
        if (SearchPathW(nullptr, Wide(tool).c_str(), L".exe", MAX_PATH, found, nullptr) == 0)
            why = tool + " is not installed here (no " + tool + ".exe on PATH)";
    }
#else
    // A tool named by its path (as CMake found it) is that file; a bare name
    // is looked for on PATH.
    bool found = tool.find('/') != std::string::npos && access(tool.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path && tool.find('/') == std::string::npos ? path : "");
    for (std::string folder; !found && std::getline(folders, folder, ':');)
        found = !folder.empty() && access((folder + "/" + tool).c_str(), X_OK) == 0;
    if (!found)
        why = tool + " is not installed (not on PATH; scripts/install-deps.sh installs it)";
#endif
    known.emplace(tool, why);
    return why;
}

} // namespace tarvel_test
