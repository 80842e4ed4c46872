// The colour table of a recognised picture: the edge map's background is index 255, which a
// short table does not reach.
#include "image/CDib.h"
#include "workspace/CRecognitionJob.h"
#include "RecognitionFixtures.h"
#include "support/BmpBuilder.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace recog_test;

namespace {

// Copies the header and colour table into bytes of its own, so a snapshot taken before
// CompleteColorTable can still be compared once the picture has changed.
QByteArray Info(const CDib& dib)
{
    return QByteArray(reinterpret_cast<const char*>(dib.m_pInfo), qsizetype(dib.GetInfoSize()));
}

QByteArray Bits(const CDib& dib)
{
    return QByteArray(reinterpret_cast<const char*>(dib.m_pBits), qsizetype(dib.GetImageByteCount()));
}

QByteArray Written(const CDib& dib)
{
    // A failed write is only recorded, not fatal: the caller still gets what reached the buffer,
    // and its own checks on the bytes then run on that.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(dib.WriteBmp(buffer));
    return buffer.data();
}

// A 5 x 3 picture with `entries` colours (red ramp), header of `headerSize` bytes and `gap`
// marked bytes between the table and the pixels.
QByteArray ShortTableBmp(int entries, std::uint32_t colorsUsed, std::uint32_t headerSize = 40, int gap = 0)
{
    BmpFields f;
    f.width = 5;
    f.height = 3;
    f.headerSize = headerSize;
    f.colorsUsed = colorsUsed;
    // The ramp spreads red from 0 to 255: 16 entries step by 17, so entry 1 is 17 and entry 15 is
    // 255. The max keeps a single entry from dividing by zero.
    for (int i = 0; i < entries; ++i)
        f.palette.append(qRgb(i * 255 / std::max(1, entries - 1), 7, 9));
    // The remainder keeps every index inside the short table. With 16 entries the fifteen pixels
    // use 0 to 14, with one entry they are all 0.
    f.pixels = PixelBlock8(5, 3, [entries](int r, int c) { return std::uint8_t((r * 5 + c) % entries); });
    // The table ends after the 14-byte file header, the info header and four bytes per colour: 14
    // + 40 + 64 = 118 for 16 entries, or 186 with a 108-byte header, where a gap of 12 puts the
    // pixels at 198.
    const std::uint32_t tableEnd = 14 + headerSize + 4 * std::uint32_t(entries);
    f.dataOffset = tableEnd + std::uint32_t(gap);
    QByteArray bytes = BuildBmp(f);
    for (int i = 0; i < gap; ++i)
        bytes[int(tableEnd) + i] = char(0xC0 + i);
    // File offset 50 is offset 36 of the info header, which is where the test looks for this 3
    // again after completion.
    Put32(bytes, 50, 3); // colours important: left as it is
    return bytes;
}

TEST(ColorTable, AShortTableGetsTheMissingEntriesWhiteAndKeepsEverythingElse)
{
    struct Case {
        const char* what;
        int entries;
        std::uint32_t headerSize;
        int gap;
    };
    const Case cases[] = {
        {"sixteen", 16, 40, 0},
        {"one", 1, 40, 0},
        {"255", 255, 40, 0},
        {"larger header, bytes after the table", 16, 108, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDib dib;
        ASSERT_TRUE(LoadDib(dib, ShortTableBmp(c.entries, std::uint32_t(c.entries), c.headerSize, c.gap)));
        ASSERT_EQ(dib.GetPaletteEntryCount(), std::uint32_t(c.entries));
        const QByteArray before = Info(dib);
        const QByteArray bits = Bits(dib);
        // QList::value gives plain 0 past the end, while qRgb(0, 0, 0) is 0xFF000000, so this
        // holds only if the drawing copy's table already reaches index 255.
        const QRgb lastBefore = dib.GetImage().colorTable().value(255);
        EXPECT_EQ(lastBefore, qRgb(0, 0, 0)) << "beyond the table a pixel draws black";

        ASSERT_TRUE(dib.CompleteColorTable());
        const QByteArray after = Info(dib);
        const int header = int(c.headerSize);
        const int table = 4 * c.entries;
        // Only the missing entries may add bytes: 4 * 240 = 960 for sixteen colours, 4 for 255
        // colours.
        ASSERT_EQ(after.size(), before.size() + 4 * (256 - c.entries));
        EXPECT_EQ(Get32(after, 32), 256u);
        EXPECT_EQ(Get32(after, 36), 3u);
        // The two header comparisons leave out just bytes 32 to 35, the count of colours used,
        // which is the one field allowed to change.
        EXPECT_EQ(after.left(32), before.left(32));
        EXPECT_EQ(after.mid(36, header - 36), before.mid(36, header - 36));
        EXPECT_EQ(after.mid(header, table), before.mid(header, table)) << "the picture's own entries";
        for (int i = c.entries; i < 256; ++i)
            ASSERT_EQ(after.mid(header + 4 * i, 4), QByteArray("\xFF\xFF\xFF\x00", 4)) << "entry " << i;
        EXPECT_EQ(after.mid(header + 1024), before.mid(header + table)) << "what followed the table";
        EXPECT_EQ(Bits(dib), bits);
        EXPECT_EQ(dib.GetPaletteEntryCount(), 256u);
        EXPECT_EQ(dib.GetImage().colorTable().value(255), qRgb(255, 255, 255)) << "the drawing copy is rebuilt";
        EXPECT_EQ(dib.GetImage().colorTable().value(0), qRgb(0, 7, 9));

        // Written as a plain file with the whole table, which this program and Qt read alike.
        const QByteArray file = Written(dib);
        // The written file has a 40-byte header and no gap, even for the case loaded with 108 and
        // 12. Rows of 5 pixels are padded to 8 bytes, so the size is 1078 + 24 = 1102.
        EXPECT_EQ(file.size(), 14 + 40 + 1024 + 8 * 3);
        EXPECT_EQ(Get32(file, 10), 1078u);
        CDib again;
        ASSERT_TRUE(LoadDib(again, file));
        EXPECT_EQ(again.GetPaletteEntryCount(), 256u);
        EXPECT_EQ(again.GetImage().colorTable(), dib.GetImage().colorTable());
        QImage qt;
        ASSERT_TRUE(qt.loadFromData(file, "BMP"));
        const QImage rgb = qt.convertToFormat(QImage::Format_RGB32);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 5; ++col)
                EXPECT_EQ(rgb.pixel(col, r), dib.GetImage().pixel(col, r)) << r << "," << col;

        // Once whole, the table stays as it is.
        ASSERT_TRUE(dib.CompleteColorTable());
        EXPECT_EQ(Info(dib), after);
    }
}

// Nothing to complete still counts as success. A count of 0 in an 8-bit header stands for the full
// 256 entries, so that table must not grow either.
TEST(ColorTable, WholeTablesAndOtherPicturesAreLeftByteForByte)
{
    BmpFields colour;
    colour.width = 3;
    colour.height = 2;
    colour.bpp = 24;
    BmpFields four;
    four.width = 3;
    four.height = 2;
    four.bpp = 4;
    four.colorsUsed = 5;
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"256 entries, count 0", ShortTableBmp(256, 0)},
        {"256 entries, count 256", ShortTableBmp(256, 256)},
        {"24 bits", BuildBmp(colour)},
        {"4 bits, five colours", BuildBmp(four)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDib dib;
        ASSERT_TRUE(LoadDib(dib, c.bytes));
        const QByteArray info = Info(dib);
        const QByteArray bits = Bits(dib);
        const QByteArray written = Written(dib);
        ASSERT_TRUE(dib.CompleteColorTable());
        EXPECT_EQ(Info(dib), info);
        EXPECT_EQ(Bits(dib), bits);
        EXPECT_EQ(Written(dib), written);
    }
    CDib empty;
    EXPECT_TRUE(empty.CompleteColorTable());
    EXPECT_TRUE(empty.IsEmpty());
}

