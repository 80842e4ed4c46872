/*
 * Checks the detector's small building blocks on their own, without running a detection on a
 * picture. The mask tests call MakeMasks with plain arrays and look at the returned tap count and
 * at single taps, and the direction test holds GradientDirection against the library arctangent.
 * The description test reads the texts of a newly built detector, so it also pins the default
 * parameters.
 */
#include "detect/CCanny.h"

#include <cmath>
#include <limits>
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
    // D[3] is not checked: the loop stops at index 3 because G[3] is below 0.005, so the mask has
    // taps 0 to 2.
    EXPECT_NEAR(D[2], -0.270671, 5e-7);
}

TEST(CannyMasks, TapCountsOverSigma)
{
    // A sigma of -1 must give the same 3 taps as 1, as a formula that uses sigma squared does.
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

TEST(CannyDirection, AgreesWithTheLibraryEvenBesideEachCodeBoundary)
{
    // Gradients at every boundary angle k / 40 and a few float steps either side of it, at
    // several lengths, in all four quadrants through the sign of k.
    int checked = 0;
    // 40 * pi is about 125.66, so k / 40 stays inside the half turn for k from -125 to 125.
    for (int k = -125; k <= 125; ++k)
        for (double length : {0.02, 1.0, 37.5, 4000.0}) {
            const double a = k / 40.0;
            const float gx0 = static_cast<float>(length * std::cos(a));
            const float gy0 = static_cast<float>(length * std::sin(a));
            for (int sx = -3; sx <= 3; ++sx)
                for (int sy = -3; sy <= 3; ++sy) {
                    float gx = gx0, gy = gy0;
                    for (int s = 0; s < std::abs(sx); ++s)
                        gx = std::nextafter(gx, sx > 0 ? 1e30f : -1e30f);
                    for (int s = 0; s < std::abs(sy); ++s)
                        gy = std::nextafter(gy, sy > 0 ? 1e30f : -1e30f);
                    // Truncation goes toward zero, so code 0 spans both sides of the axis: angles
                    // of 0.02 and -0.02 give 0.8 and -0.8, both 0.
                    const int expected = static_cast<int>(std::trunc(40 * std::atan2(static_cast<double>(gy), static_cast<double>(gx))));
                    ASSERT_EQ(CCanny::GradientDirection(gy, gx), expected) << gy << " " << gx;
                    ++checked;
                }
        }
    // The axes, the signed zeros and the diagonals.
    const float inf = std::numeric_limits<float>::infinity();
    // Each pair is gy, then gx, the argument order of GradientDirection.
    const float cases[][2] = {{0.0f, 0.0f}, {-0.0f, -0.0f}, {inf, 1.0f}, {1.0f, -inf}, {0.0f, 1.0f}, {-0.0f, 1.0f}, {0.0f, -1.0f}, {-0.0f, -1.0f}, {1.0f, 0.0f},
                              {-1.0f, 0.0f}, {1.0f, -0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {3.0f, -3.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(CCanny::GradientDirection(c[0], c[1]),
                  static_cast<int>(std::trunc(40 * std::atan2(static_cast<double>(c[0]), static_cast<double>(c[1])))))
            << c[0] << " " << c[1];
    EXPECT_EQ(CCanny::GradientDirection(0.0f, -1.0f), 125);
    // The sign of a zero gy chooses between pi and -pi when gx is negative, so a shortcut that
    // treats both zeros alike would fail here.
    EXPECT_EQ(CCanny::GradientDirection(-0.0f, -1.0f), -125);
    EXPECT_GT(checked, 0);
}
