// With a vendor's driver library installed (here a fake under the vendor's
// own file name, in a folder where the system looks for libraries) the
// adapter switch talks to it, in the vendor API's call order, and not to the
// stand-in linked into the program. A library that lacks an entry point is
// named in the trace and the open fails.
//
// Linux: the fakes are .so files on this test's loader path
// (LD_LIBRARY_PATH). Windows: they are DLLs under the vendors' Windows names
// (ControlCAN.dll, canlib32.dll, vxlapi64.dll, CHUSBDLL.dll) in folders that
// each case puts first on PATH, where Windows looks for a DLL that is not
// beside the program; a 32-bit DLL under those names can never be loaded by
// this 64-bit program, and each back-end says so.
#include "AdapterFixture.h"
#include "CanDriverLibraries.h"
#include "Ch375Device.h"
#include "SimDravixDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "TestPlatform.h"

namespace {

using adaptertest::AdapterTest;
using adaptertest::kRequestId;

#if defined(_WIN32)
// The fake driver folder, as Windows names it (built beside the test
// programs' folder).
std::string FakeDir(const std::string& sub = std::string())
{
    std::string relative = FAKE_DRIVER_DIR_FROM_PROGRAM;
    if (!sub.empty())
        relative += "/" + sub;
    std::replace(relative.begin(), relative.end(), '/', '\\');
    const std::wstring joined = tarvel_test::Wide(tarvel::DynamicLibrary::ProgramFolder() + "\\" + relative);
    wchar_t full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameW(joined.c_str(), MAX_PATH * 4, full, nullptr);
    return n > 0 && n < MAX_PATH * 4 ? tarvel_test::Narrow(full) : tarvel_test::Narrow(joined);
}

std::string InFolder(const std::string& folder, const std::string& file) { return folder + "\\" + file; }

const char* const kControlCanFile = "ControlCAN.dll";
const char* const kCanlibFile = "canlib32.dll";
const char* const kXlFile = "vxlapi64.dll";
const char* const kCh375File = "CHUSBDLL.dll";

void* LoadedModule(const std::string& file) { return GetModuleHandleW(tarvel_test::Wide(file).c_str()); }
void* ModuleSymbol(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void ReleaseModule(void*) {} // GetModuleHandle takes no reference

// Windows compares file names without case.
std::string Folded(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Puts folders first where Windows looks for a DLL named without a folder
// (PATH), for the life of the object.
class DllSearchPath {
public:
    explicit DllSearchPath(const std::vector<std::string>& folders)
    {
        wchar_t buffer[32768];
        const DWORD n = GetEnvironmentVariableW(L"PATH", buffer, 32768);
        saved_ = n > 0 && n < 32768 ? std::wstring(buffer, n) : std::wstring();
        std::wstring path;
        for (const auto& folder : folders)
            path += tarvel_test::Wide(folder) + L";";
        SetEnvironmentVariableW(L"PATH", (path + saved_).c_str());
    }
    ~DllSearchPath() { SetEnvironmentVariableW(L"PATH", saved_.c_str()); }
    DllSearchPath(const DllSearchPath&) = delete;
    DllSearchPath& operator=(const DllSearchPath&) = delete;

private:
    std::wstring saved_;
};
#else
const std::string kFakeDirectory = FAKE_DRIVER_DIR;
std::string FakeDir(const std::string& sub = std::string())
{
    return sub.empty() ? kFakeDirectory : kFakeDirectory + "/" + sub;
}
std::string InFolder(const std::string& folder, const std::string& file) { return folder + "/" + file; }

const char* const kControlCanFile = "libcontrolcan.so";
const char* const kCanlibFile = "libcanlib.so.1";
const char* const kXlFile = "libvxlapi.so";

void* LoadedModule(const std::string& file) { return dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD); }
void* ModuleSymbol(void* module, const char* name) { return dlsym(module, name); }
void ReleaseModule(void* module) { dlclose(module); }
std::string Folded(const std::string& s) { return s; }
#endif

// The calls the loaded fake recorded (the instance the switch loaded).
std::vector<std::string> FakeCalls(const std::string& file)
{
    void* handle = LoadedModule(file);
    if (!handle)
        return {"<not loaded>"};
    auto calls = reinterpret_cast<const char* (*)()>(ModuleSymbol(handle, "fake_driver_calls"));
    std::vector<std::string> out;
    std::string all = calls ? calls() : "";
    size_t start = 0;
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(all.substr(start, end - start));
    ReleaseModule(handle);
    return out;
}

void ResetFake(const std::string& file)
{
    if (void* handle = LoadedModule(file)) {
        if (auto reset = reinterpret_cast<void (*)()>(ModuleSymbol(handle, "fake_driver_reset")))
            reset();
        ReleaseModule(handle);
    }
}

class VendorDriverTest : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
#if defined(_WIN32)
        // What LD_LIBRARY_PATH is to the Linux test: the complete fakes are
        // where the system looks.
        searchPath_ = std::make_unique<DllSearchPath>(std::vector<std::string>{FakeDir()});
#endif
    }
    void TearDown() override
    {
        tarvel::SetCanDriverNoticeSink({});
        AdapterTest::TearDown();
#if defined(_WIN32)
        searchPath_.reset();
#endif
    }

