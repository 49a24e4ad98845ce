// A knob whose face is a frame of a pre-rendered film strip: a tall skin
// image of frames stacked top to bottom, one per position, the two frames
// next to the value cross-faded. Under the frames it may lay a decoration
// (a scale or collar, the "_b" image) and it may carry text labels rendered
// into its picture at twice the size and halved, so they are anti-aliased
// on any background. Decoration and label text darken towards the panel's
// edges by the depth factor; the frames never do. Mouse, timer, values and
// reports are the knob's.
//
// qvxFilmStripControl (one label, top or bottom) and qvxFilmStripControl2
// (a top and a bottom label with offsets, frames sized by the decoration)
// are this one implementation under two skin class names.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxKnob.h"

#include <memory>

class qvxFilmStripKnob : public qvxKnob {
public:
    static constexpr int kMinLabelSize = 4;
    static constexpr int kMaxLabelSize = 63;   // 2 x 63 is the font cache's top height

    qvxFilmStripKnob() = default;
    qvxFilmStripKnob(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0,
                     const wxValidator& validator = wxDefaultValidator, const wxString& name = "control");
    ~qvxFilmStripKnob() override;

    void setTopLabel(const wxString& text);
    void setBottomLabel(const wxString& text);
    // Kept within 4..63 so the nine font heights stay in the font cache.
    void setLabelSize(int size);
    void setColorDepthEffect(float effect);
    // 1 in the middle of the panel, 1 - effect at either edge.
    float depthFactor() const;
    // The strip position shown, 0..1 along the frames, before the curve.
    float shownPosition() const;
    // Frames A and B and A's weight for a curve position.
    void framesAt(float d, int* a, int* b, float* weight) const;

    void invalidateLabel() override { m_labelDirty = true; }
    bool loadBitmaps() override;
    bool OnDoComposeBitmap() override;

    qvxBitmap* m_pFilmStrip = nullptr;                 // from the shared-bitmap table; one reference held
    std::shared_ptr<qvxBitmap> m_pTopLabelBitmap;      // background under the top label with its text
    std::shared_ptr<qvxBitmap> m_pBottomLabelBitmap;   // the same for the bottom label
    std::shared_ptr<qvxBitmap> m_pDecoration;          // the decoration as drawn at this place
    std::unique_ptr<qvxBitmap> m_pPristineDecoration;  // as loaded: darkening starts from it each time
    int32_t m_frameCount = 0;                          // whole frames in the strip
    wxString m_topLabelText, m_bottomLabelText;        // empty: no label
    int32_t m_labelSize = 10;                          // label height, pixels
    bool m_labelDirty = true;                          // render the labels at the next composition
    int32_t m_alternativeDecorationType = -1;          // family name source; negative: Type
    float m_colorDepthEffect = 0.0f;                   // 0..1
    int32_t m_internalYOffset = 0;                     // of the decoration and the frames
    int32_t m_topLabelOffsetY = 0;                     // top edge of the top label
    int32_t m_bottomLabelOffsetY = 0;                  // added to the bottom label's place
    bool m_frameFromDecoration = false;                // frames take the decoration's size

protected:
    std::shared_ptr<qvxBitmap> renderLabel(const wxString& text, int y);
    void darkenDecoration();
    wxString skinFile(const wxString& name) const;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxFilmStripKnob);
};

class qvxFilmStripControl : public qvxFilmStripKnob {
public:
    using qvxFilmStripKnob::qvxFilmStripKnob;
    qvxFilmStripControl() = default;
    // One label, at the bottom unless placed at the top.
    void setLabel(const wxString& text);
    void setLabelAtTop(bool top);

    wxString m_labelText;
    bool m_labelAtBottom = true;

private:
    void placeLabel();
    wxDECLARE_DYNAMIC_CLASS(qvxFilmStripControl);
};

class qvxFilmStripControl2 : public qvxFilmStripKnob {
public:
    qvxFilmStripControl2() { m_frameFromDecoration = true; }
    qvxFilmStripControl2(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = 0,
                         const wxValidator& validator = wxDefaultValidator, const wxString& name = "control")
        : qvxFilmStripKnob(parent, id, pos, size, style, validator, name)
    {
        m_frameFromDecoration = true;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(qvxFilmStripControl2);
};

// What both film-strip skin classes read: the knob's values, its images and
// its reports, before each reads its labels; and the window's set-up after.
class qvxFilmStripXmlHandler : public qvxSkinXmlHandler {
protected:
    void readKnobParams(qvxFilmStripKnob* strip);
    wxObject* finish(qvxFilmStripKnob* strip);
};

class qvxFilmStripControlXmlHandler : public qvxFilmStripXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxFilmStripControlXmlHandler);
};

class qvxFilmStripControl2XmlHandler : public qvxFilmStripXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxFilmStripControl2XmlHandler);
};
