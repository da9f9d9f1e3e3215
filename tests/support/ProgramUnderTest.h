// Starts the program in-process, as a user would from the build's bin folder,
// but on a temporary copy of the shipped data and with a profile file of its
// own, so no test touches the user's settings. Every message box is recorded
// instead of waiting for a click, and a failed wx check fails the test.
//
// wx (and GTK under it) is started once per test program, by its first
// Start, and ended after its last test: a toolkit started a second time in
// one process draws with what its first run tore down. Each Start runs the
// program's start-up (OnInit) anew on that one application object, each Stop
// its close (OnExit), so every case of a test program can run in one process.
// The working folder, which the program makes its own folder, is the
// fixture's too: Stop puts back the one Start found.
//
// A program shared by the cases of a suite is made in SetUpTestSuite and
// destroyed in TearDownTestSuite (a static std::unique_ptr), never kept in a
// static object: that one is destroyed at the process's exit, after the
// function-local statics its Stop writes to (the program folder, the
// prompter), whose memory is gone by then.
//
// Between its start-up and its close the program's main loop runs; the test
// runs in its place, with an event loop that is the application's main loop
// and the active one, as the running program's would be: the test's and the
// program's own waits dispatch what the windowing system queued (under wxMSW
// a yield without an active loop leaves every Windows message, timers
// included, in the queue), and the program tells a wait of its own from the
// main loop as it does when it runs. The test lets the main loop turn with
// TurnMainLoop (MainLoopTurn.h).
#pragma once

#include "TarvelApp.h"

#include "Log.h"
#include "MainLoopTurn.h"
#include "ProgramPaths.h"
#include "Prompter.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tarvel_test {

namespace detail {

// The one application object of the test program, once wx runs.
inline CTarvelApp*& RunningApp()
{
    static CTarvelApp* app = nullptr;
    return app;
}

// Ends wx after the program's last test.
class WxEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!RunningApp())
            return;
        wxEntryCleanup();
        RunningApp() = nullptr;
    }
};

// The application's main loop, which only the application sets: the test's
// loop stands for it while the program runs.
struct MainLoopOfApp : wxAppConsole {
    static wxEventLoopBase* wxAppConsoleBase::*Member() { return &MainLoopOfApp::m_mainLoop; }
};

// Closes every window a test left open and drops the events still queued
// for the program that is gone.
inline void ClearAfterProgram()
{
    for (int round = 0; round < 5 && !wxTopLevelWindows.empty(); ++round) {
        for (wxWindow* window : wxTopLevelWindows)
            if (!window->IsBeingDeleted())
                window->Destroy();
        wxTheApp->ProcessPendingEvents(); // and deletes the windows destroyed above
    }
    wxTheApp->DeletePendingEvents();
}

} // namespace detail

class ProgramUnderTest {
public:
    using Preparation = std::function<void(const std::filesystem::path& folder)>;

    ProgramUnderTest() = default;
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;
    // A test that ends early (a failed assertion) still ends its program, so
    // the next one starts in the working folder this one found: Windows
    // removes no folder that is a working folder or holds an open file.
    ~ProgramUnderTest() { Stop(); }

