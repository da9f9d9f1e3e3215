/*
 * Tests the loaders that read ODR definition files, XML lists of DIDs with their sub-fields, into
 * the global info and trip tables. Each test builds a file with Sub, Did and File, writes it under
 * the fresh temporary program folder the fixture sets up, runs a loader, and compares the DID
 * numbers kept with the boxes shown. Which file a loader opens follows LanguageIndex and, for trip
 * files, OdrTripLayoutVersion, so tests set those globals first. The per-node parse functions, the
 * per-read caching of trip files and the reset of the recorder globals are also checked.
 */
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "OdrDefinitions.h"
#include "ProgramPaths.h"
#include "RecorderTestSupport.h"
#include "TestPlatform.h"

namespace {

using Strings = std::vector<std::string>;
using recorder_test::RecorderBoxTest;

// One sub-field element with every attribute.
std::string Sub(const std::string& name, const std::string& byteIndex = "0", const std::string& conversion = "1")
{
    // Every attribute a loader reads is present and valid, so a case breaks exactly one thing by
    // passing an odd byteIndex or conversion; the defaults give byte 0, 8 bits, factor 1.
    return "<SUB SubDataName=\"" + name + "\" ByteIndex=\"" + byteIndex +
           "\" StartBit=\"0\" BitLenth=\"8\" Conversion=\"" + conversion +
           "\" Offset=\"0\" DataType=\"Unsigned\" SecurityLeve=\"0\" Unit=\"km\" DecimalValid=\"1\" "
           "Description=\"d\"/>";
}

// Passing another element name, such as ITEM, checks which sibling names the loader accepts as
// definitions.
std::string Did(const std::string& number, const std::string& children, const std::string& element = "DID")
{
    return "<" + element + " DidNumber=\"" + number + "\" name=\"n" + number + "\" RWType=\"R\">" + children +
           "</" + element + ">";
}

// The root name can be changed because the loader does not check it.
std::string File(const std::string& body, const std::string& root = "PARAMETER-CONFIGURATION")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">" + body + "</" + root + ">\n";
}

// Collects DidNumber in table order, so one comparison checks both which definitions were kept and
// their order.
template <class Did>
Strings Numbers(const std::vector<Did>& table)
{
    Strings numbers;
    for (const auto& d : table) numbers.push_back(d.DidNumber);
    return numbers;
}

// Each test gets its own program folder from a unique temporary name, so loaders see only the
// files the test writes; the destructor points the program folder away before removing the tree.
class OdrDefinitionsTest : public RecorderBoxTest {
protected:
    OdrDefinitionsTest()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-recorder-XXXXXX").string();
        folder_ = tarvel_test::MakeTempDir(&pattern[0]);
        tarvel::SetProgramFolder(folder_);
        // The write helpers create no folders, so the definitions folder must exist before the
        // first Write.
        std::filesystem::create_directories(folder_ + "/VADE_ODR_ParameterConfig");
    }
    ~OdrDefinitionsTest() override
    {
        tarvel::SetProgramFolder("");
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    void Write(const std::string& relative, const std::string& text)
    {
        // Binary mode keeps the bytes as given; the temporary stream is closed at the end of the
        // statement, before any loader opens the file.
        std::ofstream(folder_ + "/" + relative, std::ios::binary) << text;
    }
    void Remove(const std::string& relative) { std::filesystem::remove(folder_ + "/" + relative); }
    void WriteInfo(const std::string& text) { Write(OdrInfoFileName(LanguageIndex), text); }

    std::string folder_;
};

// One file and what loading it must give: the DID numbers kept, in order, and the box rows shown.
struct LoaderCase {
    const char* what;
    std::string file;
    Strings numbers;
    std::vector<int> boxes;
};

