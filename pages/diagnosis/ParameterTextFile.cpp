#include "ParameterTextFile.h"

#include "DiagnosisGlobals.h"
#include "EquipmentFlags.h"
#include "FileChooser.h"
#include "FileSave.h"
#include "FileSystem.h"
#include "LanguageTable.h"
#include "ProgramPaths.h"
#include "Prompter.h"
#include "SettingsFiles.h"
#include "TextCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace tarvel {

const char* const kBasicParametersHeader = "Basic_Parameters";
const char* const kLiftingAxleParametersHeader = "LiftingAxle_Parameters";
const char* const kEscapedParametersHeader = "Basic_Parameters (\\xHH = byte HH)";

namespace {

constexpr int kRowTipsCaption = 74;
constexpr int kRowErrorCaption = 76;
constexpr int kRowFileSaved = 179;
constexpr int kRowNoFileWritten = 221;
constexpr int kRowFileLoaded = 222;
constexpr int kRowValuesInFile = 674;
constexpr int kRowOtherRowsKept = 675;
constexpr int kRowNotAParameterFile = 677;
constexpr int kRowControlCharacterAt = 678;
constexpr int kRowNotUtf8At = 679;
constexpr int kRowNewContentKept = 681;
constexpr int kRowNoValues = 683;
constexpr int kRowFileTooLarge = 684;
constexpr int kRowLineTooLong = 685;
constexpr int kRowValueTooLong = 686;

const char kByteOrderMark[] = "\xEF\xBB\xBF";
// How much of a file is read at a time.
constexpr size_t kReadPiece = 16 * 1024;
const char kHexDigits[] = "0123456789ABCDEF";

const char* const kSaveFileName = "test.ini";
const char* const kSaveExtension = "ini";
const char* const kSaveFilter = "文件 (*.ini;)|*.ini";
const char* const kLoadFileName = "*.ini";
const char* const kLoadFilter = "ini Files(*.ini)|*.ini|All Files (*.*)|*.*";

void Box(int textRow, int captionRow)
{
    GetPrompter().Show(LanguageText(textRow), LanguageText(captionRow), MsgIcon::None, MsgButtons::Ok);
}

void NotSavedBox(const std::string& path, const SaveResult& result)
{
    GetPrompter().Show(NotSavedText(LanguageText(kRowNoFileWritten), path, result, LanguageText(kRowNewContentKept)),
                       LanguageText(kRowErrorCaption), MsgIcon::None, MsgButtons::Ok);
}

void AppendLine(std::string& out, const std::string& line)
{
    out += line;
    out += "\r\n";
}

// The line of a value in a file escaped or plain.
std::string LineOf(const std::string& value, bool escaped)
{
    return escaped ? EscapeParameterValue(value) : value;
}

void AppendValues(std::string& out, const std::vector<std::string>& values, size_t count, bool escaped)
{
    static const std::string empty;
    for (size_t i = 0; i < count; ++i) AppendLine(out, LineOf(i < values.size() ? values[i] : empty, escaped));
}

// Whether the first `count` values of a list can all be written as they stand.
bool AllText(const std::vector<std::string>& values, size_t count)
{
    for (size_t i = 0; i < count && i < values.size(); ++i)
        if (!IsParameterText(values[i])) return false;
    return true;
}

// Whether the file of these values is escaped: only when a value it holds
// cannot be written as it stands.
bool FileIsEscaped(const std::vector<std::string>& basicValues, size_t basicCount, bool withLiftingAxleBlock,
                   const std::vector<std::string>& liftingAxleValues, size_t liftingAxleCount)
{
    return !AllText(basicValues, basicCount) || (withLiftingAxleBlock && !AllText(liftingAxleValues, liftingAxleCount));
}

// Puts `line` (unescaped in an escaped file) into cell `row` when the grid
// has that row.
size_t Put(std::vector<std::string>& values, size_t count, size_t row, const std::string& line, bool escaped)
{
    if (row >= count || row >= values.size()) return 0;
    values[row] = escaped ? UnescapeParameterValue(line) : line;
    return 1;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Whether `text` holds an escape "\xHH" at `at`.
bool EscapeAt(std::string_view text, size_t at)
{
    return at + 4 <= text.size() && text[at] == '\\' && text[at + 1] == 'x' &&
           HexValue(text[at + 2]) >= 0 && HexValue(text[at + 3]) >= 0;
}

// A control character but tab, line feed and carriage return, DEL, or a C1
// control: no text.
bool IsControl(char32_t cp)
{
    return (cp < 0x20 && cp != '\t' && cp != '\r' && cp != '\n') || (cp >= 0x7F && cp <= 0x9F);
}

// A character a cell keeps as bytes, escaped in the file and the grid: not
// UTF-8, a control character or a line break.
bool NeedsEscape(char32_t cp, bool valid)
{
    return !valid || IsControl(cp) || cp == '\r' || cp == '\n';
}

// The first byte of `line` (which starts at `start` in the file) that makes
// it no text; None when there is none. `ownFile`: only a NUL counts.
ParameterFileTextCheck CheckLine(std::string_view line, uint64_t start, bool ownFile)
{
    ParameterFileTextCheck check;
    if (ownFile) {
        const size_t nul = line.find('\0');
        if (nul != std::string_view::npos) check = {NotTextReason::ControlCharacter, start + nul};
        return check;
    }
    tarvel::ScanUtf8(line, [&](char32_t cp, bool valid, size_t at) {
        if (valid && !IsControl(cp))
            return true;
        check = {valid ? NotTextReason::ControlCharacter : NotTextReason::NotUtf8, start + at};
        return false;
    });
    return check;
}

bool IsOwnHeader(const std::string& line) { return line == kBasicParametersHeader; }

// The lines of a file, one at a time, read a piece at a time: never more of
// the file than the lines asked for and the rest of the piece that holds
// their end.
class LineReader {
public:
    enum class Got { Line, End, TooLong, Error };

    explicit LineReader(ReadableFile& file) : file_(file), piece_(kReadPiece) {}

    // The next line without its LF and one CR before it, and where it starts
    // in the file; the byte-order mark before the first is skipped. A line
    // is given up on as soon as it is longer than a parameter file's line.
    Got Next(std::string& line, uint64_t& start)
    {
        line.clear();
        start = offset_ + static_cast<uint64_t>(at_);
        bool any = false;
        for (;;) {
            if (at_ == size_ && !Fill()) {
                if (error_) return Got::Error;
                return any ? Ended(line) : Got::End; // a last line without LF
            }
            if (first_) {
                first_ = false;
                if (!SkipByteOrderMark()) return Got::Error;
                start = offset_ + static_cast<uint64_t>(at_);
                continue;
            }
            any = true;
            const char* from = piece_.data() + at_;
            const char* lf = static_cast<const char*>(std::memchr(from, '\n', size_ - at_));
            const size_t take = lf ? static_cast<size_t>(lf - from) : size_ - at_;
            // One CR before the LF does not count towards the length.
            if (line.size() + take > kLongestParameterFileLine + 1) return Got::TooLong;
            line.append(from, take);
            at_ += take;
            if (lf) {
                ++at_;
                return Ended(line);
            }
        }
    }

    // What went wrong when Next gave Error.
    std::error_code Error() const { return error_; }

private:
    static Got Ended(std::string& line)
    {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line.size() > kLongestParameterFileLine ? Got::TooLong : Got::Line;
    }

    bool Fill()
    {
        offset_ += static_cast<uint64_t>(size_);
        at_ = size_ = 0;
        size_t got = 0;
        error_ = file_.Read(piece_.data(), piece_.size(), got);
        size_ = error_ ? 0 : got;
        return size_ > 0;
    }

    // The first bytes are a byte-order mark: skip it, reading on when the
    // first piece was shorter than the mark.
    bool SkipByteOrderMark()
    {
        while (size_ - at_ < 3) {
            // Keep what there is at the front and read after it.
            std::vector<char> kept(piece_.begin() + static_cast<long>(at_), piece_.begin() + static_cast<long>(size_));
            const uint64_t keptFrom = offset_ + static_cast<uint64_t>(at_);
            size_t got = 0;
            std::copy(kept.begin(), kept.end(), piece_.begin());
            error_ = file_.Read(piece_.data() + kept.size(), piece_.size() - kept.size(), got);
            if (error_) return false;
            offset_ = keptFrom;
            at_ = 0;
            size_ = kept.size() + got;
            if (got == 0) break;
        }
        if (size_ - at_ >= 3 && std::memcmp(piece_.data() + at_, kByteOrderMark, 3) == 0) at_ += 3;
        return true;
    }

    ReadableFile& file_;
    std::vector<char> piece_;
    size_t at_ = 0;       // next byte of the piece
    size_t size_ = 0;     // bytes in the piece
    uint64_t offset_ = 0; // of the piece's first byte in the file
    bool first_ = true;
    std::error_code error_;
};

} // namespace

uint64_t LargestParameterFile(size_t basicCount, size_t liftingAxleCount)
{
    constexpr uint64_t kAtLeast = 1024 * 1024;
    const uint64_t lines = static_cast<uint64_t>(basicCount) + static_cast<uint64_t>(liftingAxleCount) + 2;
    return std::max(kAtLeast, lines * (kLongestParameterFileLine + 2) + 3);
}

bool IsParameterText(const std::string& value)
{
    bool text = true;
    tarvel::ScanUtf8(value, [&text](char32_t cp, bool valid, size_t) {
        text = !NeedsEscape(cp, valid);
        return text;
    });
    return text;
}

std::string ParameterCellText(const std::string& value)
{
    return IsParameterText(value) ? value : EscapeParameterValue(value);
}

std::string EditedParameterValue(const std::string& value, const std::string& opened, const std::string& typed)
{
    if (typed == opened) return value;
    return IsParameterText(value) ? typed : UnescapeParameterValue(typed);
}

std::string EscapeParameterValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    auto escape = [&out](unsigned char byte) {
        out += "\\x";
        out.push_back(kHexDigits[byte >> 4]);
        out.push_back(kHexDigits[byte & 0x0F]);
    };
    // The characters with where they start; a sequence that is not UTF-8
    // ends where the next character starts.
    struct Piece {
        char32_t cp;
        bool valid;
        size_t at;
    };
    std::vector<Piece> pieces;
    tarvel::ScanUtf8(value, [&](char32_t cp, bool valid, size_t at) {
        pieces.push_back({cp, valid, at});
        return true;
    });
    for (size_t k = 0; k < pieces.size(); ++k) {
        const size_t at = pieces[k].at;
        const size_t end = k + 1 < pieces.size() ? pieces[k + 1].at : value.size();
        const char32_t cp = pieces[k].cp;
        if (NeedsEscape(cp, pieces[k].valid)) {
            for (size_t i = at; i < end; ++i) escape(static_cast<unsigned char>(value[i]));
        } else if (EscapeAt(value, at)) {
            escape('\\'); // the value's own "\xHH" reads back as it stands
        } else {
            out.append(value, at, end - at);
        }
    }
    return out;
}

