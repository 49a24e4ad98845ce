// The level meters' panels, one design for utl_levels and its stereo form
// utl_stereo_levels: two meters polled every 100 ms, the output gain (one
// per channel on the stereo panel) and Learn, which for about five seconds
// keeps setting the gain so that the largest input sample since the press
// comes out at 0 dB.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <wx/timer.h>

#include <cstdint>

class qvxControl;
class qvxPushButton;
class wxScrollEvent;

// Held maxima at or below this are silence to Learn.
constexpr float kLearnFloorDb = -192.0f;
// The gain that brings a held maximum (dB) to 0 dB, within -32..32 dB; false
// while the maximum reads silence, when there is nothing to learn from.
bool qvxLearnedGain(float heldMaximumDb, float* gainDb);

// What both level panels share; each sets its resource and background.
class qvxLevelsPanel : public qvxPanelFrame {
public:
    static constexpr int kTimerId = 100;
    static constexpr int kTimerInterval = 100;  // ms, repeating
    static constexpr int32_t kLearnTicks = 50;  // about five seconds

    qvxLevelsPanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position,
                   bool stereo);
    ~qvxLevelsPanel() override;

    int getButtonFlags() override { return 40; }
    void OnReflectPresetOnGUI() override;

    void OnTimerLevels(wxTimerEvent& event);
    void OnButtonLearn(wxCommandEvent& event);
    void OnKnobLevelAdjust(wxScrollEvent& event);
    void OnKnobLevelAdjust2(wxScrollEvent& event);

    // One meter tick, as the timer runs it.
    void levelsTick();

    qvxControl* m_pLeft = nullptr;          // meter of 129
    qvxControl* m_pRight = nullptr;         // meter of 130
    qvxControl* m_pLevelAdjust = nullptr;   // gain 28
    qvxControl* m_pLevelAdjust2 = nullptr;  // gain 229; stereo panel only
    wxTimer* m_pTimer = nullptr;            // owned; null until the controls exist
    int32_t m_iLearnCountdown = -1;         // ticks of learning left; below 0 idle
    qvxPushButton* m_pLearn = nullptr;

protected:
    bool createControls(const char* resourceId, const char* sourceName);

private:
    void stopLearning();
    void learnStep();

    bool m_stereo;  // two gains, each learning from its own channel

    wxDECLARE_EVENT_TABLE();
};

class utl_levels_gui : public qvxLevelsPanel {
public:
    utl_levels_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position)
        : qvxLevelsPanel(parent, module, engine, position, false)
    {
    }
    wxString getBackgroundName() override { return "utl_levels_background.jpg"; }
    bool OnCreatePanelAndControls() override { return createControls("IDS_UTL_LEVELS_GUI", "utl_levels_gui"); }
};
