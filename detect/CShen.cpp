#include "detect/CShen.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <thread>
#include <vector>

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
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(parts - 1));
    auto bound = [&](int k) { return static_cast<int>(static_cast<std::int64_t>(n) * k / parts); };
    try {
        for (int k = 1; k < parts; ++k)
            pool.emplace_back(fn, bound(k), bound(k + 1));
    } catch (...) {
        // No thread to be had: do the slices that did not start here instead.
        const int started = static_cast<int>(pool.size());
        for (int k = started + 1; k < parts; ++k)
            fn(bound(k), bound(k + 1));
    }
    fn(0, bound(1));
    for (std::thread& t : pool)
        t.join();
}

// Float images are released on every way out of a run.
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

// Along the columns c0..c1-1 of F into S. The anti-causal part is kept in S itself: S[r] is
// written only after its B[r] has been read, and B[r + 1] is read before S[r + 1] is written.
void IsefColumns(const Isef& k, float** F, float** S, int rows, int c0, int c1, std::vector<float>& a)
{
    const double b = k.b, b1 = k.b1, b2 = k.b2;
    const int n = c1 - c0;
    {
        const float* f = F[rows - 1] + c0;
        float* s = S[rows - 1] + c0;
        for (int c = 0; c < n; ++c)
            s[c] = static_cast<float>(b2 * static_cast<double>(f[c]));
    }
    for (int r = rows - 2; r >= 0; --r) {
        const float* f = F[r] + c0;
        const float* next = S[r + 1] + c0;
        float* s = S[r] + c0;
        for (int c = 0; c < n; ++c)
            s[c] = static_cast<float>(b2 * static_cast<double>(f[c]) + b * static_cast<double>(next[c]));
    }
    a.resize(static_cast<std::size_t>(n));
    float* ap = a.data();
    {
        const float* f = F[0] + c0;
        for (int c = 0; c < n; ++c)
            ap[c] = static_cast<float>(b1 * static_cast<double>(f[c]));
    }
    for (int r = 0;; ++r) {
        float* s = S[r] + c0;
        if (r == rows - 1) {
            for (int c = 0; c < n; ++c)
                s[c] = ap[c];
            break;
        }
        const float* next = S[r + 1] + c0;
        for (int c = 0; c < n; ++c)
            s[c] = static_cast<float>(static_cast<double>(ap[c]) + static_cast<double>(next[c]));
        const float* f = F[r + 1] + c0;
        for (int c = 0; c < n; ++c)
            ap[c] = static_cast<float>(b1 * static_cast<double>(f[c]) + b * static_cast<double>(ap[c]));
    }
}

// Along the rows r0..r1-1 of S, in place. A few rows go side by side so that their
// recursions, each a chain of dependent operations, overlap.
void IsefRows(const Isef& k, float** S, int r0, int r1, int cols, std::vector<float>& tmp)
{
    constexpr int LANES = 8;
    const double b = k.b, b1 = k.b1, b2 = k.b2;
    tmp.resize(static_cast<std::size_t>(cols) * LANES);
    for (int r = r0; r < r1; r += LANES) {
        const int m = std::min(LANES, r1 - r);
        float* s[LANES];
        float* t[LANES];
        for (int q = 0; q < LANES; ++q) {
            s[q] = S[r + std::min(q, m - 1)];
            t[q] = tmp.data() + static_cast<std::size_t>(q) * cols;
        }
        // Rows beyond m repeat the last one; their results are the same values written twice.
        double bv[LANES];
        for (int q = 0; q < LANES; ++q) {
            t[q][cols - 1] = static_cast<float>(b2 * static_cast<double>(s[q][cols - 1]));
            bv[q] = t[q][cols - 1];
        }
        for (int c = cols - 2; c >= 0; --c)
            for (int q = 0; q < LANES; ++q) {
                const float v = static_cast<float>(b2 * static_cast<double>(s[q][c]) + b * bv[q]);
                t[q][c] = v;
                bv[q] = v;
            }
        double av[LANES];
        float out[LANES];
        for (int q = 0; q < LANES; ++q)
            av[q] = static_cast<float>(b1 * static_cast<double>(s[q][0]));
        for (int c = 0; c < cols - 1; ++c) {
            for (int q = 0; q < LANES; ++q)
                out[q] = static_cast<float>(av[q] + static_cast<double>(t[q][c + 1]));
            for (int q = 0; q < LANES; ++q)
                av[q] = static_cast<float>(b1 * static_cast<double>(s[q][c + 1]) + b * av[q]);
            for (int q = 0; q < LANES; ++q)
                s[q][c] = out[q];
        }
        for (int q = 0; q < LANES; ++q)
            s[q][cols - 1] = static_cast<float>(av[q]);
    }
}

