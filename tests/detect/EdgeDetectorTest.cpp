/*
 * Tests what edge detectors share: the float work images, the progress messages with their cancel
 * answer, and the stop request. A small stub derived from CEdgeDetector drives the base class
 * alone, while CCanny and CShen show that full runs keep the same rules. Windows made from a
 * callback record the messages and choose the answer, and AllocFailer makes a chosen allocation
 * fail. A detector's window handle, size or stop request is set before the call that uses it.
 */
#include "detect/CCanny.h"
#include "detect/CShen.h"
#include "image/CEdgeDetector.h"
#include "support/AllocFailer.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Reports the stages it is given and stops at the first cancelled one.
class StagedDetector : public CEdgeDetector {
public:
    std::vector<int> stages;
    bool Detect(CPixelMatrix&) override
    {
        // A true answer from Progress means stop, and returning false at once is how a detector
        // passes that on.
        for (int s : stages)
            if (Progress(s, "etapa"))
                return false;
        return true;
    }
    const char* GetName() const override { return "prueba"; }
    void GetDescription(QString& text) const override { text = "prueba"; }
};

struct Message {
    UINT id;
    WPARAM percent;
    std::string text;
};

} // namespace

TEST(EdgeDetector, StartsWithoutSizeOrWindow)
{
    StagedDetector d;
    EXPECT_EQ(d.m_nRows, 0);
    EXPECT_EQ(d.m_nCols, 0);
    EXPECT_TRUE(d.m_hWndProgress.IsNull());
    // The stub does not override GetRuntimeClassName, so the name of the base class comes back.
    EXPECT_STREQ(d.GetRuntimeClassName(), "CEdgeDetector");
}

TEST(EdgeDetector, FloatImageIsZeroedAndSized)
{
    StagedDetector d;
    d.m_nRows = 3;
    d.m_nCols = 5;
    // Takes its size from m_nRows and m_nCols, which must be set before the call.
    float** image = d.AllocFloatImage();
    ASSERT_NE(image, nullptr);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(image[r][c], 0.0f);
    image[2][4] = 1.5f; // the last value is there to be written
    d.FreeFloatImage(image);
    // Freeing a null image has to be accepted.
    d.FreeFloatImage(nullptr);
}

TEST(EdgeDetector, FloatImageOutOfMemoryThrowsAndKeepsNothing)
{
    StagedDetector d;
    d.m_nRows = 4;
    d.m_nCols = 2;
    // Each of the failures 0 to 4 must throw, so the call has to make at least five allocations
    // for 4 rows.
    for (int failAt = 0; failAt < 5; ++failAt) {
        AllocFailer fail(failAt);
        EXPECT_THROW(d.AllocFloatImage(), std::bad_alloc) << failAt;
    }
}

TEST(EdgeDetector, WithoutWindowNothingIsSentAndNothingCancels)
{
    StagedDetector d;
    d.stages = {0, 50, 100};
    CPixelMatrix m(1, 1);
    EXPECT_TRUE(d.Detect(m));
}

TEST(EdgeDetector, ProgressIsSentWithPercentAndTextAndAnswerCancels)
{
    std::vector<Message> seen;
    CWindowHandleOwner window([&](UINT id, WPARAM w, LPARAM l) -> LRESULT {
        seen.push_back({id, w, reinterpret_cast<const char*>(l)});
        return w == 50 ? 1 : 0;
    });
    StagedDetector d;
    d.m_hWndProgress = window.Handle();
    d.stages = {10, 50, 90};
    CPixelMatrix m(1, 1);
    EXPECT_FALSE(d.Detect(m));
    // Stage 90 must not arrive after the cancel at 50. This is an ASSERT because the lines below
    // index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, WM_RECOG_PROGRESS);
    // Pins the number itself, so a changed constant is noticed even though sender and test share
    // the name.
    EXPECT_EQ(seen[0].id, 1030u);
    EXPECT_EQ(seen[0].percent, 10u);
    EXPECT_EQ(seen[1].percent, 50u);
    EXPECT_EQ(seen[1].text, "etapa");
}

