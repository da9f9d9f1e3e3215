// The ISO-TP link on the wire: how requests are cut into frames, how
// responses are put together, how the ECU's flow control paces the sender.
#include "UdsTestBench.h"

#include "UdsEngine.h"

#include <gmock/gmock.h>

namespace {

using namespace udstest;
using namespace tarvel;
using ::testing::ElementsAre;

// Each byte equals its own index, so a byte's place in the request shows in the frames; byte 0 is
// overwritten with the service id, e.g. Numbered(8, 0x2E) is 2E 01 02 03 04 05 06 07.
Bytes Numbered(size_t length, uint8_t sid)
{
    Bytes b(length);
    for (size_t i = 0; i < length; ++i)
        b[i] = static_cast<uint8_t>(i);
    b[0] = sid;
    return b;
}

// Sends `request` and waits quietly for the answer.
int Exchange(const Bytes& request)
{
    // Returns 0 when the request is refused, so an empty request (refused, see below) never
    // reaches request[0].
    if (!PrepareUdsRequest(request, static_cast<uint32_t>(request.size())))
        return 0;
    // The request's first byte is passed as the service whose answer is awaited; 1 means an answer
    // came.
    return WaitUdsResponseQuiet(request[0], "test");
}

// ---- Segmentation ---------------------------------------------------------

struct SegmentationCase {
    // Bytes in the request, which Numbered makes with service 2E.
    size_t length;
    // The tester's frames as recorded on the bus, each zero-padded to eight bytes.
    std::vector<Bytes> frames;
    // The length handed to the port for each frame, counting only its control byte(s) and data: a
    // one-byte request is handed as 2 though its frame holds 8.
    std::vector<size_t> handedLengths;
};

void PrintTo(const SegmentationCase& c, std::ostream* os) { *os << "length " << c.length; }

class IsoTpSegmentation : public UdsFixture, public ::testing::WithParamInterface<SegmentationCase> {};

TEST_P(IsoTpSegmentation, RequestGoesOutAsTheseFrames)
{
    const SegmentationCase& c = GetParam();
    const Bytes request = Numbered(c.length, 0x2E);
    // 6E is the positive answer to 2E (service id plus 0x40), so the exchange returns 1.
    ecu.AnswerWith({0x6E});

    ASSERT_EQ(Exchange(request), 1);

    EXPECT_EQ(TesterFrames(), c.frames);
    EXPECT_EQ(port.lengths, c.handedLengths);
    ASSERT_EQ(ecu.requests.size(), 1u);
    EXPECT_EQ(ecu.requests[0], request);
}

// Lengths up to seven fit a single frame whose first byte is the length; from eight on, a first
// frame (10 and the length) carries six bytes and each consecutive frame seven, so 14 goes out as
// 6 + 7 + 1, handed as 8, 8 and 2.
INSTANTIATE_TEST_SUITE_P(
    Lengths, IsoTpSegmentation,
    ::testing::Values(
        SegmentationCase{1, {{0x01, 0x2E, 0, 0, 0, 0, 0, 0}}, {2}},
        SegmentationCase{7, {{0x07, 0x2E, 1, 2, 3, 4, 5, 6}}, {8}},
        SegmentationCase{8, {{0x10, 0x08, 0x2E, 1, 2, 3, 4, 5}, {0x21, 6, 7, 0, 0, 0, 0, 0}}, {8, 3}},
        SegmentationCase{13, {{0x10, 0x0D, 0x2E, 1, 2, 3, 4, 5}, {0x21, 6, 7, 8, 9, 10, 11, 12}}, {8, 8}},
        SegmentationCase{14,
                         {{0x10, 0x0E, 0x2E, 1, 2, 3, 4, 5},
                          {0x21, 6, 7, 8, 9, 10, 11, 12},
                          {0x22, 13, 0, 0, 0, 0, 0, 0}},
                         {8, 8, 2}}),
    [](const ::testing::TestParamInfo<SegmentationCase>& info) {
        return "Length" + std::to_string(info.param.length);
    });

TEST_F(UdsFixture, LongestRequestAnnouncesFffAndWrapsTheSequenceNumber)
{
    const Bytes request = Numbered(4095, 0x36);
    ecu.AnswerWith({0x76});
    ASSERT_EQ(Exchange(request), 1);

    const std::vector<Bytes> frames = TesterFrames();
    ASSERT_EQ(frames.size(), 1u + 585u); // 6 + 584 * 7 + 1 bytes
    // The announced length has twelve bits, the low nibble of byte 0 and all of byte 1, so 4095 is
    // announced as 1F FF, the most a first frame can hold.
    EXPECT_EQ(frames[0][0], 0x1F);
    EXPECT_EQ(frames[0][1], 0xFF);
    for (size_t i = 1; i < frames.size(); ++i)
        ASSERT_EQ(frames[i][0], 0x20 | (i & 0x0F)) << "consecutive frame " << i;
    EXPECT_EQ(frames[15][0], 0x2F);
    EXPECT_EQ(frames[16][0], 0x20);
    // The last frame carries one byte and zero padding.
    EXPECT_EQ(frames.back(), (Bytes{static_cast<uint8_t>(0x20 | (585 & 0x0F)), request.back(), 0, 0, 0, 0, 0, 0}));
    // The last frame is handed as two bytes, its control byte and the one data byte left.
    EXPECT_EQ(port.lengths.back(), 2u);
    // Each frame is handed with a caption; the first frame, the middle consecutive frames and the
    // last one each have their own.
    EXPECT_EQ(port.captions.front(), "发送首帧");
    EXPECT_EQ(port.captions[1], "发送连续帧");
    EXPECT_EQ(port.captions.back(), "发送最后的连续帧");
    ASSERT_EQ(ecu.requests.size(), 1u);
    EXPECT_EQ(ecu.requests[0], request);
}

TEST_F(UdsFixture, RequestLongerThanAFirstFrameCanAnnounceIsRefused)
{
    // 4096 is one more than the twelve-bit length can hold; refused requests leave nothing in
    // flight and nothing on the bus.
    EXPECT_EQ(PrepareUdsRequest(Numbered(4096, 0x36), 4096), 0);
    EXPECT_EQ(PrepareUdsRequest(Bytes{}, 0), 0);
    EXPECT_FALSE(UdsRequestInFlight());
    EXPECT_TRUE(TesterFrames().empty());
}

// ---- Reassembly -----------------------------------------------------------

struct RxFrame {
    Bytes bytes;
    // The frame's DLC; below 8 it cuts the frame short of bytes it lists, which the short-frame
    // cases use.
    uint8_t dlc = 8;
};

struct ReassemblyCase {
    const char* name;
    std::vector<RxFrame> frames;
    // The expected UdsResponse: a single frame's bytes after its control byte up to the DLC,
    // padding included, or every byte of the first and consecutive frames, so a last frame's
    // padding past the announced length stays too.
    Bytes response;
    // The length the taken message's control byte(s) announced.
    uint32_t announced;
    // Flow controls the tester sent; it sends one for each first frame it accepts.
    std::vector<Bytes> testerFlowControls;
};

void PrintTo(const ReassemblyCase& c, std::ostream* os) { *os << c.name; }

class IsoTpReassembly : public UdsFixture, public ::testing::WithParamInterface<ReassemblyCase> {};

TEST_P(IsoTpReassembly, ResponseIsPutTogether)
{
    const ReassemblyCase& c = GetParam();
    // Whatever the request, the ECU answers with the case's frames in order, each with its own
    // DLC.
    ecu.onRequest = [&](const Bytes&) {
        for (const RxFrame& f : c.frames)
            ecu.SendFrame(f.bytes, f.dlc);
    };
    ASSERT_EQ(Exchange({0x22, 0xF1, 0x8A}), 1);
    EXPECT_EQ(UdsResponse, c.response);
    EXPECT_EQ(IsoTpAnnouncedLength(), c.announced);
    EXPECT_EQ(ecu.flowControlsFromTester, c.testerFlowControls);
}

// The tester's flow control: 30 is clear to send, 00 sets no block limit, 05 is the separation
// time in ms.
const Bytes kFc{0x30, 0x00, 0x05, 0, 0, 0, 0, 0};

// Among the cases, 0x14 announces 20 bytes (6 + 7 + 7), and 7F 22 78 is the ECU's negative answer
// asking the tester to keep waiting (response pending).
INSTANTIATE_TEST_SUITE_P(
    Frames, IsoTpReassembly,
    ::testing::Values(
        ReassemblyCase{"SingleFrameKeepsItsPadding", {{{0x03, 0x62, 0xF1, 0x8A}}}, {0x62, 0xF1, 0x8A, 0, 0, 0, 0}, 3, {}},
        ReassemblyCase{"FirstAndConsecutiveFrames",
                       {{{0x10, 0x14, 0x62, 0xF1, 0x8A, 1, 2, 3}},
                        {{0x21, 4, 5, 6, 7, 8, 9, 10}},
                        {{0x22, 11, 12, 13, 14, 15, 16, 17}}},
                       {0x62, 0xF1, 0x8A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
                       20,
                       {kFc}},
        ReassemblyCase{"FirstFrameAnnouncingSixIsIgnored",
                       {{{0x10, 0x06, 0x62, 1, 2, 3, 4, 5}}, {{0x03, 0x62, 0xF1, 0x8A}}},
                       {0x62, 0xF1, 0x8A, 0, 0, 0, 0},
                       3,
                       {}},
        // Seven bytes fit a single frame: a first frame must announce eight or more.
        ReassemblyCase{"FirstFrameAnnouncingSevenIsIgnored",
                       {{{0x10, 0x07, 0x62, 0xF1, 0x8A, 1, 2, 3}},
                        {{0x21, 4, 0, 0, 0, 0, 0, 0}},
                        {{0x03, 0x62, 0xF1, 0x8A}}},
                       {0x62, 0xF1, 0x8A, 0, 0, 0, 0},
                       3,
                       {}},
        ReassemblyCase{"FirstFrameAnnouncingEightIsTaken",
                       {{{0x10, 0x08, 0x62, 0xF1, 0x8A, 1, 2, 3}}, {{0x21, 4, 5, 0, 0, 0, 0, 0}}},
                       {0x62, 0xF1, 0x8A, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0},
                       8,
                       {kFc}},
        ReassemblyCase{"WrongSequenceNumberAbandonsTheMessageAndItsBytes",
                       {{{0x10, 0x14, 0x62, 0xF1, 0x8A, 1, 2, 3}},
                        {{0x21, 4, 5, 6, 7, 8, 9, 10}},
                        {{0x21, 4, 5, 6, 7, 8, 9, 10}},
                        {{0x22, 11, 12, 13, 14, 15, 16, 17}},
                        {{0x04, 0x62, 0xF1, 0x8A, 0x55}}},
                       {0x62, 0xF1, 0x8A, 0x55, 0, 0, 0},
                       4,
                       {kFc}},
        ReassemblyCase{"FramesTooShortForTheirControlBytesAreIgnored",
                       {{{0x03, 0x62, 0x01, 0x02}, 0},
                        {{0x10, 0x14}, 1},
                        {{0x21, 1, 2, 3}, 0},
                        {{0x03, 0x62, 0xF1, 0x8A}, 4}},
                       {0x62, 0xF1, 0x8A},
                       3,
                       {}},
        // Frames whose DLC leaves out bytes the message needs: taking them
        // would shift every later byte, so the message is dropped and the
        // next answer is taken instead.
        ReassemblyCase{"ShortFirstFrameIsIgnored",
                       {{{0x10, 0x14, 0x62, 0xF1, 0x8A, 1}, 6},
                        {{0x21, 4, 5, 6, 7, 8, 9, 10}},
                        {{0x22, 11, 12, 13, 14, 15, 16, 17}},
                        {{0x04, 0x62, 0xF1, 0x8A, 0x55}}},
                       {0x62, 0xF1, 0x8A, 0x55, 0, 0, 0},
                       4,
                       {}},
        ReassemblyCase{"ShortMiddleConsecutiveFrameAbandonsTheMessage",
                       {{{0x10, 0x14, 0x62, 0xF1, 0x8A, 1, 2, 3}},
                        {{0x21, 4, 5, 6, 7}, 5},
                        {{0x22, 11, 12, 13, 14, 15, 16, 17}},
                        {{0x23, 18, 19, 20, 0, 0, 0, 0}},
                        {{0x04, 0x62, 0xF1, 0x8A, 0x55}}},
                       {0x62, 0xF1, 0x8A, 0x55, 0, 0, 0},
                       4,
                       {kFc}},
        ReassemblyCase{"LastConsecutiveFrameShortOfTheAnnouncedLengthAbandonsTheMessage",
                       {{{0x10, 0x0A, 0x62, 0xF1, 0x8A, 1, 2, 3}}, {{0x21, 4, 5}, 3}, {{0x04, 0x62, 0xF1, 0x8A, 0x55}}},
                       {0x62, 0xF1, 0x8A, 0x55, 0, 0, 0},
                       4,
                       {kFc}},
        ReassemblyCase{"LastConsecutiveFrameCarryingJustWhatIsLeftIsTaken",
                       {{{0x10, 0x0A, 0x62, 0xF1, 0x8A, 1, 2, 3}}, {{0x21, 4, 5, 6, 7}, 5}},
                       {0x62, 0xF1, 0x8A, 1, 2, 3, 4, 5, 6, 7},
                       10,
                       {kFc}},
        ReassemblyCase{"PendingAnswerIsReplacedByTheResponseInTheSameStep",
                       {{{0x03, 0x7F, 0x22, 0x78}}, {{0x05, 0x62, 0xF1, 0x8A, 0x41, 0x42}}},
                       {0x62, 0xF1, 0x8A, 0x41, 0x42, 0, 0},
                       5,
                       {}},
        ReassemblyCase{"PendingAfterACompleteResponseIsIgnored",
                       {{{0x03, 0x62, 0xF1, 0x8A}}, {{0x03, 0x7F, 0x22, 0x78}}},
                       {0x62, 0xF1, 0x8A, 0, 0, 0, 0},
                       3,
                       {}},
        // A single frame is never answered with a flow control.
        ReassemblyCase{"OtherFrameAfterACompleteResponseGetsNoFlowControl",
                       {{{0x03, 0x62, 0xF1, 0x8A}}, {{0x02, 0x51, 0x01}}},
                       {0x62, 0xF1, 0x8A, 0, 0, 0, 0},
                       3,
                       {}},
        ReassemblyCase{"SingleFrameWithoutLengthIsIgnored",
                       {{{0x00, 0x62, 0xF1, 0x8A, 0x11}}, {{0x03, 0x62, 0xF1, 0x8A}}},
                       {0x62, 0xF1, 0x8A, 0, 0, 0, 0},
                       3,
                       {}},
        ReassemblyCase{"SingleFrameAnnouncingMoreThanItCarriesIsIgnored",
                       {{{0x05, 0x62, 0xF1, 0x8A, 0x11}, 5},
                        {{0x08, 0x62, 0xF1, 0x8A, 1, 2, 3, 4}},
                        {{0x04, 0x62, 0xF1, 0x8A, 0x22}, 5}},
                       {0x62, 0xF1, 0x8A, 0x22},
                       4,
                       {}},
        ReassemblyCase{"SingleFrameDuringAReceptionReplacesIt",
                       {{{0x10, 0x14, 0x62, 0xF1, 0x8A, 1, 2, 3}},
                        {{0x21, 4, 5, 6, 7, 8, 9, 10}},
                        {{0x04, 0x62, 0xF1, 0x8A, 0x55}},
                        {{0x22, 11, 12, 13, 14, 15, 16, 17}}},
                       {0x62, 0xF1, 0x8A, 0x55, 0, 0, 0},
                       4,
                       {kFc}},
        ReassemblyCase{"FirstFrameDuringAReceptionReplacesIt",
                       {{{0x10, 0x14, 0x62, 0xF1, 0x8A, 1, 2, 3}},
                        {{0x21, 4, 5, 6, 7, 8, 9, 10}},
                        {{0x10, 0x0A, 0x62, 0xF1, 0x8A, 7, 7, 7}},
                        {{0x21, 8, 8, 8, 8, 0, 0, 0}}},
                       {0x62, 0xF1, 0x8A, 7, 7, 7, 8, 8, 8, 8, 0, 0, 0},
                       10,
                       {kFc, kFc}}),
    [](const ::testing::TestParamInfo<ReassemblyCase>& info) { return std::string(info.param.name); });

TEST_F(UdsFixture, SequenceNumberWrapsFromFifteenToZeroOnReception)
{
    // 128 bytes take the first frame's six and 18 consecutive frames (6 + 17 * 7 = 125, then 3
    // more), so sequence numbers run 1 to 15, then 0, 1 and 2.
    Bytes message = Numbered(128, 0x62);
    ecu.AnswerWith(message);
    ASSERT_EQ(Exchange({0x22, 0x01, 0x02}), 1); // the answer echoes identifier 01 02
    // The last frame's four padding bytes are kept, so the response holds 132 bytes.
    ASSERT_EQ(UdsResponse.size(), 6u + 18u * 7u);
    EXPECT_EQ(Bytes(UdsResponse.begin(), UdsResponse.begin() + 128), message);
    EXPECT_EQ(IsoTpAnnouncedLength(), 128u);
}

TEST_F(UdsFixture, ProgrammingSessionAnswerIsTakenOnceUntilTheFlagIsCleared)
{
    // 50 02 is the positive answer to 10 02, the programming session, after which
    // ProgrammingSessionSeen is 1.
    ecu.AnswerWith({0x50, 0x02});
    ASSERT_EQ(Exchange({0x10, 0x02}), 1);
    EXPECT_EQ(ProgrammingSessionSeen.load(), 1u);

    EXPECT_EQ(Exchange({0x10, 0x02}), 0) << "a second 50 02 is dropped";

    // Clearing the flag lets the next 50 02 be taken again.
    ProgrammingSessionSeen = 0;
    EXPECT_EQ(Exchange({0x10, 0x02}), 1);
}

TEST_F(UdsFixture, ConsecutiveFrameStartingFiftyTwoIsPlainData)
{
    // With the flag set, an answer starting 50 02 is dropped as above; here those bytes sit inside
    // a consecutive frame and must stay data.
    ProgrammingSessionSeen = 1;
    // The first consecutive frame carries 50 02 in bytes 1 and 2.
    const Bytes message{0x62, 0x01, 0x02, 0x03, 0x04, 0x05, 0x50, 0x02, 0x09, 0x0A};
    ecu.AnswerWith(message);
    ASSERT_EQ(Exchange({0x22, 0x01, 0x02}), 1);
    EXPECT_EQ(Bytes(UdsResponse.begin(), UdsResponse.begin() + 10), message);
}

TEST_F(UdsFixture, RemoteFrameOnTheResponseIdentifierIsNoAnswer)
{
    // A remote frame on the response identifier comes first and carries no data; the tester
    // neither takes it as the answer nor answers it with a flow control.
    ecu.onRequest = [&](const Bytes&) {
        sim::CanFrame remote;
        remote.id = kUdsResponseCanId;
        remote.extended = true;
        remote.remote = true;
        remote.dlc = 8;
        ecuNode->Send(remote);
        ecu.SendEcuMessage({0x50, 0x03});
    };
    ASSERT_EQ(Exchange({0x10, 0x03}), 1);
    EXPECT_EQ(UdsResponse, (Bytes{0x50, 0x03, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(ecu.flowControlsFromTester.empty());
}

TEST_F(UdsFixture, ReceiveTraceKeepsTheLastDataFrame)
{
    ecu.AnswerWith({0x62, 0xF1, 0x8A, 0x41});
    // With the trace device type set to 3, the received frame's text, tagged <0x3: 0>, lands in
    // LastRxFrameText.
    RxTraceDeviceType = 3;
    ASSERT_EQ(Exchange({0x22, 0xF1, 0x8A}), 1);
    EXPECT_THAT(LastRxFrameText, ::testing::StartsWith("<0x3: 0>接收到数据帧： 时间标识:"));
    EXPECT_THAT(LastRxFrameText,
                ::testing::EndsWith("帧ID:18daf90b 帧格式:数据帧 帧类型:扩展帧 04 62 f1 8a 41 00 00 00 "));
    // Set back to 0 so later tests do not trace.
    RxTraceDeviceType = 0;
}

// ---- The ECU's flow control -----------------------------------------------

// Times (ms) of the tester's frames on the bus.
std::vector<uint64_t> TesterFrameTimesMs(const sim::CanBus& bus)
{
    // Frames on the request identifier, their microsecond stamps cut to whole milliseconds.
    std::vector<uint64_t> t;
    for (const sim::CanFrame& f : bus.Recorded())
        if (f.id == kUdsRequestCanId)
            t.push_back(f.timeUs / 1000);
    return t;
}

TEST_F(UdsFixture, StminPacesTheConsecutiveFrames)
{
    // Each entry is a time in ms and the flow control the ECU sends; STmin 0x14 asks for 20 ms
    // between consecutive frames. 30 bytes go as a first frame and four consecutive frames (6 + 7
    // + 7 + 7 + 3).
    ecu.flowControl = {{0, {0x30, 0x00, 0x14}}};
    ecu.AnswerWith({0x6E});
    const uint64_t start = NowMs();
    ASSERT_EQ(Exchange(Numbered(30, 0x2E)), 1);
    const std::vector<uint64_t> t = TesterFrameTimesMs(*bus);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0], start);
    EXPECT_GE(t[1] - t[0], 40u) << "the flow control pause and the timer";
    EXPECT_LE(t[1] - t[0], 42u);
    for (size_t i = 2; i < t.size(); ++i) {
        // Gaps of 20 ms from STmin, at most 1 ms late.
        EXPECT_GE(t[i] - t[i - 1], 20u);
        EXPECT_LE(t[i] - t[i - 1], 21u);
    }
}

TEST_F(UdsFixture, BlockSizeOfTheEcuPausesTheSenderUntilItsNextFlowControl)
{
    // 40 bytes: first frame and five consecutive frames, in blocks of two;
    // the ECU allows each next block 200 ms after the last one.
    ecu.flowControl = {{0, {0x30, 0x02, 0x00}}};
    ecu.blockFlowControl = {{200, {0x30, 0x02, 0x00}}};
    ecu.AnswerWith({0x6E});
    const Bytes request = Numbered(40, 0x2E);
    ASSERT_EQ(Exchange(request), 1);
    ASSERT_EQ(ecu.requests.size(), 1u);
    EXPECT_EQ(ecu.requests[0], request);
    EXPECT_EQ(ecu.unpermittedFrames, 0);
    // Three flow controls: one after the first frame, then one after each full block of two,
    // before the third and the fifth consecutive frame.
    EXPECT_EQ(ecu.flowControlsSent, 3);
    const std::vector<uint64_t> t = TesterFrameTimesMs(*bus);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_GE(t[3] - t[2], 200u) << "the third frame waits for the second flow control";
    EXPECT_GE(t[5] - t[4], 200u);
}

TEST_F(UdsFixture, FlowControlWaitKeepsTheSenderWaiting)
{
    // Two waits (31) come before the clear to send (30), so the first consecutive frame leaves at
    // least 2000 ms after the first frame; 20 bytes take a first frame and two consecutive frames.
    ecu.flowControl = {{0, {0x31}}, {1000, {0x31}}, {2000, {0x30, 0x00, 0x00}}};
    ecu.AnswerWith({0x6E});
    const Bytes request = Numbered(20, 0x2E);
    ASSERT_EQ(Exchange(request), 1);
    const std::vector<uint64_t> t = TesterFrameTimesMs(*bus);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_GE(t[1] - t[0], 2000u);
    EXPECT_EQ(ecu.requests.at(0), request);
}

TEST_F(UdsFixture, OverflowDropsTheRequestAndEndsTheWaitAtOnce)
{
    // 32 is the flow control's overflow: the receiver cannot take the message.
    ecu.flowControl = {{0, {0x32}}};
    ecu.AnswerWith({0x6E});
    const uint64_t start = NowMs();
    EXPECT_EQ(Exchange(Numbered(20, 0x2E)), 0);
    EXPECT_EQ(TesterFrames().size(), 1u) << "only the first frame";
    EXPECT_TRUE(ecu.requests.empty());
    EXPECT_LE(NowMs() - start, 2u) << "no waiting out the response time";
    // The sender's state goes back to 0 with the request dropped.
    EXPECT_EQ(IsoTpTxState(), 0u);
}

// ---- Transmit failures ----------------------------------------------------

TEST_F(UdsFixture, FailedFirstFrameGoesAgainUnchanged)
{
    int firstFrames = 0;
    // Only the first try at a first frame fails: high nibble 1 marks a first frame, and the
    // counter is 0 only then; it counts the retry too, hence 2 below.
    port.failIf = [&](const Bytes& b) { return (b[0] >> 4) == 1 && firstFrames++ == 0; };
    ecu.AnswerWith({0x6E});
    const Bytes request = Numbered(20, 0x2E);
    ASSERT_EQ(Exchange(request), 1);
    EXPECT_EQ(firstFrames, 2);
    const std::vector<Bytes> frames = TesterFrames();
    // The failed try never reached the bus: a first frame and two consecutive frames (6 + 7 + 7 =
    // 20).
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], (Bytes{0x10, 20, 0x2E, 1, 2, 3, 4, 5}));
    ASSERT_EQ(ecu.requests.size(), 1u);
    EXPECT_EQ(ecu.requests[0], request);
}

TEST_F(UdsFixture, FailedConsecutiveFrameDropsTheRequest)
{
    // Fails the second consecutive frame (sequence number 2) each time it is tried.
    port.failIf = [](const Bytes& b) { return b[0] == 0x22; };
    ecu.AnswerWith({0x6E});
    EXPECT_EQ(Exchange(Numbered(30, 0x2E)), 0);
    const std::vector<Bytes> frames = TesterFrames();
    ASSERT_EQ(frames.size(), 2u) << "first frame and the first consecutive frame, nothing after the failure";
    EXPECT_EQ(frames[0][0], 0x10);
    EXPECT_EQ(frames[1][0], 0x21);
    EXPECT_TRUE(ecu.requests.empty());
    EXPECT_EQ(IsoTpTxState(), 0u);
}

// An adapter that refuses every frame (bus off, cable out): the frame is
// retried about once a millisecond, not in a tight loop, until the response
// wait gives up with its box.
TEST_F(UdsFixture, AdapterThatNeverSendsIsRetriedPacedUntilTheTimeOut)
{
    int attempts = 0;
    port.failIf = [&](const Bytes&) {
        // Way past one try per millisecond: end the wait so the test reports
        // the spinning instead of hanging in it.
        if (++attempts == 20000)
            clock.Advance(10 * 1000 * 1000);
        return true;
    };
    const uint64_t start = NowMs();
    EXPECT_EQ(UdsDiagnosticSessionControl(0x03), 0);
    // The wait gives up after 3.5 s of virtual time; about one try per millisecond gives the 3000
    // to 3600 attempts checked next.
    EXPECT_GE(NowMs() - start, 3500u);
    EXPECT_LE(NowMs() - start, 3502u);
    EXPECT_GE(attempts, 3000);
    EXPECT_LE(attempts, 3600);
    ASSERT_EQ(prompter.Count(), 1u);
    EXPECT_EQ(prompter.Boxes()[0].text, "Service timeout");
    EXPECT_EQ(prompter.Boxes()[0].caption, "UDS Diagnostic Session Control (0x10)");
}

TEST_F(UdsFixture, FailedSingleFrameGoesAgain)
{
    int tries = 0;
    // The first two tries fail and the third goes out; the failed ones never reach the bus, so one
    // frame is recorded.
    port.failIf = [&](const Bytes&) { return tries++ < 2; };
    ecu.AnswerWith({0x50, 0x03});
    ASSERT_EQ(Exchange({0x10, 0x03}), 1);
    EXPECT_THAT(TesterFrames(), ElementsAre(Bytes{0x02, 0x10, 0x03, 0, 0, 0, 0, 0}));
}

} // namespace

