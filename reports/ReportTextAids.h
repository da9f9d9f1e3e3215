// Small text helpers of the PDF writers.
#pragma once

#include <string>
#include <vector>

// A newly allocated, zero-terminated UTF-8 copy of the zero-terminated UTF-16
// `text`, with one more zero byte after the terminator (an empty text gives
// two zero bytes). The caller releases it with free(). nullptr for a null
// text or when memory runs out.
char* Utf16ToUtf8Alloc(const char16_t* text);

// Splits a one-line label or remark into two lines at a blank near its middle.
// With n = half the text's length in characters (rounded down), the split is
// at the last blank among the first n characters, or at the middle character
// itself when the length is odd and that character is a blank; the blank
// belongs to neither line. Without such a blank `first` is empty and `second`
// is the whole text.
void SplitTextAtMiddleSpace(std::string text, std::string& first, std::string& second);

// Row of the UI language table that says which characters a saved report
// could not print.
constexpr int kNotPrintedCharactersRow = 687;

// The box text after a report was saved: `saved` alone when every character
// was printed; otherwise, after a blank line, `notPrinted` and the characters
// (as PdfCanvas::CharactersNotDrawn gives them), each with its code point
// ("😀 U+1F600"; a byte that is not UTF-8 as "0xFF"), separated by commas, at
// most 16 of them and then "…".
std::string SavedReportText(const std::string& saved, const std::string& notPrinted,
                            const std::vector<std::string>& characters);
