// The page core: what reaches a page's logic, in which order, and work handed
// to the UI thread.
#include "AppMessages.h"
#include "NavigationModel.h"
#include "PageHostTable.h"
#include "PageLogic.h"
#include "PageLogicSet.h"
#include "PageSwitch.h"
#include "ShowingPace.h"
#include "ShellGlobals.h"
#include "UiDispatcher.h"

#include "CanAdapterGlobals.h"
#include "LanguageTable.h"

#include "Matchers.h"
#include "PageBench.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAreArray;
using Lines = std::vector<std::string>;

// A page logic that writes down each hook it gets, with the link state it saw.
class RecordingLogic : public tarvel::PageLogic {
public:
    // The log is held by reference, so the caller's vector must outlive this logic; every hook
    // writes one line ending in the tab passed to the base class.
    RecordingLogic(int tab, const tarvel::PageContext& context, Lines& log) : PageLogic(tab, context), log_(log) {}
    void OnActivate(int message) override { Note("activate " + std::to_string(message)); }
    void OnLanguageChanged() override { Note("language"); }
    void OnResetForNewRun() override { Note("reset"); }
    // The link state is read at the moment the hook runs, so a hook delivered before EcuConnected
    // changed logs "connected while down" and the test's expected lines no longer match.
    void OnConnected() override { Note(EcuConnected.load() == 1 ? "connected" : "connected while down"); }
    void OnDisconnected() override { Note(EcuConnected.load() == 0 ? "disconnected" : "disconnected while up"); }
    void OnStopWork() override { Note("stop"); }

private:
    // Each line is the hook text plus the tab, e.g. "activate 7 2" for message 7 on tab 2.
    void Note(const std::string& what) { log_.push_back(what + " " + std::to_string(Tab())); }
    Lines& log_;
};

// The recording page host of the bench, with recording logic on every tab.
class HookedPages : public conntest::RecordingPages {
public:
    // One RecordingLogic per tab, all writing into the shared `hooks` vector with the host's own
    // Context().
    explicit HookedPages(tarvel::TimerFactory* timers) : RecordingPages(timers)
    {
        for (int tab = 0; tab < tarvel::PageCount; ++tab)
            logics[static_cast<size_t>(tab)] = std::make_unique<RecordingLogic>(tab, Context(), hooks);
    }
    // No range check: tab must lie in 0..PageCount-1.
    tarvel::PageLogic* Logic(int tab) override { return logics[static_cast<size_t>(tab)].get(); }

    // Declared before `logics`, so it is built before any logic binds to it and destroyed after
    // every logic is gone.
    Lines hooks;
    std::array<std::unique_ptr<RecordingLogic>, tarvel::PageCount> logics;
};

// Expected lines follow PageHookOrder(), not plain tab numbering, e.g. "connected 0", "connected
// 1", ... in that order.
Lines EveryTab(const std::string& what)
{
    Lines lines;
    for (int tab : tarvel::PageHookOrder())
        lines.push_back(what + " " + std::to_string(tab));
    return lines;
}

// Connect, disconnect and reset each reach every page once, in hook order, and the connect and
// disconnect hooks already see the new EcuConnected value.
TEST(PageHooks, ShellTellsEveryPageOfConnectAndDisconnectInTabOrderAfterTheStateChanged)
{
    tarvel_test::PageBench bench;
    HookedPages pages(&bench.timers);
    tarvel::ConnectionController controller(pages, bench.timers);
    tarvel::SelectedCanAdapter = 0;
    tarvel::SelectedCanBaud = 0;

    controller.OnConnectCan();
    ASSERT_EQ(EcuConnected.load(), 1);
    EXPECT_THAT(pages.hooks, ElementsAreArray(EveryTab("connected")));

    // Cleared between phases so each expectation sees only the hooks of the step just taken.
    pages.hooks.clear();
    controller.OnDisconnectCan();
    EXPECT_THAT(pages.hooks, ElementsAreArray(EveryTab("disconnected")));

    pages.hooks.clear();
    tarvel::ResetPagesForNewRun(pages);
    EXPECT_THAT(pages.hooks, ElementsAreArray(EveryTab("reset")));
}

