// Dravix through its exported calls, against the simulated adapter on a
// virtual CAN bus. The receive threads are real, so waits are kept short and
// every wait for a frame ends as soon as it is there.
#include "Dravix.h"

#include "Ch375Device.h"
#include "SimDravixDevice.h"
#include "SimWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>
#include "TestPlatform.h"

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#endif

namespace dravix_test {
// An adapter record as the firmware sends it, built by hand.
std::array<uint8_t, 16> Record(unsigned channel, uint32_t word, uint8_t info, const std::array<uint8_t, 8>& data)
{
    // Bytes 0..3 hold word with the least significant byte first, byte 4 holds info, and bytes
    // 5..12 hold data. Bit 7 of byte 13 or byte 14 marks the channel: 13 for channel 1, 14 for any
    // other.
    std::array<uint8_t, 16> r{};
    for (int i = 0; i < 4; ++i)
        r[i] = uint8_t(word >> (8 * i));
    r[4] = info;
    std::copy(data.begin(), data.end(), r.begin() + 5);
    r[13] = channel == 1 ? 0x80 : 0x00;
    r[14] = channel == 1 ? 0x00 : 0x80;
    r[15] = 0x80;
    // The low bits of byte 13 are ORed in after the channel mark, so the mark is kept.
    r[13] |= 0x05; // some time
    return r;
}
} // namespace dravix_test

namespace {

// The device type passed as the first argument of every Dravix call in these tests.
constexpr uint32_t kType = 4;

// The threads of this process: the system's list of them (/proc on Linux,
// a thread snapshot on Windows).
int ThreadCount()
{
    // Returns 0 if the system list cannot be read. On Linux the "." and ".." entries of
    // /proc/self/task are skipped, so each remaining entry is one thread.
    int n = 0;
#ifdef _WIN32
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == self) ++n;
    CloseHandle(snapshot);
#else
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
#endif
    return n;
}

// Polls pred about once a millisecond. It returns true as soon as pred holds, or false once the
// deadline (default 1000 ms) has passed.
template <class Pred>
bool WaitUntil(Pred pred, int ms = 1000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A joined thread can stay listed for a moment after join returns,
// so counts are compared once they have settled (or after a second).
int SettledThreadCount(int expected)
{
    // Returns the count read after the wait rather than a bool, so a failing EXPECT_EQ shows how
    // many threads are really there.
    WaitUntil([expected] { return ThreadCount() == expected; });
    return ThreadCount();
}

// The threads of the test process at rest: the smallest count seen while
// threads of earlier work finish leaving.
int RestingThreadCount()
{
    // Samples up to 21 counts about 1 ms apart and keeps the smallest. It stops early once only
    // the calling thread is left.
    int least = ThreadCount();
    for (int i = 0; i < 20 && least > 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        least = std::min(least, ThreadCount());
    }
    return least;
}

// The default code, mask and filter are the pass-all settings the "pass-all" filter case also
// uses.
CanInitConfig Config(uint8_t timing0, uint8_t timing1, uint32_t code = 0, uint32_t mask = 0x00FFFFFF,
                     uint8_t filter = 0)
{
    CanInitConfig c{};
    c.AccCode = code;
    c.AccMask = mask;
    c.Filter = filter;
    c.Timing0 = timing0;
    c.Timing1 = timing1;
    return c;
}

// Tarvel's baud rows: 500 kbit/s on channel 1, 125 kbit/s on channel 0.
const CanInitConfig k500 = Config(0x00, 0x1C);
// Both use the same Timing1; only Timing0 differs between the two rates.
const CanInitConfig k125 = Config(0x03, 0x1C);

// DataLen is the number of bytes given, and the extended flag defaults to on, as diagnostic ids
// here are 29-bit.
CanFrameRecord Frame(uint32_t id, std::initializer_list<uint8_t> bytes, bool extended = true)
{
    CanFrameRecord f{};
    f.ID = id;
    f.ExternFlag = extended ? 1 : 0;
    f.DataLen = uint8_t(bytes.size());
    std::copy(bytes.begin(), bytes.end(), f.Data);
    return f;
}

// Carries seq in data[0..3] with the least significant byte first, plus a fixed 0x5A in data[7].
// Tests that copy those four bytes back check the order in which frames arrive.
sim::CanFrame BusFrame(uint32_t id, uint32_t seq, bool extended = true)
{
    sim::CanFrame f;
    f.id = id;
    f.extended = extended;
    f.dlc = 8;
    for (int i = 0; i < 4; ++i)
        f.data[i] = uint8_t(seq >> (8 * i));
    f.data[7] = 0x5A;
    return f;
}

class DravixApi : public ::testing::Test {
protected:
    // The baseline is taken before the device is installed, so every receive thread the library
    // starts later counts above it.
    void SetUp() override
    {
        // Some runtimes (sanitizers) add a helper thread at the first thread
        // start; let that happen before taking the baseline.
        std::thread([] {}).join();
        baselineThreads_ = RestingThreadCount();
        // Every test uses adapter slot 0 unless it installs another device itself.
        ASSERT_TRUE(ch375::InstallDevice(0, device_));
    }

    void TearDown() override
    {
        // Closes every index, not only 0, so a test that opened another index cannot leave its
        // receive thread running into the thread check below.
        for (uint32_t i = 0; i < DRAVIX_MAX_DEVICES; ++i)
            CloseDevice(kType, i);
        // Slot 1 is cleared too because OtherDevicesKeepTheirStartedChannels installs a second
        // device there.
        ch375::InstallDevice(0, nullptr);
        ch375::InstallDevice(1, nullptr);
        EXPECT_EQ(SettledThreadCount(baselineThreads_), baselineThreads_) << "a receive thread outlived its device";
    }

    // Runs the three calls a channel needs before frames flow, in the required order: open, init,
    // start. Each must return 1.
    void OpenStart(uint32_t channel, const CanInitConfig& cfg, uint32_t dev = 0)
    {
        ASSERT_EQ(OpenDevice(kType, dev, 0), 1u);
        ASSERT_EQ(InitCAN(kType, dev, channel, &cfg), 1u);
        ASSERT_EQ(StartCAN(kType, dev, channel), 1u);
    }

    // Reads the error word of one channel; the read itself must succeed.
    uint32_t ErrCode(uint32_t channel = 0, uint32_t dev = 0)
    {
        CanErrorInfo e{};
        EXPECT_EQ(ReadErrInfo(kType, dev, channel, &e), 1u);
        return e.ErrCode;
    }

    // The new node takes the bus's own bit rate, so frames only match when the adapter channel is
    // set to that rate.
    std::shared_ptr<sim::CanNode> Peer(unsigned channel)
    {
        return world_.Bus(channel)->Attach(world_.Bus(channel)->Bitrate());
    }

    // Receives the `count` frames a test expects: a pause on a loaded machine
    // does not end the wait, only a failed receive or a deadline that only a
    // fault reaches.
    std::vector<CanFrameRecord> ReceiveAll(uint32_t channel, size_t count, uint32_t dev = 0)
    {
        // Each call asks for at most the frames still missing and waits at most 50 ms. A slow
        // delivery only costs more loops, within the 10 s deadline.
        std::vector<CanFrameRecord> got;
        std::vector<CanFrameRecord> buf(256);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            const uint32_t room = uint32_t(std::min(buf.size(), count - got.size()));
            const uint32_t n = Receive(kType, dev, channel, buf.data(), room, 50);
            // A failed call ends the loop. The caller then sees fewer frames than it asked for and
            // its size assertion reports it.
            if (n == DRAVIX_FAILED)
                break;
            got.insert(got.end(), buf.begin(), buf.begin() + n);
        }
        return got;
    }

    // The frames waiting in the ring right now, without waiting for more.
    std::vector<CanFrameRecord> TakeWaiting(uint32_t channel, uint32_t dev = 0)
    {
        std::vector<CanFrameRecord> got;
        std::vector<CanFrameRecord> buf(256);
        for (;;) {
            // A wait time of 0 returns at once, so the loop ends on the first empty read.
            const uint32_t n = Receive(kType, dev, channel, buf.data(), uint32_t(buf.size()), 0);
            if (n == DRAVIX_FAILED || n == 0)
                return got;
            got.insert(got.end(), buf.begin(), buf.begin() + n);
        }
    }

    // The members are declared in this order so that world_ exists before device_ is created on
    // it, and device_ is destroyed before world_.
    sim::SimWorld world_;
    sim::ScopedWorld scoped_{world_};
    // The simulated adapter the tests steer and inspect: its log, replies, faults and plug state.
    std::shared_ptr<sim::SimDravixDevice> device_ = sim::SimDravixDevice::Create(&world_);
    // Set in SetUp and compared again in TearDown and in the thread tests.
    int baselineThreads_ = 0;
};

