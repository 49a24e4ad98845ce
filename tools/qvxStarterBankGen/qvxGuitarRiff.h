// A guitarist's riff, synthesized: plucked strings (Karplus-Strong, each
// string excited by the pulse a pick leaves on a string's speed where it
// strikes, roughened by a little noise, and ringing down as a guitar string does, the lower strings longer) played as
// a single line, strummed chords, palm-muted stabs, held notes and short
// plucks, one after another. Mono, its peak at -12 dBFS, the same samples on
// every run. Beside it, the same strings played three other ways a rack must
// meet at one loudness: single plucks across the neck, strummed open chords,
// and held notes. The starter bank is levelled on all four and its test plays
// them.
#pragma once

#include <vector>

namespace qvxGuitarRiff {

constexpr double kPeakDbfs = -12.0;

// The whole riff, about 10 s.
std::vector<float> full(double rate);

// Its material in brief, about 5 s and within half a dB of the whole riff's
// loudness: a few notes of the line, two chords, stabs, a held note, plucks.
std::vector<float> brief(double rate);

// The six open strings, E2 A2 D3 G3 B3 E4, plucked one after another and
// each let ring for 0.6 s: a rack's answer to one string at a time, the
// lowest included.
std::vector<float> plucks(double rate);

// Open chords (E, A, D, G, C, E minor) strummed down and up, each let ring
// for a second or more: six strings at once, the densest a rack is fed.
std::vector<float> strums(double rate);

// Single notes held for two seconds each across the neck, low to high: how
// far a rack sustains a note that fades.
std::vector<float> heldNotes(double rate);

// One of the ways of playing above, by name, as the bank is levelled on them.
struct Playing {
    const char* name;
    std::vector<float> (*render)(double rate);
};
// The whole riff, the plucks, the strums and the held notes.
extern const Playing kLevellingSet[4];

}  // namespace qvxGuitarRiff
