// The program's main window, started in-process from the build's bin folder
// with a temporary copy of the shipped data and a profile file of its own.
#include "AppMessages.h"
#include "DiagnosisGlobals.h"
#include "EolGlobals.h"
#include "MainFrame.h"
#include "Navigation.h"
#include "PageHost.h"
#include "PageHostPage.h"
#include "ShellGlobals.h"
#include "Splash.h"
#include "WxPrompter.h"
#include "WxUiDispatcher.h"
#include "TarvelApp.h"
#include "TarvelView.h"
#include "WindowRegistry.h"
#include "WxTraceLog.h"
#include "ReadableColour.h"
#include "Ribbon.h"

#include "LanguageTable.h"
#include "SettingsFiles.h"

#include "Prompter.h"
#include "Pump.h"
#include "FileChooser.h"
#include "Restarter.h"

#include "ProgramUnderTest.h"
#include "WxPump.h"

#include <gtest/gtest.h>

#include <wx/aboutdlg.h>
#include <wx/aui/framemanager.h>
#include <wx/aui/dockart.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/evtloop.h>
#include <wx/filehistory.h>
#include <wx/apptrait.h>
#include <wx/stdpaths.h>
#include <wx/panel.h>
#include <wx/listbox.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <set>
#include <vector>
#include <tuple>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The folder of the running test executable, as wx reports it; the screenshot test writes its
// picture there so it sits beside the build's programs.
fs::path ExeFolder()
{
    return fs::path(wxStandardPaths::Get().GetExecutablePath().utf8_string()).parent_path();
}

// Reads the file's bytes unchanged (binary mode, so no line-ending translation); a file that
// cannot be opened yields an empty string rather than an error.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole file (trunc) with `text`, byte for byte; a file that cannot be created is
// left unwritten without any report.
void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Turns of the program's main loop.
void Pump(int rounds = 5)
{
    // Each round is one turn of the main loop through the test helper, so events, CallAfter work
    // and repaints queued by the previous step get dispatched before a test checks their effect.
    for (int i = 0; i < rounds; ++i)
        tarvel_test::TurnMainLoop();
}

// One instance of the program serves every test in this fixture: it is started once in
// SetUpTestSuite and its state (connection flags, shown tabs, selections, services) carries from
// test to test. Tests therefore put back any global they change, and the tests run in the order
// they are defined here, with the closing test last.
class TarvelGui : public ::testing::Test {
protected:
    // Starts the program once for the whole suite. The callback edits the temporary copy of the
    // shipped data before the program reads it: the splash logo is removed and the ReportLogo item
    // is switched from "0" to "1", so the start-up meets a remembered logo mode whose picture is
    // missing. The regex only matches an exact "0"; any other stored value is left as it is.
    static void SetUpTestSuite()
    {
        program_ = std::make_unique<tarvel_test::ProgramUnderTest>();
        program_->Start("test_gui", [](const fs::path& folder) {
            // The splash asks for the picture logo, which this copy lacks.
            fs::remove(folder / "ReportImage" / "logo.jpg");
            std::string config = ReadFile(folder / "LastConfig.xml");
            config = std::regex_replace(config, std::regex("(ItemName=\"ReportLogo\" nIndex=)\"0\""), "$1\"1\"");
            WriteFile(folder / "LastConfig.xml", config);
        });
        // The pointers are copied into statics so each test reaches the app and the recording
        // prompter without going through program_, which stays the owner.
        app_ = program_->app;
        prompter_ = program_->prompter;
        started_ = program_->started;
        folder_ = program_->folder;
        // Lets the work that start-up posted run before the first test looks at the window.
        Pump();
    }

    static void TearDownTestSuite()
    {
        program_.reset(); // ends the program, long before the statics it writes to are gone
        // Cleared so nothing after the suite can reach the app or prompter of the program that has
        // just ended.
        app_ = nullptr;
        prompter_ = nullptr;
    }

    // Every test fails at once when the suite-wide start failed, instead of dereferencing a
    // missing frame or view.
    void SetUp() override { ASSERT_TRUE(started_) << "the program did not start"; }

    CMainFrame* Frame() { return app_->MainFrame(); }
    CTarvelView* View() { return app_->View(); }

    // Raw pointer into the running program; valid only between SetUpTestSuite and
    // TearDownTestSuite.
    static CTarvelApp* app_;
    static tarvel::RecordingPrompter* prompter_;
    static bool started_;
    static fs::path folder_;
    // Owns the started program; resetting it ends the program.
    static std::unique_ptr<tarvel_test::ProgramUnderTest> program_;
};

CTarvelApp* TarvelGui::app_ = nullptr;
tarvel::RecordingPrompter* TarvelGui::prompter_ = nullptr;
bool TarvelGui::started_ = false;
fs::path TarvelGui::folder_;
std::unique_ptr<tarvel_test::ProgramUnderTest> TarvelGui::program_;

// Direct children of `parent` in tree order, found with wx's cookie iteration; an item without
// children gives an empty vector.
std::vector<wxTreeItemId> Children(wxTreeCtrl* tree, wxTreeItemId parent)
{
    std::vector<wxTreeItemId> items;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId id = tree->GetFirstChild(parent, cookie); id.IsOk(); id = tree->GetNextChild(parent, cookie))
        items.push_back(id);
    return items;
}

// Searches only two levels, the roots and their direct children, which is as deep as the
// navigation tree goes in these tests; the first exact match wins. When nothing matches the
// returned id is invalid, so callers check IsOk().
wxTreeItemId FindItem(wxTreeCtrl* tree, const wxString& text)
{
    for (wxTreeItemId root : Children(tree, tree->GetRootItem())) {
        if (tree->GetItemText(root) == text)
            return root;
        for (wxTreeItemId item : Children(tree, root))
            if (tree->GetItemText(item) == text)
                return item;
    }
    return wxTreeItemId();
}

