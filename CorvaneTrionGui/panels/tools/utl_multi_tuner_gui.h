// The six-string tuner's panel: per string a strobe, a cents read-out and the
// target note's name with a semitone down and up; the reference A, mute and
// noise as on the tuner's panel. A one-shot display timer, armed again at
// the end of every tick (1000 ms while the module is inactive).
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"
#include "CorvaneTrionGui/panels/tools/utl_tuner_gui.h"

#include <wx/timer.h>

#include <cstdint>
#include <memory>

class qvxBitmap;
class qvxControl;
class qvxPushButton;
class qvxStaticBitmap;
class qvxStaticText;
class wxScrollEvent;

// A string's cents text: "(%d)" of the deviation truncated toward zero, empty
// below a brightness of 0.25.
wxString qvxStringCentsText(float cents, float brightness);
// Bar brightness of a string's clarity: 0.03 per unit, at most 1.
float qvxStringBrightness(float clarity);

class utl_multi_tuner_gui : public qvxPanelFrame {
public:
    static constexpr int kTimerId = 99;
    static constexpr int kStrings = 6;
    // The arrows keep the target among the table's notes; 96, "-", is only
    // ever stored, never stepped to.
    static constexpr int32_t kLowestNote = 0;
    static constexpr int32_t kHighestNote = 95;

    utl_multi_tuner_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                        const wxPoint& position);
    ~utl_multi_tuner_gui() override;

    int getButtonFlags() override { return QVX_TOOL_BUTTON_FLAGS; }
    wxString getBackgroundName() override { return "utl_multi_tuner_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnTimerDisplay(wxTimerEvent& event);
    void OnKnobA(wxScrollEvent& event);
    void OnButtonSilence(wxCommandEvent& event);
    void OnButtonNoise(wxCommandEvent& event);
    void OnButtonUp1(wxCommandEvent& event);
    void OnButtonDown1(wxCommandEvent& event);
    void OnButtonUp2(wxCommandEvent& event);
    void OnButtonDown2(wxCommandEvent& event);
    void OnButtonUp3(wxCommandEvent& event);
    void OnButtonDown3(wxCommandEvent& event);
    void OnButtonUp4(wxCommandEvent& event);
    void OnButtonDown4(wxCommandEvent& event);
    void OnButtonUp5(wxCommandEvent& event);
    void OnButtonDown5(wxCommandEvent& event);
    void OnButtonUp6(wxCommandEvent& event);
    void OnButtonDown6(wxCommandEvent& event);

    void displayTick();

    wxTimer* m_pTimer = nullptr;                               // owned; null until the controls exist
    qvxStaticBitmap* m_pStrobe[kStrings] = {};                 // strings 1..6
    std::unique_ptr<qvxBitmap> m_pStrobeBackground[kStrings];  // their skin pictures
    qvxControl* m_pA = nullptr;
    qvxPushButton* m_pSilence = nullptr;
    qvxStaticText* m_pSayCents[kStrings] = {};
    float m_fStrobeOffset[kStrings] = {};  // phase of each string's bars, pixels

private:
    // String n of 1..6 one semitone up (+1) or down (-1).
    void step(int n, int32_t by);

    wxDECLARE_EVENT_TABLE();
};
