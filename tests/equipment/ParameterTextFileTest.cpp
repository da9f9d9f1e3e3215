#include "EquipmentTestSupport.h"

#include "FailingFileSystem.h"
#include "FileChooser.h"
#include "FileSystem.h"
#include "ParameterTextFile.h"
#include "Prompter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include "TestPlatform.h"

using namespace tarvel;
using equipment_test::T;

namespace {

using tarvel_test::Shown;

using Lines = std::vector<std::string>;

std::string MakeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-paramfile-XXXXXX").string();
    char* made = tarvel_test::MakeTempDir(&pattern[0]);
    if (!made) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ParameterFile : public equipment_test::EquipmentTest {
protected:
    ParameterFile() : folder_(MakeTempFolder()), scopedPrompter_(prompter_) { SetFileChooser(&chooser_); }
    ~ParameterFile() override
    {
        SetFileChooser(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // Three parameter rows and two lifting-axle rows.
    static ParameterFileGrids Grids(Lines basic, Lines liftingAxle)
    {
        ParameterFileGrids grids;
        grids.basicNames = {"Brake Mode", "Tyre Size", "Comment"};
        grids.basicValues = std::move(basic);
        grids.liftingAxleCount = 2;
        grids.liftingAxleValues = std::move(liftingAxle);
        return grids;
    }

    void ExpectOneBox(int text, int caption)
    {
        auto boxes = prompter_.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, T(text));
        EXPECT_EQ(boxes[0].caption, T(caption));
        EXPECT_EQ(boxes[0].buttons, MsgButtons::Ok);
        prompter_.Clear();
    }

    std::string folder_;
    RecordingPrompter prompter_;
    ScopedPrompter scopedPrompter_;
    RecordingFileChooser chooser_;
};

TEST_F(ParameterFile, RoundTripWithoutTheLiftingAxleBlock)
{
    LiftingAxleCalibrationEnabled = 0;
    chooser_.QueueAnswer(Path("trailer.ini"));
    ASSERT_TRUE(SaveParameterFile(Grids({"1", "25", "Größe 5"}, {"7", "8"})));
    ExpectOneBox(179, 74);
    EXPECT_EQ(ReadBytes(Path("trailer.ini")), "Basic_Parameters\r\n1\r\n25\r\nGröße 5\r\n");
    EXPECT_EQ(CalibParamFilePath, folder_);

    auto requests = chooser_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].folder, "C:\\");
    EXPECT_EQ(requests[0].fileName, "test.ini");
    EXPECT_EQ(requests[0].filter, "文件 (*.ini;)|*.ini");

    chooser_.QueueAnswer(Path("trailer.ini"));
    ParameterFileGrids loaded = Grids({"0", "0", "0"}, {"a", "b"});
    ASSERT_TRUE(LoadParameterFile(loaded));
    ExpectOneBox(222, 74);
    EXPECT_EQ(loaded.basicValues, (Lines{"1", "25", "Größe 5"}));
    EXPECT_EQ(loaded.liftingAxleValues, (Lines{"a", "b"}));

    requests = chooser_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].save);
    EXPECT_EQ(requests[1].folder, folder_);
    EXPECT_EQ(requests[1].fileName, "*.ini");
    EXPECT_EQ(requests[1].filter, "ini Files(*.ini)|*.ini|All Files (*.*)|*.*");
}

TEST_F(ParameterFile, RoundTripWithTheLiftingAxleBlock)
{
    LiftingAxleCalibrationEnabled = 1;
    chooser_.QueueAnswer(Path("lift.ini"));
    ASSERT_TRUE(SaveParameterFile(Grids({"1", "2", "3"}, {"40", "41"})));
    EXPECT_EQ(ReadBytes(Path("lift.ini")),
              "Basic_Parameters\r\n1\r\n2\r\n3\r\nLiftingAxle_Parameters\r\n40\r\n41\r\n");

    // The lifting-axle rows are taken whatever the flag is when loading.
    LiftingAxleCalibrationEnabled = 0;
    chooser_.QueueAnswer(Path("lift.ini"));
    ParameterFileGrids loaded = Grids({"", "", ""}, {"", ""});
    ASSERT_TRUE(LoadParameterFile(loaded));
    EXPECT_EQ(loaded.basicValues, (Lines{"1", "2", "3"}));
    EXPECT_EQ(loaded.liftingAxleValues, (Lines{"40", "41"}));
}

