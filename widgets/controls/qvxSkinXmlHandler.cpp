#include "widgets/controls/qvxSkinXmlHandler.h"

#include <wx/xml/xml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

qvxSkinXmlHandler::qvxSkinXmlHandler()
{
    AddWindowStyles();
}

namespace {

// The text after leading blanks and one '+' sign, as strtod skips them.
std::string numberText(const wxString& text)
{
    std::string s(text.utf8_str());
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v'))
        ++i;
    if (i < s.size() && s[i] == '+' && i + 1 < s.size() && s[i + 1] != '-')
        ++i;
    return s.substr(i);
}

}  // namespace

float qvxSkinXmlHandler::parseNumber(const wxString& text)
{
    // from_chars never looks at the locale, unlike atof and wxString::ToDouble.
    const std::string s = numberText(text);
    double v = 0.0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond double's range: the sign decides which end it sticks to.
        return s.starts_with('-') ? -3.0e38f : 3.0e38f;
    }
    if (result.ec != std::errc() || !std::isfinite(v))
        return 0.0f;
    return float(std::clamp(v, -3.0e38, 3.0e38));
}

long qvxSkinXmlHandler::parseInteger(const wxString& text)
{
    const std::string s = numberText(text);
    long v = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    return result.ec == std::errc() ? v : 0;
}

wxString qvxSkinXmlHandler::unescape(const wxString& raw)
{
    wxString out;
    for (size_t i = 0; i < raw.length(); ++i) {
        const wxUniChar c = raw[i];
        if (c != '\\' || i + 1 == raw.length()) {
            out += c;
            continue;
        }
        const wxUniChar next = raw[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == '\\')
            out += '\\';
        else {
            out += c;
            out += next;
        }
    }
    return out;
}

float qvxSkinXmlHandler::number(const wxString& key)
{
    return parseNumber(GetParamValue(key));
}

long qvxSkinXmlHandler::integer(const wxString& key)
{
    return parseInteger(GetParamValue(key));
}

bool qvxSkinXmlHandler::flag(const wxString& key)
{
    return GetParamValue(key).Strip(wxString::both) == "1";
}

wxString qvxSkinXmlHandler::text(const wxString& key)
{
    // The toolkit's own text reader runs past the end of a text whose last
    // character is a backslash, so the escapes are read here.
    const wxXmlNode* node = GetParamNode(key);
    return unescape(node ? node->GetNodeContent() : wxString());
}
