/*
 * Keeps curves, labels and two axis sets, and paints them in two layers. renderPlot draws the
 * grid, scales and frame into m_pPlot when m_plotDirty is set; OnDoComposeBitmap copies that image
 * and adds curves, labels and the zoom frame. Each curve also caches its pixel points, and an
 * empty list means they must be built again, so new data, a zoom or a resize clears them. The
 * scale setters mark only the plot image and request no repaint, so set the scales before the
 * curve data, as showAutoGraph does.
 */
#include "widgets/graph/qvxGraph.h"

#include "base/core/qvxAppPaths.h"
#include "widgets/controls/qvxPopupMenu.h"
#include "widgets/controls/qvxPushButton.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include <algorithm>
#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(qvxGraph, qvxControl);
wxIMPLEMENT_DYNAMIC_CLASS(qvxGraphXmlHandler, wxXmlResourceHandler);

// The menu entry added in OnRDownControl uses the same XRC id, which is how choosing it reaches
// OnZoomOutFull.
wxBEGIN_EVENT_TABLE(qvxGraph, qvxControl)
    EVT_MENU(XRCID("IDS_ZOOM_OUT_FULL"), qvxGraph::OnZoomOutFull)
    EVT_SIZE(qvxGraph::OnSize)
wxEND_EVENT_TABLE()

namespace {

bool validSet(int s)
{
    // Guards each index into m_axes, so only 0 and 1 pass. The label value -1 has to be allowed
    // separately.
    return s >= 0 && s < qvxGraph::kAxisSets;
}

}  // namespace

qvxGraph::qvxGraph(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                   const wxValidator& validator, const wxString& name)
    : qvxControl(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
    // A graph has no skin images it needs: it draws once it has a size.
    m_bitmapsReady = true;
}

qvxGraph::~qvxGraph() = default;

// --- data -------------------------------------------------------------------------

bool qvxGraph::setCurveData(const float* floats, const double* doubles, int count, int redrawMode, int curve,
                            const wxColour& colour, int axisSet)
{
    // Everything is checked before anything changes, so a refused call leaves the curve as it was
    // and does not redraw.
    if (curve < 0 || curve >= kCurves || !validSet(axisSet) || count < 0)
        return false;
    qvxGraphCurve& c = m_curves[curve];
    // No samples means hide the curve. The old values stay stored, the redraw still happens and
    // the call returns true.
    if ((!floats && !doubles) || count == 0) {
        c.shown = false;
    } else {
        // The buffer is refilled only when the length changes, so repeated updates of the same
        // length reuse it.
        if (int(c.values.size()) != count)
            c.values.assign(size_t(count), 0.0f);
        c.count = count;
        c.shown = true;
        c.axisSet = axisSet;
        c.colour = colour;
        // Makes the next composition build the points from the new samples.
        c.points.clear();
        if (floats)
            std::copy(floats, floats + count, c.values.begin());
        // If both arrays are given, the doubles win because they are copied last.
        if (doubles)
            for (int j = 0; j < count; ++j)
                c.values[size_t(j)] = float(doubles[j]);
    }
    redraw(redrawMode);
    return true;
}

bool qvxGraph::setCurveFloat(const float* values, int count, int redrawMode, int curve, const wxColour& colour,
                             int axisSet)
{
    return setCurveData(values, nullptr, count, redrawMode, curve, colour, axisSet);
}

bool qvxGraph::setCurveDouble(const double* values, int count, int redrawMode, int curve, const wxColour& colour,
                              int axisSet)
{
    return setCurveData(nullptr, values, count, redrawMode, curve, colour, axisSet);
}

void qvxGraph::redraw(int mode)
{
    // Mode 0 lets a caller change several curves and repaint once at the end. Mode 1 gives
    // refresh(true), any other value refresh(false).
    if (mode == 0)
        return;
    refresh(mode == 1);
}

