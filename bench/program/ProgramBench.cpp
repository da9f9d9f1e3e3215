// The program a user runs, timed on the real clock: the program started as
// from its folder with --simulate (its own composition, its main window, the
// built-in simulated ECU and trailer at real time on their timed buses), in
// English, Kestrin@Morvane. What the user does is done through the window:
// Connect on the ribbon, the download page opened from the ribbon, Open File
// and Start Download pressed; the recorder page opened from the tree and its
// Read Information pressed.
//
// BM_Download: a 256 KiB software file downloaded through the download page,
// from the click on Start Download to the "Download Success" box. The
// arguments: the ECU's maximum block length (maxNumberOfBlockLength; the
// default ECU announces 1026), the bus's bit rate in kbit/s, the timer tick
// of the system the program runs on (tick_us; 0: this system's own) and
// whether the program's sleeps end when due whatever the tick
// (precise_sleeps). The ticks model Windows: 15625 us is its default tick, on
// which every sleep and every window timer of the program ends (the program
// neither asked for a finer period nor slept on waitable timers); 1000 us is
// the 1 ms period the program asks for while an adapter is open; with
// precise_sleeps the program's sleeps are its high-resolution waitable
// timers, as the Windows program has them. A window timer fires no sooner
// than 10 ms after it was set. On a modelled tick the waits for the link
// poll as they do over a vendor's driver, with no word of a frame coming in.
//   click_to_box_s       Start Download clicked to the "Download Success" box
//   transfer_s           the first TransferData frame's start to the end of
//                        the last block's answer, on the bus
//   bus_load_pct         bus time of the frames of the transfer / transfer_s
//   block_bus_ms         bus time per block: its frames and its answer
//   block_host_ms        the rest of each block's period (first frame to the
//                        next block's first frame): the program's own time
//   wait_flow_control_ms, wait_first_frame_ms, wait_frames_ms,
//   wait_answer_ms       where the bus stood idle within a block, per block:
//                        waiting for the ECU's flow control, for the tester's
//                        first consecutive frame after it, between the
//                        tester's consecutive frames, for the ECU's answer
//   turnaround_ms        a block's answer off the bus to the next block's
//                        first frame on it, on average
//   longest_turnaround_ms  the longest of them
//   render_ms            time the download page took to show its state
//   events_ms            time the waits spent dispatching window events (the
//                        system draws the window there)
//   drawing_ms           render_ms + events_ms
//   renders              how often the page showed its state
//
// BM_HeldWait: the same download with a box held open over the wait of its
// 8th block: a handler the wait's pump runs opens it while the block's frames
// still go out, and the link is served by the pump's held work, from a window
// timer, until the box closes (400 ms); then Cancel. The ECU asks for a flow
// control every 8 consecutive frames (block size 8): the wait serves no
// window events while a flow control is on its way, and an adapter takes a
// whole block of the default ECU's (block size 0) before the wait's first
// turn of events, so only an ECU that paces the tester leaves frames for the
// held work to send. tick_us and precise_sleeps as above.
//   held_exchange_ms     the block's first frame to the end of its answer
//   held_bus_load_pct    the block's bus time / held_exchange_ms
//   flow_control_to_frames_ms  the ECU's flow controls after the box opened,
//                        each off the bus to the next consecutive frame on
//                        it, on average (the held turn's latency)
//   held_flow_controls   how many flow controls the held work answered
//
// BM_RecorderRead: a full read of the simulated ECU's recorder (600 trips)
// through the recorder page in the running program, against the same read
// in its model: the program's composition on the virtual clock, where every
// separation time (the tester asks for STmin 5 ms), answer time and pause
// lasts exactly what it is modelled to, and the program costs no time.
//   real_s, model_s      the read in the running program and in its model
//   real_to_model        real_s / model_s
//   bus_share_pct        bus time of the read's frames / real_s
//   render_ms, events_ms, renders  as above
//   pumps, slow_pumps    the waits' dispatches of window events, and those
//                        of them that took 1 ms or more
//
// Both runs in the program report how late the simulated world's tasks ran
// (its frames, answers and timers) against the time each was due:
//   world_tasks, world_late_avg_ms, world_late_max_ms  (the most since the
//                        world started)
//
// Needs a display; on Linux run it on a 1024 x 768 screen of its own:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bin/bench_program
#include "PageTour.h"

