// Lists and grids keep their last column in view, in every language, at the
// stations' 1024 x 768 and down to a 900 x 650 window (output pane shown):
// each list is filled as the user fills it, from the simulated ECU through
// the program's own window, and then
//   - its columns end inside the visible part of the list: it does not
//     scroll sideways and the last column (the description) is in view with
//     its heading whole;
//   - a text cut short in its cell (it ends in an ellipsis) shows whole as
//     the tool tip where the mouse rests on it.
// The lines of the Trouble Codes list and of the fault check's list are held
// to the same: no sideways scrolling, a line too long for the list shows
// whole on hover.
#include "ListHover.h"
#include "PageTour.h"

#include "CABSDTCInformation.h"
#include "CABSEOLDtcTest.h"
#include "CABSMonitor.h"
#include "CABSRWDID.h"
#include "CLiftingAxleCalibration.h"
#include "CODR_Info.h"
#include "CODR_Trip_Info.h"
#include "CPrintSystemTag.h"
#include "EolGlobals.h"
#include "FittedColumns.h"
#include "SimEcu.h"
#include "SimEcuRecorderData.h"
#include "Timer.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

struct FitCase {
    pagetour::Language language;
    wxSize size;
};

// The room a cell's text needs beside it to be read whole.
constexpr int kCellAir = 6;

// The checks on one list or grid, reported with where they were made.
class LastColumnChecker {
public:
    explicit LastColumnChecker(std::string where) : where_(std::move(where)) {}

    void Check(wxListCtrl* list, const char* what)
    {
        const std::string at = where_ + " " + what;
        ASSERT_NE(list, nullptr) << at;
        ASSERT_GT(list->GetColumnCount(), 0) << at;
        wxWindow* rows = RowWindowOf(list);
        int right = 0;
        for (int c = 0; c < list->GetColumnCount(); ++c)
            right += list->GetColumnWidth(c);
        const int visible = rows->GetClientSize().x;
        EXPECT_LE(right, visible) << at << ": the last column ends at " << right << ", past the visible " << visible;
        EXPECT_EQ(list->GetScrollPos(wxHORIZONTAL), 0) << at << ": scrolled sideways";
        const int last = list->GetColumnCount() - 1;
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(last, heading);
        if (!heading.GetText().empty()) {
            EXPECT_GE(list->GetColumnWidth(last), list->GetTextExtent(heading.GetText()).x + kCellAir)
                << at << ": the heading '" << heading.GetText().utf8_string() << "' is cut";
        }
        // Every cut text of the last column shows whole on hover.
        for (long r = 0; r < list->GetItemCount(); ++r) {
            const wxString text = WholeItemText(list, r, last);
            if (list->GetItemText(r, last) == text &&
                list->GetTextExtent(text).x + kCellAir <= list->GetColumnWidth(last))
                continue;
            ++cut_;
            // The mouse can only rest on a row in view (the native list hit-
            // tests only those): scrolled to it as the user would.
            list->EnsureVisible(r);
            wxString toolTip;
            ASSERT_TRUE(list_hover::HoverCell(list, r, last, toolTip)) << at;
            EXPECT_EQ(toolTip, text) << at << " row " << r << ": no tool tip with the whole text";
        }
    }

    void Check(wxGrid* grid, const char* what)
    {
        const std::string at = where_ + " " + what;
        ASSERT_NE(grid, nullptr) << at;
        ASSERT_GT(grid->GetNumberCols(), 0) << at;
        int right = 0;
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            right += grid->GetColSize(c);
        const int visible = grid->GetGridWindow()->GetClientSize().x;
        EXPECT_LE(right, visible) << at << ": the last column ends at " << right << ", past the visible " << visible;
        EXPECT_EQ(grid->GetViewStart().x, 0) << at << ": scrolled sideways";
        const int last = grid->GetNumberCols() - 1;
        const wxString heading = grid->GetColLabelValue(last);
        int headingWidth = 0;
        const wxFont labelFont = grid->GetLabelFont();
        grid->GetTextExtent(heading, &headingWidth, nullptr, nullptr, nullptr, &labelFont);
        EXPECT_GE(grid->GetColSize(last), headingWidth + kCellAir)
            << at << ": the heading '" << heading.utf8_string() << "' is cut";
        wxWindow* cells = grid->GetGridWindow();
        for (int r = 0; r < grid->GetNumberRows(); ++r) {
            const wxString text = grid->GetCellValue(r, last);
            int width = 0;
            const wxFont font = grid->GetCellFont(r, last);
            grid->GetTextExtent(text, &width, nullptr, nullptr, nullptr, &font);
            if (width + kCellAir <= grid->GetColSize(last))
                continue;
            ++cut_;
            const wxRect cell = grid->CellToRect(r, last);
            wxMouseEvent motion(wxEVT_MOTION);
            motion.SetPosition(grid->CalcScrolledPosition(cell.GetTopLeft() + wxPoint(4, cell.height / 2)));
            motion.SetEventObject(cells);
            cells->GetEventHandler()->ProcessEvent(motion);
            EXPECT_EQ(cells->GetToolTipText(), text) << at << " row " << r << ": no tool tip with the whole text";
        }
    }

