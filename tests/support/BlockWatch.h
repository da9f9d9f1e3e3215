// Watches the TransferData blocks of program downloads on a virtual bus, as
// one more node on it: for each block, from the request's first frame to the
// ECU's answer, the longest pause between two of its frames, in bus time and
// in the host time the program and the simulation took between them. The ECU
// drops a block whose next consecutive frame comes later than its N_Cr; in
// the running program, whose ECU keeps real time, a host pause counts. It
// keeps figures only, never frames, so it can watch a session of any length.
#pragma once

#include "CanIdentifiers.h"
#include "VirtualCanBus.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tarvel_test {

class BlockWatch {
public:
    using HostClock = std::chrono::steady_clock;

    struct Figures {
        uint64_t blocks = 0;
        uint64_t frames = 0;          // frames within blocks
        uint64_t longestBusGapUs = 0;
        double longestHostGapMs = 0;
    };

    explicit BlockWatch(const std::shared_ptr<sim::CanBus>& bus) : node_(bus->Attach(bus->Bitrate()))
    {
        node_->SetReceiveHandler([this](const sim::CanFrame& f) { OnFrame(f); });
    }
    ~BlockWatch()
    {
        node_->SetReceiveHandler(nullptr);
        node_->Detach();
    }
    BlockWatch(const BlockWatch&) = delete;
    BlockWatch& operator=(const BlockWatch&) = delete;

    // The figures since the last call.
    Figures Take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Figures taken = figures_;
        figures_ = {};
        return taken;
    }

private:
    void OnFrame(const sim::CanFrame& f)
    {
        const HostClock::time_point host = HostClock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        const bool request = f.id == tarvel::kUdsRequestCanId;
        const bool response = f.id == tarvel::kUdsResponseCanId;
        if (request && (f.data[0] & 0xF0) == 0x10 && f.data[2] == 0x36) {
            inBlock_ = true;
            ++figures_.blocks;
        } else if (inBlock_ && (request || response)) {
            figures_.longestBusGapUs = std::max(figures_.longestBusGapUs, f.timeUs - lastBusUs_);
            figures_.longestHostGapMs = std::max(
                figures_.longestHostGapMs, std::chrono::duration<double, std::milli>(host - lastHost_).count());
            // The ECU's answer to the block ends it.
            if (response && (f.data[0] & 0xF0) == 0x00)
                inBlock_ = false;
        } else {
            return;
        }
        ++figures_.frames;
        lastBusUs_ = f.timeUs;
        lastHost_ = host;
    }

    std::shared_ptr<sim::CanNode> node_;
    std::mutex mutex_;
    Figures figures_;
    bool inBlock_ = false;
    uint64_t lastBusUs_ = 0;
    HostClock::time_point lastHost_{};
};

} // namespace tarvel_test