std::string UnescapeParameterValue(const std::string& line)
{
    if (line.find('\\') == std::string::npos) return line;
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        if (EscapeAt(line, i)) {
            out.push_back(static_cast<char>(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3])));
            i += 4;
        } else {
            out.push_back(line[i++]);
        }
    }
    return out;
}

std::string FormatParameterFile(const std::vector<std::string>& basicValues, size_t basicCount,
                                bool withLiftingAxleBlock, const std::vector<std::string>& liftingAxleValues,
                                size_t liftingAxleCount)
{
    const bool escaped =
        FileIsEscaped(basicValues, basicCount, withLiftingAxleBlock, liftingAxleValues, liftingAxleCount);
    std::string out;
    AppendLine(out, escaped ? kEscapedParametersHeader : kBasicParametersHeader);
    AppendValues(out, basicValues, basicCount, escaped);
    if (withLiftingAxleBlock) {
        AppendLine(out, kLiftingAxleParametersHeader);
        AppendValues(out, liftingAxleValues, liftingAxleCount, escaped);
    }
    return out;
}

std::vector<std::string> SplitParameterFileLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    if (text.compare(0, 3, kByteOrderMark) == 0) start = 3;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = next;
    }
    return lines;
}

ParameterFileReadResult ReadParameterFileText(const std::string& text, size_t basicCount,
                                              std::vector<std::string>& basicValues, size_t liftingAxleCount,
                                              std::vector<std::string>& liftingAxleValues)
{
    return TakeParameterFileLines(SplitParameterFileLines(text), basicCount, basicValues, liftingAxleCount,
                                  liftingAxleValues);
}

