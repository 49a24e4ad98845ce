#include "CorvaneTrionGui/panels/tools/utl_levels_gui.h"

#include "CorvaneTrion/params/ids/utl_levelsIds.h"
#include "CorvaneTrion/params/ids/utl_stereo_levelsIds.h"
#include "base/core/qvxSampleUtil.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/xrc/xmlres.h>

// One panel serves both meters: what they share they answer alike.
static_assert(utl_levelsIds::kOutputLevel == utl_stereo_levelsIds::kOutputLevel &&
              utl_levelsIds::kMeter1 == utl_stereo_levelsIds::kMeter1 &&
              utl_levelsIds::kMeter2 == utl_stereo_levelsIds::kMeter2 &&
              utl_levelsIds::kResetHeldMaximum == utl_stereo_levelsIds::kResetHeldMaxima &&
              utl_levelsIds::kHeldMaximum == utl_stereo_levelsIds::kHeldMaximum1);

bool qvxLearnedGain(float heldMaximumDb, float* gainDb)
{
    // Learning from silence would set +32 dB, and the first note after it
    // would come out 32 dB too loud: the gain stays until a sample has
    // arrived. Silence is a held maximum of 0 (the module's silence level)
    // or one at or below the -192 dB floor, where only the engine's
    // anti-denormal noise (about -345 dB) lives.
    if (!(heldMaximumDb > kLearnFloorDb))
        return false;
    float g = -heldMaximumDb;
    if (g >= 32.0f)
        g = 32.0f;
    if (g <= -32.0f)
        g = -32.0f;
    *gainDb = g;
    return true;
}

wxBEGIN_EVENT_TABLE(qvxLevelsPanel, qvxModulePanel)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEVEL_ADJUST"), qvxLevelsPanel::OnKnobLevelAdjust)
    EVT_COMMAND_SCROLL(XRCID("IDS_LEVEL_ADJUST2"), qvxLevelsPanel::OnKnobLevelAdjust2)
    EVT_TIMER(qvxLevelsPanel::kTimerId, qvxLevelsPanel::OnTimerLevels)
    EVT_BUTTON(XRCID("IDS_LEARN"), qvxLevelsPanel::OnButtonLearn)
wxEND_EVENT_TABLE()

qvxLevelsPanel::qvxLevelsPanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                               const wxPoint& position, bool stereo)
    : qvxPanelFrame(parent, module, engine, position),
      m_stereo(stereo)
{
}

qvxLevelsPanel::~qvxLevelsPanel()
{
    delete m_pTimer;
    m_pTimer = nullptr;
}

bool qvxLevelsPanel::createControls(const char* resourceId, const char* sourceName)
{
    const bool loaded = loadFace(resourceId);
    m_pLevelAdjust = lookUp<qvxControl>("IDS_LEVEL_ADJUST");
    if (m_stereo)
        m_pLevelAdjust2 = lookUp<qvxControl>("IDS_LEVEL_ADJUST2");
    m_pLeft = lookUp<qvxControl>("IDS_LEFT");
    m_pRight = lookUp<qvxControl>("IDS_RIGHT");
    m_pLearn = lookUp<qvxPushButton>("IDS_LEARN");
    Layout();
    m_pTimer = new wxTimer(this, kTimerId);
    if (!m_pTimer->Start(kTimerInterval, wxTIMER_CONTINUOUS) && qvxLogIsOn())
        qvxLog(sourceName, __LINE__, QVX_LOG_ERROR, "Could not start timer");
    return loaded;
}

void qvxLevelsPanel::OnReflectPresetOnGUI()
{
    float v = 0.0f;
    showFloat(m_pLevelAdjust, utl_levelsIds::kOutputLevel, v);
    if (m_stereo) {
        v = 0.0f;
        showFloat(m_pLevelAdjust2, utl_stereo_levelsIds::kOutputLevel2, v);
    }
}

void qvxLevelsPanel::OnTimerLevels(wxTimerEvent&)
{
    levelsTick();
}

void qvxLevelsPanel::levelsTick()
{
    if (!m_pLevelAdjust)
        return;
    // A skin may leave a meter out: its reading is still taken, as the
    // lock's share of a tick does not depend on the face.
    qvxControl* meters[2] = {m_pLeft, m_pRight};
    const int32_t meterIds[2] = {utl_levelsIds::kMeter1, utl_levelsIds::kMeter2};
    for (int c = 0; c < 2; ++c) {
        float db = 0.0f;
        getParameterFloat(meterIds[c], db);
        if (meters[c]) {
            meters[c]->setValue(db);
            meters[c]->Update();
        }
    }
    if (m_iLearnCountdown == 0) {
        m_iLearnCountdown = -1;
        return;
    }
    if (m_iLearnCountdown < 0) {
        // Idle: only the sign matters; kept from running down to overflow.
        m_iLearnCountdown = -1;
        return;
    }
    if (--m_iLearnCountdown == 0) {
        if (m_pLearn)
            m_pLearn->setPressed(false, false);
        return;
    }
    learnStep();
}

void qvxLevelsPanel::learnStep()
{
    float held[2] = {0.0f, 0.0f};
    getParameterFloat(utl_levelsIds::kHeldMaximum, held[0]);
    if (m_stereo)
        getParameterFloat(utl_stereo_levelsIds::kHeldMaximum2, held[1]);
    qvxControl* knobs[2] = {m_pLevelAdjust, m_pLevelAdjust2};
    const int32_t ids[2] = {utl_levelsIds::kOutputLevel, utl_stereo_levelsIds::kOutputLevel2};
    for (int c = 0; c < (m_stereo ? 2 : 1); ++c) {
        float gain = 0.0f;
        if (!qvxLearnedGain(held[c], &gain))
            continue;
        if (knobs[c])
            knobs[c]->setValue(gain);
        setParameterFloat(ids[c], gain, false);
    }
}

void qvxLevelsPanel::stopLearning()
{
    m_iLearnCountdown = -1;
    if (m_pLearn)
        m_pLearn->setPressed(false, false);
}

void qvxLevelsPanel::OnButtonLearn(wxCommandEvent&)
{
    if (m_pLearn && m_pLearn->isPressed()) {
        m_iLearnCountdown = kLearnTicks;
        setParameterBool(utl_levelsIds::kResetHeldMaximum, true, false);
    } else {
        m_iLearnCountdown = -1;
    }
}

void qvxLevelsPanel::OnKnobLevelAdjust(wxScrollEvent&)
{
    stopLearning();
    sendKnob(m_pLevelAdjust, utl_levelsIds::kOutputLevel, true);
}

void qvxLevelsPanel::OnKnobLevelAdjust2(wxScrollEvent&)
{
    stopLearning();
    sendKnob(m_pLevelAdjust2, utl_stereo_levelsIds::kOutputLevel2, true);
}