// Centre of the item's text rectangle (textOnly = true), so a simulated click lands on the caption
// itself. With x 10 and width 31, for example, the x is 10 + 15 = 25 (integer halving).
wxPoint CentreOf(wxTreeCtrl* tree, wxTreeItemId item)
{
    wxRect rect;
    tree->GetBoundingRect(item, rect, true);
    return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

TEST_F(TarvelGui, ComesUpWithRibbonTreeAndNoPageShown)
{
    ASSERT_NE(Frame(), nullptr);
    ASSERT_NE(View(), nullptr);
    EXPECT_TRUE(Frame()->IsShown());
    // The caption names the program, behind the (empty) document's title.
    EXPECT_EQ(Frame()->GetTitle(), "Untitled - Morvane VADE Diagnostic Tool");
    EXPECT_EQ(View()->CreateResult(), 0);
    ASSERT_NE(Frame()->Ribbon().bar, nullptr);
    EXPECT_TRUE(Frame()->Ribbon().bar->IsShown());

    wxTreeCtrl* tree = Frame()->Navigation()->Tree();
    auto roots = Children(tree, tree->GetRootItem());
    // Two roots, both expanded; together with the 6 and 7 children counted below they give the 13
    // items the item-height test expects.
    ASSERT_EQ(roots.size(), 2u);
    for (wxTreeItemId root : roots)
        EXPECT_TRUE(tree->IsExpanded(root));
    EXPECT_EQ(tree->GetItemText(roots[0]), wxString::FromUTF8(LanguageText(20)));
    EXPECT_EQ(tree->GetItemText(roots[1]), wxString::FromUTF8(LanguageText(21)));
    EXPECT_EQ(Children(tree, roots[0]).size(), 6u);
    EXPECT_EQ(Children(tree, roots[1]).size(), 7u); // no optional equipment yet

    CMyTabCtrl* tabs = View()->TabCtrl();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetPageCount(), 0u);
    EXPECT_EQ(tabs->ShownTabCount(), 0);
    // Every page exists from start-up as a hidden child of the tab control, and each page's spec
    // names its own tab index. Showing a tab later therefore only inserts an existing page;
    // nothing is created on demand.
    for (int tab = 0; tab < tarvel::PageCount; ++tab) {
        CTarvelPage* page = View()->Page(tab);
        ASSERT_NE(page, nullptr) << "tab " << tab;
        EXPECT_EQ(page->GetParent(), tabs) << "tab " << tab;
        EXPECT_EQ(page->Spec().tab, tab);
        EXPECT_FALSE(page->IsShown()) << "tab " << tab;
    }
    EXPECT_EQ(EcuConnected.load(), 0);
    // The global page accessors point at the very windows the view holds.
    EXPECT_EQ(DownloadPageWnd(), View()->Page(tarvel::TabProgramDownload));
    EXPECT_EQ(NavigationDlg(), Frame()->Navigation());
}

TEST_F(TarvelGui, RibbonButtonsShowTheirTextsWithoutMnemonicMarkers)
{
    const RibbonControls& rc = Frame()->Ribbon();
    ASSERT_NE(rc.fileButtons, nullptr);
    ASSERT_NE(rc.toolButtons, nullptr);
    EXPECT_EQ(rc.fileButtons->ButtonLabel(wxID_NEW), "New");
    EXPECT_EQ(rc.fileButtons->ButtonLabel(wxID_OPEN), "Open...");
    EXPECT_EQ(rc.fileButtons->ButtonLabel(wxID_SAVE), "Save");
    EXPECT_EQ(rc.fileButtons->ButtonLabel(wxID_SAVEAS), "Save As...");
    EXPECT_EQ(rc.toolButtons->ButtonLabel(wxID_EXIT), "Quit");
    EXPECT_EQ(rc.toolButtons->ButtonLabel(ID_PROGRAM_DOWNLOAD), "Program Download");
    // Checks all four bars button by button: each label is non-empty and no '&' mnemonic marker is
    // left in it.
    for (CRibbonButtonBar* bar : {rc.fileButtons, rc.toolButtons, rc.commButtons, rc.viewButtons})
        for (size_t i = 0; i < bar->GetButtonCount(); ++i) {
            const int id = bar->GetItemId(bar->GetItem(i));
            EXPECT_FALSE(bar->ButtonLabel(id).empty()) << id;
            EXPECT_EQ(bar->ButtonLabel(id).Find('&'), wxNOT_FOUND) << bar->ButtonLabel(id);
        }
    // Texts set later (the language refresh) lose their markers too.
    rc.toolButtons->SetButtonText(wxID_EXIT, wxString::FromUTF8("退出(&X)"));
    // The "(&X)" suffix is stripped whole, not just its ampersand, so the label keeps only the
    // caption before it.
    EXPECT_EQ(rc.toolButtons->ButtonLabel(wxID_EXIT), wxString::FromUTF8("退出"));
    // Puts an English label back so later tests see "Quit" again; its marker is stripped the same
    // way.
    rc.toolButtons->SetButtonText(wxID_EXIT, "Quit(&X)");
    // A doubled "&&" becomes one literal '&' while a single '&' is dropped, so "Salt && &Pepper"
    // reads "Salt & Pepper".
    EXPECT_EQ(RibbonText("Salt && &Pepper"), "Salt & Pepper");
}

TEST_F(TarvelGui, AboutBoxAndWindowShowTheProgramsIcon)
{
    // The about box's icon is 64 pixels wide and the window's icon bundle holds a 32-pixel icon.
    const wxAboutDialogInfo info = CTarvelView::AboutInfo();
    ASSERT_TRUE(info.HasIcon());
    EXPECT_TRUE(info.GetIcon().IsOk());
    EXPECT_EQ(info.GetIcon().GetWidth(), 64);
    EXPECT_EQ(info.GetName(), "Morvane VADE Diagnostic Tool");
    EXPECT_GE(Frame()->GetIcons().GetIconCount(), 1u);
    EXPECT_TRUE(Frame()->GetIcons().GetIcon(32).IsOk());
}

TEST_F(TarvelGui, OutputPaneClosedWithItsCrossComesBackFromTheViewCommands)
{
    CMainFrame* frame = Frame();
    const RibbonControls& rc = frame->Ribbon();
    ASSERT_NE(rc.viewButtons, nullptr);
    ASSERT_TRUE(frame->OutputPaneShown());
    // The user closes the pane with its cross.
    wxAuiPaneInfo& pane = frame->PaneManager().GetPane("output");
    ASSERT_TRUE(pane.IsOk());
    // The close event is processed before ClosePane is called, the same order the pane manager
    // uses when its cross is clicked, so the frame's handler sees the close while the pane is
    // still there and can update its state.
    wxAuiManagerEvent close(wxEVT_AUI_PANE_CLOSE);
    close.SetManager(&frame->PaneManager());
    close.SetPane(&pane);
    frame->PaneManager().ProcessEvent(close);
    frame->PaneManager().ClosePane(pane);
    Pump();
    EXPECT_FALSE(frame->OutputPaneShown());
    // The Output toggle still exists after the pane is closed, so the user can bring the pane back
    // with it.
    EXPECT_FALSE(rc.viewButtons->GetItemById(ID_VIEW_OUTPUTWND) == nullptr);

    // View > Output, pressed as the user does: the toggle turns on.
    auto press = [&](int id, bool on) {
        // The toggle state is set first and the click event then carries the same state in SetInt,
        // as the ribbon delivers it when the user clicks; a handler reading either one sees the
        // same value.
        rc.viewButtons->ToggleButton(id, on);
        wxRibbonButtonBarEvent event(wxEVT_RIBBONBUTTONBAR_CLICKED, id, rc.viewButtons);
        event.SetEventObject(rc.viewButtons);
        event.SetInt(on ? 1 : 0);
        rc.viewButtons->GetEventHandler()->ProcessEvent(event);
    };
    press(ID_VIEW_OUTPUTWND, true);
    EXPECT_TRUE(frame->OutputPaneShown());
    press(ID_VIEW_OUTPUTWND, false);
    EXPECT_FALSE(frame->OutputPaneShown());
    // The frame's output command shows it whatever the toggle says.
    wxCommandEvent command(wxEVT_MENU, ID_VIEW_OUTPUTWND);
    command.SetEventObject(frame);
    frame->ProcessWindowEvent(command);
    EXPECT_TRUE(frame->OutputPaneShown());

    // The Status Bar toggle goes through the same click path and hides, then shows, the frame's
    // status bar.
    press(ID_VIEW_STATUS_BAR, false);
    EXPECT_FALSE(frame->GetStatusBar()->IsShown());
    press(ID_VIEW_STATUS_BAR, true);
    EXPECT_TRUE(frame->GetStatusBar()->IsShown());
}

