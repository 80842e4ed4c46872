/*
 * Tests a recognition job apart from the program: first its copying to and from a picture, then
 * runs on a worker with a scripted detector. A run test gets a job from NewJob, gives the detector
 * a progress handle if it wants reports, calls Begin and waits for the completion message that
 * Target records. The job is held by the test as well as by the run, so a test that begins one
 * also gives up its own hold with Release. Much of the checking is about who frees job and
 * detector when the view, the dialog or the event loop goes first.
 */
#include "workspace/CProgressDlg.h"
#include "workspace/CRecognitionJob.h"
#include "RecognitionFixtures.h"
#include "support/WaitFor.h"

#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace recog_test;

namespace {

// A 5 x 3 picture: rows padded to 8 bytes, three padding bytes per row.
const std::vector<std::vector<unsigned char>> kRows = {
    {10, 11, 12, 13, 14},
    {20, 21, 22, 23, 24},
    {30, 31, 32, 33, 34},
};

TEST(RecognitionJob, CopiesThePictureTopRowFirstThroughTheStrideBothWays)
{
    CDib dib;
    ASSERT_TRUE(LoadDib(dib, Bmp8(5, kRows)));
    ASSERT_EQ(dib.m_nStride, 8);
    CRecognitionJob job;
    ASSERT_TRUE(job.CopyFrom(dib));
    ASSERT_EQ(job.m_nRows, 3);
    ASSERT_EQ(job.m_nWidth, 5);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(job.m_pRows[r][c], kRows[r][c]) << r << "," << c;

    // Drawn once before the copy back, as an open window has.
    ASSERT_EQ(qGray(dib.GetImage().pixel(4, 2)), 34);
    // The new values run from 0 to 14, so the bottom right pixel, 34 until now, must read 2 * 5 +
    // 4 = 14.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            job.m_pRows[r][c] = BYTE(r * 5 + c);
    ASSERT_TRUE(job.CopyTo(dib));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(Pixel(dib, r, c), r * 5 + c);
        // Columns 5 to 7 lie past the width but inside the 8-byte stride.
        for (int c = 5; c < 8; ++c)
            EXPECT_EQ(Pixel(dib, r, c), 0xAB) << "padding keeps its value";
    }
    // The drawing copy follows the new pixels.
    EXPECT_EQ(qGray(dib.GetImage().pixel(4, 2)), 14);
}

TEST(RecognitionJob, APictureReadAgainWithAnotherSizeGetsNothing)
{
    CDib dib;
    ASSERT_TRUE(LoadDib(dib, Bmp8(5, kRows)));
    CRecognitionJob job;
    ASSERT_TRUE(job.CopyFrom(dib));
    // Zeros occur in none of the pictures below, so a stray write would show.
    job.Fill(0);
    const std::vector<std::vector<unsigned char>> other = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // The last of the three is 6 x 3: its stride is 8 and its block 24 bytes, just as for 5 x 3,
    // so comparing strides or byte counts would not tell them apart.
    for (const QByteArray& bytes : {Bmp8(4, other), Bmp8(5, {kRows[0], kRows[1]}), Bmp8(6, {std::vector<unsigned char>(6, 9), std::vector<unsigned char>(6, 9), std::vector<unsigned char>(6, 9)})}) {
        ASSERT_TRUE(LoadDib(dib, bytes));
        const QByteArray before(reinterpret_cast<const char*>(dib.m_pBits), int(dib.GetImageByteCount()));
        EXPECT_FALSE(job.CopyTo(dib));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dib.m_pBits), int(dib.GetImageByteCount())), before);
    }
    CDib empty;
    EXPECT_FALSE(job.CopyTo(empty));
    EXPECT_FALSE(job.CopyFrom(empty));
}

TEST(RecognitionJob, OnlyWholeEightBitPicturesArePrepared)
{
    CDib dib;
    EXPECT_EQ(CRecognitionJob::Prepare(dib, {}), nullptr);
    ASSERT_TRUE(LoadDib(dib, Bmp8(5, kRows, 0, 24)));
    ASSERT_EQ(dib.GetBitsPerPixel(), 24);
    EXPECT_EQ(CRecognitionJob::Prepare(dib, {}), nullptr);
    ASSERT_TRUE(LoadDib(dib, Bmp8(5, kRows)));
    // Prepare hands over a job with the caller's hold on it, which Release gives up.
    CRecognitionJob* job = CRecognitionJob::Prepare(dib, {});
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->m_pDetector);
    EXPECT_TRUE(job->m_pDetector->m_hWndProgress.IsNull());
    EXPECT_EQ(job->m_pRows[2][4], 34);
    CRecognitionJob::Release(job);
}

