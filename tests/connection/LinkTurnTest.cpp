// A user's click never loses its turn on the link to the program itself: every
// page action that sends a request, pressed while the link is held by each
// kind of holder the program has (a page's own periodic read waiting for its
// answer, the keep-alive's TesterPresent, a box left open over a wait, another
// thread's transaction as the monitor's worker holds it), reaches the ECU and
// shows its real outcome, and the holder still gets its own answer. Run on
// the page bench: the program's UDS client against the simulated ECU and
// trailer, on a virtual clock.
#include "ABSDTCInformationLogic.h"
#include "ABSRSSCalibrationLogic.h"
#include "ABSRWDIDLogic.h"
#include "DiagnosisGlobals.h"
#include "DownloadPageLogic.h"
#include "EolGlobals.h"
#include "EolHeightSensorLogic.h"
#include "EolPageLogic.h"
#include "LiftingAxleCalibrationLogic.h"
#include "ODR_InfoLogic.h"
#include "ParameterDefinitions.h"
#include "PrintSystemTagLogic.h"
#include "RecorderGlobals.h"
#include "ReportTextTable.h"
#include "ShellGlobals.h"

#include "AppMessages.h"
#include "PageHostTable.h"
#include "LanguageTable.h"

#include "CanAdapterSwitch.h"

#include "SimEcuData.h"
#include "SimEcuProfile.h"
#include "SimTrailer.h"

#include "Matchers.h"
#include "PageBench.h"

#include "Pump.h"
#include "UdsEngine.h"
#include "UdsServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarvel_test::Bytes;
using Request = std::vector<uint8_t>;

constexpr uint32_t kSlowAnswerMs = 200;

enum class Holder {
    PeriodicRead,      // the page's own periodic read (or the fault memory page's) waits for its answer
    KeepAlive,         // the keep-alive's TesterPresent is out
    HeldBox,           // a box left open over that periodic read's wait
    AnotherThread,     // another thread's transaction holds the link (as the monitor's worker does)
};

const char* HolderName(Holder h)
{
    switch (h) {
    case Holder::PeriodicRead: return "PeriodicRead";
    case Holder::KeepAlive: return "KeepAlive";
    case Holder::HeldBox: return "HeldBox";
    default: return "AnotherThread";
    }
}

// Runs the click once, at the first pump where `when` holds, and keeps the
// work a wait hands over while a handler holds it (the box's loop runs it).
class ClickPump : public tarvel::MessagePump {
public:
    ClickPump() { tarvel::SetPump(this); }
    ~ClickPump() override { tarvel::SetPump(nullptr); }
    void PumpPending() override
    {
        ++pumps;
        if (action && when && when())
            std::exchange(action, nullptr)();
    }
    void SetHeldWork(tarvel::HeldWork work) override { held = std::move(work); }

    std::function<bool()> when;
    std::function<void()> action;
    tarvel::HeldWork held;
    int pumps = 0;
};

class LinkTurn;

struct Action {
    const char* name;
    int tab; // the page: its periodic read holds the link for PeriodicRead and HeldBox
    std::function<void(LinkTurn&)> prepare;
    std::function<void(LinkTurn&)> press;
    Request heard; // the ECU must hear a request beginning with this, from the action
    std::function<void(LinkTurn&)> shows; // its real outcome is on show
};

