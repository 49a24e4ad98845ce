#pragma once
// qvxcAutoLut<N, M, T, Q>: M tables of N entries that sample one transfer
// function each over a shared input range, read per sample with linear
// interpolation inside and straight lines beyond both ends.
//
//   entry i  = function(low + i step),  step = (high - low) / N
//   lookup x: u = (x - low) scale, scale = 1 / step
//     u < 0        t[0] + u slopeLow
//     u >= N - 1   t[N-1] + (u - (N-1)) slopeHigh
//     otherwise    (1 - f) t[i] + f t[i+1],  i = floor(u), f = u - i
//
// The range and the two end slopes exist once for all tables and belong to the
// table filled or scaled last. Filling table 0 points every table at it, so a
// table never filled reads table 0; owners fill table 0 first.
// Sampling stops once the function exceeds 190000; the rest of the table then
// continues the line through the last two values, so a runaway function never
// fills a table with overflowing values.
//
// fillTable, fillTableWide, scaleTable, smoothTable and freeTables allocate or
// scan and belong in the owner's prepare step (a refill reuses the storage of
// the first fill, so only that one allocates); lookup is the per-sample read
// (owners may repeat its rule in place, reading the public fields).

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "dsp/filters/qvxcLutTransferFunction.h"

template <int N, int M, typename T, int Q>
class qvxcAutoLut
{
    static_assert(N >= 4 && M >= 1);

public:
    static constexpr int entries = N;
    static constexpr T saturationLimit = T(190000);

    // One table's storage: a block with room to put the entries on a 32-byte
    // boundary.
    struct Row
    {
        std::unique_ptr<T[]> raw; // owned block of N + 32 entries: past the aligned N, at
                                  // least one stays free for an owner's guard entry
        T* data = nullptr;        // first entry, 32-byte aligned inside raw
        int32_t count = 0;        // N once filled
    };

    qvxcAutoLut() = default;
    virtual ~qvxcAutoLut()
    {
        for (int r = M - 1; r >= 0; --r)
            releaseRow(r);
    }
    qvxcAutoLut(const qvxcAutoLut&) = delete;
    qvxcAutoLut& operator=(const qvxcAutoLut&) = delete;

    // (Re)builds table `row` from the function over [low, high); with
    // normalize the last entry is scaled to 10.
    void fillTable(T low, T high, qvxcLutTransferFunction<T, Q>* function, bool normalize, int row)
    {
        fill<T>(low, high, [function](T x) { return function->transfer(x); }, normalize, row);
    }

    // As fillTable without normalising, sampling f(double) -> double on a grid
    // stepped in double; only the entries are rounded to T. A float grid
    // stepped 4096 times drifts by up to 8 % of an entry near 200, so a float
    // table would sample a steep curve at other inputs than a double one.
    template <typename F>
    void fillTableWide(T low, T high, F&& f, int row)
    {
        fill<double>(low, high, f, false, row);
    }

    void fillTable(T low, T high, qvxcLutTransferFunction<T, Q>* function, int row)
    {
        fillTable(low, high, function, false, row);
    }

    // lookup's rule on copies of one table's pointer and range, for an
    // owner's block loop: the compiler keeps the copies in registers, where
    // it reloads the table's own fields after every store to the samples
    // (which may alias them). The slopes, read only off the table's ends,
    // stay the table's. The same arithmetic, the same results.
    struct Reader
    {
        [[gnu::always_inline]] T operator()(T x) const
        {
            const T u = (x - low) * scale;
            // compared before any conversion, so NaN and huge inputs never become an index
            if (!(u >= T(0)))
                return u * table.slopeLow + t[0];
            if (u >= T(N - 1))
                return t[N - 1] + (u - T(N - 1)) * table.slopeHigh;
            // a 64-bit index needs no widening before it addresses the table
            const long i = long(u);
            const T f = u - T(i);
            return (T(1) - f) * t[i] + f * t[i + 1];
        }
        const qvxcAutoLut& table;
        const T* t;
        T low, scale;
    };
    Reader reader(int row) const { return Reader{*this, tables[row], low, scale}; }

    T lookup(T x, int row) const { return reader(row)(x); }

    // The input at which table `row` (its own entries) first reaches y; 0 with
    // *found false when the table doesn't rise from end to end or never
    // reaches y. Between entries i - 1 and i the result moves down from entry
    // i's input by d = t[i] - y steps, taken in table units unscaled: exact
    // where neighbouring entries differ by 1, within a step wherever they
    // differ by less (the tube stage's ampere tables).
    T inverseLookup(T y, int row, bool* found) const
    {
        if (found)
            *found = false;
        const T* t = rows[row].data;
        if (t[0] >= t[N - 1])
            return T(0);
        for (int i = 1; i < N; ++i) {
            if (t[i] >= y) {
                const T d = t[i] - y;
                if (found)
                    *found = true;
                return (T(i - 1) * d + T(i) * (T(1) - d)) / scale + low;
            }
        }
        return T(0);
    }

    // Multiplies table `row` by factor (unless it is exactly 1) and takes the
    // end slopes from it.
    void scaleTable(int row, T factor)
    {
        T* t = rows[row].data;
        if (factor != T(1))
            for (int i = 0; i < N; ++i)
                t[i] *= factor;
        updateSlopes(t);
    }

