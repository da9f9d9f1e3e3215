// The recorder export: the document builder over a fixed state (golden
// file), the trip leaves and the two counter reads, and the Export command
// on the page bench against the simulated ECU.
#include "ODR_InfoLogic.h"
#include "OdrExportDocument.h"
#include "RecorderGlobals.h"

#include "DiagnosisGlobals.h"
#include "SettingsFiles.h"

#include "SimEcu.h"

#include "FailingFileSystem.h"
#include "Matchers.h"
#include "PageBench.h"
#include "XmllintCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The separator of the paths the save dialog gives ("\\" on Windows).
const std::string kSeparator(1, static_cast<char>(fs::path::preferred_separator));

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using tarvel_test::Bytes;

// Every clock read in this file returns this instant. The fixture installs it as the local time
// source, and TableReader returns it, so the dates and file names in the expectations never
// change.
const OdrExportTime kInstant{2026, 12, 9, 7, 36, 37};

// Answers from a table; records the identifiers asked for.
class TableReader : public OdrExportReader {
public:
    // Keyed by data identifier. An identifier with no entry here makes ReadById fail.
    std::map<uint16_t, std::vector<uint8_t>> answers;
    // Every identifier asked for, in call order and with repeats, so a test can check exactly
    // which reads the builder made.
    std::vector<uint16_t> asked;
    // On a hit it replaces data with the table's bytes and returns 1. On a miss it returns 0 and
    // leaves data untouched, which stands for a failed read.
    int ReadById(uint16_t did, std::vector<uint8_t>& data) override
    {
        asked.push_back(did);
        auto it = answers.find(did);
        if (it == answers.end())
            return 0;
        data = it->second;
        return 1;
    }
    // Ignores the wall clock, so the document's date, time and file name always come from
    // kInstant.
    OdrExportTime LocalNow() override { return kInstant; }
};

// Builds a trip of `rows` entries, numbered from 1. `values` sets Value at 0-based row positions,
// and positions at or past `rows` are dropped, so a short trip can stand for one that lacks rows.
OdrTrip TripOf(const std::map<size_t, std::string>& values, size_t rows = 22)
{
    OdrTrip trip(rows);
    for (size_t j = 0; j < rows; ++j)
        trip[j].No = std::to_string(j + 1);
    for (const auto& v : values)
        if (v.first < rows)
            trip[v.first].Value = v.second;
    return trip;
}

// The fixed state of the golden file: three trips (time source 0, time
// source 1 with a J1939 time, and a short one of 6 rows).
OdrExportSnapshot GoldenState()
{
    // Fields not set here keep their defaults. tripCount 3 matches the three trips pushed, so
    // every trip becomes an item.
    OdrExportSnapshot s;
    s.ecuSoftwareVersion = "V2.15.003";
    s.mileageAdjusted = "123444.3";
    s.workingHours = "51:43";
    s.mileage = "123456.7";
    s.maxAxleLoad = "9000";
    s.rssFunction = "1";
    s.numberOfAxles = "3";
    s.numberOfAxlesL = "1";
    s.typeOfVehicle = "2";
    s.newestTripText = "2";
    s.tripCount = 3;
    // Row 4 is the time source. It is 0 here, so the start time is composed from row 6 (hours) and
    // row 5 (minutes): 7 and 5 give 7:05.
    s.trips.push_back(TripOf({{2, "1520.4"}, {3, "84.25"}, {4, "0"}, {5, "5"}, {6, "7"}, {8, "3"}, {9, "12"},
                              {10, "88"}, {12, "1.234"}, {13, "41"}, {15, "23500"}, {16, "18000.5"}, {17, "27000"},
                              {18, "2"}, {19, "1"}, {20, "0"}, {21, "0.29"}}));
    // Time source 1 with a date-time text in row 7, which the export copies unchanged. Rows 5 and
    // 6 are left blank.
    s.trips.push_back(TripOf({{2, "1604.9"}, {3, "3.5"}, {4, "1"}, {7, "2026-12-08 14:05:00"}, {8, "45"},
                              {9, "0"}, {10, "62"}, {12, "0.8"}, {13, "7"}, {15, "12000"}, {16, "11000"},
                              {17, "13500"}, {18, "0"}, {19, "0"}, {20, "0"}, {21, "-0.347"}}));
    // Only 6 rows, so rows 6 and beyond are missing and this trip exercises the blank leaves.
    s.trips.push_back(TripOf({{2, "1608.0"}, {3, "0.4"}, {4, "0"}, {5, "9"}}, 6));
    s.value434 = "3";
    s.value435 = "41200";
    s.value437 = "2543.75";
    s.value439 = "812";
    s.value440 = "905";
    s.value442 = "14";
    s.value443 = "3";
    s.value444 = "1";
    return s;
}

