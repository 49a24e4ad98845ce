#include "widgets/bitmaps/qvxFontBunch.h"

#include <wx/fontenum.h>
#include <wx/settings.h>

qvxFontBunch::qvxFontBunch(const wxString& faceName) : m_faceName(faceName)
{
    // GTK answers any name it was given, so availability is asked of the
    // system's list of faces.
    const wxFont test(12, m_family, m_style, m_weight, false, faceName);
    if (!test.IsOk() || faceName.empty() || test.GetFaceName().CmpNoCase(faceName) != 0 ||
        !wxFontEnumerator::IsValidFacename(faceName)) {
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
    // The toolkit has no font of 0 pixels.
    if (height <= 0 || height >= kHeights)
        return nullptr;
    std::unique_ptr<wxFont>& entry = m_fonts[height][bold ? 1 : 0];
    if (!entry) {
        // Not bold is the regular face: where a family has a light face
        // (DejaVu has ExtraLight), asking for light would give hairlines at
        // the 10 to 14 pixels skins use.
        entry = std::make_unique<wxFont>(wxSize(0, height), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                                         bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, false, m_faceName,
                                         wxFONTENCODING_DEFAULT);
    }
    return entry.get();
}
