#include "detect/CCanny.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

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

// Float images of one run, released whatever way the run ends.
struct FloatImages {
    explicit FloatImages(CEdgeDetector& owner) : detector(owner) {}
    ~FloatImages()
    {
        for (float**& image : all)
            Release(image);
    }
    void Release(float**& image)
    {
        detector.FreeFloatImage(image);
        image = nullptr;
    }
    CEdgeDetector& detector;
    float** all[4] = {};
    float**& x = all[0];
    float**& y = all[1];
    float**& gx = all[2];
    float**& gy = all[3];
};

inline float Norm(float** gx, float** gy, int a, int b)
{
    const double x = gx[a][b];
    const double y = gy[a][b];
    return static_cast<float>(std::sqrt(x * x + y * y));
}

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
    // Pixels the suppression leaves alone would otherwise keep whatever the allocator gave.
    m_direction.Fill(0);

    Progress(0, "Detector de contorno Canny");

    float G[MASK_TAPS] = {};
    float D[MASK_TAPS] = {};
    const int n = MakeMasks(m_fSigma, G, D);
    const int W = n / 2;

    if (Progress(20, "Suavizando con filtro gaussiano..."))
        return false;

    FloatImages f(*this);
    BYTE** p = picture.m_pRows;
    try {
        f.x = AllocFloatImage();
        f.y = AllocFloatImage();
        if (Progress(40, "Contorcionando en direcciones X e Y"))
            return false;
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j) {
                double x = static_cast<double>(G[0]) * p[i][j];
                double y = x;
                for (int k = 1; k < n; ++k) {
                    x += static_cast<double>(G[k]) * (p[i][Mod(j - k, C)] + p[i][Mod(j + k, C)]);
                    y += static_cast<double>(G[k]) * (p[Mod(i + k, R)][j] + p[Mod(i - k, R)][j]);
                }
                f.x[i][j] = static_cast<float>(x);
                f.y[i][j] = static_cast<float>(y);
            }
        if (Progress(60, "Contorcionando con la derivada"))
            return false;
        f.gx = AllocFloatImage();
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j) {
                double s = 0;
                for (int k = 1; k < n; ++k)
                    s += static_cast<double>(D[k])
                        * (static_cast<double>(f.x[i][Mod(j - k, C)]) - f.x[i][Mod(j + k, C)]);
                f.gx[i][j] = static_cast<float>(s);
            }
        f.Release(f.x);
        f.gy = AllocFloatImage();
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j) {
                double s = 0;
                for (int k = 1; k < n; ++k)
                    s += static_cast<double>(D[k])
                        * (static_cast<double>(f.y[Mod(i - k, R)][j]) - f.y[Mod(i + k, R)][j]);
                f.gy[i][j] = static_cast<float>(s);
            }
        f.Release(f.y);
    } catch (const std::bad_alloc&) {
        return false;
    }

    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) {
            const double gx = f.gx[i][j];
            const double gy = f.gy[i][j];
            const double m = std::trunc(20 * std::sqrt(gx * gx + gy * gy));
            m_magnitude.m_pRows[i][j] = static_cast<BYTE>(std::min(255.0, m));
        }

    if (Progress(75, "Suprimiendo no máximos..."))
        return false;

    for (int i = 1; i < R - 1; ++i)
        for (int j = 1; j < C - 1; ++j) {
            m_magnitude.m_pRows[i][j] = 0;
            const double gx = f.gx[i][j];
            const double gy = f.gy[i][j];
            if (std::fabs(gx) < 0.01 && std::fabs(gy) < 0.01)
                continue;
            const float g = static_cast<float>(std::sqrt(gx * gx + gy * gy));
            float t, g1, g2, g3, g4;
            if (std::fabs(gy) > std::fabs(gx)) {
                t = static_cast<float>(std::fabs(gx) / std::fabs(gy));
                g2 = Norm(f.gx, f.gy, i - 1, j);
                g4 = Norm(f.gx, f.gy, i + 1, j);
                if (gx * gy > 0) {
                    g1 = Norm(f.gx, f.gy, i - 1, j - 1);
                    g3 = Norm(f.gx, f.gy, i + 1, j + 1);
                } else {
                    g1 = Norm(f.gx, f.gy, i - 1, j + 1);
                    g3 = Norm(f.gx, f.gy, i + 1, j - 1);
                }
            } else {
                t = static_cast<float>(std::fabs(gy) / std::fabs(gx));
                g2 = Norm(f.gx, f.gy, i, j + 1);
                g4 = Norm(f.gx, f.gy, i, j - 1);
                if (gx * gy > 0) {
                    g1 = Norm(f.gx, f.gy, i + 1, j + 1);
                    g3 = Norm(f.gx, f.gy, i - 1, j - 1);
                } else {
                    g1 = Norm(f.gx, f.gy, i - 1, j + 1);
                    g3 = Norm(f.gx, f.gy, i + 1, j - 1);
                }
            }
            const double td = t;
            if (g > td * g1 + (1 - td) * g2 && g > td * g3 + (1 - td) * g4) {
                const double g20 = 20.0 * g;
                m_magnitude.m_pRows[i][j] = g20 > 255 ? 255 : static_cast<BYTE>(std::trunc(g20));
                m_direction.m_pRows[i][j] = static_cast<BYTE>(static_cast<std::int8_t>(std::trunc(40 * std::atan2(gy, gx))));
            } else {
                m_direction.m_pRows[i][j] = 0;
            }
        }
    f.Release(f.gx);
    f.Release(f.gy);

    if (Progress(85, "Umbralado hysteresis..."))
        return false;

    picture.Fill(0);
    int lo = m_nLow;
    int hi = m_nHigh;
    if (hi < lo) {
        long long h[256] = {};
        bool any = false;
        for (int i = W; i < R - W; ++i)
            for (int j = W; j < C - W; ++j) {
                ++h[m_magnitude.m_pRows[i][j]];
                any = true;
            }
        if (!any) {
            // No statistics: nothing is strong. The white frame covers such a picture anyway.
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

    static const int kDi[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static const int kDj[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    BYTE** mag = m_magnitude.m_pRows;
    for (int i0 = 0; i0 < R; ++i0)
        for (int j0 = 0; j0 < C; ++j0) {
            if (mag[i0][j0] < hi)
                continue;
            int i = i0, j = j0;
            while (p[i][j] == 0) {
                p[i][j] = 255;
                int d = 0;
                for (; d < 8; ++d) {
                    const int a = i + kDi[d], b = j + kDj[d];
                    if (a >= 0 && a < R && b >= 0 && b < C && mag[a][b] >= lo && p[a][b] == 0)
                        break;
                }
                if (d == 8)
                    break;
                i += kDi[d];
                j += kDj[d];
            }
        }
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j)
            p[i][j] = p[i][j] == 0 ? 255 : 0;

    for (int i = 0; i < R; ++i) {
        const bool band = i < W || i >= R - W;
        for (int j = 0; j < C; ++j)
            if (band || j < W || j >= C - W - 1)
                p[i][j] = 255;
    }

    Progress(100, "Detección de contorno finalizada");
    return true;
}
