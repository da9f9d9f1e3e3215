// Starts wx once for a test program whose every case draws or runs wx's event
// loop, and ends it after the last case. A display is needed (run under
// xvfb-run). When wx cannot start, the program ends at once, failed, and
// says why: its cases are not left to be skipped without a word (ctest files
// a case that GoogleTest skipped as skipped, whatever the reason). Cases that
// need no display belong in a program that does not start wx.
//
//   const auto* const g_wx = ::testing::AddGlobalTestEnvironment(
//       new tarvel_test::WxTestStart("test_labels", [] { return new wxApp; }));
#pragma once

#include "WxTestLog.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace tarvel_test {

class WxTestStart : public ::testing::Environment {
public:
    // `makeApp`: the application object (a GUI one: without it wx starts a
    // console application and GTK is never initialised). `afterStart` runs
    // once wx has started (image handlers, ...).
    WxTestStart(std::string program, std::function<wxApp*()> makeApp, std::function<void()> afterStart = {})
        : program_(std::move(program)), makeApp_(std::move(makeApp)), afterStart_(std::move(afterStart))
    {
    }

    void SetUp() override
    {
        static std::string name;
        static char* argv[] = {nullptr, nullptr};
        name = program_;
        argv[0] = name.data();
        int argc = 1;
        wxApp::SetInstance(makeApp_());
        started_ = wxEntryStart(argc, argv);
        if (!started_)
            Refuse("wx cannot start: no display could be opened");
        SendWxMessagesToTestLog();
        if (!wxTheApp->CallOnInit())
            Refuse("wx started, but its application's start-up failed");
        if (afterStart_)
            afterStart_();
    }

    void TearDown() override
    {
        if (!started_)
            return;
        wxTheApp->OnExit();
        wxEntryCleanup();
    }

private:
    [[noreturn]] void Refuse(const char* why) const
    {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "%s: FAILED: %s (DISPLAY=%s); every case of this program needs wx on a display, so none "
                     "ran: run it under xvfb-run\n",
                     program_.c_str(), why, display ? display : "not set");
        std::fflush(stderr);
        std::exit(1);
    }

    std::string program_;
    std::function<wxApp*()> makeApp_;
    std::function<void()> afterStart_;
    bool started_ = false;
};

} // namespace tarvel_test
