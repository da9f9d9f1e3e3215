#include "VectorXlDriver.h"

#include "CanDriverLibraries.h"
#include "Clock.h"
#include "Log.h"
#include "Prompter.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace tarvel {

namespace {

// The application name under which channel assignments are read and written in the driver's
// configuration; AssignChannels and OpenPort both pass it, so they must agree.
const char* const kAppName = "xlCANcontrol";

// Guards both name slots; each of the four static name accessors takes it.
std::mutex g_nameMutex;
std::string& NameSlot()
{
    // Built on the first call, so the slot starts as DefaultLibraryName() whatever the order of
    // static initialisation.
    static std::string name = CCANFunctions::DefaultLibraryName();
    return name;
}

#if defined(__GNUC__)
// Lets GCC-compatible compilers check each Format call's arguments against its printf format.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#endif
std::string Format(const char* fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // Output longer than the 512-byte buffer is cut to 511 characters and still null-terminated,
    // so the returned string is never longer than that.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Atomic so SetLoadHook and the load can use it without the name mutex; null means no hook.
std::atomic<CCANFunctions::LoadHook> g_loadHook{nullptr};

template <typename T>
bool Resolve(const DynamicLibrary& lib, const char* name, T& slot)
{
    // Looks `name` up in `lib` and casts the address to the entry-point type; an absent symbol
    // leaves the slot null and gives false.
    slot = reinterpret_cast<T>(lib.Symbol(name));
    return slot != nullptr;
}

} // namespace

static std::string& StandinNameSlot()
{
    static std::string name;
    return name;
}

std::string CCANFunctions::DefaultLibraryName()
{
    // Vector ships the driver for 64-bit programs under a name of its own.
#if defined(_WIN64)
    return "vxlapi64";
#else
    return "vxlapi";
#endif
}

std::string CCANFunctions::NotFoundText()
{
#if defined(_WIN64)
    return "Dynamic XL Driver Library - not found (vxlapi64.dll)";
#else
    return "Dynamic XL Driver Library - not found (vxlapi.dll)";
#endif
}

void CCANFunctions::SetLibraryName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_nameMutex);
    // Takes effect at the next load; a library already open is kept, because LoadDriverLibrary
    // returns at once while one is open.
    NameSlot() = name;
    // A library named on purpose is the only one tried.
    StandinNameSlot().clear();
}

void CCANFunctions::SetStandinLibraryName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_nameMutex);
    StandinNameSlot() = name;
}

std::string CCANFunctions::StandinLibraryName()
{
    std::lock_guard<std::mutex> lock(g_nameMutex);
    return StandinNameSlot();
}

void CCANFunctions::SetLoadHook(LoadHook hook) { g_loadHook.store(hook); }

std::string CCANFunctions::LibraryName()
{
    std::lock_guard<std::mutex> lock(g_nameMutex);
    return NameSlot();
}

CCANFunctions::CCANFunctions() = default;

CCANFunctions::~CCANFunctions()
{
    // The notification events would be closed here; this wrapper never asks
    // the driver for them, so there is nothing to release.
    events_[0] = events_[1] = nullptr;
}

// Prefixes every trace line with the application name.
void CCANFunctions::Trace(const std::string& line) const { TraceLog("xlCANcontrol: " + line); }

