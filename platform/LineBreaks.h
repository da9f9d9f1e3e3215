// Where a line of text must not be broken, for every text the program breaks
// into lines (its message boxes and wrapped labels, its PDF reports): a
// closing mark never starts a line ("，", "。", "：", ")", "»"), an opening
// mark never ends one ("（", "«"), and a combining mark stays with the
// character it belongs to.
#pragma once

namespace tarvel {

// Punctuation that never ends a line: opening brackets and quotes.
bool OpensALine(char32_t cp);

// Punctuation that never starts a line: the closing marks of every script
// the program shows (Latin, Cyrillic, Chinese full-width and ideographic).
bool ClosesALine(char32_t cp);

// A mark that belongs to the character before it (combining accents, the
// zero-width joiner, variation selectors).
bool CombinesWithPrevious(char32_t cp);

// Whether a line may end after `previous` and the next one start with `next`.
bool MayBreakBetween(char32_t previous, char32_t next);

} // namespace tarvel
