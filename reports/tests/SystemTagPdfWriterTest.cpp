// The system tag's PDF: the save with the file chooser on a recording canvas,
// real files in every language checked with the PDF test kit, test pictures
// of sizes of their own that show which picture is drawn where, missing and
// damaged pictures, and the page's print command.
#include "SystemTagPdfWriter.h"

#include "HaruPdfCanvas.h"

#include "PrintSystemTagLogic.h"
#include "ReportBrand.h"
#include "ReportFonts.h"
#include "ReportGlobals.h"
#include "ReportTextAids.h"
#include "ReportTextTable.h"
#include "SystemTagPlate.h"

#include "DiagnosisGlobals.h"
#include "LanguageTable.h"
#include "LocalTime.h"
#include "ProgramPaths.h"
#include "SettingsFiles.h"

#include "FailingFileSystem.h"
#include "Matchers.h"
#include "PageBench.h"
#include "PdfKit.h"
#include "ScopedHomeFolder.h"
#include "RecordingPdfCanvas.h"
#include "TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tarvel_test::Shown;

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using tarvel_test::BoxIs;
namespace report = tarvel::report;

// Aggregate-initialises a LocalDateTime in field order, year first and second last, so the tests
// can state a moment in one call.
tarvel::LocalDateTime Time(int year, int month, int day, int hour, int minute, int second)
{
    return {year, month, day, hour, minute, second};
}

// A folder of its own for each test, removed afterwards.
class TempFolder {
public:
    // The process id is added to the name so that test runs in parallel processes get separate
    // folders. Anything left by an earlier crashed run is removed before the folder is created
    // empty.
    explicit TempFolder(const std::string& name)
        : path_(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // Removes the whole tree, so every file a test wrote goes with the folder.
    ~TempFolder() { fs::remove_all(path_); }
    // The name is read as UTF-8 through u8path and the result is given back as UTF-8, so non-ASCII
    // names such as the three-script home folder keep their bytes on every platform.
    std::string operator/(const std::string& name) const { return (path_ / fs::u8path(name)).u8string(); }
    std::string Path() const { return path_.u8string(); }

private:
    fs::path path_;
};

// Each test gets a fresh bench, a fresh folder and the fixed moment 2026-12-10 18:05:09 that the
// default file name is built from.
class SystemTagSave : public ::testing::Test {
protected:
    tarvel_test::PageBench bench;
    TempFolder temp{"systemtag-save"};
    const tarvel::LocalDateTime when = Time(2026, 12, 10, 18, 5, 9);
};

TEST_F(SystemTagSave, TheChooserOffersTheDatedNameInTheLastFolder)
{
    // The name is "SystemTag-", the date, two spaces, then the time with dashes, so 18:05:09
    // becomes "18-05-09".
    EXPECT_EQ(report::SystemTagDefaultFileName(when), "SystemTag-2026-12-10  18-05-09.pdf");
    {
        // The writer's own time is the program's time of day.
        const tarvel::ScopedLocalTime fixed({2027, 1, 31, 23, 59, 58});
        // While the ScopedLocalTime lives, LocalNow returns the fixed moment, so the name is
        // predictable.
        EXPECT_EQ(report::SystemTagDefaultFileName(tarvel::LocalNow()), "SystemTag-2027-01-31  23-59-58.pdf");
    }
    // The user's own folder, its name in three scripts.
    const std::string home = temp / "J\xC3\xBCrgen \xD0\xA2\xD0\xB0\xD1\x80\xD0\xB2\xD0\xB5\xD0\xBB \xE6\xB5\x8B\xE8\xAF\x95";
    // The folder must really exist on disk; u8path keeps the non-ASCII name intact when it is
    // created.
    fs::create_directories(fs::u8path(home));
    // HOME, or USERPROFILE on Windows, points here until the end of the test and is restored
    // afterwards.
    const ScopedHomeFolder homeFolder(home);
#ifdef _WIN32
    // The remembered folder does not exist, and the first request below expects the home folder,
    // so a missing remembered folder falls back to the user's folder.
    PrintSystemFilePath = temp / "gone"; // a folder no longer there
#else
    PrintSystemFilePath = "C:\\"; // the setting's default: no such folder here
#endif
    pdfkit::RecordingPdfCanvas canvas;
    // A queued nullopt answers the chooser as a cancel, so the writer returns 0. Each of the three
    // calls needs its own queued answer.
    bench.files.QueueAnswer(std::nullopt);
    EXPECT_EQ(report::SystemTagPdfWriter(0, bench.Context(), canvas, when), 0);
    // The second call remembers the home folder itself; the chooser must still be offered exactly
    // that non-ASCII path.
    PrintSystemFilePath = home;
    bench.files.QueueAnswer(std::nullopt);
    EXPECT_EQ(report::SystemTagPdfWriter(0, bench.Context(), canvas, when), 0);
    PrintSystemFilePath = temp.Path();
    bench.files.QueueAnswer(std::nullopt);
    EXPECT_EQ(report::SystemTagPdfWriter(0, bench.Context(), canvas, when), 0);
    // One request is recorded per call, in call order, so index 0 is the missing folder, 1 is home
    // and 2 is the temp folder.
    const auto requests = bench.files.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].fileName, "SystemTag-2026-12-10  18-05-09.pdf");
    EXPECT_EQ(requests[0].filter, "文件 (*.pdf;)|*.pdf");
    EXPECT_EQ(requests[0].folder, home);
    EXPECT_EQ(requests[1].folder, home) << "a remembered folder in any script";
    EXPECT_EQ(requests[2].folder, temp.Path());
}