    // Centred moving average of half width w (1 .. N-2); the window narrows
    // towards entry 0, and the last w entries continue the slope found at
    // entry N-1-w.
    void smoothTable(int row, int w)
    {
        if (w < 1)
            w = 1;
        if (w > N - 2)
            w = N - 2;
        T* t = tables[row];
        std::unique_ptr<T[]> smoothed(new T[N]);
        for (int j = 0; j <= N - 2; ++j) {
            const int h = j < w ? j : w;
            T sum = T(0);
            int count = 0;
            for (int k = j - h; k <= j + h && k <= N - 1; ++k) {
                sum += t[k];
                ++count;
            }
            smoothed[j] = sum / T(count);
        }
        const T d = smoothed[N - 1 - w] - smoothed[N - 2 - w];
        for (int m = N - 1 - w; m <= N - 2; ++m)
            smoothed[m + 1] = smoothed[m] + d;
        for (int i = 0; i < N; ++i)
            t[i] = smoothed[i];
        updateSlopes(t);
    }

    // Trades tables, ranges and slopes with other: storage changes hands, so
    // a table filled off the engine lock goes in under it without a copy.
    void swapWith(qvxcAutoLut& other) noexcept
    {
        for (int r = 0; r < M; ++r) {
            std::swap(rows[r], other.rows[r]);
            std::swap(tables[r], other.tables[r]);
        }
        std::swap(slopeHigh, other.slopeHigh);
        std::swap(slopeLow, other.slopeLow);
        std::swap(step, other.step);
        std::swap(scale, other.scale);
        std::swap(low, other.low);
        std::swap(high, other.high);
    }

    // Reads other's tables, range and slopes without owning any storage: a
    // view of tables that others share, which nothing writes through. other
    // must outlive the view's reads; a later fill builds tables of the
    // view's own.
    void viewOf(const qvxcAutoLut& other)
    {
        freeTables();
        for (int r = 0; r < M; ++r) {
            rows[r].data = const_cast<T*>(other.rows[r].data);
            rows[r].count = other.rows[r].count;
            tables[r] = const_cast<T*>(other.tables[r]);
        }
        slopeHigh = other.slopeHigh;
        slopeLow = other.slopeLow;
        step = other.step;
        scale = other.scale;
        low = other.low;
        high = other.high;
    }

    // Releases every table; the range and slopes stay as they were.
    void freeTables()
    {
        for (int r = 0; r < M; ++r)
            releaseRow(r);
    }

    Row rows[M];                // storage of each table
    T* tables[M] = {};          // what lookup reads per table; may name table 0's storage
    T slopeHigh = T(0);         // extrapolation slope above the last entry, per index step
    T slopeLow = T(0);          // extrapolation slope below the first entry, per index step
    T step = T(0);              // input distance between neighbouring entries
    T scale = T(0);             // 1 / step: index steps per input unit
    T low = T(0);               // input of entry 0
    T high = T(0);              // upper end of the filled range (one step above the last entry)

private:
    // The body of both fills: X is the type the grid is stepped and the
    // function evaluated in (T for fillTable, so its arithmetic is T's).
    template <typename X, typename F>
    void fill(T low, T high, F&& sample, bool normalize, int row)
    {
        // A table filled before keeps its storage: a refill allocates nothing.
        Row& r = rows[row];
        if (!r.raw) {
            r.raw.reset(new T[N + 32]);
            const uintptr_t address = reinterpret_cast<uintptr_t>(r.raw.get());
            r.data = r.raw.get() + ((32 - address % 32) % 32) / sizeof(T);
        }
        r.count = N;
        T* t = r.data;
        for (int i = 0; i < N; ++i)
            t[i] = T(0);

        if (row == 0)
            for (int k = 0; k < M; ++k)
                tables[k] = t;
        tables[row] = t;

        this->low = low;
        this->high = high;
        slopeHigh = T(0);
        slopeLow = T(0);
        step = (high - low) / T(N);
        scale = T(1) / step;

        const X gridStep = (X(high) - X(low)) / X(N);
        X x = X(low);
        bool saturated = false;
        for (int i = 0; i < N; ++i) {
            X v = X(0);
            if (!saturated) {
                v = sample(x);
                if (v > X(saturationLimit)) // NaN is not above it and is stored as it is
                    saturated = true;
            }
            if (saturated) {
                if (i > 0)
                    t[i] = t[i - 1] + slopeHigh;
            } else {
                t[i] = T(v);
                if (i > 0)
                    slopeHigh = t[i] - t[i - 1];
            }
            x = x + gridStep;
        }

        if (normalize) {
            const T factor = T(10) / t[N - 1];
            // a last entry of 0 (or inf/NaN) gives no usable factor: leave the table
            if (std::isfinite(factor) && factor != T(1))
                for (int i = 0; i < N; ++i)
                    t[i] *= factor;
        }
        updateSlopes(t);
    }

    void updateSlopes(const T* t)
    {
        slopeHigh = t[N - 1] - t[N - 2];
        slopeLow = t[1] - t[0];
    }

    void releaseRow(int r)
    {
        rows[r].raw.reset();
        rows[r].data = nullptr;
        rows[r].count = 0;
        tables[r] = nullptr;
    }
};
