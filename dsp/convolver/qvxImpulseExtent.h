#pragma once
// How long an impulse file will be once a convolver has taken it, read from
// the file's header alone (its chunks are walked, no sample is read), so
// that the memory a program's impulses take can be counted before any is
// loaded. A file that is missing or cannot be read counts nothing and is
// not reported here: its load says so. The lengths follow the loaders' own caps and refusals: frames past
// a loader's file limit are cut, and a rate that would take the impulse past
// the loader's prepared limit gives no taps at all.

#include <cstdint>

#include <wx/string.h>

// The impulse's frames at targetRate as the FFT convolvers' loader prepares
// them (before its trim, which only shortens them); 0 when the file cannot be
// read or the loader would refuse it.
int64_t qvxFFTImpulseFrames(const wxString& path, float targetRate);

// The same for the cabinet convolver's loader (qvxcConvolver).
int64_t qvxCabinetImpulseTaps(const wxString& path, float targetRate);
