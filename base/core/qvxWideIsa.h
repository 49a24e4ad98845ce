#pragma once
// The sample loops exist in two builds: for the x86-64 baseline, and for
// processors with AVX2 and fused multiply-add. The second runs the same
// arithmetic in fewer instructions (a filter step's products and sums fuse,
// each fused step rounding once instead of twice), so its results differ
// from the baseline's by rounding only.
//
// A module wraps its block loop in qvxRunSampleLoop; everything inlined into
// the loop (filter steps, tube steps, tables) is then built both ways. Code
// the loop calls out of line runs its baseline build.

// Whether sample loops take the wide build: the processor has AVX2 and FMA
// and the environment does not say QVX_ISA=baseline.
bool qvxWideIsa();

// Tests: false holds the baseline build; true takes the wide build where the
// processor has it. Returns the previous choice.
bool qvxSetWideIsa(bool wide);

// Whether the processor has what the wide build needs.
bool qvxProcessorHasWideIsa();

template <typename Loop>
[[gnu::target("avx2,fma"), gnu::noinline, gnu::flatten]] void qvxRunWide(Loop& loop)
{
    loop();
}

template <typename Loop>
[[gnu::noinline, gnu::flatten]] void qvxRunBaseline(Loop& loop)
{
    loop();
}

// Runs loop() in the build qvxWideIsa() chooses. Both runners flatten: the
// lambda and everything it calls that can be inlined (the module's block
// loop, its filter and tube steps) are built inside each of the two.
template <typename Loop>
inline void qvxRunSampleLoop(Loop&& loop)
{
    if (qvxWideIsa())
        qvxRunWide(loop);
    else
        qvxRunBaseline(loop);
}