// The receiving end of a run, standing in for the view.
struct Target {
    std::optional<WPARAM> done;
    // The handler keeps this, so a Target must not be moved. Being declared after done, the owner
    // is destroyed before the value its handler writes.
    std::unique_ptr<CWindowHandleOwner> owner = std::make_unique<CWindowHandleOwner>([this](UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_RECOG_DONE)
            done = w;
        return 0;
    });
};

class RecognitionRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadDib(dib, Bmp8(5, kRows))); }
    // Waits before the members go: a worker still running could otherwise count into destroyed
    // after its end.
    ~RecognitionRun() override
    {
        EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }));
    }

    // The job copies the fixture's picture and posts to its target; the progress handle stays
    // unset, so a test that wants reports sets it before Begin. The detector belongs to the job,
    // and the caller must release the returned job.
    CRecognitionJob* NewJob(std::vector<ScriptedDetector::Stage> stages, bool untilCancelled = false)
    {
        auto* job = new CRecognitionJob;
        EXPECT_TRUE(job->CopyFrom(dib));
        job->m_pDetector = new ScriptedDetector(std::move(stages), &destroyed, untilCancelled);
        job->m_hWndTarget = target.owner->Handle();
        return job;
    }

    CDib dib;
    std::atomic<int> destroyed{0};
    Target target;
    QWidget view;
    CProgressDlg dlg;
};

TEST_F(RecognitionRun, TheWorkerReportsItsStagesAndPostsTheResult)
{
    dlg.Start(&view, "Img1.bmp");
    CRecognitionJob* job = NewJob({{10, "Suavizado"}, {60, "Gradiente"}, {100, "Fin"}});
    job->m_pDetector->m_hWndProgress = dlg.Handle();
    ASSERT_TRUE(CRecognitionJob::Begin(job));
    ASSERT_TRUE(WaitFor([&] { return target.done.has_value(); }));
    EXPECT_EQ(*target.done, 1u);
    EXPECT_EQ(dlg.ReportText(), "Suavizado\nGradiente\nFin\n");
    EXPECT_EQ(dlg.m_progress->value(), 100);
    ASSERT_TRUE(job->CopyTo(dib));
    EXPECT_EQ(Pixel(dib, 0, 0), 255 - 10);
    EXPECT_EQ(Pixel(dib, 2, 4), 255 - 34);
    // The test frees the detector itself here and clears the pointer, so that the job does not
    // delete it a second time.
    delete job->m_pDetector;
    job->m_pDetector = nullptr;
    EXPECT_EQ(destroyed.load(), 1);
    CRecognitionJob::Release(job);
    EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }));
}

TEST_F(RecognitionRun, CancellingStopsTheDetectorAtItsNextProgressPoint)
{
    dlg.Start(&view, "x");
    CRecognitionJob* job = NewJob({{5, "Inicio"}}, true);
    job->m_pDetector->m_hWndProgress = dlg.Handle();
    ASSERT_TRUE(CRecognitionJob::Begin(job));
    // The value 50 comes from the loop that waits for a stop, so the detector is past its one
    // stage and still running.
    ASSERT_TRUE(WaitFor([&] { return dlg.m_progress->value() == 50; }));
    EXPECT_FALSE(target.done.has_value());
    QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return target.done.has_value(); }));
    EXPECT_EQ(*target.done, 0u);
    CRecognitionJob::Release(job);
    // The worker may let go after the test does, so the count is waited for.
    EXPECT_TRUE(WaitFor([&] { return destroyed.load() == 1; })) << "the last holder frees job and detector";
}

TEST_F(RecognitionRun, AViewThatGoesAwayMidRunStopsItAndTheWorkerFreesEverything)
{
    auto progress = std::make_unique<CProgressDlg>();
    progress->Start(&view, "x");
    CRecognitionJob* job = NewJob({}, true);
    job->m_pDetector->m_hWndProgress = progress->Handle();
    ASSERT_TRUE(CRecognitionJob::Begin(job));
    ASSERT_TRUE(WaitFor([&] { return progress->m_progress->value() == 50; }));
    // What the view's destruction does: its dialog, its handle and its hold go.
    progress.reset();
    target.owner.reset();
    CRecognitionJob::Release(job);
    EXPECT_TRUE(WaitFor([&] { return destroyed.load() == 1; }));
    EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }));
    EXPECT_FALSE(target.done.has_value());
}