    // How strictly cut texts must read apart: not the same as another text
    // is shown, or not as another text could be shown (what is left of it
    // around its ellipses could not stand in any other text there).
    enum class Apart { NotTheSame, NotAsAnotherCould };

    // Texts cut short in a column must not read alike where they differ:
    // each column of `list` as the list draws it (a column that reads apart
    // holds its texts cut where they read apart; the generic list cuts a
    // text still too long at its end and draws "..." after it).
    void CheckReadApart(wxListCtrl* list, const char* what, Apart apart = Apart::NotTheSame)
    {
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            std::vector<wxString> texts;
            std::vector<wxString> shown;
            int room = list->GetColumnWidth(c) - kListTextInset;
            // The first column draws the row-height picture before its text.
            int pictureWidth = 0;
            int pictureHeight = 0;
            if (c == 0 && list->GetImageList(wxIMAGE_LIST_SMALL) &&
                list->GetImageList(wxIMAGE_LIST_SMALL)->GetSize(0, pictureWidth, pictureHeight))
                room -= pictureWidth + kListPictureMargin;
            for (long r = 0; r < list->GetItemCount(); ++r) {
                texts.push_back(WholeItemText(list, r, c));
                shown.push_back(Beginning(list->GetItemText(r, c), room, "...", [list](const wxString& t) {
                    return list->GetTextExtent(t).x;
                }));
            }
            ExpectReadApart(texts, shown, where_ + " " + what + " column " + std::to_string(c), apart);
        }
    }

    // The same for a grid, which ellipsizes each cell's text as its fit
    // mode says.
    void CheckReadApart(wxGrid* grid, const char* what)
    {
        wxClientDC dc(grid->GetGridWindow());
        for (int c = 1; c < grid->GetNumberCols(); ++c) {
            std::vector<wxString> texts;
            std::vector<wxString> shown;
            for (int r = 0; r < grid->GetNumberRows(); ++r) {
                texts.push_back(grid->GetCellValue(r, c));
                dc.SetFont(grid->GetCellFont(r, c));
                shown.push_back(wxControl::Ellipsize(texts.back(), dc, grid->GetCellFitMode(r, c).GetEllipsizeMode(),
                                                     grid->GetColSize(c) - kGridTextInset, wxELLIPSIZE_FLAGS_NONE));
            }
            ExpectReadApart(texts, shown, where_ + " " + what + " column " + std::to_string(c));
        }
    }

    // The same for a check list, which shows the beginning of each text
    // that fits beside its check box (the room the list reckons for the
    // boxes, margins and scroll bar when it asks for its best size).
    void CheckReadApart(wxCheckListBox* list, const char* what)
    {
        std::vector<wxString> texts;
        int whole = 0;
        for (unsigned i = 0; i < list->GetCount(); ++i) {
            texts.push_back(list->GetString(i));
            whole = std::max(whole, list->GetTextExtent(texts.back()).x);
        }
        const int room = list->GetSize().x - (list->GetBestSize().x - whole);
        std::vector<wxString> shown;
        for (const wxString& text : texts) {
            shown.push_back(Beginning(text, room, wxString(), [list](const wxString& t) {
                return list->GetTextExtent(t).x;
            }));
            // It shows no ellipsis: marked here as cut for the comparison.
            if (shown.back() != text)
                shown.back() += "...";
        }
        ExpectReadApart(texts, shown, where_ + " " + what);
    }

    // How many cut texts the checks met (each of them hovered).
    int Cut() const { return cut_; }