#include "CEPBDownLoad.h"
#include "CODR_Info.h"
#include "CanBitTiming.h"
#include "CanIdentifiers.h"
#include "DiagnosisGlobals.h"
#include "DownloadTestSupport.h"
#include "FileChooser.h"
#include "GlobalsReset.h"
#include "GuiDriver.h"
#include "ODR_InfoLogic.h"
#include "ProgramComposition.h"
#include "ProgramUnderTest.h"
#include "Prompter.h"
#include "Pump.h"
#include "Ribbon.h"
#include "ShellGlobals.h"
#include "SimBuiltInWorld.h"
#include "SimEcu.h"
#include "SimWorld.h"
#include "UdsEngine.h"
#include "UdsLink.h"

#include <benchmark/benchmark.h>

#include <wx/dialog.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kImageBytes = 256 * 1024;
constexpr int kEnglish = 1;
constexpr uint32_t kLeastWindowTimerMs = 10; // USER_TIMER_MINIMUM
constexpr uint32_t kHeldBlock = 8;
constexpr uint8_t kHeldEcuBlockSize = 8;
constexpr int kHoldMs = 400;

uint64_t RealNowUs()
{
    static tarvel::RealClock clock;
    return clock.NowUs();
}

// ---- Windows' timer tick, modelled ------------------------------------------

// A window timer fires on the next tick at or after its due time, and no
// sooner than 10 ms after it was set; a sleep ends on the next tick at or
// after its due time, unless the program sleeps on a high-resolution
// waitable timer (`preciseSleeps`), which ends when it is due whatever the
// tick. The waits for the link sleep as they do over a vendor's driver,
// which tells of no frame as it comes in (FrameArrival.h): each sleep lasts
// its time. Time itself is the real clock's.
class TickClock : public tarvel::Clock {
public:
    TickClock(uint64_t tickUs, bool preciseSleeps) : tickUs_(tickUs), preciseSleeps_(preciseSleeps) {}
    uint64_t NowUs() const override { return real_.NowUs(); }
    void SleepUs(uint64_t us) override
    {
        if (us == 0) {
            std::this_thread::yield();
            return;
        }
        const uint64_t now = real_.NowUs();
        real_.SleepUs(preciseSleeps_ ? us : NextTick(now + us) - now);
    }
    uint32_t WindowTimerMs(uint32_t ms) const override
    {
        const uint64_t now = real_.NowUs();
        const uint64_t due = NextTick(now + uint64_t(std::max(ms, kLeastWindowTimerMs)) * 1000);
        return static_cast<uint32_t>((due - now + 999) / 1000);
    }

private:
    uint64_t NextTick(uint64_t us) const { return (us + tickUs_ - 1) / tickUs_ * tickUs_; }
    mutable tarvel::RealClock real_;
    uint64_t tickUs_;
    bool preciseSleeps_;
};

// ---- What the program's waits spend on window events ------------------------

class TimedPump : public tarvel::MessagePump {
public:
    explicit TimedPump(tarvel::MessagePump& inner) : inner_(inner) {}
    void PumpPending() override
    {
        if (beforePump)
            beforePump();
        const bool outermost = depth_++ == 0;
        const uint64_t from = RealNowUs();
        inner_.PumpPending();
        if (outermost) {
            const uint64_t spent = RealNowUs() - from;
            eventsUs += spent;
            ++pumps;
            if (spent >= 1000)
                ++slowPumps;
        }
        --depth_;
    }
    bool QuitRequested() const override { return inner_.QuitRequested(); }
    void SetHeldWork(tarvel::HeldWork work) override { inner_.SetHeldWork(std::move(work)); }

    uint64_t eventsUs = 0;
    uint64_t pumps = 0;
    uint64_t slowPumps = 0; // 1 ms or more
    std::function<void()> beforePump;

private:
    tarvel::MessagePump& inner_;
    int depth_ = 0;
};