class LinkTurn : public ::testing::Test {
public:
    template <typename T>
    T& Page(int tab)
    {
        auto* logic = dynamic_cast<T*>(bench.pages.Logic(tab));
        EXPECT_NE(logic, nullptr) << tab;
        return *logic;
    }
    std::string UiText(int row) const { return bench.Context().texts.Text(row); }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : bench.prompter.Boxes())
            texts.push_back(box.text);
        return texts;
    }
    bool Heard(const Request& prefix, size_t from) const
    {
        const auto all = bench.Requests();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i].size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), all[i].begin()))
                return true;
        return false;
    }
    void LoadParameterDefinitions()
    {
        BasicParameterFileNames[1] = "VADE_BasicParameterConfig/VADE_ParameterConfig_C05_en.xml";
        ASSERT_TRUE(LoadBasicParameterConfig());
        ParameterFaultCodeFile = kFallbackParameterFaultCodeFile;
        ASSERT_TRUE(LoadParameterFaultCodes());
    }

    // The holder's periodic read, once: the page's own where it has one.
    void PeriodicRead(int tab)
    {
        switch (tab) {
        case tarvel::TabRssCalibration:
            bench.Advance(ABSRSSCalibrationLogic::kAnglePeriodMs);
            return;
        case tarvel::TabEolHeightSensor:
            bench.Advance(1000);
            return;
        default:
            DtcReadPending = 1;
            Page<ABSDTCInformationLogic>(tarvel::TabTroubleCodes).OnDtcTimer();
            return;
        }
    }
    static uint8_t PeriodicSid(int tab)
    {
        return tab == tarvel::TabRssCalibration || tab == tarvel::TabEolHeightSensor ? 0x22 : 0x19;
    }

    void Run(const Action& a, Holder holder);

    tarvel_test::PageBench bench;
    sim::SimTrailer trailer{bench.clock};
    int clicks = 0;
    std::optional<StartDownloadOutcome> started; // what Start Download said
};

