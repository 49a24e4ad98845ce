// Probe files: the text export of a circuit simulator's AC analysis of one
// trace (frequency, then the level in dB inside parentheses), possibly with
// several runs of a stepped analysis, each announced by a step line. Every
// maximal run of data lines becomes one probe curve.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dsp/measure/qvxBodeFlogger.h"

struct qvxProbeCurve {
    static constexpr int32_t CAPACITY = 2000;     // points a curve holds at most
    static constexpr int32_t MAX_CURVES = 1024;   // curves one file gives at most

    // Room for CAPACITY points, for curves filled by hand.
    qvxProbeCurve() : qvxProbeCurve(CAPACITY) {}
    // Room for points (0 .. CAPACITY) points.
    explicit qvxProbeCurve(int32_t points)
    {
        frequencies.resize(points < 0 ? 0 : (points > CAPACITY ? CAPACITY : points));
        levels.resize(frequencies.count);
    }

    qvxAlignedDoubles frequencies;   // Hz, in file order; the first count entries used
    qvxAlignedDoubles levels;        // dB, same index
    std::string name;                // text in the "Probe 2 (LTSpice)" chooser
    int32_t count = 0;               // points stored
};

// The leading decimal number of text as strtod reads it in the C locale
// (white space skipped, sign, digits, point, exponent), 0 when the text does
// not begin with one; inf, nan, hexadecimal forms and numbers too large for
// a double are not numbers.
double qvxLeadingNumber(const char* text);

// Reads the probe file at path. Each curve is made once its run has been
// read, with room for just its points, and handed to added (which takes
// ownership). Points past a curve's capacity are dropped, with one log line
// per run, and so are the runs past MAX_CURVES, with one log line. A file
// that cannot be read adds nothing.
void qvxReadProbeFile(const std::string& path, const std::function<void(qvxProbeCurve*)>& added);