// Times the page's drawing of its state and the waits' window events while
// it lives; a box the benchmark holds opens from `beforePump`.
class Instruments {
public:
    explicit Instruments(CTarvelPage* page)
        : logic_(page->Logic()), render_(logic_->ChangedObserver()), programPump_(tarvel::GetPump()),
          pump_(programPump_)
    {
        logic_->SetChangedObserver([this] {
            const uint64_t from = RealNowUs();
            if (render_)
                render_();
            renderUs += RealNowUs() - from;
            ++renders;
        });
        tarvel::SetPump(&pump_);
    }
    ~Instruments()
    {
        tarvel::SetPump(&programPump_);
        logic_->SetChangedObserver(render_);
    }
    Instruments(const Instruments&) = delete;
    Instruments& operator=(const Instruments&) = delete;

    uint64_t EventsUs() const { return pump_.eventsUs; }
    uint64_t Pumps() const { return pump_.pumps; }
    uint64_t SlowPumps() const { return pump_.slowPumps; }
    void BeforePump(std::function<void()> what) { pump_.beforePump = std::move(what); }

    uint64_t renderUs = 0;
    uint64_t renders = 0;

private:
    tarvel::PageLogic* logic_;
    std::function<void()> render_;
    tarvel::MessagePump& programPump_;
    TimedPump pump_;
};

// Records the boxes and when "Download Success" came.
class TimedPrompter : public tarvel::RecordingPrompter {
public:
    tarvel::MsgAnswer Show(const std::string& text, const std::string& caption, tarvel::MsgIcon icon,
                           tarvel::MsgButtons buttons) override
    {
        if (text == "Download Success" && successUs == 0)
            successUs = RealNowUs();
        return RecordingPrompter::Show(text, caption, icon, buttons);
    }
    std::string Shown() const
    {
        std::string shown;
        for (const auto& box : Boxes())
            shown += "[" + box.caption + "] " + box.text + " ";
        return shown;
    }
    uint64_t successUs = 0;
};

// ---- The bus's record --------------------------------------------------------

struct BusFrame {
    uint64_t startUs = 0;
    uint64_t endUs = 0;
    sim::CanFrame frame;
    bool Request() const { return frame.id == tarvel::kUdsRequestCanId; }
    bool Response() const { return frame.id == tarvel::kUdsResponseCanId; }
    uint8_t Pci() const { return frame.data[0] >> 4; }
    uint64_t BusUs() const { return endUs - startUs; }
};

std::vector<BusFrame> Frames(const std::vector<sim::CanFrame>& recorded, size_t from, uint32_t bitrate)
{
    std::vector<BusFrame> frames;
    for (size_t i = from; i < recorded.size(); ++i) {
        BusFrame f;
        f.frame = recorded[i];
        f.endUs = recorded[i].timeUs;
        f.startUs = f.endUs - sim::CanFrameTimeUs(recorded[i], bitrate);
        frames.push_back(f);
    }
    return frames;
}

bool TransferFirstFrame(const BusFrame& f)
{
    return f.Request() && f.Pci() == 1 && f.frame.data[2] == 0x36;
}

bool TransferAnswer(const BusFrame& f)
{
    return f.Response() && f.Pci() == 0 && f.frame.data[1] == 0x76;
}

struct TransferFigures {
    bool ok = false;
    uint32_t blocks = 0;
    uint64_t startUs = 0;
    uint64_t endUs = 0;
    uint64_t busUs = 0;
    double blockBusMs = 0;
    double blockHostMs = 0;
    // Where the bus stood idle in a block, per block on average: waiting for
    // the ECU's flow control after the first frame, for the tester's first
    // consecutive frame after it, between the tester's consecutive frames,
    // for the ECU's answer after the last one, and for the tester's next
    // block after the answer (its turnaround).
    double flowControlMs = 0;
    double firstFrameMs = 0;
    double framesMs = 0;
    double answerMs = 0;
    double turnaroundMs = 0;
    double longestTurnaroundMs = 0;
};

