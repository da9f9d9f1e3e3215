#include "DravixBinding.h"

#include "CanDriverLibraries.h"
#include "Ch375.h"
#include "Log.h"
#include "VectorXlDynamicLibrary.h"

#include <mutex>

namespace tarvel {

namespace {

struct Binding {
    std::mutex mutex;
    std::string name = "dravix";
    const DravixApi* testApi = nullptr;
    DynamicLibrary library;
    DravixApi api;
    bool bound = false;
    std::string unusable; // why the library found last cannot be used (empty: none found, or bound)
};

// The file name Dravix loads the CH375 chip's driver library under
// (Windows; Linux reaches the chip through libusb).
const char* const kCh375DriverFile = "CHUSBDLL.dll";

#define TARVEL_CH375_ENTRY_NAME(name) #name,
const char* const kCh375Entries[] = {CH375_ENTRY_POINTS(TARVEL_CH375_ENTRY_NAME)};
#undef TARVEL_CH375_ENTRY_NAME

// The line for a CH375 driver library Dravix found but cannot use, from the
// layer query's second and third byte.
std::string Ch375DriverProblemLine(uint64_t layer)
{
    const unsigned problem = static_cast<unsigned>((layer >> 8) & 0xFF);
    const unsigned detail = static_cast<unsigned>((layer >> 16) & 0xFF);
    std::string path = DynamicLibrary::Find(kCh375DriverFile);
    if (path.empty())
        path = kCh375DriverFile;
    switch (problem) {
    case 1: {
        const size_t count = sizeof kCh375Entries / sizeof kCh375Entries[0];
        const std::string entry = detail >= 1 && detail <= count ? kCh375Entries[detail - 1] : "an entry point";
        return DriverLacksLine("Dravix", path, entry);
    }
    case 2:
        return DriverOtherBitnessLine("Dravix", path, static_cast<int>(detail), kCh375DriverFile);
    default:
        return DriverUnloadableLine("Dravix", path, "the system refused it");
    }
}

Binding& State()
{
    static Binding b;
    return b;
}

template <typename T>
bool Bind(const DynamicLibrary& lib, const char* name, T& slot, bool required)
{
    slot = reinterpret_cast<T>(lib.Symbol(name));
    if (!slot && required)
        TraceLog(std::string("Dravix: export ") + name + " not found");
    return slot != nullptr || !required;
}

} // namespace

const DravixApi* GetDravix()
{
    Binding& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (b.testApi)
        return b.testApi;
    if (b.bound)
        return &b.api;
    b.unusable.clear();
    if (!b.library.Open(b.name)) {
        TraceLog("Dravix: " + b.library.Error());
        b.unusable = DriverUnusableLine("Dravix", b.library, DynamicLibrary::FileNameFor("dravix"));
        return nullptr;
    }
    DravixApi api;
    const DynamicLibrary& lib = b.library;
    bool ok = Bind(lib, "OpenDevice", api.OpenDevice, true);
    ok = Bind(lib, "CloseDevice", api.CloseDevice, true) && ok;
    ok = Bind(lib, "InitCAN", api.InitCAN, true) && ok;
    ok = Bind(lib, "StartCAN", api.StartCAN, true) && ok;
    ok = Bind(lib, "ResetCAN", api.ResetCAN, true) && ok;
    ok = Bind(lib, "Transmit", api.Transmit, true) && ok;
    ok = Bind(lib, "Receive", api.Receive, true) && ok;
    ok = Bind(lib, "GetReceiveNum", api.GetReceiveNum, true) && ok;
    ok = Bind(lib, "ClearBuffer", api.ClearBuffer, true) && ok;
    ok = Bind(lib, "ReadBoardInfo", api.ReadBoardInfo, true) && ok;
    ok = Bind(lib, "ReadErrInfo", api.ReadErrInfo, true) && ok;
    ok = Bind(lib, "SetReference", api.SetReference, true) && ok;
    Bind(lib, "ReadCANStatus", api.ReadCANStatus, false);
    Bind(lib, "GetReference", api.GetReference, false);
    Bind(lib, "WriteD", api.WriteD, false);
    Bind(lib, "ReadD", api.ReadD, false);
#if defined(_WIN32) && !defined(_WIN64)
    Bind(lib, "_canIoctl@16", api.canIoctl, false);
#else
    Bind(lib, "canIoctl", api.canIoctl, false);
#endif
    if (!ok) {
        b.library.Close();
        return nullptr;
    }
    b.api = api;
    b.bound = true;
    return &b.api;
}

std::string DravixDriverLine(uint32_t index)
{
    const DravixApi* dv = GetDravix();
    std::string path;
    {
        Binding& b = State();
        std::lock_guard<std::mutex> lock(b.mutex);
        if (!dv)
            return b.unusable.empty() ? std::string("Dravix: no driver found") : b.unusable;
        path = b.library.Path();
    }
    // The library answers this query itself (the device's USB layer).
    constexpr uint32_t kUsbLayerQuery = 9;
    uint64_t layer = 0;
    if (!dv->canIoctl || dv->canIoctl(index, 0, kUsbLayerQuery, &layer) != 0)
        layer = 0;
    if (layer == 2)
        return SimulatedAdaptersOnly() ? SimulationChosenLine("Dravix")
                                       : "Dravix: no adapter found, using the built-in simulated ECU";
    if (layer == 3)
        return "Dravix: adapter found on USB but it cannot be opened (no access to the device, or another "
               "program uses it)";
    if ((layer & 0xFF) == 4)
        return Ch375DriverProblemLine(layer);
    const std::string library = path.empty() ? std::string("Dravix: driver library") : DriverLibraryLine("Dravix", path);
    if (layer != 1)
        return library + ", no adapter found";
    // On Windows the adapter is reached through the chip's driver library,
    // which Dravix loaded into this process.
    const std::string ch375 = DynamicLibrary::LoadedPath(kCh375DriverFile);
    return library + (ch375.empty() ? std::string() : ", CH375 driver library " + ch375) + ", adapter on USB";
}

void UnloadDravix()
{
    Binding& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.bound = false;
    b.api = DravixApi{};
    b.library.Close();
}

void SetDravixLibraryName(const std::string& name)
{
    Binding& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.name = name;
}

void SetDravixApiForTest(const DravixApi* api)
{
    Binding& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.testApi = api;
}

} // namespace tarvel
