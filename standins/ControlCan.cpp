/*
 * Emulates a ControlCAN-style driver API on a simulated CAN world. Each exported VCI_ call first
 * logs itself and may return a test-armed failure before doing its work. Opened devices live in a
 * global map keyed by device type and index, and each device owns two channels. VCI_InitCAN and
 * VCI_SetReference configure a channel, and VCI_StartCAN attaches it to the world's bus of the
 * same number. Frames from that bus pass the acceptance and range filters into a per-channel queue
 * that VCI_Receive drains, while failures pile up as error bits in a second map that
 * VCI_ReadErrInfo reads and clears. g_mutex guards both maps, each channel's own mutex guards its
 * state, and that mutex is released before Attach, Send or Detach is called.
 */
#include "ControlCanStandin.h"

#include "Clock.h"
#include "FrameArrival.h"
#include "SimWorld.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

// Sizes each device's channel array and bounds canIndex in FindChannel and VCI_ReadErrInfo;
// VCI_ReadBoardInfo reports it as can_Num.
constexpr uint32_t kChannels = 2;
// VCI_OpenDevice rejects a devIndex of this or more with error bit 0x1000 and adds no map entry.
constexpr uint32_t kMaxDevices = 8;
// Once a channel's queue holds this many frames, OnBusFrame drops each new one and sets overflow
// instead of pushing it.
constexpr size_t kQueueLimit = 2048; // frames kept per channel, like the adapter's ring

// One CAN channel of an opened device, owned through shared_ptr so the bus receive handler can
// hold a weak_ptr and find the channel gone once its device is closed.
struct Channel {
    std::mutex mutex; // guards queue and the filter fields the receive handler reads
    bool initialised = false;
    // Copied whole by VCI_InitCAN; OnBusFrame reads AccCode/AccMask from it, and VCI_StartCAN
    // reads Timing0/Timing1 when no reference rate is set.
    CanInitConfig config{};
    // Bitrate chosen through VCI_REF_TIMING; zero means VCI_StartCAN derives the rate from the
    // timing registers instead.
    uint32_t referenceRate = 0;
    // Set when VCI_REF_FILTER_ENTRY stored a valid range; rangeActive is set by
    // VCI_REF_FILTER_APPLY, after which OnBusFrame applies the range too.
    bool rangeEntered = false;
    bool rangeActive = false;
    CanFilterRecord range{};
    // True from a successful VCI_StartCAN until StopChannel; while false, OnBusFrame drops frames
    // and VCI_Transmit refuses to send.
    bool started = false;
    // Set and cleared together with started, under the same lock.
    std::shared_ptr<sim::CanNode> node;
    std::deque<CanFrameRecord> queue;
    bool overflow = false; // frames were lost to a full queue; reported once
};

// An opened device with its channels created at open time, so FindChannel can index them without a
// null check.
struct Device {
    std::shared_ptr<Channel> channels[kChannels];
    Device()
    {
        for (auto& c : channels)
            c = std::make_shared<Channel>();
    }
};

std::mutex g_mutex;
// Keyed by (device type, device index); an entry exists exactly while that device is open.
std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<Device>> g_devices;
// Keyed by (type, index, channel); each value ORs the error bits raised since the last
// VCI_ReadErrInfo for that key, including keys of devices that were never opened.
std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> g_errorWords;

// The function-local static gives every entry point one lazily built log registered under the
// library name "ControlCAN".
standin::LibraryLog& Log()
{
    static standin::LibraryLog log("ControlCAN");
    return log;
}

// Narrows the armed int64 result to the uint32 these entry points return; an armed -1, for
// example, comes back as 0xFFFFFFFF.
bool Injected(const char* name, uint32_t& result)
{
    int64_t r = 0;
    if (!Log().TakeFailure(name, r))
        return false;
    result = static_cast<uint32_t>(r);
    return true;
}

// The start of every entry point: the call goes into the log (while a
// test records), then a failure a test armed for it (true, with the result to
// return) stands in for its work.
bool LogAndInject(const char* name, std::initializer_list<int64_t> args, uint32_t& result)
{
    Log().Record(name, args);
    return Injected(name, result);
}