struct Geometry {
    int rows, cols;             // enlarged image
    int i0, i1, j0, j1;         // inner region, inclusive
};

bool IsCandidate(BYTE** L, float** S, int i, int j)
{
    if (L[i][j] != 1)
        return false;
    if (L[i + 1][j] == 0)
        return static_cast<double>(S[i + 1][j]) - static_cast<double>(S[i - 1][j]) > 0;
    if (L[i][j + 1] == 0)
        return static_cast<double>(S[i][j + 1]) - static_cast<double>(S[i][j - 1]) > 0;
    if (L[i - 1][j] == 0)
        return static_cast<double>(S[i + 1][j]) - static_cast<double>(S[i - 1][j]) < 0;
    if (L[i][j - 1] == 0)
        return static_cast<double>(S[i][j + 1]) - static_cast<double>(S[i][j - 1]) < 0;
    return false;
}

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

void GradientRows(BYTE** L, float** S, float** F, const Geometry& g, int window, int r0, int r1)
{
    // Beyond any image side the window is the whole image; keeps i + h from overflowing.
    const int h = window < 0 ? -1 : std::min(window / 2, g.rows + g.cols);
    for (int i = r0; i < r1; ++i) {
        float* f = F[i];
        if (i < g.i0 || i > g.i1) {
            std::fill(f, f + g.cols, 0.0f);
            continue;
        }
        std::fill(f, f + g.j0, 0.0f);
        std::fill(f + g.j1 + 1, f + g.cols, 0.0f);
        for (int j = g.j0; j <= g.j1; ++j) {
            float v = 0.0f;
            if (h >= 0 && IsCandidate(L, S, i, j))
                v = h <= SAFE_HALF_WINDOW ? WindowGradient(L, S, i, j, h) : ClippedWindowGradient(L, S, g, i, j, h);
            f[j] = v;
        }
    }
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

struct Frame {
    int i, j;
    std::uint8_t next;
    bool marked; // one of its neighbour walks marked a pixel
};

} // namespace

void CShen::GetDescription(QString& text) const
{
    text = QString::asprintf("Thresh. bajo: %d, thresh. alto: %d", TruncToInt(m_dLow), TruncToInt(m_dHigh));
}

bool CShen::Detect(CPixelMatrix& picture)
{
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
            for (int j = 0; j < cols; ++j)
                dst[j] = src[wrapCol[static_cast<std::size_t>(j)]];
        }
    });
    if (Progress(15, "Comenzando la detección..."))
        return false;

    const Geometry g{rows, cols, INNER, rows - 1 - INNER, INNER, cols - 1 - INNER};
    CPixelMatrix L;
    FloatImage F(*this), S(*this);
    try {
        if (!L.Create(rows, cols))
            return false;
        F.Allocate();
        ParallelFor(rows, threads, 64, [&](int r0, int r1) {
            for (int i = r0; i < r1; ++i) {
                const BYTE* in = m_input.m_pRows[i];
                float* f = F[i];
                for (int j = 0; j < cols; ++j)
                    f[j] = in[j];
            }
        });
        if (Progress(20, "Calculando ISEF..."))
            return false;

        S.Allocate();
        const Isef isef = MakeIsef(m_dSmoothing);
        ParallelFor(cols, threads, 256, [&](int c0, int c1) {
            std::vector<float> a;
            // Narrow strips keep the running row in cache while the rows stream past.
            constexpr int STRIP = 1024;
            for (int c = c0; c < c1; c += STRIP)
                IsefColumns(isef, F.rows, S.rows, rows, c, std::min(c1, c + STRIP), a);
        });
        ParallelFor(rows, threads, 64, [&](int r0, int r1) {
            std::vector<float> tmp;
            IsefRows(isef, S.rows, r0, r1, cols, tmp);
        });
        if (Progress(60, "Calculando binivel..."))
            return false;

        ParallelFor(rows, threads, 64, [&](int r0, int r1) {
            for (int i = r0; i < r1; ++i) {
                BYTE* l = L.m_pRows[i];
                std::fill(l, l + cols, BYTE(0));
                if (i < g.i0 || i > g.i1)
                    continue;
                const float* s = S[i];
                const float* f = F[i];
                for (int j = g.j0; j <= g.j1; ++j)
                    l[j] = static_cast<double>(s[j]) - static_cast<double>(f[j]) > 0 ? 1 : 0;
            }
        });
        if (Progress(70, "Localizando cruce cero..."))
            return false;

        ParallelFor(rows, threads, 16, [&](int r0, int r1) {
            GradientRows(L.m_pRows, S.rows, F.rows, g, m_nWindow, r0, r1);
        });
        S.Release();
        if (Progress(90, "Thresholding..."))
            return false;

        m_ppGradient = F.rows;
        Threshold(threads);
        m_ppGradient = nullptr;
    } catch (const std::bad_alloc&) {
        m_ppGradient = nullptr;
        return false;
    }
    F.Release();
    L.Free();

    for (int i = 0; i < R; ++i) {
        BYTE* out = picture.m_pRows[i];
        const BYTE* e = m_edges.m_pRows[i + MARGIN] + MARGIN;
        out[0] = 255;
        for (int j = 1; j < C; ++j)
            out[j] = e[j];
    }
    std::fill(picture.m_pRows[R - 1], picture.m_pRows[R - 1] + C, BYTE(255));
    return !Progress(100, "Contorno detectado");
}

