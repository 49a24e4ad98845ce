// A skinned caption: one line of text drawn at twice the size onto the
// panel's own background and halved, so it is anti-aliased on any skin. It
// may stand in for a button: with an additional id, a click posts
// wxEVT_COMMAND_BUTTON_CLICKED with that id to the parent. It composes only
// once its text has been set.
#pragma once

#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxSkinXmlHandler.h"

class qvxStaticText : public qvxControl {
public:
    static constexpr int kMaxFontHeight = 127;   // the font cache's top height

    qvxStaticText() = default;
    qvxStaticText(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                  const wxString& name = "control");

    void setLabel(const wxString& text);
    void setAdditionalID(const wxString& name);
    void SetAdditionalID_int(int32_t id);
    // The font heights tried, largest first, for a composition of height H;
    // kept within 1..127.
    static void fontHeights(int H, int offsetY, int* first, int* last);

    void OnLostFocusControl(wxFocusEvent& event) override;
    void OnLDownControl(wxMouseEvent& event) override;
    void OnMotionControl(wxMouseEvent& event) override;
    void OnLeaveWindowControl(wxMouseEvent& event) override;
    bool OnDoComposeBitmap() override;
    void letter(qvxBitmap& composed) const;
    void drawFitted(qvxBitmap& composed) const;

    wxString m_text;
    int32_t m_additionalID = -1;       // id of the click posted; -1 or 0: none
    bool m_hoveringSquare = false;     // dotted frame while the pointer is over the text
    bool m_hoverSuppressed = false;    // no frame at the next composition only
    bool m_hoverShown = false;         // the composed picture carries the frame
    int32_t m_textOffsetX = 0;         // in pixels of the double-size image
    int32_t m_textOffsetY = 0;
    // Lettered as the panel faces are (the bitmap's glyph-strip text of this
    // pixel height, centred, at the faces' opacity), so that a label the
    // skin keeps as a control reads like the ones drawn into the face;
    // 0: the font set's text fitted to the control's height.
    int32_t m_letteringSize = 0;
    bool m_letteringBold = false;
    static constexpr float kLetteringOpacity = 0.9f;

private:
    bool hoverWanted() const;

    wxDECLARE_DYNAMIC_CLASS(qvxStaticText);
};

class qvxStaticTextXmlHandler : public qvxSkinXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxStaticTextXmlHandler);
};