// ORs rather than assigns, so several failures before one read all show up in the same error word.
void AddError(uint32_t type, uint32_t index, uint32_t can, uint32_t bits)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_errorWords[{type, index, can}] |= bits;
}

std::shared_ptr<Device> FindDevice(uint32_t type, uint32_t index)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_devices.find({type, index});
    return it == g_devices.end() ? nullptr : it->second;
}

// Returns null and records an error bit when canIndex is out of range (charged to channel 0) or
// the device is not open; otherwise returns the channel, whether or not it is initialised or
// started.
std::shared_ptr<Channel> FindChannel(uint32_t type, uint32_t index, uint32_t can)
{
    if (can >= kChannels) {
        AddError(type, index, 0, 0x1000); // "此设备不存在"
        return nullptr;
    }
    auto dev = FindDevice(type, index);
    if (!dev) {
        AddError(type, index, can, 0x0400); // device not open
        return nullptr;
    }
    return dev->channels[can];
}

// Detaches the channel and empties its queue, while filter, config and reference rate stay as they
// were. The node is moved out under the lock and detached after releasing it, so Detach never runs
// while this thread holds the mutex the receive handler takes.
void StopChannel(Channel& ch)
{
    std::shared_ptr<sim::CanNode> node;
    {
        std::lock_guard<std::mutex> lock(ch.mutex);
        node = std::move(ch.node);
        ch.started = false;
        ch.queue.clear();
    }
    if (node)
        node->Detach();
}

// Runs for each frame the channel's node sees; the weak_ptr lets a closed device's channel be
// freed even while the handler is still registered.
void OnBusFrame(const std::weak_ptr<Channel>& weak, const sim::CanFrame& f)
{
    auto ch = weak.lock();
    if (!ch)
        return;
    std::lock_guard<std::mutex> lock(ch->mutex);
    if (!ch->started)
        return;
    // Bounds the copy into r.Data to the 8 bytes of a classic frame, whatever dlc the bus reports.
    const uint8_t dlc = f.dlc > 8 ? 8 : f.dlc;
    // The code/mask filter runs first, then the optional ID range, and a frame must pass both.
    if (!standin::ControlCanAccepts(ch->config.AccCode, ch->config.AccMask, f.id, f.extended, f.remote,
                                    f.data.data(), dlc))
        return;
    if (ch->rangeActive) {
        // Kind 1 selects extended IDs and any other value standard ones, so a standard 0x100 fails
        // an extended range 0x0..0x1FF even though its number lies inside.
        const bool wantExtended = ch->range.Kind == 1;
        if (f.extended != wantExtended || f.id < ch->range.StartId || f.id > ch->range.EndId)
            return;
    }
    // The new frame is dropped rather than the oldest, and the flag waits for VCI_ReadErrInfo to
    // report it.
    if (ch->queue.size() >= kQueueLimit) {
        ch->overflow = true;
        return;
    }
    CanFrameRecord r{};
    r.ID = f.id;
    // Bus time is in microseconds and the record counts 100 µs ticks, truncated to 32 bits: timeUs
    // 1234567 gives 12345.
    r.TimeStamp = static_cast<uint32_t>(f.timeUs / 100);
    r.TimeFlag = 1;
    r.RemoteFlag = f.remote ? 1 : 0;
    r.ExternFlag = f.extended ? 1 : 0;
    r.DataLen = dlc;
    std::memcpy(r.Data, f.data.data(), dlc);
    ch->queue.push_back(r);
    // A wait for the link that sleeps ends its sleep now.
    tarvel::NoteFrameArrival();
}

} // namespace

