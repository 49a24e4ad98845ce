// The skinned linear fader: a handle image travelling along a track over the
// panel background, with an optional label and value read-out. Its images
// are "slider_<Type>_top.png" and "slider_<Type>_bottom.png" ("_h_" for the
// horizontal one) in the skin folder; the handle shows the top image at the
// top (or right) end, the bottom one at the other, and a blend between.
// Dragging sends wxEVT_SCROLL_THUMBTRACK with the value truncated.
#pragma once

#include "widgets/controls/qvxControl.h"

#include <wx/xrc/xmlres.h>

class qvxSlider : public qvxControl {
public:
    qvxSlider();
    qvxSlider(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
              const wxString& name = "control");
    ~qvxSlider() override;

    void setVertical(bool vertical);
    void setLabel(const wxString& label) { Label = label; }

    // Geometry of the current size and images.
    void layout();
    int travel() const;
    int fractionToPixel(float f) const;
    float pixelToFraction(int a) const;
    wxRect handleRect(int centre) const;
    float curve(float p) const;
    float inverseCurve(float f) const;
    const wxRect& track() const { return m_track; }

    void OnPaintControl(wxDC&) override {}
    void OnLDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent&) override {}
    void OnMotionControl(wxMouseEvent& event) override;
    void applyHSLModifiers() override;
    bool loadBitmaps() override;
    bool releaseBitmaps() override;
    bool OnDoComposeBitmap() override;
    void sendValueEvent() override;

    wxRect m_track;                  // where the handle moves, recomputed at every composition
    qvxBitmap* m_pTopImage = nullptr;      // owned; handle at the top (right) end
    qvxBitmap* m_pBottomImage = nullptr;   // owned; handle at the bottom (left) end
    int32_t m_imageWidth = 0, m_imageHeight = 0;   // size of the top image; 0 when it did not load
    wxString Label;                  // drawn beside the track; empty: no label and no read-out
    int32_t m_grabOffset = 0;        // pointer minus handle centre at the last grab
    bool IsVertical = true;
    wxPoint m_pressPoint{0, 0};      // pointer at the last press

protected:
    wxSize DoGetBestSize() const override;

private:
    void resetSlider();
    void ensureAlpha(qvxBitmap* image);
    wxScrollEvent valueEvent(float v);

    wxDECLARE_DYNAMIC_CLASS(qvxSlider);
};

class qvxSliderXmlHandler : public wxXmlResourceHandler {
public:
    qvxSliderXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    // A decimal number of the node's key; 0 when absent or not a number.
    float number(const wxString& key);
    wxString text(const wxString& key);

    wxDECLARE_DYNAMIC_CLASS(qvxSliderXmlHandler);
};
