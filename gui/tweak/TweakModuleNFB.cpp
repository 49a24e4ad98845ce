/*
 * Dialog page for a single signed feedback value, shown as a slider for its size and a checkbox
 * for its sign. setStruct splits the caller's float into the two controls; applyToRecord joins
 * them again and stores the result under m_lock. A label shows the signed value, and Done applies
 * once more before closing.
 */
#include "gui/tweak/qvxTweakPages.h"

#include "widgets/controls/qvxControlReading.h"

#include "widgets/controls/qvxSlider.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleNFB, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleNFB, wxDialog)
    EVT_CLOSE(TweakModuleNFB::OnCloseWindow)
    EVT_COMMAND_SCROLL(10001, TweakModuleNFB::OnCoefficientScroll)
    EVT_CHECKBOX(10110, TweakModuleNFB::OnInvertedClick)
    EVT_BUTTON(QVX_TWEAK_DONE_ID, TweakModuleNFB::OnSDoneClick)
wxEND_EVENT_TABLE()

void TweakModuleNFB::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // Three columns hold a blank, a caption and a control. Each row must add exactly three items,
    // or the following rows shift sideways.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    grid->AddGrowableCol(2);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto blank = [&] { grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(" ")), 0, wxALIGN_CENTER | wxALL, 5); };
    auto caption = [&](const char* text) {
        grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(text)), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };
    blank();
    caption("Feedback");
    m_pCoefficient = qvxTweakSlider(
        this, 10001, wxSize(175, 16), 5, 1, 1, "Coefficient", 10, 0, "%.2f",
        "The coefficient scales the feedback that the circuit's own values give.");
    grid->Add(m_pCoefficient, 0, wxEXPAND | wxALL, 5);
    blank();
    caption("Inverted");
    m_pInverted = new wxCheckBox(this, 10110, wxEmptyString);
    m_pInverted->SetToolTip(wxGetTranslation(
        "Checking this box actually invertes the phase of the feedback,\nmaking it \"positive\". In small amounts "
        "this will add pleasing distortion\nto the stage, but if going over a certain limit it will cause\nexcessive "
        "feedback noise!"));
    grid->Add(m_pInverted, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    blank();
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(" ")), 0, wxALIGN_LEFT | wxALL, 5);
    m_pSigned = new wxStaticText(this, wxID_STATIC, " ");
    grid->Add(m_pSigned, 0, wxALIGN_LEFT | wxALL, 5);
    blank();
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(" ")), 0, wxALIGN_LEFT | wxALL, 5);
    auto* done = new wxButton(this, QVX_TWEAK_DONE_ID, wxGetTranslation("Done"));
    done->SetDefault();
    grid->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// A stored -2.5 puts the slider at 2.5 and ticks the box. Zero leaves the box clear, so the sign
// of a zero value is not kept. A null pointer leaves the controls alone and turns later writes
// off.
void TweakModuleNFB::setStruct(float* feedback)
{
    m_pFeedback = feedback;
    if (!feedback)
        return;
    const float x = qvxTweakChecked(*feedback);
    m_pCoefficient->setValue(std::fabs(x));
    m_pInverted->SetValue(x < 0.0f);
    showSigned();
}

// With the slider at 2.5 the label reads "2.50", or "-2.50 Inverted" when the box is ticked.
void TweakModuleNFB::showSigned()
{
    const float v = knobReading(*m_pCoefficient);
    if (m_pInverted->GetValue())
        m_pSigned->SetLabel(wxString::Format("%.2f Inverted", double(-v)));
    else
        m_pSigned->SetLabel(wxString::Format("%.2f", double(v)));
}

// The label is refreshed before the null test, so it follows the controls even when no record is
// bound.
void TweakModuleNFB::applyToRecord()
{
    showSigned();
    if (!m_pFeedback)
        return;
    // Read before the lock is taken, which then covers only the store.
    const float v = knobReading(*m_pCoefficient);
    qvxTweakLock::Hold hold(m_lock);
    *m_pFeedback = m_pInverted->GetValue() ? -v : v;
}

// Applies again so that the record matches the controls at closing, even if neither was touched.
void TweakModuleNFB::OnSDoneClick(wxCommandEvent&)
{
    applyToRecord();
    EndModal(0);
}
