// A small skinned display: a background image with up to eight rows of
// text and a highlight (a glass reflection) over the whole. It takes no
// input, holds no value and sends nothing; it only paints. Its first row
// reads "Welcome..." from construction.
#pragma once

#include "widgets/controls/qvxSkinXmlHandler.h"

#include <wx/control.h>

#include <memory>

class qvxBitmap;
class qvxFontBunch;

class qvxTextDisplay : public wxControl {
public:
    static constexpr int kRows = 8;

    qvxTextDisplay();
    qvxTextDisplay(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
                   const wxString& name = "control");
    ~qvxTextDisplay() override;

    void setType(int32_t type);
    // Rows 0..7; other indexes are ignored.
    void setText(const wxString& text, int row);
    // Kept within 0..8, the rows held.
    void setRowCount(int count);
    // The picture the next paint shows; null without a background image.
    const qvxBitmap* composed();

    std::unique_ptr<qvxFontBunch> m_pFontBunch;   // fonts of the rows
    std::unique_ptr<qvxBitmap> m_pComposed;       // null: compose at the next paint
    std::unique_ptr<qvxBitmap> m_pBackground;
    std::unique_ptr<qvxBitmap> m_pHighlight;      // blended over text and background
    wxString m_rows[kRows];
    wxString m_bitmapPath;                        // skin folder; empty: "resources/images"
    int32_t m_type = -1;
    int32_t m_rowCount = 1;

protected:
    wxSize DoGetBestSize() const override;

private:
    void reset();
    void compose();
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnSize(wxSizeEvent& event);

    wxDECLARE_DYNAMIC_CLASS(qvxTextDisplay);
    wxDECLARE_EVENT_TABLE();
};

class qvxTextDisplayXmlHandler : public qvxSkinXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxTextDisplayXmlHandler);
};
