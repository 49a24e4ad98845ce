// The aligned sample buffer and the FIFO built on it.

#include "dsp/convolver/qvxFifo.h"
#include "base/core/qvxcSampleBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
template <typename T>
bool aligned32(const T* p)
{
  return reinterpret_cast<std::uintptr_t>(p) % 32 == 0;
}

template <typename T>
std::vector<T> contents(const qvxcSampleBuffer<T>& b)
{
  return std::vector<T>(b.data(), b.data() + b.capacity());
}

template <typename T>
std::vector<T> queued(const qvxFifo<T>& f)
{
  return std::vector<T>(f.data(), f.data() + f.fill());
}

template <typename T>
class SampleBufferTest : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SampleBufferTest, SampleTypes);
} // namespace

TYPED_TEST(SampleBufferTest, GrowsKeepingContentsAndNeverShrinks)
{
  using T = TypeParam;
  qvxcSampleBuffer<T> b;
  EXPECT_EQ(b.capacity(), 0);
  EXPECT_EQ(b.data(), nullptr);
  EXPECT_TRUE(b.ownsMemory());
  b.grow(0);
  EXPECT_EQ(b.data(), nullptr);

  b.grow(10);
  EXPECT_EQ(b.capacity(), 10);
  EXPECT_TRUE(aligned32(b.data()));
  EXPECT_EQ(contents(b), std::vector<T>(10, T(0)));

  b.allocate(3);
  b.data()[0] = 1;
  b.data()[1] = 2;
  b.data()[2] = 3;
  b.grow(5);
  EXPECT_EQ(contents(b), (std::vector<T>{1, 2, 3, 0, 0}));
  EXPECT_TRUE(aligned32(b.data()));

  b.grow(2);
  EXPECT_EQ(contents(b), (std::vector<T>{1, 2, 3, 0, 0}));

  b.allocate(4);
  EXPECT_EQ(contents(b), (std::vector<T>{0, 0, 0, 0}));

  b.allocate(0);
  EXPECT_EQ(b.capacity(), 0);
  EXPECT_NE(b.data(), nullptr);   // an allocation of 32 values all the same
  b.release();
  EXPECT_EQ(b.data(), nullptr);

  // A view never grows and is not released.
  T outside[4] = {5, 6, 7, 8};
  b.view(outside, 4);
  EXPECT_FALSE(b.ownsMemory());
  EXPECT_FALSE(b.grow(100));
  EXPECT_EQ(b.capacity(), 4);
  b.release();
  EXPECT_EQ(b.data(), nullptr);
  EXPECT_EQ(b.capacity(), 0);
  EXPECT_TRUE(b.ownsMemory());
}

TYPED_TEST(SampleBufferTest, DataIsAlignedForManySizes)
{
  using T = TypeParam;
  for (int n : {1, 3, 7, 31, 33, 100, 1000, 4097})
  {
    qvxcSampleBuffer<T> b;
    b.allocate(n);
    EXPECT_TRUE(aligned32(b.data())) << n;
    b.grow(n * 3 + 1);
    EXPECT_TRUE(aligned32(b.data())) << n;
  }
}

TYPED_TEST(SampleBufferTest, FifoQueueOperations)
{
  using T = TypeParam;
  qvxFifo<T> f;
  EXPECT_EQ(f.fill(), 0);
  EXPECT_EQ(f.capacity(), 0);

  f.reset(768);
  EXPECT_EQ(f.fill(), 768);
  EXPECT_EQ(f.capacity(), 768);
  EXPECT_EQ(queued(f), std::vector<T>(768, T(0)));

  std::vector<T> block(100);
  for (int i = 0; i < 100; ++i)
    block[i] = T(i + 1);
  f.push(block.data(), 100);
  EXPECT_EQ(f.fill(), 868);
  EXPECT_EQ(f.capacity(), 1892);   // 768 + 100 + 1024 of margin
  EXPECT_EQ(f.data()[768], T(1));
  EXPECT_EQ(f.data()[867], T(100));

  // A push that fits keeps the storage.
  const T* before = f.data();
  f.push(block.data(), 100);
  EXPECT_EQ(f.data(), before);

  f.appendZeros(5);
  EXPECT_EQ(f.fill(), 973);
  EXPECT_EQ(f.data()[972], T(0));

  // A reset keeps storage with the room, zeroed; reserve grows it, contents kept.
  f.reset(500);
  EXPECT_EQ(f.capacity(), 1892);
  EXPECT_EQ(queued(f), std::vector<T>(500, T(0)));
  f.push(block.data(), 1);
  f.reserve(4000);
  EXPECT_EQ(f.capacity(), 4000);
  EXPECT_EQ(f.fill(), 501);
  EXPECT_EQ(f.data()[500], T(1));
}