// The transfer's blocks as the bus saw them.
TransferFigures Transfer(const std::vector<BusFrame>& frames)
{
    TransferFigures t;
    std::vector<size_t> starts;
    for (size_t i = 0; i < frames.size(); ++i)
        if (TransferFirstFrame(frames[i]))
            starts.push_back(i);
    if (starts.empty())
        return t;
    std::vector<size_t> answers;
    for (size_t b = 0; b < starts.size(); ++b) {
        const size_t until = b + 1 < starts.size() ? starts[b + 1] : frames.size();
        size_t answer = 0;
        for (size_t i = starts[b]; i < until && answer == 0; ++i)
            if (TransferAnswer(frames[i]))
                answer = i;
        if (answer == 0)
            return t;
        answers.push_back(answer);
    }
    t.blocks = static_cast<uint32_t>(starts.size());
    t.startUs = frames[starts.front()].startUs;
    t.endUs = frames[answers.back()].endUs;
    double periodUs = 0, blockBusUs = 0, flowControlUs = 0, firstFrameUs = 0, framesUs = 0, answerUs = 0,
           turnaroundUs = 0;
    const size_t counted = starts.size() > 1 ? starts.size() - 1 : 1;
    for (size_t b = 0; b < starts.size(); ++b) {
        uint64_t bus = 0;
        const bool last = b + 1 == starts.size();
        for (size_t i = starts[b]; i <= answers[b]; ++i) {
            bus += frames[i].BusUs();
            if (i == answers[b] || last)
                continue;
            // The idle bus before the frame after this one.
            const BusFrame& f = frames[i];
            const BusFrame& next = frames[i + 1];
            const double idle = next.startUs > f.endUs ? double(next.startUs - f.endUs) : 0.0;
            if (f.Request() && f.Pci() == 1)
                flowControlUs += idle;
            else if (f.Response() && f.Pci() == 3)
                firstFrameUs += idle;
            else if (next.Response())
                answerUs += idle;
            else
                framesUs += idle;
        }
        t.busUs += bus;
        if (!last) {
            const uint64_t next = frames[starts[b + 1]].startUs;
            const uint64_t answered = frames[answers[b]].endUs;
            periodUs += double(next - frames[starts[b]].startUs);
            blockBusUs += double(bus);
            const double turnaround = next > answered ? double(next - answered) : 0.0;
            turnaroundUs += turnaround;
            t.longestTurnaroundMs = std::max(t.longestTurnaroundMs, turnaround / 1000.0);
        }
    }
    const double n = double(counted) * 1000.0;
    t.blockBusMs = blockBusUs / n;
    t.blockHostMs = (periodUs - blockBusUs) / n;
    t.flowControlMs = flowControlUs / n;
    t.firstFrameMs = firstFrameUs / n;
    t.framesMs = framesUs / n;
    t.answerMs = answerUs / n;
    t.turnaroundMs = turnaroundUs / n;
    t.ok = true;
    return t;
}

// How late the simulated world's tasks ran between two readings.
struct WorldLateness {
    double tasks = 0;
    double averageMs = 0;
    double mostMs = 0;
};

WorldLateness Between(const tarvel::RealTimeScheduler::Lateness& before,
                      const tarvel::RealTimeScheduler::Lateness& after)
{
    WorldLateness w;
    const uint64_t tasks = after.tasks - before.tasks;
    w.tasks = double(tasks);
    w.averageMs = tasks ? double(after.totalUs - before.totalUs) / double(tasks) / 1000.0 : 0.0;
    w.mostMs = double(after.mostUs) / 1000.0;
    return w;
}

void ReportWorld(benchmark::State& state, const WorldLateness& w)
{
    state.counters["world_tasks"] = w.tasks;
    state.counters["world_late_avg_ms"] = w.averageMs;
    state.counters["world_late_max_ms"] = w.mostMs;
}

// ---- The program, started and connected --------------------------------------

// Baud row 0 is 500 kbit/s on channel 1, row 1 is 125 kbit/s on channel 0.
int BaudRow(int kbit) { return kbit == 125 ? 1 : 0; }
unsigned Channel(int kbit) { return kbit == 125 ? 0u : 1u; }

