#pragma once
// An 8-bit grey picture as separate rows of bytes, row 0 at the top.

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;

class CPixelMatrix {
public:
    CPixelMatrix() = default;
    CPixelMatrix(int n, int w);
    virtual ~CPixelMatrix();
    CPixelMatrix(const CPixelMatrix&) = delete;
    CPixelMatrix& operator=(const CPixelMatrix&) = delete;

    bool Create(int n, int w);
    void Free();
    void Fill(BYTE v);
    bool InRange(int r, int c) const { return r >= 0 && r < m_nRows && c >= 0 && c < m_nWidth; }

    BYTE** m_pRows = nullptr;
    int m_nRows = 0;
    int m_nWidth = 0;

    // Lets tests run out of memory on purpose: the hook is asked before every allocation of a
    // matrix and of the detectors' working images, and answering false makes that one fail.
    // Set it only while no detection runs. Returns the previous hook.
    using AllocHook = bool (*)(std::size_t bytes);
    static AllocHook SetAllocHook(AllocHook hook);
    static bool AllocAllowed(std::size_t bytes);
};
