#include "detect/CCanny.h"
#include "detect/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define ZOLV_CANNY_X86 1
#include <immintrin.h>
#endif

// The gradient stage runs as one pass over bands of rows: each band smooths, differentiates
// and suppresses its rows through a few rows of scratch, so that no whole float image is ever
// needed and the bands can run on separate threads. Every value is formed with the same
// operations in the same order as the plain per-pixel formulas, so the bytes never depend on
// the band split or on whether the vector kernels are used.

namespace {

inline int Mod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

double Gauss(double x, double sigma)
{
    if (sigma == 0)
        return 0;
    return std::exp(-x * x / (2 * sigma * sigma));
}

double MeanGauss(double x, double sigma)
{
    const double half = 0.5f;
    const float inner = static_cast<float>(Gauss(x - half, sigma));
    const float outer = static_cast<float>(Gauss(x + half, sigma) + inner);
    return (Gauss(x, sigma) + outer) * static_cast<double>(0.33333334f)
        / (sigma * sigma * static_cast<double>(6.2831855f));
}

double DGauss(double x, double sigma) { return -(Gauss(x, sigma) * (x / (sigma * sigma))); }

struct Taps {
    int n = 0; // taps 0..n-1 are used
    double G[CCanny::MASK_TAPS] = {};
    double D[CCanny::MASK_TAPS] = {};
};

inline BYTE DirectionCodeExact(double gy, double gx)
{
    return static_cast<BYTE>(static_cast<std::int8_t>(std::trunc(40 * std::atan2(gy, gx))));
}

// Centres of the series of the vector atan2: four in each octant, pi / 16 apart.
struct AtanTable {
    AtanTable()
    {
        const double pi = std::acos(-1.0);
        for (int i = 0; i < 3; ++i)
            bound[i] = std::tan((i + 1) * pi / 16);
        for (int i = 0; i < 4; ++i) {
            centre[i] = (2 * i + 1) * pi / 32;
            tanCentre[i] = std::tan(centre[i]);
        }
        halfPi = pi / 2;
        this->pi = pi;
    }
    double bound[3], centre[4], tanCentre[4], halfPi, pi;
};

const AtanTable& Atan()
{
    static const AtanTable t;
    return t;
}

// ---- Row kernels, plain --------------------------------------------------------------------

// out[j] = G0 * c[j] + sum over k of Gk * (plus[k][j] + minus[k][j]), rounded to float. The
// smoothed images are kept in doubles, so that the derivatives read them without conversions.
void SmoothPlain(const BYTE* c, const BYTE* const* plus, const BYTE* const* minus, const Taps& t, double* out,
                 int from, int to)
{
    for (int j = from; j < to; ++j) {
        double s = t.G[0] * c[j];
        for (int k = 1; k < t.n; ++k)
            s += t.G[k] * (plus[k][j] + minus[k][j]);
        out[j] = static_cast<float>(s);
    }
}

// out[j] = sum over k of Dk * (a[k][j] - b[k][j]), from +0 so that a zero sum keeps its sign
void DerivePlain(const double* const* a, const double* const* b, const Taps& t, float* out, int from, int to)
{
    for (int j = from; j < to; ++j) {
        double s = 0;
        for (int k = 1; k < t.n; ++k)
            s += t.D[k] * (a[k][j] - b[k][j]);
        out[j] = static_cast<float>(s);
    }
}

// The norm is kept rounded to float, as the suppression compares it. No magnitudes when mag
// is null.
void GradientPlain(const float* gx, const float* gy, float* norm, BYTE* mag, int from, int to)
{
    for (int j = from; j < to; ++j) {
        const double x = gx[j], y = gy[j];
        const double s = std::sqrt(x * x + y * y);
        norm[j] = static_cast<float>(s);
        if (!mag)
            continue;
        const double m = std::trunc(20 * s);
        mag[j] = m < 255 ? static_cast<BYTE>(m) : 255;
    }
}

// Both derivatives of a row and its gradient: ax/bx for the row direction, ay/by for the column.
void RowGradientPlain(const double* const* ax, const double* const* bx, const double* const* ay, const double* const* by,
                      const Taps& t, float* gx, float* gy, float* norm, BYTE* mag, int from, int to)
{
    DerivePlain(ax, bx, t, gx, from, to);
    DerivePlain(ay, by, t, gy, from, to);
    GradientPlain(gx, gy, norm, mag, from, to);
}

// Room for the columns and gradients of one row's local maxima, eight more than its columns.
struct MaximaWork {
    int* at;
    float* gx;
    float* gy;
};

void SuppressPlain(const float* gxRow, const float* gyRow, const float* up, const float* mid, const float* down,
                   BYTE* mag, BYTE* dir, int from, int to, MaximaWork* /*work*/)
{
    for (int j = from; j < to; ++j) {
        mag[j] = 0;
        dir[j] = 0;
        const double gx = gxRow[j], gy = gyRow[j];
        if (std::fabs(gx) < 0.01 && std::fabs(gy) < 0.01)
            continue;
        const float g = mid[j];
        const bool pos = gx * gy > 0;
        float t, g1, g2, g3, g4;
        if (std::fabs(gy) > std::fabs(gx)) {
            t = static_cast<float>(std::fabs(gx) / std::fabs(gy));
            g2 = up[j];
            g4 = down[j];
            g1 = pos ? up[j - 1] : up[j + 1];
            g3 = pos ? down[j + 1] : down[j - 1];
        } else {
            t = static_cast<float>(std::fabs(gy) / std::fabs(gx));
            g2 = mid[j + 1];
            g4 = mid[j - 1];
            g1 = pos ? down[j + 1] : up[j + 1];
            g3 = pos ? up[j - 1] : down[j - 1];
        }
        const double td = t;
        if (g > td * g1 + (1 - td) * g2 && g > td * g3 + (1 - td) * g4) {
            const double g20 = 20.0 * g;
            mag[j] = g20 > 255 ? 255 : static_cast<BYTE>(std::trunc(g20));
            dir[j] = DirectionCodeExact(gy, gx);
        }
    }
}

// ---- Row kernels, AVX2 (same operations, four pixels at a time) ----------------------------

#ifdef ZOLV_CANNY_X86

__attribute__((target("avx2"))) inline __m128i Bytes4(const BYTE* p)
{
    int v;
    std::memcpy(&v, p, 4);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

__attribute__((target("avx2"))) inline __m256d Floats4(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }

// The taps unrolled for a known count: no sigma gives more than 5 taps (P = 4).
// Each product is exact (24 by 9 bits) and so is each partial sum of these positive terms
// (their exponents span ten bits, the sum stays below 2^12): the fused steps round nothing,
// like the separate ones.
template <int P>
__attribute__((target("avx2,fma"))) void SmoothAvx2P(const BYTE* c, const BYTE* const* plus, const BYTE* const* minus,
                                                 const Taps& t, double* out, int from, int to)
{
    int j = from;
    __m256d g[P + 1];
    const BYTE* pl[P + 1] = {};
    const BYTE* mi[P + 1] = {};
    g[0] = _mm256_set1_pd(t.G[0]);
    for (int k = 1; k <= P; ++k) {
        g[k] = _mm256_set1_pd(t.G[k]);
        pl[k] = plus[k];
        mi[k] = minus[k];
    }
    for (; j + 4 <= to; j += 4) {
        __m256d s = _mm256_mul_pd(g[0], _mm256_cvtepi32_pd(Bytes4(c + j)));
        for (int k = 1; k <= P; ++k) {
            const __m128i pair = _mm_add_epi32(Bytes4(pl[k] + j), Bytes4(mi[k] + j));
            s = _mm256_fmadd_pd(g[k], _mm256_cvtepi32_pd(pair), s);
        }
        _mm256_storeu_pd(out + j, _mm256_cvtps_pd(_mm256_cvtpd_ps(s)));
    }
    SmoothPlain(c, plus, minus, t, out, j, to);
}

__attribute__((target("avx2,fma"))) void SmoothAvx2(const BYTE* c, const BYTE* const* plus, const BYTE* const* minus,
                                                const Taps& t, double* out, int from, int to)
{
    switch (t.n - 1) {
    case 1: return SmoothAvx2P<1>(c, plus, minus, t, out, from, to);
    case 2: return SmoothAvx2P<2>(c, plus, minus, t, out, from, to);
    case 3: return SmoothAvx2P<3>(c, plus, minus, t, out, from, to);
    case 4: return SmoothAvx2P<4>(c, plus, minus, t, out, from, to);
    default: return SmoothPlain(c, plus, minus, t, out, from, to);
    }
}

__attribute__((target("avx2"))) inline void Store4Bytes(BYTE* p, __m256d v)
{
    // v holds whole numbers 0..255.
    const __m128i i32 = _mm256_cvttpd_epi32(v);
    const __m128i b = _mm_packus_epi16(_mm_packus_epi32(i32, i32), _mm_setzero_si128());
    const int bytes = _mm_cvtsi128_si32(b);
    std::memcpy(p, &bytes, 4);
}

template <int P>
__attribute__((target("avx2"))) void RowGradientAvx2P(const double* const* ax, const double* const* bx,
                                                      const double* const* ay, const double* const* by, const Taps& t,
                                                      float* gx, float* gy, float* norm, BYTE* mag, int from, int to)
{
    int j = from;
    __m256d d[P + 1];
    const double *pax[P + 1] = {}, *pbx[P + 1] = {}, *pay[P + 1] = {}, *pby[P + 1] = {};
    for (int k = 1; k <= P; ++k) {
        d[k] = _mm256_set1_pd(t.D[k]);
        pax[k] = ax[k];
        pbx[k] = bx[k];
        pay[k] = ay[k];
        pby[k] = by[k];
    }
    const __m256d twenty = _mm256_set1_pd(20), top = _mm256_set1_pd(255);
    for (; j + 4 <= to; j += 4) {
        __m256d sx = _mm256_setzero_pd(), sy = _mm256_setzero_pd();
        for (int k = 1; k <= P; ++k) {
            sx = _mm256_add_pd(sx, _mm256_mul_pd(d[k], _mm256_sub_pd(_mm256_loadu_pd(pax[k] + j), _mm256_loadu_pd(pbx[k] + j))));
            sy = _mm256_add_pd(sy, _mm256_mul_pd(d[k], _mm256_sub_pd(_mm256_loadu_pd(pay[k] + j), _mm256_loadu_pd(pby[k] + j))));
        }
        const __m128 fx = _mm256_cvtpd_ps(sx), fy = _mm256_cvtpd_ps(sy);
        _mm_storeu_ps(gx + j, fx);
        _mm_storeu_ps(gy + j, fy);
        const __m256d x = _mm256_cvtps_pd(fx), y = _mm256_cvtps_pd(fy);
        const __m256d s = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)));
        _mm_storeu_ps(norm + j, _mm256_cvtpd_ps(s));
        // Capping before truncation gives the same byte as truncating and then capping.
        if (mag)
            Store4Bytes(mag + j, _mm256_min_pd(_mm256_mul_pd(twenty, s), top));
    }
    RowGradientPlain(ax, bx, ay, by, t, gx, gy, norm, mag, j, to);
}