// Pairs a channel with the config for its bus's rate and the bit rate the device must then report.
struct ChannelCase {
    uint32_t channel;
    CanInitConfig config;
    uint32_t bitsPerSecond;
};

class DravixChannels : public DravixApi, public ::testing::WithParamInterface<ChannelCase> {};

// Each case sends a frame out, receives an answer back, checks the received record field by field,
// and confirms the other channel's ring stays empty.
TEST_P(DravixChannels, FramesGoOutAndComeBackOnTheChannelsBus)
{
    const ChannelCase c = GetParam();
    auto peer = Peer(c.channel);
    OpenStart(c.channel, c.config);
    EXPECT_EQ(device_->ChannelBitrate(c.channel), c.bitsPerSecond);

    const CanFrameRecord out = Frame(0x18DA0BF9, {0x03, 0x22, 0xF1, 0x8A, 0, 0, 0, 0});
    ASSERT_EQ(Transmit(kType, 0, c.channel, &out, 1), 1u);
    sim::CanFrame seen;
    ASSERT_TRUE(peer->Receive(seen));
    EXPECT_EQ(seen.id, 0x18DA0BF9u);
    EXPECT_TRUE(seen.extended);
    EXPECT_EQ(seen.dlc, 8);
    EXPECT_EQ(seen.data[1], 0x22);
    EXPECT_EQ(seen.data[3], 0x8A);

    uint64_t before = 0;
    // Code 8 reads the adapter clock; only the later reading taken in 641 is compared.
    canIoctl(0, 1, 8, &before);
    sim::CanFrame answer = sim::CanFrame::Extended(0x18DAF90B, {0x07, 0x62, 0xF1, 0x8A, 1, 2, 3, 4});
    ASSERT_TRUE(peer->Send(answer));
    const auto got = ReceiveAll(c.channel, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ID, 0x18DAF90Bu);
    EXPECT_EQ(got[0].ExternFlag, 1);
    EXPECT_EQ(got[0].RemoteFlag, 0);
    EXPECT_EQ(got[0].DataLen, 8);
    EXPECT_EQ(got[0].TimeFlag, 1);
    EXPECT_EQ(std::vector<uint8_t>(got[0].Data, got[0].Data + 8), std::vector<uint8_t>({0x07, 0x62, 0xF1, 0x8A, 1, 2, 3, 4}));
    uint64_t after = 0;
    canIoctl(0, 1, 8, &after);
    // The record's TimeStamp equals the low 32 bits of the clock read after the frame was taken.
    EXPECT_EQ(got[0].TimeStamp, uint32_t(after)) << "the frame's stamp is the clock after it";
    EXPECT_GT(after, 0u);
    // Nothing leaked onto the other channel.
    EXPECT_EQ(GetReceiveNum(kType, 0, 1 - c.channel), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothRates, DravixChannels,
                         ::testing::Values(ChannelCase{0, k125, 125000}, ChannelCase{1, k500, 500000}));

// The peer sits on bus 0 at 125 kbit/s while the channel is started at 500 kbit/s, so the frame
// must not arrive.
TEST_F(DravixApi, WrongBitRateReachesNobody)
{
    auto peer = Peer(0); // 125 kbit/s bus
    OpenStart(0, k500);
    const CanFrameRecord out = Frame(0x18DA0BF9, {1, 2, 3});
    Transmit(kType, 0, 0, &out, 1);
    sim::CanFrame seen;
    EXPECT_FALSE(peer->Receive(seen));
}

TEST_F(DravixApi, TransmitBatchesReachTheBusInOrder)
{
    auto peer = Peer(1);
    OpenStart(1, k500);
    // Counts 15 and 16 sit on either side of a batch limit. With at most 15 frames per batch, 1,
    // 15, 16 and 100 frames need 1, 1, 2 and 7 batches, which is (n + 14) / 15.
    for (uint32_t n : {1u, 15u, 16u, 100u}) {
        device_->ClearLog();
        peer->ClearQueue();
        std::vector<CanFrameRecord> frames;
        for (uint32_t i = 0; i < n; ++i)
            frames.push_back(Frame(0x100 + i, {uint8_t(i), uint8_t(n)}, i % 2 == 0));
        ASSERT_EQ(Transmit(kType, 0, 1, frames.data(), n), n) << n;
        // Even frames are sent extended and odd frames standard, so the order check also sees the
        // flag of each frame.
        EXPECT_EQ(device_->BatchesAcknowledged(), (n + 14) / 15) << n;
        ASSERT_EQ(peer->Pending(), n) << n;
        for (uint32_t i = 0; i < n; ++i) {
            sim::CanFrame f;
            ASSERT_TRUE(peer->Receive(f));
            EXPECT_EQ(f.id, 0x100 + i);
            EXPECT_EQ(f.extended, i % 2 == 0);
            EXPECT_EQ(f.dlc, 2);
            EXPECT_EQ(f.data[0], uint8_t(i));
            EXPECT_EQ(f.data[1], uint8_t(n));
        }
        // For 16 frames, the exact sequence of packet header bytes the simulated device logged is
        // pinned.
        if (n == 16) {
            const std::vector<uint8_t> headers{0x14, 0x14, 0x14, 0x33, 0x31};
            EXPECT_EQ(device_->FramePacketHeaders(), headers);
        }
    }
}

// A 3-byte standard frame and a remote frame must come back with their own length and flags, not
// padded to 8 or marked extended.
TEST_F(DravixApi, ReceivedRecordsCarryStandardRemoteAndShortFrames)
{
    auto peer = Peer(0);
    OpenStart(0, k125);
    sim::CanFrame std3;
    std3.id = 0x7FF;
    std3.dlc = 3;
    std3.data = {0xAA, 0xBB, 0xCC};
    sim::CanFrame remote;
    remote.id = 0x123;
    remote.remote = true;
    remote.dlc = 0;
    peer->Send(std3);
    peer->Send(remote);
    const auto got = ReceiveAll(0, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ID, 0x7FFu);
    EXPECT_EQ(got[0].ExternFlag, 0);
    EXPECT_EQ(got[0].DataLen, 3);
    EXPECT_EQ(got[0].Data[2], 0xCC);
    EXPECT_EQ(got[1].ID, 0x123u);
    EXPECT_EQ(got[1].RemoteFlag, 1);
    EXPECT_EQ(got[1].DataLen, 0);
    // Stamps may be equal but must not go backwards between two frames received in order.
    EXPECT_LE(got[0].TimeStamp, got[1].TimeStamp);
}

TEST_F(DravixApi, AcceptanceFilterSelectsFrames)
{
    struct Case {
        const char* what;
        CanInitConfig cfg;
        std::vector<std::pair<uint32_t, bool>> sent; // id, extended
        std::vector<uint32_t> expected;
    };
    // For each filter, sent lists the ids put on the bus and expected lists those that must come
    // through, in order. "single std" passes only the standard 0x123, not the extended 0x123 or
    // the standard 0x124. "dual std" passes 0x091 and 0x22B but not 0x22C.
    const Case cases[] = {
        {"pass-all", Config(0x03, 0x1C, 0, 0x00FFFFFF, 0),
         {{0x18DAF90B, true}, {0x123, false}, {0x1FFFFFFF, true}},
         {0x18DAF90B, 0x123, 0x1FFFFFFF}},
        {"single std", Config(0x03, 0x1C, 0x123u << 21, 0x001FFFFF, 1),
         {{0x124, false}, {0x123, false}, {0x123, true}},
         {0x123}},
        {"single ext", Config(0x03, 0x1C, 0xC6D7C858, 0x7, 1),
         {{0x18DAF90C, true}, {0x18DAF90B, true}, {0x18B, false}},
         {0x18DAF90B}},
        {"dual std", Config(0x03, 0x1C, 0x1220u << 16 | 0x4560, 0x000F000F, 0),
         {{0x091, false}, {0x22C, false}, {0x22B, false}},
         {0x091, 0x22B}},
    };
    // One peer serves every case, while the device is reopened with the next case's filter.
    auto peer = Peer(0);
    for (const auto& c : cases) {
        OpenStart(0, c.cfg);
        for (const auto& s : c.sent)
            peer->Send(BusFrame(s.first, 0, s.second));
        // A marker that passes every case's filter would be hard to find, so
        // wait for the expected count and then make sure no more come.
        auto got = ReceiveAll(0, c.expected.size());
        // A 20 ms wait that must return 0 shows that nothing beyond the expected frames passed the
        // filter.
        CanFrameRecord extra{};
        EXPECT_EQ(Receive(kType, 0, 0, &extra, 1, 20), 0u) << c.what;
        std::vector<uint32_t> ids;
        for (const auto& g : got)
            ids.push_back(g.ID);
        EXPECT_EQ(ids, c.expected) << c.what;
        // Closing here lets the next OpenStart start from a fresh open with the next filter.
        CloseDevice(kType, 0);
    }
}

// Three rounds of 1500 frames put 4500 frames through the ring. That is more than twice
// DRAVIX_RING_SIZE, so the read and write positions wrap while the sequence numbers must stay
// gapless.
TEST_F(DravixApi, RingWrapsWithoutLosingOrder)
{
    auto peer = Peer(1);
    OpenStart(1, k500);
    uint32_t next = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1500; ++i)
            peer->Send(BusFrame(0x18DAF90B, next + i));
        const auto got = ReceiveAll(1, 1500);
        ASSERT_EQ(got.size(), 1500u);
        for (const auto& g : got) {
            uint32_t seq = 0;
            std::memcpy(&seq, g.Data, 4);
            ASSERT_EQ(seq, next++);
        }
    }
    // Each round is read out before the next is sent, so the ring never fills and no overflow bit
    // may be set.
    EXPECT_EQ(ErrCode(1) & DRAVIX_ERR_BUFFER_OVERFLOW, 0u);
}

