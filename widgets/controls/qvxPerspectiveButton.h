// A push button drawn in perspective: its body is a view from a film strip
// chosen by the button's horizontal place in its parent (released views in
// the strip's first half, pressed views in the second, each from the left
// edge to the right edge), and its faces, stored at four times its size,
// are reduced once; the pressed face moves sideways by the same place.
// Behaviour is the push button's.
#pragma once

#include "widgets/controls/qvxPushButton.h"

class qvxPerspectiveButton : public qvxPushButton {
public:
    qvxPerspectiveButton() = default;
    qvxPerspectiveButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = 0,
                         const wxValidator& validator = wxDefaultValidator, const wxString& name = "control");
    ~qvxPerspectiveButton() override;

    // The sideways shift of the pressed face in the fourfold image; 0 for
    // a parent without width.
    int faceShift() const;
    // Body frames A and B and A's weight; false when the strip has no view
    // pair (half = 0) or the parent no width: then no body is drawn.
    bool bodyFrames(int* a, int* b, float* weight) const;
    // The face at the button's size, from a fourfold image moved by shift.
    static std::shared_ptr<qvxBitmap> reduceFace(const qvxBitmap& fourfold, int shift);

    bool loadBitmaps() override;
    bool OnDoComposeBitmap() override;

    int32_t m_shapeID = -1;                   // body strip number; -1: none
    qvxBitmap* m_pFilmStrip = nullptr;        // from the shared-bitmap table; one reference held
    std::shared_ptr<qvxBitmap> m_pFaceOn;     // pressed face at the button's size, shifted
    std::shared_ptr<qvxBitmap> m_pFaceOff;    // released face at the button's size

private:
    // The place: the button's x over the parent's width.
    float place() const;

    wxDECLARE_DYNAMIC_CLASS(qvxPerspectiveButton);
};

class qvxPerspectiveButtonXmlHandler : public qvxPushButtonXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxPerspectiveButtonXmlHandler);
};