__attribute__((target("avx2"))) void RowGradientAvx2(const double* const* ax, const double* const* bx,
                                                     const double* const* ay, const double* const* by, const Taps& t,
                                                     float* gx, float* gy, float* norm, BYTE* mag, int from, int to)
{
    switch (t.n - 1) {
    case 1: return RowGradientAvx2P<1>(ax, bx, ay, by, t, gx, gy, norm, mag, from, to);
    case 2: return RowGradientAvx2P<2>(ax, bx, ay, by, t, gx, gy, norm, mag, from, to);
    case 3: return RowGradientAvx2P<3>(ax, bx, ay, by, t, gx, gy, norm, mag, from, to);
    case 4: return RowGradientAvx2P<4>(ax, bx, ay, by, t, gx, gy, norm, mag, from, to);
    default: return RowGradientPlain(ax, bx, ay, by, t, gx, gy, norm, mag, from, to);
    }
}

// The series of the vector atan2 in floats. Each centre is the arctangent of its float
// tangent, so only rounding separates the sum from the true angle.
struct AtanTableF {
    AtanTableF()
    {
        const AtanTable& t = Atan();
        for (int i = 0; i < 3; ++i)
            bound[i] = static_cast<float>(t.bound[i]);
        for (int i = 0; i < 4; ++i) {
            tanCentre[i] = static_cast<float>(t.tanCentre[i]);
            centre[i] = static_cast<float>(std::atan(static_cast<double>(tanCentre[i])));
        }
        halfPi = static_cast<float>(t.halfPi);
        pi = static_cast<float>(t.pi);
    }
    float bound[3], centre[4], tanCentre[4], halfPi, pi;
};
const AtanTableF g_atanF;

