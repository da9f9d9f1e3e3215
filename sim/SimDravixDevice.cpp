/*
 * Simulates the firmware side of a two-channel USB-CAN adapter behind a CH375 device link. BulkOut
 * decodes each host write either as a command, answered by records pushed on the bulk IN pipe
 * through EmitLocked, or as a frame packet whose frames are gathered per channel until the packet
 * marked last arrives; the batch then goes to the channel's CanNode and is acknowledged on the
 * interrupt pipe. Frames heard on a bus come back through OnBusFrame as adapter records stamped
 * with device time. All state sits under one mutex, and bus sends, the acknowledgement and device
 * removal run outside it because they can re-enter the device. Until Attach succeeds, emitted
 * records are dropped and BulkOut returns false.
 */
#include "SimDravixDevice.h"

#include "Clock.h"
#include "DravixProtocol.h"
#include "FrameArrival.h"

#include <algorithm>

namespace sim {

using namespace dravix;

namespace {

// The test knobs and counters are plain fields under the device's mutex: set
// and read them under it, as the firmware thread of a real adapter would.
template <class T>
void StoreLocked(std::mutex& mutex, T& field, const T& value)
{
    // The lock is held only for the assignment, so a test knob set from any thread never races the
    // firmware code that reads it under mutex_.
    std::lock_guard<std::mutex> lock(mutex);
    field = value;
}

// Returns a copy taken under the lock, so the caller never reads a field half-written by BulkOut
// or OnBusFrame.
template <class T>
T LoadLocked(std::mutex& mutex, const T& field)
{
    std::lock_guard<std::mutex> lock(mutex);
    return field;
}

// The snapshot lists the log oldest first, as it was appended.
template <class T>
std::vector<T> CopyLocked(std::mutex& mutex, const std::deque<T>& log)
{
    std::lock_guard<std::mutex> lock(mutex);
    return {log.begin(), log.end()};
}

// Keeps the latest entries of a log only.
template <class T>
void KeepLatest(std::deque<T>& log, T entry)
{
    // At kLogLimit entries the oldest one is dropped before the new one goes in, so the log never
    // grows past the limit.
    if (log.size() >= SimDravixDevice::kLogLimit)
        log.pop_front();
    log.push_back(entry);
}

} // namespace

// The device hands weak_from_this to its bus receive handlers in StartChannelLocked, which needs
// it to be owned by a shared_ptr; Create builds it straight into one.
std::shared_ptr<SimDravixDevice> SimDravixDevice::Create(SimWorld* world)
{
    return std::shared_ptr<SimDravixDevice>(new SimDravixDevice(world));
}

// A null world means each channel is wired to CurrentWorld() at the moment its bit rate is set,
// not at construction.
SimDravixDevice::SimDravixDevice(SimWorld* world) : world_(world)
{
    // "DRVX2", two channels, serial "00001234".
    board_ = {'D', 'R', 'V', 'X', '2', 0, 0, 2, '0', '0', '0', '0', '1', '2', '3', '4'};
}

// Refused while unplugged or given a null link. A successful attach restarts device time at 0 and
// drops any half-received batches.
bool SimDravixDevice::Attach(ch375::DeviceLink* link)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!plugged_ || !link)
        return false;
    link_ = link;
    epochUs_ = tarvel::GetClock().NowUs();
    // A value no real second reaches, so the first record after attaching is always preceded by a
    // clock record.
    lastClockSecond_ = ~0ull;
    for (auto& c : channels_)
        c.pending.clear();
    return true;
}

// Records emitted after this are dropped, since EmitLocked checks link_; both channels leave their
// buses and report a bit rate of 0.
void SimDravixDevice::Detach()
{
    std::lock_guard<std::mutex> lock(mutex_);
    link_ = nullptr;
    StopChannelsLocked();
}

