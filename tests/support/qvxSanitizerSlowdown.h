// How many times longer a program runs under the sanitizers. A wait that
// only guards against a hang (it ends on what it waits for, never on a time)
// stretches by it, so that a sanitizer build on a busy machine, which starts
// a whole program or rebuilds a rack several times slower, is not taken for
// a hung one.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerSlowdown = 4;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
