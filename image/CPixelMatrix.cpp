/*
 * Keeps a grey picture as a table of row pointers with a separate byte block for each row. Create
 * leaves either a complete matrix or an empty one with null rows and zero sizes, and memory
 * requests go through the hook first. New pixels are uninitialised until Fill or the caller writes
 * them.
 */
#include "image/CPixelMatrix.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {
std::atomic<CPixelMatrix::AllocHook> g_allocHook{nullptr};

BYTE* AllocBytes(std::size_t n)
{
    return CPixelMatrix::AllocAllowed(n) ? new (std::nothrow) BYTE[n] : nullptr;
}
} // namespace

CPixelMatrix::AllocHook CPixelMatrix::SetAllocHook(AllocHook hook) { return g_allocHook.exchange(hook); }

bool CPixelMatrix::AllocAllowed(std::size_t bytes)
{
    const AllocHook hook = g_allocHook.load(std::memory_order_relaxed);
    return !hook || hook(bytes);
}

// A constructor cannot return Create's result, so failure shows only as a null m_pRows.
CPixelMatrix::CPixelMatrix(int n, int w) { Create(n, w); }

CPixelMatrix::~CPixelMatrix() { Free(); }

bool CPixelMatrix::Create(int n, int w)
{
    // The old picture goes before the arguments are checked, so even a refused Create empties the
    // matrix.
    if (m_pRows)
        Free();
    if (n < 0 || w < 0)
        return false;
    const auto rows = static_cast<std::size_t>(n);
    m_pRows = AllocAllowed(rows * sizeof(BYTE*)) ? new (std::nothrow) BYTE*[rows] : nullptr;
    if (!m_pRows)
        return false;
    m_nRows = n;
    for (int r = 0; r < n; ++r) {
        m_pRows[r] = AllocBytes(static_cast<std::size_t>(w));
        if (!m_pRows[r]) {
            for (int k = 0; k < r; ++k)
                delete[] m_pRows[k];
            delete[] m_pRows;
            m_pRows = nullptr;
            m_nRows = 0;
            return false;
        }
    }
    m_nWidth = w;
    return true;
}

void CPixelMatrix::Free()
{
    if (!m_pRows)
        return;
    for (int r = 0; r < m_nRows; ++r)
        delete[] m_pRows[r];
    delete[] m_pRows;
    m_pRows = nullptr;
    m_nRows = 0;
    m_nWidth = 0;
}

void CPixelMatrix::Fill(BYTE v)
{
    for (int r = 0; r < m_nRows; ++r)
        std::memset(m_pRows[r], v, static_cast<std::size_t>(m_nWidth));
}
