// Fonts of one face by pixel height (0 to 127) and weight, made on first
// request and kept for the set's life. A face the system lacks is replaced by
// the default GUI font's face. GUI thread only.
#pragma once

#include <wx/font.h>
#include <wx/string.h>

#include <memory>

class qvxFontBunch {
public:
    static constexpr int kHeights = 128;

    explicit qvxFontBunch(const wxString& faceName);
    virtual ~qvxFontBunch();
    qvxFontBunch(const qvxFontBunch&) = delete;
    qvxFontBunch& operator=(const qvxFontBunch&) = delete;

    // The set's font; null for a height outside 1..127.
    wxFont* getFont(int height, bool bold);

    const wxString& getFaceName() const { return m_faceName; }
    wxFontFamily getFamily() const { return m_family; }
    wxFontStyle getStyle() const { return m_style; }
    wxFontWeight getWeight() const { return m_weight; }

private:
    std::unique_ptr<wxFont> m_fonts[kHeights][2];   // [height][bold]
    wxFontFamily m_family = wxFONTFAMILY_DEFAULT;      // of the face
    wxFontStyle m_style = wxFONTSTYLE_NORMAL;
    wxFontWeight m_weight = wxFONTWEIGHT_LIGHT;
    wxString m_faceName;                               // face of every font
};