// Read from the program's clock, so a virtual clock set for a test drives the adapter's time
// stamps too.
uint64_t SimDravixDevice::DeviceTimeUs() const { return tarvel::GetClock().NowUs() - epochUs_; }

// Caller holds mutex_. Each record carries the microseconds within the current second; when the
// second differs from the last one emitted, a clock record on channel 0 goes first in the same
// bulk push. Example: at device time 3,723,500,000 us the second is 3723, the clock record carries
// hours 1 and 123,500,000 us within the hour, and both records carry micros 500,000.
void SimDravixDevice::EmitLocked(unsigned channel, uint32_t word, uint8_t info, const std::array<uint8_t, 8>& data)
{
    if (!link_)
        return;
    const uint64_t now = DeviceTimeUs();
    const uint64_t second = now / 1000000;
    const uint32_t micros = static_cast<uint32_t>(now % 1000000);
    std::vector<uint8_t> bytes;
    if (second != lastClockSecond_) {
        // The clock record carries hours and microseconds within the hour;
        // the records after it carry only the microseconds within the second.
        lastClockSecond_ = second;
        const uint64_t hours = now / 3600000000ull;
        const uint32_t inHour = static_cast<uint32_t>(now % 3600000000ull);
        std::array<uint8_t, 8> clock{};
        // Both values go out little-endian, four bytes each, truncated to 32 bits.
        for (int i = 0; i < 4; ++i) {
            clock[i] = uint8_t(hours >> (8 * i));
            clock[4 + i] = uint8_t(inHour >> (8 * i));
        }
        const auto r = EncodeAdapterRecord(0, kClockRecord, 0, clock, micros);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    const auto r = EncodeAdapterRecord(channel, word, info, data, micros);
    bytes.insert(bytes.end(), r.begin(), r.end());
    link_->PushBulkIn(bytes.data(), bytes.size());
}

// Runs from the bus receive handler for each frame on the channel's bus. Standard ids are masked
// to 11 bits and extended ones to kIdMask with kExtendedBit added; the info byte holds the DLC
// capped at 8 with the remote flag ORed in.
void SimDravixDevice::OnBusFrame(unsigned channel, const CanFrame& frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t word = frame.id & (frame.extended ? kIdMask : 0x7FFu);
    if (frame.extended)
        word |= kExtendedBit;
    uint8_t info = std::min<uint8_t>(frame.dlc, 8);
    if (frame.remote)
        info |= kInfoRemote;
    std::array<uint8_t, 8> data{};
    std::copy(frame.data.begin(), frame.data.end(), data.begin());
    EmitLocked(channel, word, info, data);
    // A wait for the link that sleeps ends its sleep now.
    tarvel::NoteFrameArrival();
}

// Caller holds mutex_. A channel already on a bus only changes its bit rate and keeps its node;
// otherwise a node is attached to bus number channel of the given or current world.
void SimDravixDevice::StartChannelLocked(unsigned channel, uint32_t bitsPerSecond)
{
    ChannelSim& c = channels_[channel];
    c.bitrate = bitsPerSecond;
    if (c.node) {
        c.node->SetBitrate(bitsPerSecond);
        return;
    }
    SimWorld& world = world_ ? *world_ : CurrentWorld();
    c.node = world.Bus(channel)->Attach(bitsPerSecond);
    // The handler holds only a weak pointer, so a frame arriving after the device is destroyed is
    // dropped instead of calling into freed memory.
    std::weak_ptr<SimDravixDevice> weak = weak_from_this();
    c.node->SetReceiveHandler([weak, channel](const CanFrame& f) {
        if (auto self = weak.lock())
            self->OnBusFrame(channel, f);
    });
}

// Resets every channel, whether or not it had a node; ChannelBitrate reports 0 afterwards, while
// mode parameters and status counters are kept.
void SimDravixDevice::StopChannelsLocked()
{
    for (auto& c : channels_) {
        if (c.node)
            c.node->Detach();
        c.node.reset();
        c.bitrate = 0;
        c.pending.clear();
    }
}

// Four bytes per channel, channel 0 in bytes 0..3 and channel 1 in bytes 4..7, each in the order
// status, error, receive errors, transmit errors.
void SimDravixDevice::SendStatusLocked()
{
    std::array<uint8_t, 8> data{};
    for (unsigned i = 0; i < 2; ++i) {
        data[4 * i] = channels_[i].status;
        data[4 * i + 1] = channels_[i].error;
        data[4 * i + 2] = channels_[i].rxErrors;
        data[4 * i + 3] = channels_[i].txErrors;
    }
    EmitLocked(0, kReplyStatus, 0, data);
}

// Returns false only when a write failure is injected or no link is attached; input that parses as
// neither command nor packet still returns true. The frames and the acknowledgement are prepared
// under the lock and sent after it.
bool SimDravixDevice::BulkOut(const uint8_t* bytes, size_t length)
{
    std::vector<CanFrame> toBus;
    std::shared_ptr<CanNode> node;
    bool sendAck = false;
    std::array<uint8_t, kAckSize> ack{};
    ch375::DeviceLink* link = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (writeFailure_ || !link_)
            return false;
        link = link_;
        Command cmd;
        // Commands are tried before frame packets; every decoded command word is logged, including
        // words the switch ignores.
        if (DecodeCommand(bytes, length, cmd)) {
            KeepLatest(commands_, cmd.word);
            const unsigned ch = cmd.Channel();
            switch (cmd.word) {
            case kCmdIdentify: {
                std::array<uint8_t, 8> low{}, high{};
                std::copy(board_.begin(), board_.begin() + 8, low.begin());
                std::copy(board_.begin() + 8, board_.end(), high.begin());
                EmitLocked(0, kReplyBoardLow, 0, low);
                EmitLocked(0, kReplyBoardHigh, 0, high);
                // With neverReady set, identify still sends both board replies but no ready reply.
                if (!neverReady_) {
                    std::array<uint8_t, 8> ready{};
                    ready[1] = readyByte_;
                    EmitLocked(0, kReplyReady, 0, ready);
                }
                break;
            }
            case kCmdMode:
                channels_[ch].mode = cmd.params;
                break;
            case kCmdBitRate: {
                // A raw rate carries two timing bytes in the high and low byte of value; otherwise
                // value is an index. A rate that maps to 0 bits/s leaves the channel as it was.
                const BitRate rate = BitRateFromParams(cmd.params);
                const uint32_t bps = rate.raw ? BitsPerSecondOfTiming(uint8_t(rate.value >> 8), uint8_t(rate.value))
                                              : BitsPerSecondOfIndex(rate.value);
                if (bps != 0)
                    StartChannelLocked(ch, bps);
                break;
            }
            case kCmdReset:
                channels_[ch].status = channels_[ch].error = 0;
                channels_[ch].rxErrors = channels_[ch].txErrors = 0;
                channels_[ch].pending.clear();
                break;
            case kCmdWriteUser: {
                // params[0] is the start address and params[1] the count, capped at the six data
                // bytes params[2..7]; addresses wrap at kUserMemorySize, so address 254 with count
                // 4 writes 254, 255, 0 and 1.
                const size_t n = std::min<size_t>(cmd.params[1], 6);
                for (size_t i = 0; i < n; ++i)
                    user_[(cmd.params[0] + i) % kUserMemorySize] = cmd.params[2 + i];
                EmitLocked(0, kReplyUserAck, 0, {});
                break;
            }
            case kCmdReadUser: {
                // Answered in records of up to seven bytes with the count in byte 0: sixteen bytes
                // asked give records of 7, 7 and 2, and a count of 0 sends nothing. Addresses wrap
                // as for writes.
                size_t left = cmd.params[1];
                size_t addr = cmd.params[0];
                while (left > 0) {
                    const size_t n = std::min<size_t>(left, 7);
                    std::array<uint8_t, 8> d{};
                    d[0] = uint8_t(n);
                    for (size_t i = 0; i < n; ++i)
                        d[1 + i] = user_[(addr + i) % kUserMemorySize];
                    EmitLocked(0, kReplyUserData, 0, d);
                    addr += n;
                    left -= n;
                }
                break;
            }
            case kCmdClose:
                StopChannelsLocked();
                break;
            // The status request uses the same word as the status reply.
            case kReplyStatus: // a status request
                SendStatusLocked();
                break;
            default:
                break;
            }
            // A decoded command never falls through to frame-packet parsing.
            return true;
        }
        FramePacket packet;
        if (!DecodeFramePacket(bytes, length, packet))
            return true; // the firmware ignores what it cannot parse
        // Only packets that decode are logged, by their first byte.
        KeepLatest(packetHeaders_, bytes[0]);
        ChannelSim& c = channels_[packet.channel];
        for (const auto& f : packet.frames) {
            // Each frame is kept as 13 bytes, word little-endian in 0..3, info in 4 and data in
            // 5..12, until the last packet of the batch arrives.
            std::array<uint8_t, 13> raw{};
            raw[0] = uint8_t(f.word);
            raw[1] = uint8_t(f.word >> 8);
            raw[2] = uint8_t(f.word >> 16);
            raw[3] = uint8_t(f.word >> 24);
            raw[4] = f.info;
            std::copy(f.data.begin(), f.data.end(), raw.begin() + 5);
            c.pending.push_back(raw);
        }
        // A batch may span several packets; only the one marked last sends and acknowledges.
        if (!packet.last)
            return true;
        // Rebuilds each frame with the same id masking as OnBusFrame; the DLC comes from the low
        // four bits of info, capped at 8.
        for (const auto& raw : c.pending) {
            CanFrame f;
            const uint32_t word = uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 | uint32_t(raw[3]) << 24;
            f.channel = uint8_t(packet.channel);
            f.extended = (word & kExtendedBit) != 0;
            f.id = word & (f.extended ? kIdMask : 0x7FFu);
            f.remote = (raw[4] & kInfoRemote) != 0;
            f.dlc = std::min<uint8_t>(raw[4] & 0x0F, 8);
            std::copy(raw.begin() + 5, raw.end(), f.data.begin());
            toBus.push_back(f);
        }
        c.pending.clear();
        node = c.node;
        // The acknowledgement names the channel as 1 or 2. Without a fault its status byte is 0
        // when the channel is on a bus and 1 when it is not; WrongChannel acknowledges channel 0
        // as 2 and channel 1 as 1.
        const uint8_t mark = uint8_t(packet.channel + 1);
        switch (ackFault_) {
        case AckFault::None: ack = EncodeAck(mark, node ? 0 : 1); sendAck = true; break;
        case AckFault::WrongChannel: ack = EncodeAck(mark == 1 ? 2 : 1, 0); sendAck = true; break;
        case AckFault::ErrorStatus: ack = EncodeAck(mark, 0x01); sendAck = true; break;
        case AckFault::Missing: break;
        }
        // A channel with no node drops the batch, and its frames are not counted as transmitted,
        // though the acknowledgement still goes unless Missing is set.
        if (!node)
            toBus.clear();
        framesSent_ += toBus.size();
        if (sendAck)
            ++batchesAcked_;
    }
    // Outside the lock: a peer on the bus may answer at once, and its answer
    // comes back through OnBusFrame.
    for (const auto& f : toBus)
        node->Send(f);
    // The acknowledgement goes only after every frame of the batch was handed to the bus.
    if (sendAck)
        link->PushInterrupt(ack.data(), ack.size());
    return true;
}

