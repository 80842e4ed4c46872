// Compressed pictures decoded into the plain layout, and drawing of every depth.
#include "DibBytes.h"
#include "image/CDib.h"
#include "support/BmpBuilder.h"
#include "support/MessageBoxRecorder.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Builds small BMP files in memory, reads them into a CDib and compares the decoded block, the
// file written back or the painted pixels with values worked out by hand. Rle wraps a compressed
// stream in a file, Block copies out the decoded rows and Painted draws them on a canvas. Rows lie
// bottom first and are padded to four bytes, so an expected block reads upside down against the
// picture. Input that must be refused is checked by the failed read and the message it leaves in
// the MessageBoxRecorder.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The copy takes in the padding at the end of each row, so the comparisons also demand that
// padding is zero.
QByteArray Block(const CDib& dib)
{
    return QByteArray(reinterpret_cast<const char*>(dib.m_pBits), dib.GetImageByteCount());
}

// The size field is passed apart from the stream so that a header can declare 0 or any other
// length than the real one.
QByteArray Rle(int bpp, int width, int height, const QByteArray& stream, std::uint32_t sizeField)
{
    BmpFields f;
    f.width = width;
    f.height = height;
    f.bpp = bpp;
    // BMP compression 1 is RLE with 8 bits a pixel, 2 is RLE with 4.
    f.compression = bpp == 8 ? 1 : 2;
    f.imageSize = sizeField;
    f.pixels = stream;
    return BuildBmp(f);
}

// The white ground shows which pixels the picture left untouched. The result of Paint is dropped
// here, so a refusal has to be tested by calling Paint directly.
QImage Painted(const CDib& dib, QSize canvasSize, QRect target)
{
    QImage canvas(canvasSize, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    dib.Paint(painter, target.x(), target.y(), target.width(), target.height());
    return canvas;
}

} // namespace

TEST(CDibDecode, Rle8RunsAbsoluteRunsDeltasAndClipping)
{
    // 6 x 4, rows from the bottom: a run and an odd absolute run, then a run and a delta up one
    // row, a run that overflows the row, then an absolute run and a run clipped at the edge.
    const QByteArray stream = Bytes({3, 9, 0, 3, 1, 2, 3, 0, 0, 0, 2, 5, 0, 2, 2, 1, 1, 7, 5, 8, 0, 0,
        0, 4, 4, 5, 6, 7, 200, 1, 0, 1});
    // Six pixels pad to eight bytes. The delta of 2 right and 1 up goes from column 2 of the
    // second row to column 4 of the third, so the 7 lands there and the skipped cells stay zero.
    // Of the five 8s one fits, in column 5; of the 200 ones, two fit after 4, 5, 6, 7.
    const QByteArray expected = Bytes({9, 9, 9, 1, 2, 3, 0, 0, //
        5, 5, 0, 0, 0, 0, 0, 0, //
        0, 0, 0, 0, 7, 8, 0, 0, //
        4, 5, 6, 7, 1, 1, 0, 0});
    // A size field of 0 must not be taken for an empty stream: both headers have to give the same
    // block.
    for (std::uint32_t sizeField : {std::uint32_t(stream.size()), 0u}) {
        MessageBoxRecorder boxes;
        CDib dib;
        ASSERT_TRUE(ReadBytesInto(dib, Rle(8, 6, 4, stream, sizeField))) << sizeField;
        EXPECT_EQ(Block(dib), expected);
        EXPECT_EQ(dib.m_nStride, 8);
        EXPECT_EQ(boxes.Count(), 0);
        // Written plain: compression 0 and the exact image size.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(dib.WriteBmp(out));
        EXPECT_EQ(Get32(out.data(), 30), 0u);
        // BMP allows 0 as the image size of an uncompressed picture, so it passes as well as 4
        // rows of 8 bytes.
        EXPECT_TRUE(Get32(out.data(), 34) == 0 || Get32(out.data(), 34) == 32u);
        // Headers of 14 and 40 bytes, 256 palette entries of 4 bytes, then the pixels.
        EXPECT_EQ(out.data().size(), 54 + 1024 + 32);
        EXPECT_EQ(out.data().right(32), expected);
    }
}

