// Four-times oversampling of the 64-bit engine. A host block is raised to
// four times its rate by linear interpolation followed by a sixteenth-order
// low-pass at the host's Nyquist frequency, runs through the chain at that
// rate, and is brought back by the same low-pass followed by the average of
// each group of four samples.
//
// The low-pass is two cascaded eighth-order Butterworth sections, designed by
// the bilinear transform with prewarping, corner at an eighth of the
// oversampled rate:
//
//     H(z) = (1 + z^-1)^8 / K  /  (1 - c7 z^-1 - c6 z^-2 - ... - c0 z^-8)
//
// The state is double for both sample types and carries over from block to
// block, so consecutive blocks join without a seam.
//
// Speed: a section's recursion is one serial chain, so one channel alone
// leaves most of the processor idle. The two sections of a cascade therefore
// run side by side in the two lanes of an SSE2 register, the second section
// trailing the first by LAG samples: its input is then ready long before it
// is needed, and each register step advances both. Steps go in groups of
// LAG, feed-forward sums first and recursions after, so that the processor
// overlaps the sums and only the recursion's own chain is serial. With both
// channels at once and AVX2 at hand, the four sections of the two cascades
// share one register the same way, the channels' first sections in the low
// half; that build leaves out FMA, so no product and sum fuse there either.
// Every lane does exactly the scalar arithmetic, in the same order, so the
// results are those of the plain sample-by-sample cascade in either build.
#pragma once

#include <cstdint>

// One eighth-order section in direct form I, histories oldest first.
struct qvxcOversamplerSection {
    static constexpr double GAIN = 9266.871417;   // K: (1 + z^-1)^8 / K has the DC gain 1 - sum(c)
    static constexpr double FEEDBACK[8] = {-0.0155076153, 0.1863424777, -1.0016965796, 3.1560252607,
                                           -6.4001540603, 8.5998150648, -7.5362341101, 3.9837842732};

    double x[9] = {};   // the last nine inputs divided by K, oldest first
    double y[8] = {};   // the last eight outputs, oldest first

    double step(double v);
};

// The two sections of one low-pass, run over a block in place.
struct qvxcOversamplerCascade {
    static constexpr int32_t LAG = 8;   // samples the second section trails the first by (a power of two)

    qvxcOversamplerSection first, second;

    // x[0 .. m) through both sections; T is float or double, the arithmetic
    // double, each result rounded to T once.
    template <typename T>
    void run(T* x, int32_t m);
    // run for two channels' cascades at once, with the same results.
    template <typename T>
    static void runStereo(qvxcOversamplerCascade& left, qvxcOversamplerCascade& right, T* x0, T* x1, int32_t m);
};

template <typename T, int Q>
class qvxcOversampler {
public:
    static constexpr int32_t FACTOR = 4;

    // Audio thread. The first n samples of x become 4n samples in place; x
    // must hold 4n. channel is 0 or 1.
    void upsample(T* x, int32_t n, int32_t channel);
    // Audio thread. The first 4n samples of x become n samples in place.
    void downsample(T* x, int32_t n, int32_t channel);
    // Both channels at once, with the results of the calls above for
    // channel 0 on x0 and channel 1 on x1.
    void upsample(T* x0, T* x1, int32_t n);
    void downsample(T* x0, T* x1, int32_t n);
    // Forgets what the upsampler holds of earlier blocks: used after a block
    // of absurd input, whose echo would otherwise ring on in the low-pass.
    void resetUpsampler();

private:
    // The interpolation before the upsampler's low-pass, in place: n samples
    // become 4n.
    void interpolate(T* x, int32_t n, int32_t channel);
    // interpolate for both channels at once.
    void interpolateStereo(T* x0, T* x1, int32_t n);
    // Each group of four samples' average, in place: 4n samples become n.
    static void average(T* x, int32_t n);

    double m_lastInput[2] = {0.0, 0.0};   // last host sample of the previous block, per channel
    qvxcOversamplerCascade m_up[2];       // upsampler low-pass, per channel
    qvxcOversamplerCascade m_down[2];     // downsampler low-pass, per channel
};
