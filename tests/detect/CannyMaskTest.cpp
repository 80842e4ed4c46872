#include "detect/CCanny.h"

#include <gtest/gtest.h>

TEST(CannyMasks, SigmaOneGivesTheQuotedTaps)
{
    float G[CCanny::MASK_TAPS], D[CCanny::MASK_TAPS];
    ASSERT_EQ(CCanny::MakeMasks(1.0f, G, D), 3);
    EXPECT_NEAR(G[0], 0.146687, 5e-7);
    EXPECT_NEAR(G[1], 0.0962187, 5e-8);
    EXPECT_NEAR(G[2], 0.0267340, 5e-8);
    EXPECT_NEAR(G[3], 0.00303633, 5e-9); // the value that stopped the loop
    EXPECT_FLOAT_EQ(D[0], 0.0f);
    EXPECT_NEAR(D[1], -0.606531, 5e-7);
    EXPECT_NEAR(D[2], -0.270671, 5e-7);
}

TEST(CannyMasks, TapCountsOverSigma)
{
    struct Case {
        float sigma;
        int taps;
    };
    // 5.635 is about where the first tap falls under 0.005 and nothing is left.
    const Case cases[] = {{1.0f, 3}, {2.0f, 5}, {0.0f, 0}, {5.7f, 0}, {40.0f, 0}, {-1.0f, 3}};
    for (const Case& c : cases) {
        float G[CCanny::MASK_TAPS], D[CCanny::MASK_TAPS];
        EXPECT_EQ(CCanny::MakeMasks(c.sigma, G, D), c.taps) << "sigma " << c.sigma;
    }
}

TEST(CannyDescription, NamesThresholdsAndSigma)
{
    CCanny c;
    QString text;
    c.GetDescription(text);
    EXPECT_EQ(text, QString("Thresh. bajo: 5, thresh. alto: 3, sigma: 1"));
    EXPECT_STREQ(c.GetName(), "Canny");
    EXPECT_STREQ(c.GetRuntimeClassName(), "CCanny");
}
