#include "detect/CShen.h"
#include "detect/WorkerPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <immintrin.h>
#include <sys/mman.h>

CShen::CShen(const CShen& prototype)
    : CEdgeDetector()
    , m_dSmoothing(prototype.m_dSmoothing)
    , m_dLow(prototype.m_dLow)
    , m_dHigh(prototype.m_dHigh)
    , m_dRatio(prototype.m_dRatio)
    , m_nWindow(prototype.m_nWindow)
    , m_bHysteresis(prototype.m_bHysteresis)
    , m_nThinning(prototype.m_nThinning)
{
}

CShen::~CShen()
{
    m_input.Free();
    m_edges.Free();
}

// Vector types only pass between helpers that are always inlined, never across a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr int MARGIN = 27;
// The inner region keeps this distance from every side of the enlarged image.
constexpr int INNER = 25;
// Up to this half-width a window around an inner pixel never leaves the enlarged image.
constexpr int SAFE_HALF_WINDOW = INNER;

// Truncation toward zero that stays defined for values no int can hold.
int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

std::int64_t TruncToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2e18)
        return INT64_MAX;
    if (v <= -9.2e18)
        return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

int Mod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

int ThreadCount(int requested)
{
    if (requested > 0)
        return std::min(requested, 64);
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, 64u));
}

// A run has about ten parallel steps; one step uses the pool at a time, and a step that finds
// it busy (another run's) starts threads of its own.
WorkerPool& SlicePool()
{
    static WorkerPool pool;
    return pool;
}

// Runs fn(begin, end) over contiguous slices of [0, n). The slices never share an output, so
// the result does not depend on how many threads there are.
template <class Fn>
void ParallelFor(int n, int threads, int minSlice, Fn fn)
{
    int parts = std::min(threads, std::max(1, n / std::max(1, minSlice)));
    if (parts <= 1) {
        fn(0, n);
        return;
    }
    auto bound = [&](int k) { return static_cast<int>(static_cast<std::int64_t>(n) * k / parts); };
    // A slice that runs out of memory hands its exception back to the caller's thread.
    std::vector<std::exception_ptr> failed(static_cast<std::size_t>(parts));
    auto run = [&](int k) {
        try {
            fn(bound(k), bound(k + 1));
        } catch (...) {
            failed[static_cast<std::size_t>(k)] = std::current_exception();
        }
    };
    WorkerPool& pool = SlicePool();
    std::unique_lock<std::mutex> own(pool.m_user, std::try_to_lock);
    if (own.owns_lock()) {
        const std::function<void(int)> job = run;
        const int helped = pool.Start(parts - 1, job);
        run(0);
        // Slices that got no thread run here after all.
        for (int k = helped + 1; k < parts; ++k)
            run(k);
        pool.Wait();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(static_cast<std::size_t>(parts - 1));
        int started = 1;
        try {
            for (; started < parts; ++started)
                pool.emplace_back(run, started);
        } catch (...) {
            // No thread to be had: the slices that did not start run here instead.
        }
        for (int k = started; k < parts; ++k)
            run(k);
        run(0);
        for (std::thread& t : pool)
            t.join();
    }
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
}

// A zeroed float image from the detector base, released on every way out of a run.
struct FloatImage {
    CEdgeDetector& owner;
    float** rows = nullptr;
    explicit FloatImage(CEdgeDetector& d) : owner(d) {}
    ~FloatImage() { Release(); }
    void Allocate() { rows = owner.AllocFloatImage(); }
    void Release()
    {
        owner.FreeFloatImage(rows);
        rows = nullptr;
    }
    float* operator[](int r) const { return rows[r]; }
};

// A working image whose every row is written before it is read (the smoothed image, the
// bilevel marks): one block in large pages, not zeroed. With thousands of rows in small pages,
// faulting them in costs as much as the filter. Rows are still reached only through their own
// pointers. Asks the allocation hook; released on every way out of a run.
template <class T>
struct BlockImage {
    static constexpr std::size_t PAGE = std::size_t(2) << 20;
    T** rows = nullptr;
    void* block = nullptr;
    std::size_t rowStride = 0;
    ~BlockImage() { Release(); }
    // `spare` rows more in the block, beyond those of the image, for Spare().
    void Allocate(int height, int width, int spare = 0)
    {
        const std::size_t n = static_cast<std::size_t>(height), w = static_cast<std::size_t>(width);
        const std::size_t stride = (w * sizeof(T) + 63) / 64 * 64;
        rowStride = stride;
        std::size_t bytes = 0;
        if (__builtin_mul_overflow(n + static_cast<std::size_t>(spare), stride, &bytes) || bytes > SIZE_MAX - PAGE)
            throw std::bad_alloc();
        const bool large = bytes >= PAGE;
        const std::size_t align = large ? PAGE : 64;
        bytes = std::max(align, (bytes + align - 1) / align * align);
        block = CPixelMatrix::AllocAllowed(bytes) ? std::aligned_alloc(align, bytes) : nullptr;
        if (!block)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (large)
            madvise(block, bytes, MADV_HUGEPAGE); // only advice: small pages work as well
#endif
        rows = CPixelMatrix::AllocAllowed(n * sizeof(T*)) ? new (std::nothrow) T*[n] : nullptr;
        if (!rows) {
            Release();
            throw std::bad_alloc();
        }
        for (std::size_t r = 0; r < n; ++r)
            rows[r] = reinterpret_cast<T*>(static_cast<char*>(block) + r * stride);
    }
    void Release()
    {
        std::free(block);
        delete[] rows;
        block = nullptr;
        rows = nullptr;
    }
    T* operator[](int r) const { return rows[r]; }
    // A row of the block beyond the image: the image's rows may trade places with it.
    T* Spare(int height, int k) const
    {
        return reinterpret_cast<T*>(static_cast<char*>(block) + (static_cast<std::size_t>(height) + k) * rowStride);
    }
};

struct Isef {
    double b;
    float b1;
    float b2;
};

Isef MakeIsef(double b)
{
    Isef f;
    f.b = b;
    f.b1 = static_cast<float>((1.0 - b) / (1.0 + b));
    f.b2 = static_cast<float>(static_cast<double>(f.b1) * b);
    return f;
}

// AVX2 where the processor has it. ZOLV_SHEN_BASE_VECTORS in the environment keeps the run on
// the baseline instruction set, so that tests can check that path on any machine.
bool Avx2()
{
    static const bool yes = !std::getenv("ZOLV_SHEN_BASE_VECTORS") && (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return yes;
}

struct Lanes4 {
    static constexpr int N = 4;
    using D = double __attribute__((vector_size(32)));
    using F = float __attribute__((vector_size(16)));
    using I = int __attribute__((vector_size(16)));
    using B = std::uint8_t __attribute__((vector_size(4)));
};

struct Lanes2 {
    static constexpr int N = 2;
    using D = double __attribute__((vector_size(16)));
    using F = float __attribute__((vector_size(8)));
    using I = int __attribute__((vector_size(8)));
    using B = std::uint8_t __attribute__((vector_size(2)));
};

template <class T>
[[gnu::always_inline]] inline T Load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
[[gnu::always_inline]] inline void Store(void* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Float lanes to double lanes and back.
template <class D, class F>
[[gnu::always_inline]] inline D ToD(F v)
{
    return __builtin_convertvector(v, D);
}
template <class F, class D>
[[gnu::always_inline]] inline F ToF(D v)
{
    return __builtin_convertvector(v, F);
}

// Row kernels of the recursive filters: every lane does the scalar arithmetic in double and
// stores the nearest float, so the width of the vectors never shows in a result.
template <class X>
[[gnu::always_inline]] inline void SumT(const float* x, const float* y, float* out, int n)
{
    using D = typename X::D;
    using F = typename X::F;
    int c = 0;
    for (; c + X::N <= n; c += X::N) {
        const D xv = ToD<D>(Load<F>(x + c)), yv = ToD<D>(Load<F>(y + c));
        Store(out + c, ToF<F>(xv + yv));
    }
    for (; c < n; ++c)
        out[c] = static_cast<float>(static_cast<double>(x[c]) + static_cast<double>(y[c]));
}

// GCC splits the generic conversion of four lanes into halves; the AVX instructions take them
// whole.
[[gnu::target("avx2")]] void SumAvx2(const float* x, const float* y, float* out, int n)
{
    int c = 0;
    for (; c + 4 <= n; c += 4)
        _mm_storeu_ps(out + c, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + c)),
                                                             _mm256_cvtps_pd(_mm_loadu_ps(y + c)))));
    SumT<Lanes2>(x + c, y + c, out + c, n - c);
}
void SumBase(const float* x, const float* y, float* out, int n)
{
    SumT<Lanes2>(x, y, out, n);
}
void Sum(const float* x, const float* y, float* out, int n)
{
    (Avx2() ? SumAvx2 : SumBase)(x, y, out, n);
}

// Eight bytes 0/1 from the bits of a mask, lowest bit first.
struct ByteMasks {
    std::uint64_t bytes[256];
    constexpr ByteMasks() : bytes()
    {
        for (int m = 0; m < 256; ++m)
            for (int q = 0; q < 8; ++q)
                if (m >> q & 1)
                    bytes[m] |= std::uint64_t(1) << (8 * q);
    }
};
constexpr ByteMasks BYTE_MASKS;

// The same kernels with the unsmoothed picture read from its bytes: a byte converts to the
// very double its float copy would.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d Bytes4Avx2(const BYTE* x)
{
    int v;
    std::memcpy(&v, x, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
}

[[gnu::target("avx2")]] void AxpyBytesAvx2(double p, const BYTE* x, double q, const float* y, float* out, int n)
{
    const __m256d vp = _mm256_set1_pd(p), vq = _mm256_set1_pd(q);
    int c = 0;
    for (; c + 4 <= n; c += 4) {
        const __m256d xv = Bytes4Avx2(x + c), yv = _mm256_cvtps_pd(_mm_loadu_ps(y + c));
        _mm_storeu_ps(out + c, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(vp, xv), _mm256_mul_pd(vq, yv))));
    }
    for (; c < n; ++c)
        out[c] = static_cast<float>(p * static_cast<double>(x[c]) + q * static_cast<double>(y[c]));
}

