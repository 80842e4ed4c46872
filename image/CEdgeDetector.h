#pragma once
// The interface of the edge detectors: turns a pixel matrix, in place, into an edge map
// (0 = edge, 255 = background), reporting its stages to a progress window.

#include "image/CPixelMatrix.h"
#include "platform/core/WindowHandle.h"

#include <QString>

#include <atomic>

class CEdgeDetector {
public:
    CEdgeDetector() = default;
    virtual ~CEdgeDetector() = default;
    CEdgeDetector(const CEdgeDetector&) = delete;
    CEdgeDetector& operator=(const CEdgeDetector&) = delete;

    virtual const char* GetRuntimeClassName() const { return "CEdgeDetector"; }
    virtual bool Detect(CPixelMatrix& picture) = 0;
    virtual const char* GetName() const = 0;
    virtual void GetDescription(QString& text) const = 0;

    // m_nRows x m_nCols zeroed floats, rows allocated apart. Throws std::bad_alloc.
    float** AllocFloatImage();
    void FreeFloatImage(float** image);

    int m_nRows = 0;
    int m_nCols = 0;
    CWindowHandle m_hWndProgress;

    // Asks a run in progress to stop, from any thread: for a run that nobody waits for any more
    // (its window closed, or its Cancel pressed), so that a stage whose work can take very long
    // need not be finished first. Such a run ends as stopped at its next stage, as a cancel would.
    void RequestStop() { m_bStopRequested.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return m_bStopRequested.load(std::memory_order_relaxed); }
    // A progress point of the run answered "stop" (a cancel, a closed window or a stop request).
    // A run that returned false without one ran out of memory. Read after the run has ended.
    bool StopAnswered() const { return m_bStopAnswered.load(std::memory_order_relaxed); }

protected:
    // Sends WM_RECOG_PROGRESS when a progress window is set; true when it asked to cancel or a
    // stop was requested.
    bool Progress(int percent, const char* stage) const;

private:
    std::atomic<bool> m_bStopRequested{false};
    mutable std::atomic<bool> m_bStopAnswered{false};
};
