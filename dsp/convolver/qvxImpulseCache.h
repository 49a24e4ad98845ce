#pragma once
// Impulses read from their files and prepared for a rate, kept a while for
// the next convolver that asks for the same file at the same rate: a program
// change back to a rack whose springs read a file a moment ago, or a kind
// inserted again, neither reads nor resamples it again.
//
// An entry is known by the file's path and its bytes, read again on every
// ask (a small part of a load's work next to the resampling), so a file
// replaced or rewritten on disk is prepared afresh however quickly that
// happened. The latest entries are kept, up to kQvxImpulseCacheBytes of
// files and samples per sample type; what a convolver took stays alive while
// it is being partitioned. The calls take a mutex and allocate: preparation
// only, never the audio thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "dsp/convolver/qvxImpulsePreparation.h"

constexpr size_t kQvxImpulseCacheBytes = size_t(16) << 20;

template <typename T, int Q>
class qvxImpulseCache {
public:
    using Shared = std::shared_ptr<const qvxPreparedImpulse<T, Q>>;

    // What the file at a path is, as the cache tells files apart.
    struct FileId {
        std::string path;
        std::vector<char> bytes;
        bool known = false;  // false: not read, or too large to be kept
    };
    static FileId identify(const wxString& path);
    // The impulse kept for file at targetRate, or null when none is.
    static Shared find(const FileId& file, float targetRate);
    // prepared, read for targetRate from file (identified before the read),
    // kept for the next to ask; the oldest entries go beyond the bound.
    static void keep(const FileId& file, float targetRate, const Shared& prepared);
    // Drops every entry (tests).
    static void clear();
};

extern template class qvxImpulseCache<float, 0>;
extern template class qvxImpulseCache<double, 1>;