TEST_F(OdrDefinitionsTest, FileStructure)
{
    const std::string one = Did("0001", Sub("a"));
    const std::string two = Did("0002", Sub("b") + Sub("c"));
    // The cases show: only the first DID-DEF counts; reading starts at its first DID and then
    // takes following DID and ITEM siblings, so an ITEM before it is never seen; a comment between
    // definitions shows box 79 and loading goes on; any fault inside one definition drops only
    // that one with box 80. 2147483648 is one past the largest 32-bit int.
    const LoaderCase cases[] = {
        {"the usual root", File("<DID-DEF>" + one + two + "</DID-DEF>"), {"0001", "0002"}, {}},
        {"a root of any name", File("<DID-DEF>" + one + "</DID-DEF>", "DEFINITIONS"), {"0001"}, {}},
        {"a second DID-DEF is ignored", File("<DID-DEF>" + one + "</DID-DEF><DID-DEF>" + two + "</DID-DEF>"),
         {"0001"}, {}},
        {"an ITEM after the first DID is a definition", File("<DID-DEF>" + one + Did("0003", Sub("x"), "ITEM") +
                                                              "</DID-DEF>"),
         {"0001", "0003"}, {}},
        {"an ITEM before the first DID is not looked at",
         File("<DID-DEF>" + Did("0003", Sub("x"), "ITEM") + one + "</DID-DEF>"), {"0001"}, {}},
        {"a comment between definitions", File("<DID-DEF>" + one + "<!-- between -->" + two + "</DID-DEF>"),
         {"0001", "0002"}, {79}},
        {"a comment inside a definition",
         File("<DID-DEF>" + Did("0001", Sub("a") + "<!-- inside -->" + Sub("b")) + two + "</DID-DEF>"), {"0002"},
         {80}},
        {"text inside a definition", File("<DID-DEF>" + Did("0001", "text" + Sub("a")) + two + "</DID-DEF>"),
         {"0002"}, {80}},
        {"no DID-DEF", File("<OTHER>" + one + "</OTHER>"), {}, {}},
        {"no DID in DID-DEF", File("<DID-DEF><ITEM/></DID-DEF>"), {}, {}},
        {"a missing sub-field attribute", File("<DID-DEF>" + Did("0001", "<SUB SubDataName=\"a\"/>") + two +
                                               "</DID-DEF>"),
         {"0002"}, {80}},
        {"a missing definition attribute", File("<DID-DEF><DID DidNumber=\"0001\" name=\"n\">" + Sub("a") +
                                                "</DID>" + two + "</DID-DEF>"),
         {"0002"}, {80}},
        {"a number attribute without a number", File("<DID-DEF>" + Did("0001", Sub("a", "abc")) + two +
                                                     "</DID-DEF>"),
         {"0002"}, {80}},
        {"an integer out of range", File("<DID-DEF>" + Did("0001", Sub("a", "2147483648")) + two + "</DID-DEF>"),
         {"0002"}, {80}},
        {"a real without a number", File("<DID-DEF>" + Did("0001", Sub("a", "0", ".e5")) + two + "</DID-DEF>"),
         {"0002"}, {80}},
        {"a real out of range", File("<DID-DEF>" + Did("0001", Sub("a", "0", "1e999")) + two + "</DID-DEF>"),
         {"0002"}, {80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is not cleared between cases, so each expectation also shows that a load
        // replaces the previous table.
        prompter_.Clear();
        WriteInfo(c.file);
        LoadOdrParameterConfig();
        EXPECT_EQ(Numbers(OdrInfoDidTable), c.numbers);
        EXPECT_EQ(BoxRows(), c.boxes);
    }
}

TEST_F(OdrDefinitionsTest, EveryFieldIsReadAndAnEmptyDefinitionLoads)
{
    // The sub-field element is named X: any element inside a DID is read as a sub-field. The
    // second DID has no children and still loads, with empty SubFields.
    WriteInfo(File("<DID-DEF><DID DidNumber=\"0042\" name=\"Recorder\" RWType=\"RW\">"
                   "<X SubDataName=\"速度\" ByteIndex=\"3\" StartBit=\"2\" BitLenth=\"16\" Conversion=\"0.5\" "
                   "Offset=\"-40\" DataType=\"Unsigned\" SecurityLeve=\"L3\" Unit=\"°C\" DecimalValid=\"2\" "
                   "Description=\"описание\"/></DID>" +
                   Did("0043", "") + "</DID-DEF>"));
    LoadOdrParameterConfig();
    ASSERT_EQ(Numbers(OdrInfoDidTable), (Strings{"0042", "0043"}));
    const auto& d = OdrInfoDidTable[0];
    EXPECT_EQ(d.name, "Recorder");
    EXPECT_EQ(d.RWType, "RW");
    ASSERT_EQ(d.SubFields.size(), 1u);
    const auto& s = d.SubFields[0];
    EXPECT_EQ(s.SubDataName, "速度");
    EXPECT_EQ(s.ByteIndex, 3);
    EXPECT_EQ(s.StartBit, 2);
    EXPECT_EQ(s.BitLenth, 16);
    EXPECT_EQ(s.Conversion, 0.5f);
    EXPECT_EQ(s.Offset, -40.0f);
    EXPECT_EQ(s.DataType, "Unsigned");
    EXPECT_EQ(s.SecurityLeve, "L3");
    EXPECT_EQ(s.Unit, "°C");
    EXPECT_EQ(s.DecimalValid, 2);
    EXPECT_EQ(s.Description, "описание");
    EXPECT_TRUE(OdrInfoDidTable[1].SubFields.empty());
    EXPECT_TRUE(BoxRows().empty());
}

TEST_F(OdrDefinitionsTest, NumbersAreReadFromTheStartOfTheAttribute)
{
    struct IntCase {
        const char* text;
        int value;
    };
    // Integers are read as a leading base-10 number: blanks and a plus sign are taken and the
    // first other character stops it, so "3abc" gives 3 and "0x10" gives 0.
    const IntCase ints[] = {{" 7", 7}, {"3abc", 3}, {"0x10", 0}, {"12 mm", 12}, {"+5", 5}, {"\t9", 9}};
    for (const auto& c : ints) {
        SCOPED_TRACE(c.text);
        WriteInfo(File("<DID-DEF>" + Did("0001", Sub("a", c.text)) + "</DID-DEF>"));
        LoadOdrParameterConfig();
        ASSERT_EQ(OdrInfoDidTable.size(), 1u);
        EXPECT_EQ(OdrInfoDidTable[0].SubFields.at(0).ByteIndex, c.value);
    }
    // Negative numbers are read as numbers too, but a field before the start
    // of the record is no field: the DID is dropped with box 80.
    for (const char* text : {"-2", "-2147483648"}) {
        SCOPED_TRACE(text);
        WriteInfo(File("<DID-DEF>" + Did("0001", Sub("a", text)) + "</DID-DEF>"));
        LoadOdrParameterConfig();
        EXPECT_TRUE(OdrInfoDidTable.empty());
        EXPECT_EQ(BoxRows(), std::vector<int>{80});
        prompter_.Clear();
    }
    struct RealCase {
        const char* text;
        float value;
    };
    // Reals take the longest leading number: "1e" without exponent digits gives 1, "3." gives 3,
    // "2.5mV" stops at m.
    const RealCase reals[] = {{"0.05", 0.05f}, {"1e-1", 0.1f}, {"2.5mV", 2.5f}, {" .5", 0.5f},   {"1e", 1.0f},
                              {"-0.25", -0.25f}, {"3.", 3.0f},   {"1E2x", 100.0f}, {"7e+1", 70.0f}};
    for (const auto& c : reals) {
        SCOPED_TRACE(c.text);
        WriteInfo(File("<DID-DEF>" + Did("0001", Sub("a", "0", c.text)) + "</DID-DEF>"));
        LoadOdrParameterConfig();
        ASSERT_EQ(OdrInfoDidTable.size(), 1u);
        EXPECT_EQ(OdrInfoDidTable[0].SubFields.at(0).Conversion, c.value); // exactly the nearest float
    }
    EXPECT_TRUE(BoxRows().empty());
}

TEST_F(OdrDefinitionsTest, TextsLongerThan1023BytesAreCutAtACharacterBoundary)
{
    // "é" is two bytes in UTF-8, so longName is 1202 bytes with an é at each even offset from 2; a
    // 1023-byte cut would end on the first byte of the é at 1022, so the loader keeps 1022 bytes.
    // A 1023-byte ASCII name is kept whole.
    std::string longName = "aa";
    for (int i = 0; i < 600; ++i) longName += "é"; // 2 + 1200 bytes
    const std::string fits(1023, 'x');
    WriteInfo(File("<DID-DEF><DID DidNumber=\"1\" name=\"" + longName + "\" RWType=\"R\">" +
                   "<SUB SubDataName=\"" + longName +
                   "\" ByteIndex=\"0\" StartBit=\"0\" BitLenth=\"8\" Conversion=\"1\" Offset=\"0\" "
                   "DataType=\"Unsigned\" SecurityLeve=\"0\" Unit=\"\" DecimalValid=\"0\" Description=\"" +
                   longName + "\"/>" + Sub(fits) + "</DID></DID-DEF>"));
    LoadOdrParameterConfig();
    ASSERT_EQ(OdrInfoDidTable.size(), 1u);
    const std::string cut = longName.substr(0, 1022); // byte 1023 would split an "é"
    EXPECT_EQ(OdrInfoDidTable[0].name, cut);
    EXPECT_EQ(OdrInfoDidTable[0].SubFields.at(0).SubDataName, cut);
    EXPECT_EQ(OdrInfoDidTable[0].SubFields.at(0).Description, cut);
    EXPECT_EQ(OdrInfoDidTable[0].SubFields.at(1).SubDataName, fits);
}

TEST_F(OdrDefinitionsTest, FileNamesFollowLanguageAndLayoutVersion)
{
    // Indexes 0 to 4 pick a suffix; -1 and 7 fall back to English. Trip names put the layout
    // version before the suffix.
    const std::pair<int, const char*> info[] = {
        {0, "VADE_ODR_ParameterConfig/VADE_ODR_ParameterConfig_zh.xml"},
        {1, "VADE_ODR_ParameterConfig/VADE_ODR_ParameterConfig_en.xml"},
        {2, "VADE_ODR_ParameterConfig/VADE_ODR_ParameterConfig_russian.xml"},
        {3, "VADE_ODR_ParameterConfig/VADE_ODR_ParameterConfig_spanish.xml"},
        {4, "VADE_ODR_ParameterConfig/VADE_ODR_ParameterConfig_portug.xml"},
        {-1, "VADE_ODR_ParameterConfig/VADE_ODR_ParameterConfig_en.xml"},
        {7, "VADE_ODR_ParameterConfig/VADE_ODR_ParameterConfig_en.xml"},
    };
    for (const auto& c : info) EXPECT_EQ(OdrInfoFileName(c.first), c.second) << c.first;
    EXPECT_EQ(OdrTripFileName(1, 1), "VADE_ODR_ParameterConfig/VADE_ODR_Trip_Info_ParameterConfig_1_en.xml");
    EXPECT_EQ(OdrTripFileName(12, 2), "VADE_ODR_ParameterConfig/VADE_ODR_Trip_Info_ParameterConfig_12_russian.xml");
    EXPECT_EQ(OdrTripFileName(2, 0), "VADE_ODR_ParameterConfig/VADE_ODR_Trip_Info_ParameterConfig_2_zh.xml");
    EXPECT_EQ(OdrTripFileName(3, -1), "VADE_ODR_ParameterConfig/VADE_ODR_Trip_Info_ParameterConfig_3_en.xml");

    // The loaders open those files.
    const std::pair<int, const char*> loads[] = {{4, "PT"}, {-1, "EN"}, {7, "EN"}, {0, "ZH"}};
    // No file is written for -1 or 7, so they can only load EN by opening the English file.
    Write(OdrInfoFileName(4), File("<DID-DEF>" + Did("PT", "") + "</DID-DEF>"));
    Write(OdrInfoFileName(1), File("<DID-DEF>" + Did("EN", "") + "</DID-DEF>"));
    Write(OdrInfoFileName(0), File("<DID-DEF>" + Did("ZH", "") + "</DID-DEF>"));
    for (const auto& c : loads) {
        LanguageIndex = c.first;
        LoadOdrParameterConfig();
        EXPECT_EQ(Numbers(OdrInfoDidTable), Strings{c.second}) << c.first;
    }
    Write(OdrTripFileName(12, 2), File("<DID-DEF>" + Did("T12RU", "") + "</DID-DEF>"));
    LanguageIndex = 2;
    OdrTripLayoutVersion = 12;
    LoadOdrTripParameterConfig();
    EXPECT_EQ(Numbers(OdrTripDidTable), Strings{"T12RU"});
    EXPECT_TRUE(BoxRows().empty());
}

TEST_F(OdrDefinitionsTest, AFailedLoadEmptiesTheTableWithItsBox)
{
    const std::string good = File("<DID-DEF>" + Did("0001", Sub("a")) + "</DID-DEF>");
    WriteInfo(good);
    LoadOdrParameterConfig();
    ASSERT_EQ(OdrInfoDidTable.size(), 1u);
    // A file that ends inside open elements fails to parse, and the table must then be empty
    // rather than keep the last good load; a missing file does the same, each failure with box
    // 459.
    WriteInfo("<PARAMETER-CONFIGURATION><DID-DEF>"); // not well-formed
    LoadOdrParameterConfig();
    EXPECT_TRUE(OdrInfoDidTable.empty());
    WriteInfo(good);
    LoadOdrParameterConfig();
    ASSERT_EQ(OdrInfoDidTable.size(), 1u);
    Remove(OdrInfoFileName(LanguageIndex));
    LoadOdrParameterConfig();
    EXPECT_TRUE(OdrInfoDidTable.empty());
    EXPECT_EQ(BoxRows(), (std::vector<int>{459, 459}));

    prompter_.Clear();
    OdrTripLayoutVersion = 1;
    Write(OdrTripFileName(1, LanguageIndex), good);
    LoadOdrTripParameterConfig();
    ASSERT_EQ(OdrTripDidTable.size(), 1u);
    // The trip loader's failure box is 460, not 459.
    OdrTripLayoutVersion = 2; // no file for layout 2
    LoadOdrTripParameterConfig();
    EXPECT_TRUE(OdrTripDidTable.empty());
    EXPECT_EQ(BoxRows(), std::vector<int>{460});
}

TEST_F(OdrDefinitionsTest, ParseAppendsToItsTableAndKeepsTheWorkingRecords)
{
    TiXmlDocument doc;
    doc.Parse(File("<DID-DEF>" + Did("0001", Sub("a") + Sub("b")) + "<!-- c -->" +
                   Did("0002", Sub("c") + "<!-- inside -->") + "</DID-DEF>")
                  .c_str());
    const TiXmlNode* first = doc.RootElement()->FirstChildElement("DID-DEF")->FirstChild();
    const TiXmlNode* comment = first->NextSibling();
    const TiXmlNode* broken = comment->NextSibling();

    // NoNode for null, Appended when a definition is added, NotElement for a non-element node,
    // Dropped when one is rejected.
    EXPECT_EQ(ParseOdrDidElement(nullptr), DidNodeResult::NoNode);
    EXPECT_EQ(ParseOdrDidElement(first), DidNodeResult::Appended);
    // After an append the work records still hold the last definition and its last sub-field.
    EXPECT_EQ(OdrInfoDidWork.DidNumber, "0001");
    EXPECT_EQ(OdrInfoDidWork.SubFields.size(), 2u);
    EXPECT_EQ(OdrInfoSubWork.SubDataName, "b");
    // A non-element node shows box 79 and clears the work sub-fields.
    EXPECT_EQ(ParseOdrDidElement(comment), DidNodeResult::NotElement);
    EXPECT_TRUE(OdrInfoDidWork.SubFields.empty());
    EXPECT_EQ(ParseOdrDidElement(broken), DidNodeResult::Dropped);
    EXPECT_EQ(Numbers(OdrInfoDidTable), Strings{"0001"});

    // The trip parser fills only the trip table and its own work records, and adds the same DID
    // twice with no duplicate check.
    EXPECT_EQ(ParseOdrTripDidElement(first), DidNodeResult::Appended);
    EXPECT_EQ(ParseOdrTripDidElement(first), DidNodeResult::Appended);
    EXPECT_EQ(Numbers(OdrTripDidTable), (Strings{"0001", "0001"}));
    EXPECT_EQ(OdrTripSubWork.SubDataName, "b");
    EXPECT_EQ(Numbers(OdrInfoDidTable), Strings{"0001"});
    EXPECT_EQ(BoxRows(), (std::vector<int>{79, 80}));

    ClearOdrDefinitions();
    EXPECT_TRUE(OdrInfoDidTable.empty());
    EXPECT_TRUE(OdrTripDidTable.empty());
    EXPECT_TRUE(OdrTripDidWork.SubFields.empty());
}

TEST_F(OdrDefinitionsTest, ATripReadLoadsEachLayoutFileOnce)
{
    const std::string v1 = File("<DID-DEF>" + Did("V1", Sub("a")) + "</DID-DEF>");
    const std::string v2 = File("<DID-DEF>" + Did("V2", Sub("a") + Sub("b")) + "</DID-DEF>");
    Write(OdrTripFileName(1, LanguageIndex), v1);
    Write(OdrTripFileName(2, LanguageIndex), v2);
    {
        // Inside an OdrTripReadScope each layout file is read once: after layouts 1 and 2 load
        // their files are removed, yet later loads still give V1 and V2. Layout 3, with no file,
        // shows box 460 only once in the scope.
        OdrTripReadScope read;
        const std::pair<int, const char*> trips[] = {{1, "V1"}, {2, "V2"}, {1, "V1"}, {3, nullptr},
                                                     {2, "V2"}, {3, nullptr}, {1, "V1"}};
        for (size_t i = 0; i < std::size(trips); ++i) {
            OdrTripLayoutVersion = trips[i].first;
            LoadOdrTripParameterConfig();
            EXPECT_EQ(Numbers(OdrTripDidTable), trips[i].second ? Strings{trips[i].second} : Strings{}) << i;
            if (i == 1) { // both files were read once: they are not read again in this read
                Remove(OdrTripFileName(1, LanguageIndex));
                Remove(OdrTripFileName(2, LanguageIndex));
            }
        }
        // Layout 3 has no file: one box for the whole read.
        EXPECT_EQ(BoxRows(), std::vector<int>{460});
    }
    // A new read reads the files again.
    {
        // A new scope looks on disk again: layout 2's file is gone, so the table is empty and a
        // second 460 follows the uncleared first one.
        OdrTripReadScope read;
        OdrTripLayoutVersion = 2;
        LoadOdrTripParameterConfig();
        EXPECT_TRUE(OdrTripDidTable.empty());
        EXPECT_EQ(BoxRows(), (std::vector<int>{460, 460}));
    }
    prompter_.Clear();
    // Outside a read every load reads its file again.
    OdrTripLayoutVersion = 1;
    // Without a scope each load goes to disk, so the removed file gives an empty table and the
    // rewritten one loads at once.
    LoadOdrTripParameterConfig();
    EXPECT_TRUE(OdrTripDidTable.empty());
    Write(OdrTripFileName(1, LanguageIndex), v1);
    LoadOdrTripParameterConfig();
    EXPECT_EQ(Numbers(OdrTripDidTable), Strings{"V1"});
    EXPECT_EQ(BoxRows(), std::vector<int>{460});
}

TEST_F(OdrDefinitionsTest, ResetRestoresTheStartValues)
{
    // Every recorder global leaves its start value; the reset must bring counters and shown trip
    // back to -1, positions and layout to 0, and empty the tables, trips and work records.
    OdrTripCount = 5;
    OdrOldestTrip = 1;
    OdrNewestTrip = 4;
    OdrShownTrip = 2;
    OdrReadPosition = 4;
    OdrReadIndex = 5;
    OdrTrips.resize(5);
    OdrTripLayoutVersion = 2;
    OdrInfoDidTable.resize(1);
    OdrTripDidTable.resize(2);
    OdrInfoDidWork.DidNumber = "0042";
    OdrTripSubWork.Unit = "km";
    ResetRecorderGlobals();
    EXPECT_EQ(OdrTripCount, -1);
    EXPECT_EQ(OdrOldestTrip, -1);
    EXPECT_EQ(OdrNewestTrip, -1);
    EXPECT_EQ(OdrShownTrip, -1);
    EXPECT_EQ(OdrReadPosition, 0);
    EXPECT_EQ(OdrReadIndex, 0);
    EXPECT_TRUE(OdrTrips.empty());
    EXPECT_EQ(OdrTripLayoutVersion, 0);
    EXPECT_TRUE(OdrInfoDidTable.empty());
    EXPECT_TRUE(OdrTripDidTable.empty());
    EXPECT_EQ(OdrInfoDidWork.DidNumber, "");
    EXPECT_EQ(OdrTripSubWork.Unit, "");
}

} // namespace
