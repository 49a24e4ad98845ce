// The module faces of the preamps, power amps, effects and cabinets: their
// sizes and the names printed under their controls. Written beside the
// panels' XRC files (data/skins/panels_*.xrc), whose controls the labels
// stand under.
#include "tools/qvxSkinGen/qvxSkinModuleFaces.h"

namespace qvxSkin {

// Holds the printed lettering of the module panels as plain data, so a face is changed by editing
// a row instead of drawing code. moduleFaces() walks the rows in order and hands each to face(),
// which paints a panel 750 wide and as high as the row says, adds the name strip and then the
// row's labels, and saves it as the row's kind plus "_background.jpg". The kind therefore does
// several jobs: it makes the file name, leads to the title and category on the strip, and adds the
// amber band and series name when it contains "tolvik" in lower case.
const std::vector<FaceLayout>& moduleFaceLayouts()
{
    // Each row gives the kind, the panel height and the labels as text, x and y, where x is the
    // centre of the text because face() draws it with Align::Centre. Knob rows start at x 168 and
    // step by 64, so the fifth label of pre_01 stands at 168 + 4 * 64 = 424. In fx_01 the three
    // bands repeat 180 apart, as FREQ does at 168, 348 and 528. Texts may repeat within a row,
    // since nothing looks them up, but two rows of one kind would be saved under the same file
    // name. Text is read as UTF-8.
    static const std::vector<FaceLayout> faces = {
        {"pre_tolvikHexan", 192, {
            {"HIGH IN", 160, 60}, {"LEAD", 216, 60}, {"BRIGHT", 272, 60}, {"CRUNCH", 328, 60}, {"RHY", 374, 60},
            {"LEAD", 402, 60}, {"LEAD GAIN", 168, 156}, {"LEAD POST", 232, 156}, {"RHY GAIN", 296, 156},
            {"RHY POST", 360, 156}, {"BASS", 424, 156}, {"MIDDLE", 488, 156}, {"TREBLE", 552, 156},
            {"OUTPUT", 616, 156},
        }},
        {"pre_tolvikFernhold", 192, {
            {"CHANNEL", 160, 60}, {"BRIGHT", 216, 60}, {"VOL BOOST", 272, 60}, {"GAIN BOOST", 328, 60},
            {"GAIN 1", 168, 156}, {"GAIN 2", 232, 156}, {"BASS", 296, 156}, {"MIDDLE", 360, 156},
            {"TREBLE", 424, 156}, {"REVERB", 488, 156}, {"OUTPUT", 552, 156},
        }},
        {"pre_tolvikRostan", 192, {
            {"GAIN CH", 160, 60}, {"BOOST", 216, 60}, {"NORMAL", 168, 156}, {"PRE", 232, 156}, {"POST", 296, 156},
            {"REVERB", 360, 156}, {"BASS", 424, 156}, {"MIDDLE", 488, 156}, {"TREBLE", 552, 156},
            {"OUTPUT", 616, 156},
        }},
        {"pre_tolvikJorx", 192, {
            {"CHANNEL", 164, 72}, {"CLEAN", 224, 60}, {"CRUNCH", 272, 60}, {"ULTRA", 320, 60}, {"FAT", 372, 72},
            {"RHY", 414, 60}, {"LEAD", 442, 60}, {"GAIN 1", 168, 156}, {"GAIN 2", 232, 156}, {"GATE", 296, 156},
            {"BASS", 360, 156}, {"MIDDLE", 424, 156}, {"TREBLE", 488, 156}, {"MASTER", 552, 156},
            {"OUTPUT", 616, 156},
        }},
        {"pre_01", 128, {
            {"GAIN", 168, 88}, {"BASS", 232, 88}, {"MIDDLE", 296, 88}, {"TREBLE", 360, 88}, {"OUTPUT", 424, 88},
        }},
        {"pre_02", 128, {
            {"GAIN", 168, 88}, {"GAIN 2", 232, 88}, {"BASS", 296, 88}, {"MIDDLE", 360, 88}, {"TREBLE", 424, 88},
            {"VOLUME", 488, 88},
        }},
        {"pre_03", 128, {
            {"GAIN", 168, 88}, {"GAIN 2", 232, 88}, {"BASS", 296, 88}, {"MIDDLE", 360, 88}, {"TREBLE", 424, 88},
            {"OUTPUT", 488, 88}, {"DEPTH", 552, 88}, {"SPEED", 616, 88},
        }},
        {"pre_04", 128, {
            {"GAIN", 168, 88}, {"BASS", 232, 88}, {"TREBLE", 296, 88}, {"OUTPUT", 360, 88}, {"DEEP", 420, 88},
        }},
        {"pre_05", 128, {
            {"GAIN", 168, 88}, {"BASS", 232, 88}, {"MIDDLE", 296, 88}, {"TREBLE", 360, 88}, {"OUTPUT", 424, 88},
            {"BRIGHT", 484, 88},
        }},
        {"pre_06", 128, {
            {"GAIN", 168, 88}, {"GAIN 2", 232, 88}, {"BASS", 296, 88}, {"MIDDLE", 360, 88}, {"TREBLE", 424, 88},
            {"OUTPUT", 488, 88},
        }},
        {"pre_07", 128, {
            {"GAIN", 168, 88}, {"BASS", 232, 88}, {"MIDDLE", 296, 88}, {"TREBLE", 360, 88}, {"OUTPUT", 424, 88},
        }},
        {"pre_08", 128, {
            {"GAIN", 168, 88}, {"BASS", 232, 88}, {"MIDDLE", 296, 88}, {"TREBLE", 360, 88}, {"PRESENCE", 424, 88},
            {"OUTPUT", 488, 88},
        }},
        {"power_tolvikHexan", 128, {
            {"RESONANCE", 168, 88}, {"PRESENCE", 232, 88}, {"OUTPUT", 296, 88},
        }},
        {"power_tolvikFernhold", 128, {
            {"RESONANCE", 168, 88}, {"PRESENCE", 232, 88}, {"OUTPUT", 296, 88},
        }},
        {"power_tolvikRostan", 128, {
            {"OUTPUT", 168, 88},
        }},
        {"power_01", 128, {
            {"DRIVE", 168, 88}, {"OUTPUT", 232, 88},
        }},
        {"power_02", 128, {
            {"DRIVE", 168, 88}, {"OUTPUT", 232, 88}, {"CLEAN", 288, 76},
        }},
        {"power_03", 128, {
            {"DRIVE", 168, 88}, {"PRESENCE", 232, 88}, {"OUTPUT", 296, 88},
        }},
        {"power_04", 128, {
            {"DRIVE", 168, 88}, {"OUTPUT", 232, 88},
        }},
        {"power_05", 128, {
            {"MASTER", 168, 88}, {"PRESENCE", 232, 88}, {"OUTPUT", 296, 88},
        }},
        {"power_06", 128, {
            {"DRIVE", 168, 88}, {"PRESENCE", 232, 88}, {"OUTPUT", 296, 88},
        }},
        {"fx_volume", 192, {
            {"DEPTH 1", 168, 72}, {"COLOUR 1", 232, 72}, {"DEPTH 2", 296, 72}, {"COLOUR 2", 360, 72},
            {"MIX", 424, 72}, {"ENH FREQ", 168, 156}, {"ENH DELAY", 232, 156}, {"REV LENGTH", 296, 156},
            {"REV AMOUNT", 360, 156},
        }},
        {"fx_01", 192, {
            {"FREQ", 168, 72}, {"GAIN", 224, 72}, {"Q", 280, 72}, {"FREQ", 348, 72}, {"GAIN", 404, 72},
            {"Q", 460, 72}, {"FREQ", 528, 72}, {"GAIN", 584, 72}, {"Q", 640, 72}, {"TYPE", 164, 156},
            {"BAND 1", 216, 144}, {"2ND ORDER", 272, 144}, {"TYPE", 344, 156}, {"BAND 2", 396, 144},
            {"2ND ORDER", 452, 144}, {"TYPE", 524, 156}, {"BAND 3", 576, 144}, {"2ND ORDER", 632, 144},
        }},
        {"fx_gr8", 192, {
            {"BAND 1", 168, 104}, {"BAND 2", 232, 104}, {"BAND 3", 296, 104}, {"BAND 4", 360, 104},
            {"BAND 5", 424, 104}, {"BAND 6", 488, 104}, {"BAND 7", 552, 104}, {"BAND 8", 616, 104},
            {"FLAT", 96, 126}, {"EDIT", 96, 154},
        }},
        {"convolver", 192, {
            {"IMPULSE RESPONSE", 290, 60}, {"LOAD", 480, 60}, {"HALF RATE", 532, 60}, {"HI RES", 588, 60},
            {"BASS", 168, 156}, {"TREBLE", 232, 156}, {"STRESS A", 296, 156}, {"STRESS B", 360, 156},
        }},
        {"speaker_01", 128, {
            {"CABINET", 168, 88}, {"SPEAKERS", 232, 88}, {"MICROPHONE", 296, 88}, {"BASS", 360, 88},
            {"TREBLE", 424, 88}, {"STRESS A", 488, 88}, {"STRESS B", 552, 88},
        }},
        {"vsthost", 128, {
            {"PLUG-IN AND PROGRAM", 290, 88}, {"EDITOR", 492, 88}, {"PLUG-INS", 556, 88}, {"INPUT", 624, 100},
            {"OUTPUT", 688, 100},
        }},
    };
    // The table is built on the first call and lives until the program ends, so the reference
    // stays valid for the whole loop in moduleFaces() and later calls cost no rebuild. Row order
    // matters to the pictures: the loop gives the first row seed 700 and adds one for each row
    // after it, so pre_01, the fifth, gets 704. A row put in the middle shifts the seed passed to
    // brushedPanel() for all rows below it, while one added at the end leaves the others' seeds
    // alone. A row without labels still yields a panel with its name strip.
    return faces;
}

}  // namespace qvxSkin