TEST_F(DravixApi, FullRingKeepsUnreadFramesAndFlagsTheLoss)
{
    auto peer = Peer(0);
    OpenStart(0, k125);
    // 2100 frames exceed the DRAVIX_RING_SIZE - 1 records the ring holds.
    for (uint32_t i = 0; i < 2100; ++i)
        peer->Send(BusFrame(0x18DAF90B, i));
    // The count stops at DRAVIX_RING_SIZE - 1 and the overflow bit appears; both are waited for
    // because the receive thread fills the ring asynchronously.
    ASSERT_TRUE(WaitUntil([] { return GetReceiveNum(kType, 0, 0) == DRAVIX_RING_SIZE - 1; }));
    ASSERT_TRUE(WaitUntil([this] { return (ErrCode(0) & DRAVIX_ERR_BUFFER_OVERFLOW) != 0; }));
    EXPECT_EQ(ErrCode(1) & DRAVIX_ERR_BUFFER_OVERFLOW, 0u) << "only the overflowing channel is flagged";
    // The full ring first; records still in the pipe may get in once reading
    // frees room, so take what else is there: the first 2047 are the oldest,
    // in order, and some frames are missing.
    auto got = ReceiveAll(0, DRAVIX_RING_SIZE - 1);
    // Frames that came in after reading made room are appended. Sequence numbers must keep rising
    // after the first DRAVIX_RING_SIZE - 1 records, and at least one frame must be missing.
    const auto more = TakeWaiting(0);
    got.insert(got.end(), more.begin(), more.end());
    ASSERT_GE(got.size(), DRAVIX_RING_SIZE - 1);
    EXPECT_LT(got.size(), 2100u);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < got.size(); ++i) {
        uint32_t seq = 0;
        std::memcpy(&seq, got[i].Data, 4);
        if (i < DRAVIX_RING_SIZE - 1)
            ASSERT_EQ(seq, i) << "the oldest frames survive";
        else
            ASSERT_GT(seq, previous);
        previous = seq;
    }
}

// Both channels get one frame. A clear called with channel 0 must then empty both rings, and
// channel 1 must still receive afterwards.
TEST_F(DravixApi, ClearBufferEmptiesBothRings)
{
    auto p0 = Peer(0);
    auto p1 = Peer(1);
    OpenStart(0, k125);
    ASSERT_EQ(InitCAN(kType, 0, 1, &k500), 1u);
    ASSERT_EQ(StartCAN(kType, 0, 1), 1u);
    p0->Send(BusFrame(1, 1));
    p1->Send(BusFrame(2, 2));
    ASSERT_TRUE(WaitUntil([] { return GetReceiveNum(kType, 0, 0) == 1 && GetReceiveNum(kType, 0, 1) == 1; }));
    EXPECT_EQ(ClearBuffer(kType, 0, 0), 1u);
    EXPECT_EQ(GetReceiveNum(kType, 0, 0), 0u);
    EXPECT_EQ(GetReceiveNum(kType, 0, 1), 0u);
    CanFrameRecord none;
    const auto start = std::chrono::steady_clock::now();
    // The 50 ms bound checks that a wait time of 0 returns at once on an empty ring instead of
    // blocking.
    EXPECT_EQ(Receive(kType, 0, 0, &none, 1, 0), 0u) << "wait time 0 on an empty ring";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    p1->Send(BusFrame(3, 3));
    const auto got = ReceiveAll(1, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ID, 3u);
}

