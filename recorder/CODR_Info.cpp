/*
 * Builds the recorder page's controls (read and export buttons, a progress gauge with its
 * percentage label, and the list) and mirrors the ODR_InfoLogic state onto them. Button presses go
 * straight to the logic, which runs the read or export and updates its state. RenderState then
 * copies that state to the controls, setting only values that differ, and does nothing until both
 * the list and the logic exist.
 */
#include "CODR_Info.h"

#include "ODR_InfoLogic.h"

#include "AppMessagesEvent.h"
#include "NILike.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

CODR_Info::CODR_Info() : COdrListPage(tarvel::TabOdrInfo) {}

bool CODR_Info::Create(wxWindow* parent)
{
    if (!COdrListPage::Create(parent))
        return false;
    read_ = new wxButton(this, kReadButtonId, wxString());
    export_ = new wxButton(this, kExportButtonId, wxString());
    export_->Disable();
    // The range starts at 1; RenderState replaces it with the logic's trip count, never below 1.
    progress_ = new wxGauge(this, kProgressId, 1, wxDefaultPosition, wxSize(160, 16));
    percent_ = new CNILikeStatic(this, kPercentLabelId, "0%", wxDefaultPosition, wxSize(50, 18));
    percent_->SetBkColour(ColorRefFromColour(GetBackgroundColour()));
    wxListCtrl* list = CreateList(kListId);

    read_->Bind(wxEVT_BUTTON, &CODR_Info::OnReadButton, this);
    export_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (auto* logic = LogicAs<ODR_InfoLogic>())
            logic->ExportOdrData();
    });

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(read_, 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(export_, 0, wxEXPAND);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxRIGHT, 8);
    top->Add(progress_, 0, wxALIGN_TOP | wxRIGHT, 6);
    top->Add(percent_, 0, wxALIGN_TOP);
    wxSizer* sizer = GetSizer();
    sizer->Add(top, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    sizer->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    // Applies the logic's state to the new controls straight away; it returns early if no logic is
    // attached yet.
    RenderState();
    return true;
}

void CODR_Info::OnReadButton(wxCommandEvent&)
{
    if (auto* logic = LogicAs<ODR_InfoLogic>())
        logic->ReadOdrInformation();
}

void CODR_Info::RenderState()
{
    const ODR_InfoLogic* logic = LogicAs<ODR_InfoLogic>();
    if (!List() || !logic)
        return;
    const ODR_InfoState& state = logic->State();
    // A button given a label lays the window out anew, even the same label:
    // only what changed is touched.
    const wxString readCaption = wxString::FromUTF8(state.readCaption);
    if (read_->GetLabel() != readCaption)
        read_->SetLabel(readCaption);
    const wxString exportCaption = wxString::FromUTF8(state.exportCaption);
    if (export_->GetLabel() != exportCaption)
        export_->SetLabel(exportCaption);
    // The flag equals state.reading only when it is wrong: enabled while a read runs, or disabled
    // when none does.
    if (read_->IsThisEnabled() == state.reading)
        read_->Enable(!state.reading);
    const bool exportEnabled = state.exportEnabled && !state.reading;
    if (export_->IsThisEnabled() != exportEnabled)
        export_->Enable(exportEnabled);

    ShowList(state.headers, state.rows);

    // The range never falls below 1 and the position is clamped to it. progressMax 0 with
    // progressPos 0 gives range 1, position 0; progressMax 3 with progressPos 5 gives position 3.
    const int range = state.progressMax > 0 ? state.progressMax : 1;
    const int pos = std::min(state.progressPos, range);
    if (progress_->GetRange() != range || progress_->GetValue() != pos) {
        if (progress_->GetRange() != range)
            progress_->SetRange(range);
        progress_->SetValue(pos);
        // Painted now, together with the label, which redraws at once: the
        // bar must not lag behind the percentage it stands beside.
        progress_->Refresh();
        progress_->Update();
    }
    if (percent_->TextColour() != state.percentColour)
        percent_->SetTextColour(state.percentColour);
    if (percent_->GetLabel() != wxString::FromUTF8(state.percentText))
        percent_->SetText(state.percentText);
    // The label follows the gauge's visibility, and Layout is needed because showing or hiding
    // controls changes what the sizers place.
    if (progress_->IsShown() != state.progressShown) {
        progress_->Show(state.progressShown);
        percent_->Show(state.progressShown);
        Layout();
    }

    // A counter rather than the flag, so each request from the logic is applied once even when
    // tripTabShown is unchanged.
    if (tabRequestsApplied_ != state.tripTabRequests) {
        tabRequestsApplied_ = state.tripTabRequests;
        // The trip browser's tab, through the page host this page lives in;
        // shown without being selected.
        AskHostToShowTab(this, tarvel::TabOdrTrip, state.tripTabShown);
    }
}