void qvxGraph::setCurveLabel(float x, float y, const wxString& text, bool redraw, int axisSet)
{
    if (!validSet(axisSet) && axisSet != -1)
        return;
    // Takes the lowest free slot, and the slot number later decides the row of the text. With all
    // twelve in use the label is not stored, but a requested refresh still happens.
    for (qvxGraphLabel& label : m_labels)
        if (label.text.empty()) {
            label = {x, y, text, axisSet};
            break;
        }
    if (redraw)
        refresh(true);
}

void qvxGraph::clear()
{
    // An empty text is what marks a slot as free, so the other fields can stay. Curves are not
    // touched and no repaint is requested.
    for (qvxGraphLabel& label : m_labels)
        label.text.clear();
}

void qvxGraph::setXTitle(const wxString& text, int s)
{
    if (validSet(s)) {
        m_axes[s].xTitle = text;
        m_plotDirty = true;
    }
}

void qvxGraph::setYTitle(const wxString& text, int s)
{
    if (validSet(s)) {
        m_axes[s].yTitle = text;
        m_plotDirty = true;
    }
}

void qvxGraph::setXRange(int s, float minimum, float maximum)
{
    if (validSet(s)) {
        m_axes[s].xMin = minimum;
        m_axes[s].xMax = maximum;
        m_plotDirty = true;
    }
}

void qvxGraph::setYRange(int s, float minimum, float maximum)
{
    if (validSet(s)) {
        m_axes[s].yMin = minimum;
        m_axes[s].yMax = maximum;
        m_plotDirty = true;
    }
}

void qvxGraph::setXLinearity(int s, float linearity)
{
    if (validSet(s)) {
        m_axes[s].xLinearity = linearity;
        m_plotDirty = true;
    }
}

void qvxGraph::setYLinearity(int s, float linearity)
{
    if (validSet(s)) {
        m_axes[s].yLinearity = linearity;
        m_plotDirty = true;
    }
}

void qvxGraph::setAxisColour(int s, const wxColour& colour)
{
    if (validSet(s)) {
        // From here on the colour applies to the scale's title and marks and replaces the own
        // colours of the curves on this axis set.
        m_axes[s].axisColour = colour;
        m_axes[s].useAxisColour = true;
    }
}

void qvxGraph::setXLimits(float low, float high)
{
    m_xLimitLow = low;
    m_xLimitHigh = high;
    m_plotDirty = true;
}

void qvxGraph::forgetPoints()
{
    for (qvxGraphCurve& c : m_curves)
        c.points.clear();
}

// --- images and drawing -------------------------------------------------------------

bool qvxGraph::loadBitmaps()
{
    // A highlight that is already loaded ends the call with false. Otherwise the result is true,
    // even when neither image file exists.
    if (m_pHighlight)
        return false;
    const wxString base = wxString::FromUTF8(qvxDataFolder().c_str());
    const wxString highlight = wxString::Format("%s/%s/graph_highlight_%d.jpg", base, BITMAP_PATH, Type);
    const wxSize client = GetClientSize();
    // The image is stretched to the client area, so a window without a size yet has nothing to
    // scale to.
    if (wxFileName::FileExists(highlight) && client.x > 0 && client.y > 0) {
        qvxBitmap loaded(highlight, qvxBitmap::kAnyType);
        if (loaded.isUsable() && loaded.getWidth() > 0) {
            wxImage scaled = loaded.toImage();
            scaled.Rescale(client.x, client.y, wxIMAGE_QUALITY_BILINEAR);
            m_pHighlight = std::make_unique<qvxBitmap>(scaled);
            m_pHighlight->setAlpha(1.0f);
            m_controlWidth = client.x;
            m_controlHeight = client.y;
        }
    }
    const wxString circle = wxString::Format("%s/%s/graph_circle_%d.jpg", base, BITMAP_PATH, Type);
    if (wxFileName::FileExists(circle)) {
        // Held locally until it proves usable, so m_pCircle is either null or an image that can be
        // drawn.
        auto image = std::make_unique<qvxBitmap>(circle, qvxBitmap::kAnyType);
        if (image->isUsable() && image->getWidth() > 0)
            m_pCircle = std::move(image);
    }
    return true;
}

