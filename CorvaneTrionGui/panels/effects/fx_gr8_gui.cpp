/*
 * Runs eight gain knobs, each with a reset and a filter page button, against the module's band
 * records. The event handlers only supply a band number from 1 to 8; sendGain, resetBand and
 * tweakBand do the work and turn it into an array index. A knob turn updates its own band alone,
 * whereas a reset or a page ends in OnReflectPresetOnGUI, which refreshes all eight. Gain and
 * frequency meet in the tip, so both the knob path and the reflect fetch the frequency from the
 * module.
 */
#include "CorvaneTrionGui/panels/effects/fx_gr8_gui.h"

#include "CorvaneTrion/params/ids/fx_gr8Ids.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(fx_gr8_gui, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB1"), fx_gr8_gui::OnKnobDb1)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB2"), fx_gr8_gui::OnKnobDb2)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB3"), fx_gr8_gui::OnKnobDb3)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB4"), fx_gr8_gui::OnKnobDb4)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB5"), fx_gr8_gui::OnKnobDb5)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB6"), fx_gr8_gui::OnKnobDb6)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB7"), fx_gr8_gui::OnKnobDb7)
    EVT_COMMAND_SCROLL(XRCID("IDS_DB8"), fx_gr8_gui::OnKnobDb8)
    EVT_BUTTON(XRCID("IDS_RESET1"), fx_gr8_gui::OnButtonReset1)
    EVT_BUTTON(XRCID("IDS_RESET2"), fx_gr8_gui::OnButtonReset2)
    EVT_BUTTON(XRCID("IDS_RESET3"), fx_gr8_gui::OnButtonReset3)
    EVT_BUTTON(XRCID("IDS_RESET4"), fx_gr8_gui::OnButtonReset4)
    EVT_BUTTON(XRCID("IDS_RESET5"), fx_gr8_gui::OnButtonReset5)
    EVT_BUTTON(XRCID("IDS_RESET6"), fx_gr8_gui::OnButtonReset6)
    EVT_BUTTON(XRCID("IDS_RESET7"), fx_gr8_gui::OnButtonReset7)
    EVT_BUTTON(XRCID("IDS_RESET8"), fx_gr8_gui::OnButtonReset8)
    EVT_BUTTON(XRCID("IDS_TWEAK1"), fx_gr8_gui::OnButtonTweak1)
    EVT_BUTTON(XRCID("IDS_TWEAK2"), fx_gr8_gui::OnButtonTweak2)
    EVT_BUTTON(XRCID("IDS_TWEAK3"), fx_gr8_gui::OnButtonTweak3)
    EVT_BUTTON(XRCID("IDS_TWEAK4"), fx_gr8_gui::OnButtonTweak4)
    EVT_BUTTON(XRCID("IDS_TWEAK5"), fx_gr8_gui::OnButtonTweak5)
    EVT_BUTTON(XRCID("IDS_TWEAK6"), fx_gr8_gui::OnButtonTweak6)
    EVT_BUTTON(XRCID("IDS_TWEAK7"), fx_gr8_gui::OnButtonTweak7)
    EVT_BUTTON(XRCID("IDS_TWEAK8"), fx_gr8_gui::OnButtonTweak8)
wxEND_EVENT_TABLE()

namespace {

// A band's tip is for the player at that knob: it shows while the pointer
// is over it (the tip is then its own) or while it is dragged, never
// because the panel showed a program.
bool tipIsWanted(qvxControl& band)
{
    // The pressed state is tested separately because a drag can carry the pointer off the knob.
    return band.m_mouseDown || qvxControl::tipOwner() == &band;
}

}  // namespace

wxString fx_gr8_gui::bandText(float db, float hz)
{
    // Gain keeps one decimal and frequency none: 3 and 440 give "3.0 dB (440 Hz)".
    return wxString::Format("%.1f dB (%.0f Hz)", double(db), double(hz));
}

bool fx_gr8_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_FX_GR8_GUI");
    // Resource names count from 1 and the arrays from 0, so m_pDb[0] holds IDS_DB1 and m_pDb[7]
    // holds IDS_DB8.
    for (int k = 0; k < 8; ++k)
        m_pDb[k] = lookUp<qvxControl>(wxString::Format("IDS_DB%d", k + 1).c_str());
    for (int k = 0; k < 8; ++k)
        m_pReset[k] = lookUp<qvxPushButton>(wxString::Format("IDS_RESET%d", k + 1).c_str());
    for (int k = 0; k < 8; ++k)
        m_pTweak[k] = lookUp<qvxPushButton>(wxString::Format("IDS_TWEAK%d", k + 1).c_str());
    return loaded;
}

