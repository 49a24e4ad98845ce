#pragma once
// The sample buffer is shared with the module base; it lives beside it.
#include "primitives/qvxAudioPlugin/qvxcSampleBuffer.h"