private:
    // What the generic list and the grid keep from a cell's width beside its
    // text.
    static constexpr int kListTextInset = 8;
    static constexpr int kGridTextInset = 2;
    static constexpr int kListPictureMargin = 5;

    // `text` as it reads in `room` pixels: whole where it fits, else as much
    // of its beginning as fits with `mark` after it.
    static wxString Beginning(const wxString& text, int room, const wxString& mark,
                              const std::function<int(const wxString&)>& width)
    {
        if (width(text) <= room)
            return text;
        wxString shown = text;
        while (!shown.empty() && width(shown) + (mark.empty() ? 0 : width(mark)) > room)
            shown.RemoveLast();
        return shown + mark;
    }

    // Whether `shown` could be what a cell shows of `text`: its pieces
    // around each "..." stand in `text` in their order, anchored at the
    // beginning and the end where it has no "..." there.
    static bool CouldRead(const wxString& shown, const wxString& text)
    {
        std::string pattern = "^";
        const std::string cut = shown.utf8_string();
        for (size_t i = 0; i < cut.size();) {
            if (cut.compare(i, 3, "...") == 0) {
                pattern += "[\\s\\S]*";
                i += 3;
                continue;
            }
            if (std::string("\\^$.|?*+()[]{}").find(cut[i]) != std::string::npos)
                pattern += '\\';
            pattern += cut[i++];
        }
        pattern += "$";
        return std::regex_search(text.utf8_string(), std::regex(pattern, std::regex::ECMAScript));
    }

    static void ExpectReadApart(const std::vector<wxString>& texts, const std::vector<wxString>& shown,
                                const std::string& at, Apart apart = Apart::NotTheSame)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t o = 0; o < texts.size(); ++o)
                if (o != i && texts[o] != texts[i] &&
                    (apart == Apart::NotTheSame ? shown[o] == shown[i] : CouldRead(shown[i], texts[o]))) {
                    ADD_FAILURE() << at << ": '" << texts[i].utf8_string() << "' reads '" << shown[i].utf8_string()
                                  << "', as '" << texts[o].utf8_string() << "' could";
                    break;
                }
    }

    std::string where_;
    int cut_ = 0;
};

std::string Name(const FitCase& c)
{
    return std::string(c.language.tag) + "_" + std::to_string(c.size.x) + "x" + std::to_string(c.size.y);
}

class ListFit : public ::testing::TestWithParam<FitCase> {
protected:
    void SetUp() override
    {
        // The program makes its own folder the working folder; the next
        // case starts from the build's again.
        startFolder_ = std::filesystem::current_path();
        const FitCase& c = GetParam();
        ASSERT_TRUE(pagetour::StartIn(program_, "list_fit_" + Name(c), c.language.index));
        app_ = program_.app;
        ASSERT_TRUE(pagetour::SizeWindow(app_->MainFrame(), c.size));
        ASSERT_TRUE(guidriver::Connect(app_));
    }
    void TearDown() override
    {
        program_.Stop();
        std::filesystem::current_path(startFolder_);
    }

    std::string Where() const { return Name(GetParam()); }

    tarvel_test::ProgramUnderTest program_;
    CTarvelApp* app_ = nullptr;
    std::filesystem::path startFolder_;
};

