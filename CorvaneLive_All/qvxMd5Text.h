// The MD5 digest of a text as 32 lower-case hexadecimal digits, the form
// md5sum prints.
#pragma once

#include <string>

std::string qvxMd5Text(const std::string& text);