TEST_F(DravixApi, BoardInformationFromTheIdentifyReplies)
{
    // The simulated identify replies carry this board record, and the test pins how each field of
    // CanBoardInfo is filled from them.
    device_->SetBoardRecord({'T', 'R', 'V', 'D', 'X', 0x11, 0x22, 2, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    CanBoardInfo info;
    // Every byte is 0x7E at first, so a field the call leaves unwritten shows up as a wrong value.
    std::memset(&info, 0x7E, sizeof info); // a caller that did not zero it
    ASSERT_EQ(ReadBoardInfo(kType, 0, &info), 1u);
    EXPECT_EQ(info.hw_Version, 0x012D);
    EXPECT_EQ(info.fw_Version, 0x0103);
    EXPECT_EQ(info.dr_Version, 0x0100);
    EXPECT_EQ(info.in_Version, 0x0101);
    EXPECT_EQ(info.irq_Num, 0);
    EXPECT_EQ(info.can_Num, 2);
    // Twelve bytes of the serial field are compared, including the 0x02 byte and all eight
    // letters.
    EXPECT_EQ(std::memcmp(info.str_Serial_Num, "QZ\x02" "ABCDEFGH", 12), 0);
    EXPECT_STREQ(info.str_hw_Type, "TRVDX");
}

TEST_F(DravixApi, UserMemoryRoundTripStaysInsideBuffers)
{
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    std::vector<uint8_t> data(20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(0x30 + i);
    // Writes 20 bytes at offset 10, so memory bytes 10..29 change while bytes 9 and 30 must stay
    // 0.
    ASSERT_EQ(WriteD(kType, 0, 10, uint32_t(data.size()), data.data()), 1u);
    const auto mem = device_->UserMemory();
    EXPECT_TRUE(std::equal(data.begin(), data.end(), mem.begin() + 10));
    EXPECT_EQ(mem[9], 0);
    EXPECT_EQ(mem[30], 0);

    // Read 13 bytes into a buffer with guard bytes around it.
    uint8_t buf[3 + 13 + 3];
    std::memset(buf, 0xEE, sizeof buf);
    // Reading 13 bytes from offset 12 gives data[2..14]. The three 0xEE guard bytes on each side
    // must come back untouched.
    ASSERT_EQ(ReadD(kType, 0, 12, 13, buf + 3), 1u);
    EXPECT_TRUE(std::equal(buf + 3, buf + 16, data.begin() + 2));
    for (int i : {0, 1, 2, 16, 17, 18})
        EXPECT_EQ(buf[i], 0xEE) << "guard byte " << i;

    // The last byte of memory is reachable; one past it is refused.
    const uint8_t last = 0x99;
    EXPECT_EQ(WriteD(kType, 0, 255, 1, &last), 1u);
    // 250 + 7 runs past the last byte at 255, so the whole write is refused and byte 250 stays 0.
    EXPECT_EQ(WriteD(kType, 0, 250, 7, data.data()), 0u);
    EXPECT_EQ(device_->UserMemory()[250], 0) << "a refused write touches nothing";
    EXPECT_EQ(device_->UserMemory()[0], 0);
    uint8_t big[300];
    // A 256-byte read from 0 and a 60-byte read from 200 are refused, as are null buffers for
    // either direction.
    EXPECT_EQ(ReadD(kType, 0, 0, 256, big), 0u);
    EXPECT_EQ(ReadD(kType, 0, 200, 60, big), 0u);
    EXPECT_EQ(ReadD(kType, 0, 0, 4, nullptr), 0u);
    EXPECT_EQ(WriteD(kType, 0, 0, 4, nullptr), 0u);
}

TEST_F(DravixApi, StatusReplySetsAndClearsAdapterBits)
{
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    // Worked mapping from the table in EachStatusBitSetsItsOwnErrorBit: status 0xC3 sets 0x0001,
    // 0x0002, 0x0040 and 0x0020. Error 0x3B sets 0x0080, 0x0004, 0x0008 and 0x0010, while its 0x20
    // bit maps to nothing. The last two arguments end up in Passive_ErrData[1] and [2].
    device_->SetChannelStatus(0, 0xC3, 0x3B, 5, 6);
    device_->SetChannelStatus(1, 0x00, 0x00, 0, 0);
    device_->SendStatus();
    ASSERT_TRUE(WaitUntil([this] { return ErrCode(0) != 0; }));
    CanErrorInfo e{};
    ASSERT_EQ(ReadErrInfo(kType, 0, 0xFFFFFFFF, &e), 1u); // CANIndex -1 reads the first channel
    EXPECT_EQ(e.ErrCode, 0x0001u | 0x0002u | 0x0020u | 0x0040u | 0x0080u | 0x0004u | 0x0008u | 0x0010u);
    EXPECT_EQ(e.Passive_ErrData[1], 5);
    EXPECT_EQ(e.Passive_ErrData[2], 6);
    EXPECT_EQ(ErrCode(1), 0u);
    uint16_t word = 0;
    // Reference 11 returns a word whose low byte holds the adapter's status bits for the channel.
    ASSERT_EQ(GetReference(kType, 0, 0, 11, &word), 1u);
    EXPECT_EQ(word & 0xFF, 0x80 | 0x40 | 0x20 | 0x08);

    // The wait below looks only at the second reply's value. Passive_ErrData[0] is then read
    // without waiting, relying on the two replies being handled in the order sent.
    device_->SendReply(1, 0x40001009, {7});
    device_->SendReply(1, 0x4000100A, {9});
    ASSERT_TRUE(WaitUntil([] {
        CanErrorInfo e1{};
        ReadErrInfo(kType, 0, 1, &e1);
        return e1.ArLost_ErrData == 9;
    }));
    ReadErrInfo(kType, 0, 1, &e);
    EXPECT_EQ(e.Passive_ErrData[0], 7);
    EXPECT_EQ(e.ErrCode, 0u);

    // A later clean status clears what the adapter owns, not the API's bits.
    SetReference(kType, 0, 2, 0, &word); // bad channel: 0x1000
    // After the bad channel index in the call above, channel 0's word holds DRAVIX_ERR_BAD_INDEX.
    // The clean status must clear the adapter bits and leave exactly that bit.
    device_->SetChannelStatus(0, 0, 0, 0, 0);
    device_->SendStatus();
    ASSERT_TRUE(WaitUntil([this] { return ErrCode(0) == DRAVIX_ERR_BAD_INDEX; }));
}

TEST_F(DravixApi, EachStatusBitSetsItsOwnErrorBit)
{
    // One adapter bit at a time: a mapping that swaps two bits shows here.
    struct Case {
        uint8_t status, error;
        uint32_t expected;
    };
    // Each row sets one status or error bit and names the single error bit it must produce. The
    // last three rows hold bits that must produce none.
    const Case cases[] = {
        {0x80, 0, 0x0001}, {0x40, 0, 0x0002}, {0x01, 0, 0x0020}, {0x02, 0, 0x0040},
        {0, 0x10, 0x0080}, {0, 0x08, 0x0004}, {0, 0x02, 0x0008}, {0, 0x01, 0x0010},
        {0x3C, 0x04, 0},   {0, 0x20, 0},   {0, 0xC0, 0},
    };
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    for (unsigned channel : {0u, 1u}) {
        const unsigned other = 1 - channel;
        for (const Case& c : cases) {
            // A distinct value first, so the wait below sees this status arrive.
            device_->SetChannelStatus(channel, 0x80 | 0x40, 0, 0, 0);
            // The other channel is kept clean so that any bit leaking across channels shows in the
            // check at the end of the loop.
            device_->SetChannelStatus(other, 0, 0, 0, 0);
            device_->SendStatus();
            // 0x0003 is the mapping of status 0x80 | 0x40, a value no row expects. Waiting for it
            // and then for a change makes sure the row's own status was handled.
            ASSERT_TRUE(WaitUntil([&] { return ErrCode(channel) == 0x0003u; }));
            device_->SetChannelStatus(channel, c.status, c.error, 0, 0);
            device_->SendStatus();
            ASSERT_TRUE(WaitUntil([&] { return ErrCode(channel) != 0x0003u; }))
                << std::hex << int(c.status) << "/" << int(c.error);
            EXPECT_EQ(ErrCode(channel), c.expected)
                << "channel " << channel << " status " << std::hex << int(c.status) << " error " << int(c.error);
            EXPECT_EQ(ErrCode(other), 0u);
        }
    }
}

TEST_F(DravixApi, ReadyReplyEnablesTheChannelsItsBitsName)
{
    struct Case {
        uint8_t readyByte;
        bool opens;
        bool sends; // a channel is enabled
    };
    // Ready bytes 0x01, 0x02 and 0x03 all open the device and let channel 1 send. 0x04 opens it
    // but Transmit fails, and 0x00 fails the open itself.
    const Case cases[] = {{0x01, true, true}, {0x02, true, true}, {0x03, true, true}, {0x04, true, false},
                          {0x00, false, false}};
    const CanFrameRecord f = Frame(0x18DA0BF9, {1});
    for (const Case& c : cases) {
        device_->SetReadyByte(c.readyByte);
        ASSERT_EQ(OpenDevice(kType, 0, 0), c.opens ? 1u : 0u) << std::hex << int(c.readyByte);
        if (c.opens) {
            ASSERT_EQ(InitCAN(kType, 0, 1, &k500), 1u);
            ASSERT_EQ(StartCAN(kType, 0, 1), 1u);
            // A channel that is not enabled fails the Transmit with DRAVIX_FAILED, but leaves no
            // bit in the error word.
            EXPECT_EQ(Transmit(kType, 0, 1, &f, 1), c.sends ? 1u : DRAVIX_FAILED) << std::hex << int(c.readyByte);
            EXPECT_EQ(ErrCode(0), 0u) << "no channel enabled is no error of the call";
        }
        CloseDevice(kType, 0);
    }
    device_->SetReadyByte(0x03);
}

TEST_F(DravixApi, InjectedFaultsLeaveTheirErrorBits)
{
    using Fault = sim::SimDravixDevice::AckFault;
    const CanFrameRecord f = Frame(0x18DA0BF9, {1});
    // Each injected acknowledgement fault must fail the batch and set DRAVIX_ERR_COMMAND in
    // channel 0's word. The next batch after clearing the fault must succeed.
    for (Fault fault : {Fault::WrongChannel, Fault::ErrorStatus, Fault::Missing}) {
        OpenStart(1, k500);
        device_->SetAckFault(fault);
        EXPECT_EQ(Transmit(kType, 0, 1, &f, 1), DRAVIX_FAILED) << int(fault);
        EXPECT_EQ(ErrCode(0), DRAVIX_ERR_COMMAND) << int(fault);
        device_->SetAckFault(Fault::None);
        EXPECT_EQ(Transmit(kType, 0, 1, &f, 1), 1u) << "the next batch is fine again";
        CloseDevice(kType, 0);
    }

    OpenStart(1, k500);
    // While writes fail, both Transmit and StartCAN fail with DRAVIX_ERR_COMMAND. A fresh open
    // fails with DRAVIX_ERR_OPEN_FAILED instead.
    device_->SetWriteFailure(true);
    EXPECT_EQ(Transmit(kType, 0, 1, &f, 1), DRAVIX_FAILED);
    EXPECT_EQ(StartCAN(kType, 0, 1), 0u);
    EXPECT_EQ(ErrCode(0), DRAVIX_ERR_COMMAND);
    CloseDevice(kType, 0);
    EXPECT_EQ(OpenDevice(kType, 0, 0), 0u) << "identify cannot be written";
    EXPECT_EQ(ErrCode(0), DRAVIX_ERR_OPEN_FAILED);
    device_->SetWriteFailure(false);
}

struct ReadyCase {
    const char* what;
    bool neverReady;
    uint8_t readyByte;
};

class DravixNotReady : public DravixApi, public ::testing::WithParamInterface<ReadyCase> {};

// Covers both ways of not getting ready: no reply at all, or a reply with ready byte 0xFF.
TEST_P(DravixNotReady, AdapterThatNeverGetsReadyFailsTheOpenCleanly)
{
    device_->SetNeverReady(GetParam().neverReady);
    device_->SetReadyByte(GetParam().readyByte);
    EXPECT_EQ(OpenDevice(kType, 0, 0), 0u);
    EXPECT_EQ(ErrCode(0), DRAVIX_ERR_OPEN_FAILED);
    const auto words = device_->CommandWords();
    // The open sends command word 0x40000086 exactly 11 times before it gives up.
    EXPECT_EQ(std::count(words.begin(), words.end(), 0x40000086u), 11);
    EXPECT_FALSE(ch375::GetSlotState(0).open) << "the driver handle is released";
    // A failed open must also release the driver slot and end the receive thread it started, as
    // the reopen with a ready adapter below needs.
    EXPECT_EQ(SettledThreadCount(baselineThreads_), baselineThreads_) << "no receive thread is left behind";
    device_->SetNeverReady(false);
    device_->SetReadyByte(0x03);
    EXPECT_EQ(OpenDevice(kType, 0, 0), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, DravixNotReady,
                         ::testing::Values(ReadyCase{"no ready reply", true, 0x03},
                                           ReadyCase{"ready byte 0xFF", false, 0xFF}),
                         [](const auto& info) { return info.param.neverReady ? "NoReply" : "ReadyByteFF"; });

// With ready byte 0x02 the open succeeds, and channel 1's reference 11 word starts with no adapter
// status bits.
TEST_F(DravixApi, OneEnabledChannelIsEnoughToBeReady)
{
    device_->SetReadyByte(0x02);
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    uint16_t word = 0xFFFF;
    EXPECT_EQ(GetReference(kType, 0, 1, 11, &word), 1u);
    EXPECT_EQ(word & 0xFF, 0) << "no adapter error bits yet";
}

TEST_F(DravixApi, MalformedRecordsAreSkipped)
{
    auto peer = Peer(0);
    OpenStart(0, k125);
    const std::array<uint8_t, 8> data{1, 2, 3, 4, 5, 6, 7, 8};
    // The word 0x111 puts 0x11 in byte 0. Overwriting that byte gives ids 0x122, 0x133 and 0x144,
    // so each skipped record would show its own id if it were made into a frame.
    auto good = dravix_test::Record(0, 0x111, 8, data);
    // Clearing bit 7 of byte 14 leaves a channel-0 record with neither channel mark set.
    auto noChannel = good;
    noChannel[14] &= 0x7F; // marks A = 0, B = 0
    noChannel[0] = 0x22;
    // Bit 7 of the info byte set must make the record be skipped.
    auto skipBit = good;
    skipBit[4] |= 0x80;
    skipBit[0] = 0x33;
    std::vector<uint8_t> bytes;
    for (const auto* r : {&noChannel, &skipBit, &good})
        bytes.insert(bytes.end(), r->begin(), r->end());
    // A trailing 9 of the 16 bytes of a record must not become a frame either.
    bytes.insert(bytes.end(), good.begin(), good.begin() + 9); // a partial record at the end
    device_->SendRaw(bytes);
    const auto got = ReceiveAll(0, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ID, 0x111u);
    // Its transfer was read; a good record in a transfer of its own marks the
    // end of it: whatever the rest of that transfer wrongly made a frame of
    // comes before the marker.
    auto marker = good;
    // 0x111 with byte 0 replaced by 0x44 is 0x144. Receiving exactly that id next shows nothing
    // was made from the partial record in between.
    marker[0] = 0x44;
    device_->SendRaw({marker.begin(), marker.end()});
    const auto next = ReceiveAll(0, 1);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].ID, 0x144u) << "the partial record made no frame";
}

// No device is installed at index 2, so the open fails and the fault lands in that index's channel
// 0 word.
TEST_F(DravixApi, OpenWithoutAdapterFails)
{
    EXPECT_EQ(OpenDevice(kType, 2, 0), 0u);
    EXPECT_EQ(ErrCode(0, 2), DRAVIX_ERR_OPEN_FAILED);
}

// The slot flags show how the open sets up the driver: exclusive, buffered in both directions,
// notification registered, and 100 ms timeouts. The close must undo all of them.
TEST_F(DravixApi, DriverSeesTheOpenAndCloseSequence)
{
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    const ch375::SlotState open = ch375::GetSlotState(0);
    EXPECT_TRUE(open.open);
    EXPECT_TRUE(open.exclusive);
    EXPECT_TRUE(open.bufferedUpload);
    EXPECT_TRUE(open.bufferedDownload);
    EXPECT_TRUE(open.notifyRegistered);
    EXPECT_EQ(open.readTimeoutMs, 100u);
    EXPECT_EQ(open.interTimeoutMs, 100u);
    EXPECT_EQ(CloseDevice(kType, 0), 1u);
    const ch375::SlotState closed = ch375::GetSlotState(0);
    EXPECT_FALSE(closed.open);
    EXPECT_FALSE(closed.exclusive);
    EXPECT_FALSE(closed.bufferedUpload);
    EXPECT_FALSE(closed.bufferedDownload);
    const auto words = device_->CommandWords();
    ASSERT_FALSE(words.empty());
    // The last command the adapter sees on close is 0x400000A0.
    EXPECT_EQ(words.back(), 0x400000A0u);
    EXPECT_EQ(Receive(kType, 0, 0, nullptr, 0, 0), DRAVIX_FAILED);
    EXPECT_EQ(ErrCode(0) & DRAVIX_ERR_NOT_OPEN, DRAVIX_ERR_NOT_OPEN);
}

TEST_F(DravixApi, RepeatedOpenAndCloseJoinsEveryThread)
{
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
        // Reopening an open index must succeed and still leave a single receive thread above the
        // baseline.
        ASSERT_EQ(OpenDevice(kType, 0, 0), 1u) << "re-open of an open index";
        EXPECT_EQ(SettledThreadCount(baselineThreads_ + 1), baselineThreads_ + 1);
        ASSERT_EQ(CloseDevice(kType, 0), 1u);
        EXPECT_EQ(SettledThreadCount(baselineThreads_), baselineThreads_);
    }
}

TEST_F(DravixApi, RemovalDuringReceiveWaitRunsToTheWaitTime)
{
    OpenStart(0, k125);
    ASSERT_EQ(SettledThreadCount(baselineThreads_ + 1), baselineThreads_ + 1);
    uint32_t result = 1234;
    std::chrono::milliseconds took{};
    // Set by the waiter just before it calls Receive, so the main thread unplugs only once the
    // wait has begun.
    std::atomic<bool> calling{false};
    std::thread waiter([&] {
        CanFrameRecord r[4];
        const auto start = std::chrono::steady_clock::now();
        calling = true;
        result = Receive(kType, 0, 0, r, 4, 300);
        took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    });
    // The device goes away once the wait is under way: a new thread may be
    // slow to start on a loaded machine.
    while (!calling)
        std::this_thread::yield();
    // The extra 40 ms lets the waiter get inside Receive before the device goes away.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    device_->Unplug();
    waiter.join();
    EXPECT_EQ(result, 0u);
    // The wait must run its full 300 ms and return 0. 295 leaves room for duration_cast truncating
    // to whole milliseconds, and 1000 catches a wait that hangs.
    EXPECT_GE(took.count(), 295);
    EXPECT_LT(took.count(), 1000);
    CanFrameRecord r;
    EXPECT_EQ(Receive(kType, 0, 0, &r, 1, 10), DRAVIX_FAILED);
    EXPECT_NE(ErrCode(0) & DRAVIX_ERR_NOT_OPEN, 0u);
    EXPECT_EQ(SettledThreadCount(baselineThreads_), baselineThreads_) << "the receive thread ended";
    EXPECT_FALSE(device_->Attached());
    EXPECT_EQ(OpenDevice(kType, 0, 0), 0u) << "still unplugged";
    device_->Plug();
    EXPECT_EQ(OpenDevice(kType, 0, 0), 1u);
}

TEST_F(DravixApi, RemovalWhileTransmitWaitsEndsTheWaitAndClosesTheDevice)
{
    OpenStart(1, k500);
    // With acknowledgements missing, every Transmit blocks waiting for one, so Unplug always meets
    // a pending wait.
    device_->SetAckFault(sim::SimDravixDevice::AckFault::Missing);
    const CanFrameRecord f = Frame(0x18DA0BF9, {1});
    std::atomic<bool> stop{false};
    // Callers keep using the device from another thread while it goes away.
    std::thread user([&] {
        CanFrameRecord r[8];
        while (!stop) {
            Transmit(kType, 0, 1, &f, 1);
            Receive(kType, 0, 1, r, 8, 1);
            GetReceiveNum(kType, 0, 1);
            ClearBuffer(kType, 0, 1);
        }
    });
    // 30 ms lets the user thread get into its calls before the removal.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto start = std::chrono::steady_clock::now();
    device_->Unplug(); // returns once the clean-up has run
    const auto took = std::chrono::steady_clock::now() - start;
    // Unplug must wake the acknowledgement wait instead of letting it run to its timeout.
    EXPECT_LT(took, std::chrono::milliseconds(100)) << "the pending acknowledgement wait was woken";
    stop = true;
    user.join();
    EXPECT_EQ(Transmit(kType, 0, 1, &f, 1), DRAVIX_FAILED);
    EXPECT_NE(ErrCode(0) & DRAVIX_ERR_NOT_OPEN, 0u);
    EXPECT_FALSE(ch375::GetSlotState(0).open);
    EXPECT_EQ(SettledThreadCount(baselineThreads_ + 0), baselineThreads_ + 0);
    device_->SetAckFault(sim::SimDravixDevice::AckFault::None);
    device_->Plug();
}

TEST_F(DravixApi, BadIndexesAreRefusedBeforeAnyTableIsTouched)
{
    CanInitConfig cfg = k500;
    CanFrameRecord f = Frame(1, {1});
    CanErrorInfo e{};
    CanBoardInfo b{};
    uint32_t v = 0;
    uint64_t clock = 0;
    // Device index 5: nothing to flag, every call fails.
    EXPECT_EQ(OpenDevice(kType, 5, 0), 0u);
    EXPECT_EQ(CloseDevice(kType, 5), 0u);
    EXPECT_EQ(InitCAN(kType, 5, 0, &cfg), 0u);
    EXPECT_EQ(StartCAN(kType, 5, 0), 0u);
    EXPECT_EQ(ResetCAN(kType, 5, 0), 0u);
    EXPECT_EQ(Transmit(kType, 5, 0, &f, 1), DRAVIX_FAILED);
    EXPECT_EQ(Receive(kType, 5, 0, &f, 1, 0), DRAVIX_FAILED);
    // Device index 0xFFFFFFFF is used here in place of 5; counting fails with 0 like the other
    // calls.
    EXPECT_EQ(GetReceiveNum(kType, 0xFFFFFFFF, 0), 0u);
    EXPECT_EQ(ClearBuffer(kType, 5, 0), 0u);
    EXPECT_EQ(ReadBoardInfo(kType, 5, &b), 0u);
    EXPECT_EQ(ReadErrInfo(kType, 5, 0, &e), 0u);
    EXPECT_EQ(ReadCANStatus(kType, 5, 0, &v), 0u);
    EXPECT_EQ(GetReference(kType, 5, 0, 11, &v), 0u);
    EXPECT_EQ(SetReference(kType, 5, 0, 0, &v), 0u);
    EXPECT_EQ(WriteD(kType, 5, 0, 1, &v), 0u);
    EXPECT_EQ(ReadD(kType, 5, 0, 1, &v), 0u);
    EXPECT_EQ(canIoctl(5, 1, 8, &clock), DRAVIX_IOCTL_FAILED);

    // Channel index 2 on an open device: 0x1000 in the first channel's word.
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    // Each entry pairs a call with its failure value, 0 or DRAVIX_FAILED.
    struct Call {
        const char* name;
        std::function<uint32_t()> run;
        uint32_t failed;
    };
    const Call calls[] = {
        {"InitCAN", [&] { return InitCAN(kType, 0, 2, &cfg); }, 0},
        {"StartCAN", [&] { return StartCAN(kType, 0, 2); }, 0},
        {"ResetCAN", [&] { return ResetCAN(kType, 0, 2); }, 0},
        {"Transmit", [&] { return Transmit(kType, 0, 2, &f, 1); }, DRAVIX_FAILED},
        {"Receive", [&] { return Receive(kType, 0, 2, &f, 1, 0); }, DRAVIX_FAILED},
        {"ReadErrInfo", [&] { return ReadErrInfo(kType, 0, 2, &e); }, 0},
        {"ReadCANStatus", [&] { return ReadCANStatus(kType, 0, 2, &v); }, 0},
        {"GetReference", [&] { return GetReference(kType, 0, 2, 11, &v); }, 0},
        {"SetReference", [&] { return SetReference(kType, 0, 2, 0, &v); }, 0},
    };
    // Closing and reopening before each call clears the error words, so each call's own
    // DRAVIX_ERR_BAD_INDEX is what the check sees.
    for (const auto& c : calls) {
        CloseDevice(kType, 0);
        ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
        EXPECT_EQ(c.run(), c.failed) << c.name;
        EXPECT_EQ(ErrCode(0), DRAVIX_ERR_BAD_INDEX) << c.name;
    }
}

TEST_F(DravixApi, CallsOnAClosedDeviceSayNotOpen)
{
    CanInitConfig cfg = k500;
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    ASSERT_EQ(CloseDevice(kType, 0), 1u);
    EXPECT_EQ(InitCAN(kType, 0, 0, &cfg), 0u);
    EXPECT_EQ(ErrCode(0), DRAVIX_ERR_NOT_OPEN);
    // StartCAN on channel 1 of a closed device puts its DRAVIX_ERR_NOT_OPEN in channel 0's word,
    // not channel 1's.
    EXPECT_EQ(StartCAN(kType, 0, 1), 0u);
    EXPECT_EQ(SetReference(kType, 0, 1, 0, &cfg), 0u);
    EXPECT_EQ(ErrCode(1), 0u) << "call-level bits land in the first channel's word";
    EXPECT_EQ(GetReceiveNum(kType, 0, 1), 0u) << "counting works on a closed device";
}

TEST_F(DravixApi, ResetSendsOnlyForAStartedChannelAndClearsItsErrors)
{
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    device_->ClearLog();
    // Resetting a channel that was never started succeeds without sending any command.
    EXPECT_EQ(ResetCAN(kType, 0, 1), 1u);
    EXPECT_TRUE(device_->CommandWords().empty());
    ASSERT_EQ(InitCAN(kType, 0, 1, &k500), 1u);
    ASSERT_EQ(StartCAN(kType, 0, 1), 1u);
    device_->SetChannelStatus(1, 0x80, 0, 0, 0);
    device_->SendStatus();
    ASSERT_TRUE(WaitUntil([this] { return ErrCode(1) == 0x0001u; }));
    EXPECT_EQ(ResetCAN(kType, 0, 1), 1u);
    // On a started channel the reset sends 0x40000006 and clears the error bit set by the status
    // above.
    EXPECT_EQ(device_->CommandWords().back(), 0x40000006u);
    EXPECT_EQ(ErrCode(1), 0u);
}

// Opening and closing device 1 must not clear the started state that device 0's channel 1 holds.
TEST_F(DravixApi, OtherDevicesKeepTheirStartedChannels)
{
    auto second = sim::SimDravixDevice::Create(&world_);
    ASSERT_TRUE(ch375::InstallDevice(1, second));
    OpenStart(1, k500, 0);
    ASSERT_EQ(OpenDevice(kType, 1, 0), 1u);
    ASSERT_EQ(CloseDevice(kType, 1), 1u);
    device_->ClearLog();
    EXPECT_EQ(ResetCAN(kType, 0, 1), 1u);
    EXPECT_EQ(device_->CommandWords(), std::vector<uint32_t>{0x40000006u}) << "device 0 still counts as started";
}

TEST_F(DravixApi, SendTypeChangeSendsModeAndBitRateAndZeroLengthSendsNothing)
{
    auto peer = Peer(1);
    OpenStart(1, k500);
    device_->ClearLog();
    CanFrameRecord f = Frame(0x18DA0BF9, {1});
    // A count of 0 with an unchanged send type returns 0 and sends no command.
    EXPECT_EQ(Transmit(kType, 0, 1, &f, 0), 0u);
    EXPECT_TRUE(device_->CommandWords().empty());
    // A new send type makes the next call send command 0x4000000C and then 0x40000001. The mode
    // parameter byte becomes 0x23 here and 0x30 for send type 2.
    f.SendType = 1;
    ASSERT_EQ(Transmit(kType, 0, 1, &f, 1), 1u);
    EXPECT_EQ(device_->CommandWords(), (std::vector<uint32_t>{0x4000000C, 0x40000001}));
    EXPECT_EQ(device_->ChannelModeParams(1)[4], 0x23);
    EXPECT_EQ(device_->ChannelBitrate(1), 500000u) << "the bit rate is resent with the mode";
    device_->ClearLog();
    ASSERT_EQ(Transmit(kType, 0, 1, &f, 1), 1u);
    EXPECT_TRUE(device_->CommandWords().empty()) << "same send type: no mode command";
    EXPECT_EQ(peer->Pending(), 2u);

    // A call without frames still sends a change of send type first.
    device_->ClearLog();
    // A count of 0 still sends a changed send type first, so the following one-frame call needs no
    // mode command.
    f.SendType = 2;
    EXPECT_EQ(Transmit(kType, 0, 1, &f, 0), 0u);
    EXPECT_EQ(device_->CommandWords(), (std::vector<uint32_t>{0x4000000C, 0x40000001}));
    EXPECT_EQ(device_->ChannelModeParams(1)[4], 0x30);
    EXPECT_EQ(peer->Pending(), 2u) << "no frame went out";
    device_->ClearLog();
    ASSERT_EQ(Transmit(kType, 0, 1, &f, 1), 1u);
    EXPECT_TRUE(device_->CommandWords().empty()) << "the change was made by the empty call";
}

TEST_F(DravixApi, TransmitOnAClosedDeviceFailsWithoutAnErrorBit)
{
    CanFrameRecord f = Frame(0x18DA0BF9, {1});
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u); // clears the error words
    ASSERT_EQ(CloseDevice(kType, 0), 1u);
    ASSERT_EQ(ErrCode(0), 0u);
    // Both the one-frame and the zero-frame call fail on a closed device, yet the error word stays
    // 0.
    EXPECT_EQ(Transmit(kType, 0, 1, &f, 1), DRAVIX_FAILED);
    EXPECT_EQ(Transmit(kType, 0, 0, &f, 0), DRAVIX_FAILED);
    EXPECT_EQ(ErrCode(0), 0u);
    // The channel index is checked first, and that one does set its bit.
    EXPECT_EQ(Transmit(kType, 0, 2, &f, 1), DRAVIX_FAILED);
    EXPECT_EQ(ErrCode(0), DRAVIX_ERR_BAD_INDEX);
}