void AxpyBytesBase(double p, const BYTE* x, double q, const float* y, float* out, int n)
{
    for (int c = 0; c < n; ++c)
        out[c] = static_cast<float>(p * static_cast<double>(x[c]) + q * static_cast<double>(y[c]));
}

[[gnu::target("avx2")]] void ScaleBytesAvx2(double p, const BYTE* x, float* out, int n)
{
    const __m256d vp = _mm256_set1_pd(p);
    int c = 0;
    for (; c + 4 <= n; c += 4)
        _mm_storeu_ps(out + c, _mm256_cvtpd_ps(_mm256_mul_pd(vp, Bytes4Avx2(x + c))));
    for (; c < n; ++c)
        out[c] = static_cast<float>(p * static_cast<double>(x[c]));
}

void ScaleBytesBase(double p, const BYTE* x, float* out, int n)
{
    for (int c = 0; c < n; ++c)
        out[c] = static_cast<float>(p * static_cast<double>(x[c]));
}

void AxpyBytes(double p, const BYTE* x, double q, const float* y, float* out, int n)
{
    (Avx2() ? AxpyBytesAvx2 : AxpyBytesBase)(p, x, q, y, out, n);
}

void ScaleBytes(double p, const BYTE* x, float* out, int n)
{
    (Avx2() ? ScaleBytesAvx2 : ScaleBytesBase)(p, x, out, n);
}

// Bilevel marks of a row against the unsmoothed picture's bytes.
[[gnu::target("avx2")]] void BilevelBytesAvx2(const float* s, const BYTE* x, BYTE* l, int n)
{
    int c = 0;
    for (; c + 8 <= n; c += 8) {
        const __m256 f = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + c))));
        const int bits = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(s + c), f, _CMP_GT_OQ));
        std::memcpy(l + c, &BYTE_MASKS.bytes[bits], 8);
    }
    for (; c < n; ++c)
        l[c] = static_cast<double>(s[c]) - static_cast<double>(x[c]) > 0 ? 1 : 0;
}

void BilevelBytesBase(const float* s, const BYTE* x, BYTE* l, int n)
{
    for (int c = 0; c < n; ++c)
        l[c] = static_cast<double>(s[c]) - static_cast<double>(x[c]) > 0 ? 1 : 0;
}

void BilevelBytes(const float* s, const BYTE* x, BYTE* l, int n)
{
    (Avx2() ? BilevelBytesAvx2 : BilevelBytesBase)(s, x, l, n);
}

// The column filter in two sweeps, so that the second can end in the row filter while its rows
// are in cache. First, down the columns c0..c1-1 of F (read from the picture's bytes it holds):
// the causal part into S.
void CausalColumns(const Isef& k, BYTE** F, float** S, int rows, int c0, int c1)
{
    const int n = c1 - c0;
    ScaleBytes(k.b1, F[0] + c0, S[0] + c0, n);
    for (int r = 1; r < rows; ++r)
        AxpyBytes(k.b1, F[r] + c0, k.b, S[r - 1] + c0, S[r] + c0, n);
}

// The anti-causal part where a band of rows is entered from below: up from the last row to the
// first band end, keeping the value at each band end e (entry[k] for ends[k]).
void EntryColumns(const Isef& k, BYTE** F, int rows, const std::vector<int>& ends,
                  std::vector<std::vector<float>>& entry, int c0, int c1, std::vector<float>& b)
{
    const int n = c1 - c0;
    b.resize(static_cast<std::size_t>(n));
    ScaleBytes(k.b2, F[rows - 1] + c0, b.data(), n);
    std::size_t next = ends.size();
    for (int r = rows - 1;; --r) {
        while (next > 0 && ends[next - 1] == r) {
            --next;
            std::copy(b.begin(), b.end(), entry[next].begin() + c0);
        }
        if (next == 0)
            return;
        AxpyBytes(k.b2, F[r - 1] + c0, k.b, b.data(), b.data(), n);
    }
}

// Then, up the whole rows of a band, the anti-causal part added to the causal one in S: S[r] =
// A[r] + B[r + 1], with b holding B of the row below on the way in.
void AntiCausalRows(const Isef& k, BYTE** F, float** S, int r0, int r1, int cols, float* b)
{
    for (int r = r1 - 1; r >= r0; --r) {
        Sum(S[r], b, S[r], cols);
        AxpyBytes(k.b2, F[r], k.b, b, b, cols);
    }
}

using v4f = float __attribute__((vector_size(16)));
using v4i = int __attribute__((vector_size(16)));

// Four rows of four floats become four columns of four rows (and back: it is its own inverse).
[[gnu::always_inline]] inline void Transpose4(v4f& a, v4f& b, v4f& c, v4f& d)
{
    const v4f t0 = __builtin_shuffle(a, b, v4i{0, 4, 1, 5}), t1 = __builtin_shuffle(a, b, v4i{2, 6, 3, 7});
    const v4f t2 = __builtin_shuffle(c, d, v4i{0, 4, 1, 5}), t3 = __builtin_shuffle(c, d, v4i{2, 6, 3, 7});
    a = __builtin_shuffle(t0, t2, v4i{0, 1, 4, 5});
    b = __builtin_shuffle(t0, t2, v4i{2, 3, 6, 7});
    c = __builtin_shuffle(t1, t3, v4i{0, 1, 4, 5});
    d = __builtin_shuffle(t1, t3, v4i{2, 3, 6, 7});
}

// ROWS rows of S, column by column into p (p[c * ROWS + q] = row q, column c), or back.
template <int ROWS, bool BACK>
[[gnu::always_inline]] inline void Interleave(float* const* rows, float* p, int cols)
{
    int c = 0;
    for (; c + 4 <= cols; c += 4)
        for (int g = 0; g < ROWS; g += 4) {
            float* out = p + static_cast<std::size_t>(c) * ROWS + g;
            v4f v[4];
            for (int q = 0; q < 4; ++q)
                v[q] = BACK ? Load<v4f>(out + q * ROWS) : Load<v4f>(rows[g + q] + c);
            Transpose4(v[0], v[1], v[2], v[3]);
            for (int q = 0; q < 4; ++q) {
                if (BACK)
                    Store(rows[g + q] + c, v[q]);
                else
                    Store(out + q * ROWS, v[q]);
            }
        }
    for (; c < cols; ++c)
        for (int q = 0; q < ROWS; ++q) {
            float& slot = p[static_cast<std::size_t>(c) * ROWS + q];
            if (BACK)
                rows[q][c] = slot;
            else
                slot = rows[q][c];
        }
}

// Along the rows r0..r1-1 of S, in place. Recursions are chains of dependent operations, so
// several rows go side by side: they are interleaved column by column into one buffer, every
// lane of a vector being one row, and spread back afterwards.
// Each block of rows is handed to `done` as soon as it is smoothed, while it is still in cache.
using RowsDone = std::function<void(int, int)>;

template <class X>
[[gnu::always_inline]] inline void IsefRowsT(const Isef& k, float** S, int r0, int r1, int cols, std::vector<float>& tmp,
                                             const RowsDone& done)
{
    constexpr int N = X::N;
    constexpr int ROWS = 32;
    constexpr int GROUPS = ROWS / N;
    using D = typename X::D;
    using F = typename X::F;
    const double b = k.b, b1 = k.b1, b2 = k.b2;
    tmp.resize(static_cast<std::size_t>(cols) * ROWS * 2);
    float* in = tmp.data();
    float* back = in + static_cast<std::size_t>(cols) * ROWS;
    for (int r = r0; r < r1; r += ROWS) {
        const int m = std::min(ROWS, r1 - r);
        // Lanes beyond m repeat the last row; their results are never spread back.
        float* src[ROWS];
        for (int q = 0; q < ROWS; ++q)
            src[q] = S[r + std::min(q, m - 1)];
        Interleave<ROWS, false>(src, in, cols);
        auto at = [&](float* p, int c, int g) { return p + static_cast<std::size_t>(c) * ROWS + g * N; };
        D bv[GROUPS];
        for (int g = 0; g < GROUPS; ++g) {
            const F v = ToF<F>(b2 * ToD<D>(Load<F>(at(in, cols - 1, g))));
            Store(at(back, cols - 1, g), v);
            bv[g] = ToD<D>(v);
        }
        for (int c = cols - 2; c >= 0; --c)
            for (int g = 0; g < GROUPS; ++g) {
                const D x = ToD<D>(Load<F>(at(in, c, g)));
                const F v = ToF<F>(b2 * x + b * bv[g]);
                Store(at(back, c, g), v);
                bv[g] = ToD<D>(v);
            }
        D av[GROUPS];
        for (int g = 0; g < GROUPS; ++g)
            av[g] = ToD<D>(ToF<F>(b1 * ToD<D>(Load<F>(at(in, 0, g)))));
        for (int c = 0; c < cols - 1; ++c)
            for (int g = 0; g < GROUPS; ++g) {
                const D next = ToD<D>(Load<F>(at(back, c + 1, g)));
                const F out = ToF<F>(av[g] + next);
                const D x = ToD<D>(Load<F>(at(in, c + 1, g)));
                av[g] = ToD<D>(ToF<F>(b1 * x + b * av[g]));
                Store(at(in, c, g), out);
            }
        for (int g = 0; g < GROUPS; ++g)
            Store(at(in, cols - 1, g), ToF<F>(av[g]));
        if (m == ROWS) {
            Interleave<ROWS, true>(src, in, cols);
        } else {
            for (int q = 0; q < m; ++q) {
                float* dst = S[r + q];
                for (int c = 0; c < cols; ++c)
                    dst[c] = in[static_cast<std::size_t>(c) * ROWS + q];
            }
        }
        done(r, r + m);
    }
}

