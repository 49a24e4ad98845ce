// Block size of the spring-reverb convolvers that preamp and amplifier
// modules carry.
#pragma once

// Base-2 logarithm of the block size: always 9 (512 samples), whatever the
// rate and the impulse; the arguments are kept for the callers' sake.
int getFFTConvolverOrder(float sampleRate, const char* impulseFileName);
