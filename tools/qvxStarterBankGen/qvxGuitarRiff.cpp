#include "tools/qvxStarterBankGen/qvxGuitarRiff.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace qvxGuitarRiff {

namespace {

// Standard tuning and the fretted notes the riff uses, in Hz.
constexpr double E2 = 82.41, G2 = 98.00, A2 = 110.00, B2 = 123.47, C3 = 130.81, D3 = 146.83, E3 = 164.81, G3 = 196.00,
                 Gs3 = 207.65, A3 = 220.00, B3 = 246.94, C4 = 261.63, Cs4 = 277.18, D4 = 293.66, E4 = 329.63,
                 Fs4 = 369.99, G4 = 392.00;

// One string struck: when, which note, how long it is held before the hand
// mutes it, how hard, how dark the pick (passes of smoothing over its
// pulse, per kSamplesPerPass of its period: more is darker) and how long the held string takes to fall 60 dB.
struct Note {
    double at, hz, held, velocity;
    int darkness;
    double ringSeconds;
};

constexpr double kMutedSeconds = 0.08;   // 60 dB down once the hand lies on the string
constexpr double kPickPosition = 0.13;   // of the string's length from the bridge
constexpr double kStrumSeconds = 0.012;  // between strings of a strummed chord
constexpr double kRoughness = 0.3;       // the pick's noise against the pulse's height
constexpr size_t kSamplesPerPass = 100;  // of a string's period, for each pass of its darkness
// A strum spreads one stroke of the hand over its strings: each string is
// struck far softer than a single picked note.
constexpr double kStrummedShare = 0.4;

struct Riff {
    std::vector<Note> notes;
    double seconds = 0;

    // A single line: each note held until just after the next one starts.
    void line(double at, double step, std::initializer_list<double> hz, double lastHeld)
    {
        const double accents[] = {1.0, 0.72, 0.86, 0.68};
        size_t k = 0;
        for (double f : hz) {
            const bool last = k + 1 == hz.size();
            notes.push_back({at, f, last ? lastHeld : step + 0.01, accents[k % 4], 8, 1.8});
            at += step;
            ++k;
        }
    }
    // A chord strummed down (low string first) or up.
    void chord(double at, std::initializer_list<double> hz, bool down, double held, double velocity, int darkness,
               double ring, double strum = kStrumSeconds)
    {
        std::vector<double> strings(hz);
        if (!down)
            std::reverse(strings.begin(), strings.end());
        for (size_t k = 0; k < strings.size(); ++k)
            notes.push_back({at + double(k) * strum, strings[k], held - double(k) * strum,
                             kStrummedShare * velocity * (1.0 - 0.04 * double(k)), darkness, ring});
    }
    void pluck(double at, double hz, double held, double velocity = 0.8)
    {
        notes.push_back({at, hz, held, velocity, 4, 1.2});
    }
};

// The next number of a fixed linear congruential sequence, in [-0.5, 0.5).
double noise(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24) - 0.5;
}

// Adds one string to `out`: a loop of one period that the averaging of
// neighbouring samples and a loss per pass let ring down; once held for
// `held` seconds the loss becomes the muted string's.
void addString(std::vector<double>& out, const Note& note, double rate, uint32_t& seed)
{
    // A loop of n samples whose each sample is averaged with the next one
    // rings with a period of n - 1/2.
    const size_t length = std::max<size_t>(2, size_t(std::lround(rate / note.hz + 0.5)));
    // The pickup hears the string's speed: the moment the pick lets go, a
    // pulse as wide as the stretch between the bridge and the pick, whose
    // harmonics fall as 1/k with the notches of the pick's place (a guitar's
    // full low end, not the flat spectrum of a loop of noise), roughened
    // by a little noise so that no two strings sound alike.
    const size_t pick = std::max<size_t>(1, size_t(std::lround(kPickPosition * double(length))));
    const double pulseMean = double(pick) / double(length);
    std::vector<double> loop(length);
    for (size_t k = 0; k < length; ++k)
        loop[k] = (k < pick ? 1.0 : 0.0) - pulseMean + kRoughness * noise(seed);
    // The pick's width rounds the pulse's edges by a share of the string's
    // length, not by a number of samples: the passes grow with the period.
    const int passes = note.darkness * int(std::max<size_t>(1, length / kSamplesPerPass));
    for (int pass = 0; pass < passes; ++pass) {
        const std::vector<double> raw = loop;
        for (size_t k = 0; k < length; ++k)
            loop[k] = 0.25 * raw[(k + length - 1) % length] + 0.5 * raw[k] + 0.25 * raw[(k + 1) % length];
    }
    for (double& v : loop)
        v *= note.velocity;

    // A loss per period for a fall of 60 dB in `seconds`.
    auto loss = [&note](double seconds) { return std::pow(10.0, -3.0 / (note.hz * seconds)); };
    const double ringing = loss(note.ringSeconds), muted = loss(kMutedSeconds);
    const size_t from = size_t(note.at * rate), mute = from + size_t(note.held * rate);
    const size_t until = std::min(out.size(), mute + size_t(2 * kMutedSeconds * rate));
    // The pick's own scrape: a few milliseconds of noise before the string takes over.
    const double scrapeDecay = std::exp(-1.0 / (0.001 * rate));
    double scrape = 0.25 * note.velocity, previous = 0;
    size_t at = 0;
    for (size_t i = from; i < until; ++i) {
        const size_t next = (at + 1) % length;
        const double n = noise(seed) * scrape;
        out[i] += loop[at] + n - previous;  // the scrape's first difference: no low end
        previous = n;
        scrape *= scrapeDecay;
        loop[at] = (i < mute ? ringing : muted) * 0.5 * (loop[at] + loop[next]);
        at = next;
    }
}

