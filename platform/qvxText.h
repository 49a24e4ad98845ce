// Small text helpers for the ini-style files the platform layer and the core
// read (registry files, options, skins' ini files).
#pragma once

#include <string>

// The text without white space (blank, tab, CR, LF, FF, VT) at either end.
inline std::string qvxTrim(const std::string& s)
{
    const char* ws = " \t\r\n\f\v";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Equal without regard to the case of ASCII letters; other bytes compare as
// they are, so UTF-8 text is never folded halfway.
inline bool qvxEqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