void LinkTurn::Run(const Action& a, Holder holder)
{
    SCOPED_TRACE(std::string(a.name) + " / " + HolderName(holder));
    ASSERT_TRUE(bench.Connect());
    a.prepare(*this);
    if (HasFatalFailure())
        return;
    bench.prompter.Clear();
    const size_t before = bench.Requests().size();
    ClickPump pump;
    auto press = [&] {
        ++clicks;
        a.press(*this);
    };
    switch (holder) {
    case Holder::PeriodicRead:
    case Holder::HeldBox: {
        // The periodic read's answer takes its time; the click comes at the
        // first pump of its wait (or of the box's loop over it).
        const uint8_t sid = PeriodicSid(a.tab);
        bench.ecu->SetAnswerTime(sid, kSlowAnswerMs);
        pump.when = [&] {
            const auto all = bench.Requests();
            for (size_t i = before; i < all.size(); ++i)
                if (!all[i].empty() && all[i][0] == sid)
                    return tarvel::UdsRequestInFlight();
            return false;
        };
        if (holder == Holder::PeriodicRead) {
            pump.action = press;
        } else {
            pump.action = [&] {
                // A handler of that wait opens a box and leaves it open half a
                // second; the box's loop runs the held work, then the click.
                for (int ms = 0; ms < 500; ++ms) {
                    bench.clock.Advance(1000);
                    if (pump.held)
                        pump.held();
                }
                press();
            };
        }
        PeriodicRead(a.tab);
        bench.ecu->SetAnswerTime(sid, 0);
        break;
    }
    case Holder::KeepAlive:
        // The keep-alive's TesterPresent goes out and is answered late; the
        // click is the next event the loop handles.
        bench.ecu->SetResponsePending(0x3E, 1, kSlowAnswerMs, 1);
        bench.controller->OnKeepAliveTick();
        ASSERT_TRUE(tarvel::UdsBackgroundRequestOut());
        press();
        break;
    case Holder::AnotherThread: {
        // Another thread's transaction of the program's own holds the link
        // until the click has waited for it a while, pumping.
        std::atomic<bool> held{false};
        std::atomic<bool> release{false};
        std::atomic<bool> released{false};
        std::thread other([&] {
            {
                tarvel::UdsProgramRequestScope own;
                tarvel::UdsTransaction tx;
                held = tx.Acquired();
                while (!release)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            released = true;
        });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!held && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (!held) {
            release = true;
            other.join();
            FAIL() << "the other thread never held the link";
        }
        const int pumpsBefore = pump.pumps;
        pump.when = [&] { return pump.pumps - pumpsBefore >= 5; };
        // (The other thread's end is awaited in real time: the virtual time
        // of the click's wait would otherwise run past any limit meanwhile.)
        pump.action = [&] {
            release = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        };
        press();
        release = true;
        other.join();
        EXPECT_TRUE(pump.pumps - pumpsBefore >= 5) << "the click did not wait for the other thread";
        break;
    }
    }
    // A page that queues a click behind a request of its own runs it at its
    // next turn (a timer): virtual time goes on until the ECU heard it.
    for (int ms = 0; ms < 1000 && !Heard(a.heard, before); ms += 10)
        bench.Advance(10);
    bench.Advance(20);
    EXPECT_EQ(clicks, 1) << "the click came";
    EXPECT_TRUE(Heard(a.heard, before)) << "the action's request never reached the ECU; boxes: "
                                        << ::testing::PrintToString(BoxTexts());
    a.shows(*this);
    EXPECT_FALSE(tarvel::UdsRequestInFlight());
    EXPECT_EQ(EcuConnected.load(), 1);
}

// Start of an end-of-line test: `firstBox`, when given, is the first box it
// shows with this trailer.
Action EolStart(const char* name, int tab, Request heard, std::vector<std::string> firstBox)
{
    return {name, tab,
            [tab](LinkTurn& t) {
                ASSERT_TRUE(LoadPdfLanguageConfig());
                t.Page<EolPageLogic>(tab).OnActivate(0);
            },
            [tab](LinkTurn& t) { t.Page<EolPageLogic>(tab).Start(); }, std::move(heard),
            [tab, firstBox](LinkTurn& t) {
                const std::vector<std::string> boxes = t.BoxTexts();
                for (const std::string& box : boxes) {
                    EXPECT_NE(box, t.UiText(EolPageLogic::kSessionRefusedTextRow));
                    EXPECT_NE(box, t.UiText(EolPageLogic::kSecurityRefusedTextRow));
                    EXPECT_NE(box, "Service timeout");
                }
                if (!firstBox.empty()) {
                    ASSERT_FALSE(boxes.empty());
                    EXPECT_EQ(boxes[0], firstBox[0]);
                }
                t.Page<EolPageLogic>(tab).Exit();
                t.bench.Advance(2000);
            }};
}

const Action kActions[] = {
    {"ClearDtc", tarvel::TabTroubleCodes, [](LinkTurn&) {},
     [](LinkTurn& t) { t.Page<ABSDTCInformationLogic>(tarvel::TabTroubleCodes).OnClearDtc(); }, Bytes("14 FF FF FF"),
     [](LinkTurn& t) {
         const auto& lines = t.Page<ABSDTCInformationLogic>(tarvel::TabTroubleCodes).State().lines;
         EXPECT_NE(std::find(lines.begin(), lines.end(), "Fault memory cleared"), lines.end());
         EXPECT_TRUE(t.BoxTexts().empty());
     }},
    {"ReadDtc", tarvel::TabTroubleCodes, [](LinkTurn&) {},
     [](LinkTurn& t) { t.Page<ABSDTCInformationLogic>(tarvel::TabTroubleCodes).OnReadDtc(); }, Bytes("19 02 09"),
     [](LinkTurn& t) {
         const auto& lines = t.Page<ABSDTCInformationLogic>(tarvel::TabTroubleCodes).State().lines;
         ASSERT_FALSE(lines.empty());
         EXPECT_EQ(lines[0].rfind("1. ", 0), 0u) << lines[0];
         EXPECT_TRUE(t.BoxTexts().empty());
     }},
    {"ParameterRead", tarvel::TabParameters,
     [](LinkTurn& t) {
         t.LoadParameterDefinitions();
         t.Page<ABSRWDIDLogic>(tarvel::TabParameters).OnParameterRecordSelected("Calibration Parameters");
     },
     [](LinkTurn& t) { t.Page<ABSRWDIDLogic>(tarvel::TabParameters).OnReadParameter(); }, Bytes("22 00 A0"),
     [](LinkTurn& t) {
         EXPECT_EQ(ParameterReadBytes, t.bench.ecu->Did(0x00A0).value_or(Request{}));
         EXPECT_TRUE(t.BoxTexts().empty());
     }},
    {"ParameterWrite", tarvel::TabParameters,
     [](LinkTurn& t) {
         t.LoadParameterDefinitions();
         auto& page = t.Page<ABSRWDIDLogic>(tarvel::TabParameters);
         page.OnParameterRecordSelected("Calibration Parameters");
         const auto& rows = page.State().rows;
         for (size_t r = 0; r < rows.size(); ++r)
             if (rows[r].Name == "Axle 3 Lift Function A" || rows[r].Name == "Tyre Circumference (mm)") {
                 const std::string value = rows[r].Name[0] == 'A' ? "0" : "3300";
                 page.BeginParameterEdit(static_cast<int>(r), ABSRWDIDLogic::kValueColumn);
                 page.CommitParameterEdit(value);
             }
     },
     [](LinkTurn& t) { t.Page<ABSRWDIDLogic>(tarvel::TabParameters).OnWriteParameter(); }, Bytes("2E 00 A0"),
     [](LinkTurn& t) {
         EXPECT_EQ(t.BoxTexts(), std::vector<std::string>{"Parameters written successfully"});
         EXPECT_EQ(t.bench.ecu->Did(0x00A0).value_or(Request{}), ParameterWrittenBytes);
     }},
    {"RssCalibration", tarvel::TabRssCalibration,
     [](LinkTurn& t) {
         sim::ecudata::InstallRollSensor(*t.bench.ecu, {910, Request{0x01}});
         auto& page = t.Page<ABSRSSCalibrationLogic>(tarvel::TabRssCalibration);
         page.OnStartClicked();
         ASSERT_TRUE(page.State().displaying);
         t.bench.Advance(ABSRSSCalibrationLogic::kAnglePeriodMs);
     },
     [](LinkTurn& t) { t.Page<ABSRSSCalibrationLogic>(tarvel::TabRssCalibration).OnCalibrationClicked(); },
     Bytes("31 01 C0 08 02"),
     [](LinkTurn& t) {
         EXPECT_EQ(t.Page<ABSRSSCalibrationLogic>(tarvel::TabRssCalibration).State().bitmap,
                   ABSRSSCalibrationLogic::kBitmapPassed);
         EXPECT_EQ(t.BoxTexts(), std::vector<std::string>{t.UiText(524)});
     }},
    {"LiftingAxleWrite", tarvel::TabLiftingAxleCalibration,
     [](LinkTurn& t) {
         // The ECU takes any block of its own length.
         t.bench.ecu->RegisterDid(0x00A1, t.bench.ecu->Did(0x00A1).value_or(Request{}), true, true);
         t.bench.ecu->SetDidWriteCheck(0x00A1, [](const Request&, sim::SimEcuContext&) -> uint8_t { return 0; });
         auto& page = t.Page<LiftingAxleCalibrationLogic>(tarvel::TabLiftingAxleCalibration);
         page.HandleMessage(WM_LIFTAXLE_RELOAD_CONFIG);
         page.HandleMessage(WM_LIFTAXLE_REFILL);
         LiftingAxleWriteOk = 0;
     },
     [](LinkTurn& t) { t.Page<LiftingAxleCalibrationLogic>(tarvel::TabLiftingAxleCalibration).WriteLiftingAxleParameters(); },
     Bytes("2E 00 A1"),
     [](LinkTurn& t) {
         EXPECT_EQ(LiftingAxleWriteOk, 1);
         EXPECT_TRUE(t.BoxTexts().empty());
     }},
    {"HeightSensorCalibration", tarvel::TabEolHeightSensor,
     [](LinkTurn& t) {
         HeightSensorCalibrationEnabled = 1;
         HeightSensorAxle1Present = 1;
         HeightSensorAxle2Present = 0;
         auto& page = t.Page<EolHeightSensorLogic>(tarvel::TabEolHeightSensor);
         page.OnLanguageChanged();
         page.Start();
         t.bench.Advance(1000);
         ASSERT_TRUE(page.State().cdEnabled);
     },
     [](LinkTurn& t) { t.Page<EolHeightSensorLogic>(tarvel::TabEolHeightSensor).CalibrateCdAxleHeight(); },
     Bytes("31 01 C0 07 01"),
     [](LinkTurn& t) {
         EXPECT_EQ(EolHeightSensorResult, EolPassed);
         EXPECT_EQ(EolHeightCdAxleResult, EolPassed);
         EXPECT_EQ(t.BoxTexts(), std::vector<std::string>{t.UiText(EolHeightSensorLogic::kVerifiedRow)});
         t.bench.Advance(15000); // the restart's countdown runs out
     }},
    {"SystemTagRead", tarvel::TabSystemTag,
     [](LinkTurn& t) {
         t.LoadParameterDefinitions();
         ASSERT_TRUE(LoadPdfLanguageConfig());
     },
     [](LinkTurn& t) { t.Page<PrintSystemTagLogic>(tarvel::TabSystemTag).OnReadParameter(); }, Bytes("22 00 A0"),
     [](LinkTurn& t) {
         EXPECT_FALSE(t.Page<PrintSystemTagLogic>(tarvel::TabSystemTag).State().rows.empty());
         EXPECT_TRUE(t.BoxTexts().empty());
     }},
    {"RecorderRead", tarvel::TabOdrInfo, [](LinkTurn& t) { t.Page<ODR_InfoLogic>(tarvel::TabOdrInfo).OnResetForNewRun(); },
     [](LinkTurn& t) { t.Page<ODR_InfoLogic>(tarvel::TabOdrInfo).ReadOdrInformation(); }, Bytes("22 00 4A"),
     [](LinkTurn& t) {
         EXPECT_FALSE(t.Page<ODR_InfoLogic>(tarvel::TabOdrInfo).State().rows.empty());
         EXPECT_GE(OdrTripCount, 0);
         EXPECT_TRUE(t.BoxTexts().empty());
     }},
    {"StartDownload", tarvel::TabProgramDownload,
     [](LinkTurn& t) {
         t.bench.files.QueueAnswer(std::string(TARVEL_DOWNLOAD_FIXTURES) + "/linear.H86");
         t.Page<DownloadPageLogic>(tarvel::TabProgramDownload).OnOpenFile();
         ASSERT_EQ(FileLoaded, 1);
     },
     [](LinkTurn& t) { t.started = t.Page<DownloadPageLogic>(tarvel::TabProgramDownload).OnStartDownload(); },
     Bytes("36 01"),
     [](LinkTurn& t) {
         EXPECT_EQ(t.started, StartDownloadOutcome::Ready);
         EXPECT_EQ(t.Page<DownloadPageLogic>(tarvel::TabProgramDownload).State().messages.back(), "Download Success");
         EXPECT_EQ(t.BoxTexts(), std::vector<std::string>{"Download Success"});
         EXPECT_EQ(t.bench.ecu->DownloadedImage(), FlashImage);
     }},
    // Each end-of-line test's Start: its first requests reach the ECU and no
    // step of the link fails (no session or security box, no time-out);
    // what follows is the test's own course with this trailer and no one at
    // the station, and Exit ends it.
    EolStart("EolVoltageStart", tarvel::TabEolVoltage, Bytes("22 00 29"), {"Test passed"}),
    EolStart("EolWarningLampStart", tarvel::TabEolLamp, Bytes("27 02"), {}),
    EolStart("EolSensorStart", tarvel::TabEolSensor, Bytes("22 F1 90"), {}),
    EolStart("EolBrakePressureStart", tarvel::TabEolPressure, Bytes("27 02"), {}),
    EolStart("EolBackupPressureStart", tarvel::TabEolBackupPressure, Bytes("27 02"), {}),
    EolStart("EolDtcStart", tarvel::TabEolDtc, Bytes("14 FF FF FF"), {}),
    EolStart("EolLiftingAxleStart", tarvel::TabEolLiftingAxle, Bytes("22 F1 90"), {}),
    EolStart("EolBrakeLampStart", tarvel::TabEolBrakeLamp, Bytes("27 02"), {}),
    EolStart("EolLiftingSensorStart", tarvel::TabEolLiftingSensor, Bytes("22 F1 90"), {}),
    EolStart("EolUnderwaterValveStart", tarvel::TabEolUnderwaterValve, Bytes("22 F1 90"), {}),
};

struct Case {
    const Action* action;
    Holder holder;
};

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const Action& a : kActions)
        for (Holder h : {Holder::PeriodicRead, Holder::KeepAlive, Holder::HeldBox, Holder::AnotherThread})
            cases.push_back({&a, h});
    return cases;
}