// Every ribbon button shows a picture of its own: none is left blank, none
// falls back on another's (on Windows not the shell's blank page, which Wine
// gives for each of its stock icons). Style and Status Bar both show a list,
// as they are meant to.
TEST_F(TarvelGui, EveryRibbonButtonShowsAPictureOfItsOwn)
{
    const RibbonControls& rc = Frame()->Ribbon();
    const struct {
        const char* name;
        CRibbonButtonBar* bar;
        int id;
    } buttons[] = {
        {"New", rc.fileButtons, wxID_NEW},
        {"Open", rc.fileButtons, wxID_OPEN},
        {"Save", rc.fileButtons, wxID_SAVE},
        {"Save As", rc.fileButtons, wxID_SAVEAS},
        {"Print", rc.fileButtons, wxID_PRINT},
        {"Recently used documents", rc.fileButtons, wxID_FILE},
        {"RSS Calibration", rc.toolButtons, ID_RSSCALIBBTN},
        {"Program Download", rc.toolButtons, ID_PROGRAM_DOWNLOAD},
        {"Quit", rc.toolButtons, wxID_EXIT},
        {"CAN Device Setting", rc.deviceLabel, ID_BUTTON_CANDEVICE},
        {"Language", rc.languageLabel, ID_BUTTON_LANGUAGE},
        {"Connect", rc.commButtons, ID_CAN_CONNECT},
        {"Disconnect", rc.commButtons, ID_DISCONNECTCAN},
        {"Style", rc.styleButtons, wxID_PROPERTIES},
        {"About", rc.styleButtons, wxID_ABOUT},
        {"Output", rc.viewButtons, ID_VIEW_OUTPUTWND},
    };
    // Each picture is converted to a wxImage so pixels can be compared directly, whatever form the
    // bitmap is stored in.
    std::vector<std::pair<std::string, wxImage>> pictures;
    for (const auto& b : buttons) {
        ASSERT_NE(b.bar, nullptr) << b.name;
        const wxBitmap bitmap = b.bar->ButtonBitmap(b.id);
        ASSERT_TRUE(bitmap.IsOk()) << b.name;
        EXPECT_GE(bitmap.GetWidth(), 16) << b.name;
        pictures.emplace_back(b.name, bitmap.ConvertToImage());
    }
    // Two pictures count as the same only with equal size, the same alpha presence, identical RGB
    // bytes (three per pixel) and, where alpha exists, an identical alpha plane.
    const auto same = [](const wxImage& a, const wxImage& b) {
        if (a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
            return false;
        // Widened to size_t before multiplying so the pixel count of a large image cannot overflow
        // int.
        const size_t pixels = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
        return std::equal(a.GetData(), a.GetData() + 3 * pixels, b.GetData()) &&
               (!a.HasAlpha() || std::equal(a.GetAlpha(), a.GetAlpha() + pixels, b.GetAlpha()));
    };
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Not a picture of one colour only (a blank one).
        const wxImage& image = pictures[i].second;
        const unsigned char* data = image.GetData();
        const size_t pixels = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
        std::set<unsigned long> colours;
        // Only visible pixels count (alpha above 0, or every pixel when there is no alpha), so a
        // picture that is transparent except for one colour still counts as blank.
        for (size_t p = 0; p < pixels; ++p)
            if (!image.HasAlpha() || image.GetAlpha()[p] > 0)
                colours.insert((unsigned long)data[3 * p] << 16 | data[3 * p + 1] << 8 | data[3 * p + 2]);
        EXPECT_GE(colours.size(), 2u) << pictures[i].first;
        // Compares each picture with every later one: for the 16 buttons that is 120 pairs, and
        // each pair is reported once.
        for (size_t k = i + 1; k < pictures.size(); ++k)
            EXPECT_FALSE(same(pictures[i].second, pictures[k].second))
                << pictures[i].first << " shows the same picture as " << pictures[k].first;
    }
}

// The panes' captions ("Output") read on their background, inactive or
// active, whatever caption colours the system has.
TEST_F(TarvelGui, PaneCaptionsAreReadable)
{
    wxAuiDockArt* art = Frame()->PaneManager().GetArtProvider();
    ASSERT_NE(art, nullptr);
    // Reads a colour from the dock art by id and turns it into the Rgb the contrast helper takes.
    const auto rgb = [&](int id) {
        const wxColour c = art->GetColour(id);
        return Rgb{c.Red(), c.Green(), c.Blue()};
    };
    for (const auto& [name, background, gradient, text] :
         {std::tuple<const char*, int, int, int>{"inactive", wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR,
                                                 wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR,
                                                 wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR},
          {"active", wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR,
           wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR}}) {
        SCOPED_TRACE(name);
        // The caption background is drawn as a gradient between two colours, so the text must
        // reach the readable contrast against both ends.
        EXPECT_GE(ContrastRatio(rgb(text), rgb(background)), kReadableContrast);
        EXPECT_GE(ContrastRatio(rgb(text), rgb(gradient)), kReadableContrast);
    }
    // Surrounding spaces the art may pad the caption with are stripped before the compare.
    EXPECT_EQ(Frame()->PaneManager().GetPane("output").caption.Strip(wxString::both), "Output");
}