void qvxGraph::renderPlot()
{
    // The caller must have created a usable m_pPlot; its size, not the window's, sets the layout.
    qvxBitmap& p = *m_pPlot;
    const int width = p.getWidth(), height = p.getHeight();
    p.fillColour(m_plotBackground, true);
    p.m_textSize = 12;
    p.m_textBold = false;
    const wxColour grid = qvxBitmap::mixColours(*wxBLACK, m_plotBackground, 0.15f);
    const wxColour tick = qvxBitmap::mixColours(m_plotBackground, *wxBLACK, 0.5f);
    for (int s = 0; s < kAxisSets; ++s) {
        const qvxGraphAxisSet& a = m_axes[s];
        const wxColour title = a.useAxisColour ? a.axisColour : tick;
        p.m_textColour = title;
        // A set without a y title gets no horizontal grid lines, marks or numbers.
        if (a.yTitle.empty())
            continue;
        int tw = 0, th = 0;
        p.getTextExtent(a.yTitle, &tw, &th);
        // Right-aligned: the left title ends 2 pixels before the axis, the right one 2 pixels
        // before the image edge.
        p.drawText(a.yTitle, (s == 0 ? a.marginX - 2 : width - 2) - tw, 2, 1.0f);
        const int H = plotHeight(s);
        // Adding 1 keeps the gaps under 20 pixels and avoids dividing by zero for a height of 0. A
        // height of 310 gives 16 gaps of about 19.4 pixels, and so 17 lines.
        const int n = H / 20 + 1;
        const float spacing = float(H) / float(n);
        for (int k = 0; k <= n; ++k) {
            const float ky = float(k) * spacing;
            const float y = float(a.marginY) + ky;
            p.drawLine(float(a.marginX), y, float(width - a.marginX), y, grid, 1.0f);
            if (s == 0)
                p.drawLine(float(a.marginX - 3), y, float(a.marginX), y, title, 1.0f);
            else
                p.drawLine(float(width - a.marginX), y, float(width - a.marginX + 3), y, title, 1.0f);
            // The lines are evenly spaced in pixels, and each number is the value found at that
            // pixel row.
            const wxString label = scaleLabel(pixelToY(s, ky), false);
            p.getTextExtent(label, &tw, &th);
            p.drawText(label, s == 0 ? a.marginX - 2 - tw : width - a.marginX + 4, int(y) - th, 1.0f);
        }
    }
    const qvxGraphAxisSet& a0 = m_axes[0];
    p.m_textColour = tick;
    const int W = plotWidth(0);
    // The same scheme with gaps under 40 pixels: a width of 422 gives 11 gaps of about 38.4
    // pixels.
    const int n = W / 40 + 1;
    const float spacing = float(W) / float(n);
    float low, high;
    xWindow(0, &low, &high);
    for (int k = 0; k <= n; ++k) {
        const float kx = float(k) * spacing;
        const float x = float(a0.marginX) + kx;
        p.drawLine(x, float(a0.marginY), x, float(height - a0.marginY + 5), grid, 1.0f);
        p.drawLine(x, float(height - a0.marginY), x, float(height - a0.marginY + 5), tick, 1.0f);
        // The position is taken as a fraction of the width, bent by the linearity and then spread
        // over low to high. On a linear axis from 20 to 220, a quarter of the width gives 20 +
        // 0.25 * 200 = 70. A width of 0 uses the fraction 0 instead of dividing.
        const wxString label =
            scaleLabel(low + inverseShape(W != 0 ? kx / float(W) : 0.0f, effectiveLinearity(0)) * (high - low), true);
        int tw = 0, th = 0;
        p.getTextExtent(label, &tw, &th);
        p.drawText(label, int(x) + 3 - tw / 2, height - a0.marginY + 5, 1.0f);
    }
    if (!a0.xTitle.empty()) {
        int tw = 0, th = 0;
        p.getTextExtent(a0.xTitle, &tw, &th);
        p.drawText(a0.xTitle, width - 2 - tw, height - a0.marginY + 5, 1.0f);
    }
    // The axis lines come after both grids so that they lie on top of them.
    for (int s = 0; s < kAxisSets; ++s) {
        const qvxGraphAxisSet& a = m_axes[s];
        p.drawLine(float(a.marginX), float(height - a.marginY), float(width - a.marginX), float(height - a.marginY),
                   tick, 1.0f);
        if (a.yTitle.empty())
            continue;
        const float x = float(s == 0 ? a.marginX : width - a.marginX);
        p.drawLine(x, float(height - a.marginY), x, float(a.marginY), a.useAxisColour ? a.axisColour : tick, 1.0f);
    }
    // The frame and highlight come last, over grid and text alike.
    p.drawBevel({0, 0, width, height}, m_plotBackground, true);
    if (m_pHighlight)
        p.blitAdd(m_pHighlight.get(), 0, 0, 0.125f);
}