    std::vector<std::string> Notices()
    {
        std::lock_guard<std::mutex> lock(noticeMutex_);
        return notices_;
    }
    void RecordNotices()
    {
        tarvel::SetCanDriverNoticeSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(noticeMutex_);
            notices_.push_back(line);
        });
    }
    // A line of the trace that starts with `start` (empty when none).
    std::string TraceLine(const std::string& start)
    {
        for (const auto& line : Trace())
            if (line.compare(0, start.size(), start) == 0)
                return line;
        return std::string();
    }

#if defined(_WIN32)
    std::unique_ptr<DllSearchPath> searchPath_;
#endif

private:
    std::mutex noticeMutex_;
    std::vector<std::string> notices_;
};

TEST_F(VendorDriverTest, ControlCanLibraryOnTheLoaderPathIsUsedInTheVendorsCallOrder)
{
    RecordNotices();
    ASSERT_EQ(Connect(0, 0), 1) << "type 20 at 500 kbit/s, channel 1";
    const std::string file = InFolder(FakeDir(), kControlCanFile);
    ASSERT_EQ(tarvel::ControlCanChoice().kind, tarvel::CanDriverKind::Vendor)
        << "the fake driver folder must be where the system looks (" << FakeDir() << ")";
    EXPECT_EQ(Folded(tarvel::ControlCanChoice().path), Folded(file));
    const std::string line = "ControlCAN: driver library " + tarvel::ControlCanChoice().path;
    EXPECT_TRUE(TraceHas(line));
    EXPECT_EQ(Notices(), std::vector<std::string>{line}) << "the output pane shows the same line";
    std::printf("[ load line ] %s\n", line.c_str());

    ASSERT_EQ(tarvel::TransmitCanFrame(kRequestId, 2, {0x3E, 0x00}, "TesterPresent", 1), 1);
    tarvel::CloseCanDevice();
    const std::string acc = std::to_string(0xC6D7C858u);
    const std::string req = std::to_string(kRequestId);
    EXPECT_EQ(FakeCalls(file), (std::vector<std::string>{
                                   "VCI_OpenDevice(20,0,0)",
                                   "VCI_SetReference(20,0,1,0,393223)", // reference code 0x00060007
                                   "VCI_InitCAN(20,0,1," + acc + ",0,28)",
                                   "VCI_ReadBoardInfo(20,0)",
                                   "VCI_ReadErrInfo(20,0,1)",
                                   "VCI_StartCAN(20,0,1)",
                                   "VCI_SetReference(20,0,1,3,10)",
                                   "VCI_Transmit(20,0,1," + req + ",62,1)",
                                   "VCI_ResetCAN(20,0,1)",
                                   "VCI_ClearBuffer(20,0,1)",
                                   "VCI_CloseDevice(20,0)",
                               }));
    EXPECT_TRUE(standin::ControlCanLog().Names().empty()) << "the stand-in was not touched";
    ResetFake(file);
}

