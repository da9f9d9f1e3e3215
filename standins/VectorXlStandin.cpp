// Our stand-in for the Vector XL driver library, built as the shared library
// "vxlapi" so the program's run-time load by name finds it.
#define VXLAPI_STANDIN_BUILD 1
#include "VectorXlStandin.h"

#include "Clock.h"
#include "StandinCallLog.h"
#include "SimWorld.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The application name that xlGetApplConfig and xlSetApplConfig act on; no other name gets a
// channel assignment.
const char* const kAppName = "xlCANcontrol";

// Per hardware channel state shared by every port; node is non-null while some port has the
// channel activated.
struct HwChannel {
    // Cleared by XlStandinReset for the bits set in nonCanChannels; xlGetDriverConfig then reports
    // no CAN capability or bus type for that channel.
    bool canCapable = true;
    // The rate used when the channel is attached; xlCanSetChannelBitrate changes it and any live
    // node.
    uint32_t bitrate = 500000;
    std::shared_ptr<sim::CanNode> node;
};

// A port's filter: standard and extended IDs each pass everything until a code/mask or range is
// set for them.
struct Acceptance {
    bool stdAll = true, extAll = true;
    uint32_t stdCode = 0, stdMask = 0, extCode = 0, extMask = 0;
    std::vector<std::pair<uint32_t, uint32_t>> stdRanges;
    bool Accepts(uint32_t id, bool extended) const
    {
        // Extended IDs use only their code/mask and ignore the ranges.
        if (extended)
            return extAll || (id & extMask) == (extCode & extMask);
        if (stdAll)
            return true;
        // With stdCode 0x100 and stdMask 0x700, ID 0x1A5 passes because 0x1A5 & 0x700 is 0x100,
        // while 0x2A5 needs a range; a stdMask of 0xFFF never accepts here, leaving only the
        // ranges.
        if ((id & stdMask) == (stdCode & stdMask) && stdMask != 0xFFF)
            return true;
        for (const auto& r : stdRanges)
            if (id >= r.first && id <= r.second)
                return true;
        return false;
    }
};

// An open port: the channels it may use, one receive queue for frames from all of them, and its
// filter.
struct Port {
    // Bit i stands for hardware channel i; xlOpenPort computes it once.
    XLaccess permission = 0;
    // Taken from rxQueueSize; OnBusFrame drops frames beyond it.
    unsigned int queueLimit = 256;
    // Set by xlActivateChannel and cleared by xlDeactivateChannel; while false, OnBusFrame drops
    // frames and xlCanTransmit refuses.
    bool active = false;
    std::deque<XLevent> queue;
    Acceptance acceptance;
};

// Guards every g_ variable below; being recursive, it lets OnBusFrame lock it even when reached on
// a thread already inside an entry point that holds it.
std::recursive_mutex g_mutex;
bool g_driverOpen = false;
// Two CAN-capable channels until XlStandinReset sets another count.
std::vector<HwChannel> g_hw(2);
// Each app channel maps to one hardware channel, and a later assignment overwrites it.
std::map<unsigned int, unsigned int> g_assigned; // app channel -> hw channel
std::map<XLportHandle, std::shared_ptr<Port>> g_ports;
// Only grows, and XlStandinReset leaves it alone, so handles are not reused within a run.
XLportHandle g_nextPort = 0;
// Callbacks from the host program: world, clock and frame notice, each null until
// xlStandinAttachHost supplies it.
XlStandinHost g_host{nullptr, nullptr, nullptr};

standin::LibraryLog& Log()
{
    static standin::LibraryLog log("XL");
    return log;
}

// Without a host world callback, the library's own current world is used.
sim::SimWorld& World() { return g_host.world ? g_host.world() : sim::CurrentWorld(); }