TEST(CDibDecode, Rle4NibblesAndPadding)
{
    // 5 x 2: alternating nibbles of a run, then a three-pixel absolute run (padded to a word)
    // and a run cut at the row's end.
    const QByteArray stream = Bytes({5, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 4, 0x34, 0, 1});
    CDib dib;
    ASSERT_TRUE(ReadBytesInto(dib, Rle(4, 5, 2, stream, std::uint32_t(stream.size()))));
    // The high nibble is the left pixel. The second row takes A, B, C from the absolute run, and
    // two pixels of the run of four still fit: 3 completes the byte 0xC3 and 4 opens 0x40. Five
    // pixels need three bytes, padded to four.
    EXPECT_EQ(Block(dib), Bytes({0x12, 0x12, 0x10, 0, 0xAB, 0xC3, 0x40, 0}));
    EXPECT_EQ(dib.GetBitsPerPixel(), 4);
}

TEST(CDibDecode, MalformedStreams)
{
    struct Case {
        const char* name;
        QByteArray stream;
        bool accepted;
        QByteArray rows; // 4 x 2 picture, 8-bit: both rows of the block
    };
    // Positions outside the picture are harmless: what is drawn there is dropped, and a later end
    // of line brings drawing back to column 0, as the two 5s after the delta of 250 show. A stream
    // may also just stop, leaving the rest zero. It is refused when it ends inside the pixels of
    // an absolute run or the two bytes of a delta, though a lacking pad byte is forgiven.
    const Case cases[] = {
        {"no end marker", Bytes({2, 7}), true, Bytes({7, 7, 0, 0, 0, 0, 0, 0})},
        {"delta above the top", Bytes({1, 3, 0, 2, 0, 9, 4, 4}), true, Bytes({3, 0, 0, 0, 0, 0, 0, 0})},
        {"delta past the row", Bytes({0, 2, 250, 0, 1, 6, 0, 0, 2, 5}), true,
            Bytes({0, 0, 0, 0, 5, 5, 0, 0})},
        {"lines past the top", Bytes({0, 0, 0, 0, 0, 0, 9, 9}), true, QByteArray(8, '\0')},
        {"absolute run cut", Bytes({0, 5, 1, 2}), false, {}},
        {"delta cut", Bytes({1, 1, 0, 2, 3}), false, {}},
        {"absolute run without its pad", Bytes({0, 3, 1, 2, 3}), true, Bytes({1, 2, 3, 0, 0, 0, 0, 0})},
        {"odd trailing byte", Bytes({1, 4, 0}), true, Bytes({4, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case starts the count at zero, so a refusal must show exactly
        // one message.
        MessageBoxRecorder boxes;
        CDib dib;
        EXPECT_EQ(ReadBytesInto(dib, Rle(8, 4, 2, c.stream, std::uint32_t(c.stream.size()))), c.accepted)
            << c.name;
        if (c.accepted) {
            EXPECT_EQ(Block(dib), c.rows) << c.name;
            EXPECT_EQ(boxes.Count(), 0) << c.name;
        } else {
            ASSERT_EQ(boxes.Count(), 1) << c.name;
            EXPECT_EQ(boxes.Last().text, QString("Archivo CDib invalido")) << c.name;
        }
    }
}

// The first claim is 2^24 pixels from a stream of four bytes, and the untouched pixels must read
// as zero. The second is 16384 x 16385, one row of 16384 pixels above 2^28, and must fail.
TEST(CDibDecode, HugeRleClaimsAreRefusedOrBounded)
{
    MessageBoxRecorder boxes;
    // A few bytes claiming a large picture: decoded into a zeroed block, runs in place.
    CDib dib;
    ASSERT_TRUE(ReadBytesInto(dib, Rle(8, 4096, 4096, Bytes({2, 9, 0, 1}), 0)));
    EXPECT_EQ(dib.m_pBits[0], 9);
    EXPECT_EQ(dib.m_pBits[2], 0);
    EXPECT_EQ(dib.GetImageByteCount(), 4096u * 4096u);
    // Past 2^28 pixels nothing is believed.
    EXPECT_FALSE(ReadBytesInto(dib, Rle(8, 16384, 16385, Bytes({2, 9, 0, 1}), 0)));
    EXPECT_EQ(boxes.Last().text, QString("Archivo CDib invalido"));
}

TEST(CDibDecode, PaintsEveryDepthWithItsColours)
{
    struct Case {
        const char* name;
        int bpp;
        QList<QRgb> palette;
        QByteArray pixels; // 2 x 2, bottom row first
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    };
    // The pixels use indexes 3 and 10 alone; with the other entries black, a wrongly read nibble
    // shows as black.
    QList<QRgb> table16(16, qRgb(0, 0, 0));
    table16[3] = qRgb(0, 255, 0);
    table16[10] = qRgb(1, 2, 3);
    QList<QRgb> table256;
    // Red rises while green falls and blue goes at half speed, so swapped channels would show:
    // index 7 gives 7, 248, 3.
    for (int i = 0; i < 256; ++i)
        table256.append(qRgb(i, 255 - i, i / 2));
    // The second half of each pixel array is the top row. At 16 bits without masks a pixel is
    // 5-5-5, low byte first: 0x00, 0x7C is 0x7C00, pure red. The 24 and 32 bit pixels are stored
    // blue, green, red. An index beyond a short table paints black.
    const Case cases[] = {
        {"1 bit", 1, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, Bytes({0x40, 0, 0, 0, 0x80, 0, 0, 0}),
            qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"4 bits", 4, table16, Bytes({0xA3, 0, 0, 0, 0x3A, 0, 0, 0}), qRgb(0, 255, 0), qRgb(1, 2, 3),
            qRgb(1, 2, 3), qRgb(0, 255, 0)},
        {"8 bits", 8, table256, Bytes({128, 7, 0, 0, 0, 255, 0, 0}), qRgb(0, 255, 0), qRgb(255, 0, 127),
            qRgb(128, 127, 64), qRgb(7, 248, 3)},
        {"16 bits", 16, {}, Bytes({0xFF, 0x7F, 0x1F, 0x00, 0x00, 0x7C, 0xE0, 0x03}), qRgb(255, 0, 0),
            qRgb(0, 255, 0), qRgb(255, 255, 255), qRgb(0, 0, 255)},
        {"24 bits", 24, {}, Bytes({90, 80, 70, 120, 110, 100, 0, 0, 30, 20, 10, 60, 50, 40, 0, 0}),
            qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90), qRgb(100, 110, 120)},
        {"32 bits", 32, {}, Bytes({90, 80, 70, 0, 120, 110, 100, 0, 30, 20, 10, 0, 60, 50, 40, 0}),
            qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90), qRgb(100, 110, 120)},
        {"index past the table", 8, {qRgb(9, 9, 9), qRgb(200, 200, 200)}, Bytes({0, 1, 0, 0, 5, 255, 0, 0}),
            qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(9, 9, 9), qRgb(200, 200, 200)},
    };
    for (const Case& c : cases) {
        BmpFields f;
        f.width = 2;
        f.height = 2;
        f.bpp = c.bpp;
        f.palette = c.palette;
        // At 8 bits a count of 0 would mean a full table of 256 entries, so the two-colour case
        // must state its 2.
        f.colorsUsed = c.bpp <= 8 ? std::uint32_t(c.palette.size()) : 0;
        f.pixels = c.pixels;
        CDib dib;
        ASSERT_TRUE(ReadBytesInto(dib, BuildBmp(f))) << c.name;
        const QImage out = Painted(dib, QSize(2, 2), QRect(0, 0, 2, 2));
        EXPECT_EQ(out.pixel(0, 0), c.topLeft) << c.name;
        EXPECT_EQ(out.pixel(1, 0), c.topRight) << c.name;
        EXPECT_EQ(out.pixel(0, 1), c.bottomLeft) << c.name;
        EXPECT_EQ(out.pixel(1, 1), c.bottomRight) << c.name;
    }
}

TEST(CDibDecode, PaintStretchesIntoTheRectangleAndFollowsChanges)
{
    CDib dib;
    EXPECT_FALSE(Painted(dib, QSize(4, 4), QRect(0, 0, 4, 4)).isNull());
    {
        QImage canvas(4, 4, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        // A CDib that has read nothing reports false and leaves the canvas as it was.
        EXPECT_FALSE(dib.Paint(painter, 0, 0, 4, 4));
        painter.end();
        EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 255, 255)); // nothing drawn
    }
    ASSERT_TRUE(ReadBytesInto(dib, GreyBmp8(2, 1, [](int, int c) { return std::uint8_t(c ? 200 : 10); })));
    // Two pixels stretched over 4 x 2 from (1, 1): columns 1 and 2 take the left one, 3 and 4 the
    // right one. The exact values on both sides of the join show that the colours are not blended.
    QImage out = Painted(dib, QSize(6, 6), QRect(1, 1, 4, 2));
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(1, 1), qRgb(10, 10, 10));
    EXPECT_EQ(out.pixel(2, 2), qRgb(10, 10, 10));
    EXPECT_EQ(out.pixel(3, 1), qRgb(200, 200, 200));
    EXPECT_EQ(out.pixel(4, 2), qRgb(200, 200, 200));
    EXPECT_EQ(out.pixel(5, 1), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(1, 3), qRgb(255, 255, 255));

    // After a write straight through m_pBits, BitsChanged is called before the picture is drawn
    // again.
    dib.m_pBits[0] = 77;
    dib.BitsChanged();
    out = Painted(dib, QSize(2, 1), QRect(0, 0, 2, 1));
    EXPECT_EQ(out.pixel(0, 0), qRgb(77, 77, 77));
    EXPECT_EQ(dib.GetImage().size(), QSize(2, 1));

    // A new read replaces what is drawn.
    ASSERT_TRUE(ReadBytesInto(dib, GreyBmp8(2, 1, [](int, int) { return std::uint8_t(33); })));
    // The read alone is enough here; no BitsChanged call is needed after it.
    EXPECT_EQ(Painted(dib, QSize(2, 1), QRect(0, 0, 2, 1)).pixel(1, 0), qRgb(33, 33, 33));
}

