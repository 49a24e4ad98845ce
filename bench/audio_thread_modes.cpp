// Every benchmark runs its kernels as the audio threads do: with
// flush-to-zero and denormals-are-zero set on the thread that times them.
// The kernels rely on these modes instead of flushing values one by one, so
// a figure taken without them would time denormal arithmetic nothing plays.
#include "platform/qvxFlushDenormals.h"

namespace {

struct AudioThreadModes {
    AudioThreadModes() { qvxEnableFlushDenormals(); }
} audioThreadModes;

}