// The same with the AVX conversions, which take four lanes whole where GCC's generic ones split
// them into halves.
[[gnu::target("avx2")]] void IsefRowsAvx2(const Isef& k, float** S, int r0, int r1, int cols, std::vector<float>& tmp,
                                          const RowsDone& done)
{
    constexpr int ROWS = 32;
    constexpr int GROUPS = ROWS / 4;
    const __m256d b = _mm256_set1_pd(k.b), b1 = _mm256_set1_pd(k.b1), b2 = _mm256_set1_pd(k.b2);
    tmp.resize(static_cast<std::size_t>(cols) * ROWS * 2);
    float* in = tmp.data();
    float* back = in + static_cast<std::size_t>(cols) * ROWS;
    for (int r = r0; r < r1; r += ROWS) {
        const int m = std::min(ROWS, r1 - r);
        // Lanes beyond m repeat the last row; their results are never spread back.
        float* src[ROWS];
        for (int q = 0; q < ROWS; ++q)
            src[q] = S[r + std::min(q, m - 1)];
        Interleave<ROWS, false>(src, in, cols);
        auto at = [&](float* p, int c, int g) { return p + static_cast<std::size_t>(c) * ROWS + g * 4; };
        __m256d bv[GROUPS];
        for (int g = 0; g < GROUPS; ++g) {
            const __m128 v = _mm256_cvtpd_ps(_mm256_mul_pd(b2, _mm256_cvtps_pd(_mm_loadu_ps(at(in, cols - 1, g)))));
            _mm_storeu_ps(at(back, cols - 1, g), v);
            bv[g] = _mm256_cvtps_pd(v);
        }
        for (int c = cols - 2; c >= 0; --c) {
            const float* ic = at(in, c, 0);
            float* bc = at(back, c, 0);
            for (int g = 0; g < GROUPS; ++g) {
                const __m256d x = _mm256_cvtps_pd(_mm_loadu_ps(ic + 4 * g));
                const __m128 v = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(b2, x), _mm256_mul_pd(b, bv[g])));
                _mm_storeu_ps(bc + 4 * g, v);
                bv[g] = _mm256_cvtps_pd(v);
            }
        }
        __m256d av[GROUPS];
        for (int g = 0; g < GROUPS; ++g)
            av[g] = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(b1, _mm256_cvtps_pd(_mm_loadu_ps(at(in, 0, g))))));
        for (int c = 0; c < cols - 1; ++c) {
            float* ic = at(in, c, 0);
            const float* bn = at(back, c + 1, 0);
            for (int g = 0; g < GROUPS; ++g) {
                const __m256d next = _mm256_cvtps_pd(_mm_loadu_ps(bn + 4 * g));
                const __m128 out = _mm256_cvtpd_ps(_mm256_add_pd(av[g], next));
                const __m256d x = _mm256_cvtps_pd(_mm_loadu_ps(ic + ROWS + 4 * g));
                av[g] = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(b1, x), _mm256_mul_pd(b, av[g]))));
                _mm_storeu_ps(ic + 4 * g, out);
            }
        }
        for (int g = 0; g < GROUPS; ++g)
            _mm_storeu_ps(at(in, cols - 1, g), _mm256_cvtpd_ps(av[g]));
        if (m == ROWS) {
            Interleave<ROWS, true>(src, in, cols);
        } else {
            for (int q = 0; q < m; ++q) {
                float* dst = S[r + q];
                for (int c = 0; c < cols; ++c)
                    dst[c] = in[static_cast<std::size_t>(c) * ROWS + q];
            }
        }
        done(r, r + m);
    }
}

void IsefRowsBase(const Isef& k, float** S, int r0, int r1, int cols, std::vector<float>& tmp, const RowsDone& done)
{
    IsefRowsT<Lanes2>(k, S, r0, r1, cols, tmp, done);
}

void IsefRows(const Isef& k, float** S, int r0, int r1, int cols, std::vector<float>& tmp, const RowsDone& done)
{
    (Avx2() ? IsefRowsAvx2 : IsefRowsBase)(k, S, r0, r1, cols, tmp, done);
}

struct Geometry {
    int rows, cols;             // enlarged image
    int i0, i1, j0, j1;         // inner region, inclusive
};

double Mean(double sum, std::int64_t count)
{
    return sum == 0 ? 0.0 : sum / static_cast<double>(count);
}

// A window that stays inside the enlarged image. Adding 0.0 for the other side leaves a sum
// unchanged (no sum starting from +0 is ever -0), so both sums get the very values of the
// plain row-major loop.
float WindowGradient(BYTE** L, float** S, int i, int j, int h)
{
    double on = 0.0, off = 0.0;
    int onCount = 0;
    for (int ii = i - h; ii <= i + h; ++ii) {
        const BYTE* l = L[ii] + j;
        const float* s = S[ii] + j;
        for (int d = -h; d <= h; ++d) {
            const double v = s[d];
            const bool isOn = l[d] != 0;
            on += isOn ? v : 0.0;
            off += isOn ? 0.0 : v;
            onCount += isOn;
        }
    }
    const int area = (2 * h + 1) * (2 * h + 1);
    return static_cast<float>(Mean(off, area - onCount) - Mean(on, onCount));
}

// Windows wider than the margin: the pixels outside the enlarged image count on neither side.
float ClippedWindowGradient(BYTE** L, float** S, const Geometry& g, int i, int j, int h)
{
    const int r0 = std::max(0, i - h), r1 = std::min(g.rows - 1, i + h);
    const int c0 = std::max(0, j - h), c1 = std::min(g.cols - 1, j + h);
    double on = 0.0, off = 0.0;
    std::int64_t onCount = 0, offCount = 0;
    for (int ii = r0; ii <= r1; ++ii)
        for (int jj = c0; jj <= c1; ++jj) {
            if (L[ii][jj] != 0) {
                on += S[ii][jj];
                ++onCount;
            } else {
                off += S[ii][jj];
                ++offCount;
            }
        }
    return static_cast<float>(Mean(off, offCount) - Mean(on, onCount));
}

using v4d = double __attribute__((vector_size(32)));

// Sixteen neighbouring pixels at once, each lane adding its window in the plain row-major
// order: the lanes never mix, so every sum is the one the scalar loop forms.
constexpr int GROUP = 16;

struct WindowRows {
    int h = 0, span = 0, cols = 0;
    // Rows i-h..i+h of S split by side, in double: the on side holds S where L is on and +0
    // elsewhere, the off side the other way round.
    std::vector<double> on, off;
    std::vector<int> columnOn;  // on-pixels of each column over the window rows
    std::vector<int> prefixOn;  // running sums of columnOn along the row
    int first = 0;              // row held in slot first % span ... next row to load
    int next = 0;

    void Init(int halfWidth, int width)
    {
        h = halfWidth;
        span = 2 * h + 1;
        cols = width;
        on.assign(static_cast<std::size_t>(span) * cols, 0.0);
        off.assign(static_cast<std::size_t>(span) * cols, 0.0);
        columnOn.assign(static_cast<std::size_t>(cols), 0);
        prefixOn.assign(static_cast<std::size_t>(cols) + 1, 0);
    }
    double* On(int row) { return on.data() + static_cast<std::size_t>(row % span) * cols; }
    double* Off(int row) { return off.data() + static_cast<std::size_t>(row % span) * cols; }

    void Load(BYTE** L, float** S, int row)
    {
        double* o = On(row);
        double* f = Off(row);
        const BYTE* l = L[row];
        const float* s = S[row];
        for (int j = 0; j < cols; ++j) {
            const double v = s[j];
            o[j] = l[j] != 0 ? v : 0.0;
            f[j] = l[j] != 0 ? 0.0 : v;
            columnOn[static_cast<std::size_t>(j)] += l[j] != 0;
        }
    }
    void Drop(BYTE** L, int row)
    {
        const BYTE* l = L[row];
        for (int j = 0; j < cols; ++j)
            columnOn[static_cast<std::size_t>(j)] -= l[j] != 0;
    }
    // Makes the rows i-h..i+h the ones held.
    void Slide(BYTE** L, float** S, int i)
    {
        if (next != i + h + 1 || first != i - h) {
            if (next <= i - h || first > i - h) {
                std::fill(columnOn.begin(), columnOn.end(), 0);
                first = next = i - h;
            }
            while (first < i - h)
                Drop(L, first++);
            while (next <= i + h)
                Load(L, S, next++);
        }
        int sum = 0;
        prefixOn[0] = 0;
        for (int j = 0; j < cols; ++j) {
            sum += columnOn[static_cast<std::size_t>(j)];
            prefixOn[static_cast<std::size_t>(j) + 1] = sum;
        }
    }
    int OnCount(int j) const
    {
        return prefixOn[static_cast<std::size_t>(j + h + 1)] - prefixOn[static_cast<std::size_t>(j - h)];
    }
};

// The window sums of the pixels jb..jb+GROUP-1 of row i, in vectors of V doubles.
template <class V>
[[gnu::always_inline]] inline void GroupSums(WindowRows& w, int i, int jb, double* onOut, double* offOut)
{
    constexpr int LANES = sizeof(V) / sizeof(double);
    constexpr int N = GROUP / LANES;
    V on[N], off[N];
    for (int q = 0; q < N; ++q)
        on[q] = off[q] = V{} ;
    const int h = w.h;
    for (int ii = i - h; ii <= i + h; ++ii) {
        const double* o = w.On(ii) + jb - h;
        const double* f = w.Off(ii) + jb - h;
        for (int d = 0; d <= 2 * h; ++d)
            for (int q = 0; q < N; ++q) {
                V a, b;
                std::memcpy(&a, o + d + LANES * q, sizeof a);
                std::memcpy(&b, f + d + LANES * q, sizeof b);
                on[q] += a;
                off[q] += b;
            }
    }
    std::memcpy(onOut, on, sizeof on);
    std::memcpy(offOut, off, sizeof off);
}