TEST_F(VendorDriverTest, CanlibLibraryOnTheLoaderPathIsUsedInTheVendorsCallOrder)
{
    ASSERT_EQ(Connect(2, 1), 1) << "Kvaser at 125 kbit/s, CANlib channel 0";
    const std::string file = InFolder(FakeDir(), kCanlibFile);
    EXPECT_EQ(Folded(tarvel::CanlibChoice().path), Folded(file));
    const std::string line = "CANlib: driver library " + tarvel::CanlibChoice().path;
    EXPECT_TRUE(TraceHas(line));
    std::printf("[ load line ] %s\n", line.c_str());
    ASSERT_EQ(tarvel::TransmitCanFrame(kRequestId, 2, {0x3E, 0x00}, "TesterPresent", 1), 1);
    tarvel::CloseCanDevice();
    const std::string req = std::to_string(kRequestId);
    EXPECT_EQ(FakeCalls(file), (std::vector<std::string>{
                                   "canInitializeLibrary()",
                                   "canOpenChannel(0,8)",
                                   "canIoCtl(0,6,100)",
                                   "canSetBusParams(0,-4)",
                                   "canIoCtl(0,10,-1)",
                                   "canIoCtl(0,11,-1)",
                                   "canBusOn(0)",
                                   "canWrite(0," + req + ",62,8,4)",
                                   "canResetBus(0)",
                                   "canBusOff(0)",
                                   "canClose(0)",
                                   "canUnloadLibrary()",
                               }));
    EXPECT_TRUE(standin::CanLibLog().Names().empty());
    ResetFake(file);
}

// The XL driver on the loader path is the one initialised at start-up (the
// fake is our stand-in's code under Vector's name, so it reaches this
// test's simulated world); our stand-in under its own name is not loaded.
TEST_F(VendorDriverTest, XlLibraryOnTheLoaderPathIsUsed)
{
    ASSERT_EQ(Connect(3, 0), 1);
    const std::string file = InFolder(FakeDir(), kXlFile);
    const std::string line = tarvel::GetVectorCanFunctions().DriverLine();
    EXPECT_EQ(Folded(line), Folded("Vector XL: driver library " + file));
    EXPECT_FALSE(tarvel::GetVectorCanFunctions().StandinLoaded());
    EXPECT_TRUE(TraceHas(line)) << "said at the connect";
    std::printf("[ load line ] %s\n", line.c_str());
    auto bus = world.Bus(1);
    auto ecu = bus->Attach(500000);
    std::vector<sim::CanFrame> seen;
    ecu->SetReceiveHandler([&seen](const sim::CanFrame& f) { seen.push_back(f); });
    ASSERT_EQ(tarvel::TransmitCanFrame(kRequestId, 2, {0x3E, 0x00}, "TesterPresent", 1), 1);
    clock.Advance(1000);
    ASSERT_EQ(seen.size(), 1u) << "the frame went through the fake onto the bus";
    EXPECT_EQ(seen[0].id, kRequestId);
    EXPECT_TRUE(prompter.Boxes().empty());
}

TEST_F(VendorDriverTest, ALibraryLackingAnEntryPointIsNamedAndItsOpenFails)
{
    const std::string controlCan = InFolder(FakeDir("incomplete"), kControlCanFile);
    tarvel::SetControlCanLibraryNames({controlCan});
    EXPECT_EQ(Connect(1, 0), 0);
    EXPECT_EQ(tarvel::CanDeviceOpen, 0);
    EXPECT_TRUE(TraceHas("ControlCAN: driver library " + controlCan + " lacks VCI_InitCAN"));
    EXPECT_TRUE(standin::ControlCanLog().Names().empty()) << "no silent fall-back to the simulation";

    const std::string canlib = InFolder(FakeDir("incomplete"), kCanlibFile);
    tarvel::SetCanlibLibraryNames({canlib});
    EXPECT_EQ(Connect(2, 0), 0);
    EXPECT_EQ(tarvel::KvaserChannel, nullptr);
    EXPECT_TRUE(TraceHas("CANlib: driver library " + canlib + " lacks canSetBusParams"));
    EXPECT_TRUE(standin::CanLibLog().Names().empty());
#if defined(_WIN32)
    // Vector's name in a folder where Windows looks, with a single entry.
    {
        DllSearchPath path({FakeDir("incomplete")});
        EXPECT_EQ(Connect(3, 0), 0);
        EXPECT_EQ(tarvel::VectorDriverReady, 0);
        const std::string xl = InFolder(FakeDir("incomplete"), kXlFile);
        EXPECT_EQ(Folded(tarvel::GetVectorCanFunctions().DriverLine()),
                  Folded("Vector XL: driver library " + xl + " lacks xlCloseDriver"));
        EXPECT_TRUE(XlStandinLog().Names().empty()) << "no silent fall-back to the simulation";
    }
#endif
    for (const char* start : {"ControlCAN: driver library", "CANlib: driver library", "Vector XL: driver library"})
        if (!TraceLine(start).empty())
            std::printf("[ load line ] %s\n", TraceLine(start).c_str());
}