bool qvxGraph::OnDoComposeBitmap()
{
    if (!m_pComposed || !m_pComposed->isUsable())
        return false;
    qvxBitmap& c = *m_pComposed;
    // A missing plot image, or one of another size, is replaced; the new one has no content yet,
    // so it must be rendered.
    if (!m_pPlot || m_pPlot->getWidth() != c.getWidth() || m_pPlot->getHeight() != c.getHeight()) {
        m_pPlot = std::make_unique<qvxBitmap>(c.getWidth(), c.getHeight());
        m_plotDirty = true;
    }
    if (m_plotDirty && m_pPlot->isUsable())
        renderPlot();
    m_plotDirty = false;
    // Starts from the clean plot each time, which also removes the curves, labels and zoom frame
    // of the previous picture.
    c.copyPixelsFrom(m_pPlot.get());

    wxColour labelColour[kAxisSets];
    for (int s = 0; s < kAxisSets; ++s)
        labelColour[s] = qvxBitmap::mixColours(m_plotBackground, m_axes[s].axisColour, 0.5f);
    // Set 1 is drawn over set 0, and within a set the curves run from 7 down to 0, so curve 0 ends
    // up on top of its set.
    for (int s = 0; s < kAxisSets; ++s)
        for (int k = kCurves - 1; k >= 0; --k) {
            qvxGraphCurve& curve = m_curves[k];
            if (curve.axisSet != s || !curve.shown || curve.values.empty())
                continue;
            if (curve.points.empty())
                buildPoints(k);
            // Fewer than two points make no line (and the line primitive logs it).
            if (curve.points.size() < 4)
                continue;
            // The list holds x, y pairs, so 6 floats are 3 points. They are relative to the plot
            // area, and the margins move them into the image.
            c.drawPolyline(int(curve.points.size() / 2), curve.points.data(),
                           m_axes[s].useAxisColour ? m_axes[s].axisColour : curve.colour, 0.5f, m_axes[s].marginX,
                           m_axes[s].marginY);
        }
    // Slots fill from 0 upwards and clear empties them all, so an empty first slot means there are
    // no labels.
    if (!m_labels[0].text.empty()) {
        c.m_textSize = 11;
        c.m_textBold = false;
        c.m_textColour = *wxBLACK;
        const int width = c.getWidth();
        for (int s = 0; s < kAxisSets; ++s) {
            // Circles and pointer lines of a set go first and its texts follow in a second pass,
            // so the texts stay readable on top.
            for (int j = 0; j < kLabels; ++j) {
                const qvxGraphLabel& l = m_labels[j];
                if (l.text.empty() || l.axisSet != s)
                    continue;
                const float fx = xToPixel(s, l.x) + float(m_axes[s].marginX);
                const float fy = yToPixel(s, l.y) + float(m_axes[s].marginY);
                // Converting a float outside the range of int is undefined, so far-off points are
                // clamped and NaN or infinity becomes 0.
                const int x = std::isfinite(fx) ? int(std::clamp(fx, -1e6f, 1e6f)) : 0;
                const int y = std::isfinite(fy) ? int(std::clamp(fy, -1e6f, 1e6f)) : 0;
                if (m_pCircle)
                    c.blit(m_pCircle.get(), x - m_pCircle->getWidth() / 2, y - m_pCircle->getHeight() / 2, 1.0f);
                int tw = 0, th = 0;
                c.getTextExtent(l.text, &tw, &th);
                // The line ends 5 pixels left of the text, at half its height. In slot 2 the text
                // starts at row 14 * 2 + 5 = 33.
                c.drawLine(float(x), float(y), float(width - tw - 10), float(th / 2 + 14 * j + 5), labelColour[s],
                           0.5f);
            }
            for (int j = 0; j < kLabels; ++j) {
                const qvxGraphLabel& l = m_labels[j];
                if (l.text.empty() || l.axisSet != s)
                    continue;
                int tw = 0, th = 0;
                c.getTextExtent(l.text, &tw, &th);
                c.drawText(l.text, width - tw - 5, 14 * j + 5, 1.0f);
            }
        }
        // Text lines of their own: listed in their slot's row, pointing nowhere.
        for (int j = 0; j < kLabels; ++j) {
            const qvxGraphLabel& l = m_labels[j];
            if (l.text.empty() || l.axisSet != -1)
                continue;
            int tw = 0, th = 0;
            c.getTextExtent(l.text, &tw, &th);
            c.drawText(l.text, width - tw - 5, 14 * j + 5, 1.0f);
        }
    }
    // The rubber band: the toolkit's inverting pen is unreliable on cairo,
    // so the dotted frame is inverted into the picture that is painted.
    if (m_dragStartX != m_dragEndX && m_dragStartY != m_dragEndY) {
        const int left = std::min(m_dragStartX, m_dragEndX), top = std::min(m_dragStartY, m_dragEndY);
        const int w = std::abs(m_dragEndX - m_dragStartX), h = std::abs(m_dragEndY - m_dragStartY);
        // The area under the frame is copied out, inverted along its border and copied back. If it
        // cannot be copied out, the picture stays without a frame.
        qvxBitmap band(w, h);
        if (band.isUsable() && band.copyRectChecked(&c, 0, 0, w, h, left, top)) {
            qvxPushButton::invertDottedFrame(band, w, h);
            c.copyRect(&band, left, top, w, h, 0, 0);
        }
    }
    return true;
}