// The view tells a lack of memory from a stop by whether the run answered a stop: a stage the
// window cancelled, or a stop request, counts; a run that finished or ran out of memory does not.
TEST(EdgeDetector, StopAnsweredTellsAStopFromEveryOtherEnd)
{
    struct Case {
        const char* what;
        WPARAM cancelAt; // 0: the window never cancels
        bool window;
        bool request;
        bool finishes;
        bool answered;
    };
    const Case cases[] = {
        {"finished with a window", 0, true, false, true, false},
        {"finished without one", 0, false, false, true, false},
        {"cancelled by the window", 50, true, false, false, true},
        {"stop requested, with a window", 0, true, true, false, true},
        {"stop requested, without one", 0, false, true, false, true},
    };
    for (const Case& c : cases) {
        // The comparison turns into an answer of 1 or 0. The window exists in every case but is
        // attached to the detector just where the case asks for one.
        CWindowHandleOwner window([&](UINT, WPARAM w, LPARAM) -> LRESULT { return c.cancelAt != 0 && w == c.cancelAt; });
        StagedDetector d;
        d.stages = {10, 50, 90};
        if (c.window)
            d.m_hWndProgress = window.Handle();
        EXPECT_FALSE(d.StopAnswered()) << c.what;
        // Asked for before Detect, so the first stage, 10, already ends the run, with or without a
        // window.
        if (c.request)
            d.RequestStop();
        CPixelMatrix m(1, 1);
        EXPECT_EQ(d.Detect(m), c.finishes) << c.what;
        EXPECT_EQ(d.StopAnswered(), c.answered) << c.what;
    }

    // Out of memory at any allocation of a real run, its window answering every stage.
    const std::pair<const char*, std::unique_ptr<CEdgeDetector> (*)()> detectors[] = {
        {"Canny", []() -> std::unique_ptr<CEdgeDetector> { return std::make_unique<CCanny>(); }},
        {"Shen", []() -> std::unique_ptr<CEdgeDetector> { return std::make_unique<CShen>(); }},
    };
    for (const auto& [name, make] : detectors) {
        CWindowHandleOwner window([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        int failures = 0;
        // Moves the failing allocation one further on each round until a run finishes; the limit
        // of 5000 ends the test if none does.
        for (int failAt = 0;; ++failAt) {
            ASSERT_LT(failAt, 5000) << name << ": the run never finished";
            // A new detector each round, so no stop state or work image carries over from the
            // failed run.
            std::unique_ptr<CEdgeDetector> d = make();
            d->m_hWndProgress = window.Handle();
            CPixelMatrix m(20, 24);
            m.Fill(128);
            m.m_pRows[10][12] = 10;
            bool finished = false;
            {
                AllocFailer fail(failAt, true);
                // Detect runs alone in the failer's scope, so the checks below and their messages
                // do their own allocating outside it.
                finished = d->Detect(m);
            }
            if (finished) {
                EXPECT_FALSE(d->StopAnswered()) << name;
                break;
            }
            ++failures;
            EXPECT_FALSE(d->StopAnswered()) << name << ", allocation " << failAt;
        }
        // Without this a run that finished at once would pass with no failure ever tried.
        EXPECT_GT(failures, 2) << name;
    }
}

// A stop asked for before a run begins ends it at its first cancellable stage, as a cancel there
// would, with or without a progress window; the picture is left as it was.
TEST(EdgeDetector, AStopRequestEndsTheRunAtItsFirstCancellableStage)
{
    struct Case {
        const char* name;
        std::unique_ptr<CEdgeDetector> (*make)();
        // The percentages up to and including the stage that ends the run. Stage 0 is reported but
        // does not stop, so Canny shows 0 and 20.
        std::vector<WPARAM> reported;
    };
    const Case cases[] = {
        {"Canny", []() -> std::unique_ptr<CEdgeDetector> { return std::make_unique<CCanny>(); }, {0, 20}},
        {"Shen", []() -> std::unique_ptr<CEdgeDetector> { return std::make_unique<CShen>(); }, {0, 15}},
    };
    for (const Case& c : cases) {
        for (const bool window : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (window ? " with a window" : " without one"));
            std::vector<WPARAM> seen;
            CWindowHandleOwner owner([&](UINT, WPARAM w, LPARAM) -> LRESULT {
                seen.push_back(w);
                // The window itself never cancels, so the stop request alone can end the run.
                return 0;
            });
            CPixelMatrix m(40, 50);
            for (int i = 0; i < m.m_nRows; ++i)
                for (int j = 0; j < m.m_nWidth; ++j)
                    m.m_pRows[i][j] = BYTE((i / 7 + j / 9) % 2 ? 190 : 30);
            // Copies the rows out on each call, so the snapshot taken before the run is not
            // affected by what Detect does to m.
            auto rows = [&m] {
                std::vector<std::vector<BYTE>> r;
                for (int i = 0; i < m.m_nRows; ++i)
                    r.emplace_back(m.m_pRows[i], m.m_pRows[i] + m.m_nWidth);
                return r;
            };
            const auto before = rows();
            std::unique_ptr<CEdgeDetector> d = c.make();
            if (window)
                d->m_hWndProgress = owner.Handle();
            d->RequestStop();
            EXPECT_FALSE(d->Detect(m));
            // Without a window nothing may be recorded, yet the run must still stop.
            EXPECT_EQ(seen, window ? c.reported : std::vector<WPARAM>{});
            EXPECT_EQ(rows(), before);
        }
    }
}