// A driver library in a folder whose name is in no single code page loads
// there, and the line names that folder as it is.
TEST_F(VendorDriverTest, ALibraryInAFolderNamedInAnyScriptLoads)
{
    namespace fs = std::filesystem;
    const std::string folder = tarvel_test::NewTempFolder("Jürgen Тарвел 测试");
    const std::string file = InFolder(folder, kControlCanFile);
    fs::copy_file(fs::u8path(InFolder(FakeDir(), kControlCanFile)), fs::u8path(file));
    tarvel::SetControlCanLibraryNames({file});
    RecordNotices();
    ASSERT_EQ(Connect(0, 0), 1);
    EXPECT_EQ(tarvel::ControlCanChoice().kind, tarvel::CanDriverKind::Vendor);
    EXPECT_EQ(Folded(tarvel::ControlCanChoice().path), Folded(file));
    EXPECT_EQ(Folded(Notices().back()), Folded("ControlCAN: driver library " + file));
    std::printf("[ load line ] %s\n", Notices().back().c_str());
    EXPECT_TRUE(standin::ControlCanLog().Names().empty());
    tarvel::CloseCanDevice();
    tarvel::ResetCanDriverLibrariesForTest(); // unloads it, so that the folder can go
    std::error_code ec;
    fs::remove_all(fs::u8path(folder), ec);
}

TEST_F(VendorDriverTest, TheSimulationSwitchLeavesTheInstalledLibrariesAlone)
{
    tarvel::SetSimulatedAdaptersOnly(true);
    ASSERT_EQ(Connect(0, 0), 1);
    ASSERT_EQ(Connect(2, 0), 1);
    EXPECT_TRUE(TraceHas("ControlCAN: simulation chosen at start-up, using the built-in simulated ECU"));
    EXPECT_TRUE(TraceHas("CANlib: simulation chosen at start-up, using the built-in simulated ECU"));
    EXPECT_EQ(standin::ControlCanLog().Count("VCI_OpenDevice"), 1u);
    EXPECT_EQ(standin::CanLibLog().Count("canOpenChannel"), 1u);
    for (const auto& call : FakeCalls(InFolder(FakeDir(), kControlCanFile)))
        EXPECT_EQ(call, "<not loaded>") << "the installed library was not called";
}

#if defined(_WIN32)
// No vendor DLL where Windows looks: every row runs on its stand-in and the
// simulated ECU, and says so.
TEST_F(VendorDriverTest, WithoutTheVendorDllsEachRowFallsBackToItsStandin)
{
    searchPath_.reset(); // PATH as the test started: no fake folder on it
    RecordNotices();
    ASSERT_EQ(Connect(0, 0), 1);
    ASSERT_EQ(Connect(2, 0), 1);
    ASSERT_EQ(Connect(3, 0), 1);
    tarvel::CloseCanDevice();
    EXPECT_EQ(Notices(), (std::vector<std::string>{
                             "ControlCAN: no driver found, using the built-in simulated ECU",
                             "CANlib: no driver found, using the built-in simulated ECU",
                             "Vector XL: no driver found, using the built-in simulated ECU",
                         }));
    EXPECT_EQ(standin::ControlCanLog().Count("VCI_OpenDevice"), 1u);
    EXPECT_EQ(standin::CanLibLog().Count("canOpenChannel"), 1u);
    EXPECT_TRUE(tarvel::GetVectorCanFunctions().StandinLoaded());
    for (const char* file : {kControlCanFile, kCanlibFile, kXlFile})
        EXPECT_EQ(LoadedModule(file), nullptr) << file;
}