ParameterFileReadResult TakeParameterFileLines(const std::vector<std::string>& lines, size_t basicCount,
                                               std::vector<std::string>& basicValues, size_t liftingAxleCount,
                                               std::vector<std::string>& liftingAxleValues)
{
    ParameterFileReadResult result;
    result.rows = std::min(basicCount, basicValues.size());
    if (lines.empty()) return result;

    result.header = lines[0].find(kBasicParametersHeader) != std::string::npos;
    result.escaped = lines[0] == kEscapedParametersHeader;
    const bool escaped = result.escaped;
    if (!result.header) {
        for (size_t i = 0; i < lines.size() && i < basicCount; ++i)
            result.basicFilled += Put(basicValues, basicCount, i, lines[i], false);
        return result;
    }
    // Line 0 is the header, lines 1..b the basic values, line b+1 the
    // lifting-axle header, then l lifting-axle values.
    for (size_t i = 1; i < lines.size() && i <= basicCount; ++i)
        result.basicFilled += Put(basicValues, basicCount, i - 1, lines[i], escaped);
    for (size_t i = basicCount + 2; i < lines.size() && i < basicCount + 2 + liftingAxleCount; ++i)
        result.liftingAxleFilled +=
            Put(liftingAxleValues, liftingAxleCount, i - basicCount - 2, lines[i], escaped);
    // A file saved without the lifting-axle block ends after the basic
    // values; one that has the block's header is meant to fill it.
    if (lines.size() > basicCount + 1) result.rows += std::min(liftingAxleCount, liftingAxleValues.size());
    return result;
}

