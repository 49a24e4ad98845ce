// The skin generator writes every image the skins name, readable by the
// toolkit's decoders and by our ".aeg" reader, with the knob strips turning
// the way the controls map positions to angles.
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/splash/qvxSplash.h"
#include "CorvaneTrion/engine/CvxModuleRegistry.h"
#include "base/textfile/qvxTextFile.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxTestSupport.h"

#include <wx/image.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <cmath>

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

class Generated : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new qvxTest::TempDir();
        qvxTest::removeAtExit(s_dir->path());
        s_status = std::system((std::string(QVX_SKINGEN) + " '" + s_dir->file("skins") + "' --lettering '" +
                                s_dir->file("lettering.txt") + "' >/dev/null")
                                   .c_str());
    }
    static void TearDownTestSuite() { delete s_dir; }
    static std::string file(const std::string& name) { return s_dir->file("skins/" + name); }

    static qvxTest::TempDir* s_dir;
    static int s_status;
};
qvxTest::TempDir* Generated::s_dir = nullptr;
int Generated::s_status = -1;

// The mean position of the pointer's amber pixels relative to the frame's centre.
wxRealPoint pointer(const qvxBitmap& strip, int frame, int k)
{
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < frame; ++y)
        for (int x = 0; x < frame; ++x) {
            const uint8_t* p = strip.pixel(x, k * frame + y);
            if (p[2] > 200 && p[1] > 120 && p[1] < 200 && p[0] < 90) {
                sx += x - frame / 2.0;
                sy += y - frame / 2.0;
                ++n;
            }
        }
    return n > 0 ? wxRealPoint(sx / n, sy / n) : wxRealPoint(0, 0);
}

}  // namespace

