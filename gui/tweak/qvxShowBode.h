// The Bode curves of a finished sweep recording: one modal graph window per
// probe, level in dB and phase in radians against the sweep from 0 to
// 22050 Hz. GUI thread only; the recorder itself knows nothing of windows.
#pragma once

#include "dsp/measure/qvxBodeFlogger.h"

#include <wx/string.h>

class wxWindow;

// Every curve after the first against the first (the reference), each in
// its own window, in curve order. Without a parent nothing is shown.
void qvxShowBode(const qvxBodeFlogger<double, 1>& flogger, wxWindow* parent, const wxString& title);
