#include "detect/CShen.h"
#include "platform/core/WindowHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Message {
    int percent;
    std::string text;
};

const std::vector<Message> kStages = {
    {0, "Detector de contorno Shen-Castan (ISEF)"},
    {15, "Comenzando la detección..."},
    {20, "Calculando ISEF..."},
    {60, "Calculando binivel..."},
    {70, "Localizando cruce cero..."},
    {90, "Thresholding..."},
    {100, "Contorno detectado"},
};

// A progress window that records every message and asks to cancel at one percentage.
struct Recorder {
    std::vector<Message> seen;
    int cancelAt = -1;
    CWindowHandleOwner owner{[this](UINT message, WPARAM w, LPARAM l) -> LRESULT {
        EXPECT_EQ(message, WM_RECOG_PROGRESS);
        EXPECT_NE(l, 0);
        seen.push_back({int(w), l ? reinterpret_cast<const char*>(l) : ""});
        return int(w) == cancelAt ? 1 : 0;
    }};
};

void FillPicture(CPixelMatrix& m)
{
    for (int i = 0; i < m.m_nRows; ++i)
        for (int j = 0; j < m.m_nWidth; ++j)
            m.m_pRows[i][j] = BYTE((i / 6 + j / 5) % 2 ? 180 : 60 + i);
}

std::vector<std::vector<BYTE>> Rows(const CPixelMatrix& m)
{
    std::vector<std::vector<BYTE>> r;
    for (int i = 0; i < m.m_nRows; ++i)
        r.emplace_back(m.m_pRows[i], m.m_pRows[i] + m.m_nWidth);
    return r;
}

} // namespace

TEST(ShenProgress, StagesInOrderWithTheirTexts)
{
    Recorder rec;
    CPixelMatrix m(23, 31);
    FillPicture(m);
    CShen shen;
    shen.m_hWndProgress = rec.owner.Handle();
    ASSERT_TRUE(shen.Detect(m));
    ASSERT_EQ(rec.seen.size(), kStages.size());
    for (std::size_t k = 0; k < kStages.size(); ++k) {
        EXPECT_EQ(rec.seen[k].percent, kStages[k].percent);
        EXPECT_EQ(rec.seen[k].text, kStages[k].text);
    }
}

// Each cancellable stage stops the run there, releases its images and leaves the picture as it
// was; the last one stops after the picture already holds the edge map.
TEST(ShenProgress, CancelAtEachCancellableStage)
{
    CPixelMatrix reference(23, 31);
    FillPicture(reference);
    const auto original = Rows(reference);
    CShen plain;
    ASSERT_TRUE(plain.Detect(reference));
    const auto edgeMap = Rows(reference);
    ASSERT_NE(edgeMap, original);

    for (std::size_t k = 1; k < kStages.size(); ++k) {
        const int percent = kStages[k].percent;
        SCOPED_TRACE(percent);
        Recorder rec;
        rec.cancelAt = percent;
        CPixelMatrix m(23, 31);
        FillPicture(m);
        CShen shen;
        shen.m_hWndProgress = rec.owner.Handle();
        EXPECT_FALSE(shen.Detect(m));
        ASSERT_EQ(rec.seen.size(), k + 1);
        EXPECT_EQ(rec.seen.back().percent, percent);
        EXPECT_EQ(shen.m_ppGradient, nullptr);
        EXPECT_EQ(Rows(m), percent == 100 ? edgeMap : original);
    }
}

// An empty picture has only the first and the last stage, and the last one's answer is the
// result, as after a whole run.
TEST(ShenProgress, AnEmptyPictureReportsTheFirstAndLastStagesOnly)
{
    const std::pair<int, int> sizes[] = {{0, 0}, {3, 0}, {0, 5}};
    for (const auto& [rows, cols] : sizes) {
        for (const bool cancel : {false, true}) {
            SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols) + (cancel ? ", cancelled" : ""));
            Recorder rec;
            rec.cancelAt = cancel ? 100 : -1;
            CPixelMatrix m(rows, cols);
            CShen shen;
            shen.m_hWndProgress = rec.owner.Handle();
            EXPECT_EQ(shen.Detect(m), !cancel);
            ASSERT_EQ(rec.seen.size(), 2u);
            EXPECT_EQ(rec.seen.front().text, kStages.front().text);
            EXPECT_EQ(rec.seen.back().percent, 100);
            EXPECT_EQ(rec.seen.back().text, kStages.back().text);
            EXPECT_EQ(m.m_nRows, rows);
            EXPECT_EQ(m.m_nWidth, cols);
        }
    }
}

TEST(ShenProgress, CancelAtTheFirstMessageIsNotLookedAt)
{
    Recorder rec;
    rec.cancelAt = 0;
    CPixelMatrix m(23, 31);
    FillPicture(m);
    CShen shen;
    shen.m_hWndProgress = rec.owner.Handle();
    EXPECT_TRUE(shen.Detect(m));
    EXPECT_EQ(rec.seen.size(), kStages.size());
}

// A window that is gone answers nothing: the run neither blocks nor stops.
TEST(ShenProgress, ClosedWindowNeitherBlocksNorCancels)
{
    Recorder rec;
    rec.cancelAt = 20;
    CPixelMatrix m(23, 31);
    FillPicture(m);
    CShen shen;
    shen.m_hWndProgress = rec.owner.Handle();
    rec.owner.Close();
    EXPECT_TRUE(shen.Detect(m));
    EXPECT_TRUE(rec.seen.empty());
}
