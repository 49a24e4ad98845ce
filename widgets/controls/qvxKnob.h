// The rotary knob: a turning face drawn from up to six skin layers over the
// panel background. It follows the pointer's vertical movement, which a
// 10 ms timer polls while the knob moves (so it coasts after release when
// the skin gives it weight), gives tenfold finer steps with Shift, steps
// through whole numbers in integer mode and glides to its default value on
// a double click. Values reach the parent as wxEVT_SCROLL_THUMBTRACK events
// carrying the value truncated; receivers read the float from the knob.
// The film-strip controls derive from it and replace only the picture.
#pragma once

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxSkinXmlHandler.h"

#include <wx/timer.h>

#include <memory>

class qvxKnob : public qvxControl {
public:
    static constexpr int kTimerId = 100;
    static constexpr int kTickMilliseconds = 10;
    static constexpr int kNothingSent = 0x0FFFFFFF;

    qvxKnob();
    qvxKnob(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
            const wxString& name = "control");
    ~qvxKnob() override;

    // Curve units: the share of the sweep a position takes.
    float curve(float p) const;
    float inverseCurve(float x) const;
    // "MOVEMENT_WEIGHT" x gives the weight min(1.2 x, 1.05).
    void setMovementWeight(float x);
    // The value the face shows: whole numbers in integer mode.
    float shownValue() const;

    // One timer step with the pointer's screen y and the Shift key.
    void processMotion(int pointerY, bool shift);
    // What the timer does every 10 ms: poll the pointer and Shift, step,
    // and stop once the knob rests.
    void tick();
    bool isMoving() const { return m_timerRunning; }
    // Tests drive the ticks themselves: the timer is then only a flag.
    void useManualClock(bool manual);

    void OnLDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent& event) override;
    void OnMotionControl(wxMouseEvent&) override {}
    void OnDoubleClickControl(wxMouseEvent& event) override;
    void applyHSLModifiers() override;
    bool loadBitmaps() override;
    bool OnDoComposeBitmap() override;
    void sendValueEvent() override;

    std::shared_ptr<qvxBitmap> m_pBack;           // "knob_back": the fixed plate
    std::shared_ptr<qvxBitmap> m_pRotate;         // "knob_rotate": turning part at twice the size
    std::shared_ptr<qvxBitmap> m_pOverlay;        // "knob_overlay": over the turning part
    std::shared_ptr<qvxBitmap> m_pRotateShadow;   // "knob_rotateshadow": optional
    std::shared_ptr<qvxBitmap> m_pHandleMin;      // "knob_handle_min": pointer at the bottom of the range
    std::shared_ptr<qvxBitmap> m_pHandleMax;      // "knob_handle_max": pointer at the top
    int32_t m_lastSentInteger = kNothingSent;     // last whole number reported in integer mode
    wxTimer m_timer;                              // id 100; runs while the knob moves
    float m_velocity = 0.0f;                      // movement per tick, curve units
    bool m_gliding = false;                       // gliding to the default value
    float m_glideTarget = 0.0f;                   // the value the glide moves to
    int32_t m_lastMouseY = 0;                     // pointer's screen y at the previous tick

protected:
    void startTimer();
    void stopTimer();
    wxScrollEvent valueEvent(float v);
    // Loads one layer when its file exists; a file that gives no valid
    // bitmap leaves the handle empty.
    static std::shared_ptr<qvxBitmap> loadLayer(const wxString& path);
    wxString layerPath(const char* pattern) const;

    bool m_timerRunning = false;   // the timer runs, or would under a manual clock
    bool m_manualClock = false;
    bool m_layersTried = false;    // loadBitmaps ran once; layers load once

private:
    void resetKnob();
    void OnTimer(wxTimerEvent& event);

    wxDECLARE_DYNAMIC_CLASS(qvxKnob);
    wxDECLARE_EVENT_TABLE();
};

class qvxKnobXmlHandler : public qvxSkinXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxKnobXmlHandler);
};