class EveryAction : public LinkTurn, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryAction, ReachesTheEcuAndShowsItsRealOutcomeWhoeverHoldsTheLink)
{
    trailer.AttachTo(*bench.ecu);
    Run(*GetParam().action, GetParam().holder);
}

INSTANTIATE_TEST_SUITE_P(Clicks, EveryAction, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.action->name) + "During" + HolderName(info.param.holder);
                         });


// Where the program itself must refuse the click (the adapter was closed
// under the page, or the program closes), nothing reaches the ECU and the
// page never reads the refusal as the ECU's failure: a closed link gets one
// box saying so in the current language, naming no failure; a closing
// program shows nothing at all.
enum class Refusal { LinkClosed, Closing };

struct RefusedCase {
    const Action* action;
    Refusal refusal;
    int language;
};

std::vector<RefusedCase> RefusedCases()
{
    std::vector<RefusedCase> cases;
    int language = 0;
    for (const Action& a : kActions) {
        if (std::string(a.name).rfind("Eol", 0) == 0 && std::string(a.name) != "EolVoltageStart")
            continue; // the end-of-line Starts share one path: the voltage page stands for them
        for (Refusal r : {Refusal::LinkClosed, Refusal::Closing})
            cases.push_back({&a, r, language++ % 5});
    }
    return cases;
}

