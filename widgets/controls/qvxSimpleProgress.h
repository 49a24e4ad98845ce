// The skinned bar display (level meters, gain reduction): the value cuts
// two pictures of one size, "min" and "max", at a point that follows it,
// the one line at the cut blended by the fraction it covers. The pictures'
// shape sets the direction: wider than high runs left to right, higher
// than wide bottom to top, square pictures cross-fade.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxSkinXmlHandler.h"

#include <memory>

class qvxSimpleProgress : public qvxControl {
public:
    qvxSimpleProgress() = default;
    qvxSimpleProgress(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0,
                      const wxValidator& validator = wxDefaultValidator, const wxString& name = "control");

    // The cut for a position: lines before s show the first picture, line s
    // mixes the first by f, lines after it show the second.
    static void cut(float pos, int length, int* s, float* f);

    bool loadBitmaps() override;
    bool OnDoComposeBitmap() override;

    std::unique_ptr<qvxBitmap> m_pMin;   // "progress_min"
    std::unique_ptr<qvxBitmap> m_pMax;   // "progress_max"
    int32_t m_pictureWidth = 0, m_pictureHeight = 0;
    int32_t m_length = 1;                // the longer side
    bool m_vertical = false;
    bool m_square = false;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxSimpleProgress);
};

class qvxSimpleProgressXmlHandler : public qvxSkinXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxSimpleProgressXmlHandler);
};