// Answers the three identifiers the builder reads. 0xF190 holds 17 ASCII VIN characters. 0x0046
// holds 1234 big-endian (shown as 123), and 0x004B holds 300.
TableReader GoldenReader()
{
    TableReader r;
    r.answers[0xF190] = {'W', 'T', 'R', '4', 'S', '2', 'M', '0', 'N', '0', 'K', '0', '1', '2', '3', '4', '5'};
    r.answers[0x0046] = {0x00, 0x00, 0x04, 0xD2};
    r.answers[0x004B] = {0x00, 0x00, 0x01, 0x2C};
    return r;
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

::testing::AssertionResult XmllintAccepts(const std::string& bytes)
{
    // The process id in the name keeps parallel test processes from sharing one check file.
    const fs::path file = fs::temp_directory_path() / ("odr_export_check_" + std::to_string(::getpid()) + ".TSO");
    // The temporary stream is flushed and closed at the end of this statement, before xmllint
    // opens the file.
    std::ofstream(file, std::ios::binary) << bytes;
    const ::testing::AssertionResult accepted = XmllintAcceptsFile(file);
    // The file is removed whether the check passed or not. The verdict is already held in
    // `accepted`.
    fs::remove(file);
    return accepted;
}

TEST(OdrExportDocument, FixedStateGivesTheGoldenFile)
{
    TableReader reader = GoldenReader();
    const OdrExportDocument doc = BuildOdrExportDocument(GoldenState(), reader);
    // The VIN is read first, then the two counters, each exactly once.
    EXPECT_THAT(reader.asked, ElementsAre(0xF190, 0x0046, 0x004B)) << "exactly these reads, in this order";
    EXPECT_EQ(doc.date, "2026-12-09");
    EXPECT_EQ(doc.time, "07:36:37");
    EXPECT_EQ(doc.vinText, "WTR4S2M0N0K012345");
    // The file name is the VIN text, then the fixed stem, then the instant with dashes in place of
    // the colons.
    EXPECT_EQ(doc.fileName, "WTR4S2M0N0K012345ODR_Data 2026-12-09 07-36-37.TSO");
    const fs::path golden = fs::path(TARVEL_RECORDER_TEST_DATA) / "odr_export_golden.TSO";
    // Setting TARVEL_WRITE_GOLDEN rewrites the golden file from this build before the comparison,
    // so the comparison then always passes. Set it only when a format change is intended.
    if (std::getenv("TARVEL_WRITE_GOLDEN"))
        std::ofstream(golden, std::ios::binary) << doc.xml;
    // A byte-for-byte comparison: any change in element order, whitespace or number formatting
    // fails here.
    EXPECT_EQ(doc.xml, ReadFile(golden));
    // Everything below needs the host's xmllint.
    TARVEL_NEEDS_HOST_TOOL("xmllint");
    EXPECT_TRUE(XmllintAccepts(doc.xml));
}

// The check itself tells a well-formed file from a broken one (the host's
// xmllint is reached from Wine too, and its verdict comes back).
TEST(OdrExportDocument, TheXmlCheckTellsWellFormedFromBroken)
{
    TARVEL_NEEDS_HOST_TOOL("xmllint");
    EXPECT_TRUE(XmllintAccepts("<a><b/></a>\n"));
    // The unclosed b element must be rejected, so a check that accepted everything would be caught
    // here.
    EXPECT_FALSE(XmllintAccepts("<a><b></a>\n"));
}

TEST(OdrExportDocument, TripLeavesFollowTheRowPositions)
{
    // 12.7 read as an integer, a word as every number, grams as tonnes.
    const OdrTripLeaves a = OdrTripLeafTexts(TripOf({{2, "word"}, {3, ""}, {4, "0"}, {5, "5"}, {6, "7"}, {8, "3"},
                                                    {9, "12"}, {10, "12.7"}, {12, "x"}, {13, "word"}, {15, "23500"},
                                                    {21, "0.25"}}));
    // Row 10's text 12.7 is read as an integer, giving 12.
    EXPECT_EQ(a.vMax, "12");
    // Row 13 holds "word", which reads as 0.
    EXPECT_EQ(a.brakes, "0");
    // Row 2 holds a word and row 3 an empty text. Both read as 0 and are written with one decimal.
    EXPECT_EQ(a.odo, "0.0");
    EXPECT_EQ(a.dst, "0.0");
    // Row 12 holds "x", which becomes 0 written with two decimals.
    EXPECT_EQ(a.pmMean, "0.00");
    // Row 15 is in kg and is divided by 1000: 23500 gives 23.5.
    EXPECT_EQ(a.m, "23.5");
    // Source 0 takes hours from row 6 and minutes from row 5, zero-padding the minutes: 7 and 5
    // give 7:05.
    EXPECT_EQ(a.time, "7:05");
    // The duration takes hours from row 9 and minutes from row 8: 12 and 3 give 12:03.
    EXPECT_EQ(a.t, "12:03");
    // Row 21's 0.25 g gives 25: the absolute value times 100, truncated.
    EXPECT_EQ(a.alMean, "25");
    // WB has no source row and is a single space.
    EXPECT_EQ(a.WB, " ");

    // -0.347 gives 34, so the sign is dropped and the rest truncated. 0.29 and 0.57, whose
    // products by 100 fall just below the integer in binary, must still give 29 and 57.
    const std::map<std::string, std::string> alMean{{"0.25", "25"}, {"-0.347", "34"}, {"0.29", "29"}, {"0.57", "57"}};
    for (const auto& c : alMean)
        EXPECT_EQ(OdrTripLeafTexts(TripOf({{21, c.first}})).alMean, c.second) << c.first;

    // Time source 1: row 7's text unchanged.
    EXPECT_EQ(OdrTripLeafTexts(TripOf({{4, "1"}, {7, "2026-12-08 14:05:00"}})).time, "2026-12-08 14:05:00");
    // A row the trip lacks gives a blank.
    const OdrTripLeaves shortTrip = OdrTripLeafTexts(TripOf({{2, "5.55"}, {4, "0"}, {5, "9"}, {6, "0"}}, 7));
    // 5.55 written with one decimal gives 5.5.
    EXPECT_EQ(shortTrip.odo, "5.5");
    EXPECT_EQ(shortTrip.time, "0:09");
    // With only 6 rows, row 6 (the hours) is absent. The whole time leaf is then blank, even
    // though row 5 holds minutes.
    EXPECT_EQ(OdrTripLeafTexts(TripOf({{4, "0"}, {5, "9"}}, 6)).time, " ") << "row 6 missing";
    // Rows 9, 10 and 21 lie beyond the 7 rows held, so their leaves are a single space.
    EXPECT_EQ(shortTrip.vMax, " ");
    EXPECT_EQ(shortTrip.t, " ");
    EXPECT_EQ(shortTrip.alMean, " ");
}

TEST(OdrExportDocument, TripItemsNeverGoPastWhatIsHeld)
{
    // Returns three things: the number of <start> elements (one per trip item), whether Trips is
    // written as a single blank, and whether the legend text is present.
    const auto itemsFor = [](int32_t count, size_t held) {
        OdrExportSnapshot s;
        s.tripCount = count;
        for (size_t i = 0; i < held; ++i)
            s.trips.push_back(TripOf({{2, std::to_string(i)}}));
        TableReader reader;
        const std::string xml = BuildOdrExportDocument(s, reader).xml;
        size_t n = 0;
        for (size_t at = xml.find("<start>"); at != std::string::npos; at = xml.find("<start>", at + 1))
            ++n;
        const bool blank = xml.find("<Trips> </Trips>") != std::string::npos;
        const bool legend = xml.find("Mean Lateral Accleration") != std::string::npos;
        return std::make_tuple(n, blank, legend);
    };
    // A count of 0 or below gives no items and the blank Trips element, even though trips are
    // held.
    EXPECT_EQ(itemsFor(0, 2), std::make_tuple(size_t{0}, true, true));
    EXPECT_EQ(itemsFor(-1, 2), std::make_tuple(size_t{0}, true, true));
    // The item count is the smaller of tripCount and the trips held: 3 when 5 are held, and only 3
    // when 5 are claimed.
    EXPECT_EQ(itemsFor(3, 5), std::make_tuple(size_t{3}, false, true));
    EXPECT_EQ(itemsFor(5, 3), std::make_tuple(size_t{3}, false, true));
    // With no trips held, Trips is blank whatever the count. The legend is written in every case.
    EXPECT_EQ(itemsFor(2, 0), std::make_tuple(size_t{0}, true, true));
}

TEST(OdrExportDocument, CounterReads)
{
    using V = std::vector<uint8_t>;
    // 0x000004D2 is 1234 and shows as 123, so 0x0046 is divided by ten and truncated toward zero.
    // The same rule gives -1 for 0xFFFFFFF1 (-15 signed) and 0 for 9.
    EXPECT_EQ(OdrDid0046Text(1, V{0x00, 0x00, 0x04, 0xD2}), "123");
    EXPECT_EQ(OdrDid0046Text(1, V{0xFF, 0xFF, 0xFF, 0xF1}), "-1");
    EXPECT_EQ(OdrDid0046Text(1, V{0x00, 0x00, 0x00, 0x09}), "0");
    // 0x004B is shown as the signed 32-bit value itself: 65536, and all ones as -1.
    EXPECT_EQ(OdrDid004BText(1, V{0x00, 0x01, 0x00, 0x00}), "65536");
    EXPECT_EQ(OdrDid004BText(1, V{0xFF, 0xFF, 0xFF, 0xFF}), "-1");
    // Fewer than four bytes count as a failed read and give 0, for both counters.
    EXPECT_EQ(OdrDid004BText(1, V{0x00, 0x01, 0x00}), "0") << "under four bytes";
    EXPECT_EQ(OdrDid0046Text(1, V{0x00, 0x01, 0x00}), "0");
    // A first argument of 0 marks a failed read and gives 0 whatever the bytes.
    EXPECT_EQ(OdrDid0046Text(0, V{}), "0");
    EXPECT_EQ(OdrDid004BText(0, V{0x00, 0x00, 0x00, 0x05}), "0");
}

TEST(OdrExportDocument, TextsThatAreNoUtf8StayWellFormed)
{
    OdrExportSnapshot s;
    // A valid two-byte UTF-8 character is kept, while the control byte 0x01 must come out as ?.
    s.ecuSoftwareVersion = "V\xD0\x96 1\x01";
    TableReader reader;
    // Seventeen 0xFF bytes are no UTF-8. Each becomes ? in the VIN element and _ in the file name.
    reader.answers[0xF190] = std::vector<uint8_t>(17, 0xFF);
    const OdrExportDocument doc = BuildOdrExportDocument(s, reader);
    EXPECT_NE(doc.xml.find("<ECUSoftwareVersion>V\xD0\x96 1?</ECUSoftwareVersion>"), std::string::npos);
    EXPECT_NE(doc.xml.find("<VIN>" + std::string(17, '?') + "</VIN>"), std::string::npos);
    EXPECT_EQ(doc.fileName, "_________________ODR_Data 2026-12-09 07-36-37.TSO");

    EXPECT_EQ(OdrExportText("ABC-123 ok"), "ABC-123 ok") << "ASCII unchanged";
    // Each character that Windows forbids in file names becomes _.
    EXPECT_EQ(OdrExportNameText("A/B:C*D?E\"F<G>H|I\\J"), "A_B_C_D_E_F_G_H_I_J");
    const std::string longText = std::string(254, 'a') + "\xD0\x96";
    // The text is 256 bytes long. Cutting at 255 would split the two-byte character, so the
    // character is dropped whole, leaving 254.
    EXPECT_EQ(OdrExportText(longText), std::string(254, 'a')) << "cut at a character boundary";
    // Plain ASCII is cut at exactly 255 bytes.
    EXPECT_EQ(OdrExportText(std::string(300, 'b')).size(), 255u);
    TARVEL_NEEDS_HOST_TOOL("xmllint");
    EXPECT_TRUE(XmllintAccepts(doc.xml));
}

// The Export command on the page bench.
class OdrExportCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulated ECU must be connected before the information read below.
        ASSERT_TRUE(bench.Connect());
        // Fixes the clock the export reads, so file names and the Date and Time leaves match
        // kInstant.
        tarvel::SetLocalTimeSource([] { return kInstant; });
        folder = fs::temp_directory_path() / ("odr_export_" + std::to_string(::getpid()));
        // Cleared first, so leftovers from an earlier run with the same process id cannot pass for
        // output.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // A complete information read. The export refuses to run without one, as
        // WithoutAFinishedReadNothingIsAskedOrShown shows.
        logic.ReadOdrInformation();
        // The requests and boxes of the read are dropped, so each test sees only those of its own
        // export.
        bench.ClearRequests();
        bench.prompter.Clear();
    }
    void TearDown() override
    {
        // An empty function restores the default time source for later tests.
        tarvel::SetLocalTimeSource({});
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during TearDown.
        fs::remove_all(folder, ec);
    }

    tarvel_test::PageBench bench;
    // Declared after bench, so it is built from a bench that already exists.
    ODR_InfoLogic logic{bench.Context()};
    fs::path folder;
};

