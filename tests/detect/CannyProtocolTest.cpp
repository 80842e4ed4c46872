// Progress messages, cancellation and memory exhaustion of the Canny detector.
#include "CannyTestUtil.h"
#include "detect/CCanny.h"
#include "support/AllocFailer.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Stage = std::pair<int, std::string>;

// The full sequence of a finished run; the tests below compare whole messages with it, so order,
// percentages and texts all count.
const std::vector<Stage> kStages = {
    {0, "Detector de contorno Canny"},
    {20, "Suavizando con filtro gaussiano..."},
    {40, "Contorcionando en direcciones X e Y"},
    {60, "Contorcionando con la derivada"},
    {75, "Suprimiendo no máximos..."},
    {85, "Umbralado hysteresis..."},
    {100, "Detección de contorno finalizada"},
};

// A progress window on this thread that answers "cancel" at one percentage.
struct ProgressWindow {
    // Percentages run from 0 to 100, so the default of -1 matches none and the window lets the run
    // finish. The callback keeps this object's address, so a ProgressWindow must stay where it was
    // built.
    explicit ProgressWindow(int cancelAt = -1)
        : owner([this, cancelAt](UINT id, WPARAM w, LPARAM l) -> LRESULT {
              EXPECT_EQ(id, WM_RECOG_PROGRESS);
              EXPECT_NE(l, 0);
              // The message carries the text as a pointer; storing it in a std::string copies the
              // characters, so the record does not depend on the sender's buffer.
              seen.emplace_back(static_cast<int>(w), reinterpret_cast<const char*>(l));
              return static_cast<int>(w) == cancelAt ? 1 : 0;
          })
    {
    }
    // Declared before owner, so it is built before the window can call back and destroyed after
    // it.
    std::vector<Stage> seen;
    CWindowHandleOwner owner;
};

} // namespace

TEST(CannyProtocol, StagesArriveInOrderWithTheirTexts)
{
    ProgressWindow window;
    CCanny c;
    c.m_hWndProgress = window.owner.Handle();
    CPixelMatrix m;
    ToMatrix(ShapesPicture(12, 14), m);
    EXPECT_TRUE(c.Detect(m));
    EXPECT_EQ(window.seen, kStages);
}

// Cancels at each stage in turn and compares with an undisturbed run. A cancel at 0 or 100 is
// ignored and the result is the normal one; at the other stages Detect returns false.
TEST(CannyProtocol, CancelStopsOnlyAtTheCancellableStages)
{
    const Rows picture = ShapesPicture(15, 16);
    CCanny plain;
    CPixelMatrix expected;
    ToMatrix(picture, expected);
    ASSERT_TRUE(plain.Detect(expected));

    for (const auto& [percent, text] : kStages) {
        ProgressWindow window(percent);
        CCanny c;
        c.m_hWndProgress = window.owner.Handle();
        CPixelMatrix m;
        ToMatrix(picture, m);
        const bool cancellable = percent != 0 && percent != 100;
        EXPECT_EQ(c.Detect(m), !cancellable) << text;
        if (cancellable) {
            // Detect replaces the picture in place, so a cancel even at 85 must come before the
            // first write to it.
            EXPECT_EQ(FromMatrix(m), picture) << text;
            ASSERT_FALSE(window.seen.empty());
            EXPECT_EQ(window.seen.back().first, percent) << "nothing is sent after the cancel";
            // The messages must be the start of the full list: a cancel at 60 leaves the four
            // stages 0, 20, 40 and 60.
            EXPECT_EQ(window.seen, std::vector<Stage>(kStages.begin(), kStages.begin() + window.seen.size()));
        } else {
            EXPECT_EQ(window.seen, kStages);
            EXPECT_EQ(FromMatrix(m), FromMatrix(expected)) << text;
        }
    }
}

// Lets allocation 0 fail, then 1, and so on, until a run gets through without reaching the failing
// one. The bound of 500 keeps the loop finite if that never happens, and the last check reports
// it.
TEST(CannyProtocol, OutOfMemoryAnywhereStopsWithThePictureUntouched)
{
    const Rows picture = ShapesPicture(6, 9);
    CCanny plain;
    CPixelMatrix expected;
    ToMatrix(picture, expected);
    ASSERT_TRUE(plain.Detect(expected));
    // The two byte matrices take 1 + 6 allocations each; everything after them is a
    // working image of the run.
    const int matrixAllocations = 2 * (1 + 6);
    bool finished = false;
    for (int failAt = 0; failAt < 500 && !finished; ++failAt) {
        ProgressWindow window;
        CCanny c;
        c.m_hWndProgress = window.owner.Handle();
        CPixelMatrix m;
        ToMatrix(picture, m);
        bool result;
        {
            AllocFailer fail(failAt);
            result = c.Detect(m);
            // A count no higher than failAt means the chosen allocation was never asked for, so
            // this run was undisturbed.
            finished = AllocFailer::Count() <= failAt;
        }
        if (finished) {
            EXPECT_TRUE(result);
            EXPECT_EQ(FromMatrix(m), FromMatrix(expected));
            EXPECT_GT(failAt, matrixAllocations);
            break;
        }
        EXPECT_FALSE(result) << failAt;
        EXPECT_EQ(FromMatrix(m), picture) << failAt;
        // Failures 0 to 13 hit the two byte matrices, which are allocated before the first
        // message; from 14 on at least one stage has been reported.
        if (failAt < matrixAllocations)
            EXPECT_TRUE(window.seen.empty()) << failAt;
        else
            EXPECT_FALSE(window.seen.empty()) << failAt;
        for (const Stage& s : window.seen)
            EXPECT_LT(s.first, 85) << failAt;
    }
    EXPECT_TRUE(finished);
}

TEST(CannyProtocol, PrototypeCopyTakesOnlyTheParameters)
{
    CCanny proto;
    proto.m_fSigma = 1.3f;
    proto.m_nLow = 12;
    proto.m_nHigh = 40;
    proto.m_nRows = 5;
    proto.m_nCols = 6;
    CPixelMatrix m(4, 4);
    m.Fill(10);
    // A real run fills the result matrices and the size of the prototype, so the copy below has
    // something it must leave behind.
    ASSERT_TRUE(proto.Detect(m));
    ProgressWindow window;
    proto.m_hWndProgress = window.owner.Handle();

    CCanny run(proto);
    EXPECT_EQ(run.m_fSigma, 1.3f);
    EXPECT_EQ(run.m_nLow, 12);
    EXPECT_EQ(run.m_nHigh, 40);
    EXPECT_EQ(run.m_nRows, 0);
    EXPECT_EQ(run.m_nCols, 0);
    EXPECT_TRUE(run.m_hWndProgress.IsNull());
    EXPECT_EQ(run.m_magnitude.m_pRows, nullptr);
    EXPECT_EQ(run.m_direction.m_pRows, nullptr);
    QString text;
    run.GetDescription(text);
    EXPECT_EQ(text, QString("Thresh. bajo: 12, thresh. alto: 40, sigma: 1.3"));

    CCanny fresh;
    // The default low of 5 lies above the high of 3, the order that makes the detector estimate
    // both thresholds from the picture.
    EXPECT_EQ(fresh.m_fSigma, 1.0f);
    EXPECT_EQ(fresh.m_nLow, 5);
    EXPECT_EQ(fresh.m_nHigh, 3);
}