// wx's errors, warnings and failed assertions are shown in the output pane,
// which comes back if it was closed, with the newest line in view; nothing
// opens a box (an unattended run never stops on one), and wx's other messages
// stay in the trace. Those that come before the window exists wait for it.
TEST_F(TarvelGui, WxErrorsReachTheOutputPaneAndNoBoxOpens)
{
    CMainFrame* frame = Frame();
    wxListBox* output = frame->OutputList();
    ASSERT_NE(output, nullptr);
    // Reads the newest row, or an empty string when the list holds nothing, so a failure message
    // never indexes row -1.
    const auto lastLine = [&] { return output->IsEmpty() ? wxString() : output->GetString(output->GetCount() - 1); };
    // Row `row` is visible when it lies between the top item and the top plus the rows per page.
    // At least one row is assumed per page, because a list that shows none reports 0. With top 27
    // and 3 rows, rows 27 to 29 count.
    const auto inView = [&](int row) {
        const int top = output->GetTopItem();
        return row >= top && row < top + std::max(1, output->GetCountPerPage());
    };
    // Snapshots of the box count and the top-level window count, checked after all cases to show
    // that no message opened a box or a new window.
    const size_t boxes = prompter_->Boxes().size();
    const size_t windows = wxTopLevelWindows.GetCount();
    // Enough lines that the newest is below the pane's first ones.
    for (int i = 0; i < 30; ++i)
        output->Append(wxString::Format("line %d", i));
    // Scrolls back to the first row so the newest line is out of view; the pane must scroll to it
    // when a message arrives.
    output->SetFirstItem(0);

    const struct {
        const char* what;
        std::function<void()> cause;
        const char* shown; // nullptr: not shown
    } cases[] = {
        {"error", [] { wxLogError("Cannot open file \"%s\"", "logo-x.png"); }, "Cannot open file \"logo-x.png\""},
        {"system error", [] { wxLogSysError(2, "Cannot read \"%s\"", "a.xml"); }, "Cannot read \"a.xml\""},
        {"warning", [] { wxLogWarning("iCCP: known incorrect sRGB profile"); }, "iCCP: known incorrect sRGB profile"},
        {"assertion",
         [&] { app_->OnAssertFailure(L"src/common/list.cpp", 42, L"Remove", L"node != NULL", L"no such item"); },
         "wx assertion \"node != NULL\" failed: no such item (Remove, src/common/list.cpp:42)"},
        {"information", [] { wxLogMessage("Loaded %d pictures", 12); }, nullptr},
        {"details", [] { wxLogVerbose("Verbose detail"); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The pane is hidden before each case so every shown message has to bring it back on its
        // own.
        frame->ShowOutputPane(false);
        const unsigned before = output->GetCount();
        c.cause();
        Pump();
        // Cases with no expected text (information, details) must add no line; they stay in the
        // trace only.
        if (!c.shown) {
            EXPECT_EQ(output->GetCount(), before);
            continue;
        }
        ASSERT_EQ(output->GetCount(), before + 1);
        EXPECT_TRUE(lastLine().utf8_string().find(c.shown) != std::string::npos) << lastLine();
        EXPECT_TRUE(frame->OutputPaneShown());
        EXPECT_TRUE(inView(static_cast<int>(output->GetCount()) - 1))
            << "top " << output->GetTopItem() << ", " << output->GetCountPerPage() << " rows";
    }
    EXPECT_EQ(prompter_->Boxes().size(), boxes);
    EXPECT_EQ(wxTopLevelWindows.GetCount(), windows);

    // Before the window exists there is no pane: the messages wait, in order.
    tarvel::SetWxMessageSink({});
    const unsigned before = output->GetCount();
    wxLogError("first");
    wxLogError("second");
    Pump();
    EXPECT_EQ(output->GetCount(), before);
    // Installing the sink again delivers the held messages at once and in the order they were
    // logged, without any pump in between.
    app_->ShowWxMessagesInTheOutputPane();
    ASSERT_EQ(output->GetCount(), before + 2);
    EXPECT_TRUE(output->GetString(before).EndsWith("first"));
    EXPECT_TRUE(output->GetString(before + 1).EndsWith("second"));
}

TEST_F(TarvelGui, NavigationItemsAre35PixelsHighAndScrollSideways)
{
    CNavTree* tree = Frame()->Navigation()->Tree();
    EXPECT_EQ(tree->ItemHeight(), 35);
    int items = 0;
    for (wxTreeItemId root : Children(tree, tree->GetRootItem()))
        for (wxTreeItemId item : Children(tree, root)) {
            wxRect rect;
            ASSERT_TRUE(tree->GetBoundingRect(item, rect));
            EXPECT_EQ(rect.height, 35) << tree->GetItemText(item);
            ++items;
        }
    // 13 second-level items, the same total as the 6 and 7 counted at start-up.
    EXPECT_EQ(items, 13);
    // An item wider than the pane can be scrolled to.
    EXPECT_TRUE(tree->HasFlag(wxHSCROLL));
    // A caption wider than the pane (as Russian ones are) can be scrolled to:
    // one wider than the whole window as the tree's font measures it (the
    // pane widens to fit its captions, but never as far as that).
    wxString wide(wxString::FromUTF8("Проверка напряжения питания"));
    // Grows the caption until the tree's own font measures it wider than the whole window's client
    // area, so no widening of the pane can make it fit.
    while (tree->GetTextExtent(wide).x <= Frame()->GetClientSize().x)
        wide += wxString::FromUTF8(", очень длинная строка");
    // The replacement text service gives the long caption for row 8 and an empty string for every
    // other row; the tree is rebuilt so that caption appears.
    tarvel::Services().text = [&wide](int row) { return row == 8 ? std::string(wide.utf8_str()) : std::string(); };
    Frame()->Navigation()->RebuildNavTree();
    // Idle processing and pumping are repeated so layout and scroll ranges that the rebuild defers
    // are settled before anything is measured.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessIdle();
        Pump();
    }
    const wxTreeItemId item = FindItem(tree, wide);
    ASSERT_TRUE(item.IsOk());
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
    // The caption's right edge lies beyond the tree's client area, which is the situation the rest
    // of the test needs.
    ASSERT_GT(rect.GetRight(), tree->GetClientSize().x);
#ifndef __WXMSW__
    // The generic tree scrolls over a virtual area as wide as its widest
    // item (the native one keeps its scroll range to itself).
    EXPECT_TRUE(tree->HasScrollbar(wxHORIZONTAL));
    // The virtual width reaches past the item's right edge, so a scroll can bring that edge into
    // view.
    EXPECT_GT(tree->GetVirtualSize().x, rect.GetRight());
#endif
    // Scrolled sideways as far as it goes, the caption's end comes into view.
    tree->ScrollToPixels(wxPoint(rect.GetRight(), 0));
    Pump();
    wxRect scrolled;
    ASSERT_TRUE(tree->GetBoundingRect(item, scrolled, true));
    EXPECT_GT(tree->ScrolledSideways(), 0);
    // After the scroll the item has moved left by exactly the amount the tree reports as scrolled.
    EXPECT_EQ(scrolled.x, rect.x - tree->ScrolledSideways());
    // The caption's text (inside its item, which has a margin either side
    // on the native tree) ends in view.
    const int textWidth = tree->GetTextExtent(wide).x;
    // The text is taken as centred inside its item. With the item at x -300, 700 wide, and text
    // 680 wide, the text ends at -300 + 10 + 680 = 390, which must be within the client width.
    const int textEnd = scrolled.x + (scrolled.width - textWidth) / 2 + textWidth;
    EXPECT_LE(textEnd, tree->GetClientSize().x)
        << "scrolled by " << tree->ScrolledSideways() << ", the item " << scrolled.x << "+" << scrolled.width
        << ", its text " << textWidth;
    tree->ScrollToPixels(wxPoint(0, 0));
    Pump();
    EXPECT_EQ(tree->ScrolledSideways(), 0);
    // Default captions come back and the tree is rebuilt, so the long caption does not reach later
    // tests.
    tarvel::ResetShellServices();
    Frame()->Navigation()->RebuildNavTree();
}

TEST_F(TarvelGui, RightClickInTheViewShowsTheEditMenu)
{
    std::vector<wxString> items;
    std::vector<bool> enabled;
    wxPoint at;
    int shown = 0;
    // The hook receives the menu and position instead of a real popup, which would block an
    // unattended run; it records each item's label and enabled state.
    CTarvelView::SetPopupForTests([&](wxMenu& menu, const wxPoint& where) {
        ++shown;
        at = where;
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            items.push_back(item->GetItemLabel());
            enabled.push_back(item->IsEnabled());
        }
    });
    wxMouseEvent up(wxEVT_RIGHT_UP);
    up.SetPosition(wxPoint(40, 30));
    up.SetEventObject(View()->ViewWindow());
    View()->ViewWindow()->GetEventHandler()->ProcessEvent(up);
    // The hook is removed before the assertions, so a failing assertion cannot leave it installed
    // for later tests.
    CTarvelView::SetPopupForTests(nullptr);
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(at, wxPoint(40, 30));
    // Labels keep their mnemonic and accelerator, and all three items are disabled, since the view
    // has nothing to cut, copy or paste.
    EXPECT_EQ(items, (std::vector<wxString>{"Cut(&T)\tCtrl+X", "Copy(&C)\tCtrl+C", "Paste(&P)\tCtrl+V"}));
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false}));
}

