#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/utils.h>

#include "ProgramPaths.h"
#include "RestarterWx.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// The wx environment is started by LabelControlsTest.cpp's global environment.

TEST(WxRestarter, StartsTheProgramThenClosesAfterTheCurrentHandler)
{
    int closes = 0;
    tarvel::WxRestarter restarter([&] { ++closes; });
    // /bin/true stands in for the program: it starts and ends at once.
    restarter.Restart("/bin/true");
    EXPECT_EQ(closes, 0) << "the close waits until the asking handler has returned";
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(closes, 1);
}

TEST(WxRestarter, ClosesEvenWhenNoNewInstanceCanBeStarted)
{
    int closes = 0;
    tarvel::WxRestarter restarter([&] { ++closes; });
    restarter.Restart("");
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(closes, 1);
}

// The new instance gets the arguments the program was started with, each as
// it was: blanks, and letters of any script. A small program beside this one
// (RestartArguments.cpp) stands in for the program and writes down what it got.
TEST(WxRestarter, StartsTheProgramWithItsArguments)
{
    namespace fs = std::filesystem;
    const std::string written =
        (fs::temp_directory_path() / ("restart-args-" + std::to_string(::getpid()))).u8string();
    fs::remove(fs::u8path(written));
    const std::string folder = "C:/Program Files/J\xC3\xBCrgen \xD0\xA2\xD0\xB0\xD1\x80\xD0\xB2\xD0\xB5\xD0\xBB \xE6\xB5\x8B\xE8\xAF\x95";
    tarvel::WxRestarter restarter([] {}, {written, folder, "--simulate", "a \"quoted\" word", ""});
#ifdef _WIN32
    const char* const kStandIn = "/restart_arguments.exe";
#else
    const char* const kStandIn = "/restart_arguments";
#endif
    restarter.Restart(tarvel::ProgramFolder() + kStandIn);
    for (int i = 0; i < 500 && !fs::exists(fs::u8path(written)); ++i)
        wxMilliSleep(10);
    std::string got;
    {
        std::ifstream in(fs::u8path(written), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        got = bytes.str();
    }
    EXPECT_EQ(got, folder + "|--simulate|a \"quoted\" word||");
    wxTheApp->ProcessPendingEvents();
    fs::remove(fs::u8path(written));
}