class EveryActionRefused : public LinkTurn, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(EveryActionRefused, SaysWhyInItsLanguageAndNeverBlamesTheEcu)
{
    const RefusedCase& c = GetParam();
    const Action& a = *c.action;
    trailer.AttachTo(*bench.ecu);
    ASSERT_TRUE(bench.Connect());
    a.prepare(*this);
    if (HasFatalFailure())
        return;
    // The texts of the case's language.
    LanguageIndex = c.language;
    ASSERT_TRUE(LoadLanguageConfig());
    if (c.refusal == Refusal::LinkClosed) {
        ASSERT_EQ(tarvel::CloseCanDevice(), 1); // under the page: EcuConnected still says 1
        ASSERT_FALSE(tarvel::UdsLinkUp());
    } else {
        tarvel::BeginProgramEnd();
    }
    bench.prompter.Clear();
    const uint64_t before = bench.ecu->RequestCount();
    a.press(*this);
    bench.Advance(100);
    EXPECT_EQ(bench.ecu->RequestCount(), before) << "nothing reached the ECU";
    const std::vector<std::string> boxes = BoxTexts();
    if (c.refusal == Refusal::Closing) {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        if (std::string(a.name) == "StartDownload") {
            EXPECT_EQ(started, StartDownloadOutcome::Closing);
        }
    } else if (std::string(a.name) == "StartDownload") {
        EXPECT_EQ(started, StartDownloadOutcome::NotConnected);
        EXPECT_EQ(boxes, std::vector<std::string>{UiText(75)}); // the download page says it has no ECU
    } else {
        EXPECT_EQ(boxes, std::vector<std::string>{UiText(tarvel::kRowLinkClosedText)});
        ASSERT_FALSE(bench.prompter.Boxes().empty());
        EXPECT_EQ(bench.prompter.Boxes()[0].caption, UiText(tarvel::kRowLinkRefusedCaption));
    }
    tarvel::ClearProgramEnd();
    LanguageIndex = 1;
    ASSERT_TRUE(LoadLanguageConfig());
}

INSTANTIATE_TEST_SUITE_P(Clicks, EveryActionRefused, ::testing::ValuesIn(RefusedCases()),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.action->name) +
                                    (info.param.refusal == Refusal::Closing ? "WhileClosing" : "OnAClosedLink");
                         });

} // namespace