TEST(PageHooks, StoppingPageWorkReachesEveryPageThroughTheInstalledHandler)
{
    tarvel_test::PageBench bench;
    HookedPages pages(&bench.timers);
    // Without an installed handler, stopping reaches no page at all.
    tarvel::StopRunningPageWork();
    EXPECT_TRUE(pages.hooks.empty());

    // The handler captures `pages` by reference, so the host must still exist whenever
    // StopRunningPageWork runs it.
    tarvel::SetPageWorkStopHandler([&pages] { tarvel::StopPageWork(pages); });
    tarvel::StopRunningPageWork();
    EXPECT_THAT(pages.hooks, ElementsAreArray(EveryTab("stop")));
}

// Every page's activate and language messages reach its logic as hooks;
// anything else is not one of them.
TEST(PageMessages, ActivateAndLanguageMessagesOfEachPageBecomeItsHooks)
{
    tarvel_test::PageBench bench;
    // SCOPED_TRACE adds the page's class name to any failure inside this iteration.
    for (const tarvel::PageSpec& spec : tarvel::PageTable()) {
        SCOPED_TRACE(spec.className);
        Lines log;
        RecordingLogic logic(spec.tab, bench.Context(), log);
        Lines expected;
        for (int message : spec.activate) {
            // A zero entry in the activate list is not delivered and adds no expected line.
            if (message == 0)
                continue;
            EXPECT_TRUE(tarvel::DeliverPageMessage(logic, message));
            expected.push_back("activate " + std::to_string(message) + " " + std::to_string(spec.tab));
        }
        if (spec.languageMessage != 0) {
            EXPECT_TRUE(tarvel::DeliverPageMessage(logic, spec.languageMessage));
            expected.push_back("language " + std::to_string(spec.tab));
        }
        // Messages that are not this page's activate or language messages must return false and
        // leave the log untouched.
        EXPECT_FALSE(tarvel::DeliverPageMessage(logic, WM_ECU_CONNECTION_CHANGED));
        EXPECT_FALSE(tarvel::DeliverPageMessage(logic, 0));
        EXPECT_EQ(log, expected);
    }
}

// The worker only posts; join() makes sure all three items are queued before the checks, and none
// of them runs until RunPending on this thread.
TEST(UiDispatcher, WorkPostedFromAWorkerRunsOnlyWhenDrainedInOrder)
{
    tarvel::QueuedUiDispatcher ui;
    std::vector<int> ran;
    std::thread worker([&ui, &ran] {
        for (int i = 0; i < 3; ++i)
            ui.Post([&ran, i] { ran.push_back(i); });
    });
    worker.join();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(ui.Pending(), 3u);
    // Work posted while draining runs in the same drain.
    ui.Post([&ui, &ran] { ui.Post([&ran] { ran.push_back(9); }); });
    // Five items run: the three from the worker, the one posted here, and the one that item posts
    // while draining; `ran` gets 0, 1, 2 and then 9.
    EXPECT_EQ(ui.RunPending(), 5u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 9}));
    EXPECT_EQ(ui.Pending(), 0u);
}

