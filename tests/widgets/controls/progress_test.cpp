// The progress bar: where the cut falls in horizontal, vertical and square
// pictures (made for the test so each picture is one colour), the reversed
// skin bar, and the generated meter on the X server.
#include "widgets/controls/qvxSimpleProgress.h"
#include "tests/widgets/controls/knobTestSupport.h"

#include <sys/stat.h>

using namespace qvxControlTest;
using qvxBitmapTest::Px;
using qvxBitmapTest::px;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Pictures of each shape: min all blue 0 / red 0, max red 200.
class BarFolder {
public:
    BarFolder()
    {
        qvxTest::useRegistry(m_dir, m_dir.path());
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        mkdir(m_dir.file("bars").c_str(), 0777);
        save(1, 100, 10);
        save(2, 10, 100);
        save(3, 20, 20);
    }

private:
    void save(int type, int w, int h)
    {
        qvxBitmap min(w, h), max(w, h);
        qvxBitmapTest::fill(min, {0, 0, 0, 255});
        qvxBitmapTest::fill(max, {0, 0, 200, 255});
        EXPECT_TRUE(min.toImage().SaveFile(wxString(m_dir.file(wxString::Format("bars/progress_min_%d.png", type).ToStdString())), wxBITMAP_TYPE_PNG));
        EXPECT_TRUE(max.toImage().SaveFile(wxString(m_dir.file(wxString::Format("bars/progress_max_%d.png", type).ToStdString())), wxBITMAP_TYPE_PNG));
    }
    qvxTest::TempDir m_dir;
};

qvxSimpleProgress* bar(wxWindow* parent, int type, float value)
{
    auto* b = new qvxSimpleProgress(parent, wxID_ANY, wxPoint(10, 10), wxSize(100, 100));
    b->setMin(0);
    b->setMax(1);
    b->setBitmapPath("bars");
    b->setType(type);
    b->setValue(value);
    b->refresh(true);
    qvxGuiTest::pump(30);
    return b;
}

// The red of each line along the bar.
std::vector<int> profile(const qvxBitmap& b, bool vertical)
{
    std::vector<int> reds;
    const int n = vertical ? b.getHeight() : b.getWidth();
    for (int i = 0; i < n; ++i)
        reds.push_back(vertical ? px(b, 5, i)[2] : px(b, i, 5)[2]);
    return reds;
}

}  // namespace

TEST(ProgressBar, TheCutFollowsTheValue)
{
    BarFolder folder;
    Window w(wxSize(300, 300));
    struct Case {
        int type;
        float value;
        int fullLines;   // lines showing the max picture from the start
        int mixedRed;    // red of the line at the cut, -1 for none
    } cases[] = {
        {1, 0.5f, 50, 0}, {1, 0.0f, 0, 0}, {1, 1.0f, 100, -1}, {1, 0.255f, 25, 100},
        {2, 0.25f, 75, 0}, {2, 0.0f, 100, -1}, {2, 1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        qvxSimpleProgress* b = bar(w.panel, c.type, c.value);
        ASSERT_TRUE(b->composed());
        const std::vector<int> reds = profile(*b->composed(), c.type == 2);
        for (int i = 0; i < int(reds.size()); ++i) {
            const int want = i < c.fullLines ? 200 : i == c.fullLines && c.mixedRed >= 0 ? c.mixedRed : 0;
            EXPECT_NEAR(reds[i], want, 1) << c.type << " " << c.value << " line " << i;
        }
        b->Destroy();
    }
    // Square pictures cross-fade.
    qvxSimpleProgress* square = bar(w.panel, 3, 0.25f);
    EXPECT_NEAR(px(*square->composed(), 10, 10)[2], 50, 1);
}

TEST(ProgressBar, SkinMeterReversedAndOnTheServer)
{
    DataFolder data;
    Window w(wxSize(400, 320));
    TestSkin skin({new qvxSimpleProgressXmlHandler});
    auto* m = skin.load<qvxSimpleProgress>(w.panel, "meter", "qvxSimpleProgress");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->m_reversed);
    EXPECT_EQ(m->fMin, 0.0f);
    EXPECT_EQ(m->fMax, 1.0f);
    EXPECT_FLOAT_EQ(m->fValue, 0.75f);   // 0.25 stored mirrored
    EXPECT_EQ(m->GetSize(), wxSize(120, 10));
    EXPECT_EQ(m->m_toolTipFormat, "%.2f");
    m->SetBackgroundColour(wxColour(48, 48, 48));
    m->refresh(true);
    qvxGuiTest::pump(150);

    qvxBitmap min(wxString(DataFolder::skin("progress_min_1.png")), qvxBitmap::kAnyType);
    qvxBitmap max(wxString(DataFolder::skin("progress_max_1.png")), qvxBitmap::kAnyType);
    qvxBitmap want(120, 10);
    want.fillColour(wxColour(48, 48, 48), true);
    // Position 0.75 of 120: 90 columns of the max picture, the rest min.
    want.blitRect(&max, 0, 0, 90, 10, 0, 0, 1.0f);
    want.crossFade(&max, &min, 0.0f, 90, 0, 1, 10, 90, 0, 90, 0, 1.0f);
    want.blitRect(&min, 91, 0, 29, 10, 91, 0, 1.0f);
    EXPECT_EQ(differingPixels(screenShot(m, 120, 10), want, "progress_1"), 0);
}
