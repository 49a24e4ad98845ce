// The Rostan channels' sections that the preamp and the whole amplifier
// share, designed from their corners and parts: what both channels pass
// after their own sections, the normal channel's volume and the gain
// channel's pre-gain pot.
#pragma once

#include <cmath>

#include "tests/CorvaneTrion/modules/preamps/tolvikFixedFilters.h"

namespace tolvikFixedFilters {

// What both channels share after their own sections: the dry path, the mix
// shelves and the shelf after V1B.
inline Complex sharedSections(double f, double fs)
{
    return highShelfM(1000, -1.0, fs, 0.3).at(f, fs) * highShelfM(6500, -1.6, fs).at(f, fs) *
           highShelf1(2200, -1.75, fs).at(f, fs) * lowShelfM(5000, -10, fs).at(f, fs) *
           lowShelfM(550, -1.4, fs).at(f, fs) * lowShelfM(15, 5, fs).at(f, fs) *
           lowShelfM(300, -0.7, fs).at(f, fs);
}

// The normal channel's volume: a 250 k pot (0.3 taper) whose lower leg the
// next grid's 370 k loads, after 680 k in series; the divider's depth is a
// low shelf whose corner moves with the pot, 450 Hz + 520 Hz x position.
inline Complex normalVolume(double knob, double f, double fs)
{
    const double p = logTaper(knob / 10, 0.3);
    const double loaded = parallel(250000 * p, 370000);
    const double k = loaded / (loaded + 680000 + 250000 * (1 - p));
    return p * lowShelfM(450 + 520 * p, kDbDivisor * std::log(k), fs).at(f, fs);
}

// The gain channel's pre-gain pot: 1 M (0.05 taper) loaded by 2.2 M; the
// source resistance it leaves the next grid, against 470 pF, is a low pass.
inline Complex preGain(double knob, double f, double fs)
{
    const double p = logTaper(knob / 10, 0.05);
    const double upper = 1e6 * (1 - p);
    const double loaded = parallel(1e6 * p, 2.2e6);
    const double source = parallel(upper, loaded);
    return lowPass1(1 / (kTwoPi * source * 4.7e-10), fs, loaded / (upper + loaded)).at(f, fs);
}

}  // namespace tolvikFixedFilters