TEST_F(ParameterFile, ReadingTheThreeForms)
{
    struct {
        const char* name;
        std::string text;
        Lines basic;
        Lines liftingAxle;
        bool header;
        size_t filled; // values taken from the file
        size_t rows;   // of the rows it is meant to fill
    } cases[] = {
        {"header-less list", "5\r\n6\r\n7\r\n8\r\n", {"5", "6", "7"}, {"p", "q"}, false, 3, 3},
        {"written on Linux", "Basic_Parameters\n5\n6\n7\nLiftingAxle_Parameters\n9\n10\n", {"5", "6", "7"},
         {"9", "10"}, true, 5, 5},
        {"written on Windows", "Basic_Parameters\r\n5\r\n6\r\n7\r\nLiftingAxle_Parameters\r\n9\r\n10\r\n",
         {"5", "6", "7"}, {"9", "10"}, true, 5, 5},
        {"no line end at the end", "Basic_Parameters\r\n5\r\n6\r\n7\r\nX\r\n9\r\n10", {"5", "6", "7"}, {"9", "10"},
         true, 5, 5},
        {"header inside the first line", "\xEF\xBB\xBF[Basic_Parameters] v2\r\n5\r\n\r\n7\r\n", {"5", "", "7"},
         {"p", "q"}, true, 3, 3},
        {"byte-order mark before a bare list", "\xEF\xBB\xBF" "5\r\n6\r\n7\r\n", {"5", "6", "7"}, {"p", "q"}, false,
         3, 3},
        {"short file", "Basic_Parameters\r\n5\r\n", {"5", "b", "c"}, {"p", "q"}, true, 1, 3},
        {"short bare list", "5\r\n6\r\n", {"5", "6", "c"}, {"p", "q"}, false, 2, 3},
        {"lifting-axle block cut short", "Basic_Parameters\r\n5\r\n6\r\n7\r\nLiftingAxle_Parameters\r\n9\r\n",
         {"5", "6", "7"}, {"9", "q"}, true, 4, 5},
        {"lifting-axle header without values", "Basic_Parameters\r\n5\r\n6\r\n7\r\nLiftingAxle_Parameters\r\n",
         {"5", "6", "7"}, {"p", "q"}, true, 3, 5},
        {"long file", "Basic_Parameters\r\n5\r\n6\r\n7\r\nLiftingAxle_Parameters\r\n9\r\n10\r\n11\r\n12\r\n",
         {"5", "6", "7"}, {"9", "10"}, true, 5, 5},
        {"empty file", "", {"a", "b", "c"}, {"p", "q"}, false, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines basic{"a", "b", "c"};
        Lines liftingAxle{"p", "q"};
        ParameterFileReadResult result = ReadParameterFileText(c.text, 3, basic, 2, liftingAxle);
        EXPECT_EQ(basic, c.basic);
        EXPECT_EQ(liftingAxle, c.liftingAxle);
        EXPECT_EQ(result.header, c.header);
        EXPECT_EQ(result.Filled(), c.filled);
        EXPECT_EQ(result.rows, c.rows);
        EXPECT_EQ(result.Short(), c.filled < c.rows);
    }
}

TEST_F(ParameterFile, OnlyUtf8TextWithoutControlCharactersIsAParameterFile)
{
    using R = NotTextReason;
    struct {
        const char* name;
        std::string bytes;
        R reason;
        size_t offset;
    } cases[] = {
        {"empty", "", R::None, 0},
        {"lines, tabs, CR LF", "Basic_Parameters\r\n1\t2\r\n3\n", R::None, 0},
        {"byte-order mark and letters of every language",
         "\xEF\xBB\xBF" "Gr\xC3\xB6\xC3\x9F" "e \xE7\x8E\x8B \xD0\x96 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0", R::None, 0},
        {"byte-order mark alone", "\xEF\xBB\xBF", R::None, 0},
        {"no-break mark inside a line", "a\xEF\xBB\xBF", R::None, 0},
        {"NUL", std::string("12\0" "3", 4), R::ControlCharacter, 2},
        {"NUL first", std::string(1, '\0'), R::ControlCharacter, 0},
        {"end-of-file mark", "1\r\n\x1A", R::ControlCharacter, 3},
        {"escape", "\x1B[0m", R::ControlCharacter, 0},
        {"form feed", "1\f2", R::ControlCharacter, 1},
        {"DEL", "ab\x7F", R::ControlCharacter, 2},
        {"C1 control (next line)", "ab\xC2\x85", R::ControlCharacter, 2},
        {"code page 1252", "Gr\xF6\xDF" "e", R::NotUtf8, 2},
        {"UTF-16 byte-order mark", "\xFF\xFE" "1", R::NotUtf8, 0},
        {"stray continuation byte", "1\x80", R::NotUtf8, 1},
        {"overlong slash", "x\xC0\xAF", R::NotUtf8, 1},
        {"overlong three bytes", "\xE0\x80\xAF", R::NotUtf8, 0},
        {"surrogate", "12\xED\xA0\x80", R::NotUtf8, 2},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R::NotUtf8, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", R::NotUtf8, 0},
        {"sequence cut by the end", "abc\xE4\xB8", R::NotUtf8, 3},
        {"sequence cut by a line end", "\xE4\xB8\r\n", R::NotUtf8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParameterFileTextCheck check = CheckParameterFileText(c.bytes);
        EXPECT_EQ(check.reason, c.reason);
        EXPECT_EQ(check.IsText(), c.reason == R::None);
        if (c.reason != R::None) {
            EXPECT_EQ(check.offset, c.offset);
        }
    }
}

TEST_F(ParameterFile, AFileThatIsNotTextIsRefusedAndNothingChanges)
{
    ParameterFileGrids grids;
    grids.basicNames = {T(322), T(323), T(172), T(318), T(317)};
    grids.basicValues = {"0", "1", "2", "4", "1"};
    grids.liftingAxleCount = 2;
    grids.liftingAxleValues = {"7", "8"};
    LiftingAxleCalibrationEnabled = 1;
    BrakeLampTestEnabled = 1;
    AxleCount = 4;
    LiftingAxleRowValues = {"0", "1"};

    // A picture: refused at its first byte. Under the program's own header
    // a line may hold what an ECU gave, but never a NUL (no cell holds one).
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01", 20);
    struct {
        const char* name;
        std::string bytes;
        std::string why;
    } refused[] = {
        {"picture.ini", png, T(679) + " 1"},
        {"header-and-picture.ini", std::string("Basic_Parameters\r\n0\r\n\x89PNG\r\n\x1A\n\0\0", 31), T(678) + " 30"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path(c.name), c.bytes);
        chooser_.QueueAnswer(Path(c.name));
        EXPECT_FALSE(LoadParameterFile(grids, [](const ParameterFileGrids&) { ADD_FAILURE() << "shown"; }));
        ASSERT_EQ(prompter_.Count(), 1u);
        EXPECT_EQ(prompter_.Boxes()[0].text, T(677) + "\n" + Shown(Path(c.name)) + "\n" + c.why);
        EXPECT_EQ(prompter_.Boxes()[0].caption, T(76));
        EXPECT_EQ(prompter_.Boxes()[0].buttons, MsgButtons::Ok);
        prompter_.Clear();
        EXPECT_EQ(grids.basicValues, (Lines{"0", "1", "2", "4", "1"}));
        EXPECT_EQ(grids.liftingAxleValues, (Lines{"7", "8"}));
        EXPECT_EQ(LiftingAxleCalibrationEnabled, 1);
        EXPECT_EQ(BrakeLampTestEnabled, 1);
        EXPECT_EQ(AxleCount, 4);
        EXPECT_EQ(LiftingAxleRowValues, (Lines{"0", "1"}));
    }

    // A text with a value the row cannot take loads as it stands.
    WriteBytes(Path("text.ini"), "Basic_Parameters\r\n0\r\n1\r\n2\r\nvier\r\n1\r\n");
    chooser_.QueueAnswer(Path("text.ini"));
    EXPECT_TRUE(LoadParameterFile(grids));
    ExpectOneBox(222, 74);
    EXPECT_EQ(grids.basicValues, (Lines{"0", "1", "2", "vier", "1"}));
}

TEST_F(ParameterFile, GridsShorterOrLongerThanTheRecordAreBounded)
{
    // Writing: missing cells become empty lines, extra cells are not written.
    EXPECT_EQ(FormatParameterFile({"1"}, 3, true, {"4", "5", "6"}, 2),
              "Basic_Parameters\r\n1\r\n\r\n\r\nLiftingAxle_Parameters\r\n4\r\n5\r\n");
    EXPECT_EQ(FormatParameterFile({"1", "2", "3", "4"}, 2, false, {}, 0), "Basic_Parameters\r\n1\r\n2\r\n");
    // A value never breaks the line order: its line breaks are escaped, and
    // the file says so.
    EXPECT_EQ(FormatParameterFile({"a\r\nb", "c\n"}, 2, false, {}, 5),
              std::string(kEscapedParametersHeader) + "\r\na\\x0D\\x0Ab\r\nc\\x0A\r\n");

    // Reading: a list shorter than the record takes only what fits.
    const std::string text = "Basic_Parameters\r\n5\r\n6\r\n7\r\nLiftingAxle_Parameters\r\n9\r\n10\r\n";
    Lines basic{"a"};
    Lines liftingAxle;
    ParameterFileReadResult result = ReadParameterFileText(text, 3, basic, 2, liftingAxle);
    EXPECT_EQ(basic, (Lines{"5"}));
    EXPECT_TRUE(liftingAxle.empty());
    EXPECT_EQ(result.basicFilled, 1u);
    EXPECT_EQ(result.liftingAxleFilled, 0u);

    // A list longer than the record keeps its rows past the record.
    basic = {"a", "b", "c", "d"};
    liftingAxle = {"p", "q", "r"};
    result = ReadParameterFileText(text, 3, basic, 2, liftingAxle);
    EXPECT_EQ(basic, (Lines{"5", "6", "7", "d"}));
    EXPECT_EQ(liftingAxle, (Lines{"9", "10", "r"}));
    EXPECT_EQ(result.basicFilled, 3u);
    EXPECT_EQ(result.liftingAxleFilled, 2u);
}

TEST_F(ParameterFile, ShortAndLongFilesThroughTheDialog)
{
    WriteBytes(Path("short.ini"), "Basic_Parameters\r\n9\r\n");
    chooser_.QueueAnswer(Path("short.ini"));
    ParameterFileGrids grids = Grids({"1", "2", "3"}, {"40", "41"});
    ASSERT_TRUE(LoadParameterFile(grids));
    EXPECT_EQ(grids.basicValues, (Lines{"9", "2", "3"}));
    EXPECT_EQ(grids.liftingAxleValues, (Lines{"40", "41"}));
    // The loaded box says how many values the file held.
    ASSERT_EQ(prompter_.Boxes().size(), 1u);
    EXPECT_EQ(prompter_.Boxes()[0].text, T(222) + "\n" + Shown(Path("short.ini")) + "\n" + T(674) + " 1 / 3\n" + T(675));
    EXPECT_EQ(prompter_.Boxes()[0].caption, T(74));
    prompter_.Clear();

    WriteBytes(Path("long.ini"), "Basic_Parameters\r\n7\r\n8\r\n9\r\nL\r\n50\r\n51\r\n52\r\n53\r\n");
    chooser_.QueueAnswer(Path("long.ini"));
    grids.basicValues = {"1"}; // the grid shows fewer rows than the record has
    ASSERT_TRUE(LoadParameterFile(grids));
    EXPECT_EQ(grids.basicValues, (Lines{"7"}));
    EXPECT_EQ(grids.liftingAxleValues, (Lines{"50", "51"}));
    ExpectOneBox(222, 74);
}

TEST_F(ParameterFile, LoadingRederivesTheEquipmentFlags)
{
    ParameterFileGrids grids;
    grids.basicNames = {T(322), T(323), T(172), T(318), T(317)};
    grids.basicValues = {"0", "0", "0", "0", "0"};
    WriteBytes(Path("flags.ini"), "Basic_Parameters\r\n0\r\n1\r\n2\r\n4\r\n1\r\n");
    LiftingAxleRowValues = {"1", "1"}; // left from an earlier pass
    chooser_.QueueAnswer(Path("flags.ini"));
    ASSERT_TRUE(LoadParameterFile(grids));
    EXPECT_EQ(LiftingAxleCalibrationEnabled, 1);
    EXPECT_EQ(LiftingAxleRowValues, (Lines{"0", "1"}));
    EXPECT_EQ(BrakeLampTestEnabled, 1);
    EXPECT_EQ(AxleCount, 4);
    // A file load is no grid fill: the height-sensor flag stays as it was.
    EXPECT_EQ(HeightSensorCalibrationEnabled, 0);

    WriteBytes(Path("none.ini"), "Basic_Parameters\r\n0\r\n0\r\n1\r\n4\r\n1\r\n");
    LiftingAxleTestEnabled = 1;
    chooser_.QueueAnswer(Path("none.ini"));
    ASSERT_TRUE(LoadParameterFile(grids));
    EXPECT_EQ(LiftingAxleCalibrationEnabled, 0);
    EXPECT_EQ(LiftingAxleTestEnabled, 0);
    EXPECT_EQ(BrakeLampTestEnabled, 0);
}

TEST_F(ParameterFile, FolderOfAChosenPath)
{
    struct {
        const char* path;
        const char* folder;
    } cases[] = {{"C:\\data\\trailer.ini", "C:\\data"},
                 {"/home/u/x.ini", "/home/u"},
                 {"C:\\data/sub\\x.ini", "C:\\data/sub"},
                 {"/x.ini", "/"},
                 {"x.ini", "x.ini"}};
    for (const auto& c : cases) EXPECT_EQ(ParameterFileFolder(c.path), c.folder) << c.path;

    // Through the dialog the folder is remembered and offered next time.
    chooser_.QueueAnswer(Path("one.ini"));
    ASSERT_TRUE(SaveParameterFile(Grids({"1", "2", "3"}, {})));
    EXPECT_EQ(CalibParamFilePath, folder_);
    chooser_.QueueAnswer(Path("two.ini"));
    ASSERT_TRUE(SaveParameterFile(Grids({"1", "2", "3"}, {})));
    EXPECT_EQ(chooser_.Requests().at(1).folder, folder_);
}

TEST_F(ParameterFile, CancelledDialogsChangeNothing)
{
    CalibParamFilePath = "C:\\kept";
    LiftingAxleCalibrationEnabled = 1;
    BrakeLampTestEnabled = 1;
    chooser_.QueueAnswer(std::nullopt);
    EXPECT_FALSE(SaveParameterFile(Grids({"1", "2", "3"}, {"4", "5"})));
    EXPECT_EQ(prompter_.Count(), 0u); // a cancelled save says nothing
    EXPECT_EQ(CalibParamFilePath, "C:\\kept");
    EXPECT_TRUE(std::filesystem::is_empty(folder_));

    chooser_.QueueAnswer(std::nullopt);
    ParameterFileGrids grids = Grids({"1", "2", "3"}, {"4", "5"});
    grids.basicNames = {T(322), T(172), T(318)};
    EXPECT_FALSE(LoadParameterFile(grids));
    ExpectOneBox(221, 76);
    EXPECT_EQ(CalibParamFilePath, "C:\\kept");
    EXPECT_EQ(grids.basicValues, (Lines{"1", "2", "3"}));
    EXPECT_EQ(LiftingAxleCalibrationEnabled, 1);
    EXPECT_EQ(BrakeLampTestEnabled, 1);
}

TEST_F(ParameterFile, FilesThatCannotBeOpened)
{
    CalibParamFilePath = "C:\\kept";
    chooser_.QueueAnswer(Path("missing.ini"));
    ParameterFileGrids grids = Grids({"1", "2", "3"}, {"4", "5"});
    EXPECT_FALSE(LoadParameterFile(grids));
    ExpectOneBox(221, 76);
    EXPECT_EQ(CalibParamFilePath, "C:\\kept");
    EXPECT_EQ(grids.basicValues, (Lines{"1", "2", "3"}));

    chooser_.QueueAnswer(folder_); // a folder is no file
    EXPECT_FALSE(LoadParameterFile(grids));
    ExpectOneBox(221, 76);

    // Saving into a folder that does not exist: the folder is remembered as
    // chosen, nothing is written, the box says which file and why.
    chooser_.QueueAnswer(Path("no-such-folder/x.ini"));
    EXPECT_FALSE(SaveParameterFile(grids));
    ASSERT_EQ(prompter_.Count(), 1u);
    EXPECT_EQ(prompter_.Boxes()[0].text, T(221) + "\n" + Shown(Path("no-such-folder/x.ini")) + "\n" +
                                             std::make_error_code(std::errc::no_such_file_or_directory).message());
    EXPECT_EQ(prompter_.Boxes()[0].caption, T(76));
    EXPECT_EQ(CalibParamFilePath, Path("no-such-folder"));
    EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
}

TEST_F(ParameterFile, ANameTypedWithoutItsExtensionIsAskedAboutBeforeItReplacesAFile)
{
    LiftingAxleCalibrationEnabled = 0;
    WriteBytes(Path("trailer.ini"), "Basic_Parameters\r\nold\r\n");
    chooser_.QueueAnswer(Path("trailer"));
    prompter_.QueueAnswer(MsgAnswer::No); // not that one
    chooser_.QueueAnswer(std::nullopt);   // and the dialog shown again is cancelled
    EXPECT_FALSE(SaveParameterFile(Grids({"1", "2", "3"}, {})));
    ASSERT_EQ(prompter_.Count(), 1u);
    EXPECT_EQ(prompter_.Boxes()[0].text, Shown(Path("trailer.ini")) + "\n\n" + T(178));
    EXPECT_EQ(prompter_.Boxes()[0].caption, T(175));
    EXPECT_EQ(prompter_.Boxes()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(ReadBytes(Path("trailer.ini")), "Basic_Parameters\r\nold\r\n");
    EXPECT_EQ(chooser_.Requests().at(0).defaultExtension, "ini");
    prompter_.Clear();

    // Yes: the file is replaced, and the Load dialog's *.ini filter shows it.
    chooser_.QueueAnswer(Path("trailer"));
    prompter_.QueueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(SaveParameterFile(Grids({"1", "2", "3"}, {})));
    EXPECT_EQ(ReadBytes(Path("trailer.ini")), "Basic_Parameters\r\n1\r\n2\r\n3\r\n");
    EXPECT_EQ(tarvel_test::FolderEntries(folder_), Lines{"trailer.ini"});
}

TEST_F(ParameterFile, OnAFailingDiskTheOlderFileSurvivesAndTheBoxSaysWhy)
{
    using tarvel_test::FileFault;
    LiftingAxleCalibrationEnabled = 0;
    // An older set of 1000 values; the new one is as long, so a full disk
    // cuts it part-way (after 4,096 bytes).
    std::vector<std::string> older(1000, "12345"), newer(1000, "67890");
    ParameterFileGrids grids = Grids(newer, {});
    grids.basicNames.assign(1000, "p");
    const std::string olderText = FormatParameterFile(older, 1000, false, {}, 0);
    for (const FileFault fault : {FileFault::NoRoom, FileFault::NoPermission, FileFault::FailingClose}) {
        SCOPED_TRACE(tarvel_test::FaultName(fault));
        WriteBytes(Path("set.ini"), olderText);
        tarvel_test::FailingFileSystem fs(fault, 4096);
        ScopedFileSystem use(fs);
        chooser_.QueueAnswer(Path("set.ini"));
        prompter_.QueueAnswer(MsgAnswer::Yes); // replace it
        EXPECT_FALSE(SaveParameterFile(grids));
        auto boxes = prompter_.Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text, T(221) + "\n" + Shown(Path("set.ini")) + "\n" + tarvel_test::FaultError(fault).message());
        EXPECT_EQ(boxes[1].caption, T(76));
        prompter_.Clear();
        EXPECT_EQ(ReadBytes(Path("set.ini")), olderText);
        EXPECT_EQ(tarvel_test::FolderEntries(folder_), Lines{"set.ini"});
    }
}

// A file system whose replacement stops half-way, as ReplaceFileW can: the
// new file holds the only copy of the values and stays under its own name.
class HalfReplacingFileSystem : public tarvel_test::FailingFileSystem {
public:
    std::error_code Rename(const std::string& from, const std::string&) override
    {
        kept = from;
        return KeptSourceError(1176);
    }
    std::string kept;
};

TEST_F(ParameterFile, ASaveThatCannotTakeTheNameKeepsTheValuesAndSaysWhere)
{
    LiftingAxleCalibrationEnabled = 0;
    WriteBytes(Path("set.ini"), "Basic_Parameters\r\nold\r\n");
    HalfReplacingFileSystem fs;
    ScopedFileSystem use(fs);
    chooser_.QueueAnswer(Path("set.ini"));
    prompter_.QueueAnswer(MsgAnswer::Yes); // replace it
    EXPECT_FALSE(SaveParameterFile(Grids({"1", "2", "3"}, {})));
    ASSERT_FALSE(fs.kept.empty());
    const auto boxes = prompter_.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, T(221) + "\n" + Shown(Path("set.ini")) + "\n" + KeptSourceError(1176).message() + "\n\n" +
                                 T(681) + "\n" + Shown(fs.kept));
    EXPECT_EQ(boxes[1].caption, T(76));
    EXPECT_EQ(ReadBytes(fs.kept), "Basic_Parameters\r\n1\r\n2\r\n3\r\n");
    EXPECT_EQ(ReadBytes(Path("set.ini")), "Basic_Parameters\r\nold\r\n");
}

// What a load reads of a file, counted where it comes through the file
// system: a load that reads more than it needs shows here, however fast
// the disk.
class CountingFileSystem : public tarvel_test::FailingFileSystem {
public:
    std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, std::error_code& error) override
    {
        std::unique_ptr<ReadableFile> file = FailingFileSystem::OpenForReading(path, error);
        if (!file) return nullptr;
        return std::make_unique<Counted>(std::move(file), read);
    }

    uint64_t read = 0; // bytes read, in all files

private:
    class Counted : public ReadableFile {
    public:
        Counted(std::unique_ptr<ReadableFile> file, uint64_t& read) : file_(std::move(file)), read_(read) {}
        std::error_code Size(uint64_t& size) override { return file_->Size(size); }
        std::error_code Read(void* data, size_t size, size_t& got) override
        {
            const std::error_code error = file_->Read(data, size, got);
            read_ += got;
            return error;
        }

    private:
        std::unique_ptr<ReadableFile> file_;
        uint64_t& read_;
    };
};

