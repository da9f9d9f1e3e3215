// What the monitor page's logic tests share: the link as Connect leaves it,
// and the UI thread's work run until the worker's results are in.
#pragma once

#include "CanAdapterGlobals.h"
#include "CanAdapterSwitch.h"
#include "DiagnosisGlobals.h"
#include "ShellGlobals.h"
#include "UdsEngine.h"

#include "PageBench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace tarvel_test {

// The link as Connect leaves it, without the keep-alive timer (its ticks
// would run on whichever thread moves the virtual clock).
inline void OpenMonitorLink()
{
    tarvel::SelectedCanAdapter = 0;
    tarvel::SelectedCanBaud = 0;
    tarvel::CanChannel = 1;
    ASSERT_EQ(tarvel::OpenCanDevice(0, 0, 1, 0, 0, 0, 0), 1);
    tarvel::CanDeviceType = tarvel::CanAdapterRows()[0].TypeCode;
    tarvel::CanDeviceIndex = 0;
    ASSERT_EQ(tarvel::StartCanChannel(), 1);
    EcuConnected = 1;
    ConnectCommandEnabled = 0;
    tarvel::UdsQuiet = 1;
}

// Runs the UI thread's work until `done` (real time, bounded: the worker is
// a thread of its own).
inline bool RunUiWorkUntil(PageBench& bench, const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        bench.RunUiWork();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

} // namespace tarvel_test
