#pragma once
// Block passes that must round as the baseline build does (the histories of
// resamplers and convolvers that both builds of a rack share), built twice:
// for the x86-64 baseline, and for AVX2 without FMA where the sample loops
// take the wide build (qvxWideIsa.h). Without FMA no product and sum fuse,
// so both builds give the same samples to the bit; the wide one only saves
// the baseline's register copies with its three-operand forms.

#include "base/core/qvxWideIsa.h"

template <typename Pass>
[[gnu::target("avx2"), gnu::noinline, gnu::flatten]] void qvxRunWideUnfused(Pass& pass)
{
    pass();
}

template <typename Pass>
inline void qvxRunSameRounding(Pass&& pass)
{
    if (qvxWideIsa())
        qvxRunWideUnfused(pass);
    else
        qvxRunBaseline(pass);
}
