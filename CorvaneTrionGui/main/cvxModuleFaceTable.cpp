// The module faces of the preamps, power amps, effects, cabinets, stomp boxes,
// dynamics and tools: their sizes and the names printed under their controls.
// Written beside the panels' XRC files (data/skins/panels_*.xrc), whose
// controls the labels stand under. A row's kind names its face file, which is
// not always the module's ("comp_simple", the two overdrive faces).
#include "CorvaneTrionGui/main/cvxModuleFaceTable.h"

// A face to a block and its labels several to a line, as they stand on it.
// clang-format off

const std::vector<CvxFaceLayout>& cvxModuleFaceLayouts()
{
    // The table is built on the first call and kept until the program ends. Each label gives its
    // text, its centre x and its top y, and the caption code turns these into a rectangle: "GAIN"
    // at 168, 88 is 4 letters of 6 pixels, so it spans 24 pixels from x 156 and 11 down from y 88.
    // A control can take it as its caption from above only if its bottom edge lies between y 68
    // and 94, so moving a label here may also change or drop a name in the MIDI map.
    static const std::vector<CvxFaceLayout> faces = {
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
        {"eq8", 192, {
            // Bands of 67 pixels, clear of the header buttons at the right.
            {"FREQ", 145, 64}, {"GAIN", 178, 64}, {"Q", 145, 116}, {"TYPE", 178, 116}, {"ON", 145, 160},
            {"2ND", 178, 160}, {"BAND 1", 162, 176},
            {"FREQ", 212, 64}, {"GAIN", 245, 64}, {"Q", 212, 116}, {"TYPE", 245, 116}, {"ON", 212, 160},
            {"2ND", 245, 160}, {"BAND 2", 229, 176},
            {"FREQ", 279, 64}, {"GAIN", 312, 64}, {"Q", 279, 116}, {"TYPE", 312, 116}, {"ON", 279, 160},
            {"2ND", 312, 160}, {"BAND 3", 296, 176},
            {"FREQ", 346, 64}, {"GAIN", 379, 64}, {"Q", 346, 116}, {"TYPE", 379, 116}, {"ON", 346, 160},
            {"2ND", 379, 160}, {"BAND 4", 363, 176},
            {"FREQ", 413, 64}, {"GAIN", 446, 64}, {"Q", 413, 116}, {"TYPE", 446, 116}, {"ON", 413, 160},
            {"2ND", 446, 160}, {"BAND 5", 430, 176},
            {"FREQ", 480, 64}, {"GAIN", 513, 64}, {"Q", 480, 116}, {"TYPE", 513, 116}, {"ON", 480, 160},
            {"2ND", 513, 160}, {"BAND 6", 497, 176},
            {"FREQ", 547, 64}, {"GAIN", 580, 64}, {"Q", 547, 116}, {"TYPE", 580, 116}, {"ON", 547, 160},
            {"2ND", 580, 160}, {"BAND 7", 564, 176},
            {"FREQ", 614, 64}, {"GAIN", 647, 64}, {"Q", 614, 116}, {"TYPE", 647, 116}, {"ON", 614, 160},
            {"2ND", 647, 160}, {"BAND 8", 631, 176},
        }},
        {"fx_02", 128, {
            {"LENGTH", 168, 88}, {"WET", 232, 88}, {"PRE-DELAY", 296, 88}, {"ECHO", 360, 88}, {"FEEDBACK", 424, 88},
            {"ECHO LEVEL", 488, 88}, {"CHARACTER", 600, 32}, {"1", 552, 76}, {"2", 600, 76}, {"3", 648, 76},
        }},
        {"reverb_2", 128, {
            {"LENGTH", 168, 88}, {"WET", 232, 88}, {"PRE-DELAY", 296, 88}, {"MODULATION", 360, 88},
            {"DAMPING", 424, 88}, {"CHARACTER", 536, 32}, {"1", 488, 76}, {"2", 536, 76}, {"3", 584, 76},
        }},
        {"reverb_3", 128, {
            {"REVERB IMPULSE", 290, 72}, {"LOAD", 480, 72}, {"WET", 552, 88},
        }},
        {"stereo_delay", 128, {
            {"LEFT DELAY", 168, 88}, {"RIGHT DELAY", 232, 88}, {"LEFT LEVEL", 296, 88}, {"RIGHT LEVEL", 360, 88},
            {"AMBIANCE", 424, 76},
        }},
        // The labels of taps 2 and 3 are the skin's static texts, which the
        // two-tap delay removes with the knobs.
        {"delay", 192, {
            {"DELAY", 168, 72}, {"FEEDBACK", 232, 72}, {"DEPTH", 296, 72}, {"MIX", 360, 72}, {"TAP", 422, 60},
            {"DIRECT", 168, 156}, {"TAP 1", 232, 156},
        }},
        {"delay2", 192, {
            {"DELAY", 168, 72}, {"FEEDBACK", 232, 72}, {"DEPTH", 296, 72}, {"MIX", 360, 72}, {"TAP", 422, 60},
            {"DIRECT", 168, 156}, {"TAP 1", 232, 156},
        }},
        {"utl_tube", 128, {
            {"INPUT", 168, 88}, {"OUTPUT", 232, 88}, {"TUBE", 288, 76},
        }},
        {"utl_tonestack", 128, {
            {"BASS", 168, 88}, {"MIDDLE", 232, 88}, {"TREBLE", 296, 88}, {"STACK", 352, 76},
        }},
        {"ped_qvs01", 128, {
            {"GAIN", 168, 88}, {"MIX", 232, 88}, {"BASS", 296, 88}, {"MIDDLE", 360, 88}, {"TREBLE", 424, 88},
            {"LEVEL", 488, 88}, {"MUFFLER", 552, 88}, {"COOL", 616, 88},
        }},
        {"ped_qvs03", 128, {
            {"GAIN", 168, 88}, {"TURBO", 232, 88}, {"SAG", 296, 88}, {"TONE", 360, 88}, {"LEVEL", 424, 88},
            {"MIX", 488, 88},
        }},
        {"ped_qvs04", 128, {
            {"PRE GAIN", 168, 88}, {"POST GAIN", 232, 88}, {"LEVEL", 296, 88}, {"MIX", 360, 88},
            {"FEEDBACK", 424, 88},
        }},
        {"ped_overdrive", 128, {
            {"DRIVE", 168, 88}, {"TONE", 232, 88}, {"VOLUME", 296, 88}, {"GERMANIUM", 352, 76}, {"BASS", 424, 88},
            {"MIDDLE", 488, 88}, {"MIX", 552, 88},
        }},
        {"ped_overdrive_eq", 128, {
            {"GAIN", 168, 88}, {"BASS", 232, 88}, {"MIDDLE", 296, 88}, {"TREBLE", 360, 88}, {"LEVEL", 424, 88},
            {"MIX", 488, 88},
        }},
        {"treblebooster", 128, {
            {"GAIN", 168, 88}, {"COOL", 232, 88}, {"NOISE", 296, 88},
        }},
        {"chorus", 128, {
            {"DELAY", 168, 88}, {"MIX", 232, 88}, {"FEEDBACK", 296, 88}, {"SPEED", 360, 88}, {"DEPTH", 424, 88},
            {"WIDTH", 488, 88}, {"COLOUR", 552, 88},
        }},
        {"comp_simple", 128, {
            {"COMPRESSION", 168, 88}, {"THRESHOLD", 232, 88}, {"ATTACK", 296, 88}, {"OUTPUT", 360, 88},
            {"GR", 419, 100},
        }},
        {"fx_noisegate", 192, {
            {"RANGE", 168, 88}, {"FREQUENCY", 232, 88}, {"LEARN", 288, 76}, {"1", 347, 100}, {"2", 375, 100},
            {"3", 403, 100}, {"4", 431, 100}, {"THRESH 1", 168, 168}, {"THRESH 2", 232, 168},
            {"THRESH 3", 296, 168}, {"THRESH 4", 360, 168}, {"DEPTH 2", 424, 168}, {"DEPTH 3", 488, 168},
            {"DEPTH 4", 552, 168},
        }},
        {"compressor2", 128, {
            {"COMPRESSION", 168, 88}, {"THRESHOLD", 232, 88}, {"ATTACK", 296, 88}, {"RELEASE", 360, 88}, {"OUTPUT", 424, 88}, {"GAIN REDUCTION", 540, 72}
        }},
        {"compressor_tube", 128, {
            {"COMPRESSION", 168, 88}, {"THRESHOLD", 232, 88}, {"ATTACK", 296, 88}, {"RELEASE", 360, 88}, {"OUTPUT", 424, 88}, {"SATURATION", 488, 88}, {"BASS CUT", 540, 62}, {"GAIN REDUCTION", 612, 88}
        }},
        {"limiter", 128, {
            {"THRESHOLD", 168, 88}, {"ATTACK", 232, 88}, {"OUTPUT", 296, 88}, {"GAIN", 412, 72}
        }},
        {"wah", 192, {
            {"MIN FREQ", 168, 72}, {"MIN Q", 232, 72}, {"MAX FREQ", 296, 72}, {"MAX Q", 360, 72}, {"POSITION", 424, 72}, {"MIX", 488, 72}, {"OVERTONES", 552, 72}, {"BPM", 164, 140}, {"MIDI", 212, 140}, {"SMART", 260, 140}, {"AUTO", 308, 140}, {"LP", 404, 140}, {"BP", 452, 140}, {"HP", 500, 140}, {"MODE", 236, 160}, {"FILTER", 452, 160}
        }},
        {"fx_tremolo", 128, {
            {"SPEED", 168, 88}, {"DEPTH", 232, 88}, {"SPEED UP", 296, 88}, {"SPEED DOWN", 360, 88}, {"TUBE", 424, 76}, {"DIGITAL", 472, 76}
        }},
        {"vibrato", 128, {
            {"SPEED", 168, 88}, {"DEPTH", 232, 88}, {"DELAY", 296, 88}, {"TUBE", 360, 76}, {"DIGITAL", 408, 76}
        }},
        {"flanger", 128, {
            {"DELAY", 168, 88}, {"FEEDBACK", 232, 88}, {"SPEED", 296, 88}, {"DEPTH", 360, 88}, {"MIX", 424, 88}, {"MIX 2", 488, 88}, {"OUTPUT", 552, 88}
        }},
        {"fx_03", 128, {
            {"FROM", 168, 88}, {"TO", 232, 88}, {"RATE", 296, 88}, {"FEEDBACK", 360, 88}, {"DEPTH", 424, 88}, {"COLOUR", 488, 88}, {"STEREO", 552, 88}, {"SINE", 616, 88}, {"RAMP", 656, 88}
        }},
        {"fx_auto_swell", 128, {
            {"SENSITIVITY", 168, 88}, {"ATTACK", 232, 88}, {"DELAY", 296, 88}, {"COLOUR", 360, 88}
        }},
        {"fx_octapus", 128, {
            {"OCTAVE", 168, 88}, {"DRY", 232, 88}, {"FREQ", 296, 88}, {"Q", 360, 88}
        }},
        {"utl_tuner", 192, {
            {"CENTS", 236, 144}, {"STROBE", 508, 82}, {"REF A", 384, 150},
        }},
        {"utl_multi_tuner", 192, {
            {"REF A", 570, 92},
        }},
        {"utl_levels", 128, {
            {"L", 157, 116}, {"R", 177, 116}, {"OUTPUT", 228, 82},
        }},
        {"utl_stereo_levels", 128, {
            {"L", 157, 116}, {"R", 177, 116}, {"LEFT OUT", 228, 82}, {"RIGHT OUT", 292, 82},
        }},
        {"utl_fanalyzer", 192, {
            {"BEND", 586, 78}, {"OFFSET", 650, 78},
        }},
        {"vsthost", 128, {
            {"PLUG-IN AND PROGRAM", 270, 88}, {"EDITOR", 444, 88}, {"PLUG-INS", 508, 88}, {"INPUT", 576, 88},
            {"OUTPUT", 636, 88},
        }},
    };
    // Row spacing matters as much as position, because words standing at most 12 pixels under a
    // caption are read as its group. In "eq8", "ON" at y 160 ends at 170 and "BAND 1" starts at
    // 176, a gap of 6, so a control captioned "ON" there reads "BAND 1 ON", provided no control
    // has taken "BAND 1" as its own caption. The reference handed out is to the one shared table,
    // which is const, so the rows never move while callers hold pointers into it.
    return faces;
}