// A 32-bit DLL under the vendor's name where Windows looks: it can never
// load into this 64-bit program. Each row names the file and what it needs
// instead, the open fails, and the simulation does not stand in for it.
TEST_F(VendorDriverTest, ADllOfTheOtherBitnessIsNamedAndItsOpenFails)
{
#if defined(FAKE_DRIVER_NO_OTHER_BITNESS)
    GTEST_SKIP() << "no 32-bit DLLs were built: the 32-bit MinGW-w64 compiler i686-w64-mingw32-g++-posix "
                    "(Debian package g++-mingw-w64-i686-posix) was not found";
#else
    ASSERT_EQ(tarvel::DynamicLibrary::ProgramBits(), 64) << "the test is written for the 64-bit program";
    const std::string folder = FakeDir("win32");
    ASSERT_EQ(tarvel::DynamicLibrary::FileBits(InFolder(folder, kControlCanFile)), 32);
    searchPath_.reset(); // PATH as it was before the fixture's folder went on it
    searchPath_ = std::make_unique<DllSearchPath>(std::vector<std::string>{folder});
    RecordNotices();
    EXPECT_EQ(Connect(0, 0), 0);
    EXPECT_EQ(tarvel::CanDeviceOpen, 0);
    EXPECT_EQ(tarvel::ControlCanChoice().kind, tarvel::CanDriverKind::OtherBitness);
    EXPECT_EQ(tarvel::ControlCanChoice().bits, 32);
    EXPECT_EQ(Connect(2, 0), 0);
    EXPECT_EQ(tarvel::KvaserChannel, nullptr);
    EXPECT_EQ(tarvel::CanlibChoice().kind, tarvel::CanDriverKind::OtherBitness);
    EXPECT_EQ(Connect(3, 0), 0) << "the XL driver was not initialised";
    EXPECT_FALSE(tarvel::GetVectorCanFunctions().StandinLoaded());

    const auto line = [&](const char* label, const char* file) {
        return Folded(std::string(label) + ": driver library " + InFolder(folder, file) +
                      " is a 32-bit library; this 64-bit program needs the vendor's 64-bit " + file);
    };
    std::vector<std::string> folded;
    for (const auto& notice : Notices())
        folded.push_back(Folded(notice));
    EXPECT_EQ(folded, (std::vector<std::string>{line("ControlCAN", kControlCanFile), line("CANlib", kCanlibFile),
                                                line("Vector XL", kXlFile)}));
    for (const auto& notice : Notices())
        std::printf("[ load line ] %s\n", notice.c_str());
    EXPECT_TRUE(standin::ControlCanLog().Names().empty()) << "no silent fall-back to the simulation";
    EXPECT_TRUE(standin::CanLibLog().Names().empty());
    EXPECT_TRUE(XlStandinLog().Names().empty());
    const auto boxes = prompter.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << "the XL driver could not be opened at start-up";
    EXPECT_EQ(boxes[0].text, "Error when opening driver!\nMaybe the DLL is too old.");
#endif
}