TEST(CDibDecode, BitFieldPicturesBecomePlainThirtyTwoBits)
{
    struct Case {
        const char* name;
        std::uint32_t headerSize, compression;
        int bpp, width;
        std::uint32_t masks[4];
        QByteArray pixels;
        QByteArray expected; // B, G, R, 0 per pixel
        std::uint32_t colorsUsed = 0; // a colour table for screens of few colours, after the masks
    };
    // Each channel is scaled to 0..255 and rounded to the nearest value: 512 of 1023 is 127.6 and
    // becomes 128, 4 of 1023 is 0.997 and becomes 1, where cutting would give 127 and 0. Bits
    // outside the colour masks, alpha among them, end as the zero fourth byte.
    const Case cases[] = {
        {"5-6-5 after a plain header", 40, 3, 16, 3, {0xF800, 0x07E0, 0x001F, 0},
            Bytes({0x00, 0xF8, 0xE0, 0x07, 0x10, 0x00, 0, 0}),
            // 16 of 31 steps of blue is 132 of 255.
            Bytes({0, 0, 255, 0, 0, 255, 0, 0, 132, 0, 0, 0})},
        {"alpha in a version 5 header", 124, 3, 32, 1, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
            Bytes({1, 2, 3, 128}), Bytes({1, 2, 3, 0})},
        {"red in the top byte", 108, 6, 32, 1, {0xFF000000, 0x00FF0000, 0x0000FF00, 0},
            Bytes({0x44, 0x33, 0x22, 0x11}), Bytes({0x33, 0x22, 0x11, 0})},
        {"ten bits a channel", 40, 3, 32, 1, {0x3FF00000, 0x000FFC00, 0x000003FF, 0},
            // red 1023, green 512, blue 4
            Bytes({0x04, 0x00, 0xF8, 0x3F}), Bytes({1, 128, 255, 0})},
        // Once plain, the masks would be read as that table.
        {"5-6-5 with a colour count", 40, 3, 16, 1, {0xF800, 0x07E0, 0x001F, 0}, Bytes({0x00, 0xF8, 0, 0}),
            Bytes({0, 0, 255, 0}), 2},
    };
    for (const Case& c : cases) {
        BmpFields f;
        f.headerSize = c.headerSize;
        f.compression = c.compression;
        f.bpp = c.bpp;
        f.width = c.width;
        f.height = 1;
        f.pixels = c.pixels;
        f.colorsUsed = c.colorsUsed;
        // After a 40-byte header the masks stand between header and pixels, so the data moves back
        // by 16 bytes and by 4 for each table colour: 70 without a table, 78 with two colours.
        if (c.headerSize == 40)
            f.dataOffset = 14 + 40 + 16 + 4 * c.colorsUsed;
        QByteArray bytes = BuildBmp(f);
        // Offset 54 serves all header sizes: it follows a 40-byte header directly and is also
        // where the longer headers keep their mask fields.
        for (int i = 0; i < 4; ++i)
            Put32(bytes, 54 + 4 * i, c.masks[i]);
        CDib dib;
        ASSERT_TRUE(ReadBytesInto(dib, bytes)) << c.name;
        EXPECT_EQ(dib.GetBitsPerPixel(), 32) << c.name;
        // Holds for the case that declared two colours as well: the count must go together with
        // the masks.
        EXPECT_EQ(dib.GetPaletteEntryCount(), 0u) << c.name;
        EXPECT_EQ(Block(dib), c.expected) << c.name;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(dib.WriteBmp(out));
        EXPECT_EQ(Get32(out.data(), 30), 0u);
        // Nothing but the two headers may precede the pixels, so neither masks nor a table are
        // written back.
        EXPECT_EQ(out.data().size(), 54 + c.expected.size()) << c.name;
        EXPECT_EQ(out.data().right(c.expected.size()), c.expected) << c.name;
    }
}