void fx_gr8_gui::OnReflectPresetOnGUI()
{
    float db = 0.0f, hz = 0.0f;
    for (int k = 0; k < 8; ++k) {
        getParameterFloat(fx_gr8Ids::kBands[k].db, db);
        getParameterFloat(fx_gr8Ids::kBands[k].freq, hz);
        // A missing knob skips only its own band; the loop goes on with the rest.
        if (!m_pDb[k])
            continue;
        // The text first: a tip that shows follows the new value with it.
        m_pDb[k]->setToolTip(bandText(db, hz), tipIsWanted(*m_pDb[k]));
        m_pDb[k]->setValue(db);
    }
}

void fx_gr8_gui::sendGain(int n)
{
    // n must lie in 1 to 8, since it is not checked before it indexes the array.
    qvxControl* c = m_pDb[n - 1];
    if (!c)
        return;
    // The tip shows the value sent, not one read back.
    const float db = knobReading(*c);
    // The last argument is true, so the host hears of a turned knob; resetBand passes false for
    // the same parameter.
    setParameterFloat(fx_gr8Ids::kBands[n - 1].db, db, true);
    float hz = 0.0f;
    // The frequency is fetched on each turn because the band's filter page can change it between
    // turns.
    getParameterFloat(fx_gr8Ids::kBands[n - 1].freq, hz);
    c->setToolTip(bandText(db, hz), tipIsWanted(*c));
}

void fx_gr8_gui::resetBand(int n)
{
    // Only the parameter is written here; the knob and its tip get the 0 dB from the reflect that
    // follows, so the order matters.
    setParameterFloat(fx_gr8Ids::kBands[n - 1].db, 0.0f, false);
    OnReflectPresetOnGUI();
}

void fx_gr8_gui::tweakBand(int n)
{
    // The page edits the band's record and filter in place; the module is
    // not prepared again, and the host hears of nothing.
    if (m_pModuleCore && !isModuleGone())
        qvxOpenTweakPage(m_pModuleCore, QVX_PAGE_GENFILTER + (n - 1));
    // Runs even when no page was opened, and brings the tips up to date with the frequencies the
    // module then holds.
    OnReflectPresetOnGUI();
}

// An event table entry names one handler, so each band has its own. The number passed must match
// the digit in the control's resource name, or turning one knob would send another band's gain.
void fx_gr8_gui::OnKnobDb1(wxScrollEvent&)
{
    sendGain(1);
}
void fx_gr8_gui::OnKnobDb2(wxScrollEvent&)
{
    sendGain(2);
}
void fx_gr8_gui::OnKnobDb3(wxScrollEvent&)
{
    sendGain(3);
}
void fx_gr8_gui::OnKnobDb4(wxScrollEvent&)
{
    sendGain(4);
}
void fx_gr8_gui::OnKnobDb5(wxScrollEvent&)
{
    sendGain(5);
}
void fx_gr8_gui::OnKnobDb6(wxScrollEvent&)
{
    sendGain(6);
}
void fx_gr8_gui::OnKnobDb7(wxScrollEvent&)
{
    sendGain(7);
}
void fx_gr8_gui::OnKnobDb8(wxScrollEvent&)
{
    sendGain(8);
}
void fx_gr8_gui::OnButtonReset1(wxCommandEvent&)
{
    // Works through the band's parameter and never touches m_pDb directly, so the knob is moved by
    // the reflect alone.
    resetBand(1);
}
void fx_gr8_gui::OnButtonReset2(wxCommandEvent&)
{
    resetBand(2);
}
void fx_gr8_gui::OnButtonReset3(wxCommandEvent&)
{
    resetBand(3);
}
void fx_gr8_gui::OnButtonReset4(wxCommandEvent&)
{
    resetBand(4);
}
void fx_gr8_gui::OnButtonReset5(wxCommandEvent&)
{
    resetBand(5);
}
void fx_gr8_gui::OnButtonReset6(wxCommandEvent&)
{
    resetBand(6);
}
void fx_gr8_gui::OnButtonReset7(wxCommandEvent&)
{
    resetBand(7);
}
void fx_gr8_gui::OnButtonReset8(wxCommandEvent&)
{
    resetBand(8);
}
void fx_gr8_gui::OnButtonTweak1(wxCommandEvent&)
{
    // The same band number picks the filter page here and the gain record in sendGain, which keeps
    // page and knob on one band.
    tweakBand(1);
}
void fx_gr8_gui::OnButtonTweak2(wxCommandEvent&)
{
    tweakBand(2);
}
void fx_gr8_gui::OnButtonTweak3(wxCommandEvent&)
{
    tweakBand(3);
}
void fx_gr8_gui::OnButtonTweak4(wxCommandEvent&)
{
    tweakBand(4);
}
void fx_gr8_gui::OnButtonTweak5(wxCommandEvent&)
{
    tweakBand(5);
}
void fx_gr8_gui::OnButtonTweak6(wxCommandEvent&)
{
    tweakBand(6);
}
void fx_gr8_gui::OnButtonTweak7(wxCommandEvent&)
{
    tweakBand(7);
}
void fx_gr8_gui::OnButtonTweak8(wxCommandEvent&)
{
    tweakBand(8);
}