// The copy back completes the table, but only of the picture it writes into.
TEST(ColorTable, TheCopyBackCompletesTheTableOfThePictureItWritesOnly)
{
    CDib dib;
    ASSERT_TRUE(LoadDib(dib, ShortTableBmp(16, 16)));
    CRecognitionJob job;
    ASSERT_TRUE(job.CopyFrom(dib));
    // Index 255 lies beyond the sixteen loaded colours, so the pixel read below is white only if
    // CopyTo completed the table as well as writing the pixels.
    job.Fill(255);
    // Starts as true so that the check below proves CopyTo cleared it.
    bool outOfMemory = true;
    ASSERT_TRUE(job.CopyTo(dib, &outOfMemory));
    EXPECT_FALSE(outOfMemory);
    EXPECT_EQ(dib.GetPaletteEntryCount(), 256u);
    EXPECT_EQ(dib.GetImage().pixel(2, 1), qRgb(255, 255, 255));

    // Read again meanwhile with another size: nothing is written, the table neither.
    BmpFields other;
    // One column narrower than the job's 5 x 3 copy, and with only 16 colours, so a table
    // completed by mistake would show in the comparison.
    other.width = 4;
    other.height = 3;
    other.colorsUsed = 16;
    ASSERT_TRUE(LoadDib(dib, BuildBmp(other)));
    const QByteArray info = Info(dib);
    EXPECT_FALSE(job.CopyTo(dib, &outOfMemory));
    EXPECT_FALSE(outOfMemory);
    EXPECT_EQ(Info(dib), info);
}

} // namespace
