// Golden images of the four Tolvik records, composed from the amplifier tables
// by byte offset: component records come from their own loaders, every other
// word is put where the table says. Shared by the record and module tests.
#pragma once

#include <initializer_list>
#include <utility>

#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "dsp/dynamics/qvxcDiodeGate.h"
#include "dsp/dynamics/qvxcHarmonicConverger.h"
#include "tests/support/qvxModuleHarness.h"

namespace tolvikImages {

using qvxModuleHarness::Image;

// A word put by offset inside a component record: float unless `isInt`.
struct Word {
    // Counted from the start of the component record; putWords adds the record's own base to it.
    size_t at;
    // Integer words travel as float too and are cast back on writing. Whole numbers up to 2^24
    // survive that exactly, so 2006 stays 2006.
    float value;
    // Has to be set for integer fields: {124, 2006} without it would store the bit pattern of
    // 2006.0f.
    bool isInt = false;
};

// Puts the words in list order at base + at, so a repeated offset keeps the last value. Bytes
// between the listed words stay as they were.
inline void putWords(Image& image, size_t base, std::initializer_list<Word> words)
{
    for (const Word& w : words) {
        if (w.isInt)
            image.putInt(base + w.at, int32_t(w.value));
        else
            image.putFloat(base + w.at, w.value);
    }
}

// The type's whole record goes in first and the listed words patch it, so an offset missing from
// the list keeps what the tube type loads. The reverse order would lose the patches.
inline void putTube(Image& image, size_t base, int type, std::initializer_list<Word> words)
{
    // Starts fresh instead of from the image, unlike the signal and supply records below, so the
    // fill of the image does not flow into it.
    qvxcTubeParams t;
    qvxcTubeTypes::loadTubeType(type, &t);
    image.putRecord(base, t);
    putWords(image, base, words);
}

inline void putSignalIO(Image& image, size_t base, float inputLevel)
{
    qvxcSignalIOParams io;
    std::memcpy(&io, image.bytes.data() + base, sizeof io);   // loadDefaults keeps some words
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    image.putRecord(base, io);
    // Comes after the defaults because it replaces the record's first word.
    image.putFloat(base, inputLevel);
}

// The record is read out of the image before the template is loaded, so a word the template leaves
// alone goes back with its old fill. The float at +16 is then set to 5 over the template's own
// value.
inline void putSupply(Image& image, size_t base)
{
    qvxcPowerSupplyParams p;
    std::memcpy(&p, image.bytes.data() + base, sizeof p);
    qvxcPowerSupply<float, 0>::loadTemplate(4, &p);
    image.putRecord(base, p);
    image.putFloat(base + 16, 5.0f);
}

// Writes the first value as an integer and the rest as floats in consecutive words: {5, 10, 14000,
// ...} gives integer 5 at base, 10.0f at +4 and 14000.0f at +8. The list must not be empty, since
// its first element is read before the end is tested.
inline void putTransformer(Image& image, size_t base, std::initializer_list<float> six)
{
    auto v = six.begin();
    image.putInt(base, int32_t(*v++));
    for (size_t k = 1; v != six.end(); ++k, ++v)
        image.putFloat(base + 4 * k, *v);
}

// Leaves the word at +12, between treble and model, untouched; the test that fills the record with
// 0xA5 expects that fill to survive there.
inline void putStack(Image& image, size_t base, float bass, float mid, float treble, int32_t model)
{
    image.putFloat(base, bass).putFloat(base + 4, mid).putFloat(base + 8, treble).putInt(base + 16, model);
}

constexpr float kKeep = -12345.0f;   // marks a table cell left empty

// The defaults of each record laid over `image` (zeroed, or any fill).
inline Image hexan(Image image)
{
    // The image is a by-value copy, so the caller's stays as it was, and bytes not put below keep
    // the caller's fill. That is how the tests tell written words from untouched ones.
    putSignalIO(image, 2332, 1.0f);
    putWords(image, 2332 + 112, {{0, 200}, {4, 4}, {8, 0.5f}, {12, 0}, {16, 2, true}});
    image.putInt(0, 2006).putFloat(2240, 0.0f);
    putTube(image, 4, 1, {{24, 13}, {40, 340}, {88, 1.82f}, {92, 1.0f}, {96, 220}, {112, 68}});
    putTube(image, 184, 1, {{24, 7}, {40, 340}, {72, 0}, {88, 1.82f}, {92, 1.5f}, {96, 100}, {112, 470}});
    // Tube records lie 180 bytes apart, and this one repeats its neighbour at 184 except for the
    // word at +92. The copy must follow the putTube for 184 and precede the change to 23.
    std::memcpy(image.bytes.data() + 364, image.bytes.data() + 184, 180);
    image.putFloat(364 + 92, 23.0f);
    putTube(image, 552, 1,
            {{24, 10}, {40, 340}, {72, 3}, {88, 39}, {96, 100}, {112, 3}, {124, 2006, true}, {128, 0}});
    putTube(image, 732, 1, {{24, 6}, {40, 380}, {72, 0}, {88, 1.82f}, {92, 1.0f}, {96, 220}, {112, 220}, {116, -21}});
    putTube(image, 912, 1,
            {{24, 3}, {40, 380}, {72, 2}, {88, 2.2f}, {96, 220}, {112, 80}, {116, -6}, {124, 2006, true}});
    putTube(image, 1092, 1,
            {{24, 20}, {40, 380}, {72, 3}, {88, 2.2f}, {96, 100}, {112, 300}, {116, 0}, {124, 2006, true}});
    putTube(image, 1272, 1, {{24, 4}, {40, 380}, {88, 3.3f}, {92, 0.0047f}, {96, 68}, {112, 80}, {116, -4.7f}});
    // 544 and 548 fill the gap between the end of the tube at 364 (364 + 180 = 544) and the next
    // tube at 552.
    image.putFloat(544, 5).putFloat(2140, 7).putFloat(548, 5).putFloat(2144, 10);
    putStack(image, 1992, 5, 5, 5, 11);
    image.putInt(1992 + 20, 2006).putFloat(1992 + 24, 5.0f);
    putTube(image, 1452, 1,
            {{24, 19.5f}, {40, 480}, {72, 2}, {84, 1}, {88, 1}, {96, 82}, {112, 27}, {116, -12}, {124, 2006, true}});
    putTube(image, 1632, 1,
            {{24, 10.5f}, {40, 480}, {72, 2}, {84, 1}, {88, 1}, {96, 100}, {112, 27}, {116, -12}, {124, 2006, true}});
    putTube(image, 1812, 10, {{40, 480}, {56, 0.25f}, {60, 2, true}, {88, 0}, {92, 0.01f}, {96, 4.0f}});
    putSupply(image, 2156);
    // Six words cover 2244 to 2267; the byte at 2268 is one the tests expect to keep its fill.
    putTransformer(image, 2244, {5, 10, 14000, 0.05f, 0.5f, 0.0003f});
    image.putInt(2320, 0).putInt(2328, 0).putInt(2324, 0);
    image.putFloat(2148, 5).putFloat(2152, 10).putFloat(2236, 1.0f);
    return image;
}

inline Image fernhold(Image image)
{
    putSignalIO(image, 1988, 0.02f);
    image.putInt(1440, 2006).putInt(1756, 0).putInt(1760, 0).putFloat(1856, 1.0f);
    putStack(image, 1444, 6, 4, 10, 18);
    putStack(image, 1600, 6, 4, 7, 19);
    image.putInt(1592, 2006).putFloat(1596, 10).putFloat(1748, 5).putFloat(1752, 5).putFloat(1860, 0);
    putTube(image, 0, 1, {{24, 17}, {40, 340}, {88, 1.5f}, {92, 22}, {96, 150}, {112, 50}});
    putTube(image, 180, 1, {{24, 12}, {40, 340}, {88, 2.2f}, {96, 150}, {112, 1.0f}, {124, 2006, true}});
    std::memcpy(image.bytes.data() + 360, image.bytes.data() + 180, 180);
    // The tube copied from 180 differs in two words: +92 becomes 0.47, and the integer at +124
    // goes from the copied 2006 back to 0.
    putWords(image, 360, {{92, 0.47f}, {124, 0, true}});
    putTube(image, 540, 1, {{24, 5}, {40, 340}, {88, 1.5f}, {96, 150}, {112, 1.0f}, {124, 2006, true}});
    putTube(image, 720, 1, {{24, 25}, {40, 380}, {88, 1.5f}, {92, 22}, {96, 100}, {112, 260}});
    putTube(image, 900, 1, {{24, 2}, {40, 380}, {88, 1.5f}, {92, 22}, {96, 400}, {112, 1.0f}});
    putTube(image, 1080, 1,
            {{24, 2}, {40, 380}, {88, 1.5f}, {96, 100}, {112, 1.0f}, {124, 2006, true}, {144, 2006, true}});
    putTube(image, 1260, 10, {{40, 480}, {56, 0.25f}, {60, 2, true}, {88, 0}, {92, 0.01f}, {96, 4.0f}});
    putWords(image, 1940, {{0, 1680000}, {4, 1000000}, {8, 5.0f}, {12, 1e-9f}, {16, 0}, {20, 1000}, {24, 10}, {28, -3.5f}});
    putSupply(image, 1772);
    putTransformer(image, 1864, {5, 10, 10000, 0.05f, 0.31f, 0.0003f});
    image.putFloat(1764, 5).putFloat(1768, 5).putFloat(1852, 1.0f);
    // The text has 18 characters, so its terminator lands on 2250 and the fill from 2251 on stays.
    // The field is not cleared first, unlike the Rostan's.
    image.putText(2232, "Amps/Fernhold.ewav").putInt(2488, 2006).putInt(2492, 2006).putFloat(2496, 0).putInt(2500, 0);
    return image;
}

inline Image rostan(Image image)
{
    putSignalIO(image, 1928, 0.17f);
    image.putFloat(4, 5).putInt(0, 2006).putInt(376, 0).putFloat(8, 5).putFloat(12, 5);
    putTube(image, 16, 16, {{24, 4}, {40, 260}, {88, 1.5f}, {92, 22}, {96, 150}, {112, 68}});
    putTube(image, 196, 16, {{40, 275}, {88, 1.5f}, {92, 22}, {96, 150}, {112, 190}});
    putTube(image, 380, 16, {{24, 150}, {40, 260}, {88, 1.5f}, {92, 0.47f}, {96, 150}, {112, 0}});
    putTube(image, 560, 16, {{40, 275}, {88, 1.0f}, {92, 22}, {96, 100}, {112, 0}});
    putTube(image, 740, 16, {{40, 275}, {88, 1.5f}, {92, 22}, {96, 100}, {112, 0}, {124, 2006, true}});
    putTube(image, 920, 16,
            {{24, 30}, {40, 275}, {88, 1.5f}, {96, 68}, {112, 0}, {124, 2006, true}, {144, 2006, true}});
    putStack(image, 1280, 7, 5, 7, 12);
    putTube(image, 1100, 8,
            {{36, 0.75f}, {40, 332}, {56, 0.99f}, {60, 2, true}, {88, 0}, {92, 0.01f}, {96, 1.0f}});
    putSupply(image, 1428);
    // The -1 here is the fifth value and so a float at 1532, not the leading integer.
    putTransformer(image, 1516, {5, 10, 12000, 0.05f, -1.0f, 0.0003f});
    // Clears the 256 bytes up to the integer at 1848 before the name is put; clearing afterwards
    // would erase the name.
    for (size_t k = 0; k < 256; ++k)
        image.bytes[1592 + k] = 0;
    image.putText(1592, "Amps/Rostan spring.ewav").putInt(1848, 2006).putInt(1852, 2006).putFloat(1856, 0).putInt(1860, 0);
    image.putFloat(1512, 0).putFloat(1508, 1.0f);
    return image;
}

// Here the tubes come from a table of floats, and the integers and rarer offsets are patched in
// after it.
inline Image jorx(Image image)
{
    putSignalIO(image, 2348, 0.2f);
    image.putInt(0, 2006).putFloat(2184, 0).putInt(2264, 2006).putInt(2268, 0).putInt(2272, 0);
    image.putInt(2276, 2006).putInt(2280, 2006);
    // Eight consecutive floats from 2068 to 2099, ending where the supply record begins; knobs[5]
    // = 10 lands on 2088.
    const float knobs[] = {10, 5, 5, 5, 5, 10, 5, 10};
    for (size_t k = 0; k < 8; ++k)
        image.putFloat(2068 + 4 * k, knobs[k]);
    image.putFloat(2180, 1.0f);
    // (base, type, +40, +96, +88, +92, +112, +24, +116), kKeep for an empty cell
    const float tubes[][9] = {
        {4, 1, 340, 150, 1.5f, 22, 50, 15, kKeep},        {184, 1, 340, 100, 1.5f, 0.47f, 50, 140, kKeep},
        {364, 1, 340, 150, 1.5f, 22, 1.0f, 20, kKeep},    {544, 1, 340, 100, 1.5f, 22, 260, 80, -4.0f},
        {724, 1, 340, 100, 1.5f, 22, 1.0f, 5.0f, kKeep},  {904, 1, 340, 100, 1.5f, 0.01f, 1.0f, 30, 0.0f},
        {1084, 1, 480, 82, 1.0f, kKeep, 27, 19.5f, -12},  {1264, 1, 480, 100, 1.0f, kKeep, 27, 10.5f, -12},
        {1444, 15, 480, 4.0f, kKeep, 0.01f, kKeep, kKeep, kKeep},
    };
    // Same order as the table's columns from the third on, so the two must change together. In the
    // first row 340 goes to 4 + 40 = 44 and 15 to 4 + 24 = 28. A row cut short would be padded
    // with 0, not kKeep, and would write zeros.
    const size_t cells[] = {40, 96, 88, 92, 112, 24, 116};
    for (const auto& t : tubes) {
        // Loads the plain tube type first, so that a cell marked kKeep, such as +88 of the tube at
        // 1444, shows the type's own value.
        putTube(image, size_t(t[0]), int(t[1]), {});
        for (size_t c = 0; c < 7; ++c)
            if (t[2 + c] != kKeep)
                image.putFloat(size_t(t[0]) + cells[c], t[2 + c]);
    }
    // Must follow the table loop, whose putTube replaces the whole record. The flagged words are
    // integers, which the float table cannot hold.
    putWords(image, 1084, {{84, 1}, {124, 2006, true}, {72, 0}});
    putWords(image, 1264, {{84, 1}, {124, 2006, true}});
    putWords(image, 1444, {{60, 2, true}, {56, 0.25f}});
    // The three stacks lie 148 bytes apart and end at 2068, where the knobs start; their models
    // count down from 17 to 15.
    putStack(image, 1624, 10, 7, 10, 17);
    putStack(image, 1772, 10, 6, 10, 16);
    putStack(image, 1920, 10, 6, 10, 15);
    putSupply(image, 2100);
    // The leading -1 is stored as an integer, which the record test reads back at 2188; the 0.5f
    // lands on 2204.
    putTransformer(image, 2188, {-1, 10, 12000, 0.05f, 0.5f, 0.0003f});
    putWords(image, 2300, {{0, 1680000}, {4, 1000000}, {8, 3.0f}, {12, 1e-9f}, {16, 0}, {20, 1000}, {24, 10}, {28, 0}});
    // Four floats that end just below the block at 2300, so the order of these two calls does not
    // matter.
    putWords(image, 2284, {{0, 6500}, {4, 0.7f}, {8, -5}, {12, 1}});
    return image;
}

}  // namespace tolvikImages
