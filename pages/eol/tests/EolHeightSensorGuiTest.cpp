// The height-sensor calibration page in the running program, against the
// built-in simulated ECU and its trailer with both height sensors: connect,
// open the page, Start, read the simulated heights from the value fields,
// calibrate the CD axle and see its passed picture.
#include "CEOLHeightSensorCalibration.h"

#include "DiagnosisGlobals.h"
#include "EolGlobals.h"
#include "LanguageTable.h"
#include "NILike.h"
#include "PageHost.h"
#include "PageHostTable.h"
#include "TarvelView.h"
#include "ConnectionLife.h"
#include "ConnectionLifeWx.h"
#include "SimEcu.h"
#include "UdsEngine.h"

#include "GuiDriver.h"
#include "ProgramUnderTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/timer.h>
#include <wx/utils.h>

namespace {

using guidriver::Click;
using guidriver::PumpUntil;

// The page's timers run on real time: pump until `done` or `ms` have passed.
bool PumpFor(const std::function<bool()>& done, int ms)
{
    for (int waited = 0; waited < ms && !done(); waited += 10) {
        wxMilliSleep(10);
        PumpUntil(done, 5);
    }
    return done();
}

TEST(EolHeightSensorGui, TheFieldsShowTheHeightsAndCalibratingCdPasses)
{
    tarvel_test::ProgramUnderTest program;
    ASSERT_TRUE(program.Start("test_eol_height_gui")) << "the program did not start";
    PumpUntil([] { return false; }, 5);
    CTarvelApp* app = program.app;
    ASSERT_TRUE(guidriver::Connect(app));
    // The vehicle has both height sensors and their calibration.
    HeightSensorCalibrationEnabled = 1;
    HeightSensorAxle1Present = 1;
    HeightSensorAxle2Present = 1;
    app->MainFrame()->Navigation()->RebuildNavTree();
    ASSERT_TRUE(guidriver::Open(app, tarvel::TabEolHeightSensor));

    auto* page = dynamic_cast<CEOLHeightSensorCalibration*>(app->View()->Page(tarvel::TabEolHeightSensor));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(app->View()->TabCtrl()->IsTabShown(tarvel::TabEolHeightSensor));
    EXPECT_TRUE(page->CalibrateCd()->IsShown());
    EXPECT_TRUE(page->CalibrateEf()->IsShown());
    EXPECT_FALSE(page->CalibrateCd()->IsEnabled());
    EXPECT_FALSE(page->ExitTest()->IsEnabled());
    EXPECT_TRUE(page->Skip()->IsEnabled());

    Click(page->Start());
    ASSERT_TRUE(PumpFor([&] { return page->CdCurrent()->GetLabel() == "702.00"; }, 5000));
    ASSERT_TRUE(PumpFor([&] { return page->EfCurrent()->GetLabel() == "688.00"; }, 5000));
    EXPECT_EQ(page->CdCalibration()->GetLabel(), "650.00");
    EXPECT_EQ(page->EfCalibration()->GetLabel(), "645.00");
    EXPECT_EQ(page->CdCurrent()->TextColour(), kEolValueColour);
    EXPECT_TRUE(page->CalibrateCd()->IsEnabled());
    EXPECT_TRUE(page->ExitTest()->IsEnabled());
    EXPECT_FALSE(page->Skip()->IsEnabled());

    const size_t boxes = program.prompter->Count();
    Click(page->CalibrateCd());
    ASSERT_TRUE(PumpFor([&] { return page->ShownPicture(0) == EolPicture::Passed; }, 8000));
    EXPECT_EQ(EolHeightCdAxleResult, EolPassed);
    EXPECT_EQ(EolHeightSensorResult, EolNotTested) << "the EF axle is still to calibrate";
    ASSERT_EQ(program.prompter->Count(), boxes + 1);
    EXPECT_EQ(program.prompter->Boxes().back().text, "Calibration value verified");
    EXPECT_FALSE(page->CalibrateCd()->IsEnabled()) << "the countdown runs first";

    Click(page->ExitTest());
    ASSERT_TRUE(PumpUntil([&] { return page->Start()->IsEnabled(); }));
    EXPECT_EQ(page->CdCurrent()->GetLabel(), "---\n---");

    // Skip Test accepts the stored values; a lost link afterwards resets the
    // page as Exit Test does, the verdict included.
    Click(page->Skip());
    ASSERT_TRUE(PumpUntil([&] { return page->ShownPicture(1) == EolPicture::Passed; }));
    ASSERT_EQ(EolHeightSensorResult, EolPassed);
    ASSERT_TRUE(guidriver::Disconnect(app));
    ASSERT_TRUE(PumpUntil([&] { return page->ShownPicture(0) == EolPicture::Idle; }));
    EXPECT_EQ(page->ShownPicture(1), EolPicture::Idle);
    EXPECT_EQ(EolHeightSensorResult, EolNotTested);
    EXPECT_EQ(page->Message()->GetLabel().utf8_string(), LanguageText(277));
    EXPECT_TRUE(page->Start()->IsEnabled());
    EXPECT_FALSE(page->ExitTest()->IsEnabled());
    EXPECT_TRUE(page->Skip()->IsEnabled());
    program.Stop();
}

// The person at the station presses "Start cd Axle" while the keep-alive's
// TesterPresent waits for its answer (the ECU takes 300 ms: a busy machine
// stretches that round trip). The press is handled by the event loop while
// the request is out; the calibration's 10 03 is not refused for it but goes
// out once TesterPresent's answer is in, and the calibration passes: no
// "Failed to enter the extended session".
TEST(EolHeightSensorGui, ACalibrationPressedDuringTheKeepAlivesRoundTripPasses)
{
    using Bytes = std::vector<uint8_t>;
    tarvel_test::ProgramUnderTest program;
    ASSERT_TRUE(program.Start("test_eol_height_keep_alive_gui")) << "the program did not start";
    PumpUntil([] { return false; }, 5);
    CTarvelApp* app = program.app;
    ASSERT_TRUE(guidriver::Connect(app));
    HeightSensorCalibrationEnabled = 1;
    HeightSensorAxle1Present = 1;
    HeightSensorAxle2Present = 1;
    app->MainFrame()->Navigation()->RebuildNavTree();
    ASSERT_TRUE(guidriver::Open(app, tarvel::TabEolHeightSensor));
    auto* page = dynamic_cast<CEOLHeightSensorCalibration*>(app->View()->Page(tarvel::TabEolHeightSensor));
    ASSERT_NE(page, nullptr);
    Click(page->Start());
    ASSERT_TRUE(PumpFor([&] { return page->CalibrateCd()->IsEnabled() && page->CdCurrent()->GetLabel() == "702.00"; },
                        5000));
    sim::SimEcu* ecu = sim::BuiltInEcu();
    ASSERT_NE(ecu, nullptr);
    ASSERT_TRUE(PumpFor([] { return !tarvel::UdsRequestInFlight(); }, 2000));
    ecu->SetResponsePending(0x3E, 2, 150, 1);
    const uint64_t heardBefore = ecu->RequestCount();
    const size_t boxes = program.prompter->Count();

    bool pressed = false;
    bool duringTheRoundTrip = false;
    wxTimer person;
    person.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (pressed)
            return;
        const std::vector<Bytes> heard = ecu->RequestsSince(heardBefore);
        if (heard.empty() || heard.back() != Bytes{0x3E, 0x00})
            return; // TesterPresent has not gone out yet
        pressed = true;
        duringTheRoundTrip = tarvel::UdsRequestInFlight();
        Click(page->CalibrateCd());
    });
    person.Start(1);
    app->View()->Connection()->Connection().OnKeepAliveTick(); // as its timer fires it
    const bool passed = PumpFor([&] { return pressed && page->ShownPicture(0) != EolPicture::Idle; }, 10000);
    person.Stop();

    ASSERT_TRUE(pressed) << "the button was never pressed";
    EXPECT_TRUE(duringTheRoundTrip) << "pressed after TesterPresent's answer";
    std::string shown;
    for (size_t i = boxes; i < program.prompter->Count(); ++i)
        shown += program.prompter->Boxes()[i].text + "\n";
    EXPECT_TRUE(passed) << shown;
    EXPECT_EQ(page->ShownPicture(0), EolPicture::Passed) << shown;
    EXPECT_EQ(EolHeightCdAxleResult, EolPassed);
    ASSERT_GT(program.prompter->Count(), boxes);
    EXPECT_EQ(program.prompter->Boxes()[boxes].text, "Calibration value verified") << shown;
    const std::vector<Bytes> heard = ecu->RequestsSince(heardBefore);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0], (Bytes{0x3E, 0x00}));
    EXPECT_EQ(heard[1], (Bytes{0x10, 0x03}));
    Click(page->ExitTest());
    program.Stop();
}

} // namespace
