// A fresh simulated world, virtual clock and recording prompter per test,
// with every adapter stand-in and the switch's globals put back to load state;
// the stand-ins record their calls for the whole test.
#pragma once

#include "AdapterSwitchPort.h"
#include "CanAdapterSwitch.h"
#include "CanLibStandin.h"
#include "Clock.h"
#include "CanComposition.h"
#include "ControlCanStandin.h"
#include "DravixBinding.h"
#include "IsoTpLink.h"
#include "KvaserChannel.h"
#include "Log.h"
#include "Prompter.h"
#include "SimWorld.h"
#include "StandinCallLog.h"
#include "VectorXlStandin.h"
#include "VectorXlDriver.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace adaptertest {

// Request frames in every test use the program's UDS request id, so a peer on the bus can compare
// it directly.
constexpr uint32_t kRequestId = tarvel::kUdsRequestCanId;

// Takes `names` by value, so the caller's list is untouched; the erase-remove pair drops every
// entry equal to `drop`, e.g. {"a","b","a"} without "a" gives {"b"}.
inline std::vector<std::string> Without(std::vector<std::string> names, const std::string& drop)
{
    names.erase(std::remove(names.begin(), names.end(), drop), names.end());
    return names;
}

class AdapterTest : public ::testing::Test {
protected:
    // Members are built in declaration order: clock, world and prompter come before the guards, so
    // each guard binds an object that already exists and is destroyed before it; reordering the
    // fields would break that.
    AdapterTest() : clockGuard_(clock), worldGuard_(world), prompterGuard_(prompter) {}

    // Resetting before the sink is installed keeps the trace to this test's own lines.
    void SetUp() override
    {
        ResetEverything();
        // The lock lets the sink be called from more than one thread while Trace() copies the
        // lines.
        tarvel::SetTraceSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(traceMutex_);
            trace_.push_back(line);
        });
    }

    void TearDown() override
    {
        // A test that stops at a failed assertion may leave an adapter open; closing it here keeps
        // it from leaking into the next test.
        if (tarvel::CanDeviceOpen > 0)
            tarvel::CloseCanDevice();
        ResetEverything();
        // Clearing the sink stops the program from calling a lambda that holds `this` after the
        // fixture is gone.
        tarvel::SetTraceSink({});
    }

    static void ResetEverything()
    {
        tarvel::ResetCanAdapterForTest();
        tarvel::SetCanAdapterTableForTest(nullptr, 0);
        tarvel::SetDravixApiForTest(nullptr);
        tarvel::SetDravixLibraryName("dravix");
        tarvel::GetVectorCanFunctions().CloseDriver();
        tarvel::CCANFunctions::SetLibraryName(tarvel::CCANFunctions::DefaultLibraryName());
        standin::ControlCanReset();
        standin::CanLibReset();
        XlStandinReset();
        // The XL stand-in, once loaded, shares this test's world and clock.
        tarvel::WireXlDriverToSimulation();
    }

    // What the connection logic does: open, set the globals, start.
    // Channel 1 for the 500 kbit/s row, 0 otherwise.
    int Connect(int row, int baudRow)
    {
        // baudRow 0 (500 kbit/s) gives channel 1 and baudRow 1 (125 kbit/s) gives channel 0.
        const uint32_t channel = baudRow == 0 ? 1 : 0;
        // A Vector row cannot be opened while its driver is not ready, so the driver is
        // initialised first, and only once.
        if (tarvel::CanAdapterRows()[row].TypeCode == tarvel::kCanTypeVector && tarvel::VectorDriverReady == 0)
            tarvel::InitVectorDriver();
        // On a failed open the globals are left untouched and 0 comes back.
        if (tarvel::OpenCanDevice(row, 0, channel, baudRow, 0, 0, 0) != 1)
            return 0;
        // StartCanChannel reads these globals, so they must be set before it runs.
        tarvel::CanDeviceType = tarvel::CanAdapterRows()[row].TypeCode;
        tarvel::CanDeviceIndex = 0;
        tarvel::CanChannel = channel;
        return tarvel::StartCanChannel();
    }

    std::vector<std::string> Trace()
    {
        // Returns a copy, so callers can scan it without holding the lock.
        std::lock_guard<std::mutex> lock(traceMutex_);
        return trace_;
    }

    bool TraceHas(const std::string& part)
    {
        for (const auto& l : Trace())
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    tarvel::VirtualClock clock;
    sim::SimWorld world;
    tarvel::RecordingPrompter prompter;

private:
    standin::CallRecording recording_;
    tarvel::ScopedClock clockGuard_;
    sim::ScopedWorld worldGuard_;
    tarvel::ScopedPrompter prompterGuard_;
    std::mutex traceMutex_;
    std::vector<std::string> trace_;
};

} // namespace adaptertest