TEST_F(TarvelGui, SplashWasOnTheScreenWhileThePagesWereBuilt)
{
    EXPECT_TRUE(View()->SplashWasPainted());
    EXPECT_EQ(View()->CreateResult(), 0);
}

TEST_F(TarvelGui, StartUpBroadcastsTheLanguage)
{
    for (int tab = 0; tab < tarvel::PageCount; ++tab) {
        CTarvelPage* page = View()->Page(tab);
        // Only pages whose spec names a language message are refreshed at start-up; the others are
        // never refreshed.
        if (page->Spec().languageMessage != 0)
            EXPECT_GE(page->LanguageRefreshCount(), 1) << "tab " << tab;
        else
            EXPECT_EQ(page->LanguageRefreshCount(), 0) << "tab " << tab;
    }
}

TEST_F(TarvelGui, LanguageRefreshRecaptionsTheRibbonAndTree)
{
    // Texts that differ from the built-in captions show that the refresh
    // really re-reads the rows.
    tarvel::Services().text = [](int row) { return "R" + std::to_string(row); };
    // Enables the optional item whose caption is row 580, so it must appear after the refresh.
    UnderwaterValveTestEnabled = 1;
    tarvel::Services().refreshLanguage();
    const RibbonControls& rc = Frame()->Ribbon();
    EXPECT_EQ(rc.homePage->GetLabel(), "R0");
    EXPECT_EQ(rc.devicePanel->GetLabel(), "R1");
    EXPECT_EQ(rc.commPanel->GetLabel(), "R2");
    EXPECT_EQ(rc.languagePanel->GetLabel(), "R3");
    wxTreeCtrl* tree = Frame()->Navigation()->Tree();
    EXPECT_TRUE(FindItem(tree, "R20").IsOk());
    EXPECT_TRUE(FindItem(tree, "R580").IsOk());
    EXPECT_FALSE(FindItem(tree, "R448").IsOk()); // brake-lamp test not fitted
    EXPECT_TRUE(FindItem(tree, "R19").IsOk());

    // Default texts come back and the optional item is turned off, and the refresh removes the
    // item and restores the captions.
    tarvel::ResetShellServices();
    UnderwaterValveTestEnabled = 0;
    tarvel::Services().refreshLanguage();
    EXPECT_FALSE(FindItem(tree, wxString::FromUTF8(LanguageText(580))).IsOk());
    EXPECT_EQ(rc.homePage->GetLabel(), wxString::FromUTF8(LanguageText(0)));
    EXPECT_TRUE(FindItem(tree, wxString::FromUTF8(LanguageText(20))).IsOk());
}

TEST_F(TarvelGui, ListsHoldAdaptersBaudRowsAndLanguages)
{
    const RibbonControls& rc = Frame()->Ribbon();
    ASSERT_NE(rc.adapter, nullptr);
    ASSERT_EQ(rc.adapter->GetCount(), 4u);
    EXPECT_EQ(rc.adapter->GetString(0), "Kestrin@Morvane");
    EXPECT_EQ(rc.adapter->GetString(3), "VECTOR-XL@Vector");
    EXPECT_EQ(rc.adapter->GetId(), ID_COMBO_CANDEVICE);
    ASSERT_EQ(rc.baudRate->GetCount(), 3u);
    EXPECT_EQ(rc.baudRate->GetString(0), "500Kbps");
    EXPECT_EQ(rc.baudRate->GetString(1), "125Kbps");
    // The third baud row is present but has an empty text.
    EXPECT_TRUE(rc.baudRate->GetString(2).empty());
    ASSERT_EQ(rc.language->GetCount(), 5u);
    EXPECT_EQ(rc.language->GetString(1), "ENGLISH");
    EXPECT_EQ(rc.language->GetString(4), wxString::FromUTF8("Português"));
    // Restored from LastConfig.xml: adapter 0, baud 0, language 1.
    EXPECT_EQ(rc.adapter->GetSelection(), 0);
    EXPECT_EQ(rc.baudRate->GetSelection(), 0);
    EXPECT_EQ(rc.language->GetSelection(), 1);
    EXPECT_EQ(LanguageIndex, 1);
}

TEST_F(TarvelGui, EmptyProfileGetsTheDefaultLook)
{
    // The default look value that start-up stored, read both from the global and from the profile.
    EXPECT_EQ(AppLook, 215);
    long look = 0;
    ASSERT_TRUE(wxConfigBase::Get()->Read("ApplicationLook", &look));
    EXPECT_EQ(look, 215);
    // The profile file exists in the program's folder after start-up.
    EXPECT_TRUE(fs::exists(folder_ / "profile.ini"));
}

