// Byte layout of pictures read and written, and the questions the rest of the program asks.
#include "DibBytes.h"
#include "image/CDib.h"
#include "support/BmpBuilder.h"
#include "support/MessageBoxRecorder.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads a pixel by its row from the top, although the block stores the bottom row first. In the
// 5x3 picture, row 0, column 0 is byte (2 - 0) * 8 + 0 = 16. It holds for 8-bit pictures only,
// where a column is one byte, and it checks no bounds.
int Pixel8(const CDib& dib, int row, int col)
{
    return dib.m_pBits[(dib.m_nLastRow - row) * dib.m_nStride + col];
}

// Distinct value for every pixel of a small picture.
std::uint8_t Pattern(int r, int c)
{
    // Row 2, column 4 gives 2 * 16 + 4 + 1 = 37. The values stay distinct while there are at most
    // 16 columns and 15 rows, and the added 1 keeps them from being mistaken for zero bytes.
    return std::uint8_t(r * 16 + c + 1);
}

} // namespace

TEST(CDibLayout, FiveByThreeEightBitPicture)
{
    MessageBoxRecorder boxes;
    CDib dib;
    ASSERT_TRUE(ReadBytesInto(dib, GreyBmp8(5, 3, Pattern)));
    EXPECT_EQ(dib.GetPixelSize(), QSize(5, 3));
    EXPECT_EQ(dib.GetBitsPerPixel(), 8);
    EXPECT_EQ(dib.GetImageByteCount(), 24u); // image-size field 0: 8 bytes per row, 3 rows
    EXPECT_EQ(dib.GetPaletteEntryCount(), 256u);
    EXPECT_EQ(dib.m_nLastRow, 2);
    EXPECT_EQ(dib.m_nStride, 8);
    // The top row is the last row of the block.
    EXPECT_EQ(dib.m_pBits[2 * 8 + 0], Pattern(0, 0));
    // The block starts with the bottom row, so byte 4 is the last pixel of picture row 2.
    EXPECT_EQ(dib.m_pBits[0 * 8 + 4], Pattern(2, 4));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(Pixel8(dib, r, c), Pattern(r, c)) << r << "," << c;
    EXPECT_EQ(boxes.Count(), 0);
}

TEST(CDibLayout, StrideAndPaletteCounts)
{
    struct Case {
        int width, bpp;
        std::uint32_t colorsUsed;
        int stride;
        std::uint32_t entries, imageBytes; // for 2 rows
    };
    // The stride is the width rounded up to 4 whatever the depth, while the byte count follows the
    // real depth. Nine pixels at 1 bit have stride 12 but 4 bytes per stored row, 8 for two rows;
    // three pixels at 24 bits have stride 4 but 12 bytes per row, 24 in all.
    const Case cases[] = {
        {4, 8, 0, 4, 256, 8},
        {5, 8, 17, 8, 17, 16},
        {1, 8, 0, 4, 256, 8},
        {9, 1, 0, 12, 2, 8},
        {9, 4, 0, 12, 16, 16},
        {3, 24, 0, 4, 0, 24},
        {3, 24, 5, 4, 5, 24},
        {2, 32, 0, 4, 0, 16},
    };
    for (const Case& c : cases) {
        BmpFields f;
        f.width = c.width;
        f.height = 2;
        f.bpp = c.bpp;
        // Zero stands for the full table of the depth, or none at 24 and 32 bits; another value is
        // taken as the count.
        f.colorsUsed = c.colorsUsed;
        CDib dib;
        ASSERT_TRUE(ReadBytesInto(dib, BuildBmp(f))) << c.width << "x" << c.bpp;
        EXPECT_EQ(dib.m_nStride, c.stride) << c.width;
        EXPECT_EQ(dib.GetPaletteEntryCount(), c.entries) << c.bpp << " " << c.colorsUsed;
        EXPECT_EQ(dib.GetImageByteCount(), c.imageBytes) << c.width << "x" << c.bpp;
        EXPECT_EQ(dib.m_nLastRow, 1);
    }
}

