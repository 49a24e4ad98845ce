// The Rostan dial: its panels show tone and gain on a scale from 1 to 12
// while the module keeps them from 0 to 10. The factors are 11/12 one way
// and 12/11 the other, so a dial at 12 sends 10 (10.083 caught by the
// clamp) and a parameter of 10 shows the dial at 11.909; the two are not
// inverses at the top on purpose. The reverb's 0..100 is this scale times 10.
#pragma once

// p = (d - 1) * 11 / 12 within 0..10 (a NaN gives 10).
float rostanDialToParameter(float dial);
// d = p * 12 / 11 + 1 within 1..12 (a NaN gives 12).
float rostanParameterToDial(float parameter);
