// The film-strip controls: frame choice and cross-fade on strips whose
// frames are told apart by colour, the integer-mode position, the depth
// factor, the decoration search, the labels, both skin classes read from
// the test skin, and a real drag whose screen pixels are composed from the
// generated strip and decoration.
#include "widgets/controls/qvxFilmStripKnob.h"
#include "tests/widgets/controls/knobTestSupport.h"

#include <wx/uiaction.h>

#include <sys/stat.h>

using namespace qvxControlTest;
using qvxBitmapTest::Px;
using qvxBitmapTest::px;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// A data folder of strips made for the test: frame k of "filmstrip_<type>"
// is opaque with red = k, so a composed pixel tells which frames mixed.
class StripFolder {
public:
    StripFolder()
    {
        qvxTest::useRegistry(m_dir, m_dir.path());
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        mkdir(m_dir.file("skins").c_str(), 0777);
    }
    void strip(int type, int width, int height, int alpha = 255)
    {
        qvxBitmap b(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                qvxBitmapTest::set(b, x, y, {10, 20, y / width, alpha});
        save(b, wxString::Format("filmstrip_%d.png", type));
    }
    void decoration(const wxString& name, Px colour, int side = 60)
    {
        qvxBitmap b(side, side);
        qvxBitmapTest::fill(b, colour);
        save(b, name);
    }

private:
    void save(const qvxBitmap& b, const wxString& name)
    {
        EXPECT_TRUE(b.toImage().SaveFile(wxString(m_dir.file("skins/")) + name, wxBITMAP_TYPE_PNG));
    }
    qvxTest::TempDir m_dir;
};

template <class T = qvxFilmStripControl>
T* makeStrip(wxWindow* parent, int type, wxPoint at = wxPoint(170, 10))
{
    auto* s = new T(parent, wxID_ANY, at, wxSize(60, 60));
    s->SetBackgroundColour(wxColour(0, 0, 0));
    s->setBitmapPath("skins");
    s->setType(type);
    return s;
}

// Composes now and answers the composed picture.
const qvxBitmap& compose(qvxFilmStripKnob* s)
{
    s->refresh(true);
    qvxGuiTest::pump(30);
    EXPECT_TRUE(s->composed());
    return *s->composed();
}

}  // namespace

TEST(FilmStrip, FramesAndTheirCrossFade)
{
    StripFolder folder;
    folder.strip(1, 60, 6060);
    folder.strip(2, 60, 60);
    folder.strip(3, 60, 30);
    Window w;
    auto* s = makeStrip(w.panel, 1);
    s->setMin(0);
    s->setMax(1);
    ASSERT_TRUE(s->m_bitmapsReady);
    EXPECT_EQ(s->m_frameCount, 101);
    EXPECT_EQ(s->m_controlWidth, 60);
    EXPECT_EQ(s->m_controlHeight, 60);

    struct Case {
        float value;
        int red;   // the mix the frames give
    } cases[] = {{0.0f, 0}, {0.5f, 50}, {1.0f, 100}, {0.255f, 25}, {0.2575f, 25}};
    for (const Case& c : cases) {
        s->setValue(c.value);
        int a = 0, b = 0;
        float weight = 0;
        s->framesAt(s->shownPosition(), &a, &b, &weight);
        const Px p = px(compose(s), 30, 30);
        EXPECT_EQ(p[2], c.red) << c.value;
        if (c.value == 0.255f) {
            EXPECT_EQ(a, 25);
            EXPECT_EQ(b, 26);
            EXPECT_NEAR(weight, 0.5f, 1e-4);
        } else if (c.value == 0.2575f) {
            EXPECT_NEAR(weight, 0.25f, 1e-3);
        } else if (c.value == 1.0f) {
            EXPECT_EQ(b, 100);   // B held at the last frame
        }
    }

    // One frame always shows alone; a strip less high than wide shows what
    // it has of its first frame.
    auto* one = makeStrip(w.panel, 2);
    one->setValue(0.7f);
    EXPECT_EQ(one->m_frameCount, 1);
    EXPECT_EQ(px(compose(one), 30, 30)[2], 0);
    auto* stub = makeStrip(w.panel, 3);
    EXPECT_EQ(stub->m_frameCount, 0);
    const qvxBitmap& drawn = compose(stub);
    EXPECT_EQ(px(drawn, 5, 5)[1], 20);       // the strip's rows
    EXPECT_EQ(px(drawn, 5, 45)[1], 0);       // below them the background
    // A missing strip: never ready, nothing composed, no message.
    CapturedMessages messages;
    auto* missing = makeStrip(w.panel, 9);
    EXPECT_FALSE(missing->m_bitmapsReady);
    missing->refresh(true);
    qvxGuiTest::pump(20);
    EXPECT_FALSE(missing->composed());
    EXPECT_TRUE(messages.text().empty());
}