using v2d = double __attribute__((vector_size(16)));

[[gnu::target("avx2")]] void GroupSumsAvx2(WindowRows& w, int i, int jb, double* on, double* off)
{
    GroupSums<v4d>(w, i, jb, on, off);
}

void GroupSumsBase(WindowRows& w, int i, int jb, double* on, double* off)
{
    GroupSums<v2d>(w, i, jb, on, off);
}

// Wider vectors where the processor has them; the additions are the same IEEE ones.
void GroupGradients(WindowRows& w, int i, int jb, float* out)
{
    double on[GROUP], off[GROUP];
    if (Avx2())
        GroupSumsAvx2(w, i, jb, on, off);
    else
        GroupSumsBase(w, i, jb, on, off);
    const int area = w.span * w.span;
    for (int q = 0; q < GROUP; ++q) {
        const int onCount = w.OnCount(jb + q);
        out[q] = static_cast<float>(Mean(off[q], area - onCount) - Mean(on[q], onCount));
    }
}

// Exact window sums. While every S of a window lies in [2^(23-K), 256) or is 0, it is a whole
// multiple of 2^-K and the window's total stays below 2^53 such units: each partial sum of the
// plain double loop is then exact, and so its result is the exact sum, whatever the order. Band
// sums slid down the columns and added across give the very same doubles. Windows holding any
// other value (tiny, huge, infinite, not a number) are left to the plain loop.
struct ExactWindows {
    // Counts travel packed as on-count + PACK * left-out count; a window has fewer than PACK
    // pixels.
    static constexpr int PACK_BITS = 12;
    static constexpr int IPACK = 1 << PACK_BITS;
    static constexpr double PACK = IPACK;
    int h = 0, cols = 0;
    float low = 0;
    // Per column over the window rows: on-side sum, off-side sum, packed counts.
    std::vector<double> colOn, colOff;
    std::vector<std::int32_t> colCount;
    // Per pixel of the current row: the same three over its whole window (the baseline path's).
    std::vector<double> on, off, count;
    int first = 0, next = 0;

    void Init(int halfWidth, int width)
    {
        h = halfWidth;
        cols = width;
        const double area = double(2 * h + 1) * (2 * h + 1);
        int bits = 0;
        while (std::ldexp(1.0, bits) < area)
            ++bits;
        const int K = std::min(53 - bits, 51) - 8;
        low = std::ldexp(1.0f, 23 - K);
        for (auto* v : {&colOn, &colOff, &on, &off, &count})
            v->assign(static_cast<std::size_t>(cols), 0.0);
        colCount.assign(static_cast<std::size_t>(cols), 0);
    }

    void Add(BYTE** L, float** S, int row);
    void Move(BYTE** L, float** S, int leaving, int entering);
    void Across(int j0, int j1);

    // Makes the rows i-h..i+h the ones summed and sums each window of the inner columns.
    void Slide(BYTE** L, float** S, int i, int j0, int j1)
    {
        if (first == i - h - 1 && next == i + h) {
            Move(L, S, first++, next++);
        } else {
            for (auto* v : {&colOn, &colOff})
                std::fill(v->begin(), v->end(), 0.0);
            std::fill(colCount.begin(), colCount.end(), 0);
            for (first = next = i - h; next <= i + h; ++next)
                Add(L, S, next);
        }
        if (!Avx2())
            Across(j0, j1);
    }

    bool Exact(int j) const
    {
        std::int32_t c = 0;
        for (int k = j - h; k <= j + h; ++k)
            c += colCount[static_cast<std::size_t>(k)];
        return c < IPACK;
    }
    float Gradient(int j) const
    {
        const std::size_t k = static_cast<std::size_t>(j);
        const std::int64_t onCount = static_cast<std::int64_t>(count[k]);
        const std::int64_t area = std::int64_t(2 * h + 1) * (2 * h + 1);
        return static_cast<float>(Mean(off[k], area - onCount) - Mean(on[k], onCount));
    }
};

// One row's share of the column sums: its good values by side, its on-pixels and, packed, the
// values the exact sums cannot take.
template <class X>
struct RowShare {
    typename X::D on, off;
    typename X::I count;
};

template <class X>
[[gnu::always_inline]] inline RowShare<X> ShareOf(const BYTE* l, const float* s, float low)
{
    using D = typename X::D;
    using F = typename X::F;
    using I = typename X::I;
    const F x = Load<F>(s);
    const F a = (F)((I)x & 0x7fffffff);
    const I good = (x == 0) | ((a >= low) & (a < 256.0f));
    const D v = __builtin_convertvector((F)((I)x & good), D);
    const D isOn = __builtin_convertvector(Load<typename X::B>(l), D);
    const D vOn = v * isOn;
    const I isOnI = __builtin_convertvector(Load<typename X::B>(l), I);
    return {vOn, v - vOn, isOnI + ((good + 1) << ExactWindows::PACK_BITS)};
}

inline void ShareOf1(const BYTE* l, const float* s, float low, double& on, double& off, std::int32_t& count)
{
    const float x = *s;
    const float a = std::fabs(x);
    const bool good = x == 0 || (a >= low && a < 256.0f);
    const double v = good ? static_cast<double>(x) : 0.0;
    const double isOn = *l != 0 ? 1.0 : 0.0;
    on = v * isOn;
    off = v - on;
    count = (*l != 0) + (good ? 0 : ExactWindows::IPACK);
}

// Adds the entering row after taking out the leaving one (or adds just the entering one), so a
// column sum never holds more than one window's rows.
template <class X, bool LEAVE>
[[gnu::always_inline]] inline void MoveRowT(const BYTE* ll, const float* sl, const BYTE* le, const float* se, int cols,
                                            float low, double* co, double* cf, std::int32_t* cc)
{
    constexpr int N = X::N;
    using D = typename X::D;
    using I = typename X::I;
    int j = 0;
    for (; j + N <= cols; j += N) {
        const RowShare<X> in = ShareOf<X>(le + j, se + j, low);
        D o = Load<D>(co + j), f = Load<D>(cf + j);
        I c = Load<I>(cc + j);
        if (LEAVE) {
            const RowShare<X> out = ShareOf<X>(ll + j, sl + j, low);
            o -= out.on;
            f -= out.off;
            c -= out.count;
        }
        Store(co + j, o + in.on);
        Store(cf + j, f + in.off);
        Store(cc + j, c + in.count);
    }
    for (; j < cols; ++j) {
        double on, off;
        std::int32_t count;
        if (LEAVE) {
            ShareOf1(ll + j, sl + j, low, on, off, count);
            co[j] -= on;
            cf[j] -= off;
            cc[j] -= count;
        }
        ShareOf1(le + j, se + j, low, on, off, count);
        co[j] += on;
        cf[j] += off;
        cc[j] += count;
    }
}

template <class X>
[[gnu::always_inline]] inline void AcrossRow(const double* const* col, const std::int32_t* colCount,
                                             double* const* out, int h, int j0, int j1)
{
    constexpr int N = X::N;
    using D = typename X::D;
    using I = typename X::I;
    int j = j0;
    for (; j + N - 1 <= j1; j += N) {
        for (int c = 0; c < 2; ++c) {
            D a = Load<D>(col[c] + j - h);
            for (int k = 1 - h; k <= h; ++k)
                a += Load<D>(col[c] + j + k);
            Store(out[c] + j, a);
        }
        I n = Load<I>(colCount + j - h);
        for (int k = 1 - h; k <= h; ++k)
            n += Load<I>(colCount + j + k);
        Store(out[2] + j, __builtin_convertvector(n, D));
    }
    for (; j <= j1; ++j) {
        for (int c = 0; c < 2; ++c) {
            double a = col[c][j - h];
            for (int k = 1 - h; k <= h; ++k)
                a += col[c][j + k];
            out[c][j] = a;
        }
        std::int32_t n = 0;
        for (int k = -h; k <= h; ++k)
            n += colCount[j + k];
        out[2][j] = n;
    }
}

[[gnu::target("avx2"), gnu::always_inline]] inline void ShareAvx2(const BYTE* l, const float* s, __m128 low, __m256d& on,
                                                                 __m256d& off, __m128i& count)
{
    const __m128 x = _mm_loadu_ps(s);
    const __m128 a = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    const __m128 good = _mm_or_ps(_mm_cmpeq_ps(x, _mm_setzero_ps()),
                                  _mm_and_ps(_mm_cmpge_ps(a, low), _mm_cmplt_ps(a, _mm_set1_ps(256.0f))));
    const __m256d v = _mm256_cvtps_pd(_mm_and_ps(x, good));
    int bytes;
    std::memcpy(&bytes, l, 4);
    const __m128i isOnI = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes));
    on = _mm256_mul_pd(v, _mm256_cvtepi32_pd(isOnI));
    off = _mm256_sub_pd(v, on);
    const __m128i bad = _mm_andnot_si128(_mm_castps_si128(good), _mm_set1_epi32(ExactWindows::IPACK));
    count = _mm_add_epi32(isOnI, bad);
}

[[gnu::target("avx2")]] void MoveRowAvx2(const BYTE* ll, const float* sl, const BYTE* le, const float* se, int cols,
                                         float low, double* co, double* cf, std::int32_t* cc)
{
    const __m128 vlow = _mm_set1_ps(low);
    int j = 0;
    for (; j + 4 <= cols; j += 4) {
        __m256d on, off;
        __m128i count;
        __m256d o = _mm256_loadu_pd(co + j), f = _mm256_loadu_pd(cf + j);
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cc + j));
        if (ll) {
            ShareAvx2(ll + j, sl + j, vlow, on, off, count);
            o = _mm256_sub_pd(o, on);
            f = _mm256_sub_pd(f, off);
            c = _mm_sub_epi32(c, count);
        }
        ShareAvx2(le + j, se + j, vlow, on, off, count);
        _mm256_storeu_pd(co + j, _mm256_add_pd(o, on));
        _mm256_storeu_pd(cf + j, _mm256_add_pd(f, off));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cc + j), _mm_add_epi32(c, count));
    }
    if (ll)
        MoveRowT<Lanes4, true>(ll + j, sl + j, le + j, se + j, cols - j, low, co + j, cf + j, cc + j);
    else
        MoveRowT<Lanes4, false>(ll, sl, le + j, se + j, cols - j, low, co + j, cf + j, cc + j);
}