TEST_F(Generated, EveryNamedImageExistsWithItsSize)
{
    ASSERT_EQ(s_status, 0);
    struct Expect {
        const char* name;
        int w, h;
    } table[] = {
        {"slider_1_top.png", 16, 28},        {"slider_1_bottom.png", 16, 28},
        {"slider_1_h_top.png", 28, 16},      {"slider_2_h_bottom.png", 28, 16},
        {"knob_rotate_1.png", 96, 96},       {"knob_rotateshadow_1.png", 48, 48},
        {"knob_overlay_1.png", 48, 48},      {"knob_back_1.png", 48, 48},
        {"filmstrip_100.png", 48, 48 * 101}, {"filmstrip_100_b.png", 48, 48},
        {"filmstrip_100_2x_b.png", 96, 96},  {"pushbutton_off_84.png", 40, 20},
        {"pushbutton_on_192.png", 56, 24},   {"pushbutton_on_14.png", 64, 64},
        {"pushbutton_off_96.png", 40, 20},   {"perspectivebutton_on_95.png", 64, 64},
        {"perspectivebutton_off_1.png", 64, 64}, {"progress_max_1.png", 120, 10},
        {"textdisplay_highlight_1.png", 160, 24}, {"graph_overlay_1.png", 300, 150},
        {"graph_circle_1.jpg", 16, 16},      {"graph_icon_1c.png", 20, 20},
        {"chainHeader_background.jpg", 750, 128}, {"empty_above.jpg", 750, 64},
        {"empty_below.jpg", 750, 64},        {"mb_background.jpg", 1800, 700},
        {"mb_question.png", 48, 48},         {"deletemodule.png", 16, 16},
        {"move_here.png", 750, 8},           {"no_logo.jpg", 160, 40},
        {"splash.jpg", 500, 420},            {"live.ico", 32, 32},
        {"utl_splitter_merge_background.jpg", 750, 64}, {"amp_tolvikTierce_logo.jpg", 160, 40},
        {"tweak_tube_v2.png", 48, 48},       {"tweak_speakers_2.png", 48, 48},
        {"tweak_ir.png", 64, 64},            {"tweak_arrow_right.png", 36, 48},
        {"circuitboard.jpg", 750, 402},      {"tweak_speakers_4.png", 48, 48},
        {"tweak_mike_0.png", 48, 48},        {"tweak_mike_19.png", 48, 48},
        {"slider_0_h_top.png", 28, 24},      {"slider_0_h_bottom.png", 28, 24},
        {"progress_max_151.png", 12, 12},    {"pushbutton_on_150.png", 40, 20},
        {"pushbutton_on_88.png", 40, 20},    {"graph_overlay_150.png", 290, 20},
        {"graph_icon_150c.png", 8, 6},
        // The amplifier panels': faces in place of the plates, lamps, toggles, levers.
        {"amp_tolvikHexan_background.jpg", 750, 192}, {"amp_tolvikRostan_background.jpg", 750, 128},
        {"amp_10_background.jpg", 750, 128}, {"amp_07_background.jpg", 750, 192},
        {"Hexan_green_on.png", 16, 16},      {"Hexan_green_off.png", 16, 16},
        {"Hexan_red_on.png", 16, 16},        {"Hexan_red_off.png", 16, 16},
        {"pushbutton_on_86.png", 32, 24},    {"pushbutton_off_87.png", 24, 24},
        {"filmstrip_110.png", 32, 64},       {"filmstrip_111.png", 32, 96},
        // The preamp, power-amp, effect and cabinet panels': faces, the
        // equaliser's type strip, the cabinet's buttons.
        {"pre_tolvikHexan_background.jpg", 750, 192}, {"pre_01_background.jpg", 750, 128},
        {"power_03_background.jpg", 750, 128}, {"fx_gr8_background.jpg", 750, 192},
        {"speaker_01_background.jpg", 750, 128}, {"filmstrip_112.png", 40, 280},
        {"pushbutton_off_30.png", 48, 48},   {"pushbutton_on_32.png", 48, 48},
        {"pushbutton_off_40.png", 48, 48},   {"pushbutton_on_60.png", 48, 48},
        // The stomp-box, dynamics and tool panels': faces, the vertical meters.
        {"ped_overdrive_background.jpg", 750, 128}, {"ped_overdrive_eq_background.jpg", 750, 128},
        {"comp_simple_background.jpg", 750, 128}, {"fx_noisegate_background.jpg", 750, 192},
        {"utl_tube_background.jpg", 750, 128}, {"progress_max_176.png", 14, 72},
        {"progress_min_176.png", 14, 72},
    };
    for (const Expect& e : table) {
        wxImage image;
        ASSERT_TRUE(image.LoadFile(file(e.name))) << e.name;
        EXPECT_EQ(image.GetWidth(), e.w) << e.name;
        EXPECT_EQ(image.GetHeight(), e.h) << e.name;
    }
    EXPECT_FALSE(qvxTest::fileExists(file("pushbutton_on_96.png")));   // an "off"-only button
    EXPECT_FALSE(qvxTest::fileExists(file("lamp_green_on.png")));   // the lamps go by their panels' names
    // The overdrive pedals show the overdrive faces; their plates are not made.
    EXPECT_FALSE(qvxTest::fileExists(file("ped_screamer_background.jpg")));
    EXPECT_FALSE(qvxTest::fileExists(file("ped_guvnor_background.jpg")));
    // One logo per module kind, one plate per kind but the overdrive pedals.
    const std::string listing = qvxTest::run("ls '" + s_dir->file("skins") + "'");
    size_t logos = 0, plates = 0;
    for (size_t at = listing.find("_logo.jpg"); at != std::string::npos; at = listing.find("_logo.jpg", at + 1))
        ++logos;
    for (size_t at = listing.find("_background.jpg"); at != std::string::npos; at = listing.find("_background.jpg", at + 1))
        ++plates;
    EXPECT_EQ(logos, 78u + 1u);    // and no_logo.jpg
    // and the chain header's, the message box's, the two overdrive faces and the simple compressor's
    EXPECT_EQ(plates, 76u + 2u + 3u);
}

TEST_F(Generated, AegStripReadsBackAndStripsTurnClockwise)
{
    ASSERT_EQ(s_status, 0);
    const std::string bytes = qvxTest::readFile(file("filmstrip_34.aeg"));
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "AEG");
    const qvxBitmap aeg(wxString(file("filmstrip_34.aeg")), qvxBitmap::kAnyType);
    ASSERT_TRUE(aeg.isUsable());
    EXPECT_EQ(aeg.getWidth(), 32);
    EXPECT_EQ(aeg.getHeight(), 32 * 101);

    // Position 0 points to the lower left, 0.5 straight up, 1 to the lower right.
    const qvxBitmap strip(wxString(file("filmstrip_100.png")), qvxBitmap::kAnyType);
    ASSERT_TRUE(strip.isUsable());
    const wxRealPoint p0 = pointer(strip, 48, 0), p50 = pointer(strip, 48, 50), p100 = pointer(strip, 48, 100);
    EXPECT_LT(p0.x, -3);
    EXPECT_GT(p0.y, 3);
    EXPECT_NEAR(p50.x, 0, 1.5);
    EXPECT_LT(p50.y, -5);
    EXPECT_GT(p100.x, 3);
    EXPECT_GT(p100.y, 3);
}