// The recorder's two lists, the parameter grids, the live data and the
// system tag, each filled as after its read.
TEST_P(ListFit, EveryFittedListShowsItsLastColumn)
{
    CTarvelView* view = app_->View();
    LastColumnChecker check(Where());

    sim::SimEcu* ecu = sim::BuiltInEcu();
    ASSERT_NE(ecu, nullptr);
    sim::ecudata::InstallOdrRecorder(*ecu, sim::ecudata::MakeOdrLog(3, 2, 7));
    ASSERT_TRUE(pagetour::OpenPage(app_, tarvel::TabOdrInfo));
    auto* odr = dynamic_cast<CODR_Info*>(view->Page(tarvel::TabOdrInfo));
    ASSERT_NE(odr, nullptr);
    guidriver::Click(odr->ReadButton());
    ASSERT_TRUE(guidriver::PumpUntil([odr] { return odr->ExportButton()->IsEnabled(); }));
    pagetour::Settle();
    ASSERT_GT(odr->OdrInfoList()->GetItemCount(), 0);
    check.Check(odr->OdrInfoList(), "recorder information");
    ASSERT_TRUE(pagetour::OpenPage(app_, tarvel::TabOdrTrip));
    auto* trips = dynamic_cast<CODR_Trip_Info*>(view->Page(tarvel::TabOdrTrip));
    ASSERT_NE(trips, nullptr);
    guidriver::Click(dynamic_cast<wxButton*>(trips->FindWindow(CODR_Trip_Info::kLatestId)));
    pagetour::Settle();
    ASSERT_GT(trips->TripList()->GetItemCount(), 0);
    check.Check(trips->TripList(), "trip browser");

    ASSERT_TRUE(pagetour::OpenPage(app_, tarvel::TabParameters));
    auto* parameters = dynamic_cast<CABSRWDID*>(view->Page(tarvel::TabParameters));
    ASSERT_NE(parameters, nullptr);
    ASSERT_GT(parameters->Grid()->GetNumberRows(), 0);
    check.Check(parameters->Grid(), "parameters");
    check.CheckReadApart(parameters->Grid(), "parameters");
    ASSERT_TRUE(pagetour::OpenPage(app_, tarvel::TabLiftingAxleCalibration));
    auto* lifting = dynamic_cast<CLiftingAxleCalibration*>(view->Page(tarvel::TabLiftingAxleCalibration));
    ASSERT_NE(lifting, nullptr);
    check.Check(lifting->Grid(), "lifting-axle calibration");
    check.CheckReadApart(lifting->Grid(), "lifting-axle calibration");

    ASSERT_TRUE(pagetour::OpenPage(app_, tarvel::TabMonitor));
    auto* monitor = dynamic_cast<CABSMonitor*>(view->Page(tarvel::TabMonitor));
    ASSERT_NE(monitor, nullptr);
    // Its identifiers, as the page shows them before any is chosen.
    ASSERT_GT(monitor->DidList()->GetCount(), 0u);
    check.CheckReadApart(monitor->DidList(), "live data identifiers");
    // Its values, all of them shown.
    guidriver::Toggle(monitor->SelectAllBox(), true);
    guidriver::Click(monitor->DisplayButton());
    // The values come from the ECU as the page polls it: a round of the
    // event loop that finds nothing to do (Windows' returns at once) must
    // still give the poll its time.
    ASSERT_TRUE(guidriver::PumpUntil([monitor] {
        wxMilliSleep(2);
        return monitor->ValueList()->GetItemCount() > 0;
    }));
    guidriver::Click(monitor->DisplayButton());
    pagetour::Settle();
    check.Check(monitor->ValueList(), "live data");
    // The rows of the two modulators' brake pressures among them: at the
    // stations' size each shows what tells it from the others (below it,
    // at least none reads the same as another).
    check.CheckReadApart(monitor->ValueList(), "live data",
                         GetParam().size.x >= 1024 ? LastColumnChecker::Apart::NotAsAnotherCould
                                                         : LastColumnChecker::Apart::NotTheSame);

    ASSERT_TRUE(pagetour::OpenPage(app_, tarvel::TabSystemTag));
    auto* tag = dynamic_cast<CPrintSystemTag*>(view->Page(tarvel::TabSystemTag));
    ASSERT_NE(tag, nullptr);
    guidriver::Click(tag->ReadButton());
    pagetour::Settle();
    ASSERT_GT(tag->List()->GetItemCount(), 0);
    check.Check(tag->List(), "system tag");

    // Descriptions longer than the room they get, as this font measures
    // them, were hovered above (that the hover shows a cut text whole is
    // shown on a text made too long for its list in FittedColumnsTest).
    std::cout << "[ figures  ] " << Where() << ": " << check.Cut() << " cut texts hovered\n";
}