TEST(CDibLayout, PaletteEntryCountForOtherDepths)
{
    CDib dib;
    // An empty picture has no header to consult and must still answer 0.
    EXPECT_EQ(dib.GetPaletteEntryCount(), 0u);
    BmpFields f;
    ASSERT_TRUE(ReadBytesInto(dib, BuildBmp(f)));
    // The argument asks about a depth other than the picture's own; with the colours-used field at
    // 0 the depth alone decides.
    EXPECT_EQ(dib.GetPaletteEntryCount(1), 2u);
    EXPECT_EQ(dib.GetPaletteEntryCount(4), 16u);
    EXPECT_EQ(dib.GetPaletteEntryCount(8), 256u);
    EXPECT_EQ(dib.GetPaletteEntryCount(24), 0u);
    f.colorsUsed = 3;
    ASSERT_TRUE(ReadBytesInto(dib, BuildBmp(f)));
    EXPECT_EQ(dib.GetPaletteEntryCount(24), 3u); // the field wins whatever the depth
}

TEST(CDibLayout, WritesTheElevenHundredAndTwoByteFile)
{
    CDib dib;
    ASSERT_TRUE(ReadBytesInto(dib, GreyBmp8(5, 3, Pattern)));
    const QByteArray out = WriteToBytes(dib);
    // 14 + 40 header bytes, 256 * 4 of palette and 3 rows of 8 make 1102; the pixels start at 1102
    // - 24 = 1078. A wrong size stops the test before fields are read from too short an array.
    ASSERT_EQ(out.size(), 1102);
    EXPECT_EQ(out.left(2), QByteArray("BM"));
    EXPECT_EQ(Get32(out, 2), 1102u);
    EXPECT_EQ(Get32(out, 6), 0u);
    EXPECT_EQ(Get32(out, 10), 1078u);
    EXPECT_EQ(Get32(out, 14), 40u);
    // Palette and pixels exactly as they were.
    const QByteArray in = GreyBmp8(5, 3, Pattern);
    EXPECT_EQ(out.mid(14), in.mid(14));
}

TEST(CDibLayout, LargerHeadersAreWrittenAsThePlainOne)
{
    struct Case {
        std::uint32_t headerSize;
        int bpp;
    };
    for (const Case c : {Case{108, 8}, Case{124, 8}, Case{124, 24}, Case{56, 4}}) {
        BmpFields f;
        f.headerSize = c.headerSize;
        f.width = 3;
        f.height = 2;
        f.bpp = c.bpp;
        if (c.bpp == 4)
            f.palette = {qRgb(10, 20, 30), qRgb(200, 100, 50)};
        f.colorsUsed = c.bpp == 4 ? 2 : 0;
        // The lengths are given because the data contains zero bytes, which would otherwise end
        // the string. Three pixels take 9 bytes padded to 12 at 24 bits, and 2 bytes padded to 4
        // at 4 bits.
        f.pixels = c.bpp == 24 ? QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0"
                                            "\x11\x12\x13\x14\x15\x16\x17\x18\x19\0\0\0", 24)
                 : c.bpp == 4  ? QByteArray("\x10\x10\0\0\x01\x00\0\0", 8)
                               : PixelBlock8(3, 2, Pattern);
        const QByteArray in = BuildBmp(f);
        CDib dib;
        ASSERT_TRUE(ReadBytesInto(dib, in)) << c.headerSize;
        if (c.bpp == 4) {
            // Entries are four bytes, blue first: byte 0 is the blue 30 of the first colour, and
            // byte 5 the green 100 of the second.
            const CDib::BYTE* table = dib.GetColorTable();
            EXPECT_EQ(table[0], 30);
            EXPECT_EQ(table[5], 100);
        }
        const QByteArray out = WriteToBytes(dib);
        const int entries = c.bpp == 8 ? 256 : c.bpp == 4 ? 2 : 0;
        ASSERT_EQ(out.size(), 54 + 4 * entries + f.pixels.size()) << c.headerSize;
        EXPECT_EQ(Get32(out, 10), 54u + 4 * entries);
        EXPECT_EQ(Get32(out, 14), 40u);
        // Starts at 18 to pass over the header-size field at 14, the one field of the plain header
        // that is meant to change.
        EXPECT_EQ(out.mid(18, 36), in.mid(18, 36)); // the rest of the plain header as read
        // The table moves: it follows the larger header in the input, but always begins at 54 in
        // the output.
        EXPECT_EQ(out.mid(54, 4 * entries), in.mid(14 + c.headerSize, 4 * entries));
        EXPECT_EQ(out.right(f.pixels.size()), f.pixels);
        // And what was written reads back to the same picture.
        CDib again;
        ASSERT_TRUE(ReadBytesInto(again, out));
        EXPECT_EQ(again.GetPixelSize(), QSize(3, 2));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(again.m_pBits), again.GetImageByteCount()),
            f.pixels);
    }
}

