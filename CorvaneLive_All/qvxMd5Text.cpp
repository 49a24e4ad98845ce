/*
 * Hashes the text's bytes with the system's MD5 routines and spells the digest as text.
 */
#include "CorvaneLive_All/qvxMd5Text.h"

#include <sys/types.h>

#include <md5.h>

std::string qvxMd5Text(const std::string& text)
{
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &context);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        // High nibble first: 0x3A gives '3', then 'a'.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}
