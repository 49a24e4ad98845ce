/*
 * Dialog page with one level slider whose reading becomes a linear gain that is written, along
 * with its reciprocal, into arrays the caller owns. A setStruct call binds the page to float or to
 * double arrays and shows the stored level; each scroll then recomputes the gain and fills the
 * bound arrays under m_lock. The page keeps plain pointers, so the level and the arrays must stay
 * alive while it is in use.
 */
#include "gui/tweak/qvxTweakPages.h"

#include "widgets/controls/qvxControlReading.h"

#include "widgets/controls/qvxSlider.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleDB, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleDB, wxDialog)
    EVT_CLOSE(TweakModuleDB::OnCloseWindow)
    EVT_COMMAND_SCROLL(10001, TweakModuleDB::OnLevelScroll)
    EVT_BUTTON(QVX_TWEAK_DONE_ID, TweakModuleDB::OnSDoneClick)
wxEND_EVENT_TABLE()

TweakModuleDB::TweakModuleDB(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    // Command events from the controls stop at this dialog instead of travelling on to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    createControls();
    // Has to follow createControls(), which installs the sizer; before that GetSizer() returns
    // null.
    GetSizer()->SetSizeHints(this);
}

void TweakModuleDB::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_pLevel = qvxTweakSlider(this, 10001, wxSize(175, 16), -1, 1, 0, "Level", 32, -32, "%.2f dB");
    top->Add(m_pLevel, 0, wxEXPAND | wxALL, 5);
    m_pGain = new wxStaticText(this, wxID_STATIC, " ");
    top->Add(m_pGain, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* done = new wxButton(this, QVX_TWEAK_DONE_ID, wxGetTranslation("Done"));
    done->SetDefault();
    top->Add(done, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Clears the double pointers because OnLevelScroll writes through whichever pointers are set. A
// null gain or inverse array is skipped there, and a count below 1 leaves only the label working.
void TweakModuleDB::setStruct(float* levelDb, float* gains, float* inverseGains, int32_t count)
{
    m_pLevelDb = levelDb;
    m_pGainsFloat = gains;
    m_pInverseGainsFloat = inverseGains;
    m_pGainsDouble = m_pInverseGainsDouble = nullptr;
    m_gainCount = count;
    m_pLevel->m_pLinkedLock = &m_lock;
    m_pLevel->setValueFrom(levelDb);
    showGain();
}

void TweakModuleDB::setStruct(float* levelDb, double* gains, double* inverseGains, int32_t count)
{
    m_pLevelDb = levelDb;
    m_pGainsFloat = m_pInverseGainsFloat = nullptr;
    m_pGainsDouble = gains;
    m_pInverseGainsDouble = inverseGains;
    m_gainCount = count;
    m_pLevel->m_pLinkedLock = &m_lock;
    m_pLevel->setValueFrom(levelDb);
    showGain();
}

// A reading of 6 gives exp(6 / 8.656), shown as gain 2.0000 and 1/gain 0.5000.
void TweakModuleDB::showGain()
{
    const double g = std::exp(double(knobReading(*m_pLevel)) / 8.656);
    m_pGain->SetLabel(wxString::Format("gain %.4f, 1/gain %.4f", g, 1.0 / g));
}

void TweakModuleDB::OnLevelScroll(wxScrollEvent&)
{
    showGain();
    if (m_gainCount < 1)
        return;
    const float v = knobReading(*m_pLevel);
    const double g = std::exp(double(v) / 8.656);
    // The whole fill runs in one hold, so code that takes the same lock never meets a mix of old
    // and new gains.
    qvxTweakLock::Hold hold(m_lock);
    for (int32_t i = 0; i < m_gainCount; ++i) {
        if (m_pGainsFloat)
            m_pGainsFloat[i] = float(g);
        if (m_pGainsDouble)
            m_pGainsDouble[i] = g;
        if (m_pInverseGainsFloat)
            m_pInverseGainsFloat[i] = float(1.0 / g);
        if (m_pInverseGainsDouble)
            m_pInverseGainsDouble[i] = 1.0 / g;
    }
}