TEST(CDibLayout, TopDownPicturesAreTurnedBottomUp)
{
    BmpFields f;
    f.width = 3;
    f.height = -3;
    // Stored top row first: the reversed block of the bottom-up layout.
    const QByteArray bottomUp = PixelBlock8(3, 3, Pattern);
    // Three pixels pad to a 4-byte row, so each step copies one whole row, from the last in the
    // block to the first.
    for (int r = 2; r >= 0; --r)
        f.pixels.append(bottomUp.mid(r * 4, 4));
    CDib dib;
    ASSERT_TRUE(ReadBytesInto(dib, BuildBmp(f)));
    EXPECT_EQ(dib.GetPixelSize(), QSize(3, 3));
    EXPECT_EQ(dib.m_nLastRow, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Pixel8(dib, r, c), Pattern(r, c));
    const QByteArray out = WriteToBytes(dib);
    // The height at offset 22 is signed. It is written positive, matching rows that are now stored
    // bottom-up.
    EXPECT_EQ(std::int32_t(Get32(out, 22)), 3);
    EXPECT_EQ(out.right(12), bottomUp);
}

TEST(CDibLayout, ImageSizeFieldIsMadeExact)
{
    // Writers disagree on this field; the block always holds exactly the rows.
    for (std::uint32_t field : {24u, 10u, 26u, 1000u}) {
        BmpFields f;
        f.width = 5;
        f.height = 3;
        f.imageSize = field;
        // When the field claims more than the 24 bytes needed, the file really holds that many: 2
        // extra for 26, 976 for 1000. For 10 the pixels are complete and only the field is too
        // small.
        f.pixels = PixelBlock8(5, 3, Pattern) + QByteArray(field > 24 ? int(field - 24) : 0, '\x7f');
        CDib dib;
        ASSERT_TRUE(ReadBytesInto(dib, BuildBmp(f))) << field;
        EXPECT_EQ(dib.GetImageByteCount(), 24u) << field;
        const QByteArray out = WriteToBytes(dib);
        EXPECT_EQ(out.size(), 1102) << field;
        EXPECT_EQ(Get32(out, 34), 24u) << field; // the written header tells what follows
    }
}