std::string ShortParameterFileText(const std::string& path, const ParameterFileReadResult& read)
{
    return LanguageText(kRowFileLoaded) + "\n" + ToNativeSeparators(path) + "\n" + LanguageText(kRowValuesInFile) + " " +
           std::to_string(read.Filled()) + " / " + std::to_string(read.rows) + "\n" + LanguageText(kRowOtherRowsKept);
}

ParameterFileTextCheck CheckParameterFileText(const std::string& bytes)
{
    const size_t start = bytes.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    return CheckLine(std::string_view(bytes).substr(start), start, false);
}

ParameterFileLines ReadParameterFileLines(ReadableFile& file, size_t basicCount, size_t liftingAxleCount)
{
    ParameterFileLines read;
    uint64_t size = 0;
    if ((read.error = file.Size(size))) return read;
    if (size > LargestParameterFile(basicCount, liftingAxleCount)) {
        read.check.reason = NotTextReason::TooLarge;
        read.check.size = size;
        return read;
    }
    LineReader reader(file);
    // The lines the grids take: with the header, the header, b values and,
    // when the lifting-axle grid has rows, its header and l values; without
    // it, b values. Known once the first line is read.
    size_t wanted = 1;
    bool ownFile = false;
    std::string line;
    uint64_t start = 0;
    while (read.lines.size() < wanted) {
        const LineReader::Got got = reader.Next(line, start);
        if (got == LineReader::Got::End) break;
        if (got == LineReader::Got::Error) {
            read.error = reader.Error();
            return read;
        }
        if (got == LineReader::Got::TooLong) {
            read.check.reason = NotTextReason::LineTooLong;
            read.check.line = read.lines.size() + 1;
            return read;
        }
        if (read.lines.empty()) {
            ownFile = IsOwnHeader(line);
            const bool header = line.find(kBasicParametersHeader) != std::string::npos;
            wanted = header ? 1 + basicCount + (liftingAxleCount > 0 ? 1 + liftingAxleCount : 0) : basicCount;
            wanted = std::max<size_t>(wanted, 1);
        }
        if (const ParameterFileTextCheck check = CheckLine(line, start, ownFile); !check.IsText()) {
            read.check = check;
            return read;
        }
        read.lines.push_back(line);
    }
    const bool headerAlone = read.lines.size() == 1 && read.lines[0].find(kBasicParametersHeader) != std::string::npos;
    if (read.lines.empty() || headerAlone) read.check.reason = NotTextReason::Empty;
    return read;
}

std::string NotTextParameterFileText(const std::string& path, const ParameterFileTextCheck& check)
{
    std::string why;
    switch (check.reason) {
    case NotTextReason::None:
        break;
    case NotTextReason::ControlCharacter:
        why = LanguageText(kRowControlCharacterAt) + " " + std::to_string(check.offset + 1);
        break;
    case NotTextReason::NotUtf8:
        why = LanguageText(kRowNotUtf8At) + " " + std::to_string(check.offset + 1);
        break;
    case NotTextReason::Empty:
        why = LanguageText(kRowNoValues);
        break;
    case NotTextReason::TooLarge:
        why = LanguageText(kRowFileTooLarge) + " " + std::to_string(check.size);
        break;
    case NotTextReason::LineTooLong:
        why = LanguageText(kRowLineTooLong) + " " + std::to_string(check.line);
        break;
    }
    return LanguageText(kRowNotAParameterFile) + "\n" + ToNativeSeparators(path) + "\n" + why;
}

std::string ParameterFileFolder(const std::string& path)
{
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return path;
    if (cut == 0) return path.substr(0, 1);
    return path.substr(0, cut);
}