TEST(FilmStrip, IntegerModeShowsTwoThirdsStepOneThirdFinePosition)
{
    StripFolder folder;
    folder.strip(1, 60, 6060);
    Window w;
    auto* s = makeStrip(w.panel, 1);
    s->setMin(0);
    s->setMax(4);
    s->INTEGER_LOCKED = true;
    struct Case {
        float value, want;
    } cases[] = {{2.5f, 0.5f}, {4.5f, (0.9f + 2.0f) / 3.0f}, {2.6f, 0.5067f}, {5.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        s->setValue(c.value);
        EXPECT_NEAR(s->shownPosition(), c.want, 1e-4) << c.value;
    }
    // A range of one value has no steps: the first frame.
    auto* flat = makeStrip(w.panel, 1);
    flat->setMin(3);
    flat->setMax(3);
    flat->INTEGER_LOCKED = true;
    flat->setValue(3.5f);
    EXPECT_EQ(flat->shownPosition(), 0.0f);
    EXPECT_EQ(px(compose(flat), 30, 30)[2], 0);
}

TEST(FilmStrip, DepthDarkensDecorationAndLabelOncePerPlace)
{
    StripFolder folder;
    folder.strip(1, 60, 6060);
    folder.decoration("filmstrip_1_b.png", {200, 200, 200, 255});
    Window w(wxSize(400, 200));
    // The panel is 400 wide: a 60-wide control at x = 70 has its centre at
    // a quarter of it, where the full effect halves.
    auto* s = new qvxFilmStripControl(w.panel, wxID_ANY, wxPoint(10, 10), wxSize(60, 60));
    s->Move(70, 10);
    s->setColorDepthEffect(1.0f);
    s->setBitmapPath("skins");
    s->setType(1);
    qvxGuiTest::pump(30);
    ASSERT_TRUE(s->m_pDecoration);
    EXPECT_FLOAT_EQ(s->m_horizontalPercent, 25.0f);
    EXPECT_FLOAT_EQ(s->depthFactor(), 0.5f);
    compose(s);
    EXPECT_EQ(px(*s->m_pDecoration, 5, 5)[0], 100);
    // Moved twice to the same place: still half, not a quarter.
    for (int k = 0; k < 2; ++k) {
        s->Move(71, 10);
        qvxGuiTest::pump(20);
        s->Move(70, 10);
        compose(s);
    }
    EXPECT_EQ(px(*s->m_pDecoration, 5, 5)[0], 100);

    struct Clamp {
        float in, stored;
    } clamps[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.0f}};
    for (const Clamp& c : clamps) {
        s->setColorDepthEffect(c.in);
        EXPECT_EQ(s->m_colorDepthEffect, c.stored);
    }
    // In the middle of the panel nothing darkens, whatever the effect.
    s->setColorDepthEffect(1.0f);
    s->Move(170, 10);
    compose(s);
    EXPECT_FLOAT_EQ(s->depthFactor(), 1.0f);
    EXPECT_EQ(px(*s->m_pDecoration, 5, 5)[0], 200);
}

