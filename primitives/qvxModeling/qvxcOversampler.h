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
#pragma once

#include <cstdint>

// One eighth-order section in direct form I. The histories are rings stored
// twice over, so that the last nine inputs and the last eight outputs always
// lie in a row, oldest first, and a step moves no history.
struct qvxcOversamplerSection {
    static constexpr double GAIN = 9266.871417;   // K: (1 + z^-1)^8 / K has the DC gain 1 - sum(c)
    static constexpr double FEEDBACK[8] = {-0.0155076153, 0.1863424777, -1.0016965796, 3.1560252607,
                                           -6.4001540603, 8.5998150648, -7.5362341101, 3.9837842732};

    double x[18] = {};      // inputs divided by K; x[xAt .. xAt + 8] oldest to newest
    double y[16] = {};      // outputs; y[yAt .. yAt + 7] oldest to newest
    int32_t xAt = 0;        // slot of the oldest input
    int32_t yAt = 0;        // slot of the oldest output

    double step(double v);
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
    // Forgets what the upsampler holds of earlier blocks: used after a block
    // of absurd input, whose echo would otherwise ring on in the low-pass.
    void resetUpsampler();

private:
    struct Lowpass {
        qvxcOversamplerSection first, second;
        double step(double v) { return second.step(first.step(v)); }
    };

    double m_lastInput[2] = {0.0, 0.0};   // last host sample of the previous block, per channel
    Lowpass m_up[2];                      // upsampler low-pass, per channel
    Lowpass m_down[2];                    // downsampler low-pass, per channel
};