TEST_F(RecognitionRun, ARunWithoutProgressGoesToItsEndAndFreesItselfWhenTheViewIsGone)
{
    // The detector gets no progress handle and is not asked to wait for a stop, so nothing in its
    // script holds it up.
    CRecognitionJob* job = NewJob({{10, "nunca enviado"}});
    ASSERT_TRUE(CRecognitionJob::Begin(job));
    target.owner.reset();
    CRecognitionJob::Release(job);
    EXPECT_TRUE(WaitFor([&] { return destroyed.load() == 1; }));
    EXPECT_TRUE(CRecognitionJob::WaitForRuns(10000));
}

TEST_F(RecognitionRun, CompletionQueuedForAViewThatIsThenClosedIsDroppedAndFreed)
{
    CRecognitionJob* job = NewJob({});
    ASSERT_TRUE(CRecognitionJob::Begin(job));
    // No event loop runs: the completion stays queued until the view is gone.
    ASSERT_TRUE(CRecognitionJob::WaitForRuns(10000));
    EXPECT_FALSE(target.done.has_value());
    target.owner.reset();
    CRecognitionJob::Release(job);
    // The run is over, so the test's hold is the last one and the count must be right as soon as
    // Release returns.
    EXPECT_EQ(destroyed.load(), 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(target.done.has_value());
}

TEST_F(RecognitionRun, RunsOfTwoViewsOverlapWithoutSharingAnything)
{
    CDib second;
    ASSERT_TRUE(LoadDib(second, Bmp8(4, {{1, 2, 3, 4}})));
    CProgressDlg dlg2;
    Target target2;
    std::atomic<int> destroyed2{0};
    dlg.Start(&view, "a");
    dlg2.Start(&view, "b");
    CRecognitionJob* job1 = NewJob({{10, "uno"}}, true);
    job1->m_pDetector->m_hWndProgress = dlg.Handle();
    // Built by hand, because NewJob would give it the first run's picture, counter and target.
    auto* job2 = new CRecognitionJob;
    ASSERT_TRUE(job2->CopyFrom(second));
    job2->m_pDetector = new ScriptedDetector({{20, "dos"}}, &destroyed2);
    job2->m_pDetector->m_hWndProgress = dlg2.Handle();
    job2->m_hWndTarget = target2.owner->Handle();
    ASSERT_TRUE(CRecognitionJob::Begin(job1));
    ASSERT_TRUE(CRecognitionJob::Begin(job2));
    ASSERT_TRUE(WaitFor([&] { return target2.done.has_value(); }));
    EXPECT_EQ(*target2.done, 1u);
    EXPECT_FALSE(target.done.has_value()) << "the first run goes on";
    EXPECT_EQ(dlg2.ReportText(), "dos\n");
    EXPECT_EQ(dlg.ReportText(), "uno\n");
    ASSERT_TRUE(job2->CopyTo(second));
    // 255 - 4, from the second picture's own last pixel.
    EXPECT_EQ(Pixel(second, 0, 3), 251);
    CRecognitionJob::Release(job2);
    QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return target.done.has_value(); }));
    EXPECT_EQ(*target.done, 0u);
    CRecognitionJob::Release(job1);
    EXPECT_TRUE(WaitFor([&] { return destroyed.load() == 1 && destroyed2.load() == 1; }));
}

} // namespace

namespace {

TEST_F(RecognitionRun, LeavingTheProgramStopsReportingRunsAtOnce)
{
    dlg.Start(&view, "x");
    CRecognitionJob* job = NewJob({}, true);
    job->m_pDetector->m_hWndProgress = dlg.Handle();
    ASSERT_TRUE(CRecognitionJob::Begin(job));
    ASSERT_TRUE(WaitFor([&] { return dlg.m_progress->value() == 50; }));
    // What the end of the event loop announces; no event loop turns afterwards.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    // The detector loops until told to stop, so this returns true only if the announcement reached
    // it.
    EXPECT_TRUE(CRecognitionJob::WaitForRuns(10000));
    EXPECT_FALSE(target.done.has_value());
    // The hold goes before the completion is delivered; the target is still there, so the message
    // arrives all the same, and the job is freed by the time it has been handled.
    CRecognitionJob::Release(job);
    QCoreApplication::processEvents();
    ASSERT_TRUE(target.done.has_value());
    EXPECT_EQ(*target.done, 0u) << "stopped, so the picture is not touched";
    EXPECT_EQ(destroyed.load(), 1);
}

} // namespace
