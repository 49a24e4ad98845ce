// The bank the player chose last, kept in "options.ini" as "last bank" so
// that a new rack starts on it: in the standalone program, and in a plug-in
// whose host offers no editor to pick another. A player may also set it by
// hand.
#pragma once

#include <cstdint>

// The bank id stored, or -1 when none is (or no data folder).
int32_t qvxReadLastBank();
// Stores bank (0 or more) unless it is stored already; a negative id is
// ignored.
void qvxRememberLastBank(int32_t bank);