__attribute__((target("avx2"), always_inline)) inline __m256 Pick8(const float* v, __m256 m1, __m256 m2, __m256 m3)
{
    return _mm256_blendv_ps(_mm256_blendv_ps(_mm256_set1_ps(v[0]), _mm256_set1_ps(v[1]), m1),
                            _mm256_blendv_ps(_mm256_set1_ps(v[2]), _mm256_set1_ps(v[3]), m3), m2);
}

// Direction codes of eight gradients none of which is small. 40 atan2 comes out within 3e-5
// (the float step near 125 is 8e-6, the rest is below 1e-6 of angle); lanes within 2e-4 of a
// whole number other than 0 are left in `unsureBits` for the library.
__attribute__((target("avx2"))) inline __m256i DirectionCodes8(__m256 gy, __m256 gx, int& unsureBits)
{
    const AtanTableF& t = g_atanF;
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 ax = _mm256_andnot_ps(sign, gx), ay = _mm256_andnot_ps(sign, gy);
    const __m256 steep = _mm256_cmp_ps(ay, ax, _CMP_GT_OQ);
    const __m256 num = _mm256_min_ps(ax, ay), den = _mm256_max_ps(ax, ay);
    // A centre picked off by rounding still leaves the series well inside its range.
    const __m256 m1 = _mm256_cmp_ps(num, _mm256_mul_ps(_mm256_set1_ps(t.bound[0]), den), _CMP_GT_OQ);
    const __m256 m2 = _mm256_cmp_ps(num, _mm256_mul_ps(_mm256_set1_ps(t.bound[1]), den), _CMP_GT_OQ);
    const __m256 m3 = _mm256_cmp_ps(num, _mm256_mul_ps(_mm256_set1_ps(t.bound[2]), den), _CMP_GT_OQ);
    const __m256 tc = Pick8(t.tanCentre, m1, m2, m3), centre = Pick8(t.centre, m1, m2, m3);
    const __m256 z = _mm256_div_ps(_mm256_sub_ps(num, _mm256_mul_ps(tc, den)), _mm256_add_ps(den, _mm256_mul_ps(tc, num)));
    const __m256 z2 = _mm256_mul_ps(z, z);
    __m256 s = _mm256_add_ps(_mm256_set1_ps(1.0f / 5), _mm256_mul_ps(z2, _mm256_set1_ps(-1.0f / 7)));
    s = _mm256_add_ps(_mm256_set1_ps(-1.0f / 3), _mm256_mul_ps(z2, s));
    s = _mm256_add_ps(_mm256_set1_ps(1), _mm256_mul_ps(z2, s));
    __m256 r = _mm256_add_ps(centre, _mm256_mul_ps(z, s));
    r = _mm256_blendv_ps(r, _mm256_sub_ps(_mm256_set1_ps(t.halfPi), r), steep);
    r = _mm256_blendv_ps(r, _mm256_sub_ps(_mm256_set1_ps(t.pi), r), _mm256_cmp_ps(gx, _mm256_setzero_ps(), _CMP_LT_OQ));
    r = _mm256_xor_ps(r, _mm256_and_ps(gy, sign));
    const __m256 v = _mm256_mul_ps(_mm256_set1_ps(40), r);
    const __m256 whole = _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 off = _mm256_andnot_ps(sign, _mm256_sub_ps(v, whole));
    const __m256 unsure = _mm256_and_ps(_mm256_cmp_ps(whole, _mm256_setzero_ps(), _CMP_NEQ_OQ),
                                        _mm256_cmp_ps(off, _mm256_set1_ps(2e-4f), _CMP_LT_OQ));
    unsureBits = _mm256_movemask_ps(unsure);
    return _mm256_cvttps_epi32(v);
}

__attribute__((target("avx2"))) int GradientDirectionAvx2(float gy, float gx)
{
    int unsure = 0;
    alignas(32) int codes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(codes), DirectionCodes8(_mm256_set1_ps(gy), _mm256_set1_ps(gx), unsure));
    if (unsure & 1)
        return static_cast<std::int8_t>(DirectionCodeExact(gy, gx));
    return codes[0];
}

