/*
 * Answers with one constant, so the result needs no setup or state.
 */
#include "dsp/circuit/qvxcConvolverOrder.h"

int getFFTConvolverOrder(float /*sampleRate*/, const char* /*impulseFileName*/)
{
    return 9;
}
