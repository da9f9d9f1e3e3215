// The choices a user makes survive a rebuild: start, choose an adapter, a bit
// rate and a language, close, run the build's data copy over the program
// folder, start again. And the program a language change starts anew is the
// one the user started, with its command line.
#include "HostTool.h"
#include "TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

#ifdef _WIN32
using ProcessId = DWORD;

ProcessId OwnProcessId() { return ::GetCurrentProcessId(); }

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

// One argument as the C runtime splits a command line back into arguments.
std::wstring Quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}
#else
using ProcessId = pid_t;

ProcessId OwnProcessId() { return ::getpid(); }
#endif

// A test program beside this one (the build puts them all into one folder).
fs::path Sibling(const char* builtAs)
{
#ifdef _WIN32
    std::wstring self(MAX_PATH, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, &self[0], static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / fs::u8path(builtAs).filename();
#else
    return fs::u8path(builtAs);
#endif
}

// Runs `program` with `arguments` (each one argument, whatever it holds) and
// waits for its end; its output goes to `output` when one is named. Returns
// its exit code, -1 when it did not start or did not end by itself.
int RunProgram(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& output = {})
{
#ifdef _WIN32
    std::wstring line = Quoted(program.wstring());
    for (const std::string& argument : arguments)
        line += L" " + Quoted(Wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!output.empty()) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        file = ::CreateFileW(output.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return -1;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = file;
        startup.hStdError = file;
    }
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(program.wstring().c_str(), &line[0], nullptr, nullptr,
                                          file != INVALID_HANDLE_VALUE, 0, nullptr, nullptr, &startup, &process);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    if (!started)
        return -1;
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(process.hProcess, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process.hProcess);
    return ended ? static_cast<int>(code) : -1;
#else
    const std::string path = program.string();
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (!output.empty()) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                ::_exit(127);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

int RunPhase(const char* mode, const fs::path& folder)
{
    return RunProgram(Sibling(TARVEL_PHASES), {mode, folder.u8string()});
}

// What the data target of the build runs, aimed at `folder`: the build's own
// step, run by the machine that builds (from a Windows test under Wine, the
// Linux host's CMake on the host's name of the folder).
int CopyData(const fs::path& folder)
{
    const tarvel_test::HostToolRun run =
        tarvel_test::RunHostTool({TARVEL_CMAKE, std::string("-DSOURCE=") + TARVEL_SHIPPED_DATA,
                                  "-DDEST=" + tarvel_test::HostPath(folder.u8string()), "-P", TARVEL_COPY_DATA_SCRIPT},
                                 true);
    if (!run.why.empty() || run.exitCode != 0)
        ADD_FAILURE() << "the data copy: " << run.why << run.output;
    return run.exitCode;
}

TEST(SettingsKept, ChoicesSurviveARebuild)
{
    const fs::path folder = fs::temp_directory_path() / ("settings-kept-" + std::to_string(OwnProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(CopyData(folder), 0); // the first build
    const std::string shipped = ReadFile(folder / "LastConfig.xml");

    ASSERT_EQ(RunPhase("choose", folder), 0);
    const std::string chosen = ReadFile(folder / "LastConfig.xml");
    EXPECT_NE(chosen, shipped);
    // The user widened the navigation pane before closing (wider than its
    // Russian captions need, which it never is narrower than).
    const fs::path profile = folder / "profile.ini";
    std::string settings = ReadFile(profile);
    ASSERT_TRUE(std::regex_search(settings, std::regex("NavigationPaneWidth=[0-9]+")));
    settings = std::regex_replace(settings, std::regex("NavigationPaneWidth=[0-9]+"), "NavigationPaneWidth=457");
    std::ofstream(profile, std::ios::binary | std::ios::trunc) << settings;

    ASSERT_EQ(CopyData(folder), 0); // the rebuild
    EXPECT_EQ(ReadFile(folder / "LastConfig.xml"), chosen);
    EXPECT_TRUE(fs::exists(folder / "LanguageConfig.xml"));

    EXPECT_EQ(RunPhase("check", folder), 0);
    fs::remove_all(folder);
}

int ReadWidth(const fs::path& folder)
{
    int width = 0;
    std::ifstream(folder / "pane-width") >> width;
    return width;
}

// The language the program starts in next.
void ChooseLanguage(const fs::path& folder, int language)
{
    const fs::path file = folder / "LastConfig.xml";
    const std::string changed = std::regex_replace(ReadFile(file), std::regex("(ItemName=\"Language\" nIndex=)\"-?[0-9]+\""),
                                                   "$1\"" + std::to_string(language) + "\"");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << changed;
}

fs::path NewProgramFolder(const char* name)
{
    const fs::path folder = fs::temp_directory_path() / (name + std::string("-") + std::to_string(OwnProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    EXPECT_EQ(CopyData(folder), 0);
    return folder;
}

// The user narrows the navigation pane to give the page room; connecting and
// reading rebuild the tree, and the next start comes back, and neither widens
// the pane again.
TEST(SettingsKept, TheNavigationPaneKeepsTheUsersWidth)
{
    const fs::path folder = NewProgramFolder("pane-narrowed");
    ChooseLanguage(folder, 2); // Russian: its captions widen the pane
    ASSERT_EQ(RunPhase("narrow", folder), 0);
    EXPECT_GT(ReadWidth(folder), 0);
    EXPECT_EQ(RunPhase("narrowed", folder), 0);
    fs::remove_all(folder);
}

// A width the program fitted to Portuguese captions is not kept for an
// English start: the pane is as wide as on a first English start.
TEST(SettingsKept, AFittedPaneWidthIsFittedAnewInAnotherLanguage)
{
    const fs::path fresh = NewProgramFolder("pane-english");
    ChooseLanguage(fresh, 1);
    ASSERT_EQ(RunPhase("fit", fresh), 0);
    const int english = ReadWidth(fresh);
    fs::remove_all(fresh);

    const fs::path folder = NewProgramFolder("pane-portuguese");
    ChooseLanguage(folder, 4);
    ASSERT_EQ(RunPhase("fit", folder), 0);
    const int portuguese = ReadWidth(folder);
    ChooseLanguage(folder, 1);
    ASSERT_EQ(RunPhase("fit", folder), 0);
    EXPECT_LT(english, portuguese);
    EXPECT_EQ(ReadWidth(folder), english);
    fs::remove_all(folder);
}

TEST(SettingsKept, DataCopyRestoresWhatIsMissingAndRenewsTheRest)
{
    const fs::path folder = fs::temp_directory_path() / ("data-copy-" + std::to_string(OwnProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(CopyData(folder), 0);
    const std::string language = ReadFile(folder / "LanguageConfig.xml");
    std::ofstream(folder / "LastStringConfig.xml", std::ios::binary | std::ios::trunc) << "mine";
    std::ofstream(folder / "LastStringBackup.xml", std::ios::binary | std::ios::trunc) << "backup";
    std::ofstream(folder / "LanguageConfig.xml", std::ios::binary | std::ios::trunc) << "damaged";
    fs::remove(folder / "LastConfig.xml");
    ASSERT_EQ(CopyData(folder), 0);
    EXPECT_EQ(ReadFile(folder / "LastStringConfig.xml"), "mine");
    EXPECT_EQ(ReadFile(folder / "LastStringBackup.xml"), "backup");
    EXPECT_EQ(ReadFile(folder / "LanguageConfig.xml"), language);
    EXPECT_EQ(ReadFile(folder / "LastConfig.xml"), ReadFile(fs::path(TARVEL_SHIPPED_DATA) / "LastConfig.xml"));
    fs::remove_all(folder);
}

// A process that has ended (on Linux, a zombie nobody reaps counts as ended).
bool ProcessEnded(ProcessId pid)
{
#ifdef _WIN32
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (pid == 0 || !process)
        return true;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
#else
    if (pid <= 0 || ::kill(pid, 0) != 0)
        return true;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || (close + 2 < stat.size() && stat[close + 2] == 'Z');
#endif
}

void EndProcess(ProcessId pid)
{
#ifdef _WIN32
    if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
    }
#else
    ::kill(pid, SIGKILL);
#endif
}

// Started with --simulate (a demonstration: the simulated ECU even when an
// adapter is plugged in), the program changes its language; the instance
// the change starts comes up in the new language, still in simulation: its
// output pane says so when it connects. That instance runs on its own, so
// this waits for what it wrote, then for its end.
TEST(SettingsKept, ALanguageChangeRestartsWithTheSameArguments)
{
    using namespace std::chrono_literals;
    const fs::path folder = fs::temp_directory_path() / ("language-restart-" + std::to_string(OwnProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Gone however the test ends.
    struct RemoveFolder {
        fs::path folder;
        ~RemoveFolder()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removeFolder{folder};
    ASSERT_EQ(CopyData(folder), 0);
    const fs::path log = folder / "instances.log";

    // The folder reaches the restarted instance, too, through the environment
    // it inherits.
    tarvel_test::SetEnv("TARVEL_RESTART_FOLDER", folder.u8string().c_str());
    const int exitCode = RunProgram(Sibling(TARVEL_RESTART_PHASES), {"--simulate"}, log);
    tarvel_test::UnsetEnv("TARVEL_RESTART_FOLDER");
    ASSERT_EQ(exitCode, 0) << ReadFile(log);

    const fs::path seen = folder / "restarted.txt";
    for (auto until = std::chrono::steady_clock::now() + 60s;
         !fs::exists(seen) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(100ms);
    ProcessId restarted = 0;
    std::istringstream(ReadFile(folder / "restarted.pid")) >> restarted;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         !ProcessEnded(restarted) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(100ms);
    if (!ProcessEnded(restarted)) {
        ADD_FAILURE() << "the restarted instance did not end";
        EndProcess(restarted);
    }
    ASSERT_TRUE(fs::exists(seen)) << "no instance came up after the restart\n" << ReadFile(log);
    const std::string text = ReadFile(seen);
    EXPECT_THAT(text, testing::HasSubstr("language 2\n")) << "the new instance is in Russian";
    EXPECT_THAT(text, testing::HasSubstr(": simulation chosen at start-up, using the built-in simulated ECU\n"));
}

} // namespace