// The Trouble Codes list after Read DTC.
TEST_P(ListFit, TroubleCodesShowLongLinesWholeOnHover)
{
    ASSERT_TRUE(pagetour::OpenPage(app_, tarvel::TabTroubleCodes));
    auto* page = dynamic_cast<CABSDTCInformation*>(app_->View()->Page(tarvel::TabTroubleCodes));
    ASSERT_NE(page, nullptr);
    // The simulated ECU's faults, read (a read the busy bus lets time out is
    // tried again, as the user would).
    auto faultsRead = [page] {
        for (const wxString& line : LinesOf(page->FaultList()))
            if (line.Contains("C0113"))
                return true;
        return false;
    };
    for (int tries = 0; tries < 3 && !faultsRead(); ++tries) {
        guidriver::Click(page->ReadDtcButton());
        pagetour::Settle();
    }
    ASSERT_TRUE(faultsRead()) << Where();
    LastColumnChecker check(Where());
    check.Check(page->FaultList(), "trouble codes");
    check.CheckReadApart(page->FaultList(), "trouble codes");
    std::cout << "[ figures  ] " << Where() << ": " << check.Cut() << " cut lines hovered\n";
}

std::vector<FitCase> Cases()
{
    std::vector<FitCase> cases;
    for (const pagetour::Language& language : pagetour::kLanguages)
        for (const wxSize& size : {wxSize(1024, 768), wxSize(900, 650)})
            cases.push_back({language, size});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Windows, ListFit, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FitCase>& info) { return Name(info.param); });

// The fault check's list after a run: the pages' timers run on a virtual
// clock the test moves.
class FaultCheckListFit : public ::testing::TestWithParam<pagetour::Language> {
protected:
    void SetUp() override
    {
        startFolder_ = std::filesystem::current_path();
        CTarvelApp::SetTimerFactoryForTests(&pageTimers_);
        ASSERT_TRUE(pagetour::StartIn(program_, std::string("fault_check_fit_") + GetParam().tag, GetParam().index));
        app_ = program_.app;
        ASSERT_TRUE(pagetour::SizeWindow(app_->MainFrame(), wxSize(1024, 768)));
        ASSERT_TRUE(guidriver::Connect(app_));
    }
    void TearDown() override
    {
        program_.Stop();
        CTarvelApp::SetTimerFactoryForTests(nullptr);
        std::filesystem::current_path(startFolder_);
    }

    tarvel::VirtualClock pageTime_{1000000};
    tarvel::VirtualTimerFactory pageTimers_{pageTime_};
    tarvel_test::ProgramUnderTest program_;
    CTarvelApp* app_ = nullptr;
    std::filesystem::path startFolder_;
};

TEST_P(FaultCheckListFit, TheFaultListNeverScrollsSideways)
{
    const std::string where = std::string(GetParam().tag) + " 1024x768";
    ASSERT_TRUE(pagetour::OpenPage(app_, tarvel::TabEolDtc));
    auto* page = dynamic_cast<CABSEOLDtcTest*>(app_->View()->Page(tarvel::TabEolDtc));
    ASSERT_NE(page, nullptr);
    guidriver::Click(page->StartButton());
    for (int k = 0; k < 5 && EolTestIdle.load() != 1; ++k) {
        pageTime_.Advance(1000 * 1000);
        pagetour::Settle(3);
    }
    ASSERT_TRUE(guidriver::PumpUntil([] { return EolTestIdle.load() == 1; })) << where;
    pagetour::Settle();
    ASSERT_GT(page->FaultList()->GetItemCount(), 0) << where;
    LastColumnChecker check(where);
    check.Check(page->FaultList(), "fault check");
    check.CheckReadApart(page->FaultList(), "fault check");
    std::cout << "[ figures  ] " << where << ": " << check.Cut() << " cut lines hovered\n";
    // Cleared and filled with a short line, it leaves no sideways scrolling
    // behind.
    guidriver::Click(page->ClearContentsButton());
    pagetour::Settle();
    EXPECT_EQ(page->FaultList()->GetItemCount(), 0) << where;
    check.Check(page->FaultList(), "fault check, cleared");
}

INSTANTIATE_TEST_SUITE_P(Languages, FaultCheckListFit, ::testing::ValuesIn(pagetour::kLanguages),
                         [](const ::testing::TestParamInfo<pagetour::Language>& info) {
                             return std::string(info.param.tag);
                         });

} // namespace
