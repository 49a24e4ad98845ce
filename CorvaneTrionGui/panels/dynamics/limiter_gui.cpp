/*
 * Passes three knob values between the panel and the limiter module. The meter is left to
 * qvxGainMeterPanel, whose timer and tick handler do the polling.
 */
#include "CorvaneTrionGui/panels/dynamics/limiter_gui.h"

#include "CorvaneTrion/params/ids/limiterIds.h"
#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

// The base reads its meter from one fixed id; a limiter with another id for its reading must fail
// to compile rather than show a wrong value.
static_assert(limiterIds::kGainReduction == qvxGainMeterPanel::kReadingId);

// Chaining to qvxGainMeterPanel keeps its timer entry in reach, so the meter ticks.
wxBEGIN_EVENT_TABLE(limiter_gui, qvxGainMeterPanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_THRESHOLD"), limiter_gui::OnKnobThreshold)
    EVT_COMMAND_SCROLL(XRCID("IDS_ATTACK_MS"), limiter_gui::OnKnobAttackMs)
    EVT_COMMAND_SCROLL(XRCID("IDS_VOLUME"), limiter_gui::OnKnobVolume)
wxEND_EVENT_TABLE()

bool limiter_gui::OnCreatePanelAndControls()
{
    const bool loaded = loadFace("IDS_LIMITER_GUI");
    m_pThreshold = lookUp<qvxControl>("IDS_THRESHOLD");
    m_pAttackMs = lookUp<qvxControl>("IDS_ATTACK_MS");
    m_pVolume = lookUp<qvxControl>("IDS_VOLUME");
    // Ticks skip the reading until this has found the meter.
    lookUpMeter();
    return loaded;
}

void limiter_gui::OnReflectPresetOnGUI()
{
    float value = 0.0f;
    showFloat(m_pThreshold, limiterIds::kThreshold, value);
    showFloat(m_pAttackMs, limiterIds::kAttack, value);
    showFloat(m_pVolume, limiterIds::kOutputLevel, value);
}

void limiter_gui::OnKnobThreshold(wxScrollEvent&)
{
    sendKnob(m_pThreshold, limiterIds::kThreshold);
}

void limiter_gui::OnKnobAttackMs(wxScrollEvent&)
{
    sendKnob(m_pAttackMs, limiterIds::kAttack);
}

void limiter_gui::OnKnobVolume(wxScrollEvent&)
{
    sendKnob(m_pVolume, limiterIds::kOutputLevel);
}