// Every byte value, NUL included, in order.
std::string EveryByte()
{
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    return all;
}

// Whatever the cells hold, and whatever bytes an ECU gave them, the
// program's own file gives it back unchanged; the file itself is text (no
// control byte, nothing that is not UTF-8), one line per value.
TEST_F(ParameterFile, TheProgramsOwnFileGivesBackWhateverTheCellsHold)
{
    const Lines basic{
        std::string(17, '\xFF'),                          // an unprogrammed VIN: 0xFF filler
        "WDB\x01" "123\x1F" "45",                         // stray control bytes
        "Gr\xF6\xDF" "e \xE9t\xE9",                       // lone Latin-1 bytes
        "a\r\nb\rc\n",                                    // line breaks
        "\x7F\xC2\x85 \x1B[0m",                           // DEL, a C1 control, an escape sequence
        "C:\\x41\\data\\x",                               // a value's own "\x41", a backslash at its end
        "\\xZZ \\x4 \\\\",                                // backslashes that start no escape
        "\xE2\x82\xAC \xE7\x8E\x8B \xF0\x9F\x98\x80\t1",  // text of every kind, a tab
        "",
        "\xE4\xB8",                                       // a character cut short
        " 12 ",                                           // blanks
        EveryByte(),
    };
    const Lines liftingAxle{"\xFF\xFE", std::string("\x00\x01", 2), "40"};
    ParameterFileGrids grids;
    for (size_t k = 0; k < basic.size(); ++k) grids.basicNames.push_back("p" + std::to_string(k));
    grids.basicValues = basic;
    grids.liftingAxleCount = liftingAxle.size();
    grids.liftingAxleValues = liftingAxle;
    LiftingAxleCalibrationEnabled = 1;
    chooser_.QueueAnswer(Path("ecu.ini"));
    ASSERT_TRUE(SaveParameterFile(grids));
    ExpectOneBox(179, 74);

    // Text that other stations and older versions take for a parameter file
    // (its first line holds the header), with a first line of its own.
    const std::string file = ReadBytes(Path("ecu.ini"));
    EXPECT_TRUE(CheckParameterFileText(file).IsText());
    const Lines lines = SplitParameterFileLines(file);
    ASSERT_EQ(lines.size(), 1 + basic.size() + 1 + liftingAxle.size());
    EXPECT_EQ(lines[0], "Basic_Parameters (\\xHH = byte HH)");
    EXPECT_EQ(lines[1], "\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF");
    EXPECT_EQ(lines[3], "Gr\\xF6\\xDFe \\xE9t\\xE9");
    EXPECT_EQ(lines[6], "C:\\x5Cx41\\data\\x");
    EXPECT_EQ(lines[8], "\xE2\x82\xAC \xE7\x8E\x8B \xF0\x9F\x98\x80\t1");

    ParameterFileGrids loaded = grids;
    std::fill(loaded.basicValues.begin(), loaded.basicValues.end(), "0");
    std::fill(loaded.liftingAxleValues.begin(), loaded.liftingAxleValues.end(), "0");
    chooser_.QueueAnswer(Path("ecu.ini"));
    ASSERT_TRUE(LoadParameterFile(loaded));
    ExpectOneBox(222, 74);
    for (size_t k = 0; k < basic.size(); ++k) EXPECT_EQ(loaded.basicValues[k], basic[k]) << "row " << k + 1;
    EXPECT_EQ(loaded.liftingAxleValues, liftingAxle);

    // A file an older version wrote, with the ECU's bytes as they came and
    // backslashes of its own, loads as it stands.
    WriteBytes(Path("older.ini"), "Basic_Parameters\r\n" + std::string(17, '\xFF') +
                                      "\r\nWDB\x01" "12\r\nGr\xF6\xDF" "e\r\nC:\\data\\new\r\n");
    loaded.basicValues.assign(basic.size(), "0");
    chooser_.QueueAnswer(Path("older.ini"));
    ASSERT_TRUE(LoadParameterFile(loaded));
    prompter_.Clear();
    EXPECT_EQ(Lines(loaded.basicValues.begin(), loaded.basicValues.begin() + 5),
              (Lines{std::string(17, '\xFF'), "WDB\x01" "12", "Gr\xF6\xDF" "e", "C:\\data\\new", "0"}));
}