TEST(FilmStrip, DecorationIsSoughtUnderTheTypeThenTheFamilyName)
{
    StripFolder folder;
    folder.strip(5, 60, 600);
    folder.strip(27, 60, 600);
    folder.strip(6, 60, 600);
    folder.decoration("filmstrip_12x_b.png", {1, 1, 1, 255});
    folder.decoration("filmstrip_2x_b.png", {2, 2, 2, 255});
    folder.decoration("filmstrip_6_b.png", {6, 6, 6, 255});
    folder.decoration("filmstrip_x_b.png", {9, 9, 9, 255});
    Window w;
    struct Case {
        int type, alternative, mark;
    } cases[] = {{5, 123, 1}, {27, -1, 2}, {6, 123, 6}, {5, -1, 9}};
    for (const Case& c : cases) {
        auto* s = new qvxFilmStripControl(w.panel, wxID_ANY, wxPoint(10, 10), wxSize(60, 60));
        s->m_alternativeDecorationType = c.alternative;
        s->setBitmapPath("skins");
        s->setType(c.type);
        ASSERT_TRUE(s->m_pDecoration) << c.type;
        EXPECT_EQ(px(*s->m_pDecoration, 0, 0)[0], c.mark) << c.type << " " << c.alternative;
    }
}

TEST(FilmStrip, StripsComeFromTheSharedTableAndFromAegFiles)
{
    DataFolder data;
    Window w;
    auto* a = makeStrip(w.panel, 34);   // only the .aeg form exists
    auto* b = makeStrip(w.panel, 34);
    ASSERT_TRUE(a->m_pFilmStrip);
    EXPECT_EQ(a->m_pFilmStrip, b->m_pFilmStrip);
    EXPECT_EQ(a->m_frameCount, 101);
    ASSERT_TRUE(a->m_pDecoration);   // filmstrip_34_b.aeg
    EXPECT_NE(a->m_pDecoration, b->m_pDecoration);
    // A type change after loading changes nothing.
    qvxBitmap* strip = a->m_pFilmStrip;
    a->setType(100);
    EXPECT_EQ(a->m_pFilmStrip, strip);
}

TEST(FilmStrip, LabelsLieInTheirRowsAndKeepTheirSizeInRange)
{
    StripFolder folder;
    folder.strip(1, 60, 60, 0);   // a clear frame: the labels show through
    Window w;
    auto* s = makeStrip(w.panel, 1);
    s->SetForegroundColour(wxColour(255, 255, 255));
    const qvxBitmap plain(compose(s));
    auto rowsChanged = [&](const qvxBitmap& with) {
        int first = -1, last = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (px(with, x, y) != px(plain, x, y)) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        return std::pair{first, last};
    };
    s->setLabelSize(12);
    s->setLabel("GAIN");
    const auto [bottomFirst, bottomLast] = rowsChanged(compose(s));
    EXPECT_GE(bottomFirst, 48);
    EXPECT_LE(bottomLast, 59);
    EXPECT_FALSE(s->m_pTopLabelBitmap);
    s->setLabelAtTop(true);
    const auto [topFirst, topLast] = rowsChanged(compose(s));
    EXPECT_GE(topFirst, 0);
    EXPECT_LE(topLast, 11);
    ASSERT_TRUE(s->m_pTopLabelBitmap);
    EXPECT_FALSE(s->m_pBottomLabelBitmap);
    EXPECT_EQ(px(*s->m_pTopLabelBitmap, 0, 0)[3], 255);

    // A label far too wide is drawn at the smallest of the nine heights and
    // cut at both sides; the picture outside the label rows stays.
    s->setLabel("AN OVERLONG LABEL THAT NEVER FITS");
    const auto [wideFirst, wideLast] = rowsChanged(compose(s));
    EXPECT_LE(wideLast, 11);
    EXPECT_GE(wideFirst, 0);

    for (auto [in, kept] : {std::pair{200, 63}, {0, 4}, {-5, 4}, {10, 10}}) {
        s->setLabelSize(in);
        EXPECT_EQ(s->m_labelSize, kept);
    }
    s->setLabel("");
    compose(s);
    EXPECT_FALSE(s->m_pTopLabelBitmap);
    EXPECT_EQ(rowsChanged(*s->composed()), (std::pair{-1, -1}));
}

