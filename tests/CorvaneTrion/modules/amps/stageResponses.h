// Responses of circuit stages worked out from their component values and
// design formulas, independently of the component classes, and a multi-tone
// measurement of what a module does to each tone. A module's measured
// response between two settings is then checked against the product of the
// stages those settings change, so a stage that stops running shows up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace stageResponses {

using Complex = std::complex<double>;

// The filters' own constants: 6.283 for two pi and 8.656 as the decibel divisor.
constexpr double kTwoPi = 6.283;
constexpr double kDbDivisor = 8.656;

inline double level(double dB) { return std::exp(dB / kDbDivisor); }

// One pole, one zero: (b0 + b1 z^-1) / (1 - a1 z^-1) at f.
struct FirstOrder {
    double b0 = 1, b1 = 0, a1 = 0;
    Complex at(double f, double fs) const
    {
        const Complex zi = std::polar(1.0, -2 * M_PI * f / fs);
        return (b0 + b1 * zi) / (1.0 - a1 * zi);
    }
    // One sample through the section, its history in x1 and y1.
    double step(double x)
    {
        const double y = b0 * x + b1 * x1 + a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
    double x1 = 0, y1 = 0;
};

// A biquad: (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2) at f.
struct SecondOrder {
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    Complex at(double f, double fs) const
    {
        const Complex zi = std::polar(1.0, -2 * M_PI * f / fs);
        return (b0 + b1 * zi + b2 * zi * zi) / (a0 + a1 * zi + a2 * zi * zi);
    }
};

inline double limitFrequency(double f, double fs) { return 0.49 * fs > f ? f : 0.49 * fs; }

// First-order low pass with its zero at -0.12, gain g at 0 Hz.
inline FirstOrder lowPass1(double f, double fs, double g = 1)
{
    const double e = std::exp(-kTwoPi * limitFrequency(f, fs) / fs);
    const double b0 = g * (1 - e) / 1.12;
    return {b0, 0.12 * b0, e};
}

// First-order high pass, gain g at half the rate.
inline FirstOrder highPass1(double f, double fs, double g = 1)
{
    const double e = std::exp(-kTwoPi * limitFrequency(f, fs) / fs);
    const double b0 = g * (1 + e) / 2;
    return {b0, -b0, e};
}

inline FirstOrder poleZero(double fp, double fz, double fs, double scale)
{
    const double p = std::exp(-kTwoPi * fp / fs);
    const double z = std::exp(-kTwoPi * fz / fs);
    const double b0 = scale * (1 - p) / std::fabs(z - 1);
    return {b0, -z * b0, p};
}

// First-order low shelf with one corner at f: dB at 0 Hz, 0 dB at the top.
inline FirstOrder lowShelf1(double f, double dB, double fs)
{
    f = limitFrequency(f, fs);
    const double m = level(-dB);
    return dB >= 0 ? poleZero(f, f / m, fs, 1 / m) : poleZero(f * m, f, fs, 1 / m);
}

// First-order high shelf with one corner at f: 0 dB at 0 Hz, dB at the top.
inline FirstOrder highShelf1(double f, double dB, double fs)
{
    f = limitFrequency(f, fs);
    const double c = level(dB);
    return dB >= 0 ? poleZero(f, f / c, fs, 1) : poleZero(f * c, f, fs, 1);
}

// The cookbook's peaking equaliser (with 6.283 for two pi).
inline SecondOrder peaking(double f, double dB, double q, double fs)
{
    const double w = kTwoPi * limitFrequency(f, fs) / fs;
    const double a = std::pow(10.0, dB / 40);
    const double alpha = std::sin(w) / (2 * q);
    return {1 + alpha * a, -2 * std::cos(w), 1 - alpha * a, 1 + alpha / a, -2 * std::cos(w), 1 - alpha / a};
}

// The cookbook's second-order high pass.
inline SecondOrder highPass2(double f, double q, double fs)
{
    const double w = kTwoPi * limitFrequency(f, fs) / fs;
    const double c = std::cos(w), alpha = std::sin(w) / (2 * q);
    return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
}

// The cookbook's high shelf in its slope form, the slope taken from q and
// held within 0.5..1.9.
inline SecondOrder highShelf2(double f, double dB, double q, double fs)
{
    const double slope = std::min(1.9, std::max(0.5, q));
    const double w = kTwoPi * limitFrequency(f, fs) / fs;
    const double a = std::pow(10.0, dB / 40), c = std::cos(w), s = std::sin(w);
    const double radicand = (a * a + 1) / slope - (a - 1) * (a - 1);
    const double beta = radicand > 0 ? std::sqrt(radicand) : 0;
    return {a * ((a + 1) + (a - 1) * c + beta * s), -2 * a * ((a - 1) + (a + 1) * c),
            a * ((a + 1) + (a - 1) * c - beta * s), (a + 1) - (a - 1) * c + beta * s,
            2 * ((a - 1) - (a + 1) * c),         (a + 1) - (a - 1) * c - beta * s};
}

// The cookbook's second-order low pass (q held above 0.05).
inline SecondOrder lowPass2(double f, double q, double fs)
{
    const double w = kTwoPi * limitFrequency(f, fs) / fs;
    const double c = std::cos(w), alpha = std::sin(w) / (2 * std::max(q, 0.05));
    return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha};
}