TEST(PageContext, BoxesDialogsAndTextsFollowWhatIsInstalled)
{
    tarvel_test::PageBench bench;
    const tarvel::PageContext& context = bench.Context();
    context.prompter.Show("text", "caption", tarvel::MsgIcon::Information, tarvel::MsgButtons::Ok);
    EXPECT_THAT(bench.prompter.Boxes(), ::testing::ElementsAre(tarvel_test::BoxIs("text", "caption")));

    bench.files.QueueAnswer(std::string("/tmp/x.txt"));
    EXPECT_EQ(context.files.Choose(tarvel::FileRequest{}), std::string("/tmp/x.txt"));

    EXPECT_EQ(context.texts.Language(), 1);
    EXPECT_EQ(context.texts.Text(tarvel::kRowNotConnectedCaption), "Tips");
    // A row the table lacks yields the fallback argument.
    EXPECT_EQ(context.texts.Text(1000000, "fallback"), "fallback");
    // Without a language table the pages and the shell show one and the same
    // not-connected box.
    const auto table = LanguageTable;
    LanguageTable.clear();
    EXPECT_EQ(context.texts.Text(tarvel::kRowNotConnectedText), tarvel::kNotConnectedFallbackText);
    EXPECT_EQ(context.texts.Text(tarvel::kRowNotConnectedCaption), tarvel::kNotConnectedFallbackCaption);
    tarvel::ShowNotConnectedBox();
    EXPECT_THAT(bench.prompter.Boxes().back(),
                tarvel_test::BoxIs(tarvel::kNotConnectedFallbackText, tarvel::kNotConnectedFallbackCaption));
    LanguageTable = table;
    EXPECT_EQ(context.dataFolder, tarvel_test::DataFolder());

    // The bench clock is virtual: SleepMs(250) moves it by exactly 250 ms, checked here in
    // microseconds divided down to ms.
    const uint64_t before = context.clock.NowMs();
    context.clock.SleepMs(250);
    EXPECT_EQ(bench.clock.NowUs() / 1000, before + 250);
}

} // namespace

namespace {

// What a page's progress shows at a 100 ms pace: each step happens at its
// virtual time (ms from the start); the showings are the times the window
// was told to show the state.
TEST(ShowingPace, AProgressShowsAtItsPaceAndTheRestAtOnce)
{
    // Progress calls pace.Progress(false), ProgressAtOnce calls pace.Progress(true), and Now calls
    // pace.Now().
    enum class Step { Progress, ProgressAtOnce, Now };
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, Step>> steps;
        std::vector<uint64_t> shownAt;
    };
    // Worked example, fourth case: the change at 0 shows at 2, the change at 20 is held, Now at 70
    // shows at once and takes it along, and the change at 90 waits for 70 + 100 = 170.
    const Case cases[] = {
        {"the first change shows a moment later, the next after its 100 ms, from the timer",
         {{0, Step::Progress}, {30, Step::Progress}, {60, Step::Progress}},
         {2, 102}},
        {"a change 100 ms or more after the last showing shows a moment later",
         {{0, Step::Progress}, {150, Step::Progress}, {260, Step::Progress}},
         {2, 152, 262}},
        {"the end shows at once and nothing is held after it",
         {{0, Step::Progress}, {40, Step::Progress}, {50, Step::ProgressAtOnce}},
         {2, 50}},
        {"anything else shows at once and takes what was held with it",
         {{0, Step::Progress}, {20, Step::Progress}, {70, Step::Now}, {90, Step::Progress}},
         {2, 70, 170}},
        {"changes that keep coming show every 100 ms",
         {{0, Step::Progress}, {41, Step::Progress}, {82, Step::Progress}, {123, Step::Progress},
          {164, Step::Progress}, {205, Step::Progress}, {246, Step::Progress}},
         {2, 102, 202, 302}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tarvel_test::PageBench bench;
        // Times are taken relative to the bench clock's start, which need not be zero.
        const uint64_t start = bench.clock.NowMs();
        std::vector<uint64_t> shown;
        tarvel::ShowingPace pace(bench.Context(), 100, [&] { shown.push_back(bench.clock.NowMs() - start); });
        for (const auto& [atMs, step] : c.steps) {
            // Advance takes microseconds and moves to the step's absolute time; steps must be in
            // rising order, or the unsigned difference wraps.
            bench.clock.Advance((start + atMs - bench.clock.NowMs()) * 1000);
            if (step == Step::Now)
                pace.Now();
            else
                pace.Progress(step == Step::ProgressAtOnce);
        }
        // One more virtual second lets any held showing's timer fire, so afterwards nothing may
        // still be held.
        bench.clock.Advance(1000 * 1000);
        EXPECT_EQ(shown, c.shownAt);
        EXPECT_FALSE(pace.Holding());
    }
}

} // namespace