bool StartAndConnect(tarvel_test::ProgramUnderTest& program, const char* name, int kbit, std::string& error)
{
    // As a program that starts anew: nothing of the one before.
    tarvel_test::ResetAllGlobals();
    program.arguments = {"--simulate"};
    if (!pagetour::StartIn(program, name, kEnglish)) {
        error = "the program did not start";
        return false;
    }
    const RibbonControls& rc = program.app->MainFrame()->Ribbon();
    guidriver::Choose(rc.adapter, 0);
    guidriver::Choose(rc.baudRate, BaudRow(kbit));
    guidriver::Press(rc.commButtons, ID_CAN_CONNECT);
    if (!guidriver::PumpUntil([] { return EcuConnected.load() == 1; }, 4000)) {
        error = "no connection";
        return false;
    }
    return true;
}

// Lets the program's main loop turn for `ms` of real time.
void Idle(int ms)
{
    const uint64_t until = RealNowUs() + uint64_t(ms) * 1000;
    while (RealNowUs() < until) {
        tarvel_test::TurnMainLoop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- The download ------------------------------------------------------------

struct DownloadOptions {
    int maxBlock = 1026;
    int kbit = 500;
    uint64_t tickUs = 0;
    bool preciseSleeps = false;
    bool hold = false; // a box over the wait of block kHeldBlock, then Cancel
};

struct DownloadFigures {
    bool ok = false;
    std::string error;
    uint64_t clickToBoxUs = 0;
    TransferFigures transfer;
    uint64_t renderUs = 0;
    uint64_t eventsUs = 0;
    uint64_t renders = 0;
    // The held block.
    uint64_t heldExchangeUs = 0;
    uint64_t heldBusUs = 0;
    uint64_t flowControlToFramesUs = 0;
    uint32_t heldFlowControls = 0;
    WorldLateness world;
};

// The held block's exchange: its first frame to the end of its answer, and
// the flow controls of the ECU's that came on the bus once the box was open
// (`heldFrom`: the first frame recorded after it opened), each to the next
// consecutive frame.
std::string HeldBlock(const std::vector<BusFrame>& frames, size_t heldFrom, DownloadFigures& figures)
{
    uint32_t block = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!TransferFirstFrame(frames[i]) || ++block != kHeldBlock)
            continue;
        if (heldFrom <= i)
            return "the box opened before the held block's first frame";
        const uint64_t start = frames[i].startUs;
        uint64_t bus = frames[i].BusUs();
        uint64_t flowControlEnd = 0; // a flow control after the box opened, not yet followed
        uint64_t latencyUs = 0;
        uint32_t flowControls = 0;
        for (size_t k = i + 1; k < frames.size(); ++k) {
            const BusFrame& f = frames[k];
            bus += f.BusUs();
            if (f.Response() && f.Pci() == 3 && k >= heldFrom)
                flowControlEnd = f.endUs;
            if (f.Request() && f.Pci() == 2 && flowControlEnd != 0) {
                latencyUs += f.startUs > flowControlEnd ? f.startUs - flowControlEnd : 0;
                ++flowControls;
                flowControlEnd = 0;
            }
            if (TransferAnswer(f)) {
                if (flowControls == 0)
                    return "no flow control of the held block came while the box was open";
                figures.heldExchangeUs = f.endUs - start;
                figures.heldBusUs = bus;
                figures.flowControlToFramesUs = latencyUs / flowControls;
                figures.heldFlowControls = flowControls;
                return {};
            }
        }
        return "the held block did not finish";
    }
    return "the held block is not on the bus";
}

// A modal box, as the program's boxes are, closed by the user after `ms`.
void HoldBox(int ms)
{
    wxDialog box(wxTheApp->GetTopWindow(), wxID_ANY, "Tips");
    wxTimer close;
    close.Bind(wxEVT_TIMER, [&box](wxTimerEvent&) { box.EndModal(wxID_OK); });
    close.StartOnce(ms);
    box.ShowModal();
}

