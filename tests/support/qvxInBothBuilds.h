// Runs a test body in the sample loops' baseline build and, where the
// processor has it, in the wide one, each under a trace naming the build,
// and leaves the choice as it found it.
#pragma once

#include <gtest/gtest.h>

#include "base/core/qvxWideIsa.h"

template <typename Body>
void qvxInBothBuilds(Body body)
{
    const bool before = qvxSetWideIsa(false);
    {
        SCOPED_TRACE("baseline build");
        body();
    }
    if (qvxProcessorHasWideIsa()) {
        qvxSetWideIsa(true);
        SCOPED_TRACE("wide build");
        body();
    }
    qvxSetWideIsa(before);
}
