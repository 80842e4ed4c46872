/*
 * Computes an edge map for tests to compare pixel by pixel with a detector's output. Detect pads
 * the picture with 27 wrapped pixels on each side and runs the steps on one Run object, whose
 * images they share: isef smooths F into S, L marks where S exceeds F, candidate and gradient turn
 * L and S into edge strengths, estimate sets the thresholds and walk traces the edges. The order
 * is fixed, because F holds the picture until L is built and the strengths afterwards.
 */
#pragma once
// A deliberately plain Shen-Castan run, written line by line from the description of the
// detector and sharing no code with it: whole A and B images, a recursive walk, no threads.
// Only for small pictures (the walk recurses as deep as its path is long).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace shenref {

struct Params {
    double smoothing = 0.035;
    double ratio = 0.99;
    int window = 7;
    int hysteresis = 1;
    int thinning = 1;
};

using Bytes = std::vector<std::vector<std::uint8_t>>;
using Floats = std::vector<std::vector<float>>;

inline int mod(int a, int m)
{
    // In C++ the remainder of a negative number is not positive, hence the second step: for a =
    // -27 and m = 20 it is -7, then 13.
    return ((a % m) + m) % m;
}

struct Run {
    int R, C, Rp, Cp;
    Params p;
    Bytes input, L, edges;
    Floats F, S;
    double hi = 0, lo = 0;

    // The picture fills rows 27 to R + 26, so this covers it and two more pixels on each side.
    // Direct neighbours of an inner pixel therefore stay inside the padded image.
    bool inner(int i, int j) const { return i >= 25 && i <= R + 28 && j >= 25 && j <= C + 28; }

    void isef()
    {
        const double b = p.smoothing;
        // A pixel at distance k along the line weighs b1 * b^k, which sums to 1 on an endless
        // line. With b = 0.035, b1 is about 0.932 and b2 about 0.033.
        const float b1 = static_cast<float>((1 - b) / (1 + b));
        const float b2 = static_cast<float>(double(b1) * b);
        Floats A(Rp, std::vector<float>(Cp)), B = A;
        for (int c = 0; c < Cp; ++c) {
            A[0][c] = float(double(b1) * F[0][c]);
            for (int r = 1; r < Rp; ++r)
                A[r][c] = float(double(b1) * F[r][c] + b * A[r - 1][c]);
            B[Rp - 1][c] = float(double(b2) * F[Rp - 1][c]);
            for (int r = Rp - 2; r >= 0; --r)
                B[r][c] = float(double(b2) * F[r][c] + b * B[r + 1][c]);
            // B is read one row further down, so the pixel itself counts once, through A.
            for (int r = 0; r < Rp - 1; ++r)
                S[r][c] = float(double(A[r][c]) + double(B[r + 1][c]));
            S[Rp - 1][c] = A[Rp - 1][c];
        }
        // The row pass smooths the result of the column pass. A and B of a row must be complete
        // before S is overwritten.
        for (int r = 0; r < Rp; ++r) {
            A[r][0] = float(double(b1) * S[r][0]);
            for (int c = 1; c < Cp; ++c)
                A[r][c] = float(double(b1) * S[r][c] + b * A[r][c - 1]);
            B[r][Cp - 1] = float(double(b2) * S[r][Cp - 1]);
            for (int c = Cp - 2; c >= 0; --c)
                B[r][c] = float(double(b2) * S[r][c] + b * B[r][c + 1]);
            for (int c = 0; c < Cp - 1; ++c)
                S[r][c] = float(double(A[r][c]) + double(B[r][c + 1]));
            S[r][Cp - 1] = A[r][Cp - 1];
        }
    }

    bool candidate(int i, int j) const
    {
        if (L[i][j] != 1)
            return false;
        // The first zero neighbour, in the order below, right, above, left, decides alone. S must
        // rise toward it, since L is 1 on the darker side.
        if (L[i + 1][j] == 0)
            return double(S[i + 1][j]) - S[i - 1][j] > 0;
        if (L[i][j + 1] == 0)
            return double(S[i][j + 1]) - S[i][j - 1] > 0;
        if (L[i - 1][j] == 0)
            return double(S[i + 1][j]) - S[i - 1][j] < 0;
        if (L[i][j - 1] == 0)
            return double(S[i][j + 1]) - S[i][j - 1] < 0;
        return false;
    }

    float gradient(int i, int j) const
    {
        // Tested before the division, because -1 / 2 is 0 and would pass as a one-pixel window.
        if (p.window < 0)
            return 0;
        const int h = p.window / 2;
        double on = 0, off = 0;
        long onN = 0, offN = 0;
        for (int ii = i - h; ii <= i + h; ++ii)
            for (int jj = j - h; jj <= j + h; ++jj) {
                if (ii < 0 || jj < 0 || ii >= Rp || jj >= Cp)
                    continue;
                if (L[ii][jj] != 0) {
                    on += S[ii][jj];
                    ++onN;
                } else {
                    off += S[ii][jj];
                    ++offN;
                }
            }
        // An empty group also has the sum 0, so this test avoids 0 / 0.
        const double onMean = on == 0 ? 0 : on / onN;
        const double offMean = off == 0 ? 0 : off / offN;
        return float(offMean - onMean);
    }

