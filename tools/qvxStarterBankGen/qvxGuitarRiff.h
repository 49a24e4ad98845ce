// A guitarist's riff, synthesized: plucked strings (Karplus-Strong, each
// string excited by a pick's burst of noise shaped by where it strikes, and
// ringing down as a guitar string does, the lower strings longer) played as
// a single line, strummed chords, palm-muted stabs, held notes and short
// plucks, one after another. Mono, its peak at -12 dBFS, the same samples on
// every run. The starter bank is levelled on it and its test plays it.
#pragma once

#include <vector>

namespace qvxGuitarRiff {

constexpr double kPeakDbfs = -12.0;

// The whole riff, about 10 s.
std::vector<float> full(double rate);

// Its material in brief, about 5 s and within half a dB of the whole riff's
// loudness: a few notes of the line, two chords, stabs, a held note, plucks.
std::vector<float> brief(double rate);

}  // namespace qvxGuitarRiff
