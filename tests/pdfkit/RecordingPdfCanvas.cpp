/*
 * Records every drawing call as a RecordedCall stamped by Make with the page, font and size in
 * force, and answers layout queries by replaying that list. An invalid canvas records nothing, and
 * drawing calls before the first AddPage are dropped. Text-block use is tracked through inText_
 * and balanced_, and the line position through lineX_ and lineY_, so ShowText can be placed.
 * Loaded pictures get 1-based ids into imageSources_, which DrawImage checks and DrawnImages
 * resolves back to a source name.
 */
#include "RecordingPdfCanvas.h"

#include "TextMeasure.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace pdfkit {

namespace {
// A4 in points, short and long side; the orientation chooses which one is the width.
constexpr float kA4Short = 595.276f;
constexpr float kA4Long = 841.89f;
} // namespace

// Copies the state in force when the call is made, so a later SetFont never changes earlier calls.
RecordedCall RecordingPdfCanvas::Make(CallKind kind) const
{
    RecordedCall call;
    call.kind = kind;
    call.page = pages_;
    call.font = font_;
    call.size = size_;
    return call;
}

// The size argument is ignored, so every page is A4. Font and size go back to defaults, so each
// page has to set its font again.
void RecordingPdfCanvas::AddPage(PdfPageSize, PdfOrientation orientation)
{
    if (!valid_) return;
    ++pages_;
    landscape_ = orientation == PdfOrientation::Landscape;
    font_ = ReportFont{};
    size_ = 0;
    calls_.push_back(Make(CallKind::AddPage));
}

// Both are zero before the first page.
float RecordingPdfCanvas::PageWidth() const { return pages_ == 0 ? 0.0f : (landscape_ ? kA4Long : kA4Short); }
float RecordingPdfCanvas::PageHeight() const { return pages_ == 0 ? 0.0f : (landscape_ ? kA4Short : kA4Long); }

void RecordingPdfCanvas::SetFont(const ReportFont& font, float size)
{
    // A font set before any page is neither kept nor recorded.
    if (!valid_ || pages_ == 0) return;
    font_ = font;
    size_ = size;
    calls_.push_back(Make(CallKind::SetFont));
}

void RecordingPdfCanvas::SetFontSize(float size)
{
    if (!valid_ || pages_ == 0) return;
    size_ = size;
    calls_.push_back(Make(CallKind::SetFontSize));
}

void RecordingPdfCanvas::BeginText()
{
    if (!valid_ || pages_ == 0) return;
    // A nested BeginText marks the canvas unbalanced for good; nothing ever sets balanced_ back to
    // true.
    if (inText_) balanced_ = false;
    inText_ = true;
    // A new text block starts its line position at the origin.
    lineX_ = lineY_ = 0;
    calls_.push_back(Make(CallKind::BeginText));
}

void RecordingPdfCanvas::EndText()
{
    if (!valid_ || pages_ == 0) return;
    if (!inText_) balanced_ = false;
    inText_ = false;
    calls_.push_back(Make(CallKind::EndText));
}

void RecordingPdfCanvas::TextAt(float x, float y, const std::string& utf8)
{
    if (!valid_ || pages_ == 0) return;
    if (!inText_) balanced_ = false;
    // TextAt sets the line start, so a following MoveTextPos is relative to this point.
    lineX_ = x;
    lineY_ = y;
    auto call = Make(CallKind::TextAt);
    call.x = x;
    call.y = y;
    call.text = utf8;
    calls_.push_back(call);
}

void RecordingPdfCanvas::MoveTextPos(float dx, float dy)
{
    if (!valid_ || pages_ == 0) return;
    // Moves add up: TextAt(10, 700) then MoveTextPos(0, -12) puts the next ShowText at (10, 688).
    lineX_ += dx;
    lineY_ += dy;
    auto call = Make(CallKind::MoveTextPos);
    call.x = dx;
    call.y = dy;
    calls_.push_back(call);
}

void RecordingPdfCanvas::ShowText(const std::string& utf8)
{
    if (!valid_ || pages_ == 0) return;
    if (!inText_) balanced_ = false;
    auto call = Make(CallKind::ShowText);
    // ShowText is recorded at the current line start, since it has no position of its own.
    call.x = lineX_;
    call.y = lineY_;
    call.text = utf8;
    calls_.push_back(call);
}

std::vector<std::string> RecordingPdfCanvas::CharactersNotDrawn() const
{
    // What the drawn texts hold that no font holds; a glyph a font file lacks
    // only a real document knows.
    std::vector<std::string> missing;
    // Every TextAt and ShowText is checked with the font in force then; each missing character is
    // listed once.
    for (const RecordedCall& call : calls_)
        if (call.kind == CallKind::TextAt || call.kind == CallKind::ShowText)
            for (const std::string& character : tarvel::report::CharactersNoFontHolds(call.font, call.text))
                tarvel::report::AddCharacterOnce(missing, character);
    return missing;
}

PdfImage RecordingPdfCanvas::LoadFile(const std::string& path)
{
    if (!valid_) return {};
    std::error_code ec;
    const auto fsPath = std::filesystem::u8path(path);
    // Readable means a regular, non-empty file; the error_code overloads report failure through
    // `ec` instead of throwing.
    const bool readable = std::filesystem::is_regular_file(fsPath, ec) && std::filesystem::file_size(fsPath, ec) > 0;
    auto call = Make(CallKind::LoadImage);
    call.text = path;
    // A failed load is still recorded, with image 0, and returns a default PdfImage.
    if (!readable || failing_.count(path)) {
        calls_.push_back(call);
        return {};
    }
    // The id is the list size after the push, so the first picture gets id 1.
    imageSources_.push_back(path);
    call.image = static_cast<int>(imageSources_.size());
    calls_.push_back(call);
    return {call.image, 0, 0};
}