// The cookbook's low shelf in the slope form of highShelf2.
inline SecondOrder lowShelf2(double f, double dB, double q, double fs)
{
    const double slope = std::min(1.9, std::max(0.5, q));
    const double w = kTwoPi * limitFrequency(f, fs) / fs;
    const double a = std::pow(10.0, dB / 40), c = std::cos(w), s = std::sin(w);
    const double radicand = (a * a + 1) / slope - (a - 1) * (a - 1);
    const double beta = radicand > 0 ? std::sqrt(radicand) : 0;
    return {a * ((a + 1) - (a - 1) * c + beta * s), 2 * a * ((a - 1) - (a + 1) * c),
            a * ((a + 1) - (a - 1) * c - beta * s), (a + 1) + (a - 1) * c + beta * s,
            -2 * ((a - 1) + (a + 1) * c),        (a + 1) + (a - 1) * c - beta * s};
}

// First-order high shelf centred on f: pole and zero at f times and divided
// by the square root of the shelf's gain.
inline FirstOrder centredHighShelf1(double f, double dB, double fs)
{
    const double c = level(dB / 2);
    return poleZero(f * c, f / c, fs, 1);
}

// A potentiometer R with a capacitor C across its upper part, position p
// after its taper, unloaded: the divided signal plus the treble the capacitor
// carries round the upper part.
inline Complex brightPot(double r, double c, double p, double f, double fs)
{
    const double lower = p * r;
    const double upper = r - lower;
    const double parallel = lower > 0 && upper > 0 ? 1 / (1 / lower + 1 / upper) : 1;
    const double corner = 1 / (std::max(parallel, 1.0) * kTwoPi * c);
    const double gain = corner > 0.45 * fs ? 0.9 / (corner / (0.5 * fs)) : 1;
    const double mix = std::min(1.0, std::max(0.0, lower / r));
    const Complex h = highPass1(corner, fs, gain).at(f, fs);
    return h + (1.0 - h) * mix;
}

// A pot R whose wiper feeds a load RL, C across the lower part (the
// presence form): a low-passed part at S / (R + RL) plus a direct part at
// U / (U + RL), S and U the lower and upper part at position p after its
// taper.
inline Complex presencePot(double r, double c, double p, double load, double f, double fs)
{
    const double lower = p * r, upper = r - lower;
    auto parallel = [](double a, double b) { return a > 0 && b > 0 ? 1 / (1 / a + 1 / b) : 1; };
    const double corner = 1 / (parallel(upper + load, lower) * kTwoPi * c);
    return lowPass1(corner, fs).at(f, fs) * (lower / (r + load)) + upper / (upper + load);
}

// The log taper with base b: b^(2 (1 - x)).
inline double logTaper(double x, double base)
{
    x = std::min(1.0, std::max(0.0, x));
    return std::exp(2 * std::log(base) * (1 - x));
}
inline double logTaper1000(double x) { return 1 - std::log(1000 * (1 - x) + 1) / std::log(1001.0); }

// The three-path British-family tone stack, knobs 0..10: treble high pass,
// bass low and high pass, middle high pass, summed at the model's level.
struct BritishStack {
    double rt, ct, rm, c, rs, levelDb;
    Complex at(double bass, double mid, double treble, double f, double fs) const
    {
        const double b = bass / 10, m = mid / 10, t = treble / 10;
        const double g = level(levelDb);
        auto corner = [](double r, double cap) { return 1 / (6.283185 * r * cap); };
        const Complex trebleHp = highPass1(corner(rt, ct), fs, t * g).at(f, fs);
        const Complex bassLp = lowPass1(corner(rs, c), fs).at(f, fs);
        const Complex bassHp = highPass1(corner(rm * (1 - m) + 1e6 * logTaper1000(b), c), fs, g).at(f, fs);
        const Complex midHp = highPass1(corner(rs, c), fs, rm * m / (rs + rm) * g).at(f, fs);
        return trebleHp + bassLp * bassHp + midHp;
    }
};
inline const BritishStack kBritish{220000, 4.7e-10, 25000, 2.2e-8, 33000, -5};

