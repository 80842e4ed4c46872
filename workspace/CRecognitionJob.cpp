#include "workspace/CRecognitionJob.h"

#include "detect/DetectorPrototypes.h"
#include "image/CDib.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

bool g_bShowProgress = true;

namespace {

// Never destroyed: a worker may still be ending while the program's statics go away.
struct RunRegistry {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

RunRegistry& Registry()
{
    static auto* registry = new RunRegistry;
    return *registry;
}

void WaitAtExit()
{
    // Views are gone by now, so every run has been told to stop and ends at its next check.
    CRecognitionJob::WaitForRuns(30000);
}

// The picture's own rows, checked against its pixel block, so that no copy leaves it.
bool PictureRows(const CDib& dib, int& width, int& height)
{
    if (dib.IsEmpty() || !dib.m_pBits || dib.GetBitsPerPixel() != 8)
        return false;
    const QSize size = dib.GetPixelSize();
    width = size.width();
    height = size.height();
    if (width < 0 || height < 0 || height != dib.m_nLastRow + 1 || dib.m_nStride < width)
        return false;
    return std::uint64_t(dib.m_nStride) * std::uint64_t(height) <= dib.GetImageByteCount();
}

} // namespace

CRecognitionJob::CRecognitionJob() { Fill(0); }

CRecognitionJob::~CRecognitionJob() { delete m_pDetector; }

CRecognitionJob* CRecognitionJob::Prepare(const CDib& dib, CWindowHandle target)
{
    CRecognitionJob* job = nullptr;
    try {
        job = new CRecognitionJob;
        job->m_pDetector = CreateChosenDetector();
    } catch (const std::bad_alloc&) {
        delete job;
        return nullptr;
    }
    if (!job->CopyFrom(dib)) {
        delete job;
        return nullptr;
    }
    job->m_hWndTarget = target;
    return job;
}

bool CRecognitionJob::CopyFrom(const CDib& dib)
{
    int width = 0;
    int height = 0;
    if (!PictureRows(dib, width, height))
        return false;
    if ((m_nRows != height || m_nWidth != width) && !Create(height, width))
        return false;
    for (int i = 0; i < height; ++i)
        std::memcpy(m_pRows[i], dib.m_pBits + std::size_t(dib.m_nLastRow - i) * std::size_t(dib.m_nStride),
                    std::size_t(width));
    return true;
}

bool CRecognitionJob::CopyTo(CDib& dib, bool* outOfMemory) const
{
    if (outOfMemory)
        *outOfMemory = false;
    int width = 0;
    int height = 0;
    if (!PictureRows(dib, width, height) || width != m_nWidth || height != m_nRows)
        return false;
    // The background is index 255: beyond a short table it would show black, as the whole
    // picture then would.
    if (!dib.CompleteColorTable()) {
        if (outOfMemory)
            *outOfMemory = true;
        return false;
    }
    for (int i = 0; i < m_nRows; ++i)
        std::memcpy(dib.m_pBits + std::size_t(dib.m_nLastRow - i) * std::size_t(dib.m_nStride), m_pRows[i],
                    std::size_t(m_nWidth));
    dib.BitsChanged();
    return true;
}

bool CRecognitionJob::Begin(CRecognitionJob* job)
{
    static const bool registered = [] {
        qAddPostRoutine(WaitAtExit);
        return true;
    }();
    (void)registered;

    job->m_nHolders.fetch_add(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(Registry().mutex);
        ++Registry().running;
    }
    try {
        std::thread(RecognitionThreadProc, job).detach();
    } catch (const std::exception&) { // no thread, or no memory for its start
        job->m_nHolders.fetch_sub(1, std::memory_order_relaxed);
        std::lock_guard lock(Registry().mutex);
        --Registry().running;
        Registry().ended.notify_all();
        return false;
    }
    return true;
}

void CRecognitionJob::Release(CRecognitionJob* job)
{
    if (job && job->m_nHolders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete job;
}

void CRecognitionJob::RecognitionThreadProc(CRecognitionJob* job)
{
    bool result = false;
    try {
        result = job->m_pDetector && job->m_pDetector->Detect(*job);
    } catch (...) {
        // A detector that failed in any way has stopped: the picture stays as it was.
        result = false;
    }
    // A view that is gone refuses the message; its hold has already ended.
    job->m_hWndTarget.Post(WM_RECOG_DONE, result ? 1 : 0, 0);
    Release(job);

    RunRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    --registry.running;
    registry.ended.notify_all();
}

int CRecognitionJob::RunningCount()
{
    std::lock_guard lock(Registry().mutex);
    return Registry().running;
}

bool CRecognitionJob::WaitForRuns(int timeoutMs)
{
    std::unique_lock lock(Registry().mutex);
    return Registry().ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return Registry().running == 0; });
}
