// The filter settings whose source text the tests compile: values that the
// text's decimals carry exactly, so the compiled filters and the preview
// filters get the same coefficients.
#pragma once

#include <vector>

#include "devtools/qvxFilterCode.h"

namespace devtoolsTest {

inline qvxBodeSettings oneShotSettings()
{
    qvxBodeSettings s;
    s.type[0] = QVX_BODE_LOWSHELF_M;
    s.frequency[0] = 120.0f;
    s.coarseDb[0] = -4.0f;
    s.fineDb[0] = 0.5f;
    s.coarseGain = 1.0f;
    s.fineGain = -0.25f;
    s.type[1] = QVX_BODE_EQ;
    s.frequency[1] = 1000.0f;
    s.coarseDb[1] = 4.0f;
    s.fineDb[1] = 0.25f;
    s.q = 0.75f;
    s.type[2] = QVX_BODE_HIGHPASS;
    s.frequency[2] = 80.0f;
    return s;
}

// Three pot positions, 0, 0.5 and 1.
inline std::vector<qvxBodeSettings> arraySettings()
{
    std::vector<qvxBodeSettings> out;
    const float f1[] = {2000, 2500, 3000}, db1[] = {6, 3, 1.5f}, gain[] = {-2, -1.5f, -1};
    const float f2[] = {5000, 6000, 7000}, q[] = {0.75f, 1.5f, 2};
    const float f3[] = {8000, 9000, 10000};
    for (int i = 0; i < 3; ++i) {
        qvxBodeSettings s;
        s.type[0] = QVX_BODE_HIGHSHELF_M;
        s.frequency[0] = f1[i];
        s.coarseDb[0] = db1[i];
        s.coarseGain = gain[i];
        s.type[1] = QVX_BODE_LOWPASS_2ND;
        s.frequency[1] = f2[i];
        s.q = q[i];
        s.type[2] = QVX_BODE_LOWPASS;
        s.frequency[2] = f3[i];
        out.push_back(s);
    }
    return out;
}

inline std::vector<qvxPotEntry> arrayEntries()
{
    std::vector<qvxPotEntry> entries;
    const std::vector<qvxBodeSettings> s = arraySettings();
    for (size_t i = 0; i < s.size(); ++i)
        entries.push_back(qvxMakePotEntry(0.5 * double(i), s[i]));
    return entries;
}

}  // namespace devtoolsTest