// The bus hardware channel `hw` is cabled to: the world's bus of the same
// number, or, when that bus runs at another rate than the channel was set
// to, the world's bus that runs at it (the program's world has one bus per
// rate, and the program sends on its first channel whatever the rate). Two
// of our channels never share a bus: a channel that would is left without
// one (nullptr).
std::shared_ptr<sim::CanBus> CableOf(size_t hw)
{
    // A bus counts as taken when one of our channels has a node attached to it.
    auto taken = [](const std::shared_ptr<sim::CanBus>& bus) {
        for (const HwChannel& c : g_hw)
            if (c.node && c.node->Attached() && c.node->Bus() == bus)
                return true;
        return false;
    };
    auto own = World().Bus(static_cast<unsigned>(hw));
    // With channel 1 set to 250000 and world bus 1 at 500000, bus 0 is chosen when it runs at
    // 250000 and no channel of ours sits on it.
    if (own->Bitrate() != g_hw[hw].bitrate) {
        for (size_t other = 0; other < g_hw.size(); ++other) {
            auto bus = World().Bus(static_cast<unsigned>(other));
            if (other != hw && bus->Bitrate() == g_hw[hw].bitrate && !taken(bus))
                return bus;
        }
    }
    // When no other free bus has the rate, the channel falls back to its own bus, even at the
    // wrong rate, as long as that bus is free.
    return taken(own) ? nullptr : own;
}

// This library's own copy of the clock everything reads (the frames it puts
// on the bus are stamped with it) follows the host's.
class HostClock : public tarvel::Clock {
public:
    // Without a host clock, both calls go to the real clock.
    uint64_t NowUs() const override { return g_host.clock ? g_host.clock().NowUs() : fallback_.NowUs(); }
    void SleepUs(uint64_t us) override
    {
        if (g_host.clock)
            g_host.clock().SleepUs(us);
        else
            fallback_.SleepUs(us);
    }

private:
    mutable tarvel::RealClock fallback_;
};
// xlStandinAttachHost installs this as the library's clock only when the host supplies one.
HostClock g_hostClock;

// Narrows the armed int64 result to the XLstatus the entry points return.
bool Injected(const char* name, XLstatus& result)
{
    int64_t r = 0;
    if (!Log().TakeFailure(name, r))
        return false;
    result = static_cast<XLstatus>(r);
    return true;
}

// Each caller already holds g_mutex.
std::shared_ptr<Port> FindPort(XLportHandle port)
{
    auto it = g_ports.find(port);
    return it == g_ports.end() ? nullptr : it->second;
}

// Bits beyond the channel count or bit 63 are ignored; moving the node out marks the channel free
// for xlActivateChannel and CableOf, whichever port activated it.
void DeactivateChannels(XLaccess mask)
{
    for (size_t i = 0; i < g_hw.size() && i < 64; ++i)
        if ((mask >> i) & 1u)
            if (auto node = std::move(g_hw[i].node))
                node->Detach();
}

void OnBusFrame(std::weak_ptr<Port> weak, unsigned int hwChannel, const sim::CanFrame& f)
{
    // Taken before touching the queue, so frame delivery and the entry points see the queue and
    // filter in the same state.
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto port = weak.lock();
    if (!port || !port->active || !port->acceptance.Accepts(f.id, f.extended))
        return;
    if (port->queue.size() >= port->queueLimit)
        return; // queue overrun: the frame is lost, as with a full driver queue
    XLevent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.tag = XL_RECEIVE_MSG;
    ev.chanIndex = static_cast<uint8_t>(hwChannel);
    // Bus microseconds times 1000: 1500 µs becomes 1500000.
    ev.timeStamp = f.timeUs * 1000u;
    // Extended IDs carry XL_CAN_EXT_MSG_ID inside id, the same form xlCanTransmit decodes.
    ev.tagData.msg.id = f.extended ? (f.id | XL_CAN_EXT_MSG_ID) : f.id;
    ev.tagData.msg.flags = f.remote ? XL_CAN_MSG_FLAG_REMOTE_FRAME : 0;
    ev.tagData.msg.dlc = f.dlc > 8 ? 8 : f.dlc;
    std::memcpy(ev.tagData.msg.data, f.data.data(), ev.tagData.msg.dlc);
    port->queue.push_back(ev);
    // Called with g_mutex still held.
    if (g_host.frameArrived)
        g_host.frameArrived();
}

} // namespace

extern "C" XLAPI_EXPORT void XLAPI_CALL xlStandinAttachHost(const XlStandinHost* host)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // A null host sets all three callbacks back to null, and SetClock(nullptr) then gives the
    // library its default clock again.
    g_host = host ? *host : XlStandinHost{nullptr, nullptr, nullptr};
    tarvel::SetClock(g_host.clock ? &g_hostClock : nullptr);
}