// --- mouse and zoom -------------------------------------------------------------------

void qvxGraph::OnLDownControl(wxMouseEvent& event)
{
    // Equal start and end points mean there is no frame until the mouse moves.
    m_dragStartX = m_dragEndX = event.GetX();
    m_dragStartY = m_dragEndY = event.GetY();
    refresh(false);
}

void qvxGraph::OnMotionControl(wxMouseEvent& event)
{
    if (m_mouseDown) {
        m_dragEndX = event.GetX();
        m_dragEndY = event.GetY();
        refresh(false);
    }
    // Subtracting the margins of set 0 turns window coordinates into plot coordinates. An empty
    // answer means the cursor is outside, and the tip is taken down.
    const wxString text = readOut(event.GetX() - m_axes[0].marginX, event.GetY() - m_axes[0].marginY);
    if (text.empty()) {
        setToolTip(wxString(), false);
        destroyTipWindow();
        return;
    }
    setToolTip(text, true);
}

void qvxGraph::OnLUpControl(wxMouseEvent&)
{
    // Ignores a release whose press did not begin on this control.
    if (!m_mouseDown)
        return;
    // A click or a perfectly straight drag has no area and leaves the zoom alone.
    if (m_dragStartX != m_dragEndX && m_dragStartY != m_dragEndY) {
        const int left = std::min(m_dragStartX, m_dragEndX), right = std::max(m_dragStartX, m_dragEndX);
        const int top = std::min(m_dragStartY, m_dragEndY), bottom = std::max(m_dragStartY, m_dragEndY);
        // Both sets zoom to the same rectangle, each in its own units, so the two scales stay
        // aligned.
        for (int s = 0; s < kAxisSets; ++s) {
            qvxGraphAxisSet& a = m_axes[s];
            // All four edges are converted before any is stored, because the conversion depends on
            // the zoom being replaced. With a margin of 45, a drag from 145 to 245 covers plot
            // pixels 100 to 200.
            const float xFrom = pixelToX(s, float(left - a.marginX)), xTo = pixelToX(s, float(right - a.marginX));
            // Pixel rows count downwards, so the bottom edge gives the start of the vertical range
            // and the top edge its end.
            const float yFrom = pixelToY(s, float(bottom - a.marginY)), yTo = pixelToY(s, float(top - a.marginY));
            a.zoomXFrom = xFrom;
            a.zoomXTo = xTo;
            a.zoomYFrom = yFrom;
            a.zoomYTo = yTo;
        }
        // A new zoom changes both the scale numbers and the curve positions, so both caches have
        // to go.
        m_plotDirty = true;
        forgetPoints();
    }
    // Making start and end equal removes the frame from the next picture.
    m_dragStartX = m_dragEndX = m_dragStartY = m_dragEndY = 0;
    refresh(false);
}