// Escaping and unescaping: each value comes back from its line, and each
// line is text on a line of its own; escapes are read in either case of
// their digits, and a backslash that starts none stays as it is.
TEST_F(ParameterFile, EveryValueReadsBackFromItsEscapedLine)
{
    struct {
        std::string value;
        std::string line;
    } cases[] = {
        {"", ""},
        {"25.5", "25.5"},
        {"\xFF\xFF", "\\xFF\\xFF"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\r\n\t", "\\x0D\\x0A\t"},
        {"\\x41", "\\x5Cx41"},
        {"\\x4", "\\x4"},
        {"\\X41", "\\X41"},
        {"x\\", "x\\"},
        {"\\\\x41", "\\\\x5Cx41"},
        {"\\x\xFF", "\\x\\xFF"},
        {"\xC3\xA4\\xfe", "\xC3\xA4\\x5Cxfe"},
        {"\xC2\x9F", "\\xC2\\x9F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(EscapeParameterValue(c.value), c.line);
        EXPECT_EQ(UnescapeParameterValue(c.line), c.value);
    }
    // Lines written by hand or by older versions.
    EXPECT_EQ(UnescapeParameterValue("\\xff\\x0a"), "\xFF\n");
    EXPECT_EQ(UnescapeParameterValue("C:\\data\\x.ini"), "C:\\data\\x.ini");
    EXPECT_EQ(UnescapeParameterValue("\\x4G \\"), "\\x4G \\");

    // Values of bytes an escape is made of, at random.
    const std::string alphabet = std::string("\\\\\\xxX0aF9G\xFF\xC3\xA4\x80\r\n\t\x7F ", 20) + std::string(1, '\0');
    std::mt19937 generator(20261212);
    for (int n = 0; n < 20000; ++n) {
        std::string value(generator() % 12, ' ');
        for (char& c : value) c = alphabet[generator() % alphabet.size()];
        const std::string line = EscapeParameterValue(value);
        ASSERT_EQ(UnescapeParameterValue(line), value) << line;
        ASSERT_TRUE(CheckParameterFileText(line).IsText()) << line;
        ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
}

// A file the program did not escape reads as it stands: typed by hand, with
// or without the header, or written by an older version or another station
// with the ECU's bytes as they came. What looks like an escape in it is the
// value's own text, and saving the values again unchanged writes the same
// bytes.
TEST_F(ParameterFile, AFileTheProgramDidNotEscapeReadsAsItStands)
{
    const struct {
        const char* name;
        std::string bytes;
        Lines basic;
    } cases[] = {
        {"typed.ini", "Basic_Parameters\r\nC:\\x41\r\nPart\\x20No\r\nAB\\x0D\\x0AC\r\n",
         {"C:\\x41", "Part\\x20No", "AB\\x0D\\x0AC"}},
        {"list.ini", "C:\\x41\nPart\\x20No\n\\xFF\\xff\\x5Cx41\n", {"C:\\x41", "Part\\x20No", "\\xFF\\xff\\x5Cx41"}},
        {"older.ini", "Basic_Parameters\r\n" + std::string(17, '\xFF') + "\r\nWDB\x01" "12\\x41\r\nPart\\x20No\r\n",
         {std::string(17, '\xFF'), "WDB\x01" "12\\x41", "Part\\x20No"}},
        {"other-header.ini", "[Basic_Parameters]\r\nC:\\x41\r\n\\x0D\\x0A\r\nPart\\x20No\r\n",
         {"C:\\x41", "\\x0D\\x0A", "Part\\x20No"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path(c.name), c.bytes);
        ParameterFileGrids grids = Grids({"1", "2", "3"}, {"4", "5"});
        chooser_.QueueAnswer(Path(c.name));
        ASSERT_TRUE(LoadParameterFile(grids));
        ExpectOneBox(222, 74);
        EXPECT_EQ(grids.basicValues, c.basic);
        EXPECT_EQ(grids.liftingAxleValues, (Lines{"4", "5"}));
    }

    // Saved again as they were loaded: the same bytes as the file typed by
    // hand, which any station reads as it stands.
    ParameterFileGrids typed = Grids({"1", "2", "3"}, {"4", "5"});
    chooser_.QueueAnswer(Path("typed.ini"));
    ASSERT_TRUE(LoadParameterFile(typed));
    prompter_.Clear();
    LiftingAxleCalibrationEnabled = 0;
    chooser_.QueueAnswer(Path("again.ini"));
    ASSERT_TRUE(SaveParameterFile(typed));
    ExpectOneBox(179, 74);
    EXPECT_EQ(ReadBytes(Path("again.ini")), cases[0].bytes);
}

// A file is escaped only when a value it holds is no text; only an escaped
// file, known by its first line, is unescaped. Every grid, whatever its
// cells hold, comes back from its file.
TEST_F(ParameterFile, OnlyAValueThatIsNoTextMakesTheFileEscaped)
{
    const std::string escaped = std::string(kEscapedParametersHeader) + "\r\n";
    const struct {
        const char* what;
        Lines basic;
        bool withLiftingAxleBlock;
        Lines liftingAxle;
        std::string file;
    } cases[] = {
        {"text with backslashes, a tab and other scripts", {"C:\\x41", "Part\\x20No\t\xC3\xA4", "\\x"}, true,
         {"\xE7\x8E\x8B", ""},
         "Basic_Parameters\r\nC:\\x41\r\nPart\\x20No\t\xC3\xA4\r\n\\x\r\nLiftingAxle_Parameters\r\n\xE7\x8E\x8B\r\n\r\n"},
        {"an ECU's filler beside a value's own escape", {"C:\\x41", std::string(4, '\xFF'), "25"}, false, {},
         escaped + "C:\\x5Cx41\r\n\\xFF\\xFF\\xFF\\xFF\r\n25\r\n"},
        {"a line break", {"AB\r\nC", "1", "2"}, false, {}, escaped + "AB\\x0D\\x0AC\r\n1\r\n2\r\n"},
        {"a control byte in the lifting-axle block", {"C:\\x41", "1", "2"}, true, {"\x01", "40"},
         escaped + "C:\\x5Cx41\r\n1\r\n2\r\nLiftingAxle_Parameters\r\n\\x01\r\n40\r\n"},
        {"a control byte in a lifting-axle cell not written", {"C:\\x41", "1", "2"}, false, {"\x01", "40"},
         "Basic_Parameters\r\nC:\\x41\r\n1\r\n2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = FormatParameterFile(c.basic, 3, c.withLiftingAxleBlock, c.liftingAxle, 2);
        EXPECT_EQ(file, c.file);
        EXPECT_TRUE(CheckParameterFileText(file).IsText());
        Lines basic(3, "0");
        Lines liftingAxle(2, "0");
        const ParameterFileReadResult read = ReadParameterFileText(file, 3, basic, 2, liftingAxle);
        EXPECT_EQ(read.escaped, file.rfind(escaped, 0) == 0);
        EXPECT_EQ(basic, c.basic);
        EXPECT_EQ(liftingAxle, c.withLiftingAxleBlock ? c.liftingAxle : Lines(2, "0"));
    }

    // Grids of bytes an escape is made of and of bytes that are no text, at
    // random: each comes back, and its file is escaped exactly when a cell
    // is no text.
    const std::string alphabet = std::string("\\\\\\xxX0aF9G\xFF\xC3\xA4\x80\r\n\t\x7F ", 20) + std::string(1, '\0');
    std::mt19937 generator(20261213);
    auto randomValue = [&] {
        std::string value(generator() % 8, ' ');
        for (char& ch : value) ch = alphabet[generator() % alphabet.size()];
        return value;
    };
    for (int n = 0; n < 20000; ++n) {
        Lines basic(3);
        Lines liftingAxle(2);
        for (auto& v : basic) v = randomValue();
        for (auto& v : liftingAxle) v = randomValue();
        const std::string file = FormatParameterFile(basic, 3, true, liftingAxle, 2);
        bool allText = true;
        for (const Lines* values : {&basic, &liftingAxle})
            for (const auto& v : *values) allText = allText && IsParameterText(v);
        ASSERT_EQ(file.rfind(escaped, 0) == 0, !allText) << file;
        ASSERT_TRUE(CheckParameterFileText(file).IsText()) << file;
        Lines basicRead(3);
        Lines liftingAxleRead(2);
        ReadParameterFileText(file, 3, basicRead, 2, liftingAxleRead);
        ASSERT_EQ(basicRead, basic) << file;
        ASSERT_EQ(liftingAxleRead, liftingAxle) << file;
    }
}

// A Value cell shows a value that is no text in the escapes of a file, so
// it never looks empty; an editor closed unchanged leaves the value as it
// was, even where it showed the value cut short; a text typed over an
// escaped value is read with those escapes, any other as it stands.
TEST(ParameterCell, ShowsEveryValueAndAnUnchangedEditKeepsItsBytes)
{
    const std::string filler(17, '\xFF');
    std::string fillerShown;
    for (int k = 0; k < 17; ++k) fillerShown += "\\xFF";
    const struct {
        std::string value;
        std::string shown;
    } shownCases[] = {
        {"25.5", "25.5"},
        {"", ""},
        {"C:\\x41", "C:\\x41"},
        {"Gr\xC3\xB6\xC3\x9F" "e\t1", "Gr\xC3\xB6\xC3\x9F" "e\t1"},
        {filler, fillerShown},
        {"WDB\x01" "12", "WDB\\x0112"},
        {"\xFF" "C:\\x41", "\\xFFC:\\x5Cx41"},
    };
    for (const auto& c : shownCases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(IsParameterText(c.value), c.value == c.shown);
        EXPECT_EQ(ParameterCellText(c.value), c.shown);
        EXPECT_EQ(EditedParameterValue(c.value, c.shown, c.shown), c.value);
    }

    const struct {
        const char* what;
        std::string value;
        std::string opened;
        std::string typed;
        std::string held;
    } edits[] = {
        {"filler, shown cut short, unchanged", filler, fillerShown.substr(0, 40), fillerShown.substr(0, 40), filler},
        {"filler typed over", filler, fillerShown, "WDB12345678901234", "WDB12345678901234"},
        {"filler with a letter added", filler, fillerShown, "\\xFF\\xFFX", "\xFF\xFFX"},
        {"text typed over text", "12", "12", "C:\\x41", "C:\\x41"},
        {"text emptied", "12", "12", "", ""},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(EditedParameterValue(e.value, e.opened, e.typed), e.held);
    }
}

// An empty file, or one that holds the header alone, loads nothing: the box
// names the file and says it holds no values.
TEST_F(ParameterFile, AFileWithoutValuesIsNamedAndChangesNothing)
{
    LiftingAxleCalibrationEnabled = 1;
    ParameterFileGrids grids = Grids({"1", "2", "3"}, {"4", "5"});
    const struct {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"empty.ini", ""},
        {"mark.ini", "\xEF\xBB\xBF"},
        {"header.ini", "Basic_Parameters\r\n"},
        {"header-without-line-end.ini", "\xEF\xBB\xBF" "Basic_Parameters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path(c.name), c.bytes);
        chooser_.QueueAnswer(Path(c.name));
        EXPECT_FALSE(LoadParameterFile(grids, [](const ParameterFileGrids&) { ADD_FAILURE() << "shown"; }));
        ASSERT_EQ(prompter_.Count(), 1u);
        EXPECT_EQ(prompter_.Boxes()[0].text, T(677) + "\n" + Shown(Path(c.name)) + "\n" + T(683));
        EXPECT_EQ(prompter_.Boxes()[0].caption, T(76));
        prompter_.Clear();
        EXPECT_EQ(grids.basicValues, (Lines{"1", "2", "3"}));
        EXPECT_EQ(grids.liftingAxleValues, (Lines{"4", "5"}));
        EXPECT_EQ(LiftingAxleCalibrationEnabled, 1);
    }
}

// A file too large to be a parameter file is refused by its size: not a
// byte of it is read. With grids so large that a 50 MB file could be one,
// a 50 MB line is refused once the line is longer than a value's, and a
// file of 50 MB of short lines is read as far as the grids take it.
TEST_F(ParameterFile, LargeFilesAndLongLinesAreRefusedOrReadOnlyAsFarAsTheGridsNeed)
{
    constexpr size_t k50MB = 50u * 1024u * 1024u;
    std::string shortLines;
    shortLines.reserve(k50MB);
    while (shortLines.size() + 3 <= k50MB) shortLines += "7\r\n";
    WriteBytes(Path("short-lines.ini"), shortLines);
    const std::string shortLinesSize = std::to_string(shortLines.size());
    shortLines = std::string();
    WriteBytes(Path("one-line.ini"), std::string(k50MB, '7'));

    CountingFileSystem fs;
    ScopedFileSystem use(fs);
    LiftingAxleCalibrationEnabled = 1;
    for (const auto& [name, size] : {std::make_pair("short-lines.ini", shortLinesSize),
                                     std::make_pair("one-line.ini", std::to_string(k50MB))}) {
        SCOPED_TRACE(name);
        ParameterFileGrids grids = Grids({"1", "2", "3"}, {"4", "5"});
        chooser_.QueueAnswer(Path(name));
        EXPECT_FALSE(LoadParameterFile(grids, [](const ParameterFileGrids&) { ADD_FAILURE() << "shown"; }));
        ASSERT_EQ(prompter_.Count(), 1u);
        EXPECT_EQ(prompter_.Boxes()[0].text, T(677) + "\n" + Shown(Path(name)) + "\n" + T(684) + " " + size);
        EXPECT_EQ(prompter_.Boxes()[0].caption, T(76));
        prompter_.Clear();
        EXPECT_EQ(grids.basicValues, (Lines{"1", "2", "3"}));
        EXPECT_EQ(LiftingAxleCalibrationEnabled, 1);
        EXPECT_EQ(fs.read, 0u);
    }

    // Grids of 13,000 rows: a parameter file of them may be larger than 50 MB.
    ParameterFileGrids large;
    large.basicNames.assign(13000, "p");
    large.basicValues.assign(13000, "0");
    ASSERT_GT(LargestParameterFile(large.basicNames.size(), 0), k50MB);
    chooser_.QueueAnswer(Path("one-line.ini"));
    EXPECT_FALSE(LoadParameterFile(large));
    ASSERT_EQ(prompter_.Count(), 1u);
    EXPECT_EQ(prompter_.Boxes()[0].text, T(677) + "\n" + Shown(Path("one-line.ini")) + "\n" + T(685) + " 1");
    prompter_.Clear();
    EXPECT_EQ(large.basicValues, Lines(13000, "0"));
    EXPECT_LE(fs.read, 2u * (kLongestParameterFileLine + 16 * 1024)) << "read past the first line's limit";

    fs.read = 0;
    chooser_.QueueAnswer(Path("short-lines.ini"));
    EXPECT_TRUE(LoadParameterFile(large));
    ExpectOneBox(222, 74); // a bare list, every row filled; the lines after them are ignored
    EXPECT_EQ(large.basicValues, Lines(13000, "7"));
    EXPECT_LE(fs.read, 13000u * 3u + 16u * 1024u) << "read past the last line the grids take";
}

// The longest line a load takes is kLongestParameterFileLine bytes, its line
// end not counted; one byte more refuses the file, naming the line.
TEST_F(ParameterFile, ALineLongerThanAValueCanBeIsRefusedAndNamed)
{
    const std::string longest(kLongestParameterFileLine, '9');
    struct {
        const char* name;
        std::string bytes;
        size_t refusedLine; // 0: loaded
        Lines values;       // when loaded
    } cases[] = {
        {"longest.ini", "Basic_Parameters\r\n" + longest + "\r\n1\r\n2\r\n", 0, {longest, "1", "2"}},
        {"longest-last.ini", "Basic_Parameters\r\n1\r\n2\r\n" + longest + "\r", 0, {"1", "2", longest}},
        {"longer.ini", "Basic_Parameters\r\n" + longest + "9\r\n1\r\n2\r\n", 2, {}},
        {"longer-last.ini", "1\n2\n" + longest + "9", 3, {}},
        // Past the last line the grids take: not looked at.
        {"longer-past-the-rows.ini", "1\n2\n3\n" + longest + "9\n", 0, {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Path(c.name), c.bytes);
        ParameterFileGrids grids = Grids({"a", "b", "c"}, {});
        chooser_.QueueAnswer(Path(c.name));
        EXPECT_EQ(LoadParameterFile(grids), c.refusedLine == 0);
        ASSERT_EQ(prompter_.Count(), 1u);
        if (c.refusedLine) {
            EXPECT_EQ(prompter_.Boxes()[0].text,
                      T(677) + "\n" + Shown(Path(c.name)) + "\n" + T(685) + " " + std::to_string(c.refusedLine));
            EXPECT_EQ(grids.basicValues, (Lines{"a", "b", "c"}));
        } else {
            EXPECT_EQ(prompter_.Boxes()[0].text, T(222));
            EXPECT_EQ(grids.basicValues, c.values);
        }
        prompter_.Clear();
    }
}

// What a load would refuse is not saved: a value whose line would be longer
// than a load takes is named with its row, before a file is asked for.
TEST_F(ParameterFile, AValueTooLongForAParameterFileIsNotSavedAndItsRowIsNamed)
{
    LiftingAxleCalibrationEnabled = 1;
    const std::string longest(kLongestParameterFileLine, 'x');
    struct {
        const char* name;
        Lines basic;
        Lines liftingAxle;
        std::string row; // "": saved
    } cases[] = {
        {"longest", {"1", longest, "3"}, {"4", "5"}, ""},
        {"one byte more", {"1", longest + "x", "3"}, {"4", "5"}, "2. Tyre Size"},
        {"escaped longer", {"1", "2", std::string(kLongestParameterFileLine / 4 + 1, '\x01')}, {"4", "5"},
         "3. Comment"},
        {"lifting-axle row", {"1", "2", "3"}, {"4", longest + "x"}, "2. Lift B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterFileGrids grids = Grids(c.basic, c.liftingAxle);
        grids.liftingAxleNames = {"Lift A", "Lift B"};
        std::filesystem::remove(Path("long.ini"));
        const size_t asked = chooser_.Requests().size();
        if (c.row.empty()) chooser_.QueueAnswer(Path("long.ini"));
        EXPECT_EQ(SaveParameterFile(grids), c.row.empty());
        ASSERT_EQ(prompter_.Count(), 1u);
        if (c.row.empty()) {
            EXPECT_EQ(prompter_.Boxes()[0].text, T(179));
            prompter_.Clear();
            ParameterFileGrids loaded = Grids({"", "", ""}, {"", ""});
            chooser_.QueueAnswer(Path("long.ini"));
            ASSERT_TRUE(LoadParameterFile(loaded));
            EXPECT_EQ(loaded.basicValues, c.basic);
            EXPECT_EQ(loaded.liftingAxleValues, c.liftingAxle);
        } else {
            EXPECT_EQ(prompter_.Boxes()[0].text, T(221) + "\n" + T(686) + " " + c.row);
            EXPECT_EQ(prompter_.Boxes()[0].caption, T(76));
            EXPECT_FALSE(std::filesystem::exists(Path("long.ini")));
            EXPECT_EQ(chooser_.Requests().size(), asked); // no file was asked for
        }
        prompter_.Clear();
    }
}

} // namespace
