// The 33 automatable parameters as a host reads them: names within the
// interface's 8 characters (short names first), no labels or displays,
// values that round-trip, and values that are not numbers refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "tests/CorvaneVst/vstHarness.h"

using namespace vstTest;

TEST(CorvaneVstParameters, NamesLabelsAndValues)
{
    PluginCopy copy;
    qvxVst2Loader loader(copy.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    for (int32_t i = 0; i < 33; ++i) {
        SCOPED_TRACE(i);
        char buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), 'X');
        effect.dispatch(effGetParamName, i, 0, buffer);
        EXPECT_NE(std::find(buffer, buffer + 9, '\0'), buffer + 9) << "name not ended within 9 bytes";
        EXPECT_GT(std::strlen(buffer), 0u);
        EXPECT_EQ(effect.text(effGetParamLabel, i), "");
        EXPECT_EQ(effect.text(effGetParamDisplay, i), "");
    }
    EXPECT_EQ(effect.text(effGetParamName, 18), "Out Vol");
    EXPECT_EQ(effect.text(effGetParamName, 33), "");
    EXPECT_EQ(effect.text(effGetParamName, -1), "");

    AEffect* e = effect.get();
    e->setParameter(e, 18, 0.25f);
    EXPECT_NEAR(e->getParameter(e, 18), 0.25f, 1e-6);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        e->setParameter(e, 18, bad);
        EXPECT_NEAR(e->getParameter(e, 18), 0.25f, 1e-6);
    }
    e->setParameter(e, 33, 0.5f);
    e->setParameter(e, -7, 0.5f);
    EXPECT_EQ(e->getParameter(e, 33), 0.0f);
}