// Looks a row up by its whole name, case included, so "delay" does not find "delay2" and
// "ped_overdrive" does not find "ped_overdrive_eq". The name is expected without its
// "_background.jpg" ending, which cvxReadPanelLayout strips before wordsOnFace asks here; a name
// that still carries the ending matches no row. The pointer returned belongs to the table: callers
// read through it and must not delete it.
const CvxFaceLayout* cvxFindFaceLayout(const std::string& face)
{
    // The loop variable must stay a reference, since its address is returned: a copy would be gone
    // when the function ends. The comparison is between a std::string and a C string, so it
    // compares the characters and not the pointers, and it needs a kind that is not null in each
    // row. The first match wins, so a second row with the same kind would never be reached; a new
    // row needs a name of its own.
    for (const CvxFaceLayout& layout : cvxModuleFaceLayouts())
        if (face == layout.kind)
            return &layout;
    // Null is an ordinary answer and callers have to test for it. wordsOnFace then goes on with
    // the texts the skin places and leaves the painted words out. No error is raised, so a kind
    // misspelt in the table shows up only as captions missing from the map. The empty name of a
    // panel that could not be built ends here too, as no row has an empty kind.
    return nullptr;
}

// The chooser's category buttons (types 8 to 14) are drawn with the chooser,
// the chain header's (88, 96, 150 to 156) with the header.
const std::vector<CvxButtonFace>& cvxButtonFaces()
{
    // Each row holds the skin type, width, height, word and released-only flag. The type is the
    // key and has to be unique, while words may repeat: "+" stands for both 192 and 4711, in
    // different sizes. The caption code takes only the word from here and the rectangle from the
    // control itself, so a changed width or height does not move a caption. The words are read as
    // UTF-8, so a letter outside ASCII has to be stored that way.
    static const std::vector<CvxButtonFace> buttons = {
        {84, 40, 20, "ON", false},   {85, 40, 20, "TWK", false},  {80, 40, 20, "M/S", false},
        {95, 40, 20, "NRM", false},  {81, 40, 20, "LOAD", false}, {82, 40, 20, "SAVE", false},
        {192, 56, 24, "+", false},
        {4701, 56, 24, "MUTE", false},   {4702, 56, 24, "NOISE", false},  {4703, 56, 24, "LEARN", false},
        {4704, 56, 24, "HOLD 1", false}, {4705, 56, 24, "HOLD 2", false}, {4706, 56, 24, "HOLD 3", false},
        {4707, 56, 24, "MEAN", false},   {4708, 56, 24, "LIVE", false},   {4709, 56, 24, "SLOW", false},
        {4710, 20, 16, "-", false},      {4711, 20, 16, "+", false},
        {5001, 56, 24, "EDITOR", false}, {5002, 56, 24, "PLUG-INS", false},
    };
    // Like the faces, the buttons are one const table made on first use, which keeps the row
    // pointers from cvxFindButtonFace valid between calls. Adding a type here also changes
    // captions: a button of that type starts to carry a word of its own, which names it in the
    // MIDI map where the face has no words near enough to it.
    return buttons;
}

// The caption code asks this twice for a control: wordsOnControls to collect the words, then
// carriesWords to walk through the same list in step with the controls. Both passes must get the
// same answer for a type, or the index into the collected words would slip and later controls
// would get their neighbours' names. The answer must therefore depend on nothing but the type.
// Controls that are not push buttons come with type -1, which no row uses.
const CvxButtonFace* cvxFindButtonFace(int type)
{
    // The rows are grouped by use and not sorted by type, so the search goes through them in order
    // and cannot be cut short at a larger number. Type 81, for example, passes 84, 85, 80 and 95
    // before it stops at "LOAD" in the fifth row. Here too the reference matters, because the
    // address of the row itself is returned.
    for (const CvxButtonFace& b : cvxButtonFaces())
        if (b.type == type)
            return &b;
    // For a type without a row, wordsOnControls falls back to the label the control prints by
    // itself. If that is empty as well, the control adds no words, and only words standing near it
    // on the face or in the skin's texts can name it.
    return nullptr;
}
// clang-format on