namespace standin {

// Hands tests the same log object the entry points write to.
LibraryLog& ControlCanLog() { return Log(); }

void ControlCanSetErrorWord(uint32_t devType, uint32_t devIndex, uint32_t canIndex, uint32_t errCode)
{
    AddError(devType, devIndex, canIndex, errCode);
}

// Closes every device, forgets all error words, and clears this library's calls and armed
// failures. The map is swapped out under g_mutex and the channels are stopped afterwards, so
// StopChannel takes channel locks without g_mutex held.
void ControlCanReset()
{
    std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<Device>> devices;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        devices.swap(g_devices);
        g_errorWords.clear();
    }
    for (auto& d : devices)
        for (auto& c : d.second->channels)
            StopChannel(*c);
    Log().Clear();
    Log().ClearFailures();
}

// Maps a VCI_REF_TIMING code to a bitrate; a code not listed gives 0, which VCI_SetReference
// treats as a refusal.
uint32_t ControlCanBitrateOfReference(uint32_t code)
{
    switch (code) {
    case 0x00060003: return 1000000;
    case 0x00060004: return 800000;
    case 0x00060007: return 500000;
    case 0x001C0008: return 250000;
    case 0x001C0011: return 125000;
    case 0x00160023: return 100000;
    case 0x001C002C: return 50000;
    case 0x001600B3: return 20000;
    case 0x001C00E0: return 10000;
    case 0x001C01C1: return 5000;
    default: return 0;
    }
}

// BRP sits in bits 5..0 of Timing0, TSEG1 in bits 3..0 of Timing1 and TSEG2 in bits 6..4, each
// stored as one less than its value; 8000000 is 16 MHz divided by the 2 of the quantum formula.
uint32_t ControlCanBitrateOfTiming(uint8_t timing0, uint8_t timing1)
{
    // SJA1000 at 16 MHz: tq = 2 * (BRP + 1) / 16 MHz, one bit = 1 + TSEG1 + TSEG2 quanta.
    const uint32_t brp = (timing0 & 0x3Fu) + 1;
    const uint32_t tseg1 = (timing1 & 0x0Fu) + 1;
    const uint32_t tseg2 = ((timing1 >> 4) & 0x07u) + 1;
    // Timing0 0x00 with Timing1 0x1C gives BRP 1, TSEG1 13, TSEG2 2, so 8000000 / 16 = 500000, and
    // Timing0 0x01 doubles BRP for 250000; the divisor is at least 3, so it never divides by zero.
    return 8000000u / (brp * (1 + tseg1 + tseg2));
}

bool ControlCanAccepts(uint32_t accCode, uint32_t accMask, uint32_t id, bool extended, bool remote,
                       const uint8_t* data, uint8_t dlc)
{
    // Single-filter mode: the four acceptance bytes line up with the frame's
    // identifier bits, then RTR, then (standard frames) the first data bytes.
    // A mask bit of 1 means "don't care".
    uint32_t word;
    if (extended) {
        // An extended remote frame with ID 0x100 gives word 0x804.
        word = ((id & 0x1FFFFFFFu) << 3) | (remote ? 0x4u : 0u);
    } else {
        // A standard data frame with ID 0x123 and no data gives word 0x24600000, which accCode
        // 0x24600000 matches under any mask.
        word = ((id & 0x7FFu) << 21) | (remote ? (1u << 20) : 0u);
        // Data bytes that the frame lacks compare as zero bits.
        if (dlc > 0)
            word |= static_cast<uint32_t>(data[0]) << 8;
        if (dlc > 1)
            word |= data[1];
        accMask |= 0x000F0000u; // unused bits 19..16 always pass
    }
    if (extended)
        accMask |= 0x3u; // the two lowest bits are unused for extended frames
    // XOR leaves the bits that differ, and masking removes the don't-care ones; with AccMask
    // 0xFFFFFFFF every frame passes.
    return ((word ^ accCode) & ~accMask) == 0;
}

} // namespace standin

