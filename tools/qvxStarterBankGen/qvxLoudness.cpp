#include "tools/qvxStarterBankGen/qvxLoudness.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace qvxLoudness {

namespace {

// The analogue prototypes' corners, gain and quality as the standard's
// 48 kHz coefficients imply them; designed from these, the filters keep the
// same response at every rate below the first one's Nyquist.
constexpr double kShelfHz = 1681.974450955533;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kHighPassHz = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;

constexpr double kBlockSeconds = 0.4;
constexpr int kStepsPerBlock = 4;  // 75 % overlap: a block starts every 100 ms
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;
constexpr double kOffsetDb = -0.691;  // puts a 1 kHz sine's K-weighted power on its dBFS level

double lufs(double meanSquare)
{
    return kOffsetDb + 10.0 * std::log10(meanSquare);
}

// Direct form I, in double whatever the samples are.
class Stage {
public:
    explicit Stage(const Biquad& c) : m_c(c) { }
    double operator()(double x)
    {
        const double y = m_c.b0 * x + m_c.b1 * m_x1 + m_c.b2 * m_x2 - m_c.a1 * m_y1 - m_c.a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    Biquad m_c;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

}  // namespace

Biquad shelf(double rate)
{
    const double k = std::tan(M_PI * kShelfHz / rate);
    const double vh = std::pow(10.0, kShelfGainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);  // the shelf's mid-point gain
    const double a0 = 1.0 + k / kShelfQ + k * k;
    return {(vh + vb * k / kShelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / kShelfQ + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / kShelfQ + k * k) / a0};
}

Biquad highPass(double rate)
{
    const double k = std::tan(M_PI * kHighPassHz / rate);
    const double a0 = 1.0 + k / kHighPassQ + k * k;
    // The numerator stays 1, -2, 1 as the standard has it: a gain a hair
    // above 1 in the pass band, part of what the -0.691 dB offset makes good.
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / kHighPassQ + k * k) / a0};
}

double integrated(const std::vector<std::span<const float>>& channels, double rate)
{
    constexpr double silent = -std::numeric_limits<double>::infinity();
    if (channels.empty() || !(rate > 0))
        return silent;
    const size_t frames = channels[0].size();
    const size_t step = size_t(std::lround(rate * kBlockSeconds / kStepsPerBlock));
    if (step == 0 || frames < kStepsPerBlock * step)
        return silent;

    // The K-weighted energy of every 100 ms step, all channels summed; a
    // block is four steps in a row. A step cut short at the end makes no block.
    const size_t steps = frames / step;
    std::vector<double> energy(steps, 0.0);
    for (std::span<const float> channel : channels) {
        Stage first(shelf(rate)), second(highPass(rate));
        for (size_t i = 0; i < steps * step && i < channel.size(); ++i) {
            const double y = second(first(channel[i]));
            energy[i / step] += y * y;
        }
    }
    std::vector<double> blocks;  // mean squares of the blocks above the absolute gate
    for (size_t s = 0; s + kStepsPerBlock <= steps; ++s) {
        double sum = 0;
        for (int k = 0; k < kStepsPerBlock; ++k)
            sum += energy[s + size_t(k)];
        const double meanSquare = sum / double(kStepsPerBlock * step);
        if (meanSquare > 0 && lufs(meanSquare) > kAbsoluteGateLufs)
            blocks.push_back(meanSquare);
    }
    if (blocks.empty())
        return silent;
    double sum = 0;
    for (double z : blocks)
        sum += z;
    const double gate = lufs(sum / double(blocks.size())) + kRelativeGateLu;
    double kept = 0;
    size_t count = 0;
    for (double z : blocks)
        if (lufs(z) > gate) {
            kept += z;
            ++count;
        }
    return count ? lufs(kept / double(count)) : silent;
}

}  // namespace qvxLoudness
