// The panel of the four-band noise gate: range, custom frequency, learn,
// per band a threshold (and for bands 2 to 4 a depth), and per band a meter
// of how far its gate is closed, read on the panel's timer every 100 ms.
//
// Learn is a sticky button: pressed, it tells the module to learn its
// thresholds, and the next tick shows what was learnt, which also releases
// it (the module reads learn back as off). The button shows the press at
// once but posts its click for later, so a tick between the two must leave
// it pressed: released there, the click would send "off" and nothing would
// be learnt.
//
// Moving the frequency lets the module play the custom band alone for two
// seconds; meanwhile every other control is greyed.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;
class wxTimer;
class wxTimerEvent;

class fx_noisegate_gui : public qvxPanelFrame {
public:
    static constexpr int kTimerId = 100;

    fx_noisegate_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position);
    ~fx_noisegate_gui() override;

    wxString getBackgroundName() override { return "fx_noisegate_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobRange(wxScrollEvent& event);
    void OnKnobThreshold1(wxScrollEvent& event);
    void OnKnobThreshold2(wxScrollEvent& event);
    void OnKnobThreshold3(wxScrollEvent& event);
    void OnKnobThreshold4(wxScrollEvent& event);
    void OnKnobFreq(wxScrollEvent& event);
    void OnButtonLearn(wxCommandEvent& event);
    void OnKnobDb2(wxScrollEvent& event);
    void OnKnobDb3(wxScrollEvent& event);
    void OnKnobDb4(wxScrollEvent& event);
    void OnTimerMeters(wxTimerEvent& event);

private:
    void restartTimer();

    bool m_bInTimer = false;      // a tick is updating
    wxTimer* m_pTimer = nullptr;  // owned; one shot at a time, restarted by each tick
    qvxControl* m_pRange = nullptr;
    qvxControl* m_pFreq = nullptr;
    qvxPushButton* m_pLearn = nullptr;
    bool m_bLearnSent = false;         // the press the learn button shows has reached the module
    qvxControl* m_pLevel[4] = {};      // bands 1 to 4; null until the face is loaded
    qvxControl* m_pThreshold[4] = {};  // bands 1 to 4
    qvxControl* m_pDb[3] = {};         // bands 2 to 4

    wxDECLARE_EVENT_TABLE();
};