void MoveRowBase(const BYTE* ll, const float* sl, const BYTE* le, const float* se, int cols, float low, double* co,
                 double* cf, std::int32_t* cc)
{
    if (ll)
        MoveRowT<Lanes2, true>(ll, sl, le, se, cols, low, co, cf, cc);
    else
        MoveRowT<Lanes2, false>(ll, sl, le, se, cols, low, co, cf, cc);
}

void AcrossRowBase(const double* const* col, const std::int32_t* colCount, double* const* out, int h, int j0, int j1)
{
    AcrossRow<Lanes2>(col, colCount, out, h, j0, j1);
}

// The order of additions is fixed per lane and every sum here is exact, so the width of the
// vectors never shows in a result.
void ExactWindows::Add(BYTE** L, float** S, int row)
{
    (Avx2() ? MoveRowAvx2 : MoveRowBase)(nullptr, nullptr, L[row], S[row], cols, low, colOn.data(), colOff.data(),
                                            colCount.data());
}

void ExactWindows::Move(BYTE** L, float** S, int leaving, int entering)
{
    (Avx2() ? MoveRowAvx2 : MoveRowBase)(L[leaving], S[leaving], L[entering], S[entering], cols, low, colOn.data(),
                                            colOff.data(), colCount.data());
}

void ExactWindows::Across(int j0, int j1)
{
    const double* col[2] = {colOn.data(), colOff.data()};
    double* out[3] = {on.data(), off.data(), count.data()};
    AcrossRowBase(col, colCount.data(), out, h, j0, j1);
}

// Bytes 0/1 of a row as integer lanes. Inlined on purpose: vectors must not cross a call
// between code built for different instruction sets.
template <class I, class B>
[[gnu::always_inline]] inline I Widen(const BYTE* p)
{
    return __builtin_convertvector(Load<B>(p), I);
}


// The candidate test of a whole inner row, as masks: a float difference formed in double has
// the sign of the float comparison, and comparisons with a value that is not a number fail in
// both.
template <class X>
[[gnu::always_inline]] inline void CandidateRowT(BYTE** L, float** S, int i, int j0, int j1, std::uint8_t* out)
{
    constexpr int N = X::N;
    using F = typename X::F;
    using I = typename X::I;
    using B = typename X::B;
    const BYTE* lu = L[i - 1];
    const BYTE* lm = L[i];
    const BYTE* ld = L[i + 1];
    const float* su = S[i - 1];
    const float* sm = S[i];
    const float* sd = S[i + 1];
    int j = j0;
    for (; j + N - 1 <= j1; j += N) {
        const F down = Load<F>(sd + j), up = Load<F>(su + j);
        const F right = Load<F>(sm + j + 1), left = Load<F>(sm + j - 1);
        const I vpos = down > up, vneg = down < up, hpos = right > left, hneg = right < left;
        const I c2 = Widen<I, B>(ld + j) == 0, c3 = Widen<I, B>(lm + j + 1) == 0, c4 = Widen<I, B>(lu + j) == 0;
        const I c5 = Widen<I, B>(lm + j - 1) == 0;
        const I r4 = c4 ? vneg : (c5 & hneg);
        const I r3 = c3 ? hpos : r4;
        const I r2 = c2 ? vpos : r3;
        const I cand = (Widen<I, B>(lm + j) == 1) & r2;
        Store(out + j, __builtin_convertvector(cand & 1, B));
    }
    for (; j <= j1; ++j) {
        const bool vpos = sd[j] > su[j], vneg = sd[j] < su[j];
        const bool hpos = sm[j + 1] > sm[j - 1], hneg = sm[j + 1] < sm[j - 1];
        const bool r = ld[j] == 0 ? vpos : lm[j + 1] == 0 ? hpos : lu[j] == 0 ? vneg : lm[j - 1] == 0 && hneg;
        out[j] = std::uint8_t(lm[j] == 1 && r);
    }
}


[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Widen8(const BYTE* p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

[[gnu::target("avx2")]] void CandidateRowAvx2(BYTE** L, float** S, int i, int j0, int j1, std::uint8_t* out)
{
    const BYTE* lu = L[i - 1];
    const BYTE* lm = L[i];
    const BYTE* ld = L[i + 1];
    const float* su = S[i - 1];
    const float* sm = S[i];
    const float* sd = S[i + 1];
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    int j = j0;
    for (; j + 7 <= j1; j += 8) {
        const __m256 down = _mm256_loadu_ps(sd + j), up = _mm256_loadu_ps(su + j);
        const __m256 right = _mm256_loadu_ps(sm + j + 1), left = _mm256_loadu_ps(sm + j - 1);
        // Ordered comparisons: false against a value that is not a number, as in the plain test.
        const __m256 vpos = _mm256_cmp_ps(down, up, _CMP_GT_OQ), vneg = _mm256_cmp_ps(down, up, _CMP_LT_OQ);
        const __m256 hpos = _mm256_cmp_ps(right, left, _CMP_GT_OQ), hneg = _mm256_cmp_ps(right, left, _CMP_LT_OQ);
        const __m256 c2 = _mm256_castsi256_ps(_mm256_cmpeq_epi32(Widen8(ld + j), zero));
        const __m256 c3 = _mm256_castsi256_ps(_mm256_cmpeq_epi32(Widen8(lm + j + 1), zero));
        const __m256 c4 = _mm256_castsi256_ps(_mm256_cmpeq_epi32(Widen8(lu + j), zero));
        const __m256 c5 = _mm256_castsi256_ps(_mm256_cmpeq_epi32(Widen8(lm + j - 1), zero));
        const __m256 r4 = _mm256_blendv_ps(_mm256_and_ps(c5, hneg), vneg, c4);
        const __m256 r3 = _mm256_blendv_ps(r4, hpos, c3);
        const __m256 r2 = _mm256_blendv_ps(r3, vpos, c2);
        const __m256 self = _mm256_castsi256_ps(_mm256_cmpeq_epi32(Widen8(lm + j), one));
        const int bits = _mm256_movemask_ps(_mm256_and_ps(self, r2));
        std::memcpy(out + j, &BYTE_MASKS.bytes[bits], 8);
    }
    for (; j <= j1; ++j) {
        const bool vpos = sd[j] > su[j], vneg = sd[j] < su[j];
        const bool hpos = sm[j + 1] > sm[j - 1], hneg = sm[j + 1] < sm[j - 1];
        const bool r = ld[j] == 0 ? vpos : lm[j + 1] == 0 ? hpos : lu[j] == 0 ? vneg : lm[j - 1] == 0 && hneg;
        out[j] = std::uint8_t(lm[j] == 1 && r);
    }
}

void CandidateRowBase(BYTE** L, float** S, int i, int j0, int j1, std::uint8_t* out)
{
    CandidateRowT<Lanes4>(L, S, i, j0, j1, out);
}

void CandidateRow(BYTE** L, float** S, int i, int j0, int j1, std::uint8_t* out)
{
    (Avx2() ? CandidateRowAvx2 : CandidateRowBase)(L, S, i, j0, j1, out);
}

// Gradients of the candidates whose windows the exact sums hold, 0 for every other pixel of
// the inner row; answers how many candidates are left for the plain loop.
template <class X>
[[gnu::always_inline]] inline int ExactGradientsT(const ExactWindows& w, const std::uint8_t* cand, float* f, int j0,
                                                  int j1)
{
    constexpr int N = X::N;
    using D = typename X::D;
    using F = typename X::F;
    using I = typename X::I;
    using B = typename X::B;
    const double area = double(2 * w.h + 1) * (2 * w.h + 1);
    int left = 0;
    int j = j0;
    for (; j + N - 1 <= j1; j += N) {
        const D on = Load<D>(w.on.data() + j), off = Load<D>(w.off.data() + j);
        const D count = Load<D>(w.count.data() + j);
        // Lanes with an empty side divide by 0; they are the lanes whose sum is 0.
        const D onMean = on == 0 ? D{} : on / count;
        const D offMean = off == 0 ? D{} : off / (area - count);
        const F g = __builtin_convertvector(offMean - onMean, F);
        const I isCand = __builtin_convertvector(Load<B>(cand + j), I) != 0;
        const I exact = __builtin_convertvector(count < ExactWindows::PACK, I);
        Store(f + j, (F)(isCand & exact & (I)g));
        const I rest = isCand & ~exact & 1;
        for (int q = 0; q < N; ++q)
            left += rest[q];
    }
    for (; j <= j1; ++j) {
        f[j] = cand[j] && w.Exact(j) ? w.Gradient(j) : 0.0f;
        left += cand[j] && !w.Exact(j);
    }
    return left;
}

// Sum of the 2H + 1 neighbours of p, in a few independent chains: every sum here is exact, so
// their order does not matter.
template <int H, class V, class T>
[[gnu::always_inline]] inline V WindowSum(const T* p)
{
    constexpr int CHAINS = 2 * H + 1 < 4 ? 2 * H + 1 : 4;
    V a[CHAINS];
#pragma GCC unroll 8
    for (int c = 0; c < CHAINS; ++c)
        a[c] = Load<V>(p + c - H);
#pragma GCC unroll 64
    for (int k = CHAINS - H; k <= H; ++k)
        a[(k + H) % CHAINS] += Load<V>(p + k);
#pragma GCC unroll 8
    for (int c = 1; c < CHAINS; ++c)
        a[0] += a[c];
    return a[0];
}

// The window sums across the column sums and the gradients of the candidates they hold in one
// go, the half-width fixed so that the sums unroll.
template <int H>
[[gnu::target("avx2")]] int ExactRowAvx2(const ExactWindows& w, const std::uint8_t* cand, float* f, int j0, int j1)
{
    const double* co = w.colOn.data();
    const double* cf = w.colOff.data();
    const std::int32_t* cc = w.colCount.data();
    constexpr double AREA = double(2 * H + 1) * (2 * H + 1);
    const __m256d area = _mm256_set1_pd(AREA), zero = _mm256_setzero_pd();
    const __m128i pack = _mm_set1_epi32(ExactWindows::IPACK);
    int left = 0;
    int j = j0;
    for (; j + 3 <= j1; j += 4) {
        const __m256d on = WindowSum<H, Lanes4::D>(co + j);
        const __m256d off = WindowSum<H, Lanes4::D>(cf + j);
        const __m128i n = (__m128i)WindowSum<H, Lanes4::I>(cc + j);
        const __m256d count = _mm256_cvtepi32_pd(n);
        // Lanes with an empty side divide by 0; they are the lanes whose sum is 0.
        const __m256d onMean = _mm256_blendv_pd(_mm256_div_pd(on, count), zero, _mm256_cmp_pd(on, zero, _CMP_EQ_OQ));
        const __m256d offMean = _mm256_blendv_pd(_mm256_div_pd(off, _mm256_sub_pd(area, count)), zero,
                                                 _mm256_cmp_pd(off, zero, _CMP_EQ_OQ));
        const __m128 g = _mm256_cvtpd_ps(_mm256_sub_pd(offMean, onMean));
        int bytes;
        std::memcpy(&bytes, cand + j, 4);
        const __m128 isCand =
            _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)), _mm_setzero_si128()));
        const __m128 exact = _mm_castsi128_ps(_mm_cmplt_epi32(n, pack));
        _mm_storeu_ps(f + j, _mm_and_ps(g, _mm_and_ps(isCand, exact)));
        left += __builtin_popcount(_mm_movemask_ps(_mm_andnot_ps(exact, isCand)));
    }
    for (; j <= j1; ++j) {
        double on = 0.0, off = 0.0;
        std::int32_t n = 0;
        for (int k = j - H; k <= j + H; ++k) {
            on += co[k];
            off += cf[k];
            n += cc[k];
        }
        const bool exact = n < ExactWindows::IPACK;
        f[j] = cand[j] && exact ? static_cast<float>(Mean(off, static_cast<std::int64_t>(AREA) - n) - Mean(on, n)) : 0.0f;
        left += cand[j] && !exact;
    }
    return left;
}

