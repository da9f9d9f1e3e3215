// The program in a folder whose name is in three scripts, "Jürgen Тарвел 测试"
// (ctest copies this test program, the shipped data and a stand-in library
// there and runs it from there). The program's own logic finds that folder
// by itself, reads its settings, its language table and its definition files
// from it, saves settings and a parameter file there and reads them back,
// and loads a library by name from it. On Windows every one of these goes
// through the wide API: a name read in the ANSI code page would not be found.
#include <gtest/gtest.h>

#include "DiagnosisGlobals.h"
#include "FailureTable.h"
#include "FileChooser.h"
#include "FileNames.h"
#include "LanguageTable.h"
#include "ParameterDefinitions.h"
#include "ParameterTextFile.h"
#include "ProgramPaths.h"
#include "Prompter.h"
#include "SettingsFiles.h"
#include "VectorXlDynamicLibrary.h"
#include "XmlHelpers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// U+00FC, Cyrillic, CJK: Latin-1, Windows-1251 and GBK each lack a part.
const std::string kFolderName = "J\xC3\xBCrgen \xD0\xA2\xD0\xB0\xD1\x80\xD0\xB2\xD0\xB5\xD0\xBB \xE6\xB5\x8B\xE8\xAF\x95";

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The settings files the tests change, as they were shipped, put back after
// every test so that each starts from the shipped ones.
const char* const kSettingsFiles[] = {"LastConfig.xml", "LastStringConfig.xml", "LastStringBackup.xml"};

class ProgramFolder : public ::testing::Test {
protected:
    ProgramFolder() : scopedPrompter_(prompter_)
    {
        ResetSettingsGlobals();
        ResetDiagnosisGlobals();
        for (const char* name : kSettingsFiles) {
            std::string bytes;
            if (tarvel::ReadWholeFile(Path(name), bytes)) shipped_[name] = bytes;
        }
        tarvel::SetFileChooser(&chooser_);
    }
    ~ProgramFolder() override
    {
        tarvel::SetFileChooser(nullptr);
        for (const char* name : kSettingsFiles) {
            std::error_code ec;
            const auto kept = shipped_.find(name);
            if (kept == shipped_.end()) {
                fs::remove(tarvel::PathFromUtf8(Path(name)), ec);
                continue;
            }
            std::FILE* file = tarvel::OpenFile(Path(name), "wb");
            if (!file) continue;
            std::fwrite(kept->second.data(), 1, kept->second.size(), file);
            std::fclose(file);
        }
        ResetDiagnosisGlobals();
        ResetSettingsGlobals();
    }

    void SetUp() override
    {
        // Run from anywhere else these tests would change the shipped
        // settings beside it, and would show nothing.
        if (!EndsWith(tarvel::ProgramFolder(), "/" + kFolderName))
            GTEST_FAIL() << "run from a folder named \"" << kFolderName << "\" (ctest copies the program there); "
                         << "this one is " << tarvel::ProgramFolder();
    }

    static std::string Path(const std::string& name) { return tarvel::ProgramFolder() + "/" + name; }

    tarvel::RecordingPrompter prompter_;
    tarvel::ScopedPrompter scopedPrompter_;
    tarvel::RecordingFileChooser chooser_;
    std::map<std::string, std::string> shipped_;
};

TEST_F(ProgramFolder, TheProgramFindsItsFolderByItsName)
{
    const std::string folder = tarvel::ProgramFolder();
    EXPECT_EQ(tarvel::ExecutablePath().substr(0, folder.size() + 1), folder + "/");
    // The library loader's own look at it, with the separators the system gives.
    EXPECT_EQ(tarvel::ToForwardSlashes(tarvel::DynamicLibrary::ProgramFolder()), folder);
    EXPECT_TRUE(fs::is_regular_file(tarvel::PathFromUtf8(tarvel::ProgramDataPath("VADE_FaultTable\\VADE_FailureTable_en.xml"))));
    // The name as the system lists it, in UTF-8.
    EXPECT_EQ(tarvel::PathToUtf8(tarvel::PathFromUtf8(folder).filename()), kFolderName);
}