// The Tweed-family stacks, knobs 0..10: treble high pass through 250 k at
// the 5 taper's level, bass high pass through 250 k on the 1000 taper and
// 100 n and low pass, middle high pass over the middle divider.
struct TweedStack {
    double ct, rs, c, rxPerMid, levelDb;
    Complex at(double bass, double mid, double treble, double f, double fs) const
    {
        auto corner = [](double r, double cap) { return 1 / (6.283185 * r * cap); };
        auto taper5 = [](double x) { return 1 - std::log(5 * (1 - x) + 1) / std::log(6.0); };
        const double g = level(levelDb), rx = rxPerMid * mid / 10;
        const Complex trebleHp = highPass1(corner(250000, ct), fs, taper5(treble / 10) * g).at(f, fs);
        const Complex bassPath = highPass1(corner(250000 * logTaper1000(bass / 10), 1e-7), fs, g).at(f, fs) *
                                 lowPass1(corner(rs, c), fs).at(f, fs);
        const Complex midHp = highPass1(corner(rs, c), fs, rx / (rx + rs) * g).at(f, fs);
        return trebleHp + bassPath + midHp;
    }
};
inline const TweedStack kTweedGuitar{2.5e-10, 100000, 4.7e-8, 10000, -1};

// The treble-middle-bass stacks with a load: treble high pass through the
// treble resistor in parallel with the load; bass high and low pass at a
// level that the treble lowers; middle high pass over the middle divider.
// Knob positions pass through the model's tapers first (tapered b, m, t).
struct TmbStack {
    double rs, rt, rb, rm, ct, cb, cm, rload, levelDb;
    Complex at(double b, double m, double t, double f, double fs) const
    {
        auto corner = [](double r, double cap) { return 1 / (6.283185 * r * cap); };
        const double corr = rload <= 500000 ? level((rload - 500000) * 4 / 350000) : 1;
        const double g = level(levelDb);
        const double trebleR = rt > 0 && rload > 0 ? 1 / (1 / rt + 1 / rload) : 1;
        const Complex treble = highPass1(corner(trebleR, ct), fs, t * g).at(f, fs);
        const Complex bass = highPass1(corner(rb * b, cb), fs, std::exp(-3 * t / kDbDivisor) * b * corr * g).at(f, fs) *
                             lowPass1(corner(rs, cm), fs).at(f, fs);
        const Complex middle = highPass1(corner(rs, cm), fs, corr * (rm * m) / (rm * m + rs) * g).at(f, fs);
        return treble + bass + middle;
    }
};
// "Tolvik Fernhold (Clean)": bass tapered 0.05^(2 (1 - b)), middle and
// treble through the 0.3 log taper.
inline const TmbStack kFernholdClean{100000, 250000, 1e6, 20000, 2.7e-10, 1e-7, 3.3e-8, 750000, 0};
inline Complex fernholdClean(double bass, double mid, double treble, double f, double fs)
{
    return kFernholdClean.at(logTaper(bass / 10, 0.05), logTaper(mid / 10, 0.3), logTaper(treble / 10, 0.3), f, fs);
}

// A sum of equal sines at integer frequencies, `seconds` long.
template <typename Freqs>
std::vector<double> tones(const Freqs& freqs, double amplitude, double fs, double seconds)
{
    std::vector<double> x(size_t(fs * seconds));
    for (size_t n = 0; n < x.size(); ++n)
        for (double f : freqs)
            x[n] += amplitude * std::sin(2 * M_PI * f * double(n) / fs);
    return x;
}
inline std::vector<double> tones(std::initializer_list<double> freqs, double amplitude, double fs, double seconds)
{
    return tones<std::initializer_list<double>>(freqs, amplitude, fs, seconds);
}

// The complex amplitude of the tone at integer frequency f in the last whole
// second of y: a whole number of periods, so the other tones drop out.
inline Complex toneAt(const std::vector<double>& y, double f, double fs)
{
    const size_t n = size_t(fs);
    const size_t from = y.size() - n;
    Complex sum = 0;
    for (size_t k = 0; k < n; ++k)
        sum += y[from + k] * std::polar(1.0, -2 * M_PI * f * double(k) / fs);
    return sum * (2.0 / double(n));
}