using ExactRowFn = int (*)(const ExactWindows&, const std::uint8_t*, float*, int, int);

template <int... H>
constexpr auto ExactRowTable(std::integer_sequence<int, H...>)
{
    return std::array<ExactRowFn, sizeof...(H)>{&ExactRowAvx2<H>...};
}

int ExactGradientsAvx2(const ExactWindows& w, const std::uint8_t* cand, float* f, int j0, int j1)
{
    static constexpr auto table = ExactRowTable(std::make_integer_sequence<int, SAFE_HALF_WINDOW + 1>());
    return table[static_cast<std::size_t>(w.h)](w, cand, f, j0, j1);
}

int ExactGradientsBase(const ExactWindows& w, const std::uint8_t* cand, float* f, int j0, int j1)
{
    return ExactGradientsT<Lanes2>(w, cand, f, j0, j1);
}

int HalfWindow(int window, const Geometry& g)
{
    // Beyond any image side the window is the whole image; keeps i + h from overflowing.
    return window < 0 ? -1 : std::min(window / 2, g.rows + g.cols);
}

// Whether the gradient can take the place of S: true when every window stays within h rows.
bool GradientInPlace(int window, const Geometry& g)
{
    return HalfWindow(window, g) <= SAFE_HALF_WINDOW;
}

// Smallest and largest of a row, each replaced only by a value strictly beyond it, as the
// plain scan does; lanes and rows can then be merged in any order.
template <class X>
[[gnu::always_inline]] inline void MinMaxT(const float* f, int n, double start, double& mn, double& mx)
{
    constexpr int N = X::N;
    using D = typename X::D;
    using F = typename X::F;
    D vmn = start - D{}, vmx = start - D{};
    int j = 0;
    for (; j + N <= n; j += N) {
        const D x = __builtin_convertvector(Load<F>(f + j), D);
        vmn = x < vmn ? x : vmn;
        vmx = x > vmx ? x : vmx;
    }
    double a = start, b = start;
    for (int q = 0; q < N; ++q) {
        a = vmn[q] < a ? vmn[q] : a;
        b = vmx[q] > b ? vmx[q] : b;
    }
    for (; j < n; ++j) {
        const double x = f[j];
        a = x < a ? x : a;
        b = x > b ? x : b;
    }
    mn = a;
    mx = b;
}

// min and max take their second operand unless the first is strictly beyond it, as above.
[[gnu::target("avx2")]] void MinMaxAvx2(const float* f, int n, double start, double& mn, double& mx)
{
    __m256d vmn = _mm256_set1_pd(start), vmx = vmn;
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m256d x = _mm256_cvtps_pd(_mm_loadu_ps(f + j));
        vmn = _mm256_min_pd(x, vmn);
        vmx = _mm256_max_pd(x, vmx);
    }
    double lanesMin[4], lanesMax[4];
    _mm256_storeu_pd(lanesMin, vmn);
    _mm256_storeu_pd(lanesMax, vmx);
    double a = start, b = start;
    for (int q = 0; q < 4; ++q) {
        a = lanesMin[q] < a ? lanesMin[q] : a;
        b = lanesMax[q] > b ? lanesMax[q] : b;
    }
    for (; j < n; ++j) {
        const double x = f[j];
        a = x < a ? x : a;
        b = x > b ? x : b;
    }
    mn = a;
    mx = b;
}

void MinMaxBase(const float* f, int n, double start, double& mn, double& mx)
{
    MinMaxT<Lanes2>(f, n, start, mn, mx);
}

// Rows of the ring of one slice of GradientRows when it works in place.
int RingRows(int window, const Geometry& g)
{
    return std::max(HalfWindow(window, g), 0) + 2;
}

// The slices GradientRows runs in, as ParallelFor makes them.
int GradientSlices(int rows, int threads)
{
    return std::min(threads, std::max(1, rows / 16));
}

// The gradient of rows r0..r1-1 into F, or, when F is S itself, into S: a row of S is last read
// for the row h + 1 below it, so each gradient row waits in a ring until then, and then takes
// the place of that row of S, whose buffer joins the ring (rows are reached only through S's
// row pointers; the ring's first rows are spare rows of S's block, taken from `spare`). Rows
// that the neighbouring slices still read (the first and last h + 1) wait in `later` until
// every slice is done. A clipped window costs its area per candidate, so that loop gives up as
// soon as the run is asked to stop; what it leaves is thrown away at the next stage report.
void GradientRows(BYTE** L, float** S, float** F, const Geometry& g, int window, int r0, int r1,
                  std::vector<std::vector<float>>& later, double* rowMin, double* rowMax,
                  const std::vector<float*>& spare, std::atomic<int>& spareTaken, const CEdgeDetector& run)
{
    const int h = HalfWindow(window, g);
    const bool inside = h >= 0 && h <= SAFE_HALF_WINDOW;
    const bool inPlace = F == S;
    const int K = RingRows(window, g);
    std::vector<float*> ring;
    if (inPlace) {
        const int first = spareTaken.fetch_add(K);
        ring.assign(spare.begin() + first, spare.begin() + first + K);
    }
    auto target = [&](int row) { return inPlace ? ring[static_cast<std::size_t>(row % K)] : F[row]; };
    auto flush = [&](int row) {
        if (!inPlace || row < r0)
            return;
        float*& slot = ring[static_cast<std::size_t>(row % K)];
        if (row <= r0 + h || row >= r1 - h - 1)
            later[static_cast<std::size_t>(row)].assign(slot, slot + g.cols);
        else
            std::swap(S[row], slot);
    };
    const bool grouped = inside && g.j1 - g.j0 + 1 >= GROUP;
    ExactWindows fixed;
    WindowRows w;
    if (inside)
        fixed.Init(h, g.cols);
    if (grouped)
        w.Init(h, g.cols);
    std::vector<std::uint8_t> candidate(static_cast<std::size_t>(g.cols), 0);
    std::uint8_t* cand = candidate.data();
    float sums[GROUP];
    // The extremes of each inner row for the threshold estimate, while the row is at hand. Its
    // scan starts from a margin pixel, always 0.
    auto extremes = [&](int row) {
        if (row >= g.i0 && row <= g.i1)
            (Avx2() ? MinMaxAvx2 : MinMaxBase)(target(row) + g.j0, g.j1 - g.j0 + 1, 0.0, rowMin[row], rowMax[row]);
    };
    for (int i = r0; i < r1; extremes(i), flush(i - h - 1), ++i) {
        float* f = target(i);
        if (i < g.i0 || i > g.i1 || !inside) {
            std::fill(f, f + g.cols, 0.0f);
            if (i < g.i0 || i > g.i1 || h < 0)
                continue;
        } else {
            std::fill(f, f + g.j0, 0.0f);
            std::fill(f + g.j1 + 1, f + g.cols, 0.0f);
        }
        CandidateRow(L, S, i, g.j0, g.j1, cand);
        if (!inside) {
            for (int j = g.j0; j <= g.j1; ++j) {
                if (!cand[j])
                    continue;
                if (run.StopRequested())
                    return;
                f[j] = ClippedWindowGradient(L, S, g, i, j, h);
            }
            continue;
        }
        fixed.Slide(L, S, i, g.j0, g.j1);
        if ((Avx2() ? ExactGradientsAvx2 : ExactGradientsBase)(fixed, cand, f, g.j0, g.j1) == 0)
            continue;
        bool slid = false;
        for (int j = g.j0; j <= g.j1; ++j) {
            if (!cand[j] || fixed.Exact(j))
                continue;
            if (!grouped) {
                f[j] = WindowGradient(L, S, i, j, h);
                continue;
            }
            // A run of windows the exact sums cannot hold: the plain sums, sixteen at a time.
            if (!slid) {
                w.Slide(L, S, i);
                slid = true;
            }
            const int jb = std::min(j, g.j1 - GROUP + 1);
            GroupGradients(w, i, jb, sums);
            for (int q = j - jb; q < GROUP; ++q)
                if (cand[jb + q] && !fixed.Exact(jb + q))
                    f[jb + q] = sums[q];
            j = jb + GROUP - 1;
        }
    }
    for (int row = std::max(r0, r1 - h - 1); row < r1; ++row)
        flush(row);
}