TEST_F(OdrExportCommand, SavesTheFileAndKeepsItsFolder)
{
    // The fixture's read ended at the newest trip, which is what marks the read as finished.
    ASSERT_EQ(OdrReadPosition, OdrNewestTrip);
    const std::string path = (folder / "export.TSO").string();
    bench.files.QueueAnswer(path);
    logic.ExportOdrData();
    // Three ReadDataByIdentifier (service 0x22) requests, for the VIN and then the two counters,
    // in this order.
    EXPECT_THAT(bench.Requests(), ElementsAre(Bytes("22 F1 90"), Bytes("22 00 46"), Bytes("22 00 4B")));
    ASSERT_EQ(bench.prompter.Boxes().size(), 1u);
    EXPECT_EQ(bench.prompter.Boxes()[0].icon, tarvel::MsgIcon::None);
    EXPECT_EQ(bench.prompter.Boxes()[0].text, bench.Context().texts.Text(179));
    // The chosen file's folder is remembered with a trailing platform separator.
    EXPECT_EQ(ODRInfoFilePath, folder.string() + kSeparator);
    const auto requests = bench.files.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
#ifdef _WIN32
    EXPECT_EQ(requests[0].folder, "C:\\") << "the remembered folder \"C:\\\" exists here: the dialog opens in it";
#else
    EXPECT_EQ(requests[0].folder, "") << "\"C:\\\" is no folder here: the dialog's own default";
#endif
    EXPECT_EQ(requests[0].filter, "文件 (*.TSO;)|*.TSO");
    EXPECT_EQ(requests[0].defaultExtension, "TSO");
    // The offered name uses the VIN read during this export. The next check makes sure that VIN is
    // not empty, so this comparison proves something.
    EXPECT_EQ(requests[0].fileName, OdrVinText + "ODR_Data 2026-12-09 07-36-37.TSO");
    EXPECT_FALSE(OdrVinText.empty());

    const std::string bytes = ReadFile(path);
    EXPECT_NE(bytes.find("<Date>2026-12-09</Date>"), std::string::npos);
    EXPECT_NE(bytes.find("<Time>07:36:37</Time>"), std::string::npos);
    EXPECT_NE(bytes.find("<CntOverload>123</CntOverload>"), std::string::npos);
    // Only the chosen file may be in the folder afterwards.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "export.TSO") << "no temporary left";

    // The next export offers the folder kept.
    bench.files.QueueAnswer(std::nullopt);
    logic.ExportOdrData();
    EXPECT_EQ(bench.files.Requests().back().folder, folder.string() + kSeparator);

    TARVEL_NEEDS_HOST_TOOL("xmllint");
    EXPECT_TRUE(XmllintAccepts(bytes));
}

