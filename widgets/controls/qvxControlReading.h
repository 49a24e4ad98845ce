// What a panel reads from a value control and how it puts a whole number
// back: the one copy shared by the module panels and the tweak dialog.
// GUI thread only (integer mode asks whether Ctrl is held).
#pragma once

class qvxControl;

// The value in the skin's sense: mirrored back for a reversed control; in
// integer mode (INTEGER_LOCKED or Ctrl held) its floor, kept within
// ceil(fMin)..floor(fMax), the lower end winning when no whole number lies
// between. The clamps are taken in float, so no number that has no integer
// (NaN, 1e30) is ever cast.
float knobReading(const qvxControl& c);
// The same in integer mode whatever the lock and Ctrl say: the reading of
// switches, channel selectors and type knobs.
float wholeReading(const qvxControl& c);
// Puts the whole number n on c so that wholeReading gives n back: n + 0.5
// for an integer-locked control, n + 0.00001 otherwise (a plain control
// holds any value; the small step keeps a float floor at n).
void showWhole(qvxControl& c, int n);