// Histogram bin of a gradient; values the scale cannot place (not a number, or pushed past the
// ends by rounding or overflow) go to the nearest end.
int Bin(double x, double vmin, double scale)
{
    const double t = (x - vmin) * scale;
    if (!(t >= 0.0))
        return 0;
    if (t >= 255.0)
        return 255;
    return static_cast<int>(t);
}

// States of the walk. A marked pixel is an edge (MARKED) or passed through and erased
// afterwards (MARKED_WEAK: weak or thinned); BLOCKED pixels stop a walk; every open value is at
// least OPEN and tells whether the pixel starts a walk and how it is marked.
constexpr BYTE MARKED = 1;
constexpr BYTE BLOCKED = 2;
constexpr BYTE MARKED_WEAK = 3;
constexpr BYTE OPEN = 4;
constexpr BYTE OPEN_START = 8;
constexpr BYTE OPEN_STRONG = 16;

struct Frame {
    int i, j;
    std::uint8_t next; // neighbours still to try, one bit each in the walk's order
    bool marked; // one of its neighbour walks marked a pixel
};

// The walk's state of each pixel of a row, or with FINAL the edge map that the states give when
// no walk is needed (0 where an open pixel is strong, 255 elsewhere); answers how many open
// pixels start no walk.
template <class X, bool FINAL>
[[gnu::always_inline]] inline int WalkStatesT(const float* f, BYTE* e, int cols, double hi, double lo)
{
    constexpr int N = X::N;
    using D = typename X::D;
    using F = typename X::F;
    using B = typename X::B;
    int waiting = 0;
    int j = 0;
    for (; j + N <= cols; j += N) {
        const D x = __builtin_convertvector(Load<F>(f + j), D);
        const B zero = __builtin_convertvector(x == 0, B);
        const B start = __builtin_convertvector(x > hi, B);
        const B strong = __builtin_convertvector(x > lo, B);
        const B open = OPEN | (start & OPEN_START) | (strong & OPEN_STRONG);
        if (FINAL)
            Store(e + j, (B)(~(~zero & strong)));
        else
            Store(e + j, (B)((zero & BLOCKED) | (~zero & open)));
        const B idle = ~zero & ~start & 1;
        for (int q = 0; q < N; ++q)
            waiting += idle[q];
    }
    for (; j < cols; ++j) {
        const double x = f[j];
        if (FINAL)
            e[j] = x != 0 && x > lo ? 0 : 255;
        else
            e[j] = x == 0 ? BLOCKED : BYTE(OPEN | (x > hi ? OPEN_START : 0) | (x > lo ? OPEN_STRONG : 0));
        waiting += x != 0 && !(x > hi);
    }
    return waiting;
}

template <bool FINAL>
[[gnu::target("avx2")]] int WalkStatesAvx2(const float* f, BYTE* e, int cols, double hi, double lo)
{
    const __m256d vhi = _mm256_set1_pd(hi), vlo = _mm256_set1_pd(lo);
    int waiting = 0;
    int j = 0;
    for (; j + 8 <= cols; j += 8) {
        const __m256 x = _mm256_loadu_ps(f + j);
        const __m256d a = _mm256_cvtps_pd(_mm256_castps256_ps128(x)), b = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
        const int zero = _mm256_movemask_ps(_mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_EQ_OQ));
        const int start = _mm256_movemask_pd(_mm256_cmp_pd(a, vhi, _CMP_GT_OQ)) |
                          _mm256_movemask_pd(_mm256_cmp_pd(b, vhi, _CMP_GT_OQ)) << 4;
        const int strong = _mm256_movemask_pd(_mm256_cmp_pd(a, vlo, _CMP_GT_OQ)) |
                           _mm256_movemask_pd(_mm256_cmp_pd(b, vlo, _CMP_GT_OQ)) << 4;
        const std::uint64_t z = BYTE_MASKS.bytes[zero];
        const std::uint64_t open = 0x0101010101010101u * OPEN | BYTE_MASKS.bytes[start] * OPEN_START |
                                   BYTE_MASKS.bytes[strong] * OPEN_STRONG;
        const std::uint64_t v = FINAL ? ~(BYTE_MASKS.bytes[strong & ~zero] * 0xFF) : (open & ~(z * 0xFF)) | z * BLOCKED;
        std::memcpy(e + j, &v, 8);
        waiting += __builtin_popcount(~zero & ~start & 0xFF);
    }
    return waiting + WalkStatesT<Lanes4, FINAL>(f + j, e + j, cols - j, hi, lo);
}

template <bool FINAL>
int WalkStatesBase(const float* f, BYTE* e, int cols, double hi, double lo)
{
    return WalkStatesT<Lanes2, FINAL>(f, e, cols, hi, lo);
}

int WalkStates(bool final, const float* f, BYTE* e, int cols, double hi, double lo)
{
    if (final)
        return (Avx2() ? WalkStatesAvx2<true> : WalkStatesBase<true>)(f, e, cols, hi, lo);
    return (Avx2() ? WalkStatesAvx2<false> : WalkStatesBase<false>)(f, e, cols, hi, lo);
}

} // namespace

void CShen::GetDescription(QString& text) const
{
    text = QString::asprintf("Thresh. bajo: %d, thresh. alto: %d", TruncToInt(m_dLow), TruncToInt(m_dHigh));
}

