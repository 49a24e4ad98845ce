#pragma once

// Two resistances in parallel. A branch that is not positive (open, missing
// or corrupt) gives 1 rather than 0 or the other branch, so callers that
// divide by the result or take a time constant from it stay finite.
template <typename T>
inline T qvxParallel(T a, T b)
{
    if (a > T(0) && b > T(0))
        return T(1) / (T(1) / a + T(1) / b);
    return T(1);
}
