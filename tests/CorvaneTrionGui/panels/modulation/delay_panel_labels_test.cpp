// The multi-tap delay's labels on the screen: "TAP 2" and "TAP 3" are
// controls of the skin (the two-tap delay removes them with their knobs),
// "TAP 1" and the others are lettered into the panel's face. All of them
// must read in one font: the letters of "TAP " come out the same shape in
// each label, whatever lies under them.
#include "tests/CorvaneTrionGui/panels/frame/qvxPanelTables.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxGuiPump.h"
#include "tests/support/qvxScreenPixels.h"

#include <wx/image.h>

#include <string>

using namespace qvxPanelBench;
using namespace qvxPanelTables;

namespace {

// The lettering's pixels: those clearly lighter than the dark face behind.
std::vector<std::vector<bool>> inkOf(const wxImage& shot, const wxRect& box)
{
    std::vector<std::vector<bool>> ink(size_t(box.height), std::vector<bool>(size_t(box.width)));
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            const int px = box.x + x, py = box.y + y;
            const int light = shot.GetRed(px, py) + shot.GetGreen(px, py) + shot.GetBlue(px, py);
            ink[size_t(y)][size_t(x)] = light > 3 * 110;
        }
    return ink;
}

// The first column from the left with any ink, or -1.
int firstInkColumn(const std::vector<std::vector<bool>>& ink)
{
    for (size_t x = 0; !ink.empty() && x < ink[0].size(); ++x)
        for (const auto& row : ink)
            if (row[x])
                return int(x);
    return -1;
}

// From the first to the last column with ink.
int inkWidth(const std::vector<std::vector<bool>>& ink)
{
    int first = -1, last = -1;
    for (size_t x = 0; !ink.empty() && x < ink[0].size(); ++x)
        for (const auto& row : ink)
            if (row[x]) {
                if (first < 0)
                    first = int(x);
                last = int(x);
            }
    return first < 0 ? 0 : last - first + 1;
}

// How many pixels of a width-wide strip from each label's first ink differ.
int differingPixels(const std::vector<std::vector<bool>>& a, const std::vector<std::vector<bool>>& b, int width,
                    int* inkCount)
{
    const int ax = firstInkColumn(a), bx = firstInkColumn(b);
    if (ax < 0 || bx < 0)
        return -1;
    int differ = 0;
    *inkCount = 0;
    for (size_t y = 0; y < a.size(); ++y)
        for (int x = 0; x < width; ++x) {
            const bool pa = size_t(ax + x) < a[y].size() && a[y][size_t(ax + x)];
            const bool pb = size_t(bx + x) < b[y].size() && b[y][size_t(bx + x)];
            differ += pa != pb;
            *inkCount += pa;
        }
    return differ;
}

template <typename E>
class DelayPanelLabels : public FamilyBench<E> {};

}  // namespace

TYPED_TEST_SUITE(DelayPanelLabels, Engines);

TYPED_TEST(DelayPanelLabels, TapTwoAndThreeReadInTheFontOfTheOtherLabels)
{
    this->openAlone("delay");
    wxWindow* tap2 = this->panel->FindWindow(XRCID("ID_QVXSTATICTEXT3"));
    wxWindow* tap3 = this->panel->FindWindow(XRCID("ID_QVXSTATICTEXT4"));
    ASSERT_NE(tap2, nullptr);
    ASSERT_NE(tap3, nullptr);
    this->panel->Refresh();
    // The labels' row: the face letters "TAP 1" centred under its knob at
    // x 232, the controls sit under the knobs at 296 and 360.
    const int top = tap2->GetPosition().y - 1, height = 14;
    const wxRect tap1Box(232 - 24, top, 48, height);
    const auto inked = [](const std::vector<std::vector<bool>>& ink) {
        int n = 0;
        for (const auto& row : ink)
            for (bool p : row)
                n += p;
        return n;
    };
    wxImage shot;
    // Until the panel and both controls are on the screen.
    qvxGuiPump::pumpUntil(
        [&] {
            shot = qvxScreen::grab(wxRect(this->panel->GetScreenPosition(), this->panel->GetSize()));
            return shot.IsOk() && inked(inkOf(shot, tap1Box)) > 20 &&
                   inked(inkOf(shot, wxRect(tap2->GetPosition().x, top, 48, height))) > 20 &&
                   inked(inkOf(shot, wxRect(tap3->GetPosition().x, top, 48, height))) > 20;
        },
        30000);
    ASSERT_TRUE(shot.IsOk());
    const auto tap1 = inkOf(shot, tap1Box);
    for (wxWindow* label : {tap2, tap3}) {
        SCOPED_TRACE(label->GetName().utf8_string());
        const auto other = inkOf(shot, wxRect(label->GetPosition().x, top, 48, height));
        // "TAP " is the same in each: compare the first 18 columns of ink.
        int ink = 0;
        const int differ = differingPixels(tap1, other, 18, &ink);
        ASSERT_GE(differ, 0) << "a label shows no lettering";
        EXPECT_GT(ink, 20) << "too little lettering to compare";
        // The face's lettering went through its picture's compression: a few
        // edge pixels may fall either side of the threshold.
        EXPECT_LE(differ, ink / 4) << differ << " of " << ink << " pixels differ from the face's \"TAP 1\"";
        const int faceWidth = inkWidth(tap1), width = inkWidth(other);
        EXPECT_NEAR(width, faceWidth, 1) << "the label is " << width << " pixels wide, the face's " << faceWidth;
    }
}
