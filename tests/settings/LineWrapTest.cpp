// How the program's message boxes and wrapped labels break a text into
// lines (platform/LineWrap): measured here at ten pixels a character, so the
// lines can be read off; then every text the program ships, in all five
// languages, at many widths.
#include "LanguageTable.h"
#include "LineBreaks.h"
#include "LineWrap.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

int CodePoints(const std::string& text)
{
    int count = 0;
    tarvel::ScanUtf8(text, [&count](char32_t, bool, size_t) {
        ++count;
        return true;
    });
    return count;
}

Lines Wrap(const std::string& text, int width)
{
    return tarvel::WrapTextLines(text, width, [](const std::string& line) { return CodePoints(line) * 10; });
}

TEST(LineWrap, NoLineStartsWithAClosingMarkOrEndsWithAnOpeningOne)
{
    struct Case {
        const char* what;
        std::string text;
        int width;
        Lines lines;
    };
    const Case cases[] = {
        // Four characters a line would put "，" and "。" at a line's start.
        {"comma and full stop go with the character before", "写入完成，请重新连接。", 40,
         {"写入完", "成，请重", "新连接。"}},
        {"the full-width colon", "测试结果：合格", 40, {"测试结", "果：合格"}},
        {"after a Latin word", "请按OK。", 30, {"请按", "OK。"}},
        {"an opening bracket goes with the character after", "请检查（传感器）", 40, {"请检查", "（传感", "器）"}},
        // Latin texts break at blanks; a closing mark after a blank stays.
        {"a colon typed after a blank", "Test Result ：5", 110, {"Test", "Result ：5"}},
        {"a bracket opens the next line", "Check the sensor (wheel c)", 170, {"Check the sensor", "(wheel c)"}},
        // A word wider than the line breaks between its characters, but
        // not before its closing mark.
        {"a long word and its comma", "Kalibrovka, done", 90, {"Kalibrovk", "a, done"}},
        // A run of marks wider than a line breaks where it must.
        {"only closing marks", "。。。。。。", 30, {"。。。", "。。。"}},
        // A combining accent stays with its letter.
        {"combining marks", "e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 30, {"e\xCC\x81", "e\xCC\x81", "e\xCC\x81"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text, c.width), c.lines) << c.what;
}

TEST(LineWrap, CarriageReturnsEndLinesAndAreDropped)
{
    const struct {
        std::string text;
        int width;
        Lines lines;
    } cases[] = {
        {"first line\r\nsecond\r\n", 0, {"first line", "second", ""}},
        {"first line\r\nsecond", 200, {"first line", "second"}},
        {"one two\r\nthree", 50, {"one", "two", "three"}},
        {"old\rstyle", 0, {"old", "style"}},
        {"\r\n", 0, {"", ""}},
        {"连接失败。\r\n请检查", 40, {"连接失", "败。", "请检查"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wrap(c.text, c.width), c.lines) << c.text;
}

// Every row of the shipped language table, in every language, at widths
// from a narrow label's to a wide box's: nothing is lost, no line is wider
// than the width unless a single character is, and no line starts with a
// closing mark (or ends with an opening one) unless the text has nowhere
// else to break.
TEST(LineWrap, EveryShippedTextBreaksOnlyWhereTheMarksAllow)
{
    // Chinese characters twice as wide as Latin ones, as on the screen.
    const auto measure = [](const std::string& line) {
        int width = 0;
        tarvel::ScanUtf8(line, [&width](char32_t cp, bool, size_t) {
            width += cp >= 0x2E80 ? 14 : 7;
            return true;
        });
        return width;
    };
    const auto withoutBlanks = [](const std::string& text) {
        std::string kept;
        for (char c : text)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                kept += c;
        return kept;
    };
    int texts = 0;
    int broken = 0;
    for (int language = 0; language < kLanguageCount; ++language) {
        std::vector<_tagSAVELANGUAGEdesc_> table;
        ASSERT_TRUE(LoadTextTableFile(std::string(TARVEL_DATA_DIR) + "/LanguageConfig.xml", language, false, table));
        for (const _tagSAVELANGUAGEdesc_& row : table) {
            ++texts;
            // Each of the text's own lines alone, so that every line end
            // below is one the wrapping chose.
            const Lines paragraphs = tarvel::WrapTextLines(row.text, 0, measure);
            for (int width = 60; width <= 420; width += 30) {
                for (const std::string& paragraph : paragraphs) {
                    SCOPED_TRACE(paragraph + " at " + std::to_string(width));
                    const Lines lines = tarvel::WrapTextLines(paragraph, width, measure);
                    std::string joined;
                    for (const std::string& line : lines)
                        joined += line;
                    ASSERT_EQ(withoutBlanks(joined), withoutBlanks(paragraph));
                    if (lines.size() > 1)
                        ++broken;
                    for (size_t i = 0; i < lines.size(); ++i) {
                        EXPECT_EQ(lines[i].find('\r'), std::string::npos);
                        if (CodePoints(lines[i]) > 1) {
                            EXPECT_LE(measure(lines[i]), width) << lines[i];
                        }
                        if (i == 0)
                            continue;
                        char32_t first = 0;
                        tarvel::ScanUtf8(lines[i], [&first](char32_t cp, bool, size_t) {
                            first = cp;
                            return false;
                        });
                        char32_t last = 0;
                        tarvel::ScanUtf8(lines[i - 1], [&last](char32_t cp, bool, size_t) {
                            last = cp;
                            return true;
                        });
                        EXPECT_TRUE(tarvel::MayBreakBetween(last, first))
                            << "'" << lines[i - 1] << "' | '" << lines[i] << "'";
                    }
                }
            }
        }
    }
    std::cout << "[ figures  ] " << texts << " texts, " << broken << " of their wrappings broken into lines\n";
    EXPECT_GT(broken, 1000);
}

} // namespace