// The local-maximum test of four lanes in doubles, exactly as the plain one does it: for the
// few groups the float test cannot settle.
__attribute__((target("avx2"))) int MaxBits4(const float* gxRow, const float* gyRow, const float* up, const float* mid,
                                             const float* down, int j)
{
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d gx = Floats4(gxRow + j), gy = Floats4(gyRow + j);
    const __m256d ax = _mm256_and_pd(gx, absMask), ay = _mm256_and_pd(gy, absMask);
    const __m256d steep = _mm256_cmp_pd(ay, ax, _CMP_GT_OQ);
    const __m256d num = _mm256_min_pd(ax, ay), den = _mm256_max_pd(ax, ay);
    const __m256d skip = _mm256_cmp_pd(den, _mm256_set1_pd(0.01), _CMP_LT_OQ);
    const __m256d pos = _mm256_cmp_pd(_mm256_mul_pd(gx, gy), _mm256_setzero_pd(), _CMP_GT_OQ);
    // Rounding the double quotient to float gives the correctly rounded float quotient
    // (53 >= 2 * 24 + 2 bits), which is what the float division gives.
    const __m256d t = _mm256_cvtps_pd(_mm_div_ps(_mm256_cvtpd_ps(num), _mm256_cvtpd_ps(den)));
    const __m256d upm = Floats4(up + j - 1), up0 = Floats4(up + j), upp = Floats4(up + j + 1);
    const __m256d midm = Floats4(mid + j - 1), g = Floats4(mid + j), midp = Floats4(mid + j + 1);
    const __m256d dnm = Floats4(down + j - 1), dn0 = Floats4(down + j), dnp = Floats4(down + j + 1);
    const __m256d g2 = _mm256_blendv_pd(midp, up0, steep);
    const __m256d g4 = _mm256_blendv_pd(midm, dn0, steep);
    const __m256d g1 = _mm256_blendv_pd(_mm256_blendv_pd(upp, dnp, pos), _mm256_blendv_pd(upp, upm, pos), steep);
    const __m256d g3 = _mm256_blendv_pd(_mm256_blendv_pd(dnm, upm, pos), _mm256_blendv_pd(dnm, dnp, pos), steep);
    const __m256d rest = _mm256_sub_pd(_mm256_set1_pd(1), t);
    const __m256d c1 = _mm256_cmp_pd(g, _mm256_add_pd(_mm256_mul_pd(t, g1), _mm256_mul_pd(rest, g2)), _CMP_GT_OQ);
    const __m256d c3 = _mm256_cmp_pd(g, _mm256_add_pd(_mm256_mul_pd(t, g3), _mm256_mul_pd(rest, g4)), _CMP_GT_OQ);
    return _mm256_movemask_pd(_mm256_andnot_pd(skip, _mm256_and_pd(c1, c3)));
}

// For each 8-bit mask, the indices of its set bits, packed to the front.
struct SetBits {
    SetBits()
    {
        for (int m = 0; m < 256; ++m) {
            int n = 0;
            for (int b = 0; b < 8; ++b)
                if (m >> b & 1)
                    index[m][n++] = static_cast<std::uint8_t>(b);
        }
    }
    std::uint8_t index[256][8] = {};
};
const SetBits g_setBits;

// The smallest float at or above 0.01: |v| < 0.01 exactly where |v| < this, for any float v.
float SmallBound()
{
    float c = 0.01f;
    if (static_cast<double>(c) < 0.01)
        c = std::nextafter(c, 1.0f);
    return c;
}
const float g_small = SmallBound();

// The local maxima are packed into `work` with their gradients, and their directions found
// afterwards eight at a time, so that no vector lane is spent on the other pixels. `dir` comes
// zeroed: only the maxima's codes are written.
__attribute__((target("avx2,fma"))) void SuppressAvx2(const float* gxRow, const float* gyRow, const float* up,
                                                  const float* mid, const float* down, BYTE* mag, BYTE* dir,
                                                  int from, int to, MaximaWork* work)
{
    int found = 0;
    int j = from;
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1), small = _mm256_set1_ps(g_small);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    // The float interpolation lies within 2^-21 of the larger neighbour of the double one; a
    // margin of 2^-18 of it, and an absolute one for the range of subnormals, settles the
    // comparison for all lanes but near ties, which the doubles decide.
    const __m256 rel = _mm256_set1_ps(0x1p-18f), tiny = _mm256_set1_ps(0x1p-100f);
    const __m256 twenty = _mm256_set1_ps(20), top = _mm256_set1_ps(255);
    const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    // Loads reach one pixel past the eight; `to` is at most the last column.
    for (; j < to; j += 8) {
        if (j + 8 > to) {
            if (to - from < 8)
                break;
            // The last eight, partly again: the same bytes and codes come out a second time.
            j = to - 8;
        }
        const __m256 gx = _mm256_loadu_ps(gxRow + j), gy = _mm256_loadu_ps(gyRow + j);
        const __m256 ax = _mm256_and_ps(gx, absMask), ay = _mm256_and_ps(gy, absMask);
        const __m256 steep = _mm256_cmp_ps(ay, ax, _CMP_GT_OQ);
        const __m256 num = _mm256_min_ps(ax, ay), den = _mm256_max_ps(ax, ay);
        const __m256 skip = _mm256_cmp_ps(den, small, _CMP_LT_OQ);
        // gx * gy > 0 from the signs, as the float product could underflow; only the top bit of
        // a blend mask counts, and that is set where both are nonzero and the signs agree.
        const __m256 pos = _mm256_andnot_ps(_mm256_xor_ps(gx, gy), _mm256_cmp_ps(num, zero, _CMP_NEQ_OQ));
        const __m256 t = _mm256_div_ps(num, den);

        const __m256 upm = _mm256_loadu_ps(up + j - 1), up0 = _mm256_loadu_ps(up + j), upp = _mm256_loadu_ps(up + j + 1);
        const __m256 midm = _mm256_loadu_ps(mid + j - 1), g = _mm256_loadu_ps(mid + j), midp = _mm256_loadu_ps(mid + j + 1);
        const __m256 dnm = _mm256_loadu_ps(down + j - 1), dn0 = _mm256_loadu_ps(down + j), dnp = _mm256_loadu_ps(down + j + 1);
        const __m256 g2 = _mm256_blendv_ps(midp, up0, steep);
        const __m256 g4 = _mm256_blendv_ps(midm, dn0, steep);
        const __m256 g1 = _mm256_blendv_ps(_mm256_blendv_ps(upp, dnp, pos), _mm256_blendv_ps(upp, upm, pos), steep);
        const __m256 g3 = _mm256_blendv_ps(_mm256_blendv_ps(dnm, upm, pos), _mm256_blendv_ps(dnm, dnp, pos), steep);

        const __m256 rest = _mm256_sub_ps(one, t);
        const __m256 e1 = _mm256_add_ps(_mm256_mul_ps(t, g1), _mm256_mul_ps(rest, g2));
        const __m256 e3 = _mm256_add_ps(_mm256_mul_ps(t, g3), _mm256_mul_ps(rest, g4));
        const __m256 m1 = _mm256_fmadd_ps(_mm256_max_ps(g1, g2), rel, tiny);
        const __m256 m3 = _mm256_fmadd_ps(_mm256_max_ps(g3, g4), rel, tiny);
        // Rounding is monotonic and the margins are floats: the rounded difference beyond a
        // margin puts the exact one beyond it too.
        const __m256 d1 = _mm256_sub_ps(g, e1), d3 = _mm256_sub_ps(g, e3);
        const __m256 above1 = _mm256_cmp_ps(d1, m1, _CMP_GT_OQ);
        const __m256 above3 = _mm256_cmp_ps(d3, m3, _CMP_GT_OQ);
        const __m256 below1 = _mm256_cmp_ps(d1, _mm256_xor_ps(m1, sign), _CMP_LT_OQ);
        const __m256 below3 = _mm256_cmp_ps(d3, _mm256_xor_ps(m3, sign), _CMP_LT_OQ);
        __m256 isMax = _mm256_andnot_ps(skip, _mm256_and_ps(above1, above3));
        const __m256 settled = _mm256_or_ps(_mm256_or_ps(skip, _mm256_or_ps(below1, below3)), _mm256_and_ps(above1, above3));
        int bits;
        if (_mm256_movemask_ps(settled) == 0xFF) {
            bits = _mm256_movemask_ps(isMax);
        } else {
            bits = MaxBits4(gxRow, gyRow, up, mid, down, j) | MaxBits4(gxRow, gyRow, up, mid, down, j + 4) << 4;
            const __m256i b = _mm256_and_si256(_mm256_set1_epi32(bits), laneBits);
            isMax = _mm256_castsi256_ps(_mm256_cmpeq_epi32(b, laneBits));
        }
        // trunc(20 g) from the float product: where that rounded up to a whole number, the
        // fused remainder (exact in sign) is negative.
        const __m256 kept = _mm256_and_ps(isMax, g);
        __m256 whole = _mm256_round_ps(_mm256_min_ps(_mm256_mul_ps(twenty, kept), top), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256 under = _mm256_cmp_ps(_mm256_fmsub_ps(kept, twenty, whole), zero, _CMP_LT_OQ);
        whole = _mm256_sub_ps(whole, _mm256_and_ps(under, one));
        const __m256i i32 = _mm256_cvttps_epi32(whole);
        const __m128i w = _mm_packus_epi32(_mm256_castsi256_si128(i32), _mm256_extracti128_si256(i32, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(mag + j), _mm_packus_epi16(w, w));
        // The maxima's columns, appended eight at a time.
        std::uint64_t lanes;
        std::memcpy(&lanes, g_setBits.index[bits], 8);
        const __m256i pack = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(lanes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(work->at + found), _mm256_add_epi32(_mm256_set1_epi32(j), pack));
        _mm256_storeu_ps(work->gx + found, _mm256_permutevar8x32_ps(gx, pack));
        _mm256_storeu_ps(work->gy + found, _mm256_permutevar8x32_ps(gy, pack));
        found += __builtin_popcount(static_cast<unsigned>(bits));
    }
    SuppressPlain(gxRow, gyRow, up, mid, down, mag, dir, j, to, work);
    if (!found)
        return;
    // Pad to whole eights with the last one, which is simply done again.
    for (int k = found; k % 8; ++k) {
        work->at[k] = work->at[found - 1];
        work->gx[k] = work->gx[found - 1];
        work->gy[k] = work->gy[found - 1];
    }
    for (int k = 0; k < found; k += 8) {
        const int* at = work->at + k;
        const __m256 gx = _mm256_loadu_ps(work->gx + k), gy = _mm256_loadu_ps(work->gy + k);
        int unsure;
        alignas(32) int codes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(codes), DirectionCodes8(gy, gx, unsure));
        for (int l = 0; l < 8; ++l)
            dir[at[l]] = static_cast<BYTE>(static_cast<std::int8_t>(codes[l]));
        for (; unsure; unsure &= unsure - 1) {
            const int l = __builtin_ctz(static_cast<unsigned>(unsure));
            dir[at[l]] = DirectionCodeExact(gyRow[at[l]], gxRow[at[l]]);
        }
    }
}