TEST_F(ProgramFolder, SettingsAndTheLanguageTableAreReadFromThere)
{
    ASSERT_TRUE(LoadLastConfig());
    ASSERT_TRUE(LoadLastStringConfig());
    EXPECT_EQ(prompter_.Count(), 0u) << (prompter_.Count() ? prompter_.Boxes()[0].text : "");
    // The folders' file was read, and copied to its backup beside it.
    std::string folders, backup;
    ASSERT_TRUE(tarvel::ReadWholeFile(Path("LastStringConfig.xml"), folders));
    ASSERT_TRUE(tarvel::ReadWholeFile(Path("LastStringBackup.xml"), backup));
    EXPECT_EQ(backup, folders);

    // The language table is the shipped one, in every language.
    TiXmlDocument shipped;
    ASSERT_TRUE(LoadXmlFile(shipped, Path("LanguageConfig.xml")));
    const TiXmlElement* first = FindXmlElementByPath(&shipped, "USER-CONFIGURATION/USER-DEF/DID");
    ASSERT_NE(first, nullptr);
    for (int language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(LanguageTextAttribute(language));
        LanguageIndex = language;
        ASSERT_TRUE(LoadLanguageConfig());
        ASSERT_FALSE(LanguageTable.empty());
        EXPECT_EQ(LanguageText(0), first->Attribute(LanguageTextAttribute(language)));
    }
    EXPECT_EQ(prompter_.Count(), 0u);
}

TEST_F(ProgramFolder, DefinitionFilesAreReadFromThere)
{
    for (int language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(LanguageTextAttribute(language));
        LanguageIndex = language;
        ASSERT_TRUE(LoadFailureTable());
        TiXmlDocument table;
        ASSERT_TRUE(LoadXmlFile(table, tarvel::ProgramDataPath(FailureTableFileName(language))));
        const TiXmlElement* row = FindXmlElementByPath(&table, "USER-CONFIGURATION/USER-DEF/DID");
        ASSERT_NE(row, nullptr);
        ASSERT_FALSE(DtcNumbers.empty());
        EXPECT_EQ(DtcNumbers[0], row->Attribute("DTCNumber"));
        EXPECT_EQ(DtcMeanings[0], row->Attribute("DTCMeaning"));

        ASSERT_TRUE(LoadBasicParameterConfig());
        EXPECT_FALSE(ParameterDidTable.empty());
    }
    EXPECT_EQ(prompter_.Count(), 0u) << (prompter_.Count() ? prompter_.Boxes()[0].text : "");
}

TEST_F(ProgramFolder, SettingsAreSavedThereAndReadBack)
{
    ASSERT_TRUE(LoadLastConfig());
    ASSERT_TRUE(LoadLastStringConfig());
    // A folder the user chose, in three scripts as well.
    const std::string chosen = "C:\\Users\\J\xC3\xBCrgen\\\xD0\xA2\xD0\xB0\xD1\x80\xD0\xB2\xD0\xB5\xD0\xBB \xE6\xB5\x8B\\";
    DownLoadFilePath = chosen;
    ODRInfoFilePath = tarvel::ProgramFolder();
    ASSERT_TRUE(SaveLastStringConfig());
    ComboSelections rows;
    rows.adapterRow = 1;
    rows.baudRow = 2;
    rows.languageRow = 2;
    ASSERT_TRUE(SaveLastConfig(rows));
    EXPECT_EQ(prompter_.Count(), 0u) << (prompter_.Count() ? prompter_.Boxes()[0].text : "");

    ResetSettingsGlobals();
    ASSERT_TRUE(LoadLastConfig());
    ASSERT_TRUE(LoadLastStringConfig());
    EXPECT_EQ(DownLoadFilePath, chosen);
    EXPECT_EQ(ODRInfoFilePath, tarvel::ProgramFolder());
    EXPECT_EQ(LanguageIndex, 2);
    EXPECT_EQ(LastConfigItems.at(0).nIndex, 1);
    EXPECT_EQ(LastConfigItems.at(1).nIndex, 2);
    // No temporary file of a save is left beside the program.
    for (const auto& entry : fs::directory_iterator(tarvel::PathFromUtf8(tarvel::ProgramFolder())))
        EXPECT_NE(entry.path().extension().u8string(), ".tmp") << tarvel::PathToUtf8(entry.path());
}