// Dravix reaches its adapter through the CH375 chip's driver library,
// CHUSBDLL.dll, loaded by name. In one sequence, as a workshop PC may be
// set up: none installed (the simulated adapter stands in), a 32-bit one,
// one lacking entry points (both refused and named), and a complete one
// (the adapter is reached through it). Once bound, Dravix keeps the library
// for the life of the process, so the steps go in this order.
TEST_F(VendorDriverTest, DravixLoadsTheCh375DriverDllByName)
{
    const tarvel::CanAdapterRow rows[5] = {tarvel::CanAdapterTable[0], tarvel::CanAdapterTable[1],
                                           tarvel::CanAdapterTable[2], tarvel::CanAdapterTable[3],
                                           {4, "Dravix@Tarvel"}};
    tarvel::SetCanAdapterTableForTest(rows, 5);
    tarvel::SetDravixLibraryName("dravix");
    auto device = sim::SimDravixDevice::Create(&world);
    RecordNotices();
    const auto lastNotice = [&] {
        const auto all = Notices();
        return all.empty() ? std::string() : all.back();
    };

    // None installed: the CH375 stand-in beside the program, with the
    // simulated adapter in it.
    searchPath_.reset(); // PATH as the test started; each step below puts its folder first
    {
        ASSERT_TRUE(ch375::InstallDevice(0, device));
        ASSERT_EQ(Connect(4, 0), 1);
        EXPECT_EQ(lastNotice(), "Dravix: no adapter found, using the built-in simulated ECU");
        tarvel::CloseCanDevice();
        ASSERT_TRUE(ch375::InstallDevice(0, nullptr));
        EXPECT_EQ(LoadedModule(kCh375File), nullptr);
    }
#if !defined(FAKE_DRIVER_NO_OTHER_BITNESS)
    {
        const std::string folder = FakeDir("win32");
        DllSearchPath path({folder});
        EXPECT_EQ(Connect(4, 0), 0);
        EXPECT_EQ(Folded(lastNotice()), Folded("Dravix: driver library " + InFolder(folder, kCh375File) +
                                                " is a 32-bit library; this 64-bit program needs the vendor's "
                                                "64-bit CHUSBDLL.dll"));
        std::printf("[ load line ] %s\n", lastNotice().c_str());
    }
#endif
    {
        const std::string folder = FakeDir("incomplete");
        DllSearchPath path({folder});
        EXPECT_EQ(Connect(4, 0), 0);
        EXPECT_EQ(Folded(lastNotice()),
                  Folded("Dravix: driver library " + InFolder(folder, kCh375File) + " lacks CH375SetTimeoutEx"));
        std::printf("[ load line ] %s\n", lastNotice().c_str());
        EXPECT_EQ(LoadedModule(kCh375File), nullptr) << "refused and unloaded";
    }
    {
        const std::string folder = FakeDir();
        DllSearchPath path({folder});
        // Dravix loads the library by name at the open; nothing is plugged
        // in at index 0 yet, so the open fails.
        EXPECT_EQ(Connect(4, 0), 0);
        void* module = LoadedModule(kCh375File);
        ASSERT_NE(module, nullptr) << "Dravix loaded " << kCh375File;
        using Install = bool (*)(unsigned, const std::shared_ptr<ch375::Device>*);
        auto install = reinterpret_cast<Install>(ModuleSymbol(module, "fake_ch375_install"));
        ASSERT_NE(install, nullptr);
        const std::shared_ptr<ch375::Device> plugged = device;
        ASSERT_TRUE(install(0, &plugged)) << "the adapter is plugged in";

        auto ecu = world.Bus(1)->Attach(500000);
        std::vector<sim::CanFrame> seen;
        std::mutex seenMutex;
        ecu->SetReceiveHandler([&](const sim::CanFrame& f) {
            std::lock_guard<std::mutex> lock(seenMutex);
            seen.push_back(f);
        });
        ASSERT_EQ(Connect(4, 0), 1);
        const std::string line = lastNotice();
        EXPECT_NE(Folded(line).find(Folded(", CH375 driver library " + InFolder(folder, kCh375File) +
                                           ", adapter on USB")),
                  std::string::npos)
            << line;
        std::printf("[ load line ] %s\n", line.c_str());
        ASSERT_EQ(tarvel::TransmitCanFrame(kRequestId, 2, {0x3E, 0x00}, "TesterPresent", 1), 1);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(seenMutex);
                if (!seen.empty() || std::chrono::steady_clock::now() > end)
                    break;
            }
            clock.Advance(1000);
        }
        std::lock_guard<std::mutex> lock(seenMutex);
        ASSERT_EQ(seen.size(), 1u) << "the frame reached the bus through the fake CH375 driver";
        EXPECT_EQ(seen[0].id, kRequestId);
    }
    tarvel::CloseCanDevice();
}
#endif

} // namespace

#if defined(_WIN32)
int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
#else
// The loader reads its search path once, when the program starts: run by
// hand rather than by ctest (which sets it), the program starts itself again
// with the fake driver folder on it.
int main(int argc, char** argv)
{
    const char* path = std::getenv("LD_LIBRARY_PATH");
    const std::string current = path ? path : "";
    if ((":" + current + ":").find(":" + kFakeDirectory + ":") == std::string::npos) {
        const std::string wanted = current.empty() ? kFakeDirectory : kFakeDirectory + ":" + current;
        tarvel_test::SetEnv("LD_LIBRARY_PATH", wanted.c_str());
        execv("/proc/self/exe", argv);
        std::perror("starting again with the fake drivers on the loader path"); // the tests then say what is missing
    }
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
#endif