XLstatus CCANFunctions::LoadDriverLibrary()
{
    // A second load is a no-op: the open library keeps its resolved entry points.
    if (library_.IsOpen())
        return XL_SUCCESS;
    // The vendor's driver first; our stand-in (on the simulated world) only
    // when it is not installed, or when the simulation was asked for.
    const std::string standin = StandinLibraryName();
    bool found = false;
    // Reset on each attempt, so StandinLoaded describes only this load.
    standinLoaded_ = false;
    // With the simulation chosen, the vendor library is not even tried.
    if (!SimulatedAdaptersOnly()) {
        const std::string name = LibraryName();
        found = library_.Open(name);
        const std::string unusable = found ? std::string()
                                           : DriverUnusableLine("Vector XL", library_,
                                                                DynamicLibrary::FileNameFor(DefaultLibraryName()));
        if (!unusable.empty()) {
            // Vector's driver is installed but can never load here (a
            // library of the other word size, or one the system refuses):
            // said, and not covered up by the simulation.
            driverLine_ = unusable;
            TraceLog(driverLine_);
            return XL_ERROR;
        }
    }
    if (!found && !standin.empty()) {
        found = library_.Open(standin);
        standinLoaded_ = found;
    }
    if (!found) {
        driverLine_ = "Vector XL: no driver found";
        // Only this failure shows a box; the unusable-library and missing-symbol failures go to
        // the trace alone.
        ShowMessage(NotFoundText(), "XL API", MsgIcon::Exclamation);
        return XL_ERROR;
    }
    // Every slot is still tried, but only the first unresolved name is kept, so the error line
    // names one entry point.
    const char* missing = nullptr;
    auto need = [&](const char* name, auto& slot) {
        if (!Resolve(library_, name, slot) && !missing)
            missing = name;
    };
    need("xlOpenDriver", xlOpenDriver_);
    need("xlCloseDriver", xlCloseDriver_);
    need("xlGetDriverConfig", xlGetDriverConfig_);
    need("xlGetApplConfig", xlGetApplConfig_);
    need("xlSetApplConfig", xlSetApplConfig_);
    need("xlGetChannelMask", xlGetChannelMask_);
    need("xlOpenPort", xlOpenPort_);
    need("xlClosePort", xlClosePort_);
    need("xlActivateChannel", xlActivateChannel_);
    need("xlDeactivateChannel", xlDeactivateChannel_);
    need("xlCanSetChannelBitrate", xlCanSetChannelBitrate_);
    need("xlCanTransmit", xlCanTransmit_);
    need("xlReceive", xlReceive_);
    need("xlCanSetChannelAcceptance", xlCanSetChannelAcceptance_);
    need("xlCanAddAcceptanceRange", xlCanAddAcceptanceRange_);
    need("xlCanResetAcceptance", xlCanResetAcceptance_);
    // A library that lacks any entry point is closed and every slot nulled, so no half-resolved
    // driver is ever used.
    if (missing) {
        driverLine_ = DriverLacksLine("Vector XL", library_.Path(), missing);
        TraceLog(driverLine_);
        UnloadDriverLibrary();
        return XL_ERROR;
    }
    driverLine_ = standinLoaded_ ? (SimulatedAdaptersOnly() ? SimulationChosenLine("Vector XL")
                                                            : NoDriverLine("Vector XL"))
                                 : DriverLibraryLine("Vector XL", library_.Path());
    // Runs only once every entry point has resolved, while the library is still open.
    if (LoadHook hook = g_loadHook.load())
        hook(library_);
    return XL_SUCCESS;
}

std::string CCANFunctions::DriverLine() const
{
    // Before any load attempt the line is empty, so the not-loaded text is returned.
    return driverLine_.empty() ? std::string("Vector XL: driver not loaded") : driverLine_;
}

void CCANFunctions::UnloadDriverLibrary()
{
    // Every slot is nulled after the close, so the guards in the other calls see the library as
    // gone.
    library_.Close();
    xlOpenDriver_ = nullptr;
    xlCloseDriver_ = nullptr;
    xlGetDriverConfig_ = nullptr;
    xlGetApplConfig_ = nullptr;
    xlSetApplConfig_ = nullptr;
    xlGetChannelMask_ = nullptr;
    xlOpenPort_ = nullptr;
    xlClosePort_ = nullptr;
    xlActivateChannel_ = nullptr;
    xlDeactivateChannel_ = nullptr;
    xlCanSetChannelBitrate_ = nullptr;
    xlCanTransmit_ = nullptr;
    xlReceive_ = nullptr;
    xlCanSetChannelAcceptance_ = nullptr;
    xlCanAddAcceptanceRange_ = nullptr;
    xlCanResetAcceptance_ = nullptr;
}

XLstatus CCANFunctions::InitDriver()
{
    // Cleared first, so any early return below leaves Initialised() false.
    initialised_ = false;
    // When loading fails, xlOpenDriver is never called; the status becomes
    // XL_ERR_CANNOT_OPEN_DRIVER and still leads to the box below.
    XLstatus status = LoadDriverLibrary() == XL_SUCCESS ? xlOpenDriver_() : XLstatus{XL_ERR_CANNOT_OPEN_DRIVER};
    Trace(Format("xlOpenDriver, stat: %d", status));
    if (status != XL_SUCCESS) {
        ShowMessage("Error when opening driver!\nMaybe the DLL is too old.", "XL API", MsgIcon::Exclamation);
        return status;
    }
    status = AssignChannels();
    if (status != XL_SUCCESS)
        return status;
    // AssignChannels can succeed with fewer than two CAN channels, leaving a mask 0; the port
    // needs both.
    if (mask0_ == 0 || mask1_ == 0)
        return XL_ERROR;
    status = OpenPort();
    if (status == XL_SUCCESS)
        initialised_ = true;
    return status;
}