void SimDravixDevice::SetBoardRecord(const std::array<uint8_t, 16>& record) { StoreLocked(mutex_, board_, record); }

void SimDravixDevice::SetReadyByte(uint8_t value) { StoreLocked(mutex_, readyByte_, value); }

void SimDravixDevice::SetNeverReady(bool on) { StoreLocked(mutex_, neverReady_, on); }

void SimDravixDevice::SetAckFault(AckFault fault) { StoreLocked(mutex_, ackFault_, fault); }

void SimDravixDevice::SetWriteFailure(bool on) { StoreLocked(mutex_, writeFailure_, on); }

// plugged_ is cleared before the removal routine runs, so Attach refuses the device until Plug.
void SimDravixDevice::Unplug()
{
    ch375::DeviceLink* link = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        plugged_ = false;
        link = link_;
    }
    // Without the lock: the host's removal routine closes the device, which
    // comes back here through Detach.
    if (link)
        link->DeviceRemoved();
}

// Only lets Attach succeed again; it does not attach by itself.
void SimDravixDevice::Plug() { StoreLocked(mutex_, plugged_, true); }

// A channel past the second is ignored; the values go out only with the next status reply.
void SimDravixDevice::SetChannelStatus(unsigned channel, uint8_t status, uint8_t error, uint8_t rxErrors,
                                       uint8_t txErrors)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel >= channels_.size())
        return;
    channels_[channel].status = status;
    channels_[channel].error = error;
    channels_[channel].rxErrors = rxErrors;
    channels_[channel].txErrors = txErrors;
}

