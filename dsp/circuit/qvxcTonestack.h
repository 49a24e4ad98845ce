// The tone stack: a passive treble, middle and bass network reduced to up to
// eight first-order paths that all see the same input. A model (chosen by the
// record's model id) describes each path by a resistance and capacitance for
// its high pass, another pair for its low pass, and a level; the paths are
// summed, or, for the band-split models, peel bands off the input one after
// the other and weight them.
#pragma once

#include <cstdint>

#include "dsp/circuit/qvxcTonestackParams.h"
#include "dsp/filters/qvxcGenfilter.h"

// One path's description; always 32-bit floats, whatever the sample type.
struct qvxcTonestackSectionParams
{
    float r1;              // ohm, resistance of the high-pass path
    float c1;              // farad; above 0 switches the high pass on
    float r2;              // ohm, resistance of the low-pass path
    float c2;              // farad; above 0 switches the low pass on
    float shelfFrequency;  // Hz; above 0 puts a high shelf into the second filter
    float shelfGainDb;     // dB, gain of that shelf
    float level;           // linear level of the path
    float q;               // quality of both filters; 0 or less means 0.707
    float directFrequency; // Hz; above 0 makes the path a band pass here
    float unused[2];       // always 0
};
static_assert(sizeof(qvxcTonestackSectionParams) == 44, "eleven words");

template <typename T, int Q>
struct qvxcTonestackSection
{
    qvxcGenfilter<T, Q> firstFilter;  // high pass (or band pass)
    qvxcGenfilter<T, Q> secondFilter; // low pass (or high shelf)
    bool firstActive = false;
    bool secondActive = false;

    void configure(T sampleRate, const qvxcTonestackSectionParams* record);

    // Second filter first, then the first; a section with neither filter
    // active passes its input. Audio threads run with flush-to-zero and
    // denormals-are-zero, so the steps store unflushed; the owners keep the
    // NaN rule once per block and clear the stack with the rest of their
    // circuit.
    T process(T x, int channel)
    {
        T v = x;
        if (secondActive)
            v = secondFilter.runFirstOrderCarried(v, channel);
        if (firstActive)
            v = firstFilter.runFirstOrderCarried(v, channel);
        return v;
    }
};

template <typename T, int Q>
class qvxcTonestack
{
public:
    static constexpr int kMaxSections = 8;

    qvxcTonestack();
    virtual ~qvxcTonestack();

    // Prepare step of the owner: rate and record copied, alternate circuit
    // off, sections rebuilt.
    void setup(T sampleRate, const qvxcTonestackParams* record);

    // Store the raw knob value (0..10) into the copy and rebuild.
    void setBass(float value);
    void setMid(float value);
    void setTreble(float value);

    // Rebuild every section from params, alternateCircuit and loadResistance.
    // Knob-speed work; allocates nothing.
    void update();

    // One sample of channel 0 or 1; audio thread. The models' usual counts
    // of sections run laid out one after another: a loop over them kept its
    // counter and test for each section in every sample.
    T processFilterChainSample(T x, int channel)
    {
        switch (sectionCount)
        {
        case 3:
            return combine<3>(x, channel);
        case 4:
            return combine<4>(x, channel);
        default:
            return combine<0>(x, channel);
        }
    }

    // Builders used by the model recipes; each appends records and advances
    // sectionCount (setCornerSection only fills the record).
    void addTmbSections(T Rs, T Rt, T Rb, T Rm, T Ct, T Cb, T Cm, T Rload, T B, T M, T Tr);
    void addTmbSectionsMidLowpass(T Rs, T Rt, T Rb, T Rm, T Ct, T Cb, T Cm, T B, T M, T Tr);
    static void setCornerSection(T highCorner, T lowCorner, T level, qvxcTonestackSectionParams* record);

    int32_t sectionCount;                                 // sections in use, 0..8
    qvxcTonestackSection<T, Q> sections[kMaxSections];
    qvxcTonestackSectionParams sectionParams[kMaxSections];
    T bandGain[5];                                        // band-split weights; unused while parallelPaths
    bool alternateCircuit;                                // circuit switch of the owner (models 7 and 12)
    T sampleRate;
    qvxcTonestackParams params;                           // own copy of the owner's record
    bool parallelPaths;                                   // true: sum of sections; false: band split
    T loadResistance;                                     // ohm, model 19; 0 or less: the model's default

private:
    // The sections summed, or the bands split, as parallelPaths says: count
    // sections, or sectionCount where count is 0.
    template <int count>
    [[gnu::always_inline]] T combine(T x, int channel)
    {
        const int n = count > 0 ? count : sectionCount;
        if (parallelPaths)
        {
            if (n < 1)
                return T(0);
            T sum = T(0);
#pragma GCC unroll 4
            for (int i = 0; i < n; ++i)
                sum += sections[i].process(x, channel);
            return sum;
        }
        // Band split: each section takes its band off what the earlier ones
        // left, so bands and remainder add up to the input.
        T rest = x;
        T sum = T(0);
#pragma GCC unroll 4
        for (int i = 0; i < n; ++i)
        {
            const T v = sections[i].process(rest, channel);
            sum += v * bandGain[i];
            rest -= v;
        }
        return sum + rest * bandGain[4];
    }

    // The recipe of params.modelId; appends sections and returns the model's
    // output level in dB. An id without a recipe appends nothing.
    T runModel(T b, T m, T t);
    qvxcTonestackSectionParams* appendSection();
};