XLstatus CCANFunctions::AssignChannels()
{
    auto config = std::make_unique<XLdriverConfig>();
    // Zeroed, so fields the driver does not fill read as 0.
    std::memset(config.get(), 0, sizeof *config);
    XLstatus status = xlGetDriverConfig_(config.get());
    if (status != XL_SUCCESS)
        return status;
    // Clamps the reported count to the array size, so the scans never read past config->channel.
    const unsigned count = config->channelCount > XL_CONFIG_MAX_CHANNELS ? XL_CONFIG_MAX_CHANNELS
                                                                          : config->channelCount;

    // Is `mask` a CAN-capable channel of the configuration?
    auto findCan = [&](XLaccess mask) -> const XLchannelConfig* {
        for (unsigned i = 0; i < count; ++i) {
            const XLchannelConfig& c = config->channel[i];
            if (c.channelMask == mask && (c.channelBusCapabilities & XL_BUS_ACTIVE_CAP_CAN))
                return &c;
        }
        return nullptr;
    };

    unsigned hwType = 0, hwIndex = 0, hwChannel = 0;
    xlGetApplConfig_(kAppName, 0, &hwType, &hwIndex, &hwChannel, XL_BUS_TYPE_CAN);
    // A non-zero hardware type for application channel 0 means the application is already
    // configured. Both channels must then map to CAN-capable channels, or the whole assignment
    // fails. The zeroed outputs decide this, whatever the call returns.
    if (hwType != 0) {
        for (unsigned app = 0; app < 2; ++app) {
            if (app == 1) {
                // Zeroed again, so a failed read of channel 1 leaves 0 instead of channel 0's
                // values.
                hwType = hwIndex = hwChannel = 0;
                xlGetApplConfig_(kAppName, 1, &hwType, &hwIndex, &hwChannel, XL_BUS_TYPE_CAN);
            }
            const XLaccess mask = xlGetChannelMask_(static_cast<int>(hwType), static_cast<int>(hwIndex),
                                                    static_cast<int>(hwChannel));
            // A zero mask means no such hardware and fails like a channel that is not CAN-capable.
            const XLchannelConfig* c = mask ? findCan(mask) : nullptr;
            if (!c) {
                Trace(Format("No assigned CAN in VHWConf for channel %u, hWType: %u, CM: 0x%llx", app, hwType,
                             static_cast<unsigned long long>(mask)));
                return XL_ERROR;
            }
            Trace(Format("Found CAN in VHWConf, hWType: %d, CM: 0x%llx", c->hwType,
                         static_cast<unsigned long long>(mask)));
            (app == 0 ? mask0_ : mask1_) = mask;
        }
        return XL_SUCCESS;
    }

    // Nothing assigned yet: take the first two CAN-capable channels.
    unsigned registered = 0;
    // Stops after two; with fewer CAN channels the other mask stays 0, which InitDriver rejects.
    for (unsigned i = 0; i < count && registered < 2; ++i) {
        const XLchannelConfig& c = config->channel[i];
        Trace(Format("hwType: %d, bustype: %u, hwChannel: %d, cap: 0x%x", c.hwType, XL_BUS_TYPE_CAN, c.hwChannel,
                     c.channelBusCapabilities));
        if (!(c.channelBusCapabilities & XL_BUS_ACTIVE_CAP_CAN))
            continue;
        // `registered` is also the application channel index, so the first CAN channel found
        // becomes channel 0 (mask0_) and the second becomes channel 1 (mask1_).
        xlSetApplConfig_(kAppName, registered, c.hwType, c.hwIndex, c.hwChannel, XL_BUS_TYPE_CAN);
        Trace(Format("Register CAN hWType: %d, CM: 0x%llx", c.hwType,
                     static_cast<unsigned long long>(c.channelMask)));
        (registered == 0 ? mask0_ : mask1_) = c.channelMask;
        ++registered;
    }
    return XL_SUCCESS;
}

XLstatus CCANFunctions::OpenPort()
{
    // For two different one-bit channel masks the sum equals their OR, e.g. 0x1 + 0x4 = 0x5.
    access_ = mask0_ + mask1_;
    XLaccess permission = access_;
    const XLstatus status = xlOpenPort_(&port_, kAppName, access_, &permission, 256, XL_INTERFACE_VERSION,
                                        XL_BUS_TYPE_CAN);
    Trace(Format("xlOpenPort: PortHandle: %d; Permissionmask: 0x%llx; Status: %d", port_,
                 static_cast<unsigned long long>(permission), status));
    // A port handle left invalid counts as failure even when the status is success.
    return port_ != XL_INVALID_PORTHANDLE ? status : XLstatus{XL_ERROR};
}