TEST_F(TarvelGui, ChoosingALookStoresItInTheProfile)
{
    // Each look is chosen through a menu command whose id is the look value itself; the list ends
    // on 215, the start-up default, so later tests run with the default look again.
    for (int look : {216, 219, 215}) {
        wxCommandEvent command(wxEVT_MENU, look);
        command.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(command);
        EXPECT_EQ(AppLook, look);
        long stored = 0;
        ASSERT_TRUE(wxConfigBase::Get()->Read("ApplicationLook", &stored));
        EXPECT_EQ(stored, look);
    }
}

TEST_F(TarvelGui, MissingSplashPictureKeepsTheRememberedLogoMode)
{
    // The logo mode that SetUpTestSuite stored as 1 is still 1 even though its picture was
    // removed.
    EXPECT_EQ(ReportLogoMode, 1);
}

TEST_F(TarvelGui, PumpDispatchesPendingEventsAlsoWhenNested)
{
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> loop;
    std::unique_ptr<wxEventLoopActivator> activate;
    // When the test runs outside any event loop, one is created and made active for this scope so
    // that PumpPending has a loop to dispatch through; the activator gives up the activation when
    // it is destroyed.
    if (!active) {
        loop.reset(wxTheApp->GetTraits()->CreateEventLoop());
        activate = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    int outer = 0;
    int inner = 0;
    // The outer handler posts the inner one and then pumps from inside itself: a wait inside a
    // handler inside a wait.
    Frame()->CallAfter([&] {
        ++outer;
        Frame()->CallAfter([&] { ++inner; });
        tarvel::GetPump().PumpPending(); // a wait inside a handler inside a wait
    });
    tarvel::GetPump().PumpPending();
    tarvel::GetPump().PumpPending();
    // Each handler ran exactly once across the two outer pumps, so the nested pump neither lost
    // nor repeated work.
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(tarvel::GetPump().QuitRequested());

    // Other threads only sleep: nothing is dispatched from there.
    int fromThread = 0;
    Frame()->CallAfter([&] { ++fromThread; });
    // A pump called from another thread dispatches nothing; the posted work stays queued until the
    // UI thread pumps.
    std::thread([] { tarvel::GetPump().PumpPending(); }).join();
    EXPECT_EQ(fromThread, 0);
    tarvel::GetPump().PumpPending();
    EXPECT_EQ(fromThread, 1);
}

// Notes where each box would have been shown, instead of showing it.
class ThreadNotingPrompter : public tarvel::WxPrompter {
public:
    struct Shown {
        std::string text;
        std::thread::id thread;
    };
    // One entry per box, in the order the boxes were asked for.
    std::vector<Shown> shown;

protected:
    tarvel::MsgAnswer ShowBox(const std::string& text, const std::string&, tarvel::MsgIcon, tarvel::MsgButtons,
                              tarvel::MsgDefault) override
    {
        // Records the text and the calling thread in place of a window; the answer returned here
        // is not what the worker receives.
        shown.push_back({text, std::this_thread::get_id()});
        return tarvel::MsgAnswer::Yes;
    }
};

// The live-data worker runs UDS requests, which report time-outs and negative
// responses in boxes: such a box is shown by the UI thread, and the worker
// goes on at once with the answer that changes nothing.
TEST_F(TarvelGui, BoxesAskedForByOtherThreadsAreShownByTheUiThread)
{
    ThreadNotingPrompter prompter;
    // Installs the noting prompter for this test's scope only.
    tarvel::ScopedPrompter scoped(prompter);
    // Retry is only a starting value, so the checks below can tell whether the worker really
    // received an answer.
    tarvel::MsgAnswer ok = tarvel::MsgAnswer::Retry;
    tarvel::MsgAnswer yesNo = tarvel::MsgAnswer::Retry;
    std::thread worker([&] {
        ok = tarvel::GetPrompter().Show("Service timeout", "UDS", tarvel::MsgIcon::Exclamation,
                                        tarvel::MsgButtons::Ok);
        yesNo = tarvel::GetPrompter().Show("Go on?", "UDS", tarvel::MsgIcon::Question, tarvel::MsgButtons::YesNo);
    });
    worker.join();
    // The worker is answered at once, without waiting for the box: Ok for an Ok-only box and No
    // for a yes/no box.
    EXPECT_EQ(ok, tarvel::MsgAnswer::Ok);
    EXPECT_EQ(yesNo, tarvel::MsgAnswer::No);
    // Nothing was shown yet: the boxes wait in the UI thread's queue.
    EXPECT_TRUE(prompter.shown.empty()) << "a window was touched from the worker";

    // One pump of the UI thread shows both boxes, in the order they were asked for, on this
    // thread.
    Pump();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text, "Service timeout");
    EXPECT_EQ(prompter.shown[1].text, "Go on?");
    for (const auto& box : prompter.shown)
        EXPECT_EQ(box.thread, std::this_thread::get_id());
}

TEST_F(TarvelGui, WorkPostedToTheUiThreadRunsLaterAndNotOnceItsWindowIsGone)
{
    auto* window = new wxPanel(Frame());
    // This dispatcher is bound to the panel, so its work is dropped once that window is gone; the
    // unbound one always runs its work.
    tarvel::WxUiDispatcher guarded(window);
    tarvel::WxUiDispatcher unguarded;
    int kept = 0;
    int dropped = 0;
    std::thread worker([&] {
        unguarded.Post([&kept] { ++kept; });
        guarded.Post([&dropped] { ++dropped; });
    });
    worker.join();
    // The worker only queues work; nothing runs on the worker's own thread.
    EXPECT_EQ(kept, 0) << "posted work waits for the UI thread";
    window->Destroy();
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0) << "its window was destroyed before it ran";
}

TEST_F(TarvelGui, SplashLoadsPicturesAndFillsItsBar)
{
    const fs::path picture = folder_ / "splash-test.png";
    // A plain 40 by 20 picture in one colour is written as a PNG for the splash to load.
    wxImage image(40, 20);
    image.SetRGB(wxRect(0, 0, 40, 20), 200, 30, 30);
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(picture.string()), wxBITMAP_TYPE_PNG));

    auto* splash = new CSplashDlg();
    ASSERT_TRUE(splash->Create(Frame()));
    // Loading succeeds for a real picture at the requested 510 by 283 size and fails for a missing
    // file or a file that is not a picture.
    EXPECT_TRUE(splash->LoadLogoBitmap(wxString::FromUTF8(picture.string()), 510, 283));
    EXPECT_FALSE(splash->LoadLogoBitmap(wxString::FromUTF8((folder_ / "no-such.jpg").string()), 510, 283));
    const fs::path notAPicture = folder_ / "LastConfig.xml";
    EXPECT_FALSE(splash->LoadLogoBitmap(wxString::FromUTF8(notAPicture.string()), 510, 283));

    // The global tick counter is reset so the bar's value depends only on the ten ticks below;
    // after them the bar stands at 8.
    SplashTickCount = 0;
    for (int i = 0; i < 10; ++i)
        splash->Tick();
    EXPECT_EQ(splash->Progress()->GetValue(), 8);
    splash->Destroy();
    Pump();
}

