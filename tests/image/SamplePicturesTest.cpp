// The sample pictures: their shapes must sit inside the regions the shape table gives them,
// with room for an outline, and the noisy variants must keep the shapes.
#include "image/CDib.h"
#include "samples/SamplePictures.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

struct Region {
    const char* name;
    int left, top, right, bottom;
};

// The regions of the program's shape table.
const Region SET1[] = {
    {"Cuadrado", 15, 31, 106, 119},
    {"Triangulo", 180, 10, 313, 141},
    {"Circulo", 21, 171, 168, 307},
    {"Pentagono", 282, 369, 384, 487},
    {"Hexagono", 236, 202, 410, 330},
    {"Rectangulo", 38, 357, 171, 456},
};
const Region SET2_TOOLS[] = {
    {"Tenedor", 219, 56, 263, 234},
    {"Cuchara", 41, 29, 97, 240},
    {"Cuchillo", 129, 31, 160, 238},
};

bool Inside(const Region& r, int x, int y)
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// Every shape pixel lies in one region, and each region holds a shape whose box keeps at
// least `margin` pixels from the region's sides, so that an outline drawn around it still fits.
template <std::size_t N>
void ExpectShapesInRegions(const samples::Picture& p, const Region (&regions)[N], int margin)
{
    struct Box {
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    };
    Box boxes[N];
    int stray = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.at(x, y) != samples::SHAPE)
                continue;
            bool found = false;
            for (std::size_t i = 0; i < N && !found; ++i) {
                if (Inside(regions[i], x, y)) {
                    found = true;
                    boxes[i] = {std::min(boxes[i].left, x), std::min(boxes[i].top, y),
                        std::max(boxes[i].right, x), std::max(boxes[i].bottom, y)};
                }
            }
            stray += !found;
        }
    }
    EXPECT_EQ(stray, 0);
    for (std::size_t i = 0; i < N; ++i) {
        const Region& r = regions[i];
        ASSERT_NE(boxes[i].left, INT_MAX) << r.name << " is empty";
        EXPECT_GE(boxes[i].left - r.left, margin) << r.name;
        EXPECT_GE(boxes[i].top - r.top, margin) << r.name;
        EXPECT_GE(r.right - 1 - boxes[i].right, margin) << r.name;
        EXPECT_GE(r.bottom - 1 - boxes[i].bottom, margin) << r.name;
        // And the shape fills a fair part of its region, as the table's sizes suggest.
        const int boxArea = (boxes[i].right - boxes[i].left + 1) * (boxes[i].bottom - boxes[i].top + 1);
        EXPECT_GT(boxArea * 2, (r.right - r.left) * (r.bottom - r.top)) << r.name;
    }
}

CDib Read(const samples::Picture& p)
{
    const std::vector<std::uint8_t> bytes = samples::EncodeBmp8(p);
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    buffer.open(QIODevice::ReadOnly);
    CDib dib;
    EXPECT_TRUE(dib.ReadBmp(buffer));
    return dib;
}

} // namespace

TEST(SamplePictures, Img1ShapesLieInTheirRegions)
{
    ExpectShapesInRegions(samples::DrawImg1(), SET1, 4);
}

TEST(SamplePictures, Img2ToolsAndFrameLieInTheirRegions)
{
    const samples::Picture p = samples::DrawImg2();
    ExpectShapesInRegions(p, SET2_TOOLS, 4);
    // The frame's outline is where the light ground meets the frame: on every row and column
    // away from the corners, that change falls inside the thin side regions.
    for (int y = 20; y < 250; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < p.width; ++x)
            if (p.at(x, y) != samples::BACKGROUND) {
                if (first < 0)
                    first = x;
                last = x;
            }
        ASSERT_GE(first, 0) << y;
        EXPECT_TRUE(first >= 8 && first < 12) << "left side, row " << y << ": " << first;
        EXPECT_TRUE(last >= 295 && last < 304) << "right side, row " << y << ": " << last;
    }
    for (int x = 20; x < 290; ++x) {
        int first = -1, last = -1;
        for (int y = 0; y < p.height; ++y)
            if (p.at(x, y) != samples::BACKGROUND) {
                if (first < 0)
                    first = y;
                last = y;
            }
        ASSERT_GE(first, 0) << x;
        EXPECT_TRUE(first >= 6 && first < 13) << "top side, column " << x << ": " << first;
        EXPECT_TRUE(last >= 256 && last < 260) << "bottom side, column " << x << ": " << last;
    }
}

TEST(SamplePictures, FilesAreGreyEightBitPictures)
{
    const std::vector<samples::Sample> all = samples::AllSamples();
    ASSERT_EQ(all.size(), 6u);
    const char* names[] = {"Img1", "Img1r", "Img1rg", "Img2", "Img2r", "Img2rg"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, names[i]);
        const CDib dib = Read(all[i].picture);
        EXPECT_EQ(dib.GetBitsPerPixel(), 8);
        EXPECT_EQ(dib.GetPixelSize(), QSize(all[i].picture.width, all[i].picture.height));
        EXPECT_EQ(dib.GetPaletteEntryCount(), 256u);
        const CDib::BYTE* table = dib.GetColorTable();
        for (int k = 0; k < 256; ++k)
            ASSERT_TRUE(table[4 * k] == k && table[4 * k + 1] == k && table[4 * k + 2] == k) << k;
        // Rows are where the rest of the program looks for them: the square's middle is dark.
        if (i == 0) {
            EXPECT_EQ(dib.m_pBits[(dib.m_nLastRow - 75) * dib.m_nStride + 60], samples::SHAPE);
            EXPECT_EQ(dib.m_pBits[(dib.m_nLastRow - 5) * dib.m_nStride + 5], samples::BACKGROUND);
        }
    }
}

TEST(SamplePictures, NoiseKeepsTheShapes)
{
    const std::vector<samples::Sample> all = samples::AllSamples();
    for (std::size_t base : {0u, 3u}) {
        const samples::Picture& clean = all[base].picture;
        const samples::Picture& salt = all[base + 1].picture;
        const samples::Picture& gauss = all[base + 2].picture;
        const double n = double(clean.grey.size());
        int changed = 0;
        double sum = 0, sumSquares = 0;
        for (std::size_t k = 0; k < clean.grey.size(); ++k) {
            if (salt.grey[k] != clean.grey[k]) {
                ++changed;
                EXPECT_TRUE(salt.grey[k] == 0 || salt.grey[k] == 255);
            }
            const double d = double(gauss.grey[k]) - clean.grey[k];
            sum += d;
            sumSquares += d * d;
        }
        EXPECT_GT(changed / n, 0.04) << all[base].name;
        EXPECT_LT(changed / n, 0.06) << all[base].name;
        const double mean = sum / n;
        const double deviation = std::sqrt(sumSquares / n - mean * mean);
        // The light ground clips some of the upper tail, so a little below the drawn 18.
        EXPECT_LT(std::abs(mean), 2.0) << all[base].name;
        EXPECT_GT(deviation, 14.0) << all[base].name;
        EXPECT_LT(deviation, 19.0) << all[base].name;
    }
}
