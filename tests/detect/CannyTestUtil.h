#pragma once
// Small helpers for the Canny tests: pictures as rows of bytes, drawn maps as text.

#include "image/CPixelMatrix.h"

#include <cstdint>
#include <string>
#include <vector>

using Rows = std::vector<std::vector<std::uint8_t>>;

inline void ToMatrix(const Rows& rows, CPixelMatrix& m)
{
    const int R = static_cast<int>(rows.size());
    const int C = R ? static_cast<int>(rows[0].size()) : 0;
    m.Create(R, C);
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j)
            m.m_pRows[i][j] = rows[i][j];
}

inline Rows FromMatrix(const CPixelMatrix& m)
{
    Rows rows(m.m_nRows, std::vector<std::uint8_t>(m.m_nWidth));
    for (int i = 0; i < m.m_nRows; ++i)
        for (int j = 0; j < m.m_nWidth; ++j)
            rows[i][j] = m.m_pRows[i][j];
    return rows;
}

// An edge map drawn as text, one string per row: '#' is an edge (0), '.' background (255).
inline std::vector<std::string> Drawn(const Rows& edges)
{
    std::vector<std::string> out;
    for (const auto& row : edges) {
        std::string s;
        for (std::uint8_t v : row)
            s += v == 0 ? '#' : v == 255 ? '.' : '?';
        out.push_back(s);
    }
    return out;
}

// A deterministic picture with real edges: a bright disc and a dark bar on a slanted ramp,
// with a little noise.
inline Rows ShapesPicture(int R, int C, unsigned seed = 1)
{
    Rows p(R, std::vector<std::uint8_t>(C));
    unsigned s = seed * 2654435761u + 12345u;
    for (int i = 0; i < R; ++i)
        for (int j = 0; j < C; ++j) {
            s = s * 1664525u + 1013904223u;
            int v = 40 + (i * 60) / (R ? R : 1) + (j * 30) / (C ? C : 1);
            const double di = i - R * 0.45, dj = j - C * 0.55;
            if (di * di + dj * dj < (R * R + C * C) * 0.04)
                v += 120;
            if (j > C / 6 && j < C / 3 && i > R / 5)
                v -= 35;
            v += static_cast<int>((s >> 24) % 9) - 4;
            p[i][j] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    return p;
}