bool SaveParameterFile(const ParameterFileGrids& grids)
{
    // A value that would make a line longer than a load takes is not saved:
    // whatever is saved loads back.
    const bool withLiftingAxleBlock = LiftingAxleCalibrationEnabled == 1;
    const bool escaped = FileIsEscaped(grids.basicValues, grids.basicNames.size(), withLiftingAxleBlock,
                                       grids.liftingAxleValues, grids.liftingAxleCount);
    const auto tooLong = [escaped](const std::vector<std::string>& values, size_t count) -> std::optional<size_t> {
        for (size_t k = 0; k < count && k < values.size(); ++k)
            if (LineOf(values[k], escaped).size() > kLongestParameterFileLine) return k;
        return std::nullopt;
    };
    std::optional<std::string> tooLongRow;
    if (const auto k = tooLong(grids.basicValues, grids.basicNames.size()))
        tooLongRow = std::to_string(*k + 1) + ". " + grids.basicNames[*k];
    else if (withLiftingAxleBlock)
        if (const auto k = tooLong(grids.liftingAxleValues, grids.liftingAxleCount))
            tooLongRow = std::to_string(*k + 1) + ". " +
                         (*k < grids.liftingAxleNames.size() ? grids.liftingAxleNames[*k] : std::string());
    if (tooLongRow) {
        GetPrompter().Show(LanguageText(kRowNoFileWritten) + "\n" + LanguageText(kRowValueTooLong) + " " + *tooLongRow,
                           LanguageText(kRowErrorCaption), MsgIcon::None, MsgButtons::Ok);
        return false;
    }

    FileRequest request;
    request.save = true;
    request.folder = CalibParamFilePath;
    request.fileName = kSaveFileName;
    request.filter = kSaveFilter;
    request.defaultExtension = kSaveExtension;
    // A cancelled dialog writes nothing and says nothing.
    const std::optional<std::string> path =
        ChooseSaveFile(GetFileChooser(), GetPrompter(), request,
                       {LanguageText(kRowReplaceFileQuestion), LanguageText(kRowReplaceFileCaption)});
    if (!path)
        return false;
    CalibParamFilePath = ParameterFileFolder(*path);

    const std::string text = FormatParameterFile(grids.basicValues, grids.basicNames.size(), withLiftingAxleBlock,
                                                 grids.liftingAxleValues, grids.liftingAxleCount);
    const SaveResult saved = SaveFileReplacing(*path, text);
    if (!saved) {
        NotSavedBox(*path, saved);
        return false;
    }
    Box(kRowFileSaved, kRowTipsCaption);
    return true;
}

bool LoadParameterFile(ParameterFileGrids& grids, const std::function<void(const ParameterFileGrids&)>& showLoaded)
{
    FileRequest request;
    request.save = false;
    request.folder = CalibParamFilePath;
    request.fileName = kLoadFileName;
    request.filter = kLoadFilter;
    const std::string path = GetFileChooser().Choose(request).value_or(std::string());

    std::error_code error;
    std::unique_ptr<ReadableFile> file = path.empty() ? nullptr : GetFileSystem().OpenForReading(path, error);
    if (!file) {
        Box(kRowNoFileWritten, kRowErrorCaption);
        return false;
    }
    CalibParamFilePath = ParameterFileFolder(path);
    const size_t basicCount = grids.basicNames.size();
    const ParameterFileLines lines = ReadParameterFileLines(*file, basicCount, grids.liftingAxleCount);
    file.reset();
    if (lines.error) {
        Box(kRowNoFileWritten, kRowErrorCaption);
        return false;
    }
    // A file that is not text, is empty, too large or has a line no value
    // has is no parameter file: nothing of it reaches the grids or the
    // equipment flags.
    if (!lines.check.IsText()) {
        GetPrompter().Show(NotTextParameterFileText(path, lines.check), LanguageText(kRowErrorCaption),
                           MsgIcon::Exclamation, MsgButtons::Ok);
        return false;
    }

    const ParameterFileReadResult read = TakeParameterFileLines(lines.lines, basicCount, grids.basicValues,
                                                                grids.liftingAxleCount, grids.liftingAxleValues);

    std::vector<ParameterRow> rows;
    const size_t shown = std::min(basicCount, grids.basicValues.size());
    rows.reserve(shown);
    for (size_t k = 0; k < shown; ++k) rows.push_back({grids.basicNames[k], grids.basicValues[k]});
    RunParameterFlagPass(rows, FlagPass::EditOrFileLoad);
    if (showLoaded)
        showLoaded(grids);

    if (read.Short())
        GetPrompter().Show(ShortParameterFileText(path, read), LanguageText(kRowTipsCaption), MsgIcon::None,
                           MsgButtons::Ok);
    else
        Box(kRowFileLoaded, kRowTipsCaption);
    return true;
}

} // namespace tarvel