TEST_F(TarvelGui, TreeClickGuardsAndPageSwitch)
{
    tarvel::RecordingPrompter& prompter = *prompter_;
    // Cleared so the box counts below include only this test's boxes.
    prompter.Clear();
    CNavigation* nav = Frame()->Navigation();
    wxTreeCtrl* tree = nav->Tree();
    wxTreeItemId voltage = FindItem(tree, wxString::FromUTF8(LanguageText(13)));
    ASSERT_TRUE(voltage.IsOk());

    // While no ECU is connected a click on an item shows one box (texts from rows 75 and 74) and
    // opens no page.
    EXPECT_EQ(nav->ClickAt(CentreOf(tree, voltage)), tarvel::NavClickOutcome::NotConnected);
    ASSERT_EQ(prompter.Count(), 1u);
    EXPECT_EQ(prompter.Boxes()[0].text, LanguageText(75));
    EXPECT_EQ(prompter.Boxes()[0].caption, LanguageText(74));
    EXPECT_EQ(View()->TabCtrl()->ShownTabCount(), 0);

    // Once connected, the same click shows the voltage page as the only tab, sends the page its
    // activation message and sets EolStopRequested.
    EcuConnected = 1;
    EXPECT_EQ(nav->ClickAt(CentreOf(tree, voltage)), tarvel::NavClickOutcome::Selected);
    EXPECT_TRUE(View()->TabCtrl()->IsTabShown(tarvel::TabEolVoltage));
    EXPECT_EQ(View()->TabCtrl()->ShownTabCount(), 1);
    EXPECT_EQ(View()->Page(tarvel::TabEolVoltage)->LastActivateMessage(), WM_ACTIVATE_EOLVOLTAGE);
    EXPECT_EQ(EolStopRequested.load(), 1);

    // A click below the last item: empty area, nothing changes page.
    const wxSize size = tree->GetClientSize();
    // A click 2 pixels above the bottom of the tree lands below the last item: no item is hit and
    // the shown page stays.
    EXPECT_EQ(nav->ClickAt(wxPoint(size.x / 2, size.y - 2)), tarvel::NavClickOutcome::EmptyArea);
    EXPECT_TRUE(View()->TabCtrl()->IsTabShown(tarvel::TabEolVoltage));

    // Puts the connection and stop flags back and hides every tab, so later tests start with no
    // page shown.
    EcuConnected = 0;
    EolStopRequested = 0;
    View()->HideAllTabs();
    EXPECT_EQ(View()->TabCtrl()->GetPageCount(), 0u);
}

TEST_F(TarvelGui, PageHostKeepsFixedOrderAndOwnership)
{
    CMyTabCtrl* tabs = View()->TabCtrl();
    // Tabs are shown in the order 13, 1, 16, but the control keeps them in tab-index order (1, 13,
    // 16), whatever order they were shown in.
    ASSERT_TRUE(tabs->ShowTab(13, true));
    ASSERT_TRUE(tabs->ShowTab(1, true));
    ASSERT_TRUE(tabs->ShowTab(16, true));
    ASSERT_EQ(tabs->GetPageCount(), 3u);
    EXPECT_EQ(tabs->GetPage(0), View()->Page(1));
    EXPECT_EQ(tabs->GetPage(1), View()->Page(13));
    EXPECT_EQ(tabs->GetPage(2), View()->Page(16));
    // Showing without activating leaves the first shown page selected.
    EXPECT_EQ(tabs->GetCurrentPage(), View()->Page(13));
    // With the last argument set, showing an already shown tab also makes it the current page.
    ASSERT_TRUE(tabs->ShowTab(16, true, true, true));
    EXPECT_EQ(tabs->GetCurrentPage(), View()->Page(16));
    // Tab indexes 23 and -1 are rejected with false.
    EXPECT_FALSE(tabs->ShowTab(23, true));
    EXPECT_FALSE(tabs->ShowTab(-1, true));
    // Hiding a tab removes it from the control, while the page stays the control's child, hidden,
    // ready to be shown again.
    ASSERT_TRUE(tabs->ShowTab(13, false));
    EXPECT_EQ(tabs->GetPageCount(), 2u);
    EXPECT_EQ(View()->Page(13)->GetParent(), tabs);
    EXPECT_FALSE(View()->Page(13)->IsShown());
    View()->HideAllTabs();
    EXPECT_EQ(tabs->GetPageCount(), 0u);
}

TEST_F(TarvelGui, NewAndOpenKeepTheViewAndRunThePageResetAgain)
{
    CTarvelView* view = View();
    std::vector<CTarvelPage*> pages;
    for (int tab = 0; tab < tarvel::PageCount; ++tab)
        pages.push_back(view->Page(tab));
    // Counts from here on: each of New, Open and the first recent file runs the view's initial
    // update once more.
    const int updates = view->InitialUpdateCount();
    view->TabCtrl()->ShowTab(3, true);
    tarvel::RecordingFileChooser files;
    // The answer the chooser gives Open; the recent-file command that follows reopens this file
    // from the history without asking again.
    files.QueueAnswer(std::string((folder_ / "opened.tsv").string()));
    tarvel::SetFileChooser(&files);

    // wxID_FILE1 is the first recent-file entry, which by then is the file Open just added.
    for (int id : std::vector<int>{wxID_NEW, wxID_OPEN, wxID_FILE1}) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(command);
        Pump();
    }
    EXPECT_EQ(app_->DocManager()->GetCurrentView(), view);
    ASSERT_NE(app_->DocManager()->GetFileHistory(), nullptr);
    EXPECT_EQ(app_->DocManager()->GetFileHistory()->GetMaxFiles(), 4);
    EXPECT_EQ(view->InitialUpdateCount(), updates + 3);
    // The reset that runs with each document hides every page.
    EXPECT_EQ(view->TabCtrl()->ShownTabCount(), 0);
    // Open asked for the file as the standard command does, and remembers it.
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_FALSE(files.Requests()[0].save);
    EXPECT_EQ(app_->DocManager()->GetFileHistory()->GetHistoryFile(0),
              wxString::FromUTF8((folder_ / "opened.tsv").string()));

    // A cancelled Open changes nothing.
    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    open.SetEventObject(Frame());
    Frame()->ProcessWindowEvent(open);
    EXPECT_EQ(files.Requests().size(), 2u);
    EXPECT_EQ(view->InitialUpdateCount(), updates + 3);

    // Save As: a file that cannot be written stays off the recent list; one
    // that was written (empty: the document holds nothing) joins it.
    wxFileHistory* history = app_->DocManager()->GetFileHistory();
    const size_t before = history->GetCount();
    const fs::path unwritable = folder_ / "no-such-folder" / "saved.tsv";
    const fs::path saved = folder_ / "saved.tsv";
    // Save As is issued twice. The first answer names a folder that does not exist, so that write
    // fails; the second names a writable file.
    files.QueueAnswer(unwritable.string());
    files.QueueAnswer(saved.string());
    for (int i = 0; i < 2; ++i) {
        wxCommandEvent saveAs(wxEVT_MENU, wxID_SAVEAS);
        saveAs.SetEventObject(Frame());
        Frame()->ProcessWindowEvent(saveAs);
    }
    EXPECT_FALSE(fs::exists(unwritable));
    for (size_t i = 0; i < history->GetCount(); ++i)
        EXPECT_NE(history->GetHistoryFile(i), wxString::FromUTF8(unwritable.string()));
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(fs::file_size(saved), 0u);
    EXPECT_EQ(history->GetHistoryFile(0), wxString::FromUTF8(saved.string()));
    // At most one entry was added, the file that was saved; the unwritable path never joined the
    // list.
    EXPECT_LE(history->GetCount(), before + 1);
    // At least one box was shown during these commands.
    ASSERT_GE(prompter_->Count(), 1u);
    // Removes the recording chooser so later tests use the standard one.
    tarvel::SetFileChooser(nullptr);
    for (int tab = 0; tab < tarvel::PageCount; ++tab) {
        EXPECT_EQ(view->Page(tab), pages[static_cast<size_t>(tab)]);
        EXPECT_EQ(pages[static_cast<size_t>(tab)]->GetParent(), view->TabCtrl());
    }
}