DownloadFigures Download(const DownloadOptions& options)
{
    DownloadFigures figures;
    tarvel_test::ProgramUnderTest program;
    if (!StartAndConnect(program, "bench-download", options.kbit, figures.error))
        return figures;
    CTarvelApp* app = program.app;
    sim::SimEcu* ecu = sim::BuiltInEcu();
    if (!ecu) {
        figures.error = "no built-in ECU";
        return figures;
    }
    ecu->SetMaxBlockLength(static_cast<uint16_t>(options.maxBlock));
    if (options.hold)
        ecu->SetFlowControl(kHeldEcuBlockSize, 0);
    if (!pagetour::OpenPage(app, tarvel::TabProgramDownload)) {
        figures.error = "the download page did not open";
        return figures;
    }
    auto* page = dynamic_cast<CEPBDownLoad*>(app->View()->Page(tarvel::TabProgramDownload));
    if (!page || !page->Logic()) {
        figures.error = "no download page";
        return figures;
    }
    const std::string file = (program.folder / "bench-256k.H86").string();
    downloadtest::WriteSoftwareFile(file, kImageBytes, 7, 3);
    tarvel::RecordingFileChooser chooser;
    tarvel::SetFileChooser(&chooser);
    chooser.QueueAnswer(file);
    downloadtest::Click(page, CEPBDownLoad::ID_OPEN_FILE);
    tarvel::SetFileChooser(nullptr);
    if (FileLoaded != 1) {
        figures.error = "the file was not loaded";
        return figures;
    }
    // The connection's own traffic and the page's first drawing are over.
    Idle(300);

    auto bus = sim::CurrentWorld().Bus(Channel(options.kbit));
    bus->SetRecording(true);
    const size_t recordedBefore = bus->Recorded().size();

    auto instruments = std::make_unique<Instruments>(page);
    bool held = false;
    size_t heldFrom = 0; // the first frame on the bus after the box opened
    if (options.hold) {
        // At the first turn of events of the held block's wait while its
        // frames still go out, a box opens, as a handler's box does.
        instruments->BeforePump([&held, &heldFrom, &bus, page] {
            if (held || tarvel::UdsRequest.size() < 2 || tarvel::UdsRequest[0] != 0x36 ||
                tarvel::UdsRequest[1] != static_cast<uint8_t>(kHeldBlock) ||
                tarvel::UdsCurrentPhase() != tarvel::UdsLinkPhase::Sending)
                return;
            held = true;
            heldFrom = bus->Recorded().size();
            wxTheApp->CallAfter([page] {
                HoldBox(kHoldMs);
                downloadtest::Click(page, CEPBDownLoad::ID_CANCEL_DOWNLOAD);
            });
        });
    }
    std::unique_ptr<TickClock> tick;
    if (options.tickUs != 0) {
        tick = std::make_unique<TickClock>(options.tickUs, options.preciseSleeps);
        tarvel::SetClock(tick.get());
    }
    TimedPrompter boxes;
    uint64_t clickUs = 0;
    const auto lateBefore = sim::BuiltInWorldLateness();
    {
        tarvel::ScopedPrompter scoped(boxes);
        clickUs = RealNowUs();
        downloadtest::Click(page, CEPBDownLoad::ID_START_DOWNLOAD);
    }
    figures.world = Between(lateBefore, sim::BuiltInWorldLateness());
    tarvel::SetClock(nullptr);
    figures.renderUs = instruments->renderUs;
    figures.renders = instruments->renders;
    figures.eventsUs = instruments->EventsUs();
    instruments.reset();

    const std::vector<BusFrame> frames = Frames(bus->Recorded(), recordedBefore, bus->Bitrate());
    bus->SetRecording(false);
    if (options.hold) {
        if (!held) {
            figures.error = "no box was held over a wait";
            return figures;
        }
        figures.error = HeldBlock(frames, heldFrom - std::min(heldFrom, recordedBefore), figures);
        if (!figures.error.empty())
            return figures;
        figures.ok = true;
        return figures;
    }
    if (boxes.successUs == 0 || ecu->DownloadedImage() != FlashImage) {
        figures.error = "no success: " + boxes.Shown();
        return figures;
    }
    figures.clickToBoxUs = boxes.successUs - clickUs;
    figures.transfer = Transfer(frames);
    if (!figures.transfer.ok) {
        figures.error = "the transfer's blocks are not on the bus";
        return figures;
    }
    figures.ok = true;
    return figures;
}

