// Base of every skinned control. It never lets the toolkit draw: it keeps one
// composed picture of its face, rebuilds it only when something changed
// (m_dirty) and copies it to the screen when painted. It holds the value
// model (range, integer mode, mirrored ranges, number checks), the skin
// images' life cycle, mouse handling with the engine's gesture callback, the
// value tip and the right-click MIDI menu. GUI thread only; the value tip is
// one window for the whole process, guarded by its own lock.
#pragma once

#include "base/core/qvxControlCallback.h"

#include <wx/control.h>
#include <wx/timer.h>

#include <memory>

class qvxBitmap;
class qvxFontBunch;

// Held around every write into a control's linked floats when a control has
// one: the float may live in a record another thread reads (a module's
// state record while audio runs), whose owner provides the lock.
class qvxLinkedLock {
public:
    virtual ~qvxLinkedLock() = default;
    virtual void lockLinked() = 0;
    virtual void unlockLinked() = 0;
};

// Non-numbers replaced before they reach a range: denormals by 0, NaN and
// infinities by 0.5, each replacement logged as the system's line says.
float qvxCheckedNumber(float v);

class qvxControl : public wxControl {
public:
    static constexpr int kRepeatTimerId = 436;

    qvxControl();
    qvxControl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
               const wxString& name = "control");
    ~qvxControl() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = "control");

    // Range and value.
    void setMin(float v);
    void setMax(float v);
    void setValue(float v);
    float getValue() const { return fValue; }
    // Binds the control to a float outside it and shows that float: the
    // value is checked and clamped like any other and written back, and from
    // then on every value the control takes is written into it.
    void setValueFrom(float* bound);
    void setDefaultValue(float v);
    float valueToPosition(float v) const;
    float positionToValue(float p) const;
    float getPosition() const { return valueToPosition(fValue); }
    float positionToAngle(float p) const;
    // Whole numbers while INTEGER_LOCKED is set or Ctrl is held.
    bool integerMode() const;
    // fMax, or fMax + 1 in integer mode (derived controls floor values).
    float rangeTop() const;
    // The value whose position mirrors v's within the range.
    float mirrored(float v) const;

    // Skin and appearance.
    void setBitmapPath(const wxString& path);
    void setType(int type);
    void prepareBitmaps();
    void setHSLModifiers(const wxString& text);
    void setValuePrintf(const wxString& format) { ValuePrintf = format; }
    void setToolTip(const wxString& format, bool show);
    void refresh(bool now);
    void adjustBackgroundColour();
    // Mixes A and B by weight over the rectangle of the destination, A and B
    // read from their own origin; clipped to all three images.
    static void blendLayers(std::shared_ptr<qvxBitmap> destination, std::shared_ptr<qvxBitmap> a,
                     std::shared_ptr<qvxBitmap> b, int x, int y, int width, int height, float weight,
                     float opacity);

    // Mouse, tip and menu.
    void startRepeatTimer(int milliseconds);
    void showTip();
    // The text the value tip shows now.
    wxString tipText() const;
    static void destroyTipWindow();
    // The control whose tip shows now, or null.
    static qvxControl* tipOwner();
    static void setMenuControl(qvxControl* control);
    static qvxControl* takeMenuControl();
    void forwardMouseToParent(wxMouseEvent& event);

    // Hooks for derived controls.
    virtual void invalidateLabel() {}
    virtual void OnPaintControl(wxDC&) {}
    virtual void OnLostFocusControl(wxFocusEvent&) {}
    virtual void OnLDownControl(wxMouseEvent&) {}
    virtual void OnRDownControl(wxMouseEvent&) {}
    virtual void OnLUpControl(wxMouseEvent&) {}
    virtual void OnMotionControl(wxMouseEvent&) {}
    virtual void OnDoubleClickControl(wxMouseEvent&) {}
    virtual void OnLeaveWindowControl(wxMouseEvent&) {}
    virtual bool OnMouseWheelControl(wxMouseEvent&) { return false; }
    virtual bool handlesRightClick() { return false; }
    virtual void applyHSLModifiers() {}
    virtual bool loadBitmaps() { return false; }
    virtual bool releaseBitmaps() { return true; }
    virtual bool composeBackground();
    virtual bool OnDoComposeBitmap() { return true; }
    virtual void sendValueEvent() {}

    bool Enable(bool enable = true) override;
    // Composes and repaints every control inside parent: for a parent
    // enabled or disabled as a whole, which tells its children nothing.
    static void refreshWithin(wxWindow* parent);

    // The composed face (for tests and derived controls).
    std::shared_ptr<qvxBitmap> composed() const { return m_pComposed; }

    wxString BITMAP_PATH;                       // skin folder under the data folder, no trailing separator
    qvxFontBunch* m_pFontBunch = nullptr;       // fonts of the value tip; owned
    qvxControlCallback* m_pCallback = nullptr;  // the engine's gesture callback; not owned
    int32_t m_controlWidth = 0;                 // cached size; 0 until measured
    int32_t m_controlHeight = 0;
    float m_opacity = 1.0f;                     // 1 enabled, 0.33 disabled, set at each composition
    bool m_composedEnabled = true;              // whether the face was composed enabled
    bool m_dirty = true;                        // compose again at the next paint
    std::shared_ptr<qvxBitmap> m_pComposed;     // the face, the control's size
    std::shared_ptr<qvxBitmap> m_pBackgroundRelief;   // relief of the panel under the control
    qvxBitmap* const* m_ppBackgroundSource = nullptr; // the panel's background pointer; not owned
    wxString Unit;                              // unit text of read-outs
    wxString ValuePrintf;                       // format of a derived control's read-out
    float* m_pLinkedFloat = nullptr;            // receives every accepted value
    int32_t* m_pLinkedInt = nullptr;            // receives it truncated toward zero
    float* m_pLinkedValue = nullptr;            // a second float receiving it
    qvxLinkedLock* m_pLinkedLock = nullptr;     // held around the linked writes; not owned
    float m_horizontalPercent = 50.0f;          // centre in percent of the parent's width
    bool m_useBackgroundRelief = false;         // take a relief map of the panel background
    float m_reliefSaturation = 0.0f;            // makeRelief's first argument
    float m_reliefContrast = 0.5f;              // makeRelief's second argument
    float m_defaultValue = 1e20f;               // above 1e18: no default
    float fMin = 0.0f, fMax = 1.0f;             // range, fMin <= fMax once both are set
    float fValue = 0.0f;                        // current value
    int32_t Type = -1;                          // skin type; negative: no skin images
    float fLog = -1.0f;                         // curve factor; above 0 selects the log curve
    bool m_reversed = false;                    // the skin gave the range high to low
    bool m_maxGiven = false, m_minGiven = false;
    bool INTEGER_LOCKED = false;                // holds whole numbers
    std::unique_ptr<wxTimer> m_pRepeatTimer;    // one-shot repeat timer
    wxPoint m_prevMouse{0, 0}, m_lastMouse{0, 0};   // client coordinates
    bool m_mouseDown = false;                   // pressed here and not yet released
    bool m_moved = true;                        // moved since the last composition
    int32_t m_repeatDelay = 500;                // ms
    bool m_captureMouse = true;                 // capture while the button is down
    float m_hue = 0.0f, m_saturation = 0.0f, m_lightness = 0.0f;   // "HSL_MODIFIERS"
    bool m_bitmapsReady = false;                // skin images loaded; never cleared
    wxString m_toolTipFormat;                   // format of the value tip; empty: none
    bool midiAware = false;                     // offers the MIDI menu on a right click
    bool m_midiMenuAllowed = true;              // the owning panel's permission for that menu
    float MOVEMENT_WEIGHT = 0.0f;               // drag inertia of the knob

protected:
    void reset();
    void grabBackground();
    // Background bitmap of the owning panel when it is usable, else null.
    qvxBitmap* background() const;
    void release();   // a release the control synthesises

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnEnterWindow(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnLDown(wxMouseEvent& event);
    void OnLUp(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnLostFocus(wxFocusEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnTimerLButUp(wxTimerEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void DoMoveWindow(int x, int y, int width, int height) override;
    void recordMove(int x);
    wxSize DoGetBestSize() const override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxControl);
    wxDECLARE_EVENT_TABLE();
};