XLAPI_EXPORT standin::LibraryLog& XlStandinLog() { return Log(); }

XLAPI_EXPORT void XlStandinReset(unsigned int channelCount, uint32_t nonCanChannels)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // Every node is detached before g_hw is replaced, so no channel stays attached without an
    // owner.
    DeactivateChannels(~XLaccess{0});
    if (channelCount > XL_CONFIG_MAX_CHANNELS)
        channelCount = XL_CONFIG_MAX_CHANNELS;
    g_hw.assign(channelCount, HwChannel{});
    // nonCanChannels has 32 bits, so channels from 32 on always stay CAN-capable.
    for (unsigned int i = 0; i < channelCount && i < 32; ++i)
        g_hw[i].canCapable = ((nonCanChannels >> i) & 1u) == 0;
    g_assigned.clear();
    g_ports.clear();
    g_driverOpen = false;
    Log().Clear();
    Log().ClearFailures();
}

// Lets a test assign a channel without the checks that xlSetApplConfig makes.
XLAPI_EXPORT void XlStandinAssign(unsigned int appChannel, unsigned int hwChannel)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_assigned[appChannel] = hwChannel;
}

extern "C" {

XLAPI_EXPORT XLstatus XLAPI_CALL xlOpenDriver(void)
{
    Log().Record("xlOpenDriver");
    XLstatus r;
    // An injected failure leaves the driver closed.
    if (Injected("xlOpenDriver", r))
        return r;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_driverOpen = true;
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlCloseDriver(void)
{
    // Takes no injected failure; closes every port and detaches every channel.
    Log().Record("xlCloseDriver");
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    DeactivateChannels(~XLaccess{0});
    g_ports.clear();
    g_driverOpen = false;
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlGetDriverConfig(XLdriverConfig* config)
{
    Log().Record("xlGetDriverConfig");
    XLstatus r;
    if (Injected("xlGetDriverConfig", r))
        return r;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!config)
        return XL_ERR_WRONG_PARAMETER;
    // Fails until xlOpenDriver has succeeded.
    if (!g_driverOpen)
        return XL_ERR_CANNOT_OPEN_DRIVER;
    std::memset(config, 0, sizeof *config);
    config->dllVersion = 0x0B000000;
    config->channelCount = static_cast<uint32_t>(g_hw.size());
    for (size_t i = 0; i < g_hw.size(); ++i) {
        XLchannelConfig& c = config->channel[i];
        std::snprintf(c.name, sizeof c.name, "Virtual Channel %u", static_cast<unsigned>(i + 1));
        c.hwType = XL_HWTYPE_VIRTUAL;
        c.hwIndex = 0;
        c.hwChannel = static_cast<uint8_t>(i);
        c.channelIndex = static_cast<uint32_t>(i);
        // Channel i gets mask 1 << i, the same value xlGetChannelMask returns for it.
        c.channelMask = XLaccess{1} << i;
        c.channelBusCapabilities = g_hw[i].canCapable ? XL_BUS_ACTIVE_CAP_CAN : 0u;
        c.connectedBusType = g_hw[i].canCapable ? XL_BUS_TYPE_CAN : 0u;
    }
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlGetApplConfig(const char* appName, unsigned int appChannel, unsigned int* hwType,
                                                 unsigned int* hwIndex, unsigned int* hwChannel, unsigned int busType)
{
    Log().Record("xlGetApplConfig", {appChannel, busType});
    XLstatus r;
    if (Injected("xlGetApplConfig", r))
        return r;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!appName || !hwType || !hwIndex || !hwChannel)
        return XL_ERR_WRONG_PARAMETER;
    auto it = g_assigned.find(appChannel);
    // Unless the name is kAppName, the bus is CAN and the app channel is assigned, all three
    // outputs are zeroed and XL_ERROR is returned.
    if (std::strcmp(appName, kAppName) != 0 || busType != XL_BUS_TYPE_CAN || it == g_assigned.end()) {
        *hwType = 0; // not assigned
        *hwIndex = 0;
        *hwChannel = 0;
        return XL_ERROR;
    }
    *hwType = XL_HWTYPE_VIRTUAL;
    *hwIndex = 0;
    *hwChannel = it->second;
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlSetApplConfig(const char* appName, unsigned int appChannel, unsigned int hwType,
                                                 unsigned int hwIndex, unsigned int hwChannel, unsigned int busType)
{
    Log().Record("xlSetApplConfig", {appChannel, hwType, hwIndex, hwChannel, busType});
    XLstatus r;
    if (Injected("xlSetApplConfig", r))
        return r;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!appName || hwType != XL_HWTYPE_VIRTUAL || hwIndex != 0 || hwChannel >= g_hw.size())
        return XL_ERR_WRONG_PARAMETER;
    // A valid target under another application name succeeds but stores nothing.
    if (std::strcmp(appName, kAppName) == 0)
        g_assigned[appChannel] = hwChannel;
    return XL_SUCCESS;
}

XLAPI_EXPORT XLaccess XLAPI_CALL xlGetChannelMask(int hwType, int hwIndex, int hwChannel)
{
    Log().Record("xlGetChannelMask", {hwType, hwIndex, hwChannel});
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // Virtual index 0 channel 1 gives mask 2, and anything else gives 0.
    if (hwType != static_cast<int>(XL_HWTYPE_VIRTUAL) || hwIndex != 0 || hwChannel < 0 ||
        static_cast<size_t>(hwChannel) >= g_hw.size())
        return 0;
    return XLaccess{1} << hwChannel;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlOpenPort(XLportHandle* port, const char* userName, XLaccess accessMask,
                                            XLaccess* permissionMask, unsigned int rxQueueSize,
                                            unsigned int interfaceVersion, unsigned int busType)
{
    Log().Record("xlOpenPort", {static_cast<int64_t>(accessMask), rxQueueSize, interfaceVersion, busType});
    XLstatus r;
    if (Injected("xlOpenPort", r)) {
        if (port)
            *port = XL_INVALID_PORTHANDLE;
        return r;
    }
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // On refusal, the handle written back is XL_INVALID_PORTHANDLE.
    if (!port || !userName || !g_driverOpen || busType != XL_BUS_TYPE_CAN || rxQueueSize == 0) {
        if (port)
            *port = XL_INVALID_PORTHANDLE;
        return XL_ERR_WRONG_PARAMETER;
    }
    auto p = std::make_shared<Port>();
    // The shift is guarded because shifting a 64-bit value by 64 is undefined.
    const XLaccess existing = g_hw.size() >= 64 ? ~XLaccess{0} : ((XLaccess{1} << g_hw.size()) - 1);
    // The intersection of the request, the channels that exist and the caller's permission mask;
    // with 2 channels, accessMask 0x7 and *permissionMask 0x1 it gives 0x1, and a null
    // permissionMask gives 0.
    p->permission = accessMask & existing & (permissionMask ? *permissionMask : 0);
    p->queueLimit = rxQueueSize;
    if (permissionMask)
        *permissionMask = p->permission;
    *port = g_nextPort++;
    g_ports[*port] = p;
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlClosePort(XLportHandle port)
{
    Log().Record("xlClosePort", {port});
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto p = FindPort(port);
    if (!p)
        return XL_ERR_INVALID_PORT;
    // Only an active port detaches its permitted channels; queued frames go with the erased port.
    if (p->active)
        DeactivateChannels(p->permission);
    g_ports.erase(port);
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlCanSetChannelBitrate(XLportHandle port, XLaccess accessMask, uint32_t bitrate)
{
    Log().Record("xlCanSetChannelBitrate", {port, static_cast<int64_t>(accessMask), bitrate});
    XLstatus r;
    if (Injected("xlCanSetChannelBitrate", r))
        return r;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto p = FindPort(port);
    if (!p)
        return XL_ERR_INVALID_PORT;
    // The whole mask must be non-empty and lie inside the port's permission.
    if ((accessMask & p->permission) != accessMask || accessMask == 0)
        return XL_ERR_INVALID_ACCESS;
    // Rates from 1 to 1000000 are accepted.
    if (bitrate == 0 || bitrate > 1000000)
        return XL_ERR_WRONG_PARAMETER;
    for (size_t i = 0; i < g_hw.size() && i < 64; ++i)
        if ((accessMask >> i) & 1u) {
            g_hw[i].bitrate = bitrate;
            if (g_hw[i].node)
                g_hw[i].node->SetBitrate(bitrate);
        }
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlActivateChannel(XLportHandle port, XLaccess accessMask, unsigned int busType,
                                                   unsigned int flags)
{
    Log().Record("xlActivateChannel", {port, static_cast<int64_t>(accessMask), busType, flags});
    XLstatus r;
    if (Injected("xlActivateChannel", r))
        return r;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto p = FindPort(port);
    if (!p)
        return XL_ERR_INVALID_PORT;
    if (busType != XL_BUS_TYPE_CAN)
        return XL_ERR_WRONG_PARAMETER;
    const XLaccess mask = accessMask & p->permission;
    if (mask == 0)
        return XL_ERR_INVALID_ACCESS;
    // Once the port is erased, the weak_ptr expires and OnBusFrame drops its frames.
    std::weak_ptr<Port> weak = p;
    for (size_t i = 0; i < g_hw.size() && i < 64; ++i) {
        // A channel that already has a node, from this port or another, keeps it and keeps
        // delivering to the port that attached it.
        if (!((mask >> i) & 1u) || g_hw[i].node)
            continue;
        auto bus = CableOf(i);
        if (!bus)
            continue;  // nothing at its rate is free to cable it to
        auto node = bus->Attach(g_hw[i].bitrate);
        const unsigned int hw = static_cast<unsigned int>(i);
        node->SetReceiveHandler([weak, hw](const sim::CanFrame& f) { OnBusFrame(weak, hw, f); });
        g_hw[i].node = std::move(node);
    }
    // The port goes active even when no channel could be attached.
    p->active = true;
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlDeactivateChannel(XLportHandle port, XLaccess accessMask)
{
    Log().Record("xlDeactivateChannel", {port, static_cast<int64_t>(accessMask)});
    XLstatus r;
    if (Injected("xlDeactivateChannel", r))
        return r;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto p = FindPort(port);
    if (!p)
        return XL_ERR_INVALID_PORT;
    DeactivateChannels(accessMask & p->permission);
    // The port goes offline and loses queued frames even when accessMask covered only some of its
    // channels.
    p->active = false;
    p->queue.clear();
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlCanTransmit(XLportHandle port, XLaccess accessMask, unsigned int* messageCount,
                                               void* messages)
{
    const XLevent* ev = static_cast<const XLevent*>(messages);
    Log().Record("xlCanTransmit", {port, static_cast<int64_t>(accessMask), messageCount ? *messageCount : -1,
                                   ev && messageCount && *messageCount ? ev[0].tagData.msg.id : -1});
    XLstatus r;
    if (Injected("xlCanTransmit", r))
        return r;
    std::vector<std::pair<unsigned int, std::shared_ptr<sim::CanNode>>> nodes;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        auto p = FindPort(port);
        if (!p)
            return XL_ERR_INVALID_PORT;
        if (!messageCount || !ev)
            return XL_ERR_WRONG_PARAMETER;
        const XLaccess mask = accessMask & p->permission;
        if (mask == 0)
            return XL_ERR_INVALID_ACCESS;
        if (!p->active)
            return XL_ERR_PORT_IS_OFFLINE;
        // Every message is checked before any is sent, so one bad message means nothing goes out.
        for (unsigned int m = 0; m < *messageCount; ++m)
            if (ev[m].tag != XL_TRANSMIT_MSG || ev[m].tagData.msg.dlc > 8)
                return XL_ERR_WRONG_PARAMETER;
        // Nodes are copied under the lock, so the sends below run without it.
        for (size_t i = 0; i < g_hw.size() && i < 64; ++i)
            if (((mask >> i) & 1u) && g_hw[i].node)
                nodes.emplace_back(static_cast<unsigned int>(i), g_hw[i].node);
    }
    // Send outside the driver lock: a peer may answer at once, from this or
    // another thread, and its frame comes back through this library.
    for (unsigned int m = 0; m < *messageCount; ++m) {
        sim::CanFrame f;
        f.extended = (ev[m].tagData.msg.id & XL_CAN_EXT_MSG_ID) != 0;
        // The ID loses the extended flag and is cut to 29 or 11 bits.
        f.id = ev[m].tagData.msg.id & (f.extended ? 0x1FFFFFFFu : 0x7FFu);
        f.remote = (ev[m].tagData.msg.flags & XL_CAN_MSG_FLAG_REMOTE_FRAME) != 0;
        f.dlc = static_cast<uint8_t>(ev[m].tagData.msg.dlc);
        std::memcpy(f.data.data(), ev[m].tagData.msg.data, f.dlc);
        // Each message goes to every attached channel in the mask before the next message is sent.
        for (auto& n : nodes) {
            f.channel = static_cast<uint8_t>(n.first);
            n.second->Send(f);
        }
    }
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlReceive(XLportHandle port, unsigned int* eventCount, XLevent* events)
{
    XLstatus r;
    // An injected result is logged; a real poll is logged only when it returns events.
    if (Injected("xlReceive", r)) {
        Log().Record("xlReceive", {port});
        return r;
    }
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto p = FindPort(port);
    if (!p)
        return XL_ERR_INVALID_PORT;
    if (!eventCount || !events)
        return XL_ERR_WRONG_PARAMETER;
    unsigned int n = 0;
    while (n < *eventCount && !p->queue.empty()) {
        events[n++] = p->queue.front();
        p->queue.pop_front();
    }
    *eventCount = n;
    if (n == 0)
        return XL_ERR_QUEUE_IS_EMPTY; // not logged: the pump polls this constantly
    Log().Record("xlReceive", {port, n});
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlCanSetChannelAcceptance(XLportHandle port, XLaccess accessMask, uint32_t code,
                                                           uint32_t mask, unsigned int idRange)
{
    Log().Record("xlCanSetChannelAcceptance", {port, static_cast<int64_t>(accessMask), code, mask, idRange});
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto p = FindPort(port);
    if (!p)
        return XL_ERR_INVALID_PORT;
    if (idRange == XL_CAN_EXT) {
        p->acceptance.extAll = false;
        p->acceptance.extCode = code;
        p->acceptance.extMask = mask;
    } else if (idRange == XL_CAN_STD) {
        p->acceptance.stdAll = false;
        p->acceptance.stdCode = code;
        p->acceptance.stdMask = mask;
        // A new standard code/mask drops the ranges added before it, while the extended filter is
        // set on its own.
        p->acceptance.stdRanges.clear();
    } else {
        return XL_ERR_WRONG_PARAMETER;
    }
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlCanAddAcceptanceRange(XLportHandle port, XLaccess accessMask, uint32_t firstId,
                                                         uint32_t lastId)
{
    Log().Record("xlCanAddAcceptanceRange", {port, static_cast<int64_t>(accessMask), firstId, lastId});
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto p = FindPort(port);
    if (!p)
        return XL_ERR_INVALID_PORT;
    // Ranges apply to standard IDs only, must not be reversed and end at 0x7FF at most.
    if (lastId < firstId || lastId > 0x7FF)
        return XL_ERR_WRONG_PARAMETER;
    p->acceptance.stdAll = false;
    // Ranges accumulate until xlCanResetAcceptance or a new standard code/mask clears them.
    p->acceptance.stdRanges.emplace_back(firstId, lastId);
    return XL_SUCCESS;
}

XLAPI_EXPORT XLstatus XLAPI_CALL xlCanResetAcceptance(XLportHandle port, XLaccess accessMask, unsigned int idRange)
{
    Log().Record("xlCanResetAcceptance", {port, static_cast<int64_t>(accessMask), idRange});
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto p = FindPort(port);
    if (!p)
        return XL_ERR_INVALID_PORT;
    // Each ID kind is reset alone, back to passing everything.
    if (idRange == XL_CAN_EXT)
        p->acceptance.extAll = true;
    else if (idRange == XL_CAN_STD) {
        p->acceptance.stdAll = true;
        p->acceptance.stdRanges.clear();
    } else
        return XL_ERR_WRONG_PARAMETER;
    return XL_SUCCESS;
}

} // extern "C"