#endif

// ---- Byte passes of the hysteresis ----------------------------------------------------------

// Counts into four tables in turn: runs of one value would otherwise wait on each other.
// `spare` (to - from + 16 bytes) is for the vector kernel.
void CountPlain(const BYTE* row, int from, int to, long long (*h)[256], BYTE* /*spare*/)
{
    int j = from;
    for (; j + 4 <= to; j += 4) {
        ++h[0][row[j]];
        ++h[1][row[j + 1]];
        ++h[2][row[j + 2]];
        ++h[3][row[j + 3]];
    }
    for (; j < to; ++j)
        ++h[0][row[j]];
}

// Marks (0 = untouched) to the edge map: 0 becomes 255, anything else 0.
void InvertPlain(BYTE* row, int n)
{
    for (int j = 0; j < n; ++j)
        row[j] = row[j] == 0 ? 255 : 0;
}

// First index from `from` whose value is at least `start` (1..255), or n.
int FindStrongPlain(const BYTE* row, int from, int n, int start)
{
    while (from < n && row[from] < start)
        ++from;
    return from;
}

#ifdef ZOLV_CANNY_X86
// A suppressed row is mostly 0: the zeros are counted sixteen at a time, and the other bytes
// packed into `spare` first, so that no branch waits on a pixel's value.
__attribute__((target("avx2,popcnt"))) void CountAvx2(const BYTE* row, int from, int to, long long (*h)[256],
                                                      BYTE* spare)
{
    int j = from, n = 0;
    long long zeros = 0;
    for (; j + 16 <= to; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        const unsigned rest = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) & 0xFFFF;
        zeros += 16 - __builtin_popcount(rest);
        std::uint64_t lo, hi;
        std::memcpy(&lo, g_setBits.index[rest & 0xFF], 8);
        std::memcpy(&hi, g_setBits.index[rest >> 8], 8);
        const __m128i pick = _mm_set_epi64x(static_cast<long long>(hi + 0x0808080808080808ULL), static_cast<long long>(lo));
        const __m128i packed = _mm_shuffle_epi8(v, pick);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(spare + n), packed);
        n += __builtin_popcount(rest & 0xFF);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(spare + n), _mm_srli_si128(packed, 8));
        n += __builtin_popcount(rest >> 8);
    }
    h[0][0] += zeros;
    CountPlain(spare, 0, n, h, nullptr);
    CountPlain(row, j, to, h, nullptr);
}