TEST_F(SystemTagSave, CancelSavesNothingAndSaysNothing)
{
    // Both settings are given known values so the test can show that a cancel leaves them
    // unchanged.
    SystemTagPdfPath = "earlier.pdf";
    PrintSystemFilePath = "C:\\";
    pdfkit::RecordingPdfCanvas canvas;
    // No answer is queued here; the writer still returns 0 and records no Save call on the canvas.
    EXPECT_EQ(report::SystemTagPdfWriter(0, bench.Context(), canvas, when), 0);
    EXPECT_THAT(bench.prompter.Boxes(), IsEmpty());
    // The save request asks for "pdf" as the default extension.
    EXPECT_EQ(bench.files.Requests().at(0).defaultExtension, "pdf");
    EXPECT_EQ(SystemTagPdfPath, "earlier.pdf");
    EXPECT_EQ(PrintSystemFilePath, "C:\\");
    for (const auto& call : canvas.Calls())
        EXPECT_NE(call.kind, pdfkit::CallKind::Save);
}

TEST_F(SystemTagSave, AConfirmedPathIsKeptWithItsFolder)
{
    // One chosen path, the path and folder the writer is expected to keep, and whether the canvas
    // reports the save as done.
    struct Case {
        std::string chosen;
        std::string path;
        std::string folder;
        bool saves;
    };
    // (The dialog's paths use the system's separator.)
    const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    // A name without an extension gets ".pdf", while an upper-case ".PDF" is kept as typed. A bare
    // name keeps an empty folder, and a backslash path keeps everything up to and including its
    // last backslash. The last case fails at the save, yet its folder is still kept.
    const Case cases[] = {
        {temp / "plate", temp / "plate.pdf", temp.Path() + separator, true},
        {temp / "plate.PDF", temp / "plate.PDF", temp.Path() + separator, true},
        {"plate.pdf", "plate.pdf", "", true},
        {"C:\\tags\\plate.pdf", "C:\\tags\\plate.pdf", "C:\\tags\\", true},
        {"/no/such/folder/plate.pdf", "/no/such/folder/plate.pdf", "/no/such/folder/", false},
    };
    for (const Case& c : cases) {
        bench.prompter.Clear();
        pdfkit::RecordingPdfCanvas canvas;
        // The recording canvas reports this result from Save without touching the disk, so a
        // failed save can be tested on any path.
        canvas.SetSaveResult(c.saves);
        bench.files.QueueAnswer(c.chosen);
        // The first argument is the brand. The writer returns 1 once a path is chosen, even when
        // the save then fails.
        EXPECT_EQ(report::SystemTagPdfWriter(1, bench.Context(), canvas, when), 1) << c.chosen;
        EXPECT_EQ(SystemTagPdfPath, c.path);
        EXPECT_EQ(PrintSystemFilePath, c.folder);
        ASSERT_FALSE(canvas.Calls().empty());
        // The final call must be the Save, and it must carry the completed path.
        EXPECT_EQ(canvas.Calls().back().kind, pdfkit::CallKind::Save);
        EXPECT_EQ(canvas.Calls().back().text, c.path);
        if (c.saves) {
            EXPECT_THAT(bench.prompter.Boxes(), ElementsAre(BoxIs("File saved successfully", "Tips"))) << c.chosen;
        } else {
            // A failed save shows the path as Shown prints it and the error text on separate
            // lines, under the caption "Error".
            EXPECT_THAT(bench.prompter.Boxes(),
                        ElementsAre(BoxIs("The file was not saved\n" + Shown(c.path) + "\nInput/output error", "Error")))
                << c.chosen;
        }
        // Both the success box and the error box use the exclamation icon.
        EXPECT_EQ(bench.prompter.Boxes()[0].icon, tarvel::MsgIcon::Exclamation);
    }
}

