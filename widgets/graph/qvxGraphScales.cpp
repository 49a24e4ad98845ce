// The graph's arithmetic: mapping between values and plot pixels, scale
// labels, the read-out text and the decimation of curves into points.
#include "widgets/graph/qvxGraph.h"

#include <algorithm>
#include <cmath>

// Plot positions run from 0 to the plot's width and height, margins excluded, with y growing
// downwards. Each axis set supplies a visible window, zoomed or full, and the mappings in both
// directions go through it, so a drawn curve and a cursor read-out agree. Sample numbers are
// instead tied to the full x range, so zooming never changes which sample belongs to an x. The
// read-out turns a pixel into x and then into a sample, while point building fills the curve's own
// point list from its values.
float qvxGraph::curveShape(float a, float linearity)
{
    // Keeps both ends fixed, 0 to 0 and 1 to 1, and stretches the low end: with linearity 2, a =
    // 0.5 gives ln(4.19) / 2, about 0.72. Zero or negative linearity means a straight axis.
    return linearity > 0.0f ? std::log(a * (std::exp(linearity) - 1.0f) + 1.0f) / linearity : a;
}

float qvxGraph::inverseShape(float p, float linearity)
{
    if (!(linearity > 0.0f))
        return p;
    // Undoes curveShape, so 0.72 at linearity 2 comes back as about 0.5. The clamp applies to the
    // curved case only; a straight axis extrapolates past the plot's edges.
    return std::clamp((std::exp(linearity * p) - 1.0f) / (std::exp(linearity) - 1.0f), 0.0f, 1.0f);
}

int qvxGraph::plotWidth(int s) const
{
    return m_controlWidth - 2 * m_axes[s].marginX;
}

int qvxGraph::plotHeight(int s) const
{
    return m_controlHeight - 2 * m_axes[s].marginY;
}

void qvxGraph::xWindow(int s, float* low, float* high) const
{
    const qvxGraphAxisSet& a = m_axes[s];
    // Equal zoom ends mean no zoom, and the full range is used.
    const bool zoomed = a.zoomXFrom != a.zoomXTo;
    *low = zoomed ? a.zoomXFrom : a.xMin;
    *high = zoomed ? a.zoomXTo : a.xMax;
}

void qvxGraph::yWindow(int s, float* low, float* high) const
{
    const qvxGraphAxisSet& a = m_axes[s];
    const bool zoomed = a.zoomYFrom != a.zoomYTo;
    *low = zoomed ? a.zoomYFrom : a.yMin;
    *high = zoomed ? a.zoomYTo : a.yMax;
}

float qvxGraph::effectiveLinearity(int s) const
{
    const qvxGraphAxisSet& a = m_axes[s];
    // Bends the axis less as the zoom narrows: half of the full range at linearity 2 is drawn with
    // linearity 1.
    if (a.zoomXFrom != a.zoomXTo && a.xMax != a.xMin)
        return a.xLinearity * (a.zoomXTo - a.zoomXFrom) / (a.xMax - a.xMin);
    return a.xLinearity;
}

float qvxGraph::xToPixel(int s, float x) const
{
    float low, high;
    xWindow(s, &low, &high);
    return float(plotWidth(s)) * curveShape((x - low) / (high - low), effectiveLinearity(s));
}

float qvxGraph::pixelToX(int s, float pixel) const
{
    float low, high;
    xWindow(s, &low, &high);
    const int W = plotWidth(s);
    // A plot of zero width answers with the window's low end instead of dividing by zero.
    return low + inverseShape(W != 0 ? pixel / float(W) : 0.0f, effectiveLinearity(s)) * (high - low);
}

float qvxGraph::yToPixel(int s, float y) const
{
    float low, high;
    yWindow(s, &low, &high);
    const float H = float(plotHeight(s));
    return H - (y - low) / (high - low) * H;
}

float qvxGraph::pixelToY(int s, float pixel) const
{
    float low, high;
    yWindow(s, &low, &high);
    const float H = float(plotHeight(s));
    // Row 0 is the window's high end: with a height of 200 and a window of -10 to 10, pixel 50
    // gives 5.
    return low + (H - pixel) / H * (high - low);
}

int qvxGraph::sampleIndex(int c, float x) const
{
    const qvxGraphCurve& curve = m_curves[c];
    const qvxGraphAxisSet& a = m_axes[curve.axisSet];
    const float k = (x - a.xMin) / (a.xMax - a.xMin) * float(curve.count);
    // An empty x range makes k infinite or NaN, which must not reach the conversion to int.
    if (!std::isfinite(k) || curve.count <= 0)
        return 0;
    // The inner clamp keeps the float within what an int can hold. The outer one maps x = xMax,
    // where k equals count, to the last sample.
    return std::clamp(int(std::clamp(k, -1e9f, 1e9f)), 0, curve.count - 1);
}

