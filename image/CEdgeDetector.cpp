/*
 * Lends zeroed float working images that come whole or not at all, and passes progress out and
 * stop answers back. FreeFloatImage counts rows by m_nRows, so that field must not change between
 * allocating an image and freeing it.
 */
#include "image/CEdgeDetector.h"

#include <cstdlib>
#include <new>

namespace {
void* Calloc(std::size_t n, std::size_t size)
{
    // calloc may return null for zero bytes, which callers would take for lack of memory, so an
    // empty request asks for one element.
    n = n > 0 ? n : 1;
    return CPixelMatrix::AllocAllowed(n * size) ? std::calloc(n, size) : nullptr;
}
} // namespace

float** CEdgeDetector::AllocFloatImage()
{
    auto** image = static_cast<float**>(Calloc(static_cast<std::size_t>(m_nRows > 0 ? m_nRows : 0), sizeof(float*)));
    if (!image)
        throw std::bad_alloc();
    for (int r = 0; r < m_nRows; ++r) {
        image[r] = static_cast<float*>(Calloc(static_cast<std::size_t>(m_nCols > 0 ? m_nCols : 0), sizeof(float)));
        if (!image[r]) {
            // Leave nothing behind: the caller only ever sees a whole image or the exception.
            for (int k = 0; k < r; ++k)
                std::free(image[k]);
            std::free(image);
            throw std::bad_alloc();
        }
    }
    return image;
}

void CEdgeDetector::FreeFloatImage(float** image)
{
    if (!image)
        return;
    for (int r = 0; r < m_nRows; ++r)
        std::free(image[r]);
    std::free(image);
}

bool CEdgeDetector::Progress(int percent, const char* stage) const
{
    // A nonzero answer from the window means stop; without one, the stop flag decides.
    const bool stop = (!m_hWndProgress.IsNull()
                          && m_hWndProgress.Send(WM_RECOG_PROGRESS, static_cast<WPARAM>(percent),
                                                 reinterpret_cast<LPARAM>(stage)) != 0)
        || StopRequested();
    if (stop)
        m_bStopAnswered.store(true, std::memory_order_relaxed);
    return stop;
}
