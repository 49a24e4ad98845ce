/*
 * Builds the window table once and shapes signals with it. The constructor fills the table with
 * the amplitude, multiplies in the shape for the type, then derives the reciprocals and the
 * normaliser, which need the finished table. apply multiplies by that table, except for type 5,
 * which works from the signal's own end points.
 */
#include "dsp/measure/qvxAnalysisWindow.h"

#include <algorithm>
#include <cmath>

#include "base/message/qvxLog.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

qvxAnalysisWindow::qvxAnalysisWindow(int32_t n, int32_t windowType, float amplitude)
    : normaliser(1.0f), count(std::max(n, int32_t(0))), type(windowType)
{
    values.allocate(count);
    reciprocals.allocate(count);
    float* w = values.data();
    std::fill_n(w, count, amplitude);
    // N - 1 in the cosine: the window reaches 0 (Hann) at both ends.
    const double span = count > 1 ? double(count - 1) : 1.0;
    switch (type) {
    case 0:
        for (int32_t i = 0; i < count; ++i)
            w[i] = float(double(w[i]) * (0.54 - 0.46 * std::cos(kTwoPi * double(i) / span)));
        break;
    case 1:
        for (int32_t i = 0; i < count; ++i)
            w[i] = float(double(w[i]) * (0.5 - 0.5 * std::cos(kTwoPi * double(i) / span)));
        break;
    case 2:
    case 3:
        QVX_LOG(QVX_LOG_BUG, "Analysis window type %d has no shape; the window stays flat", int(type));
        break;
    case 4: {
        // The factor 5 brings the peak to about the amplitude: i / N times the exponential is
        // largest near i = 0.33 N, where it is about 0.2.
        const double c = -std::log(0.01) / (double(count) * double(count));
        for (int32_t i = 0; i < count; ++i)
            w[count - 1 - i] = float(double(w[count - 1 - i]) * std::exp(-double(i) * double(i) * c) * 5.0 *
                                     double(i) / double(count));
        break;
    }
    case 6: {
        // With N = 8 the step is 0.25 and the weights run 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25.
        const float step = 2.0f / float(count);
        float o = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            w[i] *= o;
            o += i < count / 2 ? step : -step;
        }
        break;
    }
    default:
        break;   // 5 and every other type: flat at the amplitude
    }
    double sum = 0.0;
    float* r = reciprocals.data();
    for (int32_t i = 0; i < count; ++i) {
        r[i] = w[i] == 0.0f ? 1.0f : 1.0f / w[i];
        sum += double(w[i]);
    }
    // Hann with N = 5 and amplitude 1 sums to 2 and gives 2.5. An empty window sums to 0 and keeps
    // the initial 1.
    if (sum != 0.0)
        normaliser = float(double(count) * double(amplitude) / sum);
}

qvxAnalysisWindow::~qvxAnalysisWindow()
{
    reciprocals.release();
    values.release();
}

void qvxAnalysisWindow::apply(float* x) const
{
    if (count <= 0)
        return;
    if (type == 5) {
        // Slope over N, not N - 1: the last sample keeps (x1 - x0) / N.
        const float x0 = x[0];
        // Both ends are read first, since the loop overwrites x in place.
        const float x1 = x[count - 1];
        const float slope = (x1 - x0) / float(count);
        for (int32_t i = 0; i < count; ++i)
            x[i] = x[i] - x0 - float(i) * slope;
        return;
    }
    const float* w = values.data();
    for (int32_t i = 0; i < count; ++i)
        x[i] *= w[i];
}