float qvxGraph::sampleX(int c, int j) const
{
    const qvxGraphCurve& curve = m_curves[c];
    const qvxGraphAxisSet& a = m_axes[curve.axisSet];
    // Dividing by count matches sampleIndex: 50 samples over 0 to 100 put sample 49 at 98, one
    // step before xMax.
    return a.xMin + (a.xMax - a.xMin) * float(j) / float(curve.count);
}

namespace {

// One number with a unit prefix, by the steps of |v|.
wxString prefixed(float v, const char* format, bool micro)
{
    const float m = std::fabs(v);
    const wxString f(format);
    if (v == 0.0f)
        return "0.0";
    // Without micro, small values stay in the milli step: 0.0005 reads 0.5m on a horizontal scale
    // but 500.0u on a vertical one.
    if (micro && m < 1e-3f)
        return wxString::Format(f + "u", double(v) * 1e6);
    if (m < 1.0f)
        return wxString::Format(f + "m", double(v) * 1e3);
    if (m < 1e3f)
        return wxString::Format(f, double(v));
    if (m < 1e6f)
        return wxString::Format(f + "k", double(v) * 1e-3);
    if (m < 1e9f)
        return wxString::Format(f + "M", double(v) * 1e-6);
    return wxString::Format(f + "G", double(v) * 1e-9);
}

}  // namespace

wxString qvxGraph::scaleLabel(float v, bool horizontal)
{
    return prefixed(v, "%.1f", !horizontal);
}

wxString qvxGraph::formatValue(float v)
{
    return prefixed(v, "%.2f", true);
}

wxString qvxGraph::readOut(int px, int py) const
{
    const qvxGraphCurve& c0 = m_curves[0];
    if (px < 0 || py < 0 || px >= plotWidth(0) || py >= plotHeight(0) || c0.values.empty() || c0.count == 0)
        return wxString();
    const qvxGraphAxisSet& a = m_axes[0];
    const float x = pixelToX(0, float(px));
    const int i = sampleIndex(0, x);
    const float v = c0.values[size_t(i)];
    const float y = pixelToY(0, float(py));
    wxString text = wxString::Format("Cursor position: %s%s = %s%s", formatValue(x), a.xTitle, formatValue(y),
                                     a.yTitle) +
                    "\n\n" +
                    wxString::Format("Graph values: %s%s = %s%s", formatValue(x), a.xTitle, formatValue(v), a.yTitle);
    if (a.yTitle == "dB") {
        // Walks outwards from the sample under the cursor to the nearest one on each side at least
        // 3 below it. A side that never drops that far keeps its < or > sign.
        const float t = v - 3.0f;
        wxString lower = "<", upper = ">";
        bool found = false;
        for (int k = i; k >= 0; --k)
            if (c0.values[size_t(k)] <= t) {
                lower = wxString::Format("%.0f", double(sampleX(0, k)));
                found = true;
                break;
            }
        for (int k = i; k < c0.count; ++k)
            if (c0.values[size_t(k)] <= t) {
                upper = wxString::Format("%.0f", double(sampleX(0, k)));
                found = true;
                break;
            }
        if (found)
            text += wxString::Format("\nBandwidth: %s - %s Hz (+/-3dB)", lower, upper);
    }
    return text;
}

void qvxGraph::buildPoints(int c)
{
    qvxGraphCurve& curve = m_curves[c];
    const int s = curve.axisSet;
    const int W = plotWidth(s);
    const float H = float(plotHeight(s));
    curve.points.clear();
    if (W <= 0 || curve.count <= 0)
        return;
    // Points are stored flat as x, y pairs, hence twice the count.
    curve.points.reserve(2 * size_t(std::min(curve.count, W)));
    auto add = [&](float x, float value) {
        curve.points.push_back(x);
        // Values under the window are held at the bottom edge; values above it keep their negative
        // y.
        curve.points.push_back(std::min(yToPixel(s, value), H));
    };
    if (curve.count < W) {
        for (int j = 0; j < curve.count; ++j)
            add(xToPixel(s, sampleX(c, j)), curve.values[size_t(j)]);
        return;
    }
    // One point per pixel column at most; with labels shown, the column's
    // peak, so narrow peaks the labels point at survive the decimation.
    const bool peaks = !m_labels[0].text.empty();
    int previous = -1;
    for (int px = 0; px < W; ++px) {
        const float x = pixelToX(s, float(px));
        if (x < m_xLimitLow || x > m_xLimitHigh)
            continue;
        const int i0 = sampleIndex(c, x);
        if (!peaks) {
            // Neighbouring columns can fall on the same sample when zoomed in; only the first of
            // them adds a point.
            if (i0 != previous)
                add(float(px), curve.values[size_t(i0)]);
            previous = i0;
            continue;
        }
        // The next column's sample ends this column's range and is left out of the peak, because
        // that column starts with it.
        const int i1 = sampleIndex(c, pixelToX(s, float(std::min(px + 1, W - 1))));
        float peak = curve.values[size_t(i0)];
        for (int k = i0 + 1; k < i1; ++k)
            peak = std::max(peak, curve.values[size_t(k)]);
        if (i1 != previous)
            add(float(px), peak);
        previous = i1;
    }
}
