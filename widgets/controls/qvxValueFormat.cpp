/*
 * Walks the format byte by byte, copies plain text and rebuilds each conversion from the flags,
 * width, precision and letter it has read, so snprintf gets a specification made here. The letter
 * decides whether the unit, an integer or a double is passed with it. For example, "%.2f %s" with
 * 2.5 and "ms" gives "2.50 ms".
 */
#include "widgets/controls/qvxValueFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kMaxField = 64;

// Reads a decimal field of at most kMaxField; returns -1 when absent.
int readField(const std::string& f, size_t& i)
{
    if (i >= f.size() || f[i] < '0' || f[i] > '9')
        return -1;
    // The cap inside the loop keeps a long run of digits from overflowing while all of it is still
    // consumed. "%500d" reaches 500 here and is returned as 64.
    long v = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        v = std::min<long>(v * 10 + (f[i] - '0'), 100000);
        ++i;
    }
    return int(std::min<long>(v, kMaxField));
}

}  // namespace

wxString qvxFormatValue(const wxString& format, double value, const wxString& unit)
{
    const std::string f = format.utf8_string();
    const std::string u = unit.utf8_string();
    std::string out;
    // Set by the first numeric conversion; later ones then print nothing, so "%d/%d" with 7 gives
    // "7/".
    bool valueUsed = false;
    for (size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            out += f[i++];
            continue;
        }
        const size_t start = i++;
        if (i < f.size() && f[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string flags;
        while (i < f.size() && std::string("-+ #0").find(f[i]) != std::string::npos)
            flags += f[i++];
        bool star = false;
        if (i < f.size() && f[i] == '*') {
            star = true;
            ++i;
        }
        const int width = readField(f, i);
        int precision = -1;
        if (i < f.size() && f[i] == '.') {
            ++i;
            if (i < f.size() && f[i] == '*') {
                star = true;
                ++i;
            }
            precision = std::max(readField(f, i), 0);
        }
        while (i < f.size() && std::string("hlLqjzt").find(f[i]) != std::string::npos)
            ++i;   // length modifiers: the argument is ours, so they are not needed
        if (i >= f.size()) {
            out.append(f, start, std::string::npos);   // a lone trailing '%' stays text
            break;
        }
        const char conv = f[i++];
        std::string spec = "%" + flags;
        if (width >= 0)
            spec += std::to_string(width);
        if (precision >= 0)
            spec += "." + std::to_string(precision);
        char buf[256];
        // The letter is already consumed, but the value is not yet marked as used: "%*d%d" with 5
        // gives "5".
        if (star)
            continue;
        if (conv == 's') {
            spec += 's';
            std::snprintf(buf, sizeof buf, spec.c_str(), u.c_str());
            // Without a width or precision the unit is appended directly, so the buffer size
            // cannot shorten it.
            out += width >= 0 || precision >= 0 ? std::string(buf) : u;
        } else if (std::string("diouxXc").find(conv) != std::string::npos) {
            if (valueUsed)
                continue;
            valueUsed = true;
            // 9.2e18 lies just inside the range of long long, which keeps the casts below defined.
            // NaN and infinities become 0, and 3.7 becomes 3.
            const double v = std::isfinite(value) ? std::clamp(std::trunc(value), -9.2e18, 9.2e18) : 0.0;
            if (conv == 'c')
                continue;
            spec += "ll";
            spec += conv == 'i' ? 'd' : conv;
            // Unsigned conversions go through long long first, since casting a negative double
            // straight to unsigned is undefined.
            if (conv == 'd' || conv == 'i')
                std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<long long>(v));
            else
                std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<unsigned long long>(static_cast<long long>(v)));
            out += buf;
        } else if (std::string("eEfFgGaA").find(conv) != std::string::npos) {
            if (valueUsed)
                continue;
            valueUsed = true;
            spec += conv;
            std::snprintf(buf, sizeof buf, spec.c_str(), value);
            out += buf;
        }
        // Any other conversion ("%n", "%p", unknown letters) is dropped.
    }
    return wxString::FromUTF8(out.c_str());
}
