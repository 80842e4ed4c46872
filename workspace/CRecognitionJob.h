#pragma once
// One recognition run: the picture's rows, the run's own detector and the view that hears of
// the end. The view and the worker thread both hold the job; whichever lets go last frees it,
// so a view closed during its run never leaves the worker with freed memory, nor the job
// behind.

#include "image/CEdgeDetector.h"
#include "image/CPixelMatrix.h"
#include "platform/core/WindowHandle.h"

#include <atomic>

class CDib;

// "Ver Progreso": shared by every view, on until the user turns it off; not stored.
extern bool g_bShowProgress;

class CRecognitionJob : public CPixelMatrix {
public:
    CRecognitionJob();
    // Also deletes a detector still held (a run whose view went away first).
    ~CRecognitionJob() override;

    // A job for the picture with a copy of the chosen detector; null (nothing left behind)
    // when memory runs out or the picture is not a whole 8-bit one.
    static CRecognitionJob* Prepare(const CDib& dib, CWindowHandle target);

    // Copies an 8-bit picture in, top row first, each row found through the stride. False when
    // the picture is not a whole 8-bit one or memory ran out.
    bool CopyFrom(const CDib& dib);
    // Writes the rows back (the padding bytes keep their values); a colour table too short for
    // the edge map's background is completed first. False, writing nothing, when the picture no
    // longer has the matrix's size (it was read again meanwhile), or when memory ran out for the
    // table (then *outOfMemory is set).
    bool CopyTo(CDib& dib, bool* outOfMemory = nullptr) const;

    // Runs the detector on a new worker thread, which posts WM_RECOG_DONE (wParam: the result)
    // to m_hWndTarget when it ends. False when no thread could be started: the job is then the
    // caller's alone again.
    static bool Begin(CRecognitionJob* job);
    // The view's hold ends: after the completion message, or when the view goes away.
    static void Release(CRecognitionJob* job);

    // Runs still on a worker thread, and a bounded wait for them to end (true when none is
    // left). Leaving the program waits this way, so no worker outlives it.
    static int RunningCount();
    static bool WaitForRuns(int timeoutMs);

    CEdgeDetector* m_pDetector = nullptr;
    CWindowHandle m_hWndTarget;

private:
    static void RecognitionThreadProc(CRecognitionJob* job);
    std::atomic<int> m_nHolders{1};
};