// Panel titles, name plates and logos letter each kind's name exactly as
// its chooser text ("<kind>.ini", which the chooser and the MIDI map read)
// and its category as the chooser's tab that lists it.
TEST_F(Generated, PicturesLetterTheChoosersNameAndCategoryOfEachKind)
{
    ASSERT_EQ(s_status, 0);
    std::vector<MODULE_CORE_INFO> kinds;
    CvxLoadModuleCores(kinds);
    std::vector<MODULE_CATEGORY_INFO> categories;
    CvxLoadModuleCategories(categories);
    std::map<std::string, std::string> tab;
    for (const MODULE_CORE_INFO& k : kinds)
        for (const MODULE_CATEGORY_INFO& c : categories)
            if (c.category == k.category)
                tab[k.sname] = c.name;

    std::ifstream notes(s_dir->file("lettering.txt"));
    ASSERT_TRUE(notes.good());
    std::map<std::string, std::set<std::string>> pictures;
    std::string line;
    while (std::getline(notes, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '\t');)
            fields.push_back(f);
        ASSERT_EQ(fields.size(), 4u) << line;
        const std::string& kind = fields[0];
        qvxTextFile ini(file(kind + ".ini"));
        ASSERT_TRUE(ini.Open()) << kind;
        EXPECT_EQ(fields[2], ini.getValue("Module name", "")) << fields[1];
        ASSERT_TRUE(tab.count(kind)) << kind << " is no registered kind";
        EXPECT_EQ(fields[3], tab[kind]) << fields[1];
        pictures[kind].insert(fields[1]);
    }
    // Every kind's logo; the panels with faces of their own, among them the
    // overdrive pedal on its shared face and an amplifier.
    for (const MODULE_CORE_INFO& k : kinds)
        EXPECT_TRUE(pictures[k.sname].count(k.sname + "_logo.jpg")) << k.sname;
    EXPECT_TRUE(pictures["ped_screamer"].count("ped_overdrive_background.jpg"));
    EXPECT_TRUE(pictures["compressor_simple"].count("comp_simple_background.jpg"));
    EXPECT_TRUE(pictures["amp_09"].count("amp_09_background.jpg"));
    EXPECT_TRUE(pictures["utl_tuner"].count("utl_tuner_background.jpg"));
}

// The splash writes its lines below its top third only: the emblem must
// keep to that band, and below it the picture stays plain and dark for the
// light text.
TEST_F(Generated, TheSplashEmblemKeepsToTheTopThird)
{
    ASSERT_EQ(s_status, 0);
    const wxImage splash(file("splash.jpg"), wxBITMAP_TYPE_JPEG);
    ASSERT_TRUE(splash.IsOk());
    const int top = qvxSplash::textAreaTop(splash.GetHeight());
    int brightestAbove = 0, brightestBelow = 0, rowOfBrightestBelow = -1;
    for (int y = 0; y < splash.GetHeight(); ++y)
        for (int x = 0; x < splash.GetWidth(); ++x) {
            const int v = std::max({splash.GetRed(x, y), splash.GetGreen(x, y), splash.GetBlue(x, y)});
            if (y < top) {
                brightestAbove = std::max(brightestAbove, v);
            } else if (v > brightestBelow) {
                brightestBelow = v;
                rowOfBrightestBelow = y;
            }
        }
    EXPECT_GT(brightestAbove, 180) << "no emblem in the top third";
    EXPECT_LT(brightestBelow, 110) << "emblem ink at row " << rowOfBrightestBelow << ", text starts at " << top;
}

TEST(SkinGen, RefusesWithoutAFolder)
{
    EXPECT_NE(std::system((std::string(QVX_SKINGEN) + " 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((std::string(QVX_SKINGEN) + " /proc/none/skins 2>/dev/null").c_str()), 0);
}