// Any channel index other than 1, including 2, 7 and 0xFFFFFFFF, counts channel 0's ring. Counting
// and clearing set no index error.
TEST_F(DravixApi, CountAndClearTakeAnyOtherChannelIndexForTheFirst)
{
    auto peer = Peer(0);
    OpenStart(0, k125);
    peer->Send(BusFrame(1, 1));
    ASSERT_TRUE(WaitUntil([] { return GetReceiveNum(kType, 0, 0) == 1; }));
    for (uint32_t index : {2u, 7u, 0xFFFFFFFFu})
        EXPECT_EQ(GetReceiveNum(kType, 0, index), 1u) << index;
    EXPECT_EQ(GetReceiveNum(kType, 0, 1), 0u);
    EXPECT_EQ(ErrCode(0), 0u) << "no index error for counting";
    EXPECT_EQ(ClearBuffer(kType, 0, 9), 1u);
    EXPECT_EQ(GetReceiveNum(kType, 0, 0), 0u);
    EXPECT_EQ(ErrCode(0), 0u);
}

TEST_F(DravixApi, ReferenceTimingValueStartsTheChannelAtThatRate)
{
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    ASSERT_EQ(InitCAN(kType, 0, 0, &k500), 1u);
    // This timing value set through reference 0 after InitCAN decides the rate at start: the
    // channel runs at 125 kbit/s although k500 was given.
    uint32_t ref125 = 0x001C0011;
    ASSERT_EQ(SetReference(kType, 0, 0, 0, &ref125), 1u);
    CanFilterRecord filter{1, 0x100, 0x200};
    EXPECT_EQ(SetReference(kType, 0, 0, 1, &filter), 1u);
    EXPECT_EQ(SetReference(kType, 0, 0, 2, nullptr), 1u);
    ASSERT_EQ(StartCAN(kType, 0, 0), 1u);
    EXPECT_EQ(device_->ChannelBitrate(0), 125000u);
}

