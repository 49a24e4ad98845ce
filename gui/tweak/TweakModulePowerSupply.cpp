/*
 * Builds a dialog page that edits a power supply record in place. Three stages hand over to each
 * other: the controls are created, setStruct points them at a record, and the sliders then work
 * directly on the record's fields. Picking a template overwrites the record and runs setStruct
 * again, so the controls follow the new values. The controls must exist before setStruct gets a
 * record, because it uses their pointers unchecked. Writes to the record made here hold m_lock,
 * the same lock the sliders are given.
 */
#include "gui/tweak/qvxTweakPages.h"

#include "dsp/circuit/qvxcPowerSupply.h"
#include "widgets/controls/qvxSlider.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModulePowerSupply, wxDialog);

// The numeric ids must match those passed to the controls in createControls; a changed id silently
// disconnects its handler.
wxBEGIN_EVENT_TABLE(TweakModulePowerSupply, wxDialog)
    EVT_CLOSE(TweakModulePowerSupply::OnCloseWindow)
    EVT_CHOICE(10119, TweakModulePowerSupply::OnTemplateChoice)
    EVT_COMMAND_SCROLL(10000, TweakModulePowerSupply::OnSlider)
    EVT_COMMAND_SCROLL(10001, TweakModulePowerSupply::OnSlider)
    EVT_COMMAND_SCROLL(10002, TweakModulePowerSupply::OnSlider)
    EVT_COMMAND_SCROLL(10003, TweakModulePowerSupply::OnSlider)
    EVT_BUTTON(QVX_TWEAK_DONE_ID, TweakModulePowerSupply::OnSDoneClick)
wxEND_EVENT_TABLE()

void TweakModulePowerSupply::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // Two columns, with rows added as needed. Items fill from left to right, so each caption must
    // be followed by exactly one control or the later rows shift sideways.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto caption = [&](const char* text) {
        grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(text)), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };
    caption("Template");
    m_pTemplateChoice = new wxChoice(this, 10119);
    // The position in this list is the template number: it is passed to loadTemplate and compared
    // with templateIndex. Entry 0 is the one setStruct treats as not editable, so reordering the
    // names changes what they load.
    for (const char* name :
         {"Ideal power supply", "Tube sagging", "Tube stiff", "Diode sagging", "Diode stiff", "Transparent"})
        m_pTemplateChoice->Append(wxGetTranslation(name));
    m_pTemplateChoice->SetToolTip(wxGetTranslation("Load a template for the settings below."));
    grid->Add(m_pTemplateChoice, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    caption("Drain");
    // The minimum lies at the "Transparent" template's drain, so choosing
    // that template keeps its value.
    m_pDrain = qvxTweakSlider(
        this, 10000, wxSize(175, 16), 5, 1, 1, "Time constant", 0.5f, 0.001f, "%.4f",
        "This controls how much the amp is draining the powersupply\nof stored charge. (Think of it as the \"size\" "
        "of the amp compared to the \"size\" of the powersupply.)\n");
    grid->Add(m_pDrain, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    caption("Charge speed");
    m_pChargeSpeed = qvxTweakSlider(this, 10001, wxSize(175, 16), 5, 1, 1, "Time constant", 0.0008f, 0.0001f, "%.6f",
                                    "This controls of quickly the powersupply replenishes its charge.\nIt "
                                    "effectively controls the \"speed\" response of the power supply.");
    grid->Add(m_pChargeSpeed, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    caption("Filter tap");
    m_pFilterTap = qvxTweakSlider(this, 10002, wxSize(175, 16), 3, 1, 1, "Capacitor size", 30, 1, "%.2f uF",
                                  "Power supply filter tap capacitor. The larger the capacitors,\nthe more stable and "
                                  "slower the power is distributed to the preamp.");
    grid->Add(m_pFilterTap, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Two spacers fill one whole row, which sets "Influence" apart from the three sliders above.
    grid->Add(5, 10, 0, wxALL, 5);
    grid->Add(5, 10, 0, wxALL, 5);
    caption("Influence");
    m_pInfluence = qvxTweakSlider(this, 10003, wxSize(175, 16), 2, 1, 1, "Amount", 1, 0, "%.2f ",
                                  "This will define how much the system is affected by a voltage drop.");
    grid->Add(m_pInfluence, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Fills the caption cell so that the button lands in the control column.
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(" ")), 0, wxALIGN_CENTER | wxALL, 5);
    auto* apply = new wxButton(this, QVX_TWEAK_DONE_ID, wxGetTranslation("Apply"));
    apply->SetDefault();
    grid->Add(apply, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// Attaches the page to a record, repairing fields before they are shown. The pointer and field
// addresses are kept, so the record must stay alive while the page uses it. With null the page
// just forgets its record, and OnTemplateChoice then does nothing.
void TweakModulePowerSupply::setStruct(qvxcPowerSupplyParams* record)
{
    m_pParams = record;
    if (!record)
        return;
    {
        qvxTweakLock::Hold hold(m_lock);
        const float capacitor = record->filterTapCapacitorUf;
        // The finite test is needed because NaN would pass the comparison with 1. The limit equals
        // the slider's minimum: 0.5 is replaced by 15, while 1.0 stays.
        if (!std::isfinite(capacitor) || capacitor < 1.0f) {
            qvxTweakChecked(capacitor);
            record->filterTapCapacitorUf = 15.0f;
        }
    }
    const int32_t index = record->templateIndex;
    // With six templates, 0 to 5 are selected; -1 or 6 shows an empty choice instead of an invalid
    // selection.
    m_pTemplateChoice->SetSelection(index >= 0 && index < int32_t(m_pTemplateChoice->GetCount()) ? index
                                                                                                  : wxNOT_FOUND);
    // The ideal supply has no sag to edit: its sliders show the record
    // without binding, so opening the page leaves its record as it was.
    const bool editable = index != 0;
    // Either links a slider to its field or merely displays the value, depending on the template.
    // Called once per slider, after the field has been repaired.
    auto show = [&](qvxSlider* slider, float* field) {
        slider->Enable(editable);
        slider->m_pLinkedLock = &m_lock;
        if (editable) {
            slider->setValueFrom(field);
        } else {
            // A link left from an earlier record or template is dropped before the value is set,
            // so the slider no longer points at a field.
            slider->m_pLinkedFloat = nullptr;
            slider->setValue(*field);
        }
    };
    show(m_pChargeSpeed, &record->chargeSpeed);
    show(m_pDrain, &record->drain);
    show(m_pFilterTap, &record->filterTapCapacitorUf);
    // The value 2006 marks influence as already set. Without the marker the field gets 0.25 and
    // the marker together, so later calls keep the user's value. This must come before the slider
    // below reads the field.
    if (record->influenceSet != 2006) {
        qvxTweakLock::Hold hold(m_lock);
        record->influenceSet = 2006;
        record->influence = 0.25f;
    }
    show(m_pInfluence, &record->influence);
}

// Replaces the record's settings with the chosen template. Without a record or a selection nothing
// is written.
void TweakModulePowerSupply::OnTemplateChoice(wxCommandEvent&)
{
    const int n = m_pTemplateChoice->GetSelection();
    if (!m_pParams || n == wxNOT_FOUND)
        return;
    {
        qvxTweakLock::Hold hold(m_lock);
        qvxcPowerSupply<float, 0>::loadTemplate(n, m_pParams);
    }
    // Refreshes the sliders and their enabled state from the new values. setStruct takes m_lock
    // itself, so the hold above ends first.
    setStruct(m_pParams);
}
