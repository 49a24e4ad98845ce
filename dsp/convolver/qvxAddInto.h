#pragma once
// to[k] += from[k] for k < n, on arrays that never overlap. The fixed inner
// count lets -O2 vectorise it (its cost model takes no loop whose count it
// cannot divide); the rest of n goes one by one. Each sum is the same single
// addition either way.

template <typename T>
inline void qvxAddInto(T* __restrict to, const T* __restrict from, int n)
{
  int k = 0;
  for (; k + 16 <= n; k += 16)
    for (int j = 0; j < 16; ++j)
      to[k + j] += from[k + j];
  for (; k < n; ++k)
    to[k] += from[k];
}

// qvxAddInto, then from[k] = 0: a ring's finished samples taken out in the
// same pass that adds them.
template <typename T>
inline void qvxTakeInto(T* __restrict to, T* __restrict from, int n)
{
  int k = 0;
  for (; k + 16 <= n; k += 16)
    for (int j = 0; j < 16; ++j)
    {
      to[k + j] += from[k + j];
      from[k + j] = T(0);
    }
  for (; k < n; ++k)
  {
    to[k] += from[k];
    from[k] = T(0);
  }
}