// Running out of memory anywhere (a working image, a thread's buffers, the walk's stack) ends
// the run as stopped; the working images go with the stack frames.
bool CShen::Detect(CPixelMatrix& picture)
try {
    const int R = picture.m_nRows, C = picture.m_nWidth;
    if (R > INT_MAX - 2 * MARGIN || C > INT_MAX - 2 * MARGIN)
        return false;
    const int rows = R + 2 * MARGIN, cols = C + 2 * MARGIN;
    m_nRows = rows;
    m_nCols = cols;
    Progress(0, "Detector de contorno Shen-Castan (ISEF)");
    if (R <= 0 || C <= 0) {
        // Nothing to find in an empty picture, and nothing to wrap the margin from.
        return !Progress(100, "Contorno detectado");
    }
    if (!m_input.Create(rows, cols) || !m_edges.Create(rows, cols))
        return false;

    const int threads = ThreadCount(m_nThreads);
    std::vector<int> wrapCol(static_cast<std::size_t>(cols));
    for (int j = 0; j < cols; ++j)
        wrapCol[static_cast<std::size_t>(j)] = Mod(j - MARGIN, C);
    ParallelFor(rows, threads, 64, [&](int r0, int r1) {
        for (int i = r0; i < r1; ++i) {
            const BYTE* src = picture.m_pRows[Mod(i - MARGIN, R)];
            BYTE* dst = m_input.m_pRows[i];
            for (int j = 0; j < MARGIN; ++j)
                dst[j] = src[wrapCol[static_cast<std::size_t>(j)]];
            std::memcpy(dst + MARGIN, src, static_cast<std::size_t>(C));
            for (int j = MARGIN + C; j < cols; ++j)
                dst[j] = src[wrapCol[static_cast<std::size_t>(j)]];
        }
    });
    if (Progress(15, "Comenzando la detección..."))
        return false;

    const Geometry g{rows, cols, INNER, rows - 1 - INNER, INNER, cols - 1 - INNER};
    BlockImage<BYTE> L;
    FloatImage F(*this);
    BlockImage<float> S;
    L.Allocate(rows, cols);
    // F, the enlarged picture as floats, would hold exactly the bytes of m_input, which the
    // filter and the bilevel step read instead; the gradient image that follows it is written
    // over S where the window allows, so F is allocated only for the widest windows.
    if (Progress(20, "Calculando ISEF..."))
        return false;

    // Windows that stay within h rows let the gradient take S's place; wider ones get F.
    const bool inPlace = GradientInPlace(m_nWindow, g);
    const int slices = GradientSlices(rows, threads), ring = RingRows(m_nWindow, g);
    S.Allocate(rows, cols, inPlace ? slices * ring : 0);
    const Isef isef = MakeIsef(m_dSmoothing);
    {
        // Bands of rows for the second half of the column filter and the row filter; each band
        // starts from the anti-causal values at its lower end, found beforehand.
        const int bands = std::min(threads, std::max(1, rows / 64));
        std::vector<int> ends;
        for (int k = 1; k < bands; ++k)
            ends.push_back(static_cast<int>(static_cast<std::int64_t>(rows) * k / bands));
        std::vector<std::vector<float>> entry(ends.size(), std::vector<float>(static_cast<std::size_t>(cols)));
        BYTE** F8 = m_input.m_pRows;
        ParallelFor(cols, threads, 256, [&](int c0, int c1) {
            std::vector<float> b;
            // Narrow strips keep the running row in cache while the rows stream past.
            constexpr int STRIP = 1024;
            for (int c = c0; c < c1; c += STRIP) {
                CausalColumns(isef, F8, S.rows, rows, c, std::min(c1, c + STRIP));
                if (!ends.empty())
                    EntryColumns(isef, F8, rows, ends, entry, c, std::min(c1, c + STRIP), b);
            }
        });
        ParallelFor(bands, bands, 1, [&](int k0, int k1) {
            std::vector<float> tmp, b(static_cast<std::size_t>(cols));
            // The bilevel marks of the rows just smoothed, before they go back to memory.
            const RowsDone bilevel = [&](int b0, int b1) {
                for (int i = b0; i < b1; ++i) {
                    BYTE* l = L[i];
                    std::fill(l, l + cols, BYTE(0));
                    if (i < g.i0 || i > g.i1)
                        continue;
                    BilevelBytes(S[i] + g.j0, F8[i] + g.j0, l + g.j0, g.j1 - g.j0 + 1);
                }
            };
            constexpr int BLOCK = 32;
            for (int k = k0; k < k1; ++k) {
                const int r0 = k == 0 ? 0 : ends[static_cast<std::size_t>(k - 1)];
                int r1 = k == bands - 1 ? rows : ends[static_cast<std::size_t>(k)];
                int top = r1;
                if (k == bands - 1) {
                    // The last row keeps its causal value; B starts there.
                    ScaleBytes(isef.b2, F8[rows - 1], b.data(), cols);
                    top = rows - 1;
                } else {
                    b = entry[static_cast<std::size_t>(k)];
                }
                // Blocks from the bottom up: each is complete along the columns once the
                // anti-causal sweep has passed it.
                for (int start = r0 + (r1 - 1 - r0) / BLOCK * BLOCK; start >= r0; start -= BLOCK) {
                    const int end = std::min(r1, start + BLOCK);
                    AntiCausalRows(isef, F8, S.rows, start, std::min(end, top), cols, b.data());
                    IsefRows(isef, S.rows, start, end, cols, tmp, bilevel);
                }
            }
        });
    }
    if (Progress(60, "Calculando binivel..."))
        return false;

    if (Progress(70, "Localizando cruce cero..."))
        return false;

    if (!inPlace)
        F.Allocate();
    float** gradient = inPlace ? S.rows : F.rows;
    std::vector<double> rowMin(static_cast<std::size_t>(rows), 0.0), rowMax(static_cast<std::size_t>(rows), 0.0);
    {
        std::vector<std::vector<float>> later(static_cast<std::size_t>(rows));
        std::vector<float*> spare;
        for (int k = 0; inPlace && k < slices * ring; ++k)
            spare.push_back(S.Spare(rows, k));
        std::atomic<int> spareTaken{0};
        ParallelFor(rows, threads, 16, [&](int r0, int r1) {
            GradientRows(L.rows, S.rows, gradient, g, m_nWindow, r0, r1, later, rowMin.data(), rowMax.data(), spare,
                         spareTaken, *this);
        });
        for (int i = 0; i < rows; ++i)
            if (!later[static_cast<std::size_t>(i)].empty())
                std::copy(later[static_cast<std::size_t>(i)].begin(), later[static_cast<std::size_t>(i)].end(), S[i]);
    }
    if (!inPlace)
        S.Release();
    if (Progress(90, "Thresholding..."))
        return false;

    m_ppGradient = gradient;
    Threshold(threads, rowMin, rowMax);
    m_ppGradient = nullptr;
    F.Release();
    S.Release();
    L.Release();

    for (int i = 0; i < R; ++i) {
        BYTE* out = picture.m_pRows[i];
        const BYTE* e = m_edges.m_pRows[i + MARGIN] + MARGIN;
        out[0] = 255;
        std::memcpy(out + 1, e + 1, static_cast<std::size_t>(C - 1));
    }
    std::fill(picture.m_pRows[R - 1], picture.m_pRows[R - 1] + C, BYTE(255));
    return !Progress(100, "Contorno detectado");
} catch (const std::bad_alloc&) {
    m_ppGradient = nullptr;
    return false;
}

void CShen::Threshold(int threads, const std::vector<double>& rowMin, const std::vector<double>& rowMax)
{
    float** F = m_ppGradient;
    const int rows = m_nRows, cols = m_nCols;
    const int i0 = INNER, i1 = rows - 1 - INNER, j0 = INNER, j1 = cols - 1 - INNER;

    // Row by row (found with the gradients), then the rows in order: a value replaces the
    // extreme only when strictly beyond it, in the rows as in the whole, so the split changes
    // nothing.
    const double start = std::fabs(F[20][20]);
    double vmin = start, vmax = start;
    for (int i = i0; i <= i1; ++i) {
        if (rowMin[static_cast<std::size_t>(i)] < vmin)
            vmin = rowMin[static_cast<std::size_t>(i)];
        if (rowMax[static_cast<std::size_t>(i)] > vmax)
            vmax = rowMax[static_cast<std::size_t>(i)];
    }
    const double scale = 256.0 / (vmax - vmin + 1.0);
    const std::int64_t target = TruncToInt64(static_cast<double>(cols) * m_dRatio * static_cast<double>(rows));
    const std::int64_t innerPixels = std::int64_t(i1 - i0 + 1) * (j1 - j0 + 1);
    int k = -1;
    // Every inner pixel counts in one bin: when they are fewer than the target, the scan runs
    // through all the bins whatever they hold.
    if (innerPixels >= target) {
        std::vector<std::atomic<std::int64_t>> hist(256);
        ParallelFor(i1 - i0 + 1, threads, 64, [&](int r0, int r1) {
            std::int64_t local[256] = {};
            for (int i = i0 + r0; i < i0 + r1; ++i)
                for (int j = j0; j <= j1; ++j)
                    ++local[Bin(F[i][j], vmin, scale)];
            // Whole counts: the slices add up to the same bins in any order.
            for (int b = 0; b < 256; ++b)
                hist[static_cast<std::size_t>(b)].fetch_add(local[b], std::memory_order_relaxed);
        });
        k = 255;
        std::int64_t count = hist[255];
        while (count < target) {
            --k;
            if (k < 0)
                break;
            count += hist[static_cast<std::size_t>(k)];
        }
    }
    const double hi = static_cast<double>(k) / scale + vmin;
    const double lo = m_bHysteresis == 0 ? hi : hi * 0.5;

    // The walk's states, one byte per pixel. A pixel whose gradient is exactly 0 stops every walk
    // as a marked one does. An open pixel carries what its gradient would decide, so the walk
    // reads no gradient at all. Only inner pixels can be open, so no walk steps off the image.
    BYTE** E = m_edges.m_pRows;
    std::vector<int> rowWaiting(static_cast<std::size_t>(rows), 0);
    // With a factor of 1 every level is a multiple: nothing is ever thinned.
    const int thinning = m_nThinning > 1 ? m_nThinning : 0;
    auto states = [&](bool final) {
        ParallelFor(rows, threads, 64, [&](int r0, int r1) {
            for (int i = r0; i < r1; ++i)
                rowWaiting[static_cast<std::size_t>(i)] = WalkStates(final, F[i], E[i], cols, hi, lo);
        });
        return std::all_of(rowWaiting.begin(), rowWaiting.end(), [](int n) { return n == 0; });
    };
    // Without thinning a walk marks every open pixel it reaches by that pixel's own gradient,
    // in whatever order. When every open pixel starts a walk (as the usual estimate below the
    // smallest gradient makes them), every one is marked, and the walks can be skipped: the
    // states go straight to the edge map, and only when some pixel waits are they made again
    // for the walks.
    if (thinning == 0 && states(true))
        return;
    states(false);
    static constexpr int DI[8] = {0, 0, 1, 1, 1, -1, -1, -1};
    static constexpr int DJ[8] = {1, -1, 1, 0, -1, -1, 0, 1};
    // Neighbours still open when a pixel is marked; one that is closed then stays closed, so
    // only these are looked at again when their turn comes.
    auto open = [&](int i, int j) {
        const BYTE* up = E[i - 1] + j;
        const BYTE* mid = E[i] + j;
        const BYTE* down = E[i + 1] + j;
        return std::uint8_t((mid[1] >= OPEN) | (mid[-1] >= OPEN) << 1 | (down[1] >= OPEN) << 2 |
                            (down[0] >= OPEN) << 3 | (down[-1] >= OPEN) << 4 | (up[-1] >= OPEN) << 5 |
                            (up[0] >= OPEN) << 6 | (up[1] >= OPEN) << 7);
    };
    auto mark = [](BYTE e) { return (e & OPEN_STRONG) ? MARKED : MARKED_WEAK; };
    std::vector<Frame> stack;
    stack.reserve(4096);
    for (int i = i0; i <= i1; ++i) {
        BYTE* e = E[i];
        for (int j = j0; j <= j1; ++j) {
            if ((e[j] & OPEN_START) == 0 || e[j] < OPEN)
                continue;
            e[j] = mark(e[j]);
            stack.push_back({i, j, open(i, j), false});
            while (!stack.empty()) {
                Frame& top = stack.back();
                if (top.next != 0) {
                    const int k = __builtin_ctz(top.next);
                    top.next = std::uint8_t(top.next & (top.next - 1));
                    const int ni = top.i + DI[k], nj = top.j + DJ[k];
                    BYTE& n = E[ni][nj];
                    if (n < OPEN)
                        continue;
                    n = mark(n);
                    top.marked = true;
                    stack.push_back({ni, nj, open(ni, nj), false});
                    continue;
                }
                // The level of a pixel is its depth on the stack.
                const std::size_t level = stack.size() - 1;
                if (thinning && top.marked && level > 0 && level % static_cast<std::size_t>(thinning) != 0)
                    E[top.i][top.j] = MARKED_WEAK;
                stack.pop_back();
            }
        }
    }
    // Only the strong marks are edges: weak and thinned pixels and unvisited ones go white.
    ParallelFor(rows, threads, 64, [&](int r0, int r1) {
        for (int i = r0; i < r1; ++i) {
            BYTE* e = E[i];
            for (int j = 0; j < cols; ++j)
                e[j] = e[j] == MARKED ? 0 : 255;
        }
    });
}
