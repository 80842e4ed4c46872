/*
 * Checks what a CShen object offers outside a detection run: its values after construction, what
 * its copy constructor carries over and the text it builds from the two thresholds. Detect is not
 * called here, so the matrices stay empty unless a test creates them itself. Each test builds its
 * own objects, so the tests share no state and can run in any order.
 */
#include "detect/CShen.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

TEST(ShenInterface, DefaultsAndNames)
{
    CShen shen;
    EXPECT_DOUBLE_EQ(shen.m_dSmoothing, 0.035);
    EXPECT_DOUBLE_EQ(shen.m_dLow, 20.0);
    EXPECT_DOUBLE_EQ(shen.m_dHigh, 22.0);
    EXPECT_DOUBLE_EQ(shen.m_dRatio, 0.99);
    EXPECT_EQ(shen.m_nWindow, 7);
    EXPECT_EQ(shen.m_bHysteresis, 1);
    EXPECT_EQ(shen.m_nThinning, 1);
    EXPECT_EQ(shen.m_ppGradient, nullptr);
    EXPECT_EQ(shen.m_input.m_nRows, 0);
    EXPECT_EQ(shen.m_edges.m_nRows, 0);
    EXPECT_EQ(shen.m_nRows, 0);
    EXPECT_EQ(shen.m_nCols, 0);
    EXPECT_TRUE(shen.m_hWndProgress.IsNull());

    // Both names are asked for through a base class pointer, so CShen's own answers must be
    // reachable from CEdgeDetector.
    std::unique_ptr<CEdgeDetector> base = std::make_unique<CShen>();
    EXPECT_STREQ(base->GetName(), "Shen-Castan (ISEF)");
    EXPECT_STREQ(base->GetRuntimeClassName(), "CShen");
}

TEST(ShenInterface, PrototypeCopiesTheSevenParametersOnly)
{
    CShen proto;
    proto.m_dSmoothing = 0.5;
    proto.m_dLow = 3.5;
    proto.m_dHigh = 9.25;
    proto.m_dRatio = 0.4;
    proto.m_nWindow = 11;
    proto.m_bHysteresis = 0;
    proto.m_nThinning = 3;
    // The sizes and both matrices are filled here so that a copy carrying them over would differ
    // from the zeros and null pointers expected below.
    proto.m_nRows = 12;
    proto.m_nCols = 13;
    ASSERT_TRUE(proto.m_input.Create(2, 2));
    ASSERT_TRUE(proto.m_edges.Create(3, 3));

    CShen run(proto);
    EXPECT_DOUBLE_EQ(run.m_dSmoothing, 0.5);
    EXPECT_DOUBLE_EQ(run.m_dLow, 3.5);
    EXPECT_DOUBLE_EQ(run.m_dHigh, 9.25);
    EXPECT_DOUBLE_EQ(run.m_dRatio, 0.4);
    EXPECT_EQ(run.m_nWindow, 11);
    EXPECT_EQ(run.m_bHysteresis, 0);
    EXPECT_EQ(run.m_nThinning, 3);
    EXPECT_EQ(run.m_nRows, 0);
    EXPECT_EQ(run.m_nCols, 0);
    EXPECT_EQ(run.m_input.m_pRows, nullptr);
    EXPECT_EQ(run.m_edges.m_pRows, nullptr);
    EXPECT_EQ(run.m_ppGradient, nullptr);
    EXPECT_TRUE(run.m_hWndProgress.IsNull());
}

TEST(ShenInterface, DescriptionTruncatesTheThresholds)
{
    struct Case {
        double low, high;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Truncation goes toward zero: 20.99 gives 20, where rounding would give 21, and -3.7 gives
    // -3, where rounding down would give -4.
    const Case cases[] = {
        {20.0, 22.0, "Thresh. bajo: 20, thresh. alto: 22"},
        {20.99, 22.5, "Thresh. bajo: 20, thresh. alto: 22"},
        {-3.7, 0.2, "Thresh. bajo: -3, thresh. alto: 0"},
        // Values no int holds must not be undefined behaviour.
        {nan, 1e300, "Thresh. bajo: 0, thresh. alto: 2147483647"},
    };
    for (const Case& c : cases) {
        CShen shen;
        shen.m_dLow = c.low;
        shen.m_dHigh = c.high;
        QString text;
        shen.GetDescription(text);
        EXPECT_EQ(text.toStdString(), c.text) << c.low << " " << c.high;
    }
}