TEST_F(SystemTagSave, OnAFailingDiskTheOlderTagSurvivesAndTheBoxSaysWhy)
{
    using tarvel_test::FileFault;
    PrintSystemFilePath = temp.Path();
    // The older file's content can be recognised byte for byte after each failed save.
    const std::string older(4809, '%');
    // Each fault gets its own iteration, and the older file is written again before each one.
    for (const FileFault fault : {FileFault::NoRoom, FileFault::NoPermission, FileFault::FailingClose}) {
        SCOPED_TRACE(tarvel_test::FaultName(fault));
        tarvel_test::WriteFileBytes(temp / "plate.pdf", older);
        tarvel_test::FailingFileSystem failing(fault, 1000);
        // While this object lives, the writer's file input and output go through the failing file
        // system.
        tarvel::ScopedFileSystem use(failing);
        bench.prompter.Clear();
        report::HaruPdfCanvas canvas;
        // The confirm box names plate.pdf, so the extension is added before the writer checks
        // whether the file already exists.
        bench.files.QueueAnswer(temp / "plate"); // typed without ".pdf"
        // Answering Yes to the replace question lets the write go ahead, so the fault is actually
        // reached.
        bench.prompter.QueueAnswer(tarvel::MsgAnswer::Yes);
        EXPECT_EQ(report::SystemTagPdfWriter(0, bench.Context(), canvas, when), 1);
        EXPECT_THAT(bench.prompter.Boxes(),
                    ElementsAre(BoxIs(temp / "plate.pdf" + "\n\nA file of this name already exists. Do you want to "
                                                           "replace it?",
                                      "Confirm Save"),
                                BoxIs("The file was not saved\n" + temp / "plate.pdf" + "\n" +
                                          tarvel_test::FaultError(fault).message(),
                                      "Error")));
        // The older file is neither deleted nor cut.
        EXPECT_EQ(tarvel_test::ReadFileBytes(temp / "plate.pdf"), older);
        // Only the original file is in the folder afterwards, so no partly written or temporary
        // file is left behind.
        EXPECT_EQ(tarvel_test::FolderEntries(temp.Path()), std::vector<std::string>{"plate.pdf"});
    }
}

TEST_F(SystemTagSave, WithoutADocumentNothingIsAsked)
{
    // The language texts must be loaded first, because the expected box text comes from
    // PdfText(0).
    ASSERT_TRUE(LoadPdfLanguageConfig());
    // The false argument gives a canvas with no document; the writer must stop before asking for a
    // file.
    pdfkit::RecordingPdfCanvas noDocument(false);
    EXPECT_EQ(report::SystemTagPdfWriter(0, bench.Context(), noDocument, when), 0);
    EXPECT_THAT(bench.files.Requests(), IsEmpty());
    ASSERT_EQ(bench.prompter.Count(), 1u);
    EXPECT_EQ(bench.prompter.Boxes()[0].text, PdfText(0));
}

// The plate of one trailer in each language, as real files.
class SystemTagFile : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // Makes the test depend on the PDF kit's command-line tools.
        PDFKIT_NEEDS_TOOLS();
    }
    // Fills the plate as a read and the user would.
    static void FillPlate(int language)
    {
        const char* makers[] = {"制动器公司", "Trailer Works", "Прицеп Завод", "Remolques Peña", "Reboques São Paulo"};
        PlateManufacturer = makers[language];
        PlateType = "TX-3";
        PlateVin = "WTR4S2M0N0K012345";
        PlateField586 = "2";
        PlateField356 = "1";
        PlateField357 = "2";
        PlateAbsConfiguration = "4S2M";
        PlateField361 = "1";
        PlateAxleCount = "3";
        PlateField411 = PlateField412 = PlateField413 = "24";
        PlateField416 = PlateField417 = PlateField418 = "9";
        PlateField421 = "6.50";
        PlateField422 = "1.20";
        PlateField425 = "250";
        PlateAxleFlag2 = "1";
        PlateField508 = "3250";
        AxleCount = 3;
        ParameterChoice = 1;
        // These per-axle flags and the lifting calibration flag decide which boxes the plate
        // draws.
        AxleFeatureFlags = {1, 0, 1, 1, 0, 0};
        LiftingAxleFlags = {0, 0, 0, 0, 1, 0};
        LiftingAxleCalibrationEnabled = 1;
        // The first SystemTagValues entry is the height-sensor mode; in the picture test, mode 1
        // draws the three height-sensor pictures.
        SystemTagValues[0] = 1;
    }
    TempFolder temp{"systemtag-file"};
};

