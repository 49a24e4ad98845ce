/*
 * Couples four knobs to the parameters of a compressor module and drives a gain meter from a
 * timer. OnReflectPresetOnGUI carries values from the module to the knobs, and a scroll event
 * carries one knob back under the same id, so the two sides have to stay matched. The meter runs
 * apart from both: the constructor starts a one-shot timer, and a tick does nothing but arm it
 * again until OnCreatePanelAndControls has found the meter.
 */
#include "CorvaneTrionGui/panels/dynamics/compressor_simple_gui.h"

#include "CorvaneTrion/params/ids/compressor_simpleIds.h"
#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"

#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(compressor_simple_gui, qvxModulePanel)
    EVT_TIMER(compressor_simple_gui::kTimerId, compressor_simple_gui::OnTimerMeters)
    EVT_COMMAND_SCROLL(XRCID("IDS_COMPRESSION"), compressor_simple_gui::OnKnobCompression)
    EVT_COMMAND_SCROLL(XRCID("IDS_THRESHOLD"), compressor_simple_gui::OnKnobThreshold)
    EVT_COMMAND_SCROLL(XRCID("IDS_ATTACK_MS"), compressor_simple_gui::OnKnobAttack)
    EVT_COMMAND_SCROLL(XRCID("IDS_VOLUME"), compressor_simple_gui::OnKnobVolume)
wxEND_EVENT_TABLE()

compressor_simple_gui::compressor_simple_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                                             const wxPoint& position)
    : qvxPanelFrame(parent, module, engine, position)
{
    m_pTimer = new wxTimer(this, kTimerId);
    if (!m_pTimer->StartOnce(50))
        QVX_LOG(QVX_LOG_ERROR, "Could not start timer");
}

compressor_simple_gui::~compressor_simple_gui()
{
    // Deleting a wxTimer also stops it, so no tick is sent to a panel that is being taken down.
    delete m_pTimer;
    m_pTimer = nullptr;
}

bool compressor_simple_gui::OnCreatePanelAndControls()
{
    // The face goes first, since the lookups search for controls it brings. Only its result is
    // returned: a control that is not found does not fail the panel.
    const bool loaded = loadFace("IDS_COMPRESSOR_SIMPLE_GUI");
    m_pCompression = lookUp<qvxControl>("IDS_COMPRESSION");
    m_pThreshold = lookUp<qvxControl>("IDS_THRESHOLD");
    m_pAttack = lookUp<qvxControl>("IDS_ATTACK_MS");
    m_pVolume = lookUp<qvxControl>("IDS_VOLUME");
    m_pMeter = lookUp<qvxControl>("IDS_PROGRESS_COMPRESSION");
    return loaded;
}

void compressor_simple_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pCompression, compressor_simpleIds::kCompression, value);
    showFloat(m_pThreshold, compressor_simpleIds::kThreshold, value);
    showFloat(m_pAttack, compressor_simpleIds::kAttack, value);
    showFloat(m_pVolume, compressor_simpleIds::kOutputLevel, value);
}

void compressor_simple_gui::OnKnobCompression(wxScrollEvent&)
{
    sendKnob(m_pCompression, compressor_simpleIds::kCompression);
}

void compressor_simple_gui::OnKnobThreshold(wxScrollEvent&)
{
    sendKnob(m_pThreshold, compressor_simpleIds::kThreshold);
}

void compressor_simple_gui::OnKnobAttack(wxScrollEvent&)
{
    sendKnob(m_pAttack, compressor_simpleIds::kAttack);
}

void compressor_simple_gui::OnKnobVolume(wxScrollEvent&)
{
    sendKnob(m_pVolume, compressor_simpleIds::kOutputLevel);
}

void compressor_simple_gui::restartTimer()
{
    if (m_pTimer)
        m_pTimer->StartOnce(100);
}

void compressor_simple_gui::OnTimerMeters(wxTimerEvent&)
{
    if (m_pTimer)
        m_pTimer->Stop();
    // A tick that arrives inside another, or before the meter exists, still arms the timer;
    // returning without that would end the chain of ticks.
    if (m_bInTimer || !m_pMeter) {
        restartTimer();
        return;
    }
    m_bInTimer = true;
    // The module writes its reading without claiming the id: the answer is
    // not looked at. A module gone from the chain is not asked and reads as
    // inactive.
    float gainChangeDb = 0.0f;
    getParameterFloat(compressor_simpleIds::kGainReduction, gainChangeDb);
    // At -12 dB the meter gets -12 / -24 = 0.5; a reading left at 0 shows it empty.
    m_pMeter->setValue(meterValue(gainChangeDb, moduleIsActive()));
    m_pMeter->Update();
    restartTimer();
    m_bInTimer = false;
}
