// The block checks of the NaN rule: where the first NaN or infinity lies,
// at every index, so in every lane of both builds' vectorised passes and their scalar rests, and that every finite value
// (zero, negative zero, denormals, the largest finite one) passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dsp/filters/qvxNonFinite.h"

template <typename T>
class NonFiniteCheck : public ::testing::Test {};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(NonFiniteCheck, Types);

TYPED_TEST(NonFiniteCheck, FindsTheFirstBadValueAndPassesEveryFiniteOne)
{
    using T = TypeParam;
    using L = std::numeric_limits<T>;
    const std::vector<T> finite = {T(0), -T(0), L::denorm_min(), -L::denorm_min(), L::min(), L::max(), -L::max(),
                                   L::epsilon(), T(1)};
    // both builds of the check: the baseline's, and the wide one where the processor has it
    for (bool wide : {false, qvxProcessorHasWideIsa()}) {
        const bool was = qvxSetWideIsa(wide);
        const auto allFinite = [wide](const T* v, int32_t n) {
            return wide ? qvxAllFiniteWide(v, n) : qvxAllFinite(v, n);
        };
        for (int32_t n : {1, 3, 8, 17, 64, 255}) {
            const std::string at0 = std::to_string(n) + (wide ? " wide" : "");
            std::vector<T> x(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i)
                x[size_t(i)] = finite[size_t(i) % finite.size()];
            EXPECT_TRUE(allFinite(x.data(), n)) << at0;
            EXPECT_EQ(qvxFirstNonFinite(x.data(), n), n) << at0;
            for (T bad : {L::quiet_NaN(), -L::quiet_NaN(), L::signaling_NaN(), L::infinity(), -L::infinity()})
                for (int32_t at = 0; at < n; ++at) {
                    std::vector<T> y = x;
                    y[size_t(at)] = bad;
                    y[size_t(n - 1)] = at == n - 1 ? bad : L::infinity();   // a later bad value never wins
                    EXPECT_FALSE(allFinite(y.data(), n)) << at0 << " " << at;
                    EXPECT_EQ(qvxFirstNonFinite(y.data(), n), at) << at0;
                }
        }
        qvxSetWideIsa(was);
    }
    EXPECT_EQ(qvxFirstNonFinite(static_cast<const T*>(nullptr), 0), 0);
}

TYPED_TEST(NonFiniteCheck, ASingleStateIsFiniteExactlyWhenItsExponentIsNotAllOnes)
{
    using T = TypeParam;
    using L = std::numeric_limits<T>;
    for (T v : {T(0), L::denorm_min(), L::max(), -L::max()})
        EXPECT_TRUE(qvxIsFinite(v)) << v;
    for (T v : {L::quiet_NaN(), L::infinity(), -L::infinity()})
        EXPECT_FALSE(qvxIsFinite(v)) << v;
}
