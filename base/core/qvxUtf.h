// Conversions between UTF-8 (our text in memory) and code points. Bytes that
// are no valid UTF-8 become U+FFFD, so a damaged text never stops a reader.
#pragma once

#include <string>

constexpr char32_t QVX_REPLACEMENT_CHARACTER = 0xfffd;

std::u32string qvxUtf8ToUtf32(const std::string& text);
// Surrogates and values above U+10FFFF become U+FFFD.
std::string qvxUtf32ToUtf8(const std::u32string& text);
void qvxAppendUtf8(std::string& out, char32_t c);