void CShen::Threshold(int threads)
{
    float** F = m_ppGradient;
    const int rows = m_nRows, cols = m_nCols;
    const int i0 = INNER, i1 = rows - 1 - INNER, j0 = INNER, j1 = cols - 1 - INNER;

    double vmin = std::fabs(F[20][20]), vmax = vmin;
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const double x = F[i][j];
            if (x < vmin)
                vmin = x;
            if (x > vmax)
                vmax = x;
        }
    const double scale = 256.0 / (vmax - vmin + 1.0);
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
    const std::int64_t target = TruncToInt64(static_cast<double>(cols) * m_dRatio * static_cast<double>(rows));
    int k = 255;
    std::int64_t count = hist[255];
    while (count < target) {
        --k;
        if (k < 0)
            break;
        count += hist[static_cast<std::size_t>(k)];
    }
    const double hi = static_cast<double>(k) / scale + vmin;
    const double lo = m_bHysteresis == 0 ? hi : hi * 0.5;

    m_edges.Fill(0);
    BYTE** E = m_edges.m_pRows;
    static constexpr int DI[8] = {0, 0, 1, 1, 1, -1, -1, -1};
    static constexpr int DJ[8] = {1, -1, 1, 0, -1, -1, 0, 1};
    const int thinning = m_nThinning;
    std::vector<Frame> stack;
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const double x = F[i][j];
            if (!(x > hi) || E[i][j] != 0 || x == 0)
                continue;
            E[i][j] = x > lo ? 1 : 255;
            stack.push_back({i, j, 0, false});
            while (!stack.empty()) {
                Frame& top = stack.back();
                if (top.next < 8) {
                    const int ni = top.i + DI[top.next], nj = top.j + DJ[top.next];
                    ++top.next;
                    if (ni < 0 || ni >= rows || nj < 0 || nj >= cols || E[ni][nj] != 0 || F[ni][nj] == 0)
                        continue;
                    const double y = F[ni][nj];
                    E[ni][nj] = y > lo ? 1 : 255;
                    top.marked = true;
                    stack.push_back({ni, nj, 0, false});
                    continue;
                }
                // The level of a pixel is its depth on the stack.
                const std::size_t level = stack.size() - 1;
                if (top.marked && level > 0 && thinning > 0 && level % static_cast<std::size_t>(thinning) != 0)
                    E[top.i][top.j] = 255;
                stack.pop_back();
            }
        }
    // Only the marks 1 are edges: weak and thinned pixels (255) and unvisited ones go white.
    for (int i = 0; i < rows; ++i) {
        BYTE* e = E[i];
        for (int j = 0; j < cols; ++j)
            e[j] = e[j] == 1 ? 0 : 255;
    }
}
