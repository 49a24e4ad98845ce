// The skinned two-state button: a pressed and a released skin image, a
// toggle ("sticky", the default) or momentary (pressed until the button-up
// or 500 ms), radio groups among the buttons of one parent, an optional
// bool of the owner that mirrors the state, and a dotted hover frame. Every
// press posts wxEVT_COMMAND_BUTTON_CLICKED with the button's id to the
// parent; owners read isPressed() in their handler.
//
// The images are decoded once; each composition recolours a fresh copy of
// them, so the hue shift never accumulates and no file is read per paint.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxSkinXmlHandler.h"

#include <memory>

class qvxPushButton : public qvxControl {
public:
    qvxPushButton();
    qvxPushButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                  const wxString& name = "control");
    ~qvxPushButton() override;

    void setPressed(bool pressed, bool simulateClick);
    void setLinkedBool(bool* variable);
    bool isPressed() const { return m_pressed; }
    // The released image with a soft shadow two pixels down and right, and
    // the pressed one with the face moved one pixel onto it.
    static void makeDropShadowPair(const qvxBitmap& released, std::unique_ptr<qvxBitmap>* on,
                                   std::unique_ptr<qvxBitmap>* off);
    // Inverts every other pixel of the rectangle's outline: a dotted frame
    // that shows on any face.
    static void invertDottedFrame(qvxBitmap& image, int width, int height);

    void OnLostFocusControl(wxFocusEvent& event) override;
    void OnLDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent& event) override;
    void OnMotionControl(wxMouseEvent& event) override;
    void OnDoubleClickControl(wxMouseEvent& event) override;
    void OnLeaveWindowControl(wxMouseEvent& event) override;
    void applyHSLModifiers() override;
    bool loadBitmaps() override;
    bool releaseBitmaps() override;
    bool OnDoComposeBitmap() override;
    void sendValueEvent() override;

    std::unique_ptr<qvxBitmap> m_pBitmapOn;    // shown while pressed, recoloured
    std::unique_ptr<qvxBitmap> m_pBitmapOff;   // shown while released, recoloured
    int32_t m_group = 0;                       // radio group; 0 or less: none
    bool m_pressed = false;
    bool m_sticky = true;                      // toggles; false: momentary
    bool m_hoveringSquare = false;             // dotted frame while the pointer is over it
    bool m_hoverSuppressed = false;            // no frame at the next composition only
    bool m_hoverShown = false;                 // the composed face carries the frame
    bool* m_pLinkedBool = nullptr;             // mirrors m_pressed; not owned

protected:
    // The state changed by the button itself: store, show, release the group.
    void changeState(bool pressed);
    void releaseGroup();
    // Hovering, not suppressed, enabled and the pointer over the face.
    bool hoverWanted() const;
    void postClick();
    wxString imagePath(const char* state) const;

    std::unique_ptr<qvxBitmap> m_pDecodedOn;    // as decoded (or made) at loading
    std::unique_ptr<qvxBitmap> m_pDecodedOff;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxPushButton);
};

class qvxPushButtonXmlHandler : public qvxSkinXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

protected:
    // The properties every push button reads, in table order.
    void readButtonProperties(qvxPushButton* button);

private:
    wxDECLARE_DYNAMIC_CLASS(qvxPushButtonXmlHandler);
};