TEST_F(OdrExportCommand, WithoutAFinishedReadNothingIsAskedOrShown)
{
    // One past the newest trip means the read has not finished.
    OdrReadPosition = OdrNewestTrip + 1;
    logic.ExportOdrData();
    // Nothing goes to the ECU and no dialog opens; the only effect is the warning box.
    EXPECT_THAT(bench.Requests(), IsEmpty());
    EXPECT_THAT(bench.files.Requests(), IsEmpty());
    ASSERT_EQ(bench.prompter.Boxes().size(), 1u);
    EXPECT_EQ(bench.prompter.Boxes()[0].text, bench.Context().texts.Text(402));
    EXPECT_EQ(bench.prompter.Boxes()[0].caption, bench.Context().texts.Text(76));
    EXPECT_EQ(bench.prompter.Boxes()[0].icon, tarvel::MsgIcon::Exclamation);
}

TEST_F(OdrExportCommand, CancelAndUnwritableFolderSaveNothing)
{
    // A remembered folder ending in / rather than the platform separator.
    ODRInfoFilePath = folder.string() + "/";
    logic.ExportOdrData(); // no answer queued: cancelled, and nothing is said
    EXPECT_THAT(bench.prompter.Boxes(), IsEmpty());
    // Cancelling leaves the path exactly as it was, without normalizing the separator.
    EXPECT_EQ(ODRInfoFilePath, folder.string() + "/") << "kept";
    EXPECT_TRUE(fs::is_empty(folder));

    // A folder that cannot be written (here: a file stands where the folder
    // should be): the folder is still kept, no icon, nothing left behind,
    // and the box says which file and why.
    const fs::path blocked = folder / "blocked";
    // A regular file named blocked, so any path through it cannot be created.
    std::ofstream(blocked) << "x";
    bench.prompter.Clear();
    bench.files.QueueAnswer((blocked / "export.TSO").string());
    logic.ExportOdrData();
    ASSERT_EQ(bench.prompter.Boxes().size(), 1u);
#ifdef _WIN32
    // Windows reports a path through a file as a path not found.
    const std::errc why = std::errc::no_such_file_or_directory;
#else
    const std::errc why = std::errc::not_a_directory;
#endif
    // The box shows message 180, the full path and the system's text for the error, each on its
    // own line.
    EXPECT_EQ(bench.prompter.Boxes()[0].text, bench.Context().texts.Text(180) + "\n" +
                                                  (blocked / "export.TSO").string() + "\n" +
                                                  std::make_error_code(why).message());
    EXPECT_EQ(bench.prompter.Boxes()[0].icon, tarvel::MsgIcon::None);
    // The folder of the failed path is remembered all the same.
    EXPECT_EQ(ODRInfoFilePath, blocked.string() + kSeparator);
    // Only the blocked file remains, so the export left no partial or temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A folder named in three scripts, as a Windows user's may be: the export is
// written there (no ANSI code page holds the name), the folder is kept for
// the next export, and the file reads back whole.
TEST_F(OdrExportCommand, SavesIntoAFolderNamedInAnyScript)
{
    // The name is given as UTF-8 bytes and converted with u8path, so it never goes through the
    // narrow code page.
    const fs::path named = folder / fs::u8path("J\xC3\xBCrgen \xD0\xA2\xD0\xB0\xD1\x80\xD0\xB2\xD0\xB5\xD0\xBB "
                                               "\xE6\xB5\x8B\xE8\xAF\x95");
    fs::create_directories(named);
    // The dialog answers with a UTF-8 string, which the export must treat as UTF-8 to write into
    // this folder.
    const std::string path = named.u8string() + kSeparator + "\xD0\x9E\xD0\x94\xD0\xA0.TSO"; // ОДР.TSO
    bench.files.QueueAnswer(path);
    logic.ExportOdrData();
    ASSERT_EQ(bench.prompter.Boxes().size(), 1u);
    EXPECT_EQ(bench.prompter.Boxes()[0].text, bench.Context().texts.Text(179));
    EXPECT_EQ(ODRInfoFilePath, named.u8string() + kSeparator);
    bench.files.QueueAnswer(std::nullopt);
    logic.ExportOdrData();
    EXPECT_EQ(bench.files.Requests().back().folder, named.u8string() + kSeparator) << "the folder is offered again";
    // Read back through u8path, so the same file the export wrote is opened.
    const std::string bytes = ReadFile(fs::u8path(path));
    EXPECT_NE(bytes.find("<CntOverload>123</CntOverload>"), std::string::npos);
    TARVEL_NEEDS_HOST_TOOL("xmllint");
    EXPECT_TRUE(XmllintAcceptsFile(fs::u8path(path)));
}

TEST_F(OdrExportCommand, OnAFailingDiskTheOlderExportSurvivesAndTheBoxSaysWhy)
{
    using tarvel_test::FileFault;
    const std::string existing = (folder / "a.TSO").string();
    const std::string older = "<older export/>\n";
    // Each fault runs in turn against the same file, whose older content is restored first.
    for (const FileFault fault : {FileFault::NoRoom, FileFault::NoPermission, FileFault::FailingClose}) {
        SCOPED_TRACE(tarvel_test::FaultName(fault));
        tarvel_test::WriteFileBytes(existing, older);
        // While `use` is in scope, file operations go through the failing file system set up for
        // this fault.
        tarvel_test::FailingFileSystem failing(fault, 100);
        tarvel::ScopedFileSystem use(failing);
        bench.prompter.Clear();
        // The export appends .TSO, so this answer names the existing a.TSO and brings up the
        // overwrite question.
        bench.files.QueueAnswer((folder / "a").string()); // typed without ".TSO"
        // Answering Yes to overwriting means the write is attempted and then fails.
        bench.prompter.QueueAnswer(tarvel::MsgAnswer::Yes);
        logic.ExportOdrData();
        const auto boxes = bench.prompter.Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        // The first box shows the path, a blank line and question 178.
        EXPECT_EQ(boxes[0].text, existing + "\n\n" + bench.Context().texts.Text(178));
        EXPECT_EQ(boxes[1].text, bench.Context().texts.Text(180) + "\n" + existing + "\n" +
                                     tarvel_test::FaultError(fault).message());
        // The older content survives every fault, and no temporary file is left beside it.
        EXPECT_EQ(tarvel_test::ReadFileBytes(existing), older);
        EXPECT_EQ(tarvel_test::FolderEntries(folder.string()), std::vector<std::string>{"a.TSO"});
    }
}

TEST_F(OdrExportCommand, FailedCounterReadsGiveZeroAndTheFileIsWritten)
{
    // Every 0x22 request, the VIN included, gets the negative response code 0x31.
    bench.ecu->SetNegativeResponse(0x22, 0x31);
    const std::string path = (folder / "silent.TSO").string();
    bench.files.QueueAnswer(path);
    logic.ExportOdrData();
    const std::string bytes = ReadFile(path);
    EXPECT_NE(bytes.find("<CntOverload>0</CntOverload>"), std::string::npos);
    EXPECT_NE(bytes.find("<CntServiceBrakeNoCAN>0</CntServiceBrakeNoCAN>"), std::string::npos);
    // With the VIN read failed, the element is empty.
    EXPECT_NE(bytes.find("<VIN></VIN>"), std::string::npos) << "no VIN ever read";
    ASSERT_EQ(bench.files.Requests().size(), 1u);
    // The offered name then has no VIN prefix.
    EXPECT_EQ(bench.files.Requests()[0].fileName, "ODR_Data 2026-12-09 07-36-37.TSO");
    ASSERT_EQ(bench.prompter.Boxes().size(), 1u);
    // The export is still reported as saved.
    EXPECT_EQ(bench.prompter.Boxes()[0].text, bench.Context().texts.Text(179));
}

// A counter answer shorter than its four bytes is a failed read, however the
// frame was padded; an ECU that stays silent gives 0 as well, and the file is
// written all the same.
TEST_F(OdrExportCommand, ShortOrMissingCounterAnswersGiveZero)
{
    // 0x0046 answers with only three bytes, which counts as a failed read and gives 0.
    bench.ecu->RegisterDid(0x0046, {0x00, 0x01, 0x02});
    // 0x004B answers four bytes, 0x00000102, which is 258 shown unscaled.
    bench.ecu->RegisterDid(0x004B, {0x00, 0x00, 0x01, 0x02});
    const std::string shortPath = (folder / "short.TSO").string();
    bench.files.QueueAnswer(shortPath);
    logic.ExportOdrData();
    const std::string shortBytes = ReadFile(shortPath);
    EXPECT_NE(shortBytes.find("<CntOverload>0</CntOverload>"), std::string::npos);
    EXPECT_NE(shortBytes.find("<CntServiceBrakeNoCAN>258</CntServiceBrakeNoCAN>"), std::string::npos);

    // From here on the ECU does not answer 0x22 at all.
    bench.ecu->SetNoAnswer(0x22);
    // Boxes of the first export are cleared, so the count below covers only the second.
    bench.prompter.Clear();
    const std::string silentPath = (folder / "silent.TSO").string();
    bench.files.QueueAnswer(silentPath);
    logic.ExportOdrData();
    const std::string silentBytes = ReadFile(silentPath);
    EXPECT_NE(silentBytes.find("<CntOverload>0</CntOverload>"), std::string::npos);
    EXPECT_NE(silentBytes.find("<CntServiceBrakeNoCAN>0</CntServiceBrakeNoCAN>"), std::string::npos);
    ASSERT_EQ(bench.prompter.Boxes().size(), 1u);
    EXPECT_EQ(bench.prompter.Boxes()[0].text, bench.Context().texts.Text(179));
}

} // namespace