// toneAt for each of the frequencies.
template <typename Freqs>
std::vector<Complex> tonesAt(const std::vector<double>& y, const Freqs& freqs, double fs)
{
    std::vector<Complex> out;
    for (double f : freqs)
        out.push_back(toneAt(y, f, fs));
    return out;
}

// What module m does to each of the tones played together through bench
// (in blocks of 256): the complex amplitude each comes out with.
template <typename Bench, typename Module, typename Freqs>
std::vector<Complex> toneResponses(Bench& bench, Module& m, const Freqs& freqs, double amplitude, double seconds)
{
    const double fs = bench.internalRate();
    return tonesAt(bench.render(m, tones(freqs, amplitude, fs, seconds), 256), freqs, fs);
}

inline double dB(double ratio) { return 20 * std::log10(ratio); }

// A diode's 8192-entry table over the inputs 0..30: the curve x up to the
// knee a, a + ln(1 + k (x - a)) / k above it, smoothed by a centred mean of
// up to 21 entries (narrower towards entry 0, cut at the top), its last ten
// entries a straight line, read with linear interpolation and extended with
// the end slopes.
class DiodeTable {
public:
    DiodeTable(double knee, double hardness) : m_t(8192)
    {
        std::vector<double> raw(8192);
        for (size_t m = 0; m < raw.size(); ++m) {
            const double x = double(m) * 30 / 8192;
            raw[m] = x <= knee ? x : knee + std::log(1 + hardness * (x - knee)) / hardness;
        }
        for (int g = 0; g <= 8190; ++g) {
            const int w = std::min(g, 10);
            double sum = 0;
            int count = 0;
            for (int j = g - w; j <= g + w && j <= 8191; ++j, ++count)
                sum += raw[size_t(j)];
            m_t[size_t(g)] = sum / count;
        }
        const double d = m_t[8181] - m_t[8180];
        for (size_t i = 8182; i <= 8191; ++i)
            m_t[i] = m_t[i - 1] + d;
    }
    double lookup(double v) const
    {
        const double pos = v * 8192 / 30;
        const double i = std::floor(pos);
        if (i < 0)
            return m_t[0] + pos * (m_t[1] - m_t[0]);
        if (i >= 8191)
            return m_t[8191] + (pos - 8191) * (m_t[8191] - m_t[8190]);
        const double frac = pos - i;
        return (1 - frac) * m_t[size_t(i)] + frac * m_t[size_t(i) + 1];
    }
    // The sign of v times the table at |v|.
    double odd(double v) const { return v >= 0 ? lookup(v) : -lookup(-v); }

private:
    std::vector<double> m_t;
};

// The magnitudes of harmonics 1..count of a memoryless curve driven by a
// sine of the given amplitude.
template <typename Curve>
std::vector<double> harmonicsOf(const Curve& curve, double amplitude, int count)
{
    constexpr size_t kSteps = 1 << 14;
    std::vector<Complex> sums(size_t(count) + 1);
    for (size_t k = 0; k < kSteps; ++k) {
        const double phase = 2 * M_PI * double(k) / double(kSteps);
        const double y = curve(amplitude * std::sin(phase));
        for (int h = 1; h <= count; ++h)
            sums[size_t(h)] += y * std::polar(1.0, -phase * h);
    }
    std::vector<double> out;
    for (int h = 1; h <= count; ++h)
        out.push_back(std::abs(sums[size_t(h)]) * 2 / double(kSteps));
    return out;
}

// A control change applied after preparation (switches and knobs).
struct Setting {
    int32_t id;
    bool isSwitch;
    float value;
};

// Applies the settings to a prepared module of the bench; true when the
// module took every one.
template <typename Bench, typename Module, typename Settings>
bool applySettings(Bench& bench, Module& m, const Settings& settings)
{
    bool taken = true;
    for (const Setting& s : settings)
        taken &= s.isSwitch ? bench.setBool(m, s.id, s.value != 0) : bench.setFloat(m, s.id, s.value);
    return taken;
}

// A fresh module of the kind, prepared, with the settings applied: what a
// stage test plays its tones through. Null, with a failure, when the kind
// is unknown; a refused setting fails too.
template <typename Bench, typename Settings>
auto settledModule(Bench& bench, const char* kind, const Settings& settings)
{
    auto m = bench.create(kind);
    EXPECT_TRUE(m) << kind;
    if (m) {
        bench.prepare(*m);
        EXPECT_TRUE(applySettings(bench, *m, settings)) << kind;
    }
    return m;
}

}  // namespace stageResponses