__attribute__((target("avx2"))) void InvertAvx2(BYTE* row, int n)
{
    int j = 0;
    for (; j + 32 <= n; j += 32) {
        __m256i* at = reinterpret_cast<__m256i*>(row + j);
        _mm256_storeu_si256(at, _mm256_cmpeq_epi8(_mm256_loadu_si256(at), _mm256_setzero_si256()));
    }
    InvertPlain(row + j, n - j);
}

__attribute__((target("avx2"))) int FindStrongAvx2(const BYTE* row, int from, int n, int start)
{
    const __m256i s = _mm256_set1_epi8(static_cast<char>(start));
    for (; from + 32 <= n; from += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + from));
        // v >= start exactly where max(v, start) == v
        const unsigned hits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(v, s), v)));
        if (hits)
            return from + __builtin_ctz(hits);
    }
    return FindStrongPlain(row, from, n, start);
}
#endif

// Marks one path from (i, j): each step goes to the first neighbour, in a fixed order, that
// lies inside, has a magnitude of at least lo and is not marked yet.
void Trace(BYTE** p, BYTE** mag, int R, int C, int lo, int i, int j)
{
    static const int kDi[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static const int kDj[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    while (p[i][j] == 0) {
        p[i][j] = 255;
        if (i > 0 && i < R - 1 && j > 0 && j < C - 1) {
            // Away from the sides every neighbour exists.
            const BYTE *mu = mag[i - 1], *m0 = mag[i], *md = mag[i + 1];
            const BYTE *pu = p[i - 1], *p0 = p[i], *pd = p[i + 1];
            if (mu[j - 1] >= lo && pu[j - 1] == 0) {
                --i;
                --j;
            } else if (mu[j] >= lo && pu[j] == 0) {
                --i;
            } else if (mu[j + 1] >= lo && pu[j + 1] == 0) {
                --i;
                ++j;
            } else if (m0[j - 1] >= lo && p0[j - 1] == 0) {
                --j;
            } else if (m0[j + 1] >= lo && p0[j + 1] == 0) {
                ++j;
            } else if (md[j - 1] >= lo && pd[j - 1] == 0) {
                ++i;
                --j;
            } else if (md[j] >= lo && pd[j] == 0) {
                ++i;
            } else if (md[j + 1] >= lo && pd[j + 1] == 0) {
                ++i;
                ++j;
            } else {
                return;
            }
            continue;
        }
        int d = 0;
        for (; d < 8; ++d) {
            const int a = i + kDi[d], b = j + kDj[d];
            if (a >= 0 && a < R && b >= 0 && b < C && mag[a][b] >= lo && p[a][b] == 0)
                break;
        }
        if (d == 8)
            return;
        i += kDi[d];
        j += kDj[d];
    }
}

struct Kernels {
    decltype(&SmoothPlain) smooth;
    decltype(&RowGradientPlain) rowGradient;
    decltype(&SuppressPlain) suppress;
    decltype(&InvertPlain) invert;
    decltype(&FindStrongPlain) findStrong;
    decltype(&CountPlain) count;
};

Kernels PickKernels(bool vector)
{
#ifdef ZOLV_CANNY_X86
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (vector && avx2)
        return {SmoothAvx2, RowGradientAvx2, SuppressAvx2, InvertAvx2, FindStrongAvx2, CountAvx2};
#else
    (void)vector;
#endif
    return {SmoothPlain, RowGradientPlain, SuppressPlain, InvertPlain, FindStrongPlain, CountPlain};
}

// ---- Bands of rows ---------------------------------------------------------------------------

// One Canny run uses the pool at a time; another run meanwhile starts threads of its own.
WorkerPool& BandPool()
{
    static WorkerPool pool;
    return pool;
}

// Splits rows 0..n-1 into `parts` bands and runs fn(band, first, end) on each, on helper
// threads where the system gives them.
template <typename Fn>
void ForBands(int n, int parts, Fn fn)
{
    parts = std::max(1, std::min(parts, n));
    auto first = [=](int b) { return static_cast<int>(static_cast<long long>(n) * b / parts); };
    if (parts == 1) {
        fn(0, 0, n);
        return;
    }
    WorkerPool& pool = BandPool();
    std::unique_lock<std::mutex> own(pool.m_user, std::try_to_lock);
    if (own.owns_lock()) {
        const std::function<void(int)> job = [&](int b) { fn(b, first(b), first(b + 1)); };
        const int helped = pool.Start(parts - 1, job);
        fn(0, 0, first(1));
        // Bands that got no thread run here after all.
        for (int b = helped + 1; b < parts; ++b)
            fn(b, first(b), first(b + 1));
        pool.Wait();
        return;
    }
    std::vector<std::thread> threads;
    int done = 1; // band 0 runs here
    for (int b = 1; b < parts; ++b) {
        try {
            threads.emplace_back([=] { fn(b, first(b), first(b + 1)); });
            ++done;
        } catch (const std::system_error&) {
            break;
        }
    }
    fn(0, 0, first(1));
    for (int b = done; b < parts; ++b)
        fn(b, first(b), first(b + 1));
    for (std::thread& t : threads)
        t.join();
}

// Scratch of one band of the gradient pass, allocated before the threads start.
struct BandScratch {
    bool Allocate(int C, int P)
    {
        const std::size_t padded = static_cast<std::size_t>(C) + 2 * P;
        const std::size_t doubles = padded + (2 * P + 1) * static_cast<std::size_t>(C);
        const std::size_t floats = 9 * static_cast<std::size_t>(C) + 2 * (static_cast<std::size_t>(C) + 8);
        const std::size_t bytes = padded + static_cast<std::size_t>(C) + 16;
        const std::size_t ints = static_cast<std::size_t>(C) + 8;
        if (!CPixelMatrix::AllocAllowed(doubles * sizeof(double)) || !CPixelMatrix::AllocAllowed(floats * sizeof(float))
            || !CPixelMatrix::AllocAllowed(bytes) || !CPixelMatrix::AllocAllowed(ints * sizeof(int)))
            return false;
        work.reset(new (std::nothrow) int[ints]);
        if (!work || !CPixelMatrix::AllocAllowed(sizeof(long long) * 4 * 256))
            return false;
        counts.reset(new (std::nothrow) long long[4][256]());
        if (!counts)
            return false;
        f.reset(new (std::nothrow) double[doubles]);
        d.reset(new (std::nothrow) float[floats]);
        b.reset(new (std::nothrow) BYTE[bytes]);
        if (!f || !d || !b)
            return false;
        xpad = f.get();
        y = xpad + padded;
        norm = d.get();
        gx = norm + 3 * static_cast<std::size_t>(C);
        gy = gx + 3 * static_cast<std::size_t>(C);
        maxima = {work.get(), gy + 3 * static_cast<std::size_t>(C), gy + 4 * static_cast<std::size_t>(C) + 8};
        pp = b.get();
        spare = pp + padded;
        return true;
    }
    std::unique_ptr<double[]> f;
    std::unique_ptr<float[]> d;
    std::unique_ptr<BYTE[]> b;
    std::unique_ptr<int[]> work;
    MaximaWork maxima{};
    std::unique_ptr<long long[][256]> counts; // four tables of the band's magnitude histogram
    double *xpad = nullptr, *y = nullptr; // smoothed rows, in doubles holding floats
    float *gx = nullptr, *gy = nullptr;
    float* norm = nullptr;
    BYTE* pp = nullptr;
    BYTE* spare = nullptr; // for the vector histogram
};

struct GradientPass {
    BYTE** p;
    BYTE** mag;
    BYTE** dir;
    int R, C;
    Taps taps;
    Kernels k;
    int W = 0;
    // Whether to count the final magnitudes of rows W..R-W-1, columns W..C-W-1, for the estimate.
    bool histogram = false;

    void Count(BandScratch& s, int r) const
    {
        if (histogram && r >= W && r < R - W && C - W > W)
            k.count(mag[r], W, C - W, s.counts.get(), s.spare);
    }

    // Rows b0..b1-1 of the magnitude (suppressed inside the frame) and of the directions.
    void Band(BandScratch& s, int b0, int b1) const
    {
        const int P = taps.n - 1;
        const std::size_t C_ = static_cast<std::size_t>(C);
        for (int i = b0; i < b1; ++i)
            std::memset(dir[i], 0, C_);
        if (R == 0 || C == 0)
            return;
        if (P < 1) {
            // No derivative taps: every gradient is 0.
            for (int i = b0; i < b1; ++i) {
                std::memset(mag[i], 0, C_);
                Count(s, i);
            }
            return;
        }
        const int S = 2 * P + 1;
        auto yRow = [&](int v) { return s.y + static_cast<std::size_t>(Mod(v, S)) * C_; };
        const BYTE* plus[CCanny::MASK_TAPS];
        const BYTE* minus[CCanny::MASK_TAPS];
        const double* fa[CCanny::MASK_TAPS];
        const double* fb[CCanny::MASK_TAPS];
        const double* ya[CCanny::MASK_TAPS];
        const double* yb[CCanny::MASK_TAPS];
        auto smoothColumn = [&](int v) {
            for (int k2 = 1; k2 <= P; ++k2) {
                plus[k2] = p[Mod(v + k2, R)];
                minus[k2] = p[Mod(v - k2, R)];
            }
            k.smooth(p[Mod(v, R)], plus, minus, taps, yRow(v), 0, C);
        };

        const int lo = std::max(0, b0 - 1), hi = std::min(R, b1 + 1);
        for (int v = lo - P; v < lo + P; ++v)
            smoothColumn(v);
        for (int i = lo; i < hi; ++i) {
            smoothColumn(i + P);

            // Along the row, through a copy wrapped by P pixels on each side.
            const BYTE* row = p[i];
            std::memcpy(s.pp + P, row, C_);
            for (int j = 1; j <= P; ++j) {
                s.pp[P - j] = row[Mod(-j, C)];
                s.pp[P + C - 1 + j] = row[Mod(C - 1 + j, C)];
            }
            for (int k2 = 1; k2 <= P; ++k2) {
                plus[k2] = s.pp + P + k2;
                minus[k2] = s.pp + P - k2;
            }
            double* x = s.xpad + P;
            k.smooth(s.pp + P, plus, minus, taps, x, 0, C);
            for (int j = 1; j <= P; ++j) {
                x[-j] = x[Mod(-j, C)];
                x[C - 1 + j] = x[Mod(C - 1 + j, C)];
            }
            float* gx = s.gx + static_cast<std::size_t>(i % 3) * C_;
            float* gy = s.gy + static_cast<std::size_t>(i % 3) * C_;
            float* norm = s.norm + static_cast<std::size_t>(i % 3) * C_;
            for (int k2 = 1; k2 <= P; ++k2) {
                fa[k2] = s.xpad + P - k2;
                fb[k2] = s.xpad + P + k2;
                ya[k2] = yRow(i - k2);
                yb[k2] = yRow(i + k2);
            }
            // Rows beyond the band are only needed for their neighbours' suppression, and the
            // suppression gives the magnitudes of the inner rows but for their end columns.
            const bool own = i >= b0 && i < b1;
            const bool inner = i >= 1 && i <= R - 2;
            k.rowGradient(fa, fb, ya, yb, taps, gx, gy, norm, own && !inner ? mag[i] : nullptr, 0, C);
            if (own && inner) {
                GradientPlain(gx, gy, norm, mag[i], 0, 1);
                GradientPlain(gx, gy, norm, mag[i], C - 1, C);
            }
            // The outer rows keep these magnitudes; the others are final once suppressed.
            if (own && (i == 0 || i == R - 1))
                Count(s, i);

            const int r = i - 1;
            if (r >= b0 && r < b1 && r >= 1 && r <= R - 2) {
                const std::size_t at = static_cast<std::size_t>(r % 3) * C_;
                k.suppress(s.gx + at, s.gy + at, s.norm + static_cast<std::size_t>((r - 1) % 3) * C_, s.norm + at,
                           s.norm + static_cast<std::size_t>((r + 1) % 3) * C_, mag[r], dir[r], 1, C - 1,
                           &s.maxima);
                Count(s, r);
            }
        }
    }
};

} // namespace

CCanny::CCanny(const CCanny& prototype)
    : CEdgeDetector(), m_fSigma(prototype.m_fSigma), m_nLow(prototype.m_nLow), m_nHigh(prototype.m_nHigh)
{
}

CCanny::~CCanny()
{
    m_magnitude.Free();
    m_direction.Free();
}

int CCanny::MakeMasks(float fSigma, float G[MASK_TAPS], float D[MASK_TAPS])
{
    const double sigma = fSigma;
    for (int i = 0; i < MASK_TAPS; ++i) {
        const double v = MeanGauss(i, sigma);
        G[i] = static_cast<float>(v);
        // A NaN (sigma 0) stops the loop too.
        if (!(v >= 0.005))
            return i;
        D[i] = static_cast<float>(DGauss(i, sigma));
    }
    return MASK_TAPS;
}

int CCanny::GradientDirection(float gy, float gx)
{
#ifdef ZOLV_CANNY_X86
    // The detector only asks for gradients of at least 0.01; the library answers for lengths
    // where the float series would lose its precision or overflow.
    const float big = std::max(std::fabs(gx), std::fabs(gy));
    if (__builtin_cpu_supports("avx2") && big >= 0x1p-60f && big <= 0x1p60f)
        return GradientDirectionAvx2(gy, gx);
#endif
    return static_cast<std::int8_t>(DirectionCodeExact(gy, gx));
}

void CCanny::GetDescription(QString& text) const
{
    text = QString::asprintf("Thresh. bajo: %d, thresh. alto: %d, sigma: %g", m_nLow, m_nHigh,
                             static_cast<double>(m_fSigma));
}

bool CCanny::Detect(CPixelMatrix& picture)
{
    const int R = picture.m_nRows;
    const int C = picture.m_nWidth;
    m_nRows = R;
    m_nCols = C;
    if (!m_magnitude.Create(R, C) || !m_direction.Create(R, C)) {
        m_magnitude.Free();
        m_direction.Free();
        return false;
    }

    Progress(0, "Detector de contorno Canny");

    float G[MASK_TAPS] = {};
    float D[MASK_TAPS] = {};
    GradientPass pass{picture.m_pRows, m_magnitude.m_pRows, m_direction.m_pRows, R, C, {}, PickKernels(m_bVector)};
    pass.taps.n = MakeMasks(m_fSigma, G, D);
    for (int i = 0; i < MASK_TAPS; ++i) {
        pass.taps.G[i] = G[i];
        pass.taps.D[i] = D[i];
    }
    const int W = pass.taps.n / 2;
    pass.W = W;
    pass.histogram = m_nHigh < m_nLow;

    if (Progress(20, "Suavizando con filtro gaussiano..."))
        return false;

    const long long pixels = static_cast<long long>(R) * C;
    int threads = m_nThreads > 0 ? m_nThreads : static_cast<int>(std::thread::hardware_concurrency());
    if (m_nThreads <= 0 && pixels < (1 << 16))
        threads = 1; // not worth a thread
    // A band's scratch takes up to 30 rows of floats: bands of at least 16 rows keep the whole of
    // it below the three float images the stages would otherwise need.
    const int parts = std::max(1, std::min({threads, R / 16, 256}));
    std::vector<BandScratch> scratch;
    try {
        scratch.resize(static_cast<std::size_t>(parts));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (BandScratch& s : scratch)
        if (!s.Allocate(C, std::max(0, pass.taps.n - 1)))
            return false;

    if (Progress(40, "Contorcionando en direcciones X e Y"))
        return false;
    ForBands(R, parts, [&](int b, int b0, int b1) { pass.Band(scratch[static_cast<std::size_t>(b)], b0, b1); });
    if (Progress(60, "Contorcionando con la derivada"))
        return false;
    if (Progress(75, "Suprimiendo no máximos..."))
        return false;
    if (Progress(85, "Umbralado hysteresis..."))
        return false;

    BYTE** p = picture.m_pRows;
    BYTE** mag = m_magnitude.m_pRows;
    picture.Fill(0);
    int lo = m_nLow;
    int hi = m_nHigh;
    if (hi < lo) {
        long long h[256] = {};
        long long total = 0;
        for (const BandScratch& s : scratch)
            for (int t = 0; t < 4; ++t)
                for (int v = 0; v < 256; ++v) {
                    h[v] += s.counts[t][v];
                    total += s.counts[t][v];
                }
        if (total == 0) {
            // No statistics: nothing counts as strong. The white frame covers the whole of
            // such a picture anyway.
            hi = lo = 256;
        } else {
            const long long target = static_cast<long long>(0.9 * std::max(R, C));
            int k = 255;
            long long count = h[255];
            while (count < target) {
                if (--k < 0)
                    break;
                count += h[k];
            }
            hi = k;
            int m = 0;
            while (h[m] == 0)
                ++m;
            lo = static_cast<int>((k + m) * 0.5);
        }
    }

    // One path from each strong pixel.
    const int start = std::max(hi, 0);
    if (start <= 255)
        for (int i0 = 0; i0 < R; ++i0) {
            const BYTE* mrow = mag[i0];
            for (int j0 = 0; j0 < C; ++j0) {
                if (start > 0 && (j0 = pass.k.findStrong(mrow, j0, C, start)) == C)
                    break;
                Trace(p, mag, R, C, lo, i0, j0);
            }
        }

    // Marks become black edges on white, then the frame: the right band is one column wider.
    const int right = std::max(0, C - W - 1);
    ForBands(R, parts, [&](int, int b0, int b1) {
        for (int i = b0; i < b1; ++i) {
            BYTE* row = p[i];
            if (i < W || i >= R - W) {
                std::memset(row, 255, static_cast<std::size_t>(C));
                continue;
            }
            pass.k.invert(row, C);
            std::memset(row, 255, static_cast<std::size_t>(std::min(W, C)));
            std::memset(row + right, 255, static_cast<std::size_t>(C - right));
        }
    });

    Progress(100, "Detección de contorno finalizada");
    return true;
}