extern "C" {

// Returns 1 on success and 0 on failure, unless a test armed another result.
uint32_t VCI_OpenDevice(uint32_t devType, uint32_t devIndex, uint32_t reserved)
{
    uint32_t r;
    if (LogAndInject("VCI_OpenDevice", {devType, devIndex, reserved}, r)) {
        // Even an injected failure leaves bit 0x0200 in channel 0's error word for VCI_ReadErrInfo
        // to see.
        AddError(devType, devIndex, 0, 0x0200);
        return r;
    }
    if (devIndex >= kMaxDevices) {
        AddError(devType, devIndex, 0, 0x1000);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& dev = g_devices[{devType, devIndex}];
    // A second open of the same type and index fails without replacing the device, so its channels
    // keep running.
    if (dev) {
        g_errorWords[{devType, devIndex, 0}] |= 0x0100; // already open
        return 0;
    }
    dev = std::make_shared<Device>();
    return 1;
}

// Returns 0 without an error bit for a device that is not open. The entry is erased under g_mutex
// and its channels are stopped after the lock is released.
uint32_t VCI_CloseDevice(uint32_t devType, uint32_t devIndex)
{
    uint32_t r;
    if (LogAndInject("VCI_CloseDevice", {devType, devIndex}, r))
        return r;
    std::shared_ptr<Device> dev;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_devices.find({devType, devIndex});
        if (it == g_devices.end())
            return 0;
        dev = it->second;
        g_devices.erase(it);
    }
    for (auto& c : dev->channels)
        StopChannel(*c);
    return 1;
}

uint32_t VCI_SetReference(uint32_t devType, uint32_t devIndex, uint32_t canIndex, uint32_t refType, void* data)
{
    uint32_t r;
    // The log keeps the first 32-bit word of data for timing and timeout references, and -1 for
    // the filter references, which pass a record, or for a null pointer.
    if (LogAndInject("VCI_SetReference",
                     {devType, devIndex, canIndex, refType,
                      data && refType != VCI_REF_FILTER_APPLY && refType != VCI_REF_FILTER_ENTRY
                          ? static_cast<int64_t>(*static_cast<const uint32_t*>(data))
                          : -1},
                     r))
        return r;
    auto ch = FindChannel(devType, devIndex, canIndex);
    if (!ch)
        return 0;
    // Held across the whole switch, so OnBusFrame never sees a range half written.
    std::lock_guard<std::mutex> lock(ch->mutex);
    switch (refType) {
    case VCI_REF_TIMING: {
        if (!data)
            return 0;
        const uint32_t rate = standin::ControlCanBitrateOfReference(*static_cast<const uint32_t*>(data));
        // An unknown code keeps whatever rate was set before.
        if (rate == 0)
            return 0;
        ch->referenceRate = rate;
        return 1;
    }
    case VCI_REF_FILTER_ENTRY: {
        if (!data)
            return 0;
        CanFilterRecord rec;
        std::memcpy(&rec, data, sizeof rec);
        // A reversed range is refused, and any range entered earlier stays in force.
        if (rec.EndId < rec.StartId)
            return 0;
        // Once applied, a range stays active, so entering a new one replaces the active filter at
        // once.
        ch->range = rec;
        ch->rangeEntered = true;
        return 1;
    }
    case VCI_REF_FILTER_APPLY:
        // Applying fails until a range has been entered.
        if (!ch->rangeEntered)
            return 0;
        ch->rangeActive = true;
        return 1;
    case VCI_REF_SEND_TIMEOUT:
        return data ? 1 : 0;
    default:
        return 0;
    }
}

// Neither needs nor changes started: re-initialising a running channel changes the filter for the
// next frame, but its rate only at the next start.
uint32_t VCI_InitCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex, const CanInitConfig* config)
{
    uint32_t r;
    if (LogAndInject("VCI_InitCAN",
                     {devType, devIndex, canIndex, config ? static_cast<int64_t>(config->AccCode) : -1,
                      config ? static_cast<int64_t>(config->AccMask) : -1, config ? config->Timing0 : -1,
                      config ? config->Timing1 : -1},
                     r))
        return r;
    if (!config)
        return 0;
    auto ch = FindChannel(devType, devIndex, canIndex);
    if (!ch)
        return 0;
    std::lock_guard<std::mutex> lock(ch->mutex);
    ch->config = *config;
    ch->initialised = true;
    return 1;
}

