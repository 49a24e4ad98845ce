/*
 * Converts text between UTF-8 bytes and code points. Both directions share one validity test:
 * encoding swaps an invalid code point for U+FFFD, and decoding does the same for a malformed byte
 * sequence, so neither reports an error. Encoding a whole string appends its code points one at a
 * time.
 */
#include "base/core/qvxUtf.h"

namespace {

bool isValidCodePoint(char32_t c)
{
    return c < 0xd800 || (c > 0xdfff && c <= 0x10ffff);
}

}  // namespace

void qvxAppendUtf8(std::string& out, char32_t c)
{
    if (!isValidCodePoint(c))
        c = QVX_REPLACEMENT_CHARACTER;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

std::u32string qvxUtf8ToUtf32(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        int extra;
        char32_t c;
        char32_t least;
        if (b < 0x80) {
            out += char32_t(b);
            ++i;
            continue;
        } else if ((b & 0xe0) == 0xc0) {
            extra = 1, c = b & 0x1f, least = 0x80;
        } else if ((b & 0xf0) == 0xe0) {
            extra = 2, c = b & 0x0f, least = 0x800;
        } else if ((b & 0xf8) == 0xf0) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from 0xf8 up, costs one replacement
            // and one byte.
            out += QVX_REPLACEMENT_CHARACTER;
            ++i;
            continue;
        }
        size_t j = i + 1;
        for (; j < n && j <= i + size_t(extra) && (p[j] & 0xc0) == 0x80; ++j)
            c = (c << 6) | (p[j] & 0x3f);
        // Rejects truncated, overlong and out-of-range sequences: C0 80 decodes to 0, below the
        // least value 0x80 for two bytes.
        if (j != i + 1 + size_t(extra) || c < least || !isValidCodePoint(c)) {
            out += QVX_REPLACEMENT_CHARACTER;
            // Resumes at the first byte not consumed, so E2 82 41 gives one U+FFFD and then the
            // letter A.
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        out += c;
        i = j;
    }
    return out;
}

std::string qvxUtf32ToUtf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        qvxAppendUtf8(out, c);
    return out;
}