// A program closed while its adapter is still open ends normally: the
// receive thread must not abort the exit.
TEST(DravixExit, ProgramEndingWithAnOpenAdapterExitsNormally)
{
    // The threadsafe style re-runs the test binary for the child, so the child's adapter and
    // receive thread start in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 2 means the setup failed. Code 0 must come through although a receive thread is
    // still running at exit.
    EXPECT_EXIT(
        {
            static sim::SimWorld world; // built first, so destroyed after the device wired to it
            ch375::InstallDevice(3, sim::SimDravixDevice::Create(&world));
            if (OpenDevice(kType, 3, 0) != 1 || InitCAN(kType, 3, 1, &k500) != 1 || StartCAN(kType, 3, 1) != 1)
                std::exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DravixApi, IoctlClockAndRawCommands)
{
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    uint64_t rate = 0;
    // Code 7 reports a rate of 1000000 and code 8 reads the clock.
    EXPECT_EQ(canIoctl(0, 1, 7, &rate), 0u);
    EXPECT_EQ(rate, 1000000u);
    uint64_t clock = 0;
    EXPECT_EQ(canIoctl(0, 1, 8, &clock), 0u);
    EXPECT_GT(clock, 0u) << "the identify replies set the clock";
    uint8_t params[8] = {};
    device_->ClearLog();
    // Sub-code 2 passes the word through as a raw command, and the adapter logs exactly that word.
    EXPECT_EQ(canIoctl(0, 2, 0x40000123, params), 0u);
    EXPECT_EQ(device_->CommandWords(), std::vector<uint32_t>{0x40000123u});
    // With sub-code 1, the call fails on a null parameter buffer and again when the write to the
    // adapter fails.
    EXPECT_EQ(canIoctl(0, 1, 0x40000123, nullptr), DRAVIX_IOCTL_FAILED);
    device_->SetWriteFailure(true);
    EXPECT_EQ(canIoctl(0, 1, 0x40000123, params), DRAVIX_IOCTL_FAILED);
    device_->SetWriteFailure(false);
}

} // namespace

namespace {

// Which USB layer a device was opened on, as the library tells it: here the
// simulated adapter of the CH375 stand-in (with the simulation asked for, the
// USB hardware is not even looked at); nothing for a device not open.
// The program's simulated adapter stays plugged in all day: of the commands
// and frame packets it is sent it keeps the latest kLogLimit, the newest
// last, however many came before.
TEST_F(DravixApi, TheAdapterKeepsOnlyTheLatestCommandsAndFramePackets)
{
    constexpr size_t kLimit = sim::SimDravixDevice::kLogLimit;
    auto peer = Peer(1);
    OpenStart(1, k500);

    device_->ClearLog();
    // kCommands is kLimit + 100, so the first 100 words must drop out of the log. The oldest word
    // kept is kFirstWord + 100 and the newest is kFirstWord + kCommands - 1.
    constexpr uint32_t kFirstWord = 0x40010000; // command words the adapter does not act on
    constexpr uint32_t kCommands = uint32_t(kLimit) + 100;
    uint8_t params[8] = {};
    for (uint32_t k = 0; k < kCommands; ++k)
        ASSERT_EQ(canIoctl(0, 1, kFirstWord + k, params), 0u) << k;
    const std::vector<uint32_t> words = device_->CommandWords();
    ASSERT_EQ(words.size(), kLimit);
    EXPECT_EQ(words.front(), kFirstWord + kCommands - kLimit);
    EXPECT_EQ(words.back(), kFirstWord + kCommands - 1);

    // Batches of 16 frames, each its own pattern of packets, until more
    // packets went out than the adapter keeps.
    device_->ClearLog();
    std::vector<CanFrameRecord> frames;
    for (uint32_t i = 0; i < 16; ++i)
        frames.push_back(Frame(0x100 + i, {uint8_t(i)}, true));
    ASSERT_EQ(Transmit(kType, 0, 1, frames.data(), uint32_t(frames.size())), frames.size());
    const std::vector<uint8_t> batch = device_->FramePacketHeaders();
    ASSERT_FALSE(batch.empty());
    size_t sent = batch.size();
    // Sending stops only once the packets sent exceed the log by more than one batch. The kept
    // packets are then all from full batches, ending with the latest one.
    while (sent <= kLimit + batch.size()) {
        ASSERT_EQ(Transmit(kType, 0, 1, frames.data(), uint32_t(frames.size())), frames.size());
        sent += batch.size();
        // Emptying the peer's queue each round keeps thousands of delivered frames from piling up
        // there.
        peer->ClearQueue();
    }
    const std::vector<uint8_t> headers = device_->FramePacketHeaders();
    ASSERT_EQ(headers.size(), kLimit);
    EXPECT_TRUE(std::equal(batch.begin(), batch.end(), headers.end() - long(batch.size())))
        << "the last batch's packets are the newest kept";
    // sent / batch.size() is the number of batches sent; each batch carries 16 frames.
    EXPECT_EQ(device_->FramesTransmitted(), sent / batch.size() * frames.size());
}

TEST_F(DravixApi, TellsWhichUsbLayerADeviceRunsOn)
{
    uint64_t layer = 99;
    EXPECT_EQ(canIoctl(0, 0, DRAVIX_IOCTL_USB_LAYER, &layer), 0u);
    EXPECT_EQ(layer, 0u) << "not open";
    // The variable is set only around this open; unsetting it right after leaves later opens in
    // other tests unaffected.
    tarvel_test::SetEnv("DRAVIX_SIMULATE", "1");
    ASSERT_EQ(OpenDevice(kType, 0, 0), 1u);
    tarvel_test::UnsetEnv("DRAVIX_SIMULATE");
    EXPECT_EQ(canIoctl(0, 0, DRAVIX_IOCTL_USB_LAYER, &layer), 0u);
    EXPECT_EQ(layer, 2u);
    EXPECT_EQ(OpenDevice(kType, 2, 0), 0u) << "no adapter at index 2";
    EXPECT_EQ(canIoctl(2, 0, DRAVIX_IOCTL_USB_LAYER, &layer), 0u);
    EXPECT_EQ(layer, 0u);
    CloseDevice(kType, 0);
    layer = 99;
    EXPECT_EQ(canIoctl(0, 0, DRAVIX_IOCTL_USB_LAYER, &layer), 0u);
    EXPECT_EQ(layer, 0u) << "closed";
}

} // namespace