void qvxGraph::OnRDownControl(wxMouseEvent&)
{
    wxMenu menu;
    menu.Append(XRCID("IDS_ZOOM_OUT_FULL"), wxGetTranslation("Zoom out full"));
    qvxPopupMenu::popup(this, &menu);
}

void qvxGraph::OnZoomOutFull(wxCommandEvent&)
{
    // Equal limits stand for no zoom, so zeroing them brings back the full ranges.
    for (qvxGraphAxisSet& a : m_axes)
        a.zoomXFrom = a.zoomXTo = a.zoomYFrom = a.zoomYTo = 0.0f;
    m_dragStartX = m_dragEndX = m_dragStartY = m_dragEndY = 0;
    m_plotDirty = true;
    forgetPoints();
    refresh(false);
}

void qvxGraph::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    m_controlWidth = client.x;
    m_controlHeight = client.y;
    // Both images have the old size, and the cached points were computed for it. The plot image is
    // created again at the next composition.
    m_pPlot.reset();
    m_pComposed.reset();
    forgetPoints();
    refresh(true);
    // Lets other size handlers see the event too.
    event.Skip();
}

// --- XRC ------------------------------------------------------------------------

bool qvxGraphXmlHandler::CanHandle(wxXmlNode* node)
{
    // Matches the class name written in the resource file, which must stay in step with it.
    return IsOfClass(node, "qvxGraph");
}

wxObject* qvxGraphXmlHandler::DoCreateResource()
{
    // Uses the instance supplied by the loader or makes one with the default constructor. That
    // constructor creates no window, hence the Create call and the m_bitmapsReady flag set here.
    XRC_MAKE_INSTANCE(graph, qvxGraph)
    graph->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0), wxDefaultValidator,
                  GetName());
    graph->m_bitmapsReady = true;
    // Each parameter is applied only when present, so an absent one keeps the default. The
    // linearities reach axis set 0 alone.
    if (HasParam("BITMAP_PATH"))
        graph->setBitmapPath(text("BITMAP_PATH"));
    if (HasParam("TYPE"))
        graph->setType(int(integer("TYPE")));
    if (HasParam("ALINEARITY_X"))
        graph->setXLinearity(0, number("ALINEARITY_X"));
    if (HasParam("ALINEARITY_Y"))
        graph->setYLinearity(0, number("ALINEARITY_Y"));
    // Applies the common window attributes of the resource node once the control exists.
    SetupWindow(graph);
    return graph;
}
