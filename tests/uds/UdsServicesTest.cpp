// The service calls against a scripted ECU: request bytes, positive results
// and out-parameters, DTC reads, negative responses and the unlock key.
#include "UdsTestBench.h"

#include "SecurityAccessKey.h"
#include "UdsServices.h"

#include <gmock/gmock.h>

namespace {

using namespace udstest;
using namespace tarvel;
using ::testing::ElementsAre;

// ---- Request bytes and positive answers -----------------------------------

struct ServiceCase {
    const char* name;
    // The wrapped service call gets an empty buffer for out-parameters and returns the service
    // result cast to long, so services with different return types compare against one result
    // field.
    std::function<long(Bytes& out)> call;
    Bytes request;
    // Scripted ECU answer, registered before the call so it is ready when the single request
    // arrives.
    Bytes response;
    long result;
    Bytes out; // expected out-parameter (empty: none)
};

// Lets gtest print a case by its name in failure messages; without it the struct, which holds a
// std::function, is printed as raw bytes.
void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

// UdsFixture supplies the scripted ecu and the prompter that records message boxes; the parameter
// supplies one service case.
class UdsServiceCall : public UdsFixture, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(UdsServiceCall, SendsTheRequestAndTakesThePositiveAnswer)
{
    // The case is taken by reference because GetParam keeps the parameter alive for the whole
    // test.
    const ServiceCase& c = GetParam();
    ecu.AnswerWith(c.response);
    Bytes out;
    EXPECT_EQ(c.call(out), c.result);
    // ASSERT rather than EXPECT, so requests[0] is never read when nothing was sent; exactly one
    // request also means the service sent no retry or follow-up.
    ASSERT_EQ(ecu.requests.size(), 1u);
    EXPECT_EQ(ecu.requests[0], c.request);
    // Out-parameter cases expect a fixed size with zero fill, e.g. ReadByIdQuiet answering one
    // data byte 0x05 yields {0x05, 0, 0, 0}, while the plain ReadById case gets exactly the four
    // data bytes.
    EXPECT_EQ(out, c.out);
    // A positive answer must raise no message box at all.
    EXPECT_EQ(prompter.Count(), 0u);
}

// Four-byte vectors for the routine controls that take arrays; RoutineControl13 sends five header
// bytes plus both vectors, 5 + 4 + 4 = 13 bytes.
const Bytes k4a{0xA1, 0xA2, 0xA3, 0xA4};
const Bytes k4b{0xB1, 0xB2, 0xB3, 0xB4};

// Each positive answer is the service identifier plus 0x40 (0x10 to 0x50, 0x85 to 0xC5), as UDS
// defines. Data is read after the echoed header: ReadById takes bytes from index 3 (after 62 F1
// 8A), RoutineControl from index 4 (after 71 03 FF 01), giving {0x99, 0x98, 0}.
INSTANTIATE_TEST_SUITE_P(
    Calls, UdsServiceCall,
    ::testing::Values(
        ServiceCase{"DiagnosticSessionControl", [](Bytes&) { return long(UdsDiagnosticSessionControl(0x03)); },
                    {0x10, 0x03}, {0x50, 0x03}, 1, {}},
        ServiceCase{"EcuReset", [](Bytes&) { return long(UdsEcuReset()); }, {0x11, 0x01}, {0x51, 0x01}, 1, {}},
        ServiceCase{"ClearDtc", [](Bytes&) { return long(UdsClearDtc()); }, {0x14, 0xFF, 0xFF, 0xFF}, {0x54}, 1,
                    {}},
        ServiceCase{"ReadByIdOutFromByteThree", [](Bytes& out) { return long(UdsReadById(0xF18A, out)); },
                    {0x22, 0xF1, 0x8A}, {0x62, 0xF1, 0x8A, 0x41, 0x42, 0x43, 0x44}, 1, {0x41, 0x42, 0x43, 0x44}},
        ServiceCase{"ReadByIdQuiet", [](Bytes& out) { return long(UdsReadByIdQuiet(0x0123, out)); },
                    {0x22, 0x01, 0x23}, {0x62, 0x01, 0x23, 0x05}, 1, {0x05, 0, 0, 0}},
        ServiceCase{"CommunicationControl", [](Bytes&) { return long(UdsCommunicationControl(0x03, 0x01)); },
                    {0x28, 0x03, 0x01}, {0x68, 0x03}, 1, {}},
        ServiceCase{"WriteById", [](Bytes&) { return long(UdsWriteById(0x0094, {0x01, 0x02})); },
                    {0x2E, 0x00, 0x94, 0x01, 0x02}, {0x6E, 0x00, 0x94}, 1, {}},
        ServiceCase{"IoControl3", [](Bytes&) { return long(UdsIoControlById3(0x4A01, 0x00)); },
                    {0x2F, 0x4A, 0x01, 0x00}, {0x6F, 0x4A, 0x01, 0x00}, 1, {}},
        ServiceCase{"IoControl3Quiet", [](Bytes&) { return long(UdsIoControlById3Quiet(0x0005, 0x00)); },
                    {0x2F, 0x00, 0x05, 0x00}, {0x6F, 0x00, 0x05, 0x00}, 1, {}},
        // Control parameter comes before the states on the wire, last in the arguments.
        ServiceCase{"IoControl5ParameterBeforeStates",
                    [](Bytes&) { return long(UdsIoControlById5(0x4A02, 0x11, 0x22, 0x03)); },
                    {0x2F, 0x4A, 0x02, 0x03, 0x11, 0x22}, {0x6F, 0x4A, 0x02}, 1, {}},
        ServiceCase{"IoControl6ParameterBeforeStates",
                    [](Bytes&) { return long(UdsIoControlById6(0x4A03, 0x11, 0x22, 0x33, 0x03)); },
                    {0x2F, 0x4A, 0x03, 0x03, 0x11, 0x22, 0x33}, {0x6F, 0x4A, 0x03}, 1, {}},
        ServiceCase{"IoControl6NoCheck",
                    [](Bytes&) { return long(UdsIoControlById6NoCheck(0x4A03, 0x11, 0x22, 0x33, 0x03)); },
                    {0x2F, 0x4A, 0x03, 0x03, 0x11, 0x22, 0x33}, {0x6F, 0x4A, 0x03}, 1, {}},
        // Sub-function goes before the routine identifier, last in the arguments.
        ServiceCase{"RoutineControlSubFunctionFirstOutFromByteFour",
                    [](Bytes& out) { return long(UdsRoutineControl(0xFF01, 0x03, out)); },
                    {0x31, 0x03, 0xFF, 0x01}, {0x71, 0x03, 0xFF, 0x01, 0x99, 0x98}, 1, {0x99, 0x98, 0}},
        ServiceCase{"RoutineControl13",
                    [](Bytes& out) { return long(UdsRoutineControl13(0xC0, 0x01, 0x02, k4a, k4b, out)); },
                    {0x31, 0x01, 0xC0, 0x01, 0x02, 0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4},
                    {0x71, 0x01, 0xC0, 0x01, 0x07}, 1, {0x07, 0, 0}},
        ServiceCase{"RoutineControl8",
                    [](Bytes& out) { return long(UdsRoutineControl8(0xC0, 0x02, k4a, out)); },
                    {0x31, 0x01, 0xC0, 0x02, 0xA1, 0xA2, 0xA3, 0xA4}, {0x71, 0x01, 0xC0, 0x02}, 1, {0, 0, 0}},
        ServiceCase{"RoutineControl8Var",
                    [](Bytes& out) { return long(UdsRoutineControl8Var(0x02, 0xC0, 0x03, k4b, out)); },
                    {0x31, 0x02, 0xC0, 0x03, 0xB1, 0xB2, 0xB3, 0xB4}, {0x71, 0x02, 0xC0, 0x03, 0x55}, 1,
                    {0x55, 0, 0}},
        ServiceCase{"RoutineControl4", [](Bytes& out) { return long(UdsRoutineControl4(0x01, 0xC0, 0x04, out)); },
                    {0x31, 0x01, 0xC0, 0x04}, {0x71, 0x01, 0xC0, 0x04, 0x01, 0x02}, 1, {0x01, 0x02, 0}},
        ServiceCase{"RoutineControl7",
                    [](Bytes&) { return long(UdsRoutineControl7(0x01, 0xC0, 0x05, 0x0A, 0x0B, 0x0C)); },
                    {0x31, 0x01, 0xC0, 0x05, 0x0A, 0x0B, 0x0C}, {0x71, 0x01, 0xC0, 0x05}, 1, {}},
        ServiceCase{"RoutineControl7WordHighByteFirst",
                    [](Bytes&) { return long(UdsRoutineControl7Word(0x01, 0xC0, 0x0A, 0x00, 0x0258)); },
                    {0x31, 0x01, 0xC0, 0x0A, 0x00, 0x02, 0x58}, {0x71, 0x01, 0xC0, 0x0A}, 1, {}},
        ServiceCase{"RoutineControl5", [](Bytes&) { return long(UdsRoutineControl5(0x01, 0xC0, 0x06, 0x01)); },
                    {0x31, 0x01, 0xC0, 0x06, 0x01}, {0x71, 0x01, 0xC0, 0x06}, 1, {}},
        ServiceCase{"RequestDownloadReturnsMaxBlockLength",
                    [](Bytes&) {
                        // 0x44 says four address bytes and four size bytes follow; the answer 74
                        // 20 04 02 announces a two-byte max block length, read high byte first as
                        // 0x0402, which becomes the return value instead of 1.
                        return long(UdsRequestDownload(0x00010000, 0x2000, {0x00, 0x01, 0x00, 0x00},
                                                       {0x00, 0x00, 0x20, 0x00}));
                    },
                    {0x34, 0x00, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00}, {0x74, 0x20, 0x04, 0x02},
                    0x0402, {}},
        ServiceCase{"TransferDataSendsTheFirstNBytes",
                    [](Bytes&) { return long(UdsTransferData(3, 0x01, {0xD0, 0xD1, 0xD2, 0xD3})); },
                    {0x36, 0x01, 0xD0, 0xD1, 0xD2}, {0x76, 0x01}, 1, {}},
        ServiceCase{"RequestTransferExit", [](Bytes&) { return long(UdsRequestTransferExit()); }, {0x37}, {0x77},
                    1, {}},
        ServiceCase{"TesterPresent", [](Bytes&) { return long(UdsTesterPresent()); }, {0x3E, 0x00},
                    {0x7E, 0x00}, 1, {}},
        ServiceCase{"ControlDtcSetting", [](Bytes&) { return long(UdsControlDtcSetting(0x02)); }, {0x85, 0x02},
                    {0xC5, 0x02}, 1, {}}),
    [](const ::testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

// Besides returning the max block length, RequestDownload stores it and the numeric address and
// size arguments in atomics that later code can read. The byte vectors {0, 0, 0x10, 0} and {0, 0,
// 0, 0x20} carry the same values as 0x1000 and 0x20.
TEST_F(UdsFixture, RequestDownloadKeepsTheMaxBlockLength)
{
    ecu.AnswerWith({0x74, 0x20, 0x01, 0x02});
    EXPECT_EQ(UdsRequestDownload(0x1000, 0x20, {0, 0, 0x10, 0}, {0, 0, 0, 0x20}), 0x0102u);
    EXPECT_EQ(DownloadMaxBlockLength.load(), 0x0102u);
    EXPECT_EQ(DownloadRequestAddress.load(), 0x1000u);
    EXPECT_EQ(DownloadRequestSize.load(), 0x20u);
}

TEST_F(UdsFixture, ControlDtcSettingWaitsThroughItsOwnPendingAnswer)
{
    // Both answers are sent from inside the request hook. 7F 85 78 is the response-pending code,
    // so the service must keep waiting instead of failing, and then accept the positive C5 02 sent
    // after a delay of 500.
    ecu.onRequest = [&](const Bytes&) {
        ecu.SendEcuMessage({0x7F, 0x85, 0x78});
        ecu.SendMessageIn(500, {0xC5, 0x02});
    };
    EXPECT_EQ(UdsControlDtcSetting(0x02), 1);
    // The pending answer must not be reported as a negative response.
    EXPECT_EQ(prompter.Count(), 0u);
}

// ---- Negative answers and short answers -----------------------------------

struct FailureCase {
    const char* name;
    std::function<long()> call;
    Bytes response;
    long result;
    // Texts of every box shown, in order; empty means the failure is silent.
    std::vector<std::string> boxTexts;
    // Zero means the service rejects its arguments before anything reaches the ECU.
    size_t requestsSent;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class UdsServiceFailure : public UdsFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UdsServiceFailure, FailsClearly)
{
    const FailureCase& c = GetParam();
    // An empty response leaves the ECU silent, which exercises the timeout path.
    if (!c.response.empty())
        ecu.AnswerWith(c.response);
    EXPECT_EQ(c.call(), c.result);
    std::vector<std::string> texts;
    // Only the texts are compared here; captions are covered by the timeout caption suite below.
    for (const auto& box : prompter.Boxes())
        texts.push_back(box.text);
    EXPECT_EQ(texts, c.boxTexts);
    // Checks that failing services do not retry and that argument checks stop the request from
    // being sent.
    EXPECT_EQ(ecu.requests.size(), c.requestsSent);
}

// The prefix ends with a colon and no space, so the code name follows directly; a code without a
// name yields the bare prefix.
const std::string kNrc = "The following negative response code received:";

// The first case returns -1 if the buffer was changed, so a negative answer must leave the
// out-parameter untouched. Quiet and NoCheck variants fail with no box, whether the answer is
// negative or missing. A reply for the wrong service (50 instead of 51) counts as a timeout. A
// seed answer needs six bytes (two header bytes plus four seed bytes), so 67 01 11 and the
// five-byte level 3 answer both time out without sending a key. DtcCount reports failure as 255,
// not 0. Counts larger than the data, negative counts, security levels without constants and
// three-byte routine vectors all send nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, UdsServiceFailure,
    ::testing::Values(
        FailureCase{"NegativeReadShowsTheCodeName",
                    [] { Bytes o{9}; long r = UdsReadById(0x0100, o); return o == Bytes{9} ? r : -1; },
                    {0x7F, 0x22, 0x31}, 0, {kNrc + "DCM_E_REQUESTOUTOFRANGE"}, 1},
        FailureCase{"NegativeQuietReadShowsNothing",
                    [] { Bytes o; return long(UdsReadByIdQuiet(0x0100, o)); }, {0x7F, 0x22, 0x31}, 0, {}, 1},
        FailureCase{"NegativeQuietIoControlShowsNothing", [] { return long(UdsIoControlById3Quiet(0x0005, 0)); },
                    {0x7F, 0x2F, 0x22}, 0, {}, 1},
        FailureCase{"UnansweredQuietIoControlShowsNothing", [] { return long(UdsIoControlById3Quiet(0x0005, 0)); },
                    {}, 0, {}, 1},
        FailureCase{"NoCheckIoControlShowsNothing",
                    [] { return long(UdsIoControlById6NoCheck(0x4A03, 1, 2, 3, 3)); }, {0x7F, 0x2F, 0x22}, 0, {}, 1},
        FailureCase{"RoutineControl8VarShowsNothing",
                    [] { Bytes o; return long(UdsRoutineControl8Var(1, 2, 3, {1, 2, 3, 4}, o)); },
                    {0x7F, 0x31, 0x22}, 0, {}, 1},
        FailureCase{"RoutineControl7WordShowsNothing",
                    [] { return long(UdsRoutineControl7Word(1, 0xC0, 0x0A, 0, 5)); }, {0x7F, 0x31, 0x22}, 0, {}, 1},
        // Another service's answer is no answer, and no negative response.
        FailureCase{"AnotherServicesAnswerIsNoAnswer", [] { return long(UdsEcuReset()); },
                    {0x50, 0x01, 0x83}, 0, {"Service timeout"}, 1},
        FailureCase{"SeedTooShortSendsNoKeyAndShowsTheBox", [] { return long(UdsSecurityAccess()); },
                    {0x67, 0x01, 0x11}, 0, {"Service timeout"}, 1},
        FailureCase{"FiveByteSeedAnswerIsTooShortAtLevel3", [] { return long(UdsSecurityAccessLevel(3)); },
                    {0x67, 0x09, 0x11, 0x22, 0x33}, 0, {"Service timeout"}, 1},
        FailureCase{"DownloadAnswerWithoutBlockLength",
                    [] { return long(UdsRequestDownload(0, 0, {0, 0, 0, 0}, {0, 0, 0, 1})); }, {0x74, 0x20}, 0, {}, 1},
        FailureCase{"DtcCountTooShort", [] { return long(UdsReadDtcCount(0xFF)); }, {0x59, 0x01, 0xFF, 0x01}, 255,
                    {}, 1},
        FailureCase{"ReadByIdWithoutItsHeader", [] { Bytes o; return long(UdsReadById(0x0100, o)); },
                    {0x62, 0x01}, 0, {}, 1},
        FailureCase{"TransferDataCountBeyondItsData",
                    [] { return long(UdsTransferData(5, 1, {1, 2, 3, 4})); }, {0x76, 0x01}, 0, {}, 0},
        FailureCase{"TransferDataNegativeCount", [] { return long(UdsTransferData(-1, 1, {1, 2})); }, {0x76}, 0, {},
                    0},
        FailureCase{"UnknownSecurityLevelSendsNothing", [] { return long(UdsSecurityAccessLevel(1)); },
                    {0x67, 0x01, 1, 2, 3, 4}, 0, {}, 0},
        FailureCase{"ShortRoutineVectorSendsNothing",
                    [] { Bytes o; return long(UdsRoutineControl8(1, 2, {1, 2, 3}, o)); }, {0x71}, 0, {}, 0}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// ---- DTC reads ------------------------------------------------------------

TEST_F(UdsFixture, DtcCountReadsBytesFourAndFive)
{
    // Byte 3 is skipped and the count is bytes 4 and 5 taken high byte first: 0x00, 0x03 gives 3.
    // The request is 19 01 with the status mask 0xFF.
    ecu.AnswerWith({0x59, 0x01, 0xFF, 0x01, 0x00, 0x03});
    EXPECT_EQ(UdsReadDtcCount(0xFF), 3);
    EXPECT_THAT(ecu.requests, ElementsAre(Bytes{0x19, 0x01, 0xFF}));
}

TEST_F(UdsFixture, DtcCountNegativeShowsTheBoxAndGivesNoCount)
{
    ecu.AnswerWith({0x7F, 0x19, 0x31});
    // 255 is the failure value for the count, so a real count of 255 cannot be told apart from a
    // failure.
    EXPECT_EQ(UdsReadDtcCount(0xFF), 255);
    ASSERT_EQ(prompter.Count(), 1u);
    EXPECT_EQ(prompter.Boxes()[0].text, kNrc + "DCM_E_REQUESTOUTOFRANGE");
}

// An answer with only 7F and the service byte carries no code to name, so the service asks whether
// the application was downloaded instead of showing a negative-response box.
TEST_F(UdsFixture, TwoByteAnswerAsksWhetherTheApplicationIsThere)
{
    // The single frame is padded to 7 bytes; its announced length is 2.
    ecu.AnswerWith({0x7F, 0x19});
    EXPECT_EQ(UdsReadDtcCount(0xFF), 255);
    ASSERT_EQ(prompter.Count(), 1u) << "no negative-response box for a two-byte answer";
    // The expected text ends with a full-width exclamation mark and must match byte for byte.
    EXPECT_EQ(prompter.Boxes()[0].text, "Check to see if the application has been downloaded！");
    EXPECT_EQ(prompter.Boxes()[0].caption, "Prompt");

    // Clearing the prompter between halves keeps the count check for ReadDtcByStatus independent
    // of the first box.
    prompter.Clear();
    ecu.AnswerWith({0x59, 0x02});
    // A two-byte list answer returns an empty string, and it also shows the Prompt box.
    EXPECT_EQ(UdsReadDtcByStatus(0xFF), "");
    ASSERT_EQ(prompter.Count(), 1u);
    EXPECT_EQ(prompter.Boxes()[0].caption, "Prompt");
}

TEST_F(UdsFixture, DtcListWithNoRecordSaysNoFault)
{
    ecu.AnswerWith({0x59, 0x02, 0xFF});
    // No records after the mask byte gives this exact string, including the leading space and the
    // full-width semicolon.
    EXPECT_EQ(UdsReadDtcByStatus(0xFF), " ；No Fault");
}

TEST_F(UdsFixture, DtcListTakesOnlyTheRecordsInsideTheAnnouncedLength)
{
    // 15 bytes announced, 20 arrive (the last frame's padding would be a
    // fourth record of zeros).
    ecu.AnswerWith({0x59, 0x02, 0xFF, 0xC1, 0x23, 0x45, 0x08, 0x00, 0x01, 0x02, 0x09, 0x12, 0x34, 0x56, 0x2F});
    // Each record is three DTC bytes and one status byte, printed as hex without leading zeros (00
    // 01 02 becomes 0x102). Status 0x08 adds the history word and 0x09 the current word, 0x2F adds
    // none, and every record ends with **.
    EXPECT_EQ(UdsReadDtcByStatus(0xFF), "0xC12345；History Fault**0x102；Current Fault**0x123456**");
}

struct DtcWordCase {
    // Index into the status words; values outside the known languages fall back to English, as the
    // 7 and -1 cases expect.
    int language;
    std::string expected;
};

// Prints only the language, because the expected strings hold non-ASCII text.
void PrintTo(const DtcWordCase& c, std::ostream* os) { *os << "language " << c.language; }

class UdsDtcWords : public UdsFixture, public ::testing::WithParamInterface<DtcWordCase> {};

TEST_P(UdsDtcWords, StatusWordsFollowTheLanguage)
{
    // LanguageIndex is a global, set before the read so the status words are chosen from it.
    LanguageIndex = GetParam().language;
    // Three records with status 0x08, 0x09 and 0x01; the last gets no word in any language.
    ecu.AnswerWith({0x59, 0x02, 0xFF, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x02, 0x09, 0x00, 0x00, 0x03, 0x01});
    EXPECT_EQ(UdsReadDtcByStatus(0xFF), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, UdsDtcWords,
                         ::testing::Values(DtcWordCase{0, "0x1；历史故障**0x2；当前故障**0x3**"},
                                           DtcWordCase{1, "0x1；History Fault**0x2；Current Fault**0x3**"},
                                           DtcWordCase{2, "0x1；Сохранённая неисправность**0x2；Текущая неисправность**0x3**"},
                                           DtcWordCase{3, "0x1；Avería histórica**0x2；Avería presente**0x3**"},
                                           DtcWordCase{4, "0x1；Falha armazenada**0x2；Falha presente**0x3**"},
                                           DtcWordCase{7, "0x1；History Fault**0x2；Current Fault**0x3**"},
                                           DtcWordCase{-1, "0x1；History Fault**0x2；Current Fault**0x3**"}));

// ---- Negative-response names ----------------------------------------------

TEST(UdsNegativeResponseTable, NamesAndCodesWithoutAName)
{
    // Named codes must match exactly; 0x82, 0x8E, 0x94 and 0xFF must give an empty string, never a
    // null pointer.
    const std::pair<uint8_t, const char*> rows[] = {
        {0x00, "DCM_E_POSITIVERESPONSE"},
        {0x13, "DCM_E_INCORRECTMESSAGELENGTHORINVALIDFORMAT"},
        {0x35, "DCM_E_INVALIDKEY"},
        {0x78, "DCM_E_REQUESTCORRECTLYRECEIVEDRESPONSEPENDING"},
        {0x7F, "DCM_E_SERVICENOTSUPPORTEDINACTIVESESSION"},
        {0x8A, "DCM_E_THROTTLE_PEDALTOOHIGH"},
        {0x8F, "DCM_E_BRAKESWITCH_NOTCLOSED"},
        {0x93, "DCM_E_VOLTAGETOOLOW"},
        {0x82, ""},
        {0x8E, ""},
        {0x94, ""},
        {0xFF, ""},
    };
    // Printing the code in hex identifies a failing row.
    for (const auto& row : rows)
        EXPECT_STREQ(UdsNegativeResponseName(row.first), row.second) << std::hex << int(row.first);
    int named = 0;
    // Every byte value is tried, so each of the 256 results must be dereferenceable; exactly 40 of
    // them are non-empty.
    for (int code = 0; code < 256; ++code)
        named += *UdsNegativeResponseName(static_cast<uint8_t>(code)) != '\0';
    EXPECT_EQ(named, 40);
}

// The negative-response box shares one caption and the exclamation icon for every code. A named
// code such as 0x83 appends its name; unnamed codes 0x82 and 0x94 show just the prefix.
TEST_F(UdsFixture, NegativeResponseBoxNamesTheCode)
{
    struct Case {
        Bytes response;
        std::string text;
    };
    const Case cases[] = {
        {{0x7F, 0x27, 0x83}, kNrc + "DCM_E_ENGINEISRUNNING"},
        {{0x7F, 0x27, 0x82}, kNrc},
        {{0x7F, 0x27, 0x94}, kNrc},
    };
    // Each case clears the prompter first, so the single-box check applies to that case alone.
    for (const Case& c : cases) {
        prompter.Clear();
        ecu.AnswerWith(c.response);
        EXPECT_EQ(UdsSecurityAccess(), 0);
        ASSERT_EQ(prompter.Count(), 1u);
        EXPECT_EQ(prompter.Boxes()[0].text, c.text);
        EXPECT_EQ(prompter.Boxes()[0].caption, "UDS negative response");
        EXPECT_EQ(prompter.Boxes()[0].icon, MsgIcon::Exclamation);
    }
    prompter.Clear();
    // Unlike ReadDtcCount, SecurityAccess shows no box at all for a two-byte negative answer.
    ecu.AnswerWith({0x7F, 0x27});
    EXPECT_EQ(UdsSecurityAccess(), 0);
    EXPECT_EQ(prompter.Count(), 0u) << "a two-byte answer names no code";
}

// ---- SecurityAccess -------------------------------------------------------

// Worked by hand from the five-round definition with the placeholder pairs.
TEST(UdsSecurityKey, HandComputedVectors)
{
    // The key is taken from four seed bytes and a pair of constants; the two constant sets give
    // different keys for the same seed.
    EXPECT_EQ(ComputeSecurityKey({0x11, 0x22, 0x33, 0x44}, kSecurityLevel1Constants), 0x2C7BDB18u);
    EXPECT_EQ(ComputeSecurityKey({0x00, 0x00, 0x00, 0x00}, kSecurityLevel1Constants), 0x126260E0u);
    EXPECT_EQ(ComputeSecurityKey({0x11, 0x22, 0x33, 0x44}, kSecurityLevel9Constants), 0x6753D869u);
    EXPECT_EQ(ComputeSecurityKey({0x00, 0x00, 0x00, 0x00}, kSecurityLevel9Constants), 0x7861883Bu);
    // Key bytes go out most significant byte first.
    EXPECT_EQ(UdsKeyToBytes(0x2C7BDB18u), (std::array<uint8_t, 4>{0x2C, 0x7B, 0xDB, 0x18}));
    // Large high words, as real ECU secrets may have: Ph x B no longer fits
    // an int, so the product must be taken unsigned.
    EXPECT_EQ(ComputeSecurityKey({0xFF, 0xFF, 0xFF, 0xFF}, {0xFFFFFFFFu, 0xFFFFFFFFu}), 0xEFFFEFFFu);
    // A second large-constant vector, with mixed seed bytes, checks the same unsigned arithmetic.
    EXPECT_EQ(ComputeSecurityKey({0x12, 0x34, 0xFE, 0xDC}, {0xF00DBEEFu, 0x8BADF00Du}), 0x38DFF215u);
}

struct UnlockCase {
    const char* name;
    std::function<int()> call;
    // Subfunction that requests the seed; the key goes out with the next value, 0x02 for level 1
    // and 0x0A for level 3.
    uint8_t requestSeed;
    Bytes seed;
    // Expected key bytes, the same values as the hand-worked keys in the test above.
    Bytes key;
};

void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

class UdsUnlock : public UdsFixture, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UdsUnlock, SendsTheKeyOfTheSeed)
{
    const UnlockCase& c = GetParam();
    // The script answers the seed request with the case's seed, and a six-byte key request (27,
    // subfunction + 1, four key bytes) with a positive answer; any other request gets no answer.
    ecu.onRequest = [&](const Bytes& r) {
        if (r == Bytes{0x27, c.requestSeed}) {
            Bytes answer{0x67, c.requestSeed};
            answer.insert(answer.end(), c.seed.begin(), c.seed.end());
            ecu.SendEcuMessage(answer);
        } else if (r.size() == 6 && r[1] == c.requestSeed + 1) {
            ecu.SendEcuMessage({0x67, static_cast<uint8_t>(c.requestSeed + 1)});
        }
    };
    EXPECT_EQ(c.call(), 1);
    // Exactly two requests, seed then key, so the key is sent once and only after the seed
    // arrives.
    ASSERT_EQ(ecu.requests.size(), 2u);
    Bytes sendKey{0x27, static_cast<uint8_t>(c.requestSeed + 1)};
    sendKey.insert(sendKey.end(), c.key.begin(), c.key.end());
    EXPECT_EQ(ecu.requests[1], sendKey);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, UdsUnlock,
    ::testing::Values(UnlockCase{"Level1", [] { return UdsSecurityAccess(); }, 0x01, {0x11, 0x22, 0x33, 0x44},
                                 {0x2C, 0x7B, 0xDB, 0x18}},
                      UnlockCase{"Level1ZeroSeed", [] { return UdsSecurityAccess(); }, 0x01, {0, 0, 0, 0},
                                 {0x12, 0x62, 0x60, 0xE0}},
                      UnlockCase{"Level3", [] { return UdsSecurityAccessLevel(3); }, 0x09, {0x11, 0x22, 0x33, 0x44},
                                 {0x67, 0x53, 0xD8, 0x69}}),
    [](const ::testing::TestParamInfo<UnlockCase>& info) { return std::string(info.param.name); });

TEST_F(UdsFixture, WrongKeyIsReported)
{
    ecu.onRequest = [&](const Bytes& r) {
        // Every request made here is a SecurityAccess request with at least two bytes, so r[1] is
        // always present; the key request gets 0x35.
        ecu.SendEcuMessage(r[1] == 0x01 ? Bytes{0x67, 0x01, 1, 2, 3, 4} : Bytes{0x7F, 0x27, 0x35});
    };
    EXPECT_EQ(UdsSecurityAccess(), 0);
    ASSERT_EQ(prompter.Count(), 1u);
    EXPECT_EQ(prompter.Boxes()[0].text, kNrc + "DCM_E_INVALIDKEY");
}

TEST_F(UdsFixture, IncompleteSeedIsReportedInTheServicesBox)
{
    // Positive, but the single frame announces 4 bytes: two seed bytes short.
    ecu.AnswerWith({0x67, 0x01, 0x11, 0x22});
    EXPECT_EQ(UdsSecurityAccess(), 0);
    ASSERT_EQ(prompter.Count(), 1u);
    EXPECT_EQ(prompter.Boxes()[0].caption, "SecurityAccess (0x27)");
    // Only the seed request goes out; a short seed never leads to a key request.
    EXPECT_THAT(ecu.requests, ElementsAre(Bytes{0x27, 0x01}));
}

// ---- End-of-line marker ---------------------------------------------------

TEST_F(UdsFixture, EolMarkerRunsEveryStepEvenWhenTheSessionFails)
{
    // WriteDid0094Byte sends session control 10 03, then the level 1 seed and key, then the write
    // of DID 0x0094. The session is refused with 7F 10 22, yet the later steps still run.
    ecu.onRequest = [&](const Bytes& r) {
        if (r[0] == 0x10)
            ecu.SendEcuMessage({0x7F, 0x10, 0x22});
        else if (r == Bytes{0x27, 0x01})
            ecu.SendEcuMessage({0x67, 0x01, 0x11, 0x22, 0x33, 0x44});
        else if (r[0] == 0x27)
            ecu.SendEcuMessage({0x67, 0x02});
        else if (r[0] == 0x2E)
            ecu.SendEcuMessage({0x6E, 0x00, 0x94});
    };
    WriteDid0094Byte(1);
    // The key sent for seed 11 22 33 44 is the level 1 hand-worked value 0x2C7BDB18.
    EXPECT_THAT(ecu.requests, ElementsAre(Bytes{0x10, 0x03}, Bytes{0x27, 0x01},
                                          Bytes{0x27, 0x02, 0x2C, 0x7B, 0xDB, 0x18}, Bytes{0x2E, 0x00, 0x94, 0x01}));
    // Only the refused session raises a box; the key and write answers are positive.
    ASSERT_EQ(prompter.Count(), 1u);
    EXPECT_EQ(prompter.Boxes()[0].text, kNrc + "DCM_E_CONDITIONSNOTCORRECT");
}

TEST_F(UdsFixture, EolMarkerGoesOnAfterSilence)
{
    // With no script the ECU never answers, so no seed arrives and the key request is skipped, but
    // the write is still sent.
    WriteDid0094Byte(0);
    EXPECT_THAT(ecu.requests, ElementsAre(Bytes{0x10, 0x03}, Bytes{0x27, 0x01}, Bytes{0x2E, 0x00, 0x94, 0x00}));
    std::vector<std::string> captions;
    for (const auto& b : prompter.Boxes())
        captions.push_back(b.caption);
    // One box per failed step, in call order, each with that service's caption.
    EXPECT_THAT(captions, ElementsAre("UDS Diagnostic Session Control (0x10)", "SecurityAccess (0x27)",
                                      "WriteById (0x2E)"));
}

} // namespace

namespace {

struct CaptionCase {
    // Caption expected on the timeout box; the call's result is ignored.
    const char* caption;
    std::function<void()> call;
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.caption; }

class UdsTimeoutCaption : public UdsFixture, public ::testing::WithParamInterface<CaptionCase> {};

// No answer is scripted, so each service times out and must show exactly one box.
TEST_P(UdsTimeoutCaption, SilentEcuShowsTheServiceCaption)
{
    GetParam().call();
    ASSERT_EQ(prompter.Count(), 1u);
    EXPECT_EQ(prompter.Boxes()[0].text, "Service timeout");
    EXPECT_EQ(prompter.Boxes()[0].caption, GetParam().caption);
}

// Tests are named by index because captions contain spaces and parentheses, which gtest does not
// allow in test names.
INSTANTIATE_TEST_SUITE_P(
    Services, UdsTimeoutCaption,
    ::testing::Values(
        CaptionCase{"UDS Diagnostic Session Control (0x10)", [] { UdsDiagnosticSessionControl(1); }},
        CaptionCase{"UDS Reset (0x11)", [] { UdsEcuReset(); }},
        CaptionCase{"Request Clear DTC (0x14)", [] { UdsClearDtc(); }},
        CaptionCase{"ReadDTCInformation (0x19)", [] { UdsReadDtcCount(0xFF); }},
        CaptionCase{"SecurityAccess (0x27)", [] { UdsSecurityAccessLevel(3); }},
        CaptionCase{"CommunicationControl (0x28)", [] { UdsCommunicationControl(0, 1); }},
        CaptionCase{"InputOutputControlByIdentifier (0x2F)", [] { UdsIoControlById6NoCheck(1, 2, 3, 4, 3); }},
        CaptionCase{"Routine Control (0x31)", [] { UdsRoutineControl7Word(1, 2, 3, 4, 5); }},
        CaptionCase{"UDS RequestDownload (0x34)", [] { UdsRequestDownload(0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}); }},
        CaptionCase{"UDS TransferData (0x36)", [] { UdsTransferData(1, 1, {0}); }},
        CaptionCase{"UDS RequestTransferExit (0x37)", [] { UdsRequestTransferExit(); }},
        CaptionCase{"ControlDTCSetting (0x85)", [] { UdsControlDtcSetting(2); }}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return "Case" + std::to_string(info.index); });

} // namespace
