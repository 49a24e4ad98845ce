// Probe files in the simulator's export layout, written from closed forms,
// and small helpers for the developer tools' tests.
#pragma once

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devtools/qvxProbeFile.h"
#include "tests/support/qvxTestSupport.h"

namespace devtoolsTest {

// One export line: frequency, a tab, "(<level>dB,<phase>°)".
inline std::string exportLine(double hz, double db, double degrees)
{
    char line[160];
    std::snprintf(line, sizeof line, "%.14e\t(%.14edB,%.14e\xb0)", hz, db, degrees);
    return line;
}

// n points spaced logarithmically from f0 to f1 of the response h (complex, of Hz).
inline std::string exportRun(int n, double f0, double f1, const std::function<std::complex<double>(double)>& h,
                             const std::string& end = "\n")
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        const double f = f0 * std::pow(f1 / f0, double(i) / double(n - 1));
        const std::complex<double> v = h(f);
        text += exportLine(f, 20.0 * std::log10(std::abs(v)), std::arg(v) * 180.0 / M_PI) + end;
    }
    return text;
}

struct ReadCurves {
    std::vector<std::unique_ptr<qvxProbeCurve>> curves;
    explicit ReadCurves(const std::string& path)
    {
        qvxReadProbeFile(path, [this](qvxProbeCurve* c) { curves.emplace_back(c); });
    }
};

}  // namespace devtoolsTest