void SimDravixDevice::SendStatus()
{
    std::lock_guard<std::mutex> lock(mutex_);
    SendStatusLocked();
}

// Goes through EmitLocked with info 0, so a clock record may precede it and nothing goes out
// without a link.
void SimDravixDevice::SendReply(unsigned channel, uint32_t word, const std::array<uint8_t, 8>& data)
{
    std::lock_guard<std::mutex> lock(mutex_);
    EmitLocked(channel, word, 0, data);
}

// Bypasses record encoding and the clock record; an empty vector or a missing link pushes nothing.
void SimDravixDevice::SendRaw(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (link_ && !bytes.empty())
        link_->PushBulkIn(bytes.data(), bytes.size());
}

// 0 also for a channel number past the second.
uint32_t SimDravixDevice::ChannelBitrate(unsigned channel) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return channel < channels_.size() && channels_[channel].node ? channels_[channel].bitrate : 0;
}

// The last parameters a mode command gave; stopping the channels keeps them, and a channel number
// past the second gives zeros.
std::array<uint8_t, 8> SimDravixDevice::ChannelModeParams(unsigned channel) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return channel < channels_.size() ? channels_[channel].mode : std::array<uint8_t, 8>{};
}

std::vector<uint32_t> SimDravixDevice::CommandWords() const { return CopyLocked(mutex_, commands_); }

std::vector<uint8_t> SimDravixDevice::FramePacketHeaders() const { return CopyLocked(mutex_, packetHeaders_); }

size_t SimDravixDevice::BatchesAcknowledged() const { return LoadLocked(mutex_, batchesAcked_); }

size_t SimDravixDevice::FramesTransmitted() const { return LoadLocked(mutex_, framesSent_); }

std::array<uint8_t, SimDravixDevice::kUserMemorySize> SimDravixDevice::UserMemory() const
{
    return LoadLocked(mutex_, user_);
}

// Clears the logs and counters only; user memory, modes and channel state stay.
void SimDravixDevice::ClearLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.clear();
    packetHeaders_.clear();
    batchesAcked_ = 0;
    framesSent_ = 0;
}

bool SimDravixDevice::Attached() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return link_ != nullptr;
}

// Built without a world, so its channels use CurrentWorld() when their bit rate is set; returns
// null when the CH375 layer refuses the index.
std::shared_ptr<SimDravixDevice> InstallSimDravixDevice(unsigned index)
{
    auto device = SimDravixDevice::Create(nullptr);
    if (!ch375::InstallDevice(index, device))
        return nullptr;
    return device;
}

} // namespace sim