TYPED_TEST(SampleBufferTest, FifoPopAndDiscard)
{
  using T = TypeParam;
  qvxFifo<T> f;
  const std::vector<T> five{1, 2, 3, 4, 5};
  f.push(five.data(), 5);
  f.discard(3);
  EXPECT_EQ(queued(f), (std::vector<T>{4, 5}));

  qvxFifo<T> g;
  std::vector<T> nine{1, 2, 3, 4, 5, 6, 7, 8, 9};
  g.push(nine.data(), 9);
  std::vector<T> dst(10, T(-1));
  g.pop(dst.data(), 10);   // not enough queued: nothing happens
  EXPECT_EQ(g.fill(), 9);
  EXPECT_EQ(dst, std::vector<T>(10, T(-1)));
  g.pop(dst.data(), 4);
  EXPECT_EQ(std::vector<T>(dst.begin(), dst.begin() + 4), (std::vector<T>{1, 2, 3, 4}));
  EXPECT_EQ(queued(g), (std::vector<T>{5, 6, 7, 8, 9}));
  g.discard(6);   // more than queued: nothing happens
  EXPECT_EQ(g.fill(), 5);

  // clear zeroes the whole storage and keeps the fill.
  g.clear();
  EXPECT_EQ(g.fill(), 5);
  EXPECT_EQ(queued(g), std::vector<T>(5, T(0)));
}

// What the overlap-add used to make of a block's second half: zeros appended
// and the half added into them. A zero of either sign comes out +0, as an
// addition to +0 gives; a length past the fixed inner count and one short of
// it both take the whole run.
TYPED_TEST(SampleBufferTest, FifoPushOntoZerosIsTheSumIntoAppendedZeros)
{
  using T = TypeParam;
  for (int n : {1, 15, 16, 37, 768})
  {
    std::vector<T> src(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
      src[size_t(k)] = k % 5 == 0 ? T(-0.0) : k % 5 == 1 ? T(0.0) : T(k % 7) * T(-0.375) + T(k) * T(1e-3);
    // Three samples queued first, so the run lands past the queue's front.
    const T queuedFirst[3] = {T(0.5), T(-0.25), T(1)};
    qvxFifo<T> added, pushed;
    added.push(queuedFirst, 3);
    pushed.push(queuedFirst, 3);
    added.appendZeros(n);
    for (int k = 0; k < n; ++k)
      added.data()[3 + k] += src[size_t(k)];
    pushed.pushOntoZeros(src.data(), n);
    ASSERT_EQ(pushed.fill(), added.fill()) << n;
    for (int k = 0; k < added.fill(); ++k)
    {
      ASSERT_EQ(pushed.data()[k], added.data()[k]) << n << " at " << k;
      ASSERT_EQ(std::signbit(pushed.data()[k]), std::signbit(added.data()[k])) << n << " at " << k;
    }
  }
}

// A queue taking another's: the samples queued from its moved front, into a
// queue with too little room, with room to spare, or from an empty one.
TYPED_TEST(SampleBufferTest, FifoAssignCopiesTheQueuedSamples)
{
  using T = TypeParam;
  const std::vector<T> src = {1, 2, 3, 4, 5, 6, 7};
  qvxFifo<T> from, small, roomy, empty;
  from.reset(2);
  from.push(src.data(), 7);
  from.discard(5);   // two zeros and 1 2 3 taken: 4 5 6 7 from the storage's sixth sample
  roomy.reset(50);
  for (qvxFifo<T>* to : {&small, &roomy})
  {
    to->assign(from);
    EXPECT_EQ(queued(*to), (std::vector<T>{4, 5, 6, 7}));
    to->push(src.data(), 1);
    EXPECT_EQ(queued(*to), (std::vector<T>{4, 5, 6, 7, 1}));
  }
  EXPECT_EQ(queued(from), (std::vector<T>{4, 5, 6, 7}));
  roomy.assign(empty);
  EXPECT_EQ(roomy.fill(), 0);
}