XLstatus CCANFunctions::ActivateWithBitrate(uint32_t bitsPerSecond)
{
    if (!xlCanSetChannelBitrate_ || !xlActivateChannel_)
        return XL_ERR_CANNOT_OPEN_DRIVER;
    // The bitrate status is only traced; the result is the activation's status.
    XLstatus status = xlCanSetChannelBitrate_(port_, access_, bitsPerSecond);
    Trace(Format("SetBaudrate: %u, stat: %d", bitsPerSecond, status));
    status = xlActivateChannel_(port_, access_, XL_BUS_TYPE_CAN, XL_ACTIVATE_RESET_CLOCK);
    Trace(Format("ActivateChannel, stat: %d", status));
    return status;
}

XLstatus CCANFunctions::Deactivate()
{
    if (!xlDeactivateChannel_)
        return XL_ERR_CANNOT_OPEN_DRIVER;
    const XLstatus status = xlDeactivateChannel_(port_, access_);
    Trace(Format("DeactivateChannel, stat: %d", status));
    return status;
}

XLstatus CCANFunctions::Transmit(XLevent* events, unsigned int count)
{
    if (!xlCanTransmit_)
        return XL_ERR_CANNOT_OPEN_DRIVER;
    unsigned int mc = count;
    // Sends on channel 0's mask only; the driver writes back into `mc` how many events went out,
    // and that count is traced.
    const XLstatus status = xlCanTransmit_(port_, mask0_, &mc, events);
    Trace(Format("Transmit, mc: %u, channel: %llu, stat: %d", mc, static_cast<unsigned long long>(mask0_), status));
    return status;
}

XLstatus CCANFunctions::Receive(unsigned int* eventCount, XLevent* events)
{
    // Also refuses before a port exists, where the other calls check only their entry point.
    if (!xlReceive_ || port_ == XL_INVALID_PORTHANDLE)
        return XL_ERR_INVALID_PORT;
    return xlReceive_(port_, eventCount, events);
}

XLstatus CCANFunctions::ResetAcceptance()
{
    if (!xlCanResetAcceptance_)
        return XL_ERR_CANNOT_OPEN_DRIVER;
    const XLstatus status = xlCanResetAcceptance_(port_, access_, XL_CAN_STD);
    Trace(Format("CanResetAcceptance, stat: %d", status));
    return status;
}

XLstatus CCANFunctions::SetAcceptanceExtended(uint32_t code)
{
    if (!xlCanSetChannelAcceptance_)
        return XL_ERR_CANNOT_OPEN_DRIVER;
    // The mask compares all 29 bits of an extended ID, so among extended frames only `code`
    // passes.
    const XLstatus status = xlCanSetChannelAcceptance_(port_, access_, code, 0x1FFFFFFF, XL_CAN_EXT);
    Trace(Format("CanSetChannelAcceptance, stat: %d", status));
    return status;
}

XLstatus CCANFunctions::SetAcceptanceRange(uint32_t firstId, uint32_t lastId)
{
    if (!xlCanSetChannelAcceptance_ || !xlCanAddAcceptanceRange_)
        return XL_ERR_CANNOT_OPEN_DRIVER;
    // Sets the standard-ID filter first and then adds firstId..lastId on top; both statuses are
    // traced, but only the range's is returned.
    XLstatus status = xlCanSetChannelAcceptance_(port_, access_, 0xFFF, 0xFFF, XL_CAN_STD);
    Trace(Format("CanSetChannelAcceptance, stat: %d", status));
    status = xlCanAddAcceptanceRange_(port_, access_, firstId, lastId);
    Trace(Format("CanAddAcceptanceRange, firstID: %u, lastID: %u, stat: %d", firstId, lastId, status));
    return status;
}

XLstatus CCANFunctions::CloseDriver()
{
    XLstatus status = XL_SUCCESS;
    // Null when the library never loaded, so closing before initialisation only resets the state.
    if (xlCloseDriver_)
        status = xlCloseDriver_();
    UnloadDriverLibrary();
    port_ = XL_INVALID_PORTHANDLE;
    mask0_ = mask1_ = access_ = 0;
    initialised_ = false;
    return status;
}

CCANFunctions& GetVectorCanFunctions()
{
    // Created on the first call and destroyed at program exit.
    static CCANFunctions instance;
    return instance;
}

} // namespace tarvel
