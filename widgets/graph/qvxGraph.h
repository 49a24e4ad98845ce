// The skinned plot: up to eight curves of evenly spaced samples over a grid
// with labelled axes, against one or two vertical scales (axis set 0 on the
// left, owning the horizontal scale; set 1 on the right), up to twelve
// labels pointing at places, a rubber-band zoom with "Zoom out full", and a
// read-out of the cursor and of curve 0 in the value tip. What does not
// move with the data is rendered once into the plot image; each
// composition copies it and draws curves and labels on top. Curves with
// more samples than the plot is wide are decimated to one point per pixel
// column. GUI thread only.
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxSkinXmlHandler.h"

#include <memory>
#include <vector>

struct qvxGraphAxisSet {
    float xLinearity = -1.0f;   // below or at 0: linear
    float yLinearity = -1.0f;   // stored; the vertical mapping is linear
    int32_t marginX = 45, marginY = 45;
    float yMin = 0.0f, yMax = 1.0f;
    float xMin = 0.0f, xMax = 1.0f;
    wxString xTitle, yTitle;    // an empty y title hides that side's scale
    wxColour axisColour{0, 0, 0};
    bool useAxisColour = false;
    float zoomXFrom = 0.0f, zoomXTo = 0.0f;   // equal: not zoomed
    float zoomYFrom = 0.0f, zoomYTo = 0.0f;
};

struct qvxGraphCurve {
    std::vector<float> values;   // the graph's own copy
    int32_t count = 0;
    wxColour colour;
    int32_t axisSet = 0;
    bool shown = true;
    std::vector<float> points;   // x, y pairs relative to the plot area; empty: not built
};

struct qvxGraphLabel {
    float x = 0.0f, y = 0.0f;
    wxString text;   // empty: the slot is free
    int32_t axisSet = 0;
};

class qvxGraph : public qvxControl {
public:
    static constexpr int kCurves = 8;
    static constexpr int kLabels = 12;
    static constexpr int kAxisSets = 2;

    qvxGraph() = default;
    qvxGraph(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0, const wxValidator& validator = wxDefaultValidator,
             const wxString& name = "control");
    ~qvxGraph() override;

    // Curves and labels. Curve indexes outside 0..7 and axis sets outside
    // 0..1 are refused (false), as is a negative count.
    bool setCurveData(const float* floats, const double* doubles, int count, int redrawMode, int curve,
                      const wxColour& colour, int axisSet);
    bool setCurveFloat(const float* values, int count, int redrawMode, int curve, const wxColour& colour, int axisSet);
    bool setCurveDouble(const double* values, int count, int redrawMode, int curve, const wxColour& colour,
                        int axisSet);
    void redraw(int mode);
    void setCurveLabel(float x, float y, const wxString& text, bool redraw, int axisSet);
    void clear();

    // Scales; an axis set outside 0..1 is refused.
    void setXTitle(const wxString& text, int axisSet);
    void setYTitle(const wxString& text, int axisSet);
    void setXRange(int axisSet, float minimum, float maximum);
    void setYRange(int axisSet, float minimum, float maximum);
    void setXLinearity(int axisSet, float linearity);
    void setYLinearity(int axisSet, float linearity);
    void setAxisColour(int axisSet, const wxColour& colour);
    void setXLimits(float low, float high);

    // Mapping, per axis set, relative to the plot area.
    int plotWidth(int s) const;
    int plotHeight(int s) const;
    float xToPixel(int s, float x) const;
    float pixelToX(int s, float pixel) const;
    float yToPixel(int s, float y) const;
    float pixelToY(int s, float pixel) const;
    int sampleIndex(int c, float x) const;
    float sampleX(int c, int j) const;
    static float curveShape(float a, float linearity);
    static float inverseShape(float p, float linearity);

    // "500.0u", "1.8k" ...; horizontal labels have no micro step.
    static wxString scaleLabel(float v, bool horizontal);
    // The read-out's numbers: two decimals and the same prefixes.
    static wxString formatValue(float v);
    // The read-out at plot pixel (px, py) of axis set 0; empty outside.
    wxString readOut(int px, int py) const;
    // Builds curve c's points now (normally done at composition).
    void buildPoints(int c);

    void OnLDownControl(wxMouseEvent& event) override;
    void OnRDownControl(wxMouseEvent& event) override;
    void OnLUpControl(wxMouseEvent& event) override;
    void OnMotionControl(wxMouseEvent& event) override;
    bool handlesRightClick() override { return true; }
    bool loadBitmaps() override;
    bool OnDoComposeBitmap() override;
    void OnZoomOutFull(wxCommandEvent& event);

    qvxGraphAxisSet m_axes[kAxisSets];
    std::unique_ptr<qvxBitmap> m_pPlot;        // grid, scales, titles, frame, highlight
    std::unique_ptr<qvxBitmap> m_pHighlight;   // "graph_highlight", scaled to the control
    std::unique_ptr<qvxBitmap> m_pCircle;      // "graph_circle", centred on each label's point
    bool m_plotDirty = true;
    wxColour m_plotBackground{215, 215, 210};
    qvxGraphLabel m_labels[kLabels];
    qvxGraphCurve m_curves[kCurves];
    float m_xLimitLow = -1e6f, m_xLimitHigh = 1e6f;
    int32_t m_dragStartX = 0, m_dragEndX = 0, m_dragStartY = 0, m_dragEndY = 0;

private:
    void renderPlot();
    void forgetPoints();
    float effectiveLinearity(int s) const;
    void xWindow(int s, float* low, float* high) const;
    void yWindow(int s, float* low, float* high) const;
    void OnSize(wxSizeEvent& event);

    wxDECLARE_DYNAMIC_CLASS(qvxGraph);
    wxDECLARE_EVENT_TABLE();
};

class qvxGraphXmlHandler : public qvxSkinXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxGraphXmlHandler);
};