TEST_F(ProgramFolder, AParameterFileIsSavedThereAndLoadedBack)
{
    for (int n = 0; n < 700; ++n) LanguageTable.push_back({n, "row " + std::to_string(n)});
    LiftingAxleCalibrationEnabled = 0;
    const std::string file = Path("Anh\xC3\xA4nger \xD0\xBF\xD1\x80\xD0\xB8\xD1\x86\xD0\xB5\xD0\xBF \xE6\x8B\x96\xE8\xBD\xA6.ini");
    tarvel::ParameterFileGrids grids;
    grids.basicNames = {"Brake Mode", "Tyre Size", "Comment"};
    grids.basicValues = {"1", "25", "Gr\xC3\xB6\xC3\x9F" "e \xE6\xB5\x8B"};
    grids.liftingAxleCount = 0;
    chooser_.QueueAnswer(file);
    ASSERT_TRUE(tarvel::SaveParameterFile(grids));
    EXPECT_EQ(CalibParamFilePath, tarvel::ProgramFolder());
    std::string bytes;
    ASSERT_TRUE(tarvel::ReadWholeFile(file, bytes));
    EXPECT_EQ(bytes, "Basic_Parameters\r\n1\r\n25\r\nGr\xC3\xB6\xC3\x9F" "e \xE6\xB5\x8B\r\n");

    tarvel::ParameterFileGrids loaded = grids;
    loaded.basicValues = {"", "", ""};
    chooser_.QueueAnswer(file);
    ASSERT_TRUE(tarvel::LoadParameterFile(loaded));
    EXPECT_EQ(loaded.basicValues, grids.basicValues);
    std::error_code ec;
    fs::remove(tarvel::PathFromUtf8(file), ec);
    EXPECT_FALSE(ec) << ec.message();
}

TEST_F(ProgramFolder, ALibraryIsLoadedByNameFromThere)
{
    const std::string expected = Path(tarvel::DynamicLibrary::FileNameFor("tarvel_xlstandin"));
    ASSERT_TRUE(fs::is_regular_file(tarvel::PathFromUtf8(expected))) << expected;
    {
        tarvel::DynamicLibrary library;
        ASSERT_TRUE(library.Open("tarvel_xlstandin")) << library.Error();
        EXPECT_EQ(tarvel::ToForwardSlashes(library.Path()), expected);
        EXPECT_NE(library.Symbol("xlOpenDriver"), nullptr);
    }
    {
        tarvel::DynamicLibrary library;
        ASSERT_TRUE(library.OpenFirstOf({"no-such-driver", tarvel::DynamicLibrary::FileNameFor("tarvel_xlstandin")}))
            << library.Error();
        EXPECT_EQ(tarvel::ToForwardSlashes(library.Path()), expected);
    }
    {
        // By its full name, too.
        tarvel::DynamicLibrary library;
        ASSERT_TRUE(library.Open(expected)) << library.Error();
        EXPECT_EQ(tarvel::ToForwardSlashes(library.Path()), expected);
    }
}

// The helpers every file opener uses: a name in three scripts is the file of
// that name, written, listed and read back.
TEST_F(ProgramFolder, AFileNamedInThreeScriptsIsWrittenListedAndRead)
{
    const std::string name = "\xE6\x8A\xA5\xE5\x91\x8A \xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82 Bericht\xC3\xA4.txt";
    const std::string file = Path(name);
    std::FILE* out = tarvel::OpenFile(file, "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("written\r\n", out);
    ASSERT_EQ(std::fclose(out), 0);

    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(tarvel::PathFromUtf8(tarvel::ProgramFolder())))
        listed.push_back(tarvel::PathToUtf8(entry.path().filename()));
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end());

    std::string bytes;
    ASSERT_TRUE(tarvel::ReadWholeFile(file, bytes));
    EXPECT_EQ(bytes, "written\r\n");
    EXPECT_FALSE(tarvel::ReadWholeFile(tarvel::ProgramFolder(), bytes)) << "a folder is no file";
    EXPECT_EQ(bytes, "written\r\n");
    EXPECT_EQ(tarvel::OpenFile(Path("no such file.txt"), "rb"), nullptr);
    fs::remove(tarvel::PathFromUtf8(file));
}

} // namespace
