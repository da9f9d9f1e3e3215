#include "Ch375Layer.h"

#include "Environment.h"
#include "VectorXlDynamicLibrary.h"

#if defined(DRAVIX_WITH_LIBUSB)
#include "Ch375UsbHost.h"
#include "LibusbTransfer.h"
#endif

#include <atomic>
#include <cstring>
#include <type_traits>
#include <mutex>
#include <new>

namespace dravix {

namespace {

constexpr uint32_t kIndices = CH375_MAX_DEVICES;

// The fallback table: open fails with -1, every other call returns 0, and reads report zero bytes.
// Calls made before any successful open therefore fail harmlessly.
intptr_t CH375_CALL NoOpen(uint32_t) { return -1; }
void CH375_CALL NoClose(uint32_t) {}
int CH375_CALL NoTimeouts(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
int CH375_CALL NoSwitch(uint32_t, uint32_t) { return 0; }
int CH375_CALL NoNotify(uint32_t, const char*, Ch375NotifyRoutine) { return 0; }
int CH375_CALL NoWrite(uint32_t, const void*, uint32_t*) { return 0; }
int CH375_CALL NoRead(uint32_t, void*, uint32_t* length)
{
    // A null length pointer is tolerated; nothing is written through it.
    if (length)
        *length = 0;
    return 0;
}
int CH375_CALL NoAbort(uint32_t) { return 0; }

const Ch375Api& Absent()
{
    // Built once on first use by a static initialiser, so the returned reference stays valid for
    // the rest of the program.
    static const Ch375Api api = [] {
        Ch375Api a;
        a.OpenDevice = &NoOpen;
        a.CloseDevice = &NoClose;
        a.SetTimeoutEx = &NoTimeouts;
        a.SetBufUpload = &NoSwitch;
        a.SetBufDownload = &NoSwitch;
        a.SetDeviceNotify = &NoNotify;
        a.SetExclusive = &NoSwitch;
        a.WriteData = &NoWrite;
        a.ReadData = &NoRead;
        a.ReadInter = &NoRead;
        a.AbortWrite = &NoAbort;
        a.AbortRead = &NoAbort;
        a.AbortInter = &NoAbort;
        return a;
    }();
    return api;
}

#define DRAVIX_CH375_ENTRY_NAME(name) #name,
// Expands CH375_ENTRY_POINTS into one string per entry, in that macro's order. A missing symbol's
// position in this list becomes the LacksEntry detail.
const char* const kEntryNames[] = {CH375_ENTRY_POINTS(DRAVIX_CH375_ENTRY_NAME)};
#undef DRAVIX_CH375_ENTRY_NAME

enum class LoadResult { Bound, Absent, Unusable };

// A CH375 driver library loaded by name (the chip's vendor driver, or our
// stand-in under its own name). Absent when there is no such library;
// Unusable, with the reason in `problem`, when one is there but lacks an
// entry point, is of the other word size or is refused by the system.
LoadResult LoadLibraryApi(tarvel::DynamicLibrary& lib, const std::string& name, Ch375Api& api,
                          UsbDriverProblem& problem)
{
    // Bound once: devices opened earlier call through this table from their
    // receive threads, so it is never written again while the library stays.
    if (lib.IsOpen() && api.OpenDevice)
        return LoadResult::Bound;
    if (!lib.IsOpen() && !lib.Open(name)) {
        switch (lib.Failure()) {
        case tarvel::LibraryLoadFailure::OtherBitness:
            problem = {DriverProblem::OtherBitness, static_cast<uint8_t>(lib.FailedBits())};
            return LoadResult::Unusable;
        case tarvel::LibraryLoadFailure::Unloadable:
            problem = {DriverProblem::Refused, 0};
            return LoadResult::Unusable;
        default:
            return LoadResult::Absent;
        }
    }
    Ch375Api a;
    // Starts at the entry count, meaning nothing is missing. bind lowers it to the lowest index of
    // any missing symbol; for example, with entries 3 and 7 missing it ends at 3.
    size_t missing = sizeof kEntryNames / sizeof kEntryNames[0];
    auto bind = [&](auto& slot, const char* symbol) {
        // Casts the looked-up address to the exact pointer type of the slot being filled.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(lib.Symbol(symbol));
        if (slot)
            return;
        // Scans only below the current value, so a later miss at a higher index never raises it.
        for (size_t i = 0; i < missing; ++i)
            if (std::strcmp(kEntryNames[i], symbol) == 0)
                missing = i;
    };
    bind(a.OpenDevice, "CH375OpenDevice");
    bind(a.CloseDevice, "CH375CloseDevice");
    bind(a.SetTimeoutEx, "CH375SetTimeoutEx");
    bind(a.SetBufUpload, "CH375SetBufUpload");
    bind(a.SetBufDownload, "CH375SetBufDownload");
    bind(a.SetDeviceNotify, "CH375SetDeviceNotify");
    bind(a.SetExclusive, "CH375SetExclusive");
    bind(a.WriteData, "CH375WriteData");
    bind(a.ReadData, "CH375ReadData");
    bind(a.ReadInter, "CH375ReadInter");
    bind(a.AbortWrite, "CH375AbortWrite");
    bind(a.AbortRead, "CH375AbortRead");
    bind(a.AbortInter, "CH375AbortInter");
    if (missing < sizeof kEntryNames / sizeof kEntryNames[0]) {
        // The library is closed, so a later open tries to load it afresh rather than reusing the
        // bad one.
        lib.Close();
        // Stored plus one so that detail 0 never names an entry; missing index 3 is reported as 4.
        problem = {DriverProblem::LacksEntry, static_cast<uint8_t>(missing + 1)};
        return LoadResult::Unusable;
    }
    // The shared table is written only after every symbol has bound, so callers never see a partly
    // filled table.
    api = a;
    return LoadResult::Bound;
}

#if defined(DRAVIX_WITH_LIBUSB)
Ch375UsbHost& Host()
{
    // usb is constructed before host and is therefore destroyed after it, outliving the host that
    // holds it.
    static LibusbTransfer usb;
    static Ch375UsbHost host(usb);
    return host;
}

// Forwarders with the CH375 calling convention, so the C++ host fits the Ch375Api slots.
intptr_t CH375_CALL HwOpen(uint32_t i) { return Host().OpenDevice(i); }
void CH375_CALL HwClose(uint32_t i) { Host().CloseDevice(i); }
int CH375_CALL HwTimeouts(uint32_t i, uint32_t w, uint32_t r, uint32_t a, uint32_t n)
{
    return Host().SetTimeoutEx(i, w, r, a, n);
}
int CH375_CALL HwBufUpload(uint32_t i, uint32_t on) { return Host().SetBufUpload(i, on); }
int CH375_CALL HwBufDownload(uint32_t i, uint32_t on) { return Host().SetBufDownload(i, on); }
int CH375_CALL HwNotify(uint32_t i, const char* n, Ch375NotifyRoutine r) { return Host().SetDeviceNotify(i, n, r); }
int CH375_CALL HwExclusive(uint32_t i, uint32_t on) { return Host().SetExclusive(i, on); }
int CH375_CALL HwWrite(uint32_t i, const void* b, uint32_t* l) { return Host().WriteData(i, b, l); }
int CH375_CALL HwRead(uint32_t i, void* b, uint32_t* l) { return Host().ReadData(i, b, l); }
int CH375_CALL HwInter(uint32_t i, void* b, uint32_t* l) { return Host().ReadInter(i, b, l); }
int CH375_CALL HwAbortWrite(uint32_t i) { return Host().AbortWrite(i); }
int CH375_CALL HwAbortRead(uint32_t i) { return Host().AbortRead(i); }
int CH375_CALL HwAbortInter(uint32_t i) { return Host().AbortInter(i); }

const Ch375Api& Hardware()
{
    static const Ch375Api api = [] {
        Ch375Api a;
        a.OpenDevice = &HwOpen;
        a.CloseDevice = &HwClose;
        a.SetTimeoutEx = &HwTimeouts;
        a.SetBufUpload = &HwBufUpload;
        a.SetBufDownload = &HwBufDownload;
        a.SetDeviceNotify = &HwNotify;
        a.SetExclusive = &HwExclusive;
        a.WriteData = &HwWrite;
        a.ReadData = &HwRead;
        a.ReadInter = &HwInter;
        a.AbortWrite = &HwAbortWrite;
        a.AbortRead = &HwAbortRead;
        a.AbortInter = &HwAbortInter;
        return a;
    }();
    return api;
}
#endif

struct Layers {
    std::mutex mutex;
    tarvel::DynamicLibrary vendor;  // the chip's driver library (Windows)
    tarvel::DynamicLibrary standin; // our stand-in, under its own name
    Ch375Api vendorApi;
    Ch375Api standinApi;
    // Per index: the table its calls go to (never null).
    std::atomic<const Ch375Api*> chosen[kIndices];
    std::atomic<UsbLayer> layer[kIndices];
    UsbDriverProblem problem[kIndices]; // under the mutex
    Layers()
    {
        for (uint32_t i = 0; i < kIndices; ++i) {
            chosen[i].store(&Absent());
            layer[i].store(UsbLayer::None);
        }
    }
};

// Never destroyed (receive threads stopped at exit still call through it),
// and not on the heap, so unloading the library leaves nothing behind that
// looks lost.
Layers& State()
{
    alignas(Layers) static unsigned char storage[sizeof(Layers)];
    // Placement new into static storage: the destructor never runs and nothing is allocated on the
    // heap.
    static Layers* layers = new (storage) Layers;
    return *layers;
}

// Any non-empty value skips the hardware, whatever its content.
bool HardwareSkipped() { return !tarvel::GetEnvironmentValue("DRAVIX_SIMULATE").empty(); }

} // namespace

intptr_t UsbOpen(uint32_t index)
{
    if (index >= kIndices)
        return -1;
    Layers& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Reset first, so a failed open leaves the index on the do-nothing table with layer None.
    s.chosen[index].store(&Absent());
    s.layer[index].store(UsbLayer::None);
    s.problem[index] = UsbDriverProblem{};
    if (!HardwareSkipped()) {
#if defined(DRAVIX_WITH_LIBUSB)
        if (Hardware().OpenDevice(index) != -1) {
            s.chosen[index].store(&Hardware());
            s.layer[index].store(UsbLayer::Hardware);
            return static_cast<intptr_t>(index);
        }
        if (Host().Attached(index)) {
            s.layer[index].store(UsbLayer::Refused);
            return -1;
        }
#endif
#if defined(_WIN32)
        UsbDriverProblem problem;
        const LoadResult vendor = LoadLibraryApi(s.vendor, "CHUSBDLL", s.vendorApi, problem);
        if (vendor == LoadResult::Unusable) {
            s.layer[index].store(UsbLayer::DriverUnusable);
            s.problem[index] = problem;
            return -1;
        }
        if (vendor == LoadResult::Bound && s.vendorApi.OpenDevice(index) != -1) {
            s.chosen[index].store(&s.vendorApi);
            s.layer[index].store(UsbLayer::Hardware);
            return static_cast<intptr_t>(index);
        }
#endif
    }
    UsbDriverProblem ignored;
    if (LoadLibraryApi(s.standin, "ch375", s.standinApi, ignored) == LoadResult::Bound) {
        const intptr_t result = s.standinApi.OpenDevice(index);
        if (result != -1) {
            s.chosen[index].store(&s.standinApi);
            s.layer[index].store(UsbLayer::Standin);
        }
        return result;
    }
    return -1;
}

// Read without the mutex through the atomic; an out-of-range index gets the do-nothing table.
const Ch375Api& Usb(uint32_t index) { return index < kIndices ? *State().chosen[index].load() : Absent(); }

UsbLayer UsbLayerOf(uint32_t index) { return index < kIndices ? State().layer[index].load() : UsbLayer::None; }

UsbDriverProblem UsbDriverProblemOf(uint32_t index)
{
    if (index >= kIndices)
        return UsbDriverProblem{};
    Layers& s = State();
    // The problem records are not atomic, so they are read under the same mutex UsbOpen writes
    // them under.
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.problem[index];
}

} // namespace dravix