void BM_Download(benchmark::State& state)
{
    DownloadOptions options;
    options.maxBlock = static_cast<int>(state.range(0));
    options.kbit = static_cast<int>(state.range(1));
    options.tickUs = static_cast<uint64_t>(state.range(2));
    options.preciseSleeps = state.range(3) != 0;
    DownloadFigures figures;
    for (auto _ : state) {
        figures = Download(options);
        if (!figures.ok) {
            state.SkipWithError(figures.error.c_str());
            return;
        }
        state.SetIterationTime(double(figures.clickToBoxUs) / 1e6);
    }
    const TransferFigures& t = figures.transfer;
    const double transferUs = double(t.endUs - t.startUs);
    state.counters["click_to_box_s"] = double(figures.clickToBoxUs) / 1e6;
    state.counters["transfer_s"] = transferUs / 1e6;
    state.counters["bus_load_pct"] = 100.0 * double(t.busUs) / transferUs;
    state.counters["blocks"] = t.blocks;
    state.counters["block_bus_ms"] = t.blockBusMs;
    state.counters["block_host_ms"] = t.blockHostMs;
    state.counters["wait_flow_control_ms"] = t.flowControlMs;
    state.counters["wait_first_frame_ms"] = t.firstFrameMs;
    state.counters["wait_frames_ms"] = t.framesMs;
    state.counters["wait_answer_ms"] = t.answerMs;
    state.counters["turnaround_ms"] = t.turnaroundMs;
    state.counters["longest_turnaround_ms"] = t.longestTurnaroundMs;
    state.counters["render_ms"] = double(figures.renderUs) / 1000.0;
    state.counters["events_ms"] = double(figures.eventsUs) / 1000.0;
    state.counters["drawing_ms"] = double(figures.renderUs + figures.eventsUs) / 1000.0;
    state.counters["renders"] = double(figures.renders);
    ReportWorld(state, figures.world);
}
BENCHMARK(BM_Download)
    ->ArgNames({"max_block", "kbit", "tick_us", "precise_sleeps"})
    ->Args({1026, 500, 0, 0})
    ->Args({258, 500, 0, 0})
    ->Args({4095, 500, 0, 0})
    ->Args({1026, 125, 0, 0})
    ->Args({1026, 500, 15625, 0})
    ->Args({1026, 500, 1000, 0})
    ->Args({1026, 500, 1000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_HeldWait(benchmark::State& state)
{
    DownloadOptions options;
    options.tickUs = static_cast<uint64_t>(state.range(0));
    options.preciseSleeps = state.range(1) != 0;
    options.hold = true;
    DownloadFigures figures;
    for (auto _ : state) {
        figures = Download(options);
        if (!figures.ok) {
            state.SkipWithError(figures.error.c_str());
            return;
        }
        state.SetIterationTime(double(figures.heldExchangeUs) / 1e6);
    }
    state.counters["held_exchange_ms"] = double(figures.heldExchangeUs) / 1000.0;
    state.counters["held_bus_load_pct"] = 100.0 * double(figures.heldBusUs) / double(figures.heldExchangeUs);
    state.counters["flow_control_to_frames_ms"] = double(figures.flowControlToFramesUs) / 1000.0;
    state.counters["held_flow_controls"] = double(figures.heldFlowControls);
}
BENCHMARK(BM_HeldWait)
    ->ArgNames({"tick_us", "precise_sleeps"})
    ->Args({0, 0})
    ->Args({15625, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- The recorder read ---------------------------------------------------------

struct ReadFigures {
    bool ok = false;
    std::string error;
    uint64_t durationUs = 0;
    uint64_t renderUs = 0;
    uint64_t eventsUs = 0;
    uint64_t renders = 0;
    uint64_t pumps = 0;
    uint64_t slowPumps = 0;
    uint64_t busUs = 0;
    WorldLateness world;
};

// The read in its model: the program's composition on the virtual clock.
ReadFigures ModelRead()
{
    ReadFigures figures;
    tarvel_test::ResetAllGlobals();
    tarvel_test::ProgramComposition program;
    if (!program.Connect(0, 0)) {
        figures.error = "the model did not connect";
        return figures;
    }
    ODR_InfoLogic page(program.Context());
    page.OnResetForNewRun();
    program.clock.Advance(10000);
    const uint64_t start = program.clock.NowUs();
    page.ReadOdrInformation();
    figures.durationUs = program.clock.NowUs() - start;
    if (!ODR_InfoLogic::TripsHeld() || !program.prompter.Boxes().empty()) {
        figures.error = "the model did not read every trip";
        return figures;
    }
    program.Disconnect();
    figures.ok = true;
    return figures;
}

ReadFigures RealRead()
{
    ReadFigures figures;
    tarvel_test::ProgramUnderTest program;
    if (!StartAndConnect(program, "bench-recorder", 500, figures.error))
        return figures;
    CTarvelApp* app = program.app;
    if (!pagetour::OpenPage(app, tarvel::TabOdrInfo)) {
        figures.error = "the recorder page did not open";
        return figures;
    }
    CTarvelPage* page = app->View()->Page(tarvel::TabOdrInfo);
    Idle(300);
    auto bus = sim::CurrentWorld().Bus(Channel(500));
    bus->SetRecording(true);
    const size_t recordedBefore = bus->Recorded().size();
    TimedPrompter boxes;
    uint64_t start = 0, end = 0;
    const auto lateBefore = sim::BuiltInWorldLateness();
    {
        Instruments instruments(page);
        tarvel::ScopedPrompter scoped(boxes);
        start = RealNowUs();
        downloadtest::Click(page, CODR_Info::kReadButtonId);
        end = RealNowUs();
        figures.renderUs = instruments.renderUs;
        figures.renders = instruments.renders;
        figures.eventsUs = instruments.EventsUs();
        figures.pumps = instruments.Pumps();
        figures.slowPumps = instruments.SlowPumps();
    }
    const std::vector<BusFrame> frames = Frames(bus->Recorded(), recordedBefore, bus->Bitrate());
    bus->SetRecording(false);
    if (!ODR_InfoLogic::TripsHeld() || boxes.Count() != 0) {
        figures.error = "the read did not hold every trip: " + boxes.Shown();
        return figures;
    }
    figures.durationUs = end - start;
    figures.world = Between(lateBefore, sim::BuiltInWorldLateness());
    for (const BusFrame& f : frames)
        figures.busUs += f.BusUs();
    figures.ok = true;
    return figures;
}

void BM_RecorderRead(benchmark::State& state)
{
    ReadFigures model, real;
    for (auto _ : state) {
        model = ModelRead();
        if (!model.ok) {
            state.SkipWithError(model.error.c_str());
            return;
        }
        real = RealRead();
        if (!real.ok) {
            state.SkipWithError(real.error.c_str());
            return;
        }
        state.SetIterationTime(double(real.durationUs) / 1e6);
    }
    state.counters["real_s"] = double(real.durationUs) / 1e6;
    state.counters["model_s"] = double(model.durationUs) / 1e6;
    state.counters["real_to_model"] = double(real.durationUs) / double(model.durationUs);
    state.counters["bus_share_pct"] = 100.0 * double(real.busUs) / double(real.durationUs);
    state.counters["render_ms"] = double(real.renderUs) / 1000.0;
    state.counters["events_ms"] = double(real.eventsUs) / 1000.0;
    state.counters["renders"] = double(real.renders);
    ReportWorld(state, real.world);
    state.counters["pumps"] = double(real.pumps);
    state.counters["slow_pumps"] = double(real.slowPumps);
}
BENCHMARK(BM_RecorderRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // wx was started by the first program and is ended after the last.
    if (tarvel_test::detail::RunningApp())
        wxEntryCleanup();
    return 0;
}