    // `prepare` may change the copied data before the program starts. Returns
    // whether the program's start-up succeeded.
    bool Start(const char* name, const Preparation& prepare = {})
    {
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The shipped data beside the test program (XML files and data
        // folders), not the binaries.
        const fs::path shipped = fs::path(tarvel::ExecutablePath()).parent_path();
        for (const auto& entry : fs::directory_iterator(shipped)) {
            if (entry.is_directory())
                fs::copy(entry.path(), folder / entry.path().filename(), fs::copy_options::recursive);
            else if (entry.path().extension() == ".xml")
                fs::copy_file(entry.path(), folder / entry.path().filename());
        }
#ifdef TARVEL_SHIPPED_DATA_DIR
        // The settings files beside the program keep what its user chose
        // last; a test starts from the shipped ones.
        for (const char* file : {"LastConfig.xml", "LastStringConfig.xml"}) {
            // (Removed first: MinGW's copy_file refuses to overwrite.)
            fs::remove(folder / file);
            fs::copy_file(fs::path(TARVEL_SHIPPED_DATA_DIR) / file, folder / file);
        }
        fs::remove(folder / "LastStringBackup.xml");
#endif
        if (prepare)
            prepare(folder);
        return Run(name);
    }

    // Starts the program in a program folder that exists already and that
    // Stop leaves in place (a second run of the same installation).
    bool StartIn(const char* name, const std::filesystem::path& existing)
    {
        folder = existing;
        keepFolder = true;
        return Run(name);
    }

    bool Run(const char* name)
    {
        holds = true;
        std::error_code ec;
        startFolder = std::filesystem::current_path(ec);
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE() << "wx assertion " << cond << " " << msg << " in " << func << " at " << file << ":"
                          << line;
        });
        tarvel::SetProgramFolder(folder.string());
        CTarvelApp::SetProfileFileForTests(wxString::FromUTF8((folder / "profile.ini").string()));
        // The program's name, then `arguments` (its command line).
        static std::vector<std::string> words;
        static std::vector<char*> argvWords;
        static int argc = 0;
        words.assign(1, name);
        words.insert(words.end(), arguments.begin(), arguments.end());
        argvWords.clear();
        for (std::string& word : words)
            argvWords.push_back(word.data());
        argvWords.push_back(nullptr);
        argc = static_cast<int>(words.size());
        char** argv = argvWords.data();
        // Boxes of the start-up itself (a missing data file) are recorded too.
        prompter = new tarvel::RecordingPrompter;
        CTarvelApp::SetPrompterForTests(prompter);
        failure.clear();
        if (!detail::RunningApp()) {
            app = new CTarvelApp;
            wxApp::SetInstance(app);
            if (!wxEntryStart(argc, argv)) {
                app = nullptr; // deleted by the failed start
                const char* display = std::getenv("DISPLAY");
                return Failed(name, std::string("wx cannot start: no display could be opened (DISPLAY=") +
                                        (display ? display : "not set") + ")");
            }
            detail::RunningApp() = app;
            ::testing::AddGlobalTestEnvironment(new detail::WxEnd);
        } else {
            app = detail::RunningApp();
            app->argc = argc;
            app->argv.Init(argc, argv);
        }
        running = true;
        // What the start-up traces says why it failed, if it does.
        auto traced = std::make_shared<std::string>();
        tarvel::SetTraceSink([traced](const std::string& line) {
            *traced += line;
            if (std::getenv("TARVEL_TRACE"))
                std::fprintf(stderr, "%s\n", line.c_str());
        });
        started = app->CallOnInit();
        tarvel::SetTraceSink({});
        tarvel::SetPrompter(prompter);
        if (!started)
            return Failed(name, "the program's start-up (OnInit) failed" +
                                    (traced->empty() ? std::string(", tracing nothing") : ": " + *traced));
        loop = std::make_unique<wxGUIEventLoop>();
        loopBefore = wxEventLoopBase::GetActive();
        app->*detail::MainLoopOfApp::Member() = loop.get();
        wxEventLoopBase::SetActive(loop.get());
        return true;
    }

    // Closes the main window as the user would, then ends the program and
    // removes the copied data.
    void Stop()
    {
        // Once only: a Stop after the program's end (the destructor after an
        // explicit Stop) touches nothing.
        if (!holds)
            return;
        holds = false;
        if (app && started) {
            if (wxWindow* top = wxTheApp->GetTopWindow())
                top->Close(true);
            for (int i = 0; i < 5; ++i)
                TurnMainLoop();
            EndLoop();
            app->OnExit();
        }
        EndLoop();
        if (running)
            detail::ClearAfterProgram();
        running = false;
        tarvel::SetPrompter(nullptr);
        CTarvelApp::SetPrompterForTests(nullptr);
        delete prompter;
        prompter = nullptr;
        app = nullptr;
        started = false;
        tarvel::SetProgramFolder(std::string());
        std::error_code ec;
        if (!startFolder.empty())
            std::filesystem::current_path(startFolder, ec);
        if (!keepFolder)
            std::filesystem::remove_all(folder, ec);
    }

    // What the program finds on its command line after its name.
    std::vector<std::string> arguments;
    // Why the last start failed (also written to the test's output).
    std::string failure;
    CTarvelApp* app = nullptr;
    tarvel::RecordingPrompter* prompter = nullptr;
    bool started = false;
    bool keepFolder = false;
    std::filesystem::path folder;
    // The working folder before the program made its own folder the working
    // folder; Stop goes back to it.
    std::filesystem::path startFolder;

private:
    bool Failed(const char* name, std::string why)
    {
        failure = std::move(why);
        std::fprintf(stderr, "%s: the program did not start: %s\n", name, failure.c_str());
        std::fflush(stderr);
        return false;
    }

    // The main loop has ended: the loop before it is the active one again.
    void EndLoop()
    {
        if (!loop)
            return;
        wxEventLoopBase::SetActive(loopBefore);
        if (app)
            app->*detail::MainLoopOfApp::Member() = nullptr;
        loop.reset();
        loopBefore = nullptr;
    }

    std::unique_ptr<wxEventLoopBase> loop; // stands for the main loop while the program runs
    wxEventLoopBase* loopBefore = nullptr;
    bool running = false; // the program's start-up ran (or failed) and Stop has not cleared after it
    bool holds = false;   // Run has set the program's globals and Stop has not put them back
};


} // namespace tarvel_test
