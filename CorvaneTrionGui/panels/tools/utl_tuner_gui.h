// The chromatic tuner's panel: a needle meter with a cents scale and the
// note's name, and a strobe whose bars drift as fast as the tone is off,
// both drawn into their skin pictures on a display timer; the reference A
// in whole hertz, a mute switch and a noise request.
//
// The timer is one-shot and armed again at the end of every tick (1000 ms
// while the module is inactive, 100 ms otherwise), so a slow tick delays the
// next instead of piling them up. Readings cross from the audio thread only
// through the locked getters; drawing happens outside the lock.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <wx/colour.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <string>

class qvxBitmap;
class qvxControl;
class qvxFontBunch;
class qvxPushButton;
class qvxStaticBitmap;
class wxScrollEvent;

// The header buttons of the tuners and the analyser: load, save, enable
// (and the bit the header does not test).
constexpr int32_t QVX_TOOL_BUTTON_FLAGS = 43;

// The reference A a knob shows, as a whole number whatever the knob's lock
// or the Ctrl key say.
float qvxReferenceA(const qvxControl& knob);

// The skin picture of a static bitmap; the 1 x 1 stand-in of a missing file
// is none.
const qvxBitmap* qvxSkinPicture(qvxStaticBitmap* c);

// The needle meter's geometry: the angle of a deviation in radians (0 cents
// straight up, 1.45 degrees per cent; pi taken as 3.1415) and the point at
// radius r of a W x H picture, pivot 5 pixels above the bottom's middle.
float qvxTunerAngle(float cents);
void qvxTunerPoint(int width, int height, float angle, float radius, float* x, float* y);

class utl_tuner_gui : public qvxPanelFrame {
public:
    static constexpr int kTimerId = 99;

    utl_tuner_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position);
    ~utl_tuner_gui() override;

    int getButtonFlags() override { return QVX_TOOL_BUTTON_FLAGS; }
    wxString getBackgroundName() override { return "utl_tuner_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnTimerDisplay(wxTimerEvent& event);
    void OnKnobA(wxScrollEvent& event);
    void OnButtonSilence(wxCommandEvent& event);
    void OnButtonNoise(wxCommandEvent& event);

    // One display tick, as the timer runs it.
    void displayTick();

    wxTimer* m_pTimer = nullptr;                     // owned; display timer, null until the controls exist
    qvxStaticBitmap* m_pGraph = nullptr;             // the needle meter
    qvxStaticBitmap* m_pStrobe = nullptr;            // the strobe
    std::unique_ptr<qvxBitmap> m_pGraphBackground;   // the meter's skin picture with the cents scale
    std::unique_ptr<qvxBitmap> m_pStrobeBackground;  // the strobe's skin picture
    std::unique_ptr<qvxFontBunch> m_pFonts;          // fonts of the note names
    qvxControl* m_pA = nullptr;                      // reference A
    qvxPushButton* m_pSilence = nullptr;
    qvxPushButton* m_pNoise = nullptr;
    int32_t m_iLastNote = -1;       // note index of the previous tick
    float m_fLastCents = 0.0f;      // deviation of the previous tick
    float m_fStrobeCents = 0.0f;    // deviation of the last clear reading
    float m_fLastClarity = 0.0f;    // clarity of the previous tick
    float m_fStrobeClarity = 0.0f;  // clarity of the last clear reading
    float m_fStrobeOffset = 0.0f;   // phase of the strobe bars, pixels
    float m_fNeedleCents = 0.0f;    // smoothed deviation the needle shows

private:
    void drawMeter(qvxBitmap& display, int32_t note, float cents, float clarity, float jump);
    void drawStrobe(qvxBitmap& display, int32_t note, float cents, float clarity, float jump);
    // The name of note index note, asked of the module (kPendingNote, then kNoteName).
    std::string noteName(int32_t note);

    wxDECLARE_EVENT_TABLE();
};