TEST_F(TarvelGui, WritesAScreenshotOfTheMainWindow)
{
    // The window is raised, repainted and pumped so the screen holds its current picture before it
    // is copied.
    Frame()->Raise();
    Frame()->Refresh();
    Frame()->Update();
    Pump(20);
    const wxRect rect = Frame()->GetScreenRect();
    ASSERT_GT(rect.width, 200);
    ASSERT_GT(rect.height, 200);
    wxBitmap shot(rect.width, rect.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC mem(shot);
        // Copies the window's area of the screen into a 24-bit bitmap; the memory DC lets go of
        // the bitmap when the block ends, before the save.
        mem.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const fs::path file = ExeFolder() / "tarvel-main-window.png";
    ASSERT_TRUE(shot.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));
    // More than 1000 bytes rules out an empty or failed capture.
    EXPECT_GT(fs::file_size(file), 1000u);
}

TEST_F(TarvelGui, ChoosingAnotherLanguageAsksForARestart)
{
    tarvel::RecordingRestarter restarter;
    // The recording restarter notes the request and starts nothing, so this test's program keeps
    // running.
    tarvel::ScopedRestarter scoped(restarter);
    prompter_->Clear();
    const RibbonControls& rc = Frame()->Ribbon();
    // The choice is selected and the event sent with the same row, as a real selection would
    // deliver it.
    rc.language->SetSelection(2);
    wxCommandEvent chosen(wxEVT_CHOICE, ID_COMBO_LANGUAGE);
    chosen.SetEventObject(rc.language);
    chosen.SetInt(2);
    rc.language->GetEventHandler()->ProcessEvent(chosen);
    ASSERT_EQ(restarter.Requests().size(), 1u);
    // One restart was requested, with a non-empty command.
    EXPECT_FALSE(restarter.Requests()[0].empty());
    EXPECT_EQ(prompter_->Count(), 1u); // the notice
    EXPECT_EQ(LanguageIndex, 2);
    // The program ends from here: its waits end early.
    EXPECT_TRUE(tarvel::GetPump().QuitRequested());
    // The recording restarter ended nothing: back to English, and to waits
    // that wait, for the rest of the run.
    rc.language->SetSelection(1);
    // Puts English back, both in the list and in the global, so the tests that follow run in
    // English.
    LanguageIndex = 1;
    // Only a WxPump has the closing flag; it is cleared so later pumps wait again.
    if (auto* pump = dynamic_cast<tarvel::WxPump*>(&tarvel::GetPump()))
        pump->SetMainWindowClosing(false);
}

// Runs last: closing the window takes the program down. The user closes it
// while a handler waits for the ECU (the wait dispatches the click); the view
// must outlive that wait, and the program closes in order once it returned.
TEST_F(TarvelGui, ZClosingDuringAWaitSavesTheSettingsAndReleasesThePages)
{
    // Choose adapter row 2 and baud row 1 the way the user would.
    const RibbonControls& rc = Frame()->Ribbon();
    rc.adapter->SetSelection(2);
    rc.baudRate->SetSelection(1);
    // A reports path that must be found in the saved settings after the close.
    EOLReportsFilePath = "/tmp/tarvel-reports-chosen-by-test/";
    prompter_->Clear();

    CMainFrame* frame = Frame();
    // The close is posted rather than called, so it arrives while the loop below is waiting, as a
    // click during a wait would.
    frame->CallAfter([frame] { frame->Close(); });
    // A wait: pump until it is told to end early.
    for (int turn = 0; turn < 50 && !tarvel::GetPump().QuitRequested(); ++turn)
        tarvel::GetPump().PumpPending();
    ASSERT_TRUE(tarvel::GetPump().QuitRequested()) << "the close never reached the frame";
    // The view still exists: the frame put the close off while a wait was running.
    EXPECT_EQ(AppClosing.load(), 0) << "the view was destroyed under a running wait";
    EXPECT_TRUE(frame->CloseDeferred());

    // Back in the main loop the close goes ahead.
    Pump(10);
    EXPECT_EQ(AppClosing.load(), 1);
    EXPECT_EQ(DownloadPageWnd(), nullptr);
    EXPECT_EQ(SystemTagDialogWnd(), nullptr);
    EXPECT_EQ(EolStopRequested.load(), 1); // the lamp pages' destructors ask running steps to stop

    EXPECT_EQ(prompter_->Count(), 0u);
    // The reports path chosen above was saved into LastStringConfig.xml.
    EXPECT_NE(ReadFile(folder_ / "LastStringConfig.xml").find("/tmp/tarvel-reports-chosen-by-test/"),
              std::string::npos);
    // The settings file is read back from disk; items 0 and 1 hold the adapter row 2 and baud row
    // 1 chosen above.
    ASSERT_TRUE(LoadLastConfig());
    ASSERT_GE(LastConfigItems.size(), 4u);
    EXPECT_EQ(LastConfigItems[0].nIndex, 2);
    EXPECT_EQ(LastConfigItems[1].nIndex, 1);
    EXPECT_EQ(LastConfigItems[2].nIndex, 1);
    EXPECT_EQ(LastConfigItems[3].nIndex, 1); // the logo mode survived the missing picture
    // The navigation pane's width is kept for the next run.
    long width = 0;
    EXPECT_TRUE(wxConfigBase::Get()->Read("NavigationPaneWidth", &width));
    // The saved pane width is at least 120.
    EXPECT_GE(width, 120);
}

} // namespace