uint32_t VCI_ReadBoardInfo(uint32_t devType, uint32_t devIndex, CanBoardInfo* info)
{
    uint32_t r;
    if (LogAndInject("VCI_ReadBoardInfo", {devType, devIndex}, r))
        return r;
    if (!info || !FindDevice(devType, devIndex))
        return 0;
    std::memset(info, 0, sizeof *info);
    info->hw_Version = 0x0100;
    info->fw_Version = 0x0100;
    info->dr_Version = 0x0100;
    info->in_Version = 0x0100;
    info->can_Num = kChannels;
    std::snprintf(info->str_Serial_Num, sizeof info->str_Serial_Num, "SIM%08X", devIndex);
    std::snprintf(info->str_hw_Type, sizeof info->str_hw_Type, "Virtual CAN %u", devType);
    return 1;
}

// Returns 1 even for a device that is not open, with ErrCode 0 when nothing was recorded.
uint32_t VCI_ReadErrInfo(uint32_t devType, uint32_t devIndex, uint32_t canIndex, CanErrorInfo* info)
{
    uint32_t r;
    if (LogAndInject("VCI_ReadErrInfo", {devType, devIndex, canIndex}, r))
        return r;
    if (!info)
        return 0;
    std::memset(info, 0, sizeof *info);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Reading the record clears it, as the adapter does.
        auto it = g_errorWords.find({devType, devIndex, canIndex});
        if (it != g_errorWords.end()) {
            info->ErrCode = it->second;
            g_errorWords.erase(it);
        }
    }
    // Frames dropped by a full receive queue show as "缓冲区溢出".
    if (canIndex < kChannels) {
        if (auto dev = FindDevice(devType, devIndex)) {
            Channel& ch = *dev->channels[canIndex];
            std::lock_guard<std::mutex> lock(ch.mutex);
            if (ch.overflow)
                info->ErrCode |= 0x0800;
            // Cleared on every read, so each overflow is reported once.
            ch.overflow = false;
        }
    }
    return 1;
}

// Requires VCI_InitCAN first; a channel already started returns 1 without attaching again.
uint32_t VCI_StartCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    uint32_t r;
    if (LogAndInject("VCI_StartCAN", {devType, devIndex, canIndex}, r))
        return r;
    auto ch = FindChannel(devType, devIndex, canIndex);
    if (!ch)
        return 0;
    uint32_t rate;
    {
        std::lock_guard<std::mutex> lock(ch->mutex);
        if (!ch->initialised)
            return 0;
        if (ch->started)
            return 1;
        // A rate set by reference code wins over the timing registers.
        rate = ch->referenceRate ? ch->referenceRate
                                 : standin::ControlCanBitrateOfTiming(ch->config.Timing0, ch->config.Timing1);
    }
    // Attach and SetReceiveHandler run without the channel mutex, and started is set only
    // afterwards, so frames arriving in between are dropped by OnBusFrame.
    auto node = sim::CurrentWorld().Bus(canIndex)->Attach(rate);
    std::weak_ptr<Channel> weak = ch;
    node->SetReceiveHandler([weak](const sim::CanFrame& f) { OnBusFrame(weak, f); });
    std::lock_guard<std::mutex> lock(ch->mutex);
    ch->node = std::move(node);
    ch->started = true;
    return 1;
}

// Stops the channel but keeps its config, so VCI_StartCAN can restart it without another
// VCI_InitCAN.
uint32_t VCI_ResetCAN(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    uint32_t r;
    if (LogAndInject("VCI_ResetCAN", {devType, devIndex, canIndex}, r))
        return r;
    auto ch = FindChannel(devType, devIndex, canIndex);
    if (!ch)
        return 0;
    StopChannel(*ch);
    return 1;
}

uint32_t VCI_ClearBuffer(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    uint32_t r;
    if (LogAndInject("VCI_ClearBuffer", {devType, devIndex, canIndex}, r))
        return r;
    auto ch = FindChannel(devType, devIndex, canIndex);
    if (!ch)
        return 0;
    std::lock_guard<std::mutex> lock(ch->mutex);
    // Pending frames go, and the overflow flag stays for VCI_ReadErrInfo.
    ch->queue.clear();
    return 1;
}

