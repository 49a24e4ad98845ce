// What every skinned control's XRC handler shares: how a property's text is
// read. Numbers are read as the C library reads them in the "C" locale, so a
// skin says "0.5" whatever the user's locale; text that does not start with
// a number reads as 0. A bool is true only for "1". Each control's handler
// applies its own properties, in its own table order, and only those that
// the node has, so an absent property keeps the control's default.
#pragma once

#include <wx/xrc/xmlres.h>

class qvxSkinXmlHandler : public wxXmlResourceHandler {
public:
    qvxSkinXmlHandler();

    // Leading decimal number of a text, C locale; 0 when there is none.
    // Kept within float range, non-finite numbers read as 0.
    static float parseNumber(const wxString& text);
    // Leading whole number of a text; 0 when there is none.
    static long parseInteger(const wxString& text);
    // The node's text with the toolkit's escapes (\n, \t, \\); a lone
    // trailing backslash stays, as in a skin folder "skins\amp\".
    static wxString unescape(const wxString& raw);

protected:
    float number(const wxString& key);
    long integer(const wxString& key);
    bool flag(const wxString& key);
    wxString text(const wxString& key);
};