TEST(CDibLayout, LoadFromPathAndCopies)
{
    MessageBoxRecorder boxes;
    QTemporaryDir dir;
    const QString path = dir.filePath("a.bmp");
    ASSERT_TRUE(WriteBytes(path, GreyBmp8(5, 3, Pattern)));
    CDib dib;
    EXPECT_FALSE(dib.LoadFromPath(dir.filePath("missing.bmp")));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(boxes.Count(), 0); // a file that cannot be opened is not this class's to report
    ASSERT_TRUE(dib.LoadFromPath(path, QIODevice::ReadOnly));
    // Flags that would cut or create a file are not honoured by a read.
    EXPECT_TRUE(dib.LoadFromPath(path, QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(ReadBytes(path), GreyBmp8(5, 3, Pattern));
    // QFile would create a missing file when opened for reading and writing, so the next check
    // looks for one on disk.
    EXPECT_FALSE(dib.LoadFromPath(dir.filePath("new.bmp"), QIODevice::ReadWrite));
    EXPECT_FALSE(QFile::exists(dir.filePath("new.bmp")));
    // The failed load before this left the picture empty, so it has to be filled again before
    // copying.
    ASSERT_TRUE(dib.LoadFromPath(path));

    CDib copy(dib);
    // The first byte was Pattern(2, 0) = 33, so 200 is sure to differ if the two pictures share no
    // memory.
    copy.m_pBits[0] = 200;
    EXPECT_NE(dib.m_pBits[0], 200); // deep copy
    EXPECT_EQ(copy.GetPixelSize(), dib.GetPixelSize());
    CDib moved(std::move(copy));
    // Looking at the source after the move is intended: it must have become empty and not still
    // point at the block.
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(moved.m_pBits[0], 200);
    // Assigns over a picture that already holds pixels; the 200 has to give way to the source's
    // 33.
    moved = dib;
    EXPECT_EQ(moved.m_pBits[0], dib.m_pBits[0]);

    dib.Release();
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(dib.GetPixelSize(), QSize(0, 0));
    EXPECT_EQ(dib.GetBitsPerPixel(), 0);
    EXPECT_EQ(dib.m_pBits, nullptr);
    EXPECT_EQ(dib.m_nLastRow, 0);
    EXPECT_EQ(dib.m_nStride, 0);
}

TEST(CDibLayout, AFileThatCannotBeOpenedLeavesThePictureEmpty)
{
    MessageBoxRecorder boxes;
    QTemporaryDir dir;
    const QString path = dir.filePath("a.bmp");
    ASSERT_TRUE(WriteBytes(path, GreyBmp8(5, 3, Pattern)));
    CDib dib;
    // A picture is loaded first so that the failing second load has old pixels and sizes to clear
    // away.
    ASSERT_TRUE(dib.LoadFromPath(path));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(dib.LoadFromPath(path));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(dib.m_pBits, nullptr);
    EXPECT_EQ(dib.m_nLastRow, 0);
    EXPECT_EQ(dib.m_nStride, 0);
    EXPECT_EQ(boxes.Count(), 0);
}

TEST(CDibLayout, SerializeIsAPlainBmpStream)
{
    CDib dib;
    ASSERT_TRUE(ReadBytesInto(dib, GreyBmp8(5, 3, Pattern)));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    dib.Serialize(buffer, true);
    EXPECT_EQ(buffer.data().size(), 1102);
    // A QBuffer must be closed before it is opened in another mode, and opening it again for
    // reading starts at the first byte.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    CDib loaded;
    loaded.Serialize(buffer, false);
    EXPECT_EQ(Pixel8(loaded, 1, 3), Pattern(1, 3));
}

TEST(CDibLayout, WriteFailuresAreReported)
{
    CDib dib;
    ASSERT_TRUE(ReadBytesInto(dib, GreyBmp8(5, 3, Pattern)));
    MessageBoxRecorder boxes;
    // A device opened only for reading refuses the write itself, whereas the full disk below fails
    // later.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(dib.WriteBmp(readOnly));
    if (QFile::exists("/dev/full")) {
        // Buffered writes succeed; the full disk shows when they go out.
        QFile full("/dev/full");
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        EXPECT_FALSE(dib.WriteBmp(full));
    }
    // The full-disk part runs only where the system has that device, so one message is the
    // guaranteed minimum. Without this check the loop could pass with nothing to look at.
    ASSERT_GE(boxes.Count(), 1);
    for (const MessageBoxRequest& m : boxes.Messages()) {
        EXPECT_EQ(m.text, QString("Error de escritura"));
        EXPECT_EQ(m.caption, QString("ZOLV"));
        EXPECT_EQ(m.type, MB_OK);
    }
}
