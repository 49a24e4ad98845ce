/*
 * Hands out fonts of one face by pixel height and weight, building each on first request and
 * keeping it in a table for later calls.
 */
#include "primitives/qvxFontBunch/qvxFontBunch.h"

#include <wx/settings.h>

qvxFontBunch::qvxFontBunch(const wxString& faceName) : m_faceName(faceName)
{
    const wxFont test(12, m_family, m_style, m_weight, false, faceName);
    // wxFont may quietly substitute another face for a missing one, so the name it reports is
    // compared with the one asked for, ignoring case.
    if (!test.IsOk() || faceName.empty() || test.GetFaceName().CmpNoCase(faceName) != 0) {
        const wxFont fallback = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        m_faceName = fallback.GetFaceName();
        m_family = fallback.GetFamily();
        m_style = fallback.GetStyle();
        m_weight = fallback.GetWeight();
    }
}

qvxFontBunch::~qvxFontBunch() = default;

wxFont* qvxFontBunch::getFont(int height, bool bold)
{
    if (height < 0 || height >= kHeights)
        return nullptr;
    std::unique_ptr<wxFont>& entry = m_fonts[height][bold ? 1 : 0];
    if (!entry) {
        entry = std::make_unique<wxFont>(wxSize(0, height), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                                         bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_LIGHT, false, m_faceName,
                                         wxFONTENCODING_DEFAULT);
    }
    // The table keeps ownership: callers must not delete the result.
    return entry.get();
}