TEST(FilmStrip, BothSkinClassesReadTheirTables)
{
    DataFolder data;
    Window w;
    TestSkin skin({new qvxFilmStripControlXmlHandler, new qvxFilmStripControl2XmlHandler});
    auto* level = skin.load<qvxFilmStripControl>(w.panel, "level", "qvxFilmStripControl");
    auto* blend = skin.load<qvxFilmStripControl2>(w.panel, "blend", "qvxFilmStripControl2");
    ASSERT_TRUE(level && blend);
    EXPECT_FLOAT_EQ(level->m_defaultValue, 0.25f);
    EXPECT_EQ(level->m_alternativeDecorationType, 123);
    EXPECT_EQ(level->m_colorDepthEffect, 1.0f);
    EXPECT_EQ(level->m_frameCount, 101);
    EXPECT_TRUE(level->m_pDecoration);    // filmstrip_100_b.png before the family name
    EXPECT_EQ(level->m_labelSize, 63);
    EXPECT_EQ(level->m_topLabelText, "LEVEL");
    EXPECT_TRUE(level->m_bottomLabelText.empty());
    EXPECT_TRUE(level->midiAware);
    EXPECT_EQ(level->m_toolTipFormat, "%.0f");
    EXPECT_EQ(level->GetSize(), wxSize(48, 48));

    EXPECT_EQ(blend->m_colorDepthEffect, 0.0f);
    EXPECT_TRUE(blend->INTEGER_LOCKED);
    EXPECT_FALSE(blend->midiAware);
    EXPECT_EQ(blend->m_topLabelText, "MIX");
    EXPECT_EQ(blend->m_bottomLabelText, "WET");
    EXPECT_EQ(blend->m_labelSize, 4);
    EXPECT_FLOAT_EQ(blend->MOVEMENT_WEIGHT, 0.3f);
    EXPECT_EQ(blend->m_internalYOffset, 2);
    EXPECT_EQ(blend->m_topLabelOffsetY, -1);
    EXPECT_EQ(blend->m_bottomLabelOffsetY, 3);
    EXPECT_NEAR(blend->shownPosition(), 0.5067f, 1e-4);
}

TEST(FilmStrip, RealDragOnTheServerShowsTheCrossFadedFrames)
{
    DataFolder data;
    Window w;
    auto* s = new qvxFilmStripControl(w.panel, 5, wxPoint(170, 20), wxSize(48, 48));
    s->SetBackgroundColour(wxColour(48, 48, 48));
    s->setMin(0);
    s->setMax(1);
    s->setBitmapPath("skins");
    s->setType(100);
    std::vector<int> ids;
    w.panel->Bind(wxEVT_SCROLL_THUMBTRACK, [&](wxScrollEvent& e) { ids.push_back(e.GetId()); });
    qvxGuiTest::pump(200);

    wxUIActionSimulator user;
    const wxPoint centre = s->ClientToScreen(wxPoint(24, 24));
    user.MouseMove(centre);
    qvxGuiTest::pump(50);
    user.MouseDown();
    qvxGuiTest::pump(50);
    for (int dy = 4; dy <= 40; dy += 4) {
        user.MouseMove(centre - wxPoint(0, dy));
        qvxGuiTest::pump(30);
    }
    user.MouseUp();
    qvxGuiTest::pump(150);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 5);
    EXPECT_NEAR(s->fValue, 0.44f, 1e-4);

    qvxBitmap strip(wxString(DataFolder::skin("filmstrip_100.png")), qvxBitmap::kAnyType);
    qvxBitmap decoration(wxString(DataFolder::skin("filmstrip_100_b.png")), qvxBitmap::kAnyType);
    qvxBitmap want(48, 48);
    want.fillColour(wxColour(48, 48, 48), true);
    want.blit(&decoration, 0, 0, 1.0f);
    const float x = s->fValue * 100.0f;
    const int a = int(std::floor(x));
    want.crossFade(&strip, &strip, 1.0f - (x - a), 0, 0, 48, 48, 0, a * 48, 0, (a + 1) * 48, 1.0f);
    s->refresh(true);
    qvxGuiTest::pump(100);
    EXPECT_EQ(differingPixels(screenShot(s, 48, 48), want, "filmstrip_100"), 0);
}
