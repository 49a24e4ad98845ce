// A program change as a listener hears it: the output's level in windows of
// 1 ms from the change on, against the new program's own steady level.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

struct qvxProgramHole {
    int under = 0;        // windows more than 20 dB under the steady level
    int within = 0;       // from this window on, all within 1 dB of it
    double steadyDb = 0;  // the new program's level, dB of full scale
};

// meanSquares: one per window from the change; the new program's steady
// level is the mean of those from `steadyFrom` on, the hole sought before.
inline qvxProgramHole qvxHoleOf(const std::vector<double>& meanSquares, size_t steadyFrom)
{
    qvxProgramHole hole;
    const auto dB = [](double meanSquare) { return 10.0 * std::log10(std::max(meanSquare, 1e-30)); };
    double steady = 0.0;
    for (size_t w = steadyFrom; w < meanSquares.size(); ++w)
        steady += meanSquares[w] / double(meanSquares.size() - steadyFrom);
    hole.steadyDb = dB(steady);
    for (size_t w = 0; w < std::min(steadyFrom, meanSquares.size()); ++w) {
        const double level = dB(meanSquares[w]);
        hole.under += level < hole.steadyDb - 20.0;
        if (std::fabs(level - hole.steadyDb) > 1.0)
            hole.within = int(w) + 1;
    }
    return hole;
}
