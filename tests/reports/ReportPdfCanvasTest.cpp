/*
 * Exercises the report PDF layer: each language's font and code page, encoding of UTF-8 text into
 * those code pages, the libharu canvas that writes real files, and the recording canvas that only
 * notes what was drawn. A test drives a canvas in a fixed order: AddPage, SetFont, BeginText, text
 * calls, EndText, pictures and lines, then SaveToFile. The saved PDF is read back with the pdfkit
 * helpers (Check, Info, Fonts, Text, Words, Images). Tests that print table texts set the global
 * LanguageIndex and load PdfTextTable; the ReportFolderTest fixture clears both before and after
 * each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "HaruPdfCanvas.h"
#include "PdfKit.h"
#include "RecordingPdfCanvas.h"
#include "ReportFonts.h"
#include "ReportPictures.h"
#include "ReportTextTable.h"
#include "ReportsTestSupport.h"
#include "TestPlatform.h"

using namespace reports_test;
using namespace tarvel::report;

namespace {

// Compares in absolute points, 0.01 by default, because page sizes such as 841.89 come back from
// floats and from tool output.
bool Near(double a, double b, double tolerance = 0.01) { return std::fabs(a - b) <= tolerance; }

// Splits at '\n' and strips spaces, form feeds and carriage returns from both ends of each line.
// Lines left empty are dropped, so page breaks and blank lines in extracted text vanish: "a
// \f\n\nb" gives {"a", "b"}.
std::vector<std::string> TrimmedLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The `<=` lets a last line with no trailing newline be read; when the text ends in '\n' the
    // final pass sees an empty line and drops it.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const auto first = line.find_first_not_of(" \f\r");
        // The length is last minus first plus one, so a one-character line "x" keeps its one
        // character.
        if (first != std::string::npos) lines.push_back(line.substr(first, line.find_last_not_of(" \f\r") - first + 1));
        // When end is text.size(), start becomes size + 1 and the loop stops.
        start = end + 1;
    }
    return lines;
}

// Points the temporary folder at a folder of the test's own while it lives,
// so a test can see every temporary file the code under test leaves.
class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::string& folder)
    {
        // Remembers any existing value so the destructor can put it back; the comma sets both
        // members in one statement.
        if (const char* old = std::getenv("TMPDIR")) previous_ = old, hadPrevious_ = true;
        tarvel_test::SetEnv("TMPDIR", folder.c_str());
    }
    // Restores the earlier value, or removes the variable if there was none, so later tests see
    // the environment they started with.
    ~ScopedTempDir()
    {
        if (hadPrevious_) {
            tarvel_test::SetEnv("TMPDIR", previous_.c_str());
        } else {
            tarvel_test::UnsetEnv("TMPDIR");
        }
    }

private:
    std::string previous_;
    bool hadPrevious_ = false;
};

} // namespace

// Language 0 is Chinese and 2 is Russian; 1, 3, 4 and the out-of-range 7 and -1 all get the
// Western font.
TEST(ReportFonts, EachLanguageHasItsFontEncodingAndCodePage)
{
    const ReportFont chinese = ReportFontForLanguage(0);
    EXPECT_EQ(chinese.source, FontSource::Cns);
    EXPECT_EQ(chinese.name, "SimSun");
    EXPECT_EQ(chinese.encoding, "GBK-EUC-H");
    EXPECT_EQ(chinese.codePage, 936);
    for (int language : {1, 3, 4, 7, -1}) {
        SCOPED_TRACE(language);
        EXPECT_EQ(ReportFontForLanguage(language), WesternReportFont());
    }
    EXPECT_EQ(WesternReportFont().name, "Helvetica");
    EXPECT_EQ(WesternReportFont().encoding, "WinAnsiEncoding");
    EXPECT_EQ(WesternReportFont().codePage, 1252);
    const ReportFont russian = ReportFontForLanguage(2);
    // Stops here if no DejaVu Sans file is found, since the Russian font's name is that file's
    // path.
    ASSERT_FALSE(CyrillicFontFile().empty()) << "DejaVu Sans (fonts-dejavu-core) is needed for Russian reports";
    EXPECT_EQ(russian.source, FontSource::TrueType);
    EXPECT_EQ(russian.name, CyrillicFontFile());
    EXPECT_EQ(russian.encoding, "CP1251");
    EXPECT_EQ(russian.codePage, 1251);
}

// Each character becomes its code in the font's code page. Characters outside that page, and bytes
// that are not UTF-8, become '?'. So "ã" is kept in Western and Chinese fonts but becomes '?' in
// CP1251.
TEST(ReportFonts, TextIsEncodedForTheFontWithQuestionMarksForTheRest)
{
    const ReportFont chinese = ReportFontForLanguage(0);
    const ReportFont western = WesternReportFont();
    const ReportFont russian{FontSource::TrueType, "any.ttf", "CP1251", 1251};
    EXPECT_EQ(EncodeForFont("São Año 2.0", western), "S\xE3o A\xF1o 2.0");
    EXPECT_EQ(EncodeForFont("Ж √ 中", western), "? ? ?");
    EXPECT_EQ(EncodeForFont("√ 中", chinese), "\xA1\xCC \xD6\xD0");
    EXPECT_EQ(EncodeForFont("Жё São", russian), "\xC6\xB8 S?o");
    // A lone 0xFF starts no UTF-8 sequence, so it becomes one '?'.
    EXPECT_EQ(EncodeForFont("bad \xFF byte", western), "bad ? byte");
}

// The canvas names what it could not draw: characters that came out as '?'
// (beyond U+FFFF, not UTF-8) and characters the embedded TrueType file has
// no glyph for (DejaVu Sans has no Hangul), each once, in the order met.
TEST(HaruPdfCanvas, NamesTheCharactersNoFontDraws)
{
    ASSERT_FALSE(CyrillicFontFile().empty()) << "DejaVu Sans (fonts-dejavu-core) is needed for the reports";
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600
    const std::string yoshi = "\xF0\xA0\xAE\xB7";  // U+20BB7
    const std::string hangul = "\xED\x95\x9C";     // U+D55C
    // Language 1 draws in Helvetica and language 2 in the embedded TrueType file, so both kinds of
    // font are covered.
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        HaruPdfCanvas canvas;
        canvas.AddPage(PdfPageSize::A4, PdfOrientation::Portrait);
        canvas.SetFont(ReportFontForLanguage(language), 10);
        canvas.BeginText();
        // Latin, Cyrillic, Chinese, Greek, Hungarian and the euro sign all draw in both languages,
        // so the list stays empty.
        canvas.TextAt(50, 700, "M\xC3\xBCller \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xE7\x8E\x8B \xCE\xA9\xC5\x91 \xE2\x82\xAC");
        EXPECT_EQ(canvas.CharactersNotDrawn(), std::vector<std::string>{});
        canvas.TextAt(50, 680, "x" + emoji + " " + hangul + " " + yoshi + " " + emoji + hangul);
        canvas.MoveTextPos(0, -20);
        canvas.ShowText("\xFF");
        canvas.EndText();
        // The list gathers across TextAt and ShowText calls. The emoji and Hangul appear twice in
        // the text but once in the list, and entries keep the order they were first met.
        EXPECT_EQ(canvas.CharactersNotDrawn(), (std::vector<std::string>{emoji, hangul, yoshi, "\xFF"}));
    }
}

// A4 landscape is 841.89 by 595.276 points. TextOutFromTop and DrawImageFromTop take distances
// from the top edge; the recorder stores page-space y, which is page height minus that distance.
TEST(RecordingPdfCanvas, RecordsPlacesFontsPicturesAndStrokedLines)
{
    pdfkit::RecordingPdfCanvas canvas;
    canvas.AddPage(PdfPageSize::A4, PdfOrientation::Landscape);
    EXPECT_TRUE(Near(canvas.PageWidth(), 841.89));
    EXPECT_TRUE(Near(canvas.PageHeight(), 595.276));
    canvas.SetFont(ReportFontForLanguage(0), 9);
    canvas.BeginText();
    canvas.MoveTextPos(220, canvas.PageHeight() - 58);
    canvas.ShowText("title");
    canvas.EndText();
    canvas.BeginText();
    TextOutFromTop(canvas, 82, 100, "制造商");
    canvas.EndText();
    EXPECT_TRUE(canvas.TextBlocksBalanced());
    EXPECT_EQ(canvas.TextsAt(82, 595.276f - 100), std::vector<std::string>{"制造商"});
    EXPECT_EQ(canvas.TextsAt(220, 595.276f - 58), std::vector<std::string>{"title"});
    // Texts()[1] is the second text drawn, the Chinese one, and it carries the font and size in
    // force when it was drawn.
    EXPECT_EQ(canvas.Texts()[1].font.name, "SimSun");
    EXPECT_EQ(canvas.Texts()[1].size, 9);

    DrawImageFromTop(canvas, BitmapResourceToTempJpeg(canvas, kBuiltinLogoResource), 30, 75, 90, 50);
    // A missing picture returns false and records nothing, so only the logo is counted below.
    EXPECT_FALSE(DrawReportPicture(canvas, "ReportImage\\not_there.png", 1, 2, 3, 4));
    ASSERT_EQ(canvas.DrawnImages().size(), 1u);
    EXPECT_EQ(canvas.DrawnImages()[0].source, "built-in");
    EXPECT_TRUE(Near(canvas.DrawnImages()[0].y, 595.276 - 75));

    canvas.SetLineWidth(0.5);
    canvas.MoveTo(20, 20);
    canvas.LineTo(100, 20);
    canvas.Stroke();
    // A path that is never stroked leaves no segment, so the count stays at one.
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 5); // never stroked
    ASSERT_EQ(canvas.StrokedSegments().size(), 1u);
    EXPECT_EQ(canvas.StrokedSegments()[0].x2, 100);
    // Each segment keeps the line width in force when it was stroked.
    EXPECT_EQ(canvas.StrokedSegments()[0].lineWidth, 0.5f);

    // Two BeginText calls with no EndText between them leave the text blocks unbalanced.
    canvas.BeginText();
    canvas.BeginText();
    EXPECT_FALSE(canvas.TextBlocksBalanced());
}

// Only kBuiltinLogoResource gives an image; other numbers, including 0, give none. A canvas
// constructed with false gives none even for the logo.
TEST(BitmapResource, OnlyTheBuiltInLogoExists)
{
    pdfkit::RecordingPdfCanvas canvas;
    EXPECT_TRUE(BitmapResourceToTempJpeg(canvas, kBuiltinLogoResource));
    EXPECT_FALSE(BitmapResourceToTempJpeg(canvas, 536));
    EXPECT_FALSE(BitmapResourceToTempJpeg(canvas, 0));
    pdfkit::RecordingPdfCanvas noDocument(false);
    EXPECT_FALSE(BitmapResourceToTempJpeg(noDocument, kBuiltinLogoResource));
}

// A one-page sample per language, written through the canvas with texts of
// the shipped table and checked with the command-line tools.
class SamplePdf : public ReportFolderTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        PDFKIT_NEEDS_TOOLS();
    }
};

TEST_P(SamplePdf, ShowsTheTextsInTheLanguagesFontWithTheLogo)
{
    const int language = GetParam();
    // PdfText reads the table loaded for this index; the fixture resets it after the test.
    LanguageIndex = language;
    {
        tarvel::ScopedProgramFolder data(TARVEL_DATA_DIR);
        // The program folder points at the data directory only inside this block, so later picture
        // lookups use folder_ instead.
        ASSERT_TRUE(LoadPdfLanguageConfig());
    }
    // The rows printed: title, subtitle, a plate label, the result words and
    // the check mark.
    const int rows[] = {25, 26, 6, 38, 39, 40, 41, 42, 110};
    const std::string pdf = Path("sample.pdf");
    {
        HaruPdfCanvas canvas;
        ASSERT_TRUE(canvas.Valid());
        canvas.AddPage(PdfPageSize::A4, PdfOrientation::Portrait);
        canvas.SetFont(ReportFontForLanguage(language), 12);
        canvas.BeginText();
        // Baselines run 120, 144, …, 312 points below the top, 24 apart, one for each of the nine
        // rows.
        float v = 120;
        for (int row : rows) {
            TextOutFromTop(canvas, 60, v, PdfText(row));
            v += 24;
        }
        canvas.EndText();
        DrawImageFromTop(canvas, BitmapResourceToTempJpeg(canvas, kBuiltinLogoResource), 55, 70, 90, 50);
        // A picture that is not there is skipped; the document stays valid.
        tarvel::ScopedProgramFolder here(folder_);
        EXPECT_FALSE(DrawReportPicture(canvas, "ReportImage\\missing.png", 300, 300, 35, 30));
        canvas.SetLineWidth(0.5);
        canvas.MoveTo(50, canvas.PageHeight() - 20);
        canvas.LineTo(canvas.PageWidth() - 50, canvas.PageHeight() - 20);
        canvas.Stroke();
        // The save happens inside the block, so the canvas is destroyed before the tools read the
        // file.
        ASSERT_TRUE(canvas.SaveToFile(pdf));
    }

    const auto check = pdfkit::Check(pdf);
    EXPECT_TRUE(check.clean) << check.output;
    // Even with an embedded TrueType subset for Russian, the one-page sample stays under 1 MiB.
    EXPECT_LT(std::filesystem::file_size(pdf), 1024u * 1024u);

    const auto info = pdfkit::Info(pdf);
    ASSERT_TRUE(info.ok) << info.raw;
    EXPECT_EQ(info.pages, 1);
    ASSERT_EQ(info.pageSizes.size(), 1u);
    // Portrait A4 is 595.276 wide and 841.89 high.
    EXPECT_TRUE(Near(info.pageSizes[0].width, 595.276) && Near(info.pageSizes[0].height, 841.89)) << info.raw;

    const auto fonts = pdfkit::Fonts(pdf);
    // Exactly one font means every row was drawn in the language's own font, with no run in a
    // second font.
    ASSERT_EQ(fonts.size(), 1u);
    if (language == 0) {
        EXPECT_EQ(fonts[0].name, "SimSun");
        EXPECT_EQ(fonts[0].encoding, "GBK-EUC-H");
    } else if (language == 2) {
        // rfind with position 0 tests whether the base name starts with "DejaVuSans".
        EXPECT_EQ(pdfkit::BaseFontName(fonts[0].name).rfind("DejaVuSans", 0), 0u) << fonts[0].name;
        EXPECT_EQ(fonts[0].type, "TrueType");
        EXPECT_EQ(fonts[0].encoding, "Custom"); // CP1251 as differences over WinAnsi
        EXPECT_TRUE(fonts[0].embedded);
        EXPECT_TRUE(fonts[0].subset);
    } else {
        EXPECT_EQ(fonts[0].name, "Helvetica");
        EXPECT_EQ(fonts[0].encoding, "WinAnsi");
    }

    // Every text comes back exactly, one per line, in the order drawn.
    std::vector<std::string> expected;
    for (int row : rows) expected.push_back(PdfText(row));
    EXPECT_EQ(TrimmedLines(pdfkit::Text(pdf)), expected);

    // The title stands where it was put: x 60, baseline 120 points below the top.
    const auto title = pdfkit::FindPhrase(pdfkit::Words(pdf), PdfText(25));
    ASSERT_FALSE(title.empty());
    EXPECT_TRUE(Near(title[0].xMin, 60, 0.5)) << title[0].xMin;
    // Word boxes are measured from the top, so a box with yMin below 120 and yMax above 115 sits
    // on the baseline drawn at 120.
    EXPECT_LT(title[0].yMin, 120);
    EXPECT_GT(title[0].yMax, 115);

    const auto images = pdfkit::Images(pdf);
    // The missing picture added nothing; only the logo is in the file, stored as JPEG.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 90);
    EXPECT_EQ(images[0].height, 50);
    EXPECT_EQ(images[0].encoding, "jpeg");
}

// Runs the sample once for each of languages 0 to 4.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, SamplePdf, ::testing::Values(0, 1, 2, 3, 4));

// The characters each language's font must carry through to the page.
TEST(SamplePdfTexts, TheShippedTableHoldsTheCharactersTheSamplesCheck)
{
    tarvel::RecordingPrompter prompter;
    tarvel::ScopedPrompter scopedPrompter(prompter);
    tarvel::ScopedProgramFolder data(TARVEL_DATA_DIR);
    const struct {
        int language;
        int row;
        const char* part;
    } cases[] = {{0, 110, "√"}, {2, 26, "Ж"}, {3, 6, "Año"}, {4, 38, "Não"}};
    for (const auto& c : cases) {
        LanguageIndex = c.language;
        ASSERT_TRUE(LoadPdfLanguageConfig());
        EXPECT_NE(PdfText(c.row).find(c.part), std::string::npos) << c.part;
    }
    // This test has no fixture, so it resets the globals itself and the next test starts from an
    // empty table.
    PdfTextTable.clear();
    LanguageIndex = -1;
}

class PdfPictures : public ReportFolderTest {
protected:
    void SetUp() override
    {
        PDFKIT_NEEDS_TOOLS();
    }
};

// A picture file that libharu cannot read would otherwise mark the document
// broken, and the save would write nothing.
TEST_F(PdfPictures, UnreadablePicturesAreSkippedAndTheDocumentStaysValid)
{
    // These files have valid magic bytes but broken bodies, so the reader fails on the data, not
    // on the file type.
    WriteFile(Path("ReportImage/broken.png"), "\x89PNG\r\n\x1a\nnot really a picture");
    WriteFile(Path("ReportImage/broken.jpg"), "\xFF\xD8\xFF garbage");
    WriteFile(Path("ReportImage/empty.png"), "");
    tarvel::ScopedProgramFolder here(folder_);
    const std::string pdf = Path("pictures.pdf");
    {
        HaruPdfCanvas canvas;
        canvas.AddPage(PdfPageSize::A4, PdfOrientation::Landscape);
        // Backslash and forward-slash names are both tried, as well as files that do not exist at
        // all.
        for (const char* name : {"ReportImage\\broken.png", "ReportImage\\broken.jpg", "ReportImage\\empty.png",
                                 "ReportImage\\missing.png", "ReportImage/missing.jpg"}) {
            EXPECT_FALSE(DrawReportPicture(canvas, name, 100, 100, 35, 30)) << name;
        }
        DrawImageFromTop(canvas, BitmapResourceToTempJpeg(canvas, kBuiltinLogoResource), 30, 75, 90, 50);
        ASSERT_TRUE(canvas.SaveToFile(pdf));
    }
    // Every failed picture left the document writable; only the logo ends up in the file.
    EXPECT_TRUE(pdfkit::Check(pdf).clean);
    const auto info = pdfkit::Info(pdf);
    ASSERT_EQ(info.pageSizes.size(), 1u);
    EXPECT_TRUE(Near(info.pageSizes[0].width, 841.89)); // landscape
    const auto images = pdfkit::Images(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 90);
}

TEST_F(PdfPictures, TheLogoLeavesNoTemporaryFileBehind)
{
    const std::string temp = Path("temp");
    std::filesystem::create_directories(temp);
    const std::string pdf = Path("logo.pdf");
    {
        // Points TMPDIR at this folder while the canvas lives, so any temporary JPEG the logo
        // leaves would show up there.
        ScopedTempDir scopedTemp(temp);
        HaruPdfCanvas canvas;
        canvas.AddPage(PdfPageSize::A4, PdfOrientation::Portrait);
        const PdfImage first = BitmapResourceToTempJpeg(canvas, kBuiltinLogoResource);
        const PdfImage second = BitmapResourceToTempJpeg(canvas, kBuiltinLogoResource);
        ASSERT_TRUE(first && second);
        // Each call makes its own image, so the two ids differ.
        EXPECT_NE(first.id, second.id); // two calls, two pictures
        EXPECT_EQ(first.width, 90);
        EXPECT_EQ(first.height, 50);
        DrawImageFromTop(canvas, first, 55, 70, 90, 50);
        DrawImageFromTop(canvas, second, 300, 70, 90, 50);
        ASSERT_TRUE(canvas.SaveToFile(pdf));
    }
    // Checked after the canvas is destroyed, once its temporary files should already be gone.
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    EXPECT_EQ(pdfkit::Images(pdf).size(), 2u);
}

TEST_F(PdfPictures, ASaveThatCannotWriteReportsFailure)
{
    HaruPdfCanvas canvas;
    canvas.AddPage(PdfPageSize::A4, PdfOrientation::Portrait);
    // Saving into a folder that does not exist fails and creates no file.
    EXPECT_FALSE(canvas.SaveToFile(Path("no/such/folder/x.pdf")));
    EXPECT_FALSE(std::filesystem::exists(Path("no/such/folder/x.pdf")));
    // A second save into an existing folder succeeds, so the failed save left the document usable.
    EXPECT_TRUE(canvas.SaveToFile(Path("x.pdf"))); // the document itself is still fine
    EXPECT_TRUE(pdfkit::Check(Path("x.pdf")).clean);
}

// The program in a folder named in three scripts, as a Windows user's may
// be ("C:\Users\Jürgen\Тарвел 测试"), and the reports saved into such a folder:
// the shipped copy of the Cyrillic font and the pictures are read from the
// program's folder and the files written, by names no ANSI code page holds.
// A Russian and a Chinese report, whose fonts differ most, print whole.
TEST_F(ReportFolderTest, ReportsPrintWholeFromAndIntoFoldersNamedInAnyScript)
{
    PDFKIT_NEEDS_TOOLS();
    const std::string systemFont = CyrillicFontFile();
    ASSERT_FALSE(systemFont.empty()) << "DejaVu Sans (fonts-dejavu-core) is needed for Russian reports";
    const std::string named = Path("J\xC3\xBCrgen \xD0\xA2\xD0\xB0\xD1\x80\xD0\xB2\xD0\xB5\xD0\xBB "
                                   "\xE6\xB5\x8B\xE8\xAF\x95");
    const std::string program = named + "/program";
    namespace fs = std::filesystem;
    // u8path reads these strings as UTF-8, so the non-ASCII folder names are made correctly on
    // every platform.
    fs::create_directories(fs::u8path(program + "/fonts"));
    fs::create_directories(fs::u8path(program + "/ReportImage"));
    // The system font is copied under the shipped name, so the font is read from a non-ASCII
    // folder.
    fs::copy_file(fs::u8path(systemFont), fs::u8path(program + "/" + kShippedCyrillicFont));
    for (const char* picture : {"load.png", "logo.jpg"})
        fs::copy_file(fs::u8path(std::string(TARVEL_DATA_DIR) + "/ReportImage/" + picture),
                      fs::u8path(program + "/ReportImage/" + picture));
    const tarvel::ScopedProgramFolder here(program);
    // The returned path uses forward slashes and points at the copy beside the program.
    EXPECT_EQ(CyrillicFontFile(), tarvel::ToForwardSlashes(program) + "/fonts/DejaVuSans.ttf")
        << "the copy beside the program comes first";

    const struct {
        int language;
        const char* text;
        const char* file;
    } reports[] = {
        {2, "\xD0\xA2\xD0\xBE\xD1\x80\xD0\xBC\xD0\xBE\xD0\xB7\xD0\xBD\xD0\xB0\xD1\x8F "     // Тормозная
            "\xD1\x81\xD0\xB8\xD1\x81\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0 \xE2\x80\x94 "        // система —
            "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD1\x80\xD0\xBA\xD0\xB0 \xC2\xB0\xD0\xA1", // проверка °С
         "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.pdf"},                                    // Отчёт.pdf
        {0, "\xE6\x8C\x82\xE8\xBD\xA6\xE5\x88\xB6\xE5\x8A\xA8\xE7\xB3\xBB\xE7\xBB\x9F "     // 挂车制动系统
            "\xE6\xA3\x80\xE6\xB5\x8B\xE5\x90\x88\xE6\xA0\xBC \xE2\x88\x9A",                // 检测合格 √
         "\xE6\x8A\xA5\xE5\x91\x8A.pdf"},                                                    // 报告.pdf
    };
    for (const auto& report : reports) {
        SCOPED_TRACE(report.language);
        const std::string pdf = named + "/" + report.file;
        {
            HaruPdfCanvas canvas;
            canvas.AddPage(PdfPageSize::A4, PdfOrientation::Portrait);
            canvas.SetFont(ReportFontForLanguage(report.language), 14);
            // Checks that the font really loaded from the non-ASCII path, rather than SetFont
            // falling back to another font.
            EXPECT_TRUE(canvas.Font() == ReportFontForLanguage(report.language))
                << "the font fell back to " << canvas.Font().name;
            canvas.BeginText();
            TextOutFromTop(canvas, 60, 100, report.text);
            canvas.EndText();
            EXPECT_TRUE(DrawReportPicture(canvas, "ReportImage\\load.png", 60, 500, 40, 40));
            EXPECT_TRUE(DrawReportPicture(canvas, "ReportImage\\logo.jpg", 160, 500, 90, 50));
            EXPECT_TRUE(canvas.CharactersNotDrawn().empty());
            const tarvel::SaveResult saved = canvas.SaveToFile(pdf);
            // SaveResult converts to bool, and Reason() explains a failure in the assertion
            // message.
            ASSERT_TRUE(saved) << saved.Reason();
        }
        ASSERT_TRUE(fs::is_regular_file(fs::u8path(pdf)));
        const auto check = pdfkit::Check(pdf);
        EXPECT_TRUE(check.clean) << check.output;
        // The whole text comes back as exactly one line, so no character was lost or replaced.
        EXPECT_EQ(TrimmedLines(pdfkit::Text(pdf)), std::vector<std::string>{report.text});
        const auto fonts = pdfkit::Fonts(pdf);
        ASSERT_FALSE(fonts.empty());
        if (report.language == 2) {
            EXPECT_EQ(pdfkit::BaseFontName(fonts[0].name).rfind("DejaVuSans", 0), 0u) << fonts[0].name;
            EXPECT_TRUE(fonts[0].embedded);
        } else {
            EXPECT_EQ(fonts[0].name, "SimSun");
        }
        EXPECT_EQ(pdfkit::Images(pdf).size(), 2u);
    }
    // (The tools' verdicts come back: a broken copy is no PDF to them.)
    const std::string broken = named + "/broken.pdf";
    // The file starts with a PDF header but has no body, so Check must report it unclean and Info
    // must report failure.
    WriteFile(broken, "%PDF-1.4\nnot a document\n");
    EXPECT_FALSE(pdfkit::Check(broken).clean);
    EXPECT_FALSE(pdfkit::Info(broken).ok);
}

// Where the build ships DejaVu Sans (Windows) it is found beside the
// executable even when the data comes from elsewhere; where it does not
// (Linux), the system's copy from fonts-dejavu-core is used.
TEST(ReportFonts, TheCyrillicFontIsTheShippedCopyOrTheSystems)
{
    // The data directory has no fonts/ folder, so a copy can only be found beside the executable
    // or on the system.
    const tarvel::ScopedProgramFolder data(TARVEL_DATA_DIR); // (no fonts/ there)
    const std::string exe = tarvel::ExecutablePath();
    // Keeps everything up to and including the last '/' of the executable's path, then appends the
    // shipped font's relative path.
    const std::string besideProgram = exe.substr(0, exe.rfind('/') + 1) + kShippedCyrillicFont;
    const std::string found = CyrillicFontFile();
#ifdef _WIN32
    EXPECT_EQ(found, besideProgram) << "the Windows build ships it in fonts/ beside the program";
#else
    // Elsewhere the system copy is used: a path through a fonts directory ending in
    // DejaVuSans.ttf.
    EXPECT_NE(found, besideProgram);
    EXPECT_NE(found.find("/fonts/"), std::string::npos) << found;
    EXPECT_EQ(found.substr(found.rfind('/') + 1), "DejaVuSans.ttf") << found;
#endif
}
