// The random values a preparation draws (a tube stage's top-cut corner
// varies a little from stage to stage, as parts do).
//
// They come from one sequence the process shares, so that a run seeded the
// same draws the same values in the same order. Work handed to other threads
// would draw from it in whatever order the threads reach it; so each piece
// takes a seed from the shared sequence, in order, before the work is handed
// out, and draws from a sequence of its own while a qvxPreparationDraws
// lives on its thread.
#pragma once

#include <cstdint>

// The next value of the calling thread's sequence: its own while a
// qvxPreparationDraws lives on it, else the shared one. Any thread.
uint32_t qvxDrawForPreparation();

// Starts the shared sequence again from seed (tests, for repeatable runs).
void qvxSeedPreparationDraws(uint32_t seed);

class qvxPreparationDraws {
public:
    // seed: a value drawn for this piece of work (qvxDrawForPreparation).
    explicit qvxPreparationDraws(uint32_t seed);
    ~qvxPreparationDraws();
    qvxPreparationDraws(const qvxPreparationDraws&) = delete;
    qvxPreparationDraws& operator=(const qvxPreparationDraws&) = delete;

private:
    uint32_t m_state;
    uint32_t* m_outer;  // the sequence the thread drew from before, or null
};