TEST_P(SystemTagFile, OnePageWithTheValuesLabelsFontsAndPictures)
{
    const int language = GetParam();
    tarvel_test::PageBench bench(language);
    ASSERT_TRUE(LoadPdfLanguageConfig());
    FillPlate(language);
    const std::string pdf = temp / "tag.pdf";
    bench.files.QueueAnswer(pdf);
    report::HaruPdfCanvas canvas;
    // The fixed time makes the file's content repeatable. The return value 1 means the file was
    // saved.
    ASSERT_EQ(report::SystemTagPdfWriter(0, bench.Context(), canvas, Time(2026, 1, 2, 3, 4, 5)), 1);
    ASSERT_EQ(bench.prompter.Count(), 1u);
    // Exactly one box is shown, with the saved message LanguageText(179).
    EXPECT_EQ(bench.prompter.Boxes()[0].text, LanguageText(179));

    const auto check = pdfkit::Check(pdf);
    EXPECT_TRUE(check.clean) << check.output;
    // The file must stay under 1 MiB, which catches fonts or pictures being embedded more than
    // needed.
    EXPECT_LT(fs::file_size(pdf), 1024u * 1024u);
    const auto info = pdfkit::Info(pdf);
    ASSERT_TRUE(info.ok) << info.raw;
    ASSERT_EQ(info.pages, 1);
    // 841.89 by 595.276 points is A4 in landscape.
    EXPECT_NEAR(info.pageSizes[0].width, 841.89, 0.01);
    EXPECT_NEAR(info.pageSizes[0].height, 595.276, 0.01);

    // Chinese text draws its Latin runs (the VIN, numbers, units) in Helvetica.
    const auto fonts = pdfkit::Fonts(pdf);
    // Chinese uses two fonts and every other language uses one.
    ASSERT_EQ(fonts.size(), language == 0 ? 2u : 1u);
    if (language == 0) {
        EXPECT_EQ(fonts[0].name, "SimSun");
        EXPECT_EQ(fonts[0].encoding, "GBK-EUC-H");
        EXPECT_EQ(fonts[1].name, "Helvetica");
        EXPECT_EQ(fonts[1].encoding, "WinAnsi");
    } else if (language == 2) {
        // The name is compared by its base name, and rfind with position 0 tests that the name
        // starts with DejaVuSans.
        EXPECT_EQ(pdfkit::BaseFontName(fonts[0].name).rfind("DejaVuSans", 0), 0u) << fonts[0].name;
        EXPECT_TRUE(fonts[0].embedded);
    } else {
        EXPECT_EQ(fonts[0].name, "Helvetica");
        EXPECT_EQ(fonts[0].encoding, "WinAnsi");
    }

    // Latin text comes back as plain ASCII in every language; a label may
    // stand on two lines of its cell.
    const std::string text = pdfkit::Text(pdf);
    // Each typed value and these fixed strings must be found in the text extracted from the page.
    for (const std::string& value : {PlateManufacturer, PlateType, PlateVin, PlateAbsConfiguration, std::string("250"),
                                     std::string("3250"), std::string("GIO")})
        EXPECT_THAT(text, HasSubstr(value)) << value;
    // Each word of these report rows is looked up on its own, because a label may wrap onto a
    // second line of its cell.
    for (int row : {3, 9, 17, 22, 23}) {
        std::istringstream words(PdfText(row));
        for (std::string word; words >> word;)
            EXPECT_THAT(text, HasSubstr(word)) << "report row " << row;
    }
    // Chinese expects a fixed character here, while the other languages expect PdfText(110).
    EXPECT_THAT(text, HasSubstr(language == 0 ? std::string("\xE2\x88\x9A") : PdfText(110)));
    // The brand word must be followed directly by the first word of PdfText(2), with no space
    // between them.
    EXPECT_THAT(text, HasSubstr(report::BrandWord(0) + PdfText(2).substr(0, PdfText(2).find(' '))));

    // The shipped pictures: the logo, both trailers, the symbols, the boxes.
    std::set<std::pair<int, int>> sizes;
    int boxes = 0;
    // Only entries of type "image" are counted. Each distinct size is collected, and the 40 x 30
    // ones are counted as boxes.
    for (const auto& image : pdfkit::Images(pdf)) {
        if (image.type != "image")
            continue;
        sizes.insert({image.width, image.height});
        if (image.width == 40 && image.height == 30)
            ++boxes;
    }
    // Each of these sizes must appear at least once; how often each appears is not checked.
    for (const auto& size : {std::make_pair(90, 50), std::make_pair(120, 60), std::make_pair(70, 60),
                                           std::make_pair(70, 50), std::make_pair(100, 50), std::make_pair(100, 70),
                                           std::make_pair(320, 90)})
        EXPECT_TRUE(sizes.count(size)) << size.first << " x " << size.second;
    EXPECT_EQ(boxes, 9); // three axles, three rows
}

// The values 0 to 4 match the five entries of FillPlate's maker table.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, SystemTagFile, ::testing::Values(0, 1, 2, 3, 4));

TEST(SystemTagFileTexts, PortugueseAndRussianKeepTheirLetters)
{
    PDFKIT_NEEDS_TOOLS();
    TempFolder temp("systemtag-letters");
    // Each pair is a language and a type name in that language's own letters (Portuguese 4,
    // Russian 2). The name must come back unchanged in the extracted text.
    for (const auto& c : {std::make_pair(4, std::string("Não")), std::make_pair(2, std::string("Прицеп"))}) {
        tarvel_test::PageBench bench(c.first);
        ASSERT_TRUE(LoadPdfLanguageConfig());
        PlateType = c.second;
        const std::string pdf = temp / ("letters" + std::to_string(c.first) + ".pdf");
        bench.files.QueueAnswer(pdf);
        report::HaruPdfCanvas canvas;
        ASSERT_EQ(report::SystemTagPdfWriter(0, bench.Context(), canvas, Time(2026, 1, 2, 3, 4, 5)), 1);
        EXPECT_THAT(pdfkit::Text(pdf), HasSubstr(c.second));
    }
}

