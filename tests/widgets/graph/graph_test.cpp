// The graph: scale labels, the x mapping against the shaping formula, curve
// storage and decimation, the read-out with its -3 dB band, refused indexes,
// labels, zoom by a real drag and its reset, and the test skin's graph on
// the X server.
#include "widgets/graph/qvxGraph.h"
#include "tests/widgets/controls/knobTestSupport.h"

#include <cmath>

using namespace qvxControlTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// A graph whose plot area is 600 x 210 pixels (margins 45).
qvxGraph* graph(wxWindow* parent)
{
    auto* g = new qvxGraph(parent, wxID_ANY, wxPoint(0, 0), wxSize(690, 300));
    g->m_controlWidth = 690;
    g->m_controlHeight = 300;
    return g;
}

}  // namespace

TEST(Graph, ScaleLabelsAndTheReadOutsNumbers)
{
    struct Case {
        float v;
        const char* vertical;
        const char* horizontal;
    } cases[] = {{0.0005f, "500.0u", "0.5m"}, {12345.0f, "12.3k", "12.3k"}, {0.0f, "0.0", "0.0"},
                 {0.25f, "250.0m", "250.0m"}, {3.5e6f, "3.5M", "3.5M"}, {-2e9f, "-2.0G", "-2.0G"}, {42.0f, "42.0", "42.0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(qvxGraph::scaleLabel(c.v, false), c.vertical) << c.v;
        EXPECT_EQ(qvxGraph::scaleLabel(c.v, true), c.horizontal) << c.v;
    }
    EXPECT_EQ(qvxGraph::formatValue(1234.5f), "1.23k");
    EXPECT_EQ(qvxGraph::formatValue(0.0f), "0.0");
}

TEST(Graph, MiddleGridLineOfAShapedAxis)
{
    Window w(wxSize(700, 320));
    qvxGraph* g = graph(w.panel);
    g->setXRange(0, 0, 24000);
    ASSERT_EQ(g->plotWidth(0), 600);
    // 600 / 40 + 1 = 16 divisions: the middle line is number 8, at 300 px.
    for (auto [linearity, label] : {std::pair{5.0f, "1.8k"}, {-1.0f, "12.0k"}, {0.0f, "12.0k"}}) {
        g->setXLinearity(0, linearity);
        const float x = g->pixelToX(0, 300.0f);
        EXPECT_EQ(qvxGraph::scaleLabel(x, true), label) << linearity;
        if (linearity > 0) {
            EXPECT_NEAR(x, 24000.0 * (std::exp(2.5) - 1) / (std::exp(5.0) - 1), 0.5);
        }
        EXPECT_NEAR(g->xToPixel(0, x), 300.0f, 1e-2);
    }
}

TEST(Graph, CurvesAreCopiedDecimatedAndRefusedOutOfRange)
{
    Window w(wxSize(700, 320));
    qvxGraph* g = graph(w.panel);
    g->setXRange(0, 0, 4096);
    g->setYRange(0, -1, 1);
    std::vector<float> wave(4096);
    for (int j = 0; j < 4096; ++j)
        wave[size_t(j)] = std::sin(0.01f * float(j));
    {
        std::vector<float> copy = wave;
        ASSERT_TRUE(g->setCurveFloat(copy.data(), 4096, 0, 3, *wxRED, 0));
    }   // the caller's array is gone: the graph kept its own
    const float* buffer = g->m_curves[3].values.data();
    ASSERT_TRUE(g->setCurveFloat(wave.data(), 4096, 0, 3, *wxRED, 0));
    EXPECT_EQ(g->m_curves[3].values.data(), buffer);   // same count: same buffer
    g->buildPoints(3);
    EXPECT_LE(g->m_curves[3].points.size() / 2, 600u);
    EXPECT_GT(g->m_curves[3].points.size() / 2, 590u);
    // Peaks while labels are shown: no column falls below the plain one.
    g->setCurveLabel(100, 0.5f, "peak", false, 0);
    g->buildPoints(3);
    EXPECT_LE(g->m_curves[3].points.size() / 2, 600u);

    std::vector<double> short100(100, 0.5);
    ASSERT_TRUE(g->setCurveDouble(short100.data(), 100, 0, 1, *wxBLUE, 0));
    g->buildPoints(1);
    ASSERT_EQ(g->m_curves[1].points.size(), 200u);
    EXPECT_FLOAT_EQ(g->m_curves[1].points[2], g->xToPixel(0, g->sampleX(1, 1)));
    EXPECT_FLOAT_EQ(g->m_curves[1].points[1], 52.5f);   // 0.5 of -1..1 over 210 px

    ASSERT_TRUE(g->setCurveFloat(nullptr, 0, 0, 1, *wxBLUE, 0));
    EXPECT_FALSE(g->m_curves[1].shown);
    ASSERT_TRUE(g->setCurveDouble(short100.data(), 100, 0, 1, *wxBLUE, 0));
    EXPECT_TRUE(g->m_curves[1].shown);

    EXPECT_FALSE(g->setCurveFloat(wave.data(), 10, 0, 8, *wxRED, 0));
    EXPECT_FALSE(g->setCurveFloat(wave.data(), 10, 0, -1, *wxRED, 0));
    EXPECT_FALSE(g->setCurveFloat(wave.data(), 10, 0, 2, *wxRED, 2));
    EXPECT_FALSE(g->setCurveFloat(wave.data(), -4, 0, 2, *wxRED, 0));
    g->setXRange(5, 1, 2);   // refused: nothing else changes
    EXPECT_EQ(g->m_axes[1].xMax, 1.0f);

    // Twelve labels fit, a thirteenth is dropped; clear frees them all and
    // keeps the curves.
    g->clear();
    for (int k = 0; k < 13; ++k)
        g->setCurveLabel(float(k), 0, wxString::Format("L%d", k), false, 0);
    EXPECT_EQ(g->m_labels[11].text, "L11");
    for (const qvxGraphLabel& l : g->m_labels)
        EXPECT_NE(l.text, "L12");
    g->clear();
    for (const qvxGraphLabel& l : g->m_labels)
        EXPECT_TRUE(l.text.empty());
    EXPECT_TRUE(g->m_curves[3].shown);
}

TEST(Graph, ReadOutWithTheMinusThreeDecibelBand)
{
    Window w(wxSize(700, 320));
    qvxGraph* g = graph(w.panel);
    g->setXRange(0, 0, 1000);
    g->setYRange(0, -30, 10);
    g->setXTitle("Hz", 0);
    g->setYTitle("dB", 0);
    // A band pass: 0 dB from sample 300 to 599, -20 dB elsewhere.
    std::vector<float> response(1000, -20.0f);
    std::fill(response.begin() + 300, response.begin() + 600, 0.0f);
    g->setCurveFloat(response.data(), 1000, 0, 0, *wxBLACK, 0);
    const int px = int(g->xToPixel(0, 450.0f));
    const wxString text = g->readOut(px, 100);
    EXPECT_TRUE(text.StartsWith("Cursor position: ")) << text;
    EXPECT_NE(text.Find("Graph values: "), wxNOT_FOUND);
    EXPECT_NE(text.Find("\nBandwidth: 299 - 600 Hz (+/-3dB)"), wxNOT_FOUND) << text;
    // A low pass never falls towards low frequencies: "<".
    std::fill(response.begin(), response.begin() + 300, 0.0f);
    g->setCurveFloat(response.data(), 1000, 0, 0, *wxBLACK, 0);
    EXPECT_NE(g->readOut(px, 100).Find("Bandwidth: < - 600 Hz"), wxNOT_FOUND);
    EXPECT_TRUE(g->readOut(-1, 10).empty());
    EXPECT_TRUE(g->readOut(600, 10).empty());
    g->setYTitle("V", 0);
    EXPECT_EQ(g->readOut(px, 100).Find("Bandwidth"), wxNOT_FOUND);
}

TEST(Graph, SkinGraphZoomedByARealDragAndReset)
{
    DataFolder data;
    Window w(wxSize(720, 360));
    TestSkin skin({new qvxGraphXmlHandler});
    auto* g = skin.load<qvxGraph>(w.panel, "response", "qvxGraph");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_axes[0].xLinearity, 5.0f);
    EXPECT_EQ(g->m_axes[0].yLinearity, 2.0f);
    EXPECT_TRUE(g->m_pHighlight);
    EXPECT_TRUE(g->m_pCircle);
    g->setXRange(0, 20, 20000);
    g->setYRange(0, -40, 10);
    g->setYTitle("dB", 0);
    g->setXTitle("Hz", 0);
    std::vector<float> response(4096);
    for (int j = 0; j < 4096; ++j)
        response[size_t(j)] = -40.0f * float(j) / 4096.0f;
    g->setCurveFloat(response.data(), 4096, 1, 0, *wxBLACK, 0);
    qvxGuiTest::pump(200);
    ASSERT_TRUE(g->composed());
    EXPECT_EQ(g->composed()->getWidth(), 690);
    EXPECT_EQ(differingPixels(screenShot(g, 690, 300), *g->composed(), "graph_1"), 0);

    // The drag as the control receives it.
    g->m_captureMouse = false;
    auto send = [&](wxEventType type, int x, int y, bool down) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.m_leftDown = down;
        g->GetEventHandler()->ProcessEvent(e);
    };
    send(wxEVT_LEFT_DOWN, 100, 80, true);
    send(wxEVT_MOTION, 150, 120, true);
    send(wxEVT_MOTION, 200, 150, true);
    EXPECT_EQ(g->m_dragEndX, 200);
    g->refresh(true);
    qvxGuiTest::pump(50);
    // The rubber band is inverted into the painted picture.
    const auto inside = qvxBitmapTest::px(*g->composed(), 100, 80);
    const float wantFrom = g->pixelToX(0, 55.0f), wantTo = g->pixelToX(0, 155.0f);
    send(wxEVT_LEFT_UP, 200, 150, false);
    const qvxGraphAxisSet& a = g->m_axes[0];
    EXPECT_NEAR(a.zoomYTo, -40.0f + (210.0f - 35.0f) / 210.0f * 50.0f, 0.01f);     // top of the band
    EXPECT_NEAR(a.zoomYFrom, -40.0f + (210.0f - 105.0f) / 210.0f * 50.0f, 0.01f);  // its bottom
    EXPECT_FLOAT_EQ(a.zoomXFrom, wantFrom);
    EXPECT_FLOAT_EQ(a.zoomXTo, wantTo);
    EXPECT_TRUE(g->m_curves[0].points.empty());
    EXPECT_EQ(g->m_dragEndX, 0);
    g->refresh(true);
    qvxGuiTest::pump(50);
    EXPECT_NE(qvxBitmapTest::px(*g->composed(), 100, 80), inside);

    // A click without movement leaves the zoom as it is.
    const float before = a.zoomXFrom;
    send(wxEVT_LEFT_DOWN, 300, 100, true);
    send(wxEVT_LEFT_UP, 300, 100, false);
    EXPECT_EQ(a.zoomXFrom, before);

    wxCommandEvent zoomOut(wxEVT_MENU, XRCID("IDS_ZOOM_OUT_FULL"));
    g->GetEventHandler()->ProcessEvent(zoomOut);
    EXPECT_EQ(a.zoomXFrom, 0.0f);
    EXPECT_EQ(a.zoomXTo, 0.0f);
    EXPECT_EQ(a.zoomYTo, 0.0f);

    // A new size makes a new plot image before the next paint.
    g->SetSize(500, 250);
    qvxGuiTest::pump(100);
    ASSERT_TRUE(g->composed());
    EXPECT_EQ(g->composed()->getWidth(), 500);
}