std::vector<float> render(const Riff& riff, double rate)
{
    std::vector<double> x(size_t(riff.seconds * rate), 0.0);
    uint32_t seed = 20261228;
    for (const Note& note : riff.notes)
        addString(x, note, rate, seed);
    double peak = 0;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    const double scale = peak > 0 ? std::pow(10.0, kPeakDbfs / 20.0) / peak : 0.0;
    std::vector<float> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = float(x[i] * scale);
    return out;
}

}  // namespace

std::vector<float> full(double rate)
{
    Riff r;
    r.line(0.0, 0.2, {E2, G2, A2, A2, B2}, 0.4);
    r.line(1.2, 0.2, {D3, E3, G3}, 0.4);
    r.line(2.0, 0.2, {E3, D3, B2}, 0.45);
    r.chord(2.9, {E2, B2, E3, Gs3, B3, E4}, true, 1.3, 1.0, 6, 3.0);
    r.chord(4.2, {A2, E3, A3, Cs4, E4}, false, 0.6, 0.8, 6, 3.0);
    r.chord(4.8, {D3, A3, D4, Fs4}, true, 0.6, 0.9, 6, 3.0);
    for (double at : {5.4, 5.6, 5.8, 6.0})  // palm-muted: dark and short
        r.chord(at, {E2, B2, E3}, true, 0.12, 0.9, 20, 0.4, 0.005);
    r.chord(6.2, {G2, D3, G3}, true, 0.8, 1.0, 10, 2.5);
    r.notes.push_back({7.0, B3, 1.0, 1.0, 7, 5.0});
    r.notes.push_back({8.0, E4, 1.1, 0.9, 7, 5.0});
    for (double at : {9.2, 9.45, 9.7})
        r.pluck(at, at < 9.3 ? B3 : at < 9.5 ? D4 : E4, 0.1);
    r.pluck(9.95, G4, 0.1);
    r.chord(10.2, {G3, B3, E4}, true, 0.6, 0.8, 5, 2.0);
    r.seconds = 11.0;
    return render(r, rate);
}

std::vector<float> brief(double rate)
{
    Riff r;
    r.line(0.0, 0.2, {E2, G2, A2, B2, D3}, 0.25);
    r.chord(1.05, {E2, B2, E3, Gs3, B3, E4}, true, 0.9, 1.0, 6, 3.0);
    r.chord(1.95, {A2, E3, A3, Cs4, E4}, false, 0.5, 0.8, 6, 3.0);
    for (double at : {2.5, 2.7})
        r.chord(at, {E2, B2, E3}, true, 0.12, 0.9, 20, 0.4, 0.005);
    r.chord(2.9, {G2, D3, G3}, true, 0.5, 1.0, 10, 2.5);
    r.notes.push_back({3.5, B3, 0.7, 1.0, 7, 5.0});
    r.pluck(4.3, D4, 0.1);
    r.pluck(4.5, E4, 0.1);
    r.chord(4.7, {G3, B3, E4}, true, 0.4, 0.8, 5, 2.0);
    r.seconds = 5.2;
    return render(r, rate);
}

std::vector<float> plucks(double rate)
{
    // Each open string rings on as it does on a guitar, muted as the next is
    // struck: as long as sox's `synth 0.6 pluck` notes, one string a time.
    Riff r;
    double at = 0;
    for (double hz : {E2, A2, D3, G3, B3, E4}) {
        r.notes.push_back({at, hz, 0.6, 1.0, 4, 6.0});
        at += 0.6;
    }
    r.seconds = at + 0.2;
    return render(r, rate);
}

std::vector<float> strums(double rate)
{
    Riff r;
    r.chord(0.0, {E2, B2, E3, Gs3, B3, E4}, true, 1.2, 1.0, 6, 3.0);
    r.chord(1.2, {A2, E3, A3, Cs4, E4}, false, 0.9, 0.85, 6, 3.0);
    r.chord(2.1, {D3, A3, D4, Fs4}, true, 0.9, 0.9, 6, 3.0);
    r.chord(3.0, {G2, B2, D3, G3, B3, G4}, true, 1.2, 1.0, 6, 3.0);
    r.chord(4.2, {C3, E3, G3, C4, E4}, false, 0.9, 0.85, 6, 3.0);
    r.chord(5.1, {E2, B2, E3, G3, B3, E4}, true, 1.5, 1.0, 6, 3.0);
    r.seconds = 6.8;
    return render(r, rate);
}

std::vector<float> heldNotes(double rate)
{
    // Plucked a little softer than the line and let ring: the lower the
    // string, the longer it sounds (as in addString's ring times).
    Riff r;
    double at = 0;
    const std::pair<double, double> held[] = {{E2, 6.0}, {D3, 5.0}, {B3, 4.0}, {E4, 4.0}};  // note, ring seconds
    for (const auto& [hz, ring] : held) {
        r.notes.push_back({at, hz, 1.8, 0.9, 7, ring});
        at += 1.9;
    }
    r.seconds = at + 0.2;
    return render(r, rate);
}

const Playing kLevellingSet[4] = {
    {"riff", full},
    {"plucks", plucks},
    {"strums", strums},
    {"held notes", heldNotes},
};

}  // namespace qvxGuitarRiff