PdfImage RecordingPdfCanvas::LoadPngFile(const std::string& path) { return LoadFile(path); }
PdfImage RecordingPdfCanvas::LoadJpegFile(const std::string& path) { return LoadFile(path); }

PdfImage RecordingPdfCanvas::LoadJpegMemory(const unsigned char* data, size_t size)
{
    // Null or empty data records nothing.
    if (!valid_ || !data || size == 0) return {};
    imageSources_.push_back("built-in");
    auto call = Make(CallKind::LoadImage);
    call.text = "built-in";
    call.image = static_cast<int>(imageSources_.size());
    calls_.push_back(call);
    return {call.image, 0, 0};
}

void RecordingPdfCanvas::DrawImage(PdfImage image, float x, float y, float width, float height)
{
    // Ids outside 1..imageSources_.size(), such as a failed load's 0, are dropped without being
    // recorded.
    if (!valid_ || pages_ == 0 || image.id <= 0 || static_cast<size_t>(image.id) > imageSources_.size()) return;
    auto call = Make(CallKind::DrawImage);
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.image = image.id;
    calls_.push_back(call);
}

void RecordingPdfCanvas::SetLineWidth(float width)
{
    if (!valid_ || pages_ == 0) return;
    auto call = Make(CallKind::SetLineWidth);
    call.width = width;
    calls_.push_back(call);
}

void RecordingPdfCanvas::MoveTo(float x, float y)
{
    if (!valid_ || pages_ == 0) return;
    auto call = Make(CallKind::MoveTo);
    call.x = x;
    call.y = y;
    calls_.push_back(call);
}

void RecordingPdfCanvas::LineTo(float x, float y)
{
    if (!valid_ || pages_ == 0) return;
    auto call = Make(CallKind::LineTo);
    call.x = x;
    call.y = y;
    calls_.push_back(call);
}

void RecordingPdfCanvas::Stroke()
{
    if (!valid_ || pages_ == 0) return;
    calls_.push_back(Make(CallKind::Stroke));
}

tarvel::SaveResult RecordingPdfCanvas::SaveToFile(const std::string& path)
{
    const tarvel::SaveResult failed(std::make_error_code(std::errc::io_error));
    // An invalid canvas reports failure without recording a save.
    if (!valid_) return failed;
    auto call = Make(CallKind::Save);
    call.text = path;
    calls_.push_back(call);
    // The save is recorded even when SetSaveResult(false) makes it fail.
    return saveResult_ ? tarvel::SaveResult() : failed;
}

std::vector<PlacedText> RecordingPdfCanvas::Texts() const
{
    std::vector<PlacedText> texts;
    for (const auto& c : calls_) {
        if (c.kind == CallKind::TextAt || c.kind == CallKind::ShowText) {
            // The box runs from x to x plus the measured width, and from y minus the measured
            // descent to y plus the ascent.
            const tarvel::report::TextExtent extent = tarvel::report::MeasureText(c.font, c.size, c.text);
            const TextBox box{c.x, c.y - extent.descent, c.x + extent.width, c.y + extent.ascent};
            texts.push_back({c.page, c.x, c.y, c.text, c.font, c.size, box});
        }
    }
    return texts;
}

std::vector<PlacedImage> RecordingPdfCanvas::DrawnImages() const
{
    std::vector<PlacedImage> images;
    for (const auto& c : calls_) {
        if (c.kind == CallKind::DrawImage) {
            // Only ids that DrawImage accepted are recorded, so id - 1 always indexes
            // imageSources_.
            images.push_back({c.page, imageSources_[static_cast<size_t>(c.image) - 1], c.x, c.y, c.width, c.height});
        }
    }
    return images;
}

std::vector<Segment> RecordingPdfCanvas::StrokedSegments() const
{
    // Replays the calls: `path` gathers segments until Stroke moves them to `stroked`. AddPage
    // drops any unstroked path and puts the width back to 1. MoveTo only moves the current point,
    // and a LineTo with no MoveTo starts from the last point, or (0, 0) at first.
    std::vector<Segment> stroked, path;
    float x = 0, y = 0, lineWidth = 1;
    for (const auto& c : calls_) {
        switch (c.kind) {
        case CallKind::AddPage:
            path.clear();
            lineWidth = 1;
            break;
        case CallKind::SetLineWidth:
            lineWidth = c.width;
            break;
        case CallKind::MoveTo:
            x = c.x;
            y = c.y;
            break;
        case CallKind::LineTo:
            // A segment keeps the width in force at its LineTo, not at the Stroke.
            path.push_back({c.page, x, y, c.x, c.y, lineWidth});
            x = c.x;
            y = c.y;
            break;
        case CallKind::Stroke:
            stroked.insert(stroked.end(), path.begin(), path.end());
            path.clear();
            break;
        default:
            break;
        }
    }
    return stroked;
}

std::vector<std::string> RecordingPdfCanvas::TextsAt(float x, float y) const
{
    std::vector<std::string> found;
    for (const auto& t : Texts()) {
        // Both axes must be within 0.01 points; pages are not compared, and every text is measured
        // again through Texts().
        if (std::fabs(t.x - x) < 0.01f && std::fabs(t.y - y) < 0.01f) found.push_back(t.text);
    }
    return found;
}

} // namespace pdfkit
