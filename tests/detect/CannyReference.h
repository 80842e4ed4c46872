/*
 * Computes the edge map of a picture in separate passes: build the taps, smooth along rows and
 * columns, differentiate, thin the magnitudes, choose thresholds, trace, then invert and frame.
 * Each pass reads the finished images of the one before, so their order matters. Intermediate
 * values are rounded to float at fixed points, and since tests compare the outcome byte for byte,
 * moving a rounding can change a result. Magnitude, direction and tap count are returned beside
 * the edges so that a difference can be placed.
 */
#pragma once
// A deliberately plain evaluation of the Canny detector, one pixel at a time with no shortcuts,
// that the detector's fast paths are held against.

#include <cmath>
#include <cstdint>
#include <vector>

// In edges 0 is an edge and 255 background. Direction holds a signed code in an unsigned byte, so
// -62 is stored as 194.
struct CannyReferenceResult {
    std::vector<std::vector<std::uint8_t>> edges, magnitude, direction;
    int taps = 0;
};

inline CannyReferenceResult CannyReference(const std::vector<std::vector<std::uint8_t>>& p, float fSigma,
                                           int low, int high)
{
    using Image = std::vector<std::vector<float>>;
    const int R = static_cast<int>(p.size());
    const int C = R ? static_cast<int>(p[0].size()) : 0;
    // The % operator keeps the sign of its left operand, so m is added and reduced again: -1 in 5
    // columns gives 4. It also holds when a mask is wider than the picture.
    auto mod = [](int a, int m) { return ((a % m) + m) % m; };
    const double s = fSigma;
    auto gauss = [&](double x) { return s == 0 ? 0.0 : std::exp(-x * x / (2 * s * s)); };

    float G[20] = {}, D[20] = {};
    int n = 20;
    for (int i = 0; i < 20; ++i) {
        const float a = static_cast<float>(gauss(i - 0.5));
        const float b = static_cast<float>(gauss(i + 0.5) + a);
        const double v = (gauss(i) + b) * static_cast<double>(0.33333334f) / (s * s * static_cast<double>(6.2831855f));
        G[i] = static_cast<float>(v);
        // Written as a negation so that NaN stops the loop too: sigma 0 makes v 0 / 0 and leaves n
        // at 0. G[i] is stored before the test, so the value that stopped the loop stays readable.
        if (!(v >= 0.005)) {
            n = i;
            break;
        }
        D[i] = static_cast<float>(-(gauss(i) * (i / (s * s))));
    }
    const int W = n / 2;

    Image X(R, std::vector<float>(C)), Y = X, Gx = X, Gy = X;
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) {
            // With n at 0 this still multiplies by G[0], but the derivative loops below then have
            // no taps, so nothing from X or Y reaches the gradients.
            double x = G[0] * static_cast<double>(p[i][j]), y = x;
            for (int k = 1; k < n; ++k) {
                x += G[k] * static_cast<double>(p[i][mod(j - k, C)] + p[i][mod(j + k, C)]);
                y += G[k] * static_cast<double>(p[mod(i + k, R)][j] + p[mod(i - k, R)][j]);
            }
            X[i][j] = static_cast<float>(x);
            Y[i][j] = static_cast<float>(y);
        }
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) {
            double gx = 0, gy = 0;
            for (int k = 1; k < n; ++k) {
                // The taps of D are negative, so left minus right gives a positive gx where
                // brightness rises with j.
                gx += D[k] * (static_cast<double>(X[i][mod(j - k, C)]) - static_cast<double>(X[i][mod(j + k, C)]));
                gy += D[k] * (static_cast<double>(Y[mod(i - k, R)][j]) - static_cast<double>(Y[mod(i + k, R)][j]));
            }
            Gx[i][j] = static_cast<float>(gx);
            Gy[i][j] = static_cast<float>(gy);
        }

    CannyReferenceResult out;
    out.taps = n;
    auto& mag = out.magnitude;
    auto& dir = out.direction;
    mag.assign(R, std::vector<std::uint8_t>(C));
    dir.assign(R, std::vector<std::uint8_t>(C, 0));
    auto N = [&](int a, int b) {
        return static_cast<float>(std::sqrt(static_cast<double>(Gx[a][b]) * Gx[a][b] + static_cast<double>(Gy[a][b]) * Gy[a][b]));
    };
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) {
            // Scaled by 20 and capped: a length of 3.1 gives 62, and 12.75 or more gives 255.
            const double v = std::trunc(20 * std::sqrt(static_cast<double>(Gx[i][j]) * Gx[i][j] + static_cast<double>(Gy[i][j]) * Gy[i][j]));
            mag[i][j] = static_cast<std::uint8_t>(v < 255 ? v : 255);
        }
    // The outermost rows and columns lack a full set of neighbours, so they keep the unthinned
    // magnitude and direction 0.
    for (int i = 1; i < R - 1; ++i)
        for (int j = 1; j < C - 1; ++j) {
            mag[i][j] = 0;
            const double gx = Gx[i][j], gy = Gy[i][j];
            if (std::fabs(gx) < 0.01 && std::fabs(gy) < 0.01)
                continue;
            const float g = static_cast<float>(std::sqrt(gx * gx + gy * gy));
            float t, g1, g2, g3, g4;
            // The gradient line passes between two neighbours on each side, and t weights the
            // diagonal one. With gx 1 and gy 2, t is 0.5 and the pixel is held against the mean of
            // up and up-left, then of down and down-right.
            if (std::fabs(gy) > std::fabs(gx)) {
                t = static_cast<float>(std::fabs(gx) / std::fabs(gy));
                g2 = N(i - 1, j);
                g4 = N(i + 1, j);
                g1 = gx * gy > 0 ? N(i - 1, j - 1) : N(i - 1, j + 1);
                g3 = gx * gy > 0 ? N(i + 1, j + 1) : N(i + 1, j - 1);
            } else {
                // Here gx is at least 0.01 in size, since otherwise both would have been skipped
                // above, so the division never meets zero.
                t = static_cast<float>(std::fabs(gy) / std::fabs(gx));
                g2 = N(i, j + 1);
                g4 = N(i, j - 1);
                g1 = gx * gy > 0 ? N(i + 1, j + 1) : N(i - 1, j + 1);
                g3 = gx * gy > 0 ? N(i - 1, j - 1) : N(i + 1, j - 1);
            }
            const double td = t;
            // Strictly greater on both sides, so a tie removes the pixel.
            if (g > td * g1 + (1 - td) * g2 && g > td * g3 + (1 - td) * g4) {
                mag[i][j] = 20.0 * g > 255 ? 255 : static_cast<std::uint8_t>(std::trunc(20.0 * g));
                dir[i][j] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::trunc(40 * std::atan2(gy, gx))));
            } else {
                dir[i][j] = 0;
            }
        }

    int lo = low, hi = high;
    // A high threshold below the low one asks for an estimate from the histogram of the thinned
    // magnitudes, leaving out W pixels on each side.
    if (hi < lo) {
        std::vector<long long> h(256, 0);
        long long total = 0;
        for (int i = W; i < R - W; ++i)
            for (int j = W; j < C - W; ++j) {
                ++h[mag[i][j]];
                ++total;
            }
        if (total == 0) {
            // No byte reaches 256, so no trace starts.
            lo = hi = 256;
        } else {
            const long long target = static_cast<long long>(0.9 * (R > C ? R : C));
            int k = 255;
            long long count = h[255];
            while (count < target) {
                k = k - 1;
                // Too few interior pixels end the search at -1, and then every pixel starts a
                // trace. A 3 by 3 picture at sigma 1 has one interior pixel against a target of 2.
                if (k < 0)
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

    auto& e = out.edges;
    e.assign(R, std::vector<std::uint8_t>(C, 0));
    const int di[8] = {-1, -1, -1, 0, 0, 1, 1, 1}, dj[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    for (int i0 = 0; i0 < R; ++i0)
        for (int j0 = 0; j0 < C; ++j0) {
            if (mag[i0][j0] < hi)
                continue;
            int i = i0, j = j0;
            // Follows one path: it steps to the first untraced neighbour of at least lo, in the
            // order of di and dj, and never returns to a fork. Marks stay between starts, so the
            // scan order of the starts also shapes the result.
            for (;;) {
                if (e[i][j] != 0)
                    break;
                e[i][j] = 255;
                bool moved = false;
                for (int d = 0; d < 8 && !moved; ++d) {
                    const int a = i + di[d], b = j + dj[d];
                    if (a >= 0 && a < R && b >= 0 && b < C && mag[a][b] >= lo && e[a][b] == 0) {
                        i = a;
                        j = b;
                        moved = true;
                    }
                }
                if (!moved)
                    break;
            }
        }
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) {
            e[i][j] = e[i][j] == 0 ? 255 : 0;
            // The right side loses one column more than the left: with 12 columns and W 1, column
            // 0 and columns 10 and 11 turn white.
            if (i < W || i >= R - W || j < W || j >= C - W - 1)
                e[i][j] = 255;
        }
    return out;
}