    bool walk(int i, int j, int v)
    {
        if (i < 0 || j < 0 || i >= Rp || j >= Cp || edges[i][j] != 0 || F[i][j] == 0)
            return false;
        // Marking before the recursion stops the walk from entering a pixel twice. Weak pixels get
        // 255 and are still walked through, so strong ones beyond them are reached.
        edges[i][j] = F[i][j] > lo ? 1 : 255;
        static const int di[8] = {0, 0, 1, 1, 1, -1, -1, -1};
        static const int dj[8] = {1, -1, 1, 0, -1, -1, 0, 1};
        bool any = false;
        for (int k = 0; k < 8; ++k)
            if (walk(i + di[k], j + dj[k], v + 1))
                any = true;
        // Only a pixel from which the walk went on can be erased, so the ends of a path stay. With
        // thinning 3, depths 1 and 2 go and 3 stays.
        if (any && v > 0 && p.thinning > 0 && v % p.thinning != 0)
            edges[i][j] = 255;
        return true;
    }

    void estimate()
    {
        // This pixel lies outside the inner area, where F is 0 by now, so the range includes 0.
        double vmin = std::fabs(F[20][20]), vmax = vmin;
        for (int i = 0; i < Rp; ++i)
            for (int j = 0; j < Cp; ++j)
                if (inner(i, j)) {
                    const double x = F[i][j];
                    if (x < vmin)
                        vmin = x;
                    if (x > vmax)
                        vmax = x;
                }
        // The + 1 keeps the divisor above zero and the largest index below 256: for strengths from
        // 0 to 127 the scale is 2 and 127 falls in bin 254.
        const double scale = 256 / (vmax - vmin + 1);
        std::vector<long> h(256, 0);
        for (int i = 0; i < Rp; ++i)
            for (int j = 0; j < Cp; ++j)
                if (inner(i, j))
                    h[int((F[i][j] - vmin) * scale)] += 1; // finite, well-scaled values only
        const long target = long(Cp * p.ratio * Rp);
        int k = 255;
        long count = h[255];
        while (count < target) {
            k = k - 1;
            // The target is a share of the whole padded area, while the histogram holds inner
            // pixels only. A 31x37 picture at ratio 0.99 has the target 7657 but 1435 counted
            // pixels, so k ends at -1 and hi lies one bin width below vmin.
            if (k < 0)
                break;
            count = count + h[k];
        }
        hi = k / scale + vmin;
        lo = hi * 0.5;
        if (p.hysteresis == 0)
            lo = hi;
    }
};

// The edge map of the picture (rows of bytes, 0 = edge, 255 = background).
inline Bytes Detect(const Bytes& pic, const Params& params)
{
    // The picture needs at least one row and one column: pic[0] is read, and mod divides by both
    // sizes.
    Run r;
    r.R = int(pic.size());
    r.C = int(pic[0].size());
    r.Rp = r.R + 54;
    r.Cp = r.C + 54;
    r.p = params;
    r.input.assign(r.Rp, std::vector<std::uint8_t>(r.Cp));
    for (int i = 0; i < r.Rp; ++i)
        for (int j = 0; j < r.Cp; ++j)
            r.input[i][j] = pic[mod(i - 27, r.R)][mod(j - 27, r.C)];
    r.F.assign(r.Rp, std::vector<float>(r.Cp));
    r.S = r.F;
    for (int i = 0; i < r.Rp; ++i)
        for (int j = 0; j < r.Cp; ++j)
            r.F[i][j] = r.input[i][j];
    r.isef();
    r.L.assign(r.Rp, std::vector<std::uint8_t>(r.Cp, 0));
    for (int i = 0; i < r.Rp; ++i)
        for (int j = 0; j < r.Cp; ++j)
            if (r.inner(i, j))
                r.L[i][j] = double(r.S[i][j]) - r.F[i][j] > 0 ? 1 : 0;
    for (int i = 0; i < r.Rp; ++i)
        for (int j = 0; j < r.Cp; ++j)
            r.F[i][j] = r.inner(i, j) && r.candidate(i, j) ? r.gradient(i, j) : 0.0f;
    r.estimate();
    r.edges.assign(r.Rp, std::vector<std::uint8_t>(r.Cp, 0));
    for (int i = 0; i < r.Rp; ++i)
        for (int j = 0; j < r.Cp; ++j)
            if (r.inner(i, j) && r.F[i][j] > r.hi)
                r.walk(i, j, 0);
    for (auto& row : r.edges)
        for (auto& e : row) {
            // Weak or thinned pixels join the unvisited ones here, so both end as 255 and only the
            // mark 1 becomes 0.
            if (e == 255)
                e = 0;
            e = e > 0 ? 0 : 255;
        }
    Bytes out = pic;
    for (int i = 0; i < r.R; ++i)
        for (int j = 1; j < r.C; ++j)
            out[i][j] = r.edges[i + 27][j + 27];
    for (int i = 0; i < r.R; ++i)
        out[i][0] = 255;
    for (int j = 0; j < r.C; ++j)
        out[r.R - 1][j] = 255;
    return out;
}

} // namespace shenref