// The characters of a box's list after the "not printed" line, sorted.
std::vector<std::string> NamedCharacters(const std::string& box, const std::string& head)
{
    std::vector<std::string> named;
    // If the box does not start with the head, the whole box comes back as one entry in angle
    // brackets, so a failing comparison shows the text that was actually there.
    if (box.rfind(head, 0) != 0)
        return {"<" + box + ">"};
    std::string rest = box.substr(head.size());
    // Splits the rest at each ", ", so "a, b" gives {"a", "b"}. An empty rest gives one empty
    // entry.
    for (size_t at = 0; at <= rest.size();) {
        const size_t comma = rest.find(", ", at);
        named.push_back(rest.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 2;
    }
    // Sorting makes the comparison independent of the order in which the box lists the characters.
    std::sort(named.begin(), named.end());
    return named;
}

// A typed character no font of the report holds (an emoji, the name
// character 𠮷 beyond U+FFFF) and an unprogrammed VIN's 0xFF filler print as
// '?': the plate is still saved, and its box names them, in every language.
TEST(SystemTagFileTexts, WhatNoFontCanPrintIsNamedInTheSavedBox)
{
    // This test does not require the PDF tools; only the text checks further down depend on them.
    TempFolder temp("systemtag-unprintable");
    for (int language = 0; language < 5; ++language) {
        SCOPED_TRACE(language);
        tarvel_test::PageBench bench(language);
        ASSERT_TRUE(LoadPdfLanguageConfig());
        PlateManufacturer = "Firma \xF0\x9F\x98\x80 \xF0\xA0\xAE\xB7\xE7\x94\xB0";
        PlateType = "TX-3";
        // All 17 bytes are the same filler, yet the box is expected to name it only once, as
        // "0xFF".
        PlateVin = std::string(17, '\xFF');
        const std::string pdf = temp / ("tag" + std::to_string(language) + ".pdf");
        bench.files.QueueAnswer(pdf);
        report::HaruPdfCanvas canvas;
        ASSERT_EQ(report::SystemTagPdfWriter(0, bench.Context(), canvas, Time(2026, 1, 2, 3, 4, 5)), 1);
        ASSERT_EQ(bench.prompter.Count(), 1u);
        const auto box = bench.prompter.Boxes()[0];
        // The saved box uses the caption LanguageText(74).
        EXPECT_EQ(box.caption, LanguageText(74));
        // The head is the saved message, a blank line, then LanguageText(687) and a newline; the
        // named characters follow it.
        EXPECT_EQ(NamedCharacters(box.text, LanguageText(179) + "\n\n" + LanguageText(687) + "\n"),
                  (std::vector<std::string>{"0xFF", "\xF0\x9F\x98\x80 U+1F600", "\xF0\xA0\xAE\xB7 U+20BB7"}));
        // The file is written even though some characters could not be printed.
        EXPECT_GT(fs::file_size(pdf), 0u);
        // Without the tools, only the box and the file's size are checked.
        if (pdfkit::ToolsAvailable()) {
            const std::string text = pdfkit::Text(pdf);
            EXPECT_THAT(text, HasSubstr("Firma"));
            EXPECT_THAT(text, HasSubstr("\xE7\x94\xB0")); // the character beside them is printed
        }
    }
    // The plate fields are globals, so they are cleared to keep later tests from seeing these
    // values.
    PlateManufacturer.clear();
    PlateType.clear();
    PlateVin.clear();
}

// Without such a character the box says only that the file was saved.
TEST(SystemTagFileTexts, TheSavedBoxNamesNothingWhenEveryCharacterPrinted)
{
    // With an empty list the text is the saved message alone, with no head.
    EXPECT_EQ(SavedReportText("Saved", "Not printed:", {}), "Saved");
    std::vector<std::string> many;
    // Twenty characters that differ only in their last byte, 0x80 + k.
    for (int k = 0; k < 20; ++k)
        many.push_back(std::string("\xF0\x9F\x98") + static_cast<char>(0x80 + k));
    const std::string text = SavedReportText("Saved", "Not printed:", many);
    // Searching from position 14 finds the newline that ends "Not printed:" at position 19, so the
    // first 20 characters are compared.
    EXPECT_EQ(text.substr(0, text.find('\n', 14) + 1), "Saved\n\nNot printed:\n");
    // The list is cut after 16 entries: k = 15 gives the final byte 0x8F and is still listed,
    // while k = 16 (U+1F610) is not.
    EXPECT_NE(text.find("\xF0\x9F\x98\x8F U+1F60F"), std::string::npos); // the 16th
    EXPECT_EQ(text.find("U+1F610"), std::string::npos);                   // the 17th
    // After the cut, the text ends with a comma, a space and a fixed closing mark.
    EXPECT_EQ(text.substr(text.size() - 5), ", \xE2\x80\xA6");
}

TEST(SystemTagFileMissingPicture, IsSkippedAndThePlateSaved)
{
    PDFKIT_NEEDS_TOOLS();
    TempFolder program("systemtag-program");
    // The copy is a full program folder, so removing two pictures from it leaves the shipped data
    // untouched.
    fs::copy(tarvel_test::DataFolder(), program.Path(), fs::copy_options::recursive);
    fs::remove(program / "ReportImage/load.png");
    fs::remove(program / "ReportImage/logo.jpg");
    // Mode 0 draws no height-sensor pictures, so they cannot add to the 70 x 60 count below.
    SystemTagValues[0] = 0; // no height-sensor pictures
    tarvel_test::PageBench bench;
    // While this object lives, the writer takes its pictures from the copy.
    tarvel::ScopedProgramFolder folder(program.Path());
    ASSERT_TRUE(LoadPdfLanguageConfig());
    const std::string pdf = program / "tag.pdf";
    bench.files.QueueAnswer(pdf);
    report::HaruPdfCanvas canvas;
    // Brand 2 would draw logo.jpg, which has been removed; no built-in logo takes its place.
    ASSERT_EQ(report::SystemTagPdfWriter(2, bench.Context(), canvas, Time(2026, 1, 2, 3, 4, 5)), 1);
    EXPECT_EQ(bench.prompter.Boxes().at(0).text, LanguageText(179));
    EXPECT_TRUE(pdfkit::Check(pdf).clean);
    // Of the 70 x 60 pictures only the pressure gauge's are left; no logo.
    int gauges = 0;
    for (const auto& image : pdfkit::Images(pdf)) {
        if (image.type != "image")
            continue;
        // The comparison gives 0 or 1, so this adds one for each 70 x 60 picture.
        gauges += image.width == 70 && image.height == 60;
        EXPECT_FALSE(image.width == 90 && image.height == 50) << "the logo file is gone";
    }
    EXPECT_EQ(gauges, 3); // the three pressure gauges; the load symbol's two are gone
}

// Test pictures: every picture the plate can draw, each of a pixel size no
// other has (nor the built-in logo's 90 x 50), so the image list of a file
// tells which picture was drawn at each place.
struct FixturePicture {
    // Pictures are found by this name under the program folder; its extension also decides whether
    // a JPEG or a PNG is written.
    const char* name; // under ReportImage/
    int width;
    int height;
};
// clang-format off
const FixturePicture kFixturePictures[] = {
    {"logo.jpg", 33, 11},
    {"unladen_axle_1.png", 12, 41},     {"unladen_axle_2.png", 13, 42},   {"unladen_axle_3.png", 14, 43},
    {"unladen_axle_4.png", 15, 44},     {"unladen_axle_5.png", 16, 45},   {"laden_axle_1.png", 17, 46},
    {"laden_axle_2.png", 18, 47},       {"laden_axle_3.png", 19, 48},     {"laden_axle_4.png", 20, 49},
    {"laden_axle_5.png", 21, 50},       {"load.png", 22, 31},             {"loadPressure.png", 23, 32},
    {"liftingBridge.png", 24, 33},      {"heightSensorZero.png", 25, 34}, {"heightSensorDistance.png", 26, 35},
    {"heightSensorLength.png", 27, 36}, {"breakPressure.png", 28, 37},    {"row11.png", 29, 38},
    {"row12.png", 30, 39},              {"row13.png", 31, 40},            {"gray_bg.png", 32, 21},
    {"gray_bg2.png", 9, 7},
};
// clang-format on
const char* const kBuiltinLogo = "built-in logo";

// An opaque RGB PNG of width x height pixels.
bool WriteFixturePng(const std::string& path, int width, int height)
{
    // Uses libpng's simplified write API with three bytes per pixel.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // One RGB triple per pixel, packed row after row.
    std::vector<png_byte> pixels(static_cast<size_t>(width * height * 3));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<png_byte>(i * 7);
    // A row stride of 0 tells libpng the rows are packed. libpng returns nonzero on success.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// A baseline grey JPEG of width x height pixels, all mid-grey: every 8 x 8
// block is a zero DC difference and an end of block, one one-bit code each
// in Huffman tables of a single code.
bool WriteFixtureJpeg(const std::string& path, int width, int height)
{
    // The start-of-image marker; segments are appended after it by the lambda below.
    std::vector<unsigned char> j = {0xFF, 0xD8};
    // A segment's two-byte big-endian length counts the body plus the length bytes themselves, but
    // not the marker. A 65-byte body therefore gives 67.
    auto segment = [&j](unsigned char marker, const std::vector<unsigned char>& body) {
        const size_t length = body.size() + 2;
        j.insert(j.end(), {0xFF, marker, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
        j.insert(j.end(), body.begin(), body.end());
    };
    // The first byte says an 8-bit table with id 0; all 64 quantiser values are 1.
    std::vector<unsigned char> quant(65, 1);
    quant[0] = 0x00; // 8-bit table 0
    segment(0xDB, quant);
    // Baseline frame header: 8-bit precision, height and width as big-endian pairs, then one
    // component with id 1, sampling 1x1 and quantiser table 0.
    segment(0xC0,
            {8, static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
             static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width), 1, 1, 0x11, 0});
    // 0x00 is the DC table 0 and 0x10 the AC table 0. Each table has 16 length counts followed by
    // a single symbol.
    for (unsigned char table : {0x00, 0x10}) { // DC 0: category 0; AC 0: end of block
        std::vector<unsigned char> huffman(18, 0);
        huffman[0] = table;
        // The one code of length 1 maps to symbol 0, which is left zero in the last byte: category
        // 0 for DC and end of block for AC.
        huffman[1] = 1; // one code of length 1
        segment(0xC4, huffman);
    }
    // Scan header: one component, id 1, both tables 0, spectral range 0 to 63, no successive
    // approximation.
    segment(0xDA, {1, 1, 0x00, 0, 63, 0});
    // Whole 8 x 8 blocks are rounded up. For 33 x 11, that is 5 x 2 = 10 blocks and 20 bits, so 2
    // zero bytes and then 0xFF >> 4 = 0x0F for the last 4 bits.
    const size_t blocks = static_cast<size_t>((width + 7) / 8) * static_cast<size_t>((height + 7) / 8);
    const size_t bits = blocks * 2;
    j.insert(j.end(), bits / 8, 0x00);
    if (bits % 8)
        j.push_back(static_cast<unsigned char>(0xFF >> (bits % 8))); // padded with ones
    j.insert(j.end(), {0xFF, 0xD9});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(j.data()), static_cast<std::streamsize>(j.size()));
    // True only if the stream opened and the whole write succeeded.
    return static_cast<bool>(out);
}

// A program folder with the shipped data files but the test pictures in
// ReportImage/.
class FixtureProgramFolder {
public:
    // Copies every shipped entry except ReportImage, then writes each test picture into a fresh
    // ReportImage. A failed write does not throw; it clears written_, which the caller checks with
    // Written().
    explicit FixtureProgramFolder(const std::string& name) : temp_(name)
    {
        for (const auto& entry : fs::directory_iterator(tarvel_test::DataFolder())) {
            if (entry.path().filename() != "ReportImage")
                fs::copy(entry.path(), fs::path(temp_.Path()) / entry.path().filename(), fs::copy_options::recursive);
        }
        fs::create_directories(temp_ / "ReportImage");
        for (const FixturePicture& p : kFixturePictures) {
            const std::string path = temp_ / (std::string("ReportImage/") + p.name);
            // Only logo.jpg has the .jpg extension, so it is the only JPEG.
            const bool jpeg = fs::path(path).extension() == ".jpg";
            if (!(jpeg ? WriteFixtureJpeg(path, p.width, p.height) : WriteFixturePng(path, p.width, p.height)))
                written_ = false;
        }
    }
    bool Written() const { return written_; }
    std::string Path() const { return temp_.Path(); }
    std::string Picture(const std::string& name) const { return temp_ / ("ReportImage/" + name); }

private:
    TempFolder temp_;
    bool written_ = true;
};

// The names of the pictures in a file's image list, in drawing order; a size
// no picture has shows as "? W x H".
std::vector<std::string> PicturesDrawn(const std::string& pdf)
{
    // The built-in logo's 90 x 50 is seeded first. Because every test picture has a size of its
    // own, each size maps to exactly one name.
    std::map<std::pair<int, int>, std::string> bySize{{{90, 50}, kBuiltinLogo}};
    for (const FixturePicture& p : kFixturePictures)
        bySize[{p.width, p.height}] = p.name;
    std::vector<std::string> names;
    // Names follow the order in which the kit lists the images, which the tests take as the
    // drawing order.
    for (const auto& image : pdfkit::Images(pdf)) {
        if (image.type != "image")
            continue;
        const auto found = bySize.find({image.width, image.height});
        names.push_back(found != bySize.end()
                            ? found->second
                            : "? " + std::to_string(image.width) + " x " + std::to_string(image.height));
    }
    return names;
}

std::vector<std::string> Repeat(const std::string& name, int times)
{
    // Gives the same name times times, so box counts can be written as one number.
    return std::vector<std::string>(static_cast<size_t>(times), name);
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    // Joins the parts end to end in the order given.
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(SystemTagFilePictures, EveryPictureHasASizeOfItsOwn)
{
    // The built-in logo's size is included from the start. A false return from insert means two
    // pictures share a size, which would make PicturesDrawn ambiguous.
    std::set<std::pair<int, int>> sizes{{90, 50}};
    for (const FixturePicture& p : kFixturePictures)
        EXPECT_TRUE(sizes.insert({p.width, p.height}).second) << p.name;
}

TEST(SystemTagFilePictures, EachPictureIsDrawnAtItsPlaceInOrder)
{
    PDFKIT_NEEDS_TOOLS();
    struct Case {
        // A label that SCOPED_TRACE puts on any failure inside the case.
        const char* what;
        // The language the bench is built for.
        int language;
        // The brand passed to the writer. Brand 0 draws the built-in logo even though logo.jpg is
        // present.
        int brand;
        std::string plateAxleCount; // picks the trailer pictures
        int axleCount; // the diagram's box columns
        int heightSensorMode; // the first SystemTagValues entry
        int liftingCalibration; // a third box row
        std::vector<std::string> removed; // pictures deleted before the write
        std::vector<std::string> damaged; // pictures overwritten with junk
        std::vector<std::string> drawn; // in drawing order
    };
    // Between the sensor pictures and the boxes every plate draws these.
    const std::vector<std::string> gauges = {"breakPressure.png", "breakPressure.png", "row11.png",  "row12.png",
                                             "row13.png",         "breakPressure.png", "gray_bg.png"};
    // clang-format off
    const Case cases[] = {
        {"brand 1, three axles, height sensor, lifting row", 1, 1, "3", 3, 1, 1, {}, {},
         Join({{"logo.jpg", "unladen_axle_3.png", "laden_axle_3.png", "load.png", "load.png",
                "heightSensorZero.png", "heightSensorDistance.png", "heightSensorLength.png"},
               gauges, Repeat("gray_bg2.png", 9)})},
        {"brand 2, five axles, lifting axle", 2, 2, "5", 5, 2, 0, {}, {},
         Join({{"logo.jpg", "unladen_axle_5.png", "laden_axle_5.png", "load.png", "load.png",
                "loadPressure.png", "loadPressure.png", "liftingBridge.png"},
               gauges, Repeat("gray_bg2.png", 10)})},
        {"own brand, count not a digit, no sensor, axle count 7", 0, 0, "x", 7, 0, 1, {}, {},
         Join({{kBuiltinLogo, "unladen_axle_1.png", "laden_axle_1.png", "load.png", "load.png"},
               gauges, Repeat("gray_bg2.png", 2)})},
        {"brand 1, two axles, height sensor", 3, 1, "2", 2, 1, 0, {}, {},
         Join({{"logo.jpg", "unladen_axle_2.png", "laden_axle_2.png", "load.png", "load.png",
                "heightSensorZero.png", "heightSensorDistance.png", "heightSensorLength.png"},
               gauges, Repeat("gray_bg2.png", 4)})},
        {"brand 2, four axles, lifting axle, lifting row", 4, 2, "4", 4, 2, 1, {}, {},
         Join({{"logo.jpg", "unladen_axle_4.png", "laden_axle_4.png", "load.png", "load.png",
                "loadPressure.png", "loadPressure.png", "liftingBridge.png"},
               gauges, Repeat("gray_bg2.png", 12)})},
        {"missing and damaged pictures are left out", 1, 1, "3", 1, 1, 0,
         {"row12.png", "laden_axle_3.png"}, {"logo.jpg", "heightSensorZero.png"},
         Join({{"unladen_axle_3.png", "load.png", "load.png", "heightSensorDistance.png",
                "heightSensorLength.png", "breakPressure.png", "breakPressure.png", "row11.png", "row13.png",
                "breakPressure.png", "gray_bg.png"},
               Repeat("gray_bg2.png", 2)})},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The folder is built again for each case, so the pictures removed or damaged by one case
        // do not carry over to the next.
        SCOPED_TRACE(c.what);
        tarvel_test::PageBench bench(c.language);
        FixtureProgramFolder program("systemtag-pictures");
        ASSERT_TRUE(program.Written());
        for (const auto& name : c.removed)
            fs::remove(program.Picture(name));
        for (const auto& name : c.damaged)
            std::ofstream(program.Picture(name), std::ios::binary | std::ios::trunc) << "not a picture";
        // The writer reads its pictures from this case's folder only while this object lives.
        tarvel::ScopedProgramFolder folder(program.Path());
        ASSERT_TRUE(LoadPdfLanguageConfig());
        // These globals pick the pictures. In the cases with one to five axles, the box count is
        // the axle count times two rows, or three rows with the lifting row: for example 4 x 3 =
        // 12.
        PlateAxleCount = c.plateAxleCount;
        AxleCount = c.axleCount;
        SystemTagValues[0] = c.heightSensorMode;
        LiftingAxleCalibrationEnabled = c.liftingCalibration;
        // The PDF is written inside the program folder, so it is removed together with it.
        const std::string pdf = program.Path() + "/tag.pdf";
        bench.files.QueueAnswer(pdf);
        report::HaruPdfCanvas canvas;
        ASSERT_EQ(report::SystemTagPdfWriter(c.brand, bench.Context(), canvas, Time(2026, 1, 2, 3, 4, 5)), 1);
        ASSERT_EQ(bench.prompter.Count(), 1u);
        EXPECT_EQ(bench.prompter.Boxes()[0].text, LanguageText(179));
        const auto check = pdfkit::Check(pdf);
        EXPECT_TRUE(check.clean) << check.output;
        // Removed and damaged pictures are left out entirely, and nothing, not even the built-in
        // logo, takes their place.
        EXPECT_EQ(PicturesDrawn(pdf), c.drawn);
    }
}

TEST(SystemTagPrint, TheButtonPrintsWithTheLogoSettingsBrand)
{
    PDFKIT_NEEDS_TOOLS();
    TempFolder temp("systemtag-print");
    tarvel_test::PageBench bench;
    ASSERT_TRUE(LoadPdfLanguageConfig());
    // The button's logic is built on the same bench, so its file request is answered from the
    // queue below.
    PrintSystemTagLogic logic(bench.Context());
    PlateManufacturer = "Typed maker";
    for (int mode : {2, 5}) {
        // The logo setting picks the brand: mode 2 prints brand 2 and mode 5 prints brand 0, as
        // the check below expects.
        ReportLogoMode = mode;
        const std::string pdf = temp / ("print" + std::to_string(mode) + ".pdf");
        bench.files.QueueAnswer(pdf);
        EXPECT_EQ(logic.OnPrintSystemTag(), 1); // no link, no read needed
        const std::string text = pdfkit::Text(pdf);
        EXPECT_THAT(text, HasSubstr("Typed maker"));
        const std::string brand = report::BrandWord(mode == 2 ? 2 : 0);
        // The brand word is searched for without its last character.
        EXPECT_THAT(text, HasSubstr(brand.substr(0, brand.size() - 1))) << mode;
    }
    // Printing records no requests on the bench itself.
    EXPECT_THAT(bench.Requests(), IsEmpty());
}

} // namespace