uint32_t VCI_GetReceiveNum(uint32_t devType, uint32_t devIndex, uint32_t canIndex)
{
    uint32_t r;
    if (LogAndInject("VCI_GetReceiveNum", {devType, devIndex, canIndex}, r))
        return r;
    auto ch = FindChannel(devType, devIndex, canIndex);
    if (!ch)
        return VCI_RESULT_ERROR;
    std::lock_guard<std::mutex> lock(ch->mutex);
    return static_cast<uint32_t>(ch->queue.size());
}

// Returns the number of frames copied, at most len, oldest first.
uint32_t VCI_Receive(uint32_t devType, uint32_t devIndex, uint32_t canIndex, CanFrameRecord* frames, uint32_t len,
                     int32_t waitMs)
{
    uint32_t r;
    if (LogAndInject("VCI_Receive", {devType, devIndex, canIndex, len, waitMs}, r))
        return r;
    auto ch = FindChannel(devType, devIndex, canIndex);
    if (!ch || !frames)
        return VCI_RESULT_ERROR;
    auto& clock = tarvel::GetClock();
    // A waitMs of zero or less puts the deadline at now, so the call returns at once; waitMs 10
    // polls about ten times with 1 ms sleeps.
    const uint64_t deadline = clock.NowMs() + (waitMs > 0 ? static_cast<uint64_t>(waitMs) : 0);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(ch->mutex);
            // Returns as soon as anything is queued, even fewer than len frames; with len 0 it
            // returns 0 and leaves the queue intact.
            if (!ch->queue.empty() || clock.NowMs() >= deadline) {
                uint32_t n = 0;
                while (n < len && !ch->queue.empty()) {
                    frames[n++] = ch->queue.front();
                    ch->queue.pop_front();
                }
                return n;
            }
        }
        // Sleep outside the lock: on a virtual clock the sleep runs the peers
        // whose frames end up in this queue.
        clock.SleepMs(1);
    }
}

// Returns how many frames reached the bus, stopping at the first frame with DataLen over 8 or the
// first refused send; frames before that stay sent.
uint32_t VCI_Transmit(uint32_t devType, uint32_t devIndex, uint32_t canIndex, const CanFrameRecord* frames,
                      uint32_t len)
{
    uint32_t r;
    if (LogAndInject("VCI_Transmit",
                     {devType, devIndex, canIndex, frames && len ? static_cast<int64_t>(frames[0].ID) : -1, len}, r))
        return r;
    auto ch = FindChannel(devType, devIndex, canIndex);
    if (!ch || !frames)
        return 0;
    std::shared_ptr<sim::CanNode> node;
    {
        std::lock_guard<std::mutex> lock(ch->mutex);
        if (!ch->started)
            return 0;
        // A copy taken under the lock, so Send runs without the channel mutex.
        node = ch->node;
    }
    uint32_t sent = 0;
    for (uint32_t i = 0; i < len; ++i) {
        const CanFrameRecord& in = frames[i];
        if (in.DataLen > 8)
            break;
        sim::CanFrame f;
        f.channel = static_cast<uint8_t>(canIndex);
        // IDs are cut to 29 or 11 bits, so a standard 0x923 goes out as 0x123.
        f.id = in.ExternFlag ? (in.ID & 0x1FFFFFFFu) : (in.ID & 0x7FFu);
        f.extended = in.ExternFlag != 0;
        f.remote = in.RemoteFlag != 0;
        f.dlc = in.DataLen;
        std::memcpy(f.data.data(), in.Data, in.DataLen);
        if (!node->Send(f)) {
            // Bit 0x0010 records the refusal, and the frames after it are not tried.
            AddError(devType, devIndex, canIndex, 0x0010); // bus error: nobody acknowledged
            break;
        }
        ++sent;
    }
    return sent;
}

} // extern "C"
