#include "tools/qvxSkinGen/qvxSkinChainHeader.h"

#include "tools/qvxSkinGen/qvxSkinPainter.h"

using namespace qvxSkin;

namespace {

// Where the controls of "IDS_CHAINHEADERPANEL" stand: the face carries
// their labels and recesses.
constexpr int kWidth = 750;
constexpr int kHeight = 128;          // two rack units
constexpr int kInputKnobX = 10, kOutputKnobX = 202, kKnobY = 46, kKnobSide = 48;
constexpr int kInputMeterX = 64, kOutputMeterX = 256, kMeterWidth = 120, kMeterHeight = 10;
constexpr int kDropDownX = 452, kDropDownWidth = 290, kBankY = 32, kProgramY = 80;
constexpr int kListsX = 404;          // the rule between the levels and the lists
const wxColour kLimitRed(255, 72, 40);

// A sunken slot a control sits in, one pixel larger than the control.
void recess(qvxBitmap& b, int x, int y, int w, int h)
{
    roundedPlate(b, float(x - 2), float(y - 2), float(w + 4), float(h + 4), 3, kPanelDeep, 0.85f);
    b.shadeBevel({x - 2, y - 2, w + 4, h + 4}, 24);
}

Bitmap face()
{
    auto b = brushedPanel(kWidth, kHeight, 11);
    label(*b, "CORVANE TRION", 12, 5, 15, true, kCream);
    b->fillRect(kAmber, 12, 23, 150, 24, 1.0f);

    // Rules: under the top row, and between the levels and the lists.
    b->fillRect(kPanelDeep, 8, 27, kWidth - 8, 28, 0.8f);
    b->fillRect(kCream, 8, 28, kWidth - 8, 29, 0.12f);
    b->fillRect(kPanelDeep, kListsX, 32, kListsX + 1, kHeight - 6, 0.8f);
    b->fillRect(kCream, kListsX + 1, 32, kListsX + 2, kHeight - 6, 0.12f);

    // Levels: knob names, meter slots and what the meters show. The
    // converter meter and the lamp only show while the limiter is on, so
    // their places carry no lettering.
    label(*b, "INPUT", kInputKnobX + kKnobSide / 2, 32, 9, true, kCream, Align::Centre);
    label(*b, "OUTPUT", kOutputKnobX + kKnobSide / 2, 32, 9, true, kCream, Align::Centre);
    for (int x : {kInputKnobX, kOutputKnobX}) {
        label(*b, "-32", x + 2, kKnobY + kKnobSide + 2, 8, false, kCream, Align::Left, 0.7f);
        label(*b, "+32", x + kKnobSide - 2, kKnobY + kKnobSide + 2, 8, false, kCream, Align::Right, 0.7f);
    }
    recess(*b, kInputMeterX, 66, kMeterWidth, kMeterHeight);
    recess(*b, kOutputMeterX, 66, kMeterWidth, kMeterHeight);
    label(*b, "IN", kInputMeterX + kMeterWidth + 5, 66, 9, true, kCream);
    label(*b, "OUT", kOutputMeterX + kMeterWidth + 5, 66, 9, true, kCream);
    for (int x : {kInputMeterX, kOutputMeterX}) {
        label(*b, "-60", x, 78, 7, false, kCream, Align::Left, 0.6f);
        label(*b, "0 dB", x + kMeterWidth * 60 / 66, 78, 7, false, kCream, Align::Centre, 0.6f);
    }
    label(*b, "AUTO", kInputMeterX + 46, 91, 8, true, kCream, Align::Left, 0.8f);
    label(*b, "AUTO", kOutputMeterX + 46, 91, 8, true, kCream, Align::Left, 0.8f);

    // Lists.
    label(*b, "BANK", kListsX + 10, kBankY + 5, 9, true, kCream);
    label(*b, "PROG", kListsX + 10, kProgramY + 5, 9, true, kCream);
    recess(*b, kDropDownX, kBankY, kDropDownWidth, 20);
    recess(*b, kDropDownX, kProgramY, kDropDownWidth, 20);
    return b;
}

// The house button, 40 x 20: a dark plate, a lamp at the right, the word.
Bitmap button(const wxString& text, bool on, const wxColour& ink)
{
    const int w = 40, h = 20;
    auto big = blank(4 * w, 4 * h);
    const float r = h * 0.9f;
    roundedPlate(*big, 2, 6, 4 * w - 4, 4 * h - 6, r, wxColour(0, 0, 0), 0.45f);
    roundedPlate(*big, 2, 2, 4 * w - 4, 4 * h - 8, r, kPanelDeep, 1.0f);
    roundedPlate(*big, 6, 6, 4 * w - 12, 4 * h - 16, r * 0.8f, on ? wxColour(70, 60, 48) : wxColour(58, 60, 66), 1.0f);
    verticalSheen(*big, 6, 2 * h, 0.16f, 0.0f);
    const float lamp = h * 0.45f;
    disc(*big, 4 * w - 6 - lamp * 1.6f, 6 + lamp * 1.6f, lamp * 1.3f, kAmber, on ? 0.30f : 0.0f);
    disc(*big, 4 * w - 6 - lamp * 1.6f, 6 + lamp * 1.6f, lamp * 0.6f, on ? kAmber : kAmberDim, 1.0f);
    auto small = reduce4(*big);
    label(*small, text, w / 2 - 3, h / 2 - 6, 10, true, on ? kAmber : ink, Align::Centre);
    return small;
}

// The limit lamp: a dark red glass, lit bright with a glow. The bar
// display cross-fades square pictures.
Bitmap lamp(bool lit)
{
    const int side = 12;
    auto big = blank(4 * side, 4 * side);
    const float c = 2.0f * side;
    disc(*big, c, c, 1.9f * side, kPanelDeep, 1.0f);
    disc(*big, c, c, 1.45f * side, lit ? kLimitRed : wxColour(70, 22, 16), 1.0f);
    if (lit)
        disc(*big, c, c, 0.9f * side, wxColour(255, 190, 150), 0.6f);
    disc(*big, c - 0.45f * side, c - 0.5f * side, 0.4f * side, wxColour(255, 255, 255), lit ? 0.45f : 0.18f);
    return reduce4(*big);
}

// The bank and program lists: a glass sheen over the text (scaled to the
// list), the list button's symbol and the stepper's two arrows.
void listImages(void (*save)(const qvxBitmap&, const wxString&))
{
    auto glass = blank(kDropDownWidth, 20);
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < kDropDownWidth - 33; ++x) {
            uint8_t* p = glass->pixel(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(34.0f * float(9 - y) / 8.0f);
        }
    save(*glass, "graph_overlay_150.png");

    auto list = blank(48, 48);
    for (int k = 0; k < 3; ++k)
        stroke(*list, 10, 12.0f + 12.0f * float(k), 38, 12.0f + 12.0f * float(k), 5, kCream, 1.0f);
    save(*reduce4(*list), "graph_icon_150.png");
    for (bool up : {true, false}) {
        auto arrow = blank(32, 24);
        const float tip = up ? 4.0f : 20.0f, base = up ? 20.0f : 4.0f;
        for (float x0 = 4.0f; x0 <= 28.0f; x0 += 1.0f)
            stroke(*arrow, x0, base, 16.0f, tip, 2.0f, kAmber, 1.0f);
        save(*reduce4(*arrow), up ? "graph_icon_150b.png" : "graph_icon_150c.png");
    }
}

}  // namespace

void qvxSkinChainHeader(void (*save)(const qvxBitmap& image, const wxString& name))
{
    save(*face(), "chainHeader_background.jpg");
    save(*lamp(false), "progress_min_151.png");
    save(*lamp(true), "progress_max_151.png");
    struct Kind {
        int type;
        const char* text;
    };
    for (const Kind& k : {Kind{150, "NEW"}, Kind{151, "DEL"}, Kind{152, "EXP"}, Kind{153, "IMP"},
                          Kind{154, "CLR"}, Kind{155, "HELP"}, Kind{156, "INFO"}, Kind{88, "OPT"}})
        for (bool on : {false, true})
            save(*button(k.text, on, kCream), wxString::Format("pushbutton_%s_%d.png", on ? "on" : "off", k.type));
    // The mix-down engine's options button: lettered amber, pressed by its
    // drop shadow only.
    save(*button("OPT", false, kAmber), "pushbutton_off_96.png");
    listImages(save);
}
