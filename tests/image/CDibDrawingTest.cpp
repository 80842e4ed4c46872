// Pictures of every kind drawn as the image view draws them, compared pixel by pixel with what
// Qt's own BMP reader makes of the same bytes, and saved back to files that reader agrees with.
#include "DibBytes.h"
#include "image/CDib.h"
#include "support/BmpBuilder.h"
#include "support/MessageBoxRecorder.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// These values go straight into the compression field of the built headers, so they have to keep
// the numbers the BMP format gives them. Build and the header tests also branch on BI_BITFIELDS to
// decide whether channel masks must be placed in the file.
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;

// Bytes in one stored row, rounded up to a multiple of four as BMP requires. 13 pixels at 1 bit
// give (13 + 31) / 32 * 4 = 4, and 5 pixels at 24 bits give 151 / 32 * 4 = 16. The product is
// taken in 64 bits so that a wide picture cannot overflow it.
int RowBytes(int bpp, int width)
{
    return int((std::int64_t(bpp) * width + 31) / 32 * 4);
}

// What the view shows: the picture painted at (0, 0) with its own size over a background
// that no picture pixel here has.
QImage Drawn(const CDib& dib)
{
    const QSize size = dib.GetPixelSize();
    QImage canvas(size, QImage::Format_RGB32);
    // A pixel that Paint leaves untouched keeps this colour, so a missed row or column shows up in
    // FirstDifference.
    canvas.fill(qRgb(1, 254, 3));
    QPainter painter(&canvas);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; the canvas is still returned and compared.
    EXPECT_TRUE(dib.Paint(painter, 0, 0, size.width(), size.height()));
    // The painter has to let go of the canvas before the image is handed back.
    painter.end();
    return canvas;
}

// Gives a null image when Qt cannot read the bytes, which callers test before using it as the
// reference. The conversion to RGB32 is what lets FirstDifference treat each scan line as an array
// of QRgb.
QImage QtReads(const QByteArray& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

// The first pixel where the two differ by more than the tolerance on a channel, as a text;
// empty when they agree.
std::string FirstDifference(const QImage& got, const QImage& want, int tolerance = 0)
{
    // Comparing sizes first keeps the loops inside both images. A null image has size 0x0, so a
    // saved file that Qt refuses is reported here too.
    if (got.size() != want.size())
        return QStringLiteral("size %1x%2, Qt %3x%4")
            .arg(got.width()).arg(got.height()).arg(want.width()).arg(want.height()).toStdString();
    for (int y = 0; y < got.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = 0; x < got.width(); ++x) {
            // The largest of the three channel differences decides. The top byte of the pixel is
            // left out, so the unused byte of a 32-bit picture cannot cause a mismatch.
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                std::abs(qBlue(a[x]) - qBlue(b[x]))});
            // With a tolerance of 7, 255 against 248 passes and a difference of 8 fails. The text
            // shows both colours as six hex digits without the top byte.
            if (d > tolerance)
                return QStringLiteral("(%1, %2): %3, Qt %4")
                    .arg(x).arg(y).arg(a[x] & 0xFFFFFF, 6, 16, QChar('0')).arg(b[x] & 0xFFFFFF, 6, 16, QChar('0'))
                    .toStdString();
        }
    }
    return {};
}

// Qt widens a 5 or 6-bit channel by a plain shift (31 becomes 248), the picture by repeating its
// top bits (31 becomes 255, white stays white): up to 7 apart, Qt the lower.
int Tolerance(const QByteArray& bmp)
{
    // Offset 28 is the bits-per-pixel field: 14 bytes of file header, then 14 bytes into the info
    // header. Other depths must match exactly.
    return qFromLittleEndian<quint16>(bmp.constData() + 28) == 16 ? 7 : 0;
}

// The picture read from `bytes` is drawn as `want` and saved to a file Qt reads as `want`.
void ExpectDrawnAndSavedAs(const QByteArray& bytes, const QImage& want, const QString& what)
{
    CDib dib;
    // A fatal failure only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the whole test.
    ASSERT_TRUE(ReadFromBytes(dib, bytes)) << qPrintable(what);
    EXPECT_EQ(FirstDifference(Drawn(dib), want, Tolerance(bytes)), "") << qPrintable(what);
    // The round trip goes through Qt and not through CDib, so an error made alike in reading and
    // writing cannot cancel itself out. The tolerance still comes from the original bytes.
    EXPECT_EQ(FirstDifference(QtReads(WriteToBytes(dib)), want, Tolerance(bytes)), "") << qPrintable(what) << ", saved";
}

QList<QRgb> RandomPalette(QRandomGenerator& random, int n)
{
    QList<QRgb> palette;
    for (int i = 0; i < n; ++i)
        palette.append(qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    return palette;
}

// A plain pixel block whose indices stay inside a table of `entries` colours, with garbage in
// the padding at the end of each row.
QByteArray RandomBlock(QRandomGenerator& random, int bpp, int width, int rows, int entries)
{
    const int rowBytes = RowBytes(bpp, width);
    QByteArray block(rowBytes * rows, '\0');
    // Random bytes go over the whole block first, padding included; the loop below then rewrites
    // only the bytes that hold pixels.
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(random.bounded(256));
    // Above 8 bits a pixel is a colour and not an index, so any bit pattern is valid and the
    // random bytes can stay.
    if (bpp > 8)
        return block;
    for (int r = 0; r < rows; ++r) {
        auto* row = reinterpret_cast<std::uint8_t*>(block.data()) + r * rowBytes;
        const int perByte = 8 / bpp;
        // Clears just the bytes that hold pixels, since the indices are combined with OR below. At
        // 1 bit, 13 pixels clear (13 + 7) / 8 = 2 bytes and leave the other 2 of the 4-byte row as
        // garbage.
        std::fill(row, row + (width + perByte - 1) / perByte, 0);
        for (int c = 0; c < width; ++c) {
            const int index = random.bounded(entries);
            // The leftmost pixel sits in the highest bits. At 4 bits, columns 0 and 1 get shifts 4
            // and 0; at 1 bit, column 0 gets 7; at 8 bits the shift is 0.
            const int shift = 8 - bpp * (c % perByte + 1);
            row[c / perByte] |= std::uint8_t(index << shift);
        }
    }
    return block;
}

// One row of a test table, from which Build makes a complete file.
struct Kind {
    const char* name;
    int bpp;
    std::uint32_t compression;
    int width, height; // negative height: top-down
    int entries;       // colours in the table, 0 for none
    // When this is false the header's count is left alone, so a kind with a table must list the
    // full number for its depth: 2, 16 or 256.
    bool colorsUsed;   // whether the colours-used field gives the count
    // Red, green and blue in that order; read only when the compression is BI_BITFIELDS.
    std::uint32_t masks[3];
};

// Makes the bytes of a whole BMP file. Plain kinds go through BuildBmp in one step; kinds with
// masks are put together by hand from a 54-byte header, three masks and the pixels. The result
// depends only on the kind and the state of the generator, so a failing case can be repeated.
QByteArray Build(QRandomGenerator& random, const Kind& k)
{
    BmpFields f;
    f.width = k.width;
    f.height = k.height;
    f.bpp = k.bpp;
    f.compression = k.compression;
    if (k.entries) {
        f.palette = RandomPalette(random, k.entries);
        if (k.colorsUsed)
            f.colorsUsed = std::uint32_t(k.entries);
    }
    // At least 1, so that a kind without a table never asks for an index out of an empty range.
    const int usable = k.entries ? k.entries : 1;
    f.pixels = RandomBlock(random, k.bpp, k.width, std::abs(k.height), usable);
    if (k.compression != BI_BITFIELDS)
        return BuildBmp(f);
    // With no colour table this is 14 + 40 + 12 = 66. The masks branch appends no palette, so
    // kinds that use masks must have 0 entries.
    f.dataOffset = 14 + 40 + 12 + 4 * std::uint32_t(f.palette.size());
    // The masks go between the header and the (empty) colour table.
    BmpFields withoutPixels = f;
    withoutPixels.pixels.clear();
    withoutPixels.dataOffset = 14 + 40;
    // Keeps the two headers alone, so the masks can follow directly at offset 54.
    QByteArray bytes = BuildBmp(withoutPixels).left(54);
    for (std::uint32_t mask : k.masks) {
        QByteArray m(4, '\0');
        Put32(m, 0, mask);
        bytes.append(m);
    }
    // The header was built with its pixels at 54. Now that the masks lie in between, the data
    // offset at 10 and, once the pixels are on, the file size at 2 have to be put right.
    Put32(bytes, 10, *f.dataOffset);
    bytes.append(f.pixels);
    Put32(bytes, 2, std::uint32_t(bytes.size()));
    return bytes;
}

} // namespace

TEST(CDibDrawing, EveryKindOfPlainPictureDrawsAsQtReadsIt)
{
    const Kind kinds[] = {
        {"1 bit", 1, BI_RGB, 13, 5, 2, false, {}},
        {"1 bit, one colour used", 1, BI_RGB, 9, 3, 1, true, {}},
        {"4 bits", 4, BI_RGB, 7, 6, 16, false, {}},
        {"4 bits, 5 colours used", 4, BI_RGB, 5, 4, 5, true, {}},
        {"8 bits", 8, BI_RGB, 7, 5, 256, false, {}},
        {"8 bits, 17 colours used", 8, BI_RGB, 3, 4, 17, true, {}},
        {"8 bits, 2 colours used", 8, BI_RGB, 2, 2, 2, true, {}},
        {"16 bits 5-5-5", 16, BI_RGB, 5, 3, 0, false, {}},
        {"16 bits 5-5-5 masks", 16, BI_BITFIELDS, 3, 4, 0, false, {0x7C00, 0x03E0, 0x001F}},
        {"16 bits 5-6-5", 16, BI_BITFIELDS, 7, 3, 0, false, {0xF800, 0x07E0, 0x001F}},
        {"24 bits", 24, BI_RGB, 5, 4, 0, false, {}},
        {"24 bits, colours used", 24, BI_RGB, 3, 2, 7, true, {}},
        {"32 bits", 32, BI_RGB, 3, 3, 0, false, {}},
        {"32 bits masks", 32, BI_BITFIELDS, 2, 3, 0, false, {0x00FF0000, 0x0000FF00, 0x000000FF}},
    };
    // Each kind runs at small widths that end rows at different places within a byte and a 4-byte
    // unit, plus its own width, and at heights in both row orders.
    for (const Kind& kind : kinds)
        for (int width : {1, 2, 3, 5, 7, kind.width})
            for (int height : {1, 3, -1, -4}) {
                Kind k = kind;
                k.width = width;
                k.height = height;
                // The seed is fixed per case, so a failure comes back on every run. It stays
                // positive with negative heights: the smallest is 131 - 28 + 1 = 104.
                QRandomGenerator random(std::uint32_t(width * 131 + height * 7 + kind.bpp));
                const QByteArray bytes = Build(random, k);
                const QString what = QStringLiteral("%1, %2 x %3").arg(k.name).arg(width).arg(height);
                const QImage want = QtReads(bytes);
                // A null reference means the test's own file is bad, so the case stops before CDib
                // is blamed for it.
                ASSERT_FALSE(want.isNull()) << qPrintable(what);
                // Created before CDib is used and anew for each picture, so the count below
                // belongs to this case alone.
                MessageBoxRecorder boxes;
                ASSERT_NO_FATAL_FAILURE(ExpectDrawnAndSavedAs(bytes, want, what));
                EXPECT_EQ(boxes.Count(), 0) << qPrintable(what);
            }
}

namespace {

// A compressed stream for a picture of `entries` colours that stays inside the picture: runs,
// absolute runs (padded to a word), deltas, ends of line where a row is left short, and the end
// of the picture, sometimes before its top row. Marks in `written` (top row first) the pixels
// the stream gives a value.
QByteArray RandomRle(QRandomGenerator& random, int bpp, int width, int rows, int entries, QImage& written)
{
    written = QImage(width, rows, QImage::Format_Grayscale8);
    written.fill(0);
    auto mark = [&](int x, int y, int n) {
        for (int i = 0; i < n; ++i)
            written.scanLine(rows - 1 - y)[x + i] = 1;
    };
    QByteArray s;
    auto put = [&s](int b) { s.append(char(b)); };
    auto index = [&] { return random.bounded(entries); };
    int x = 0;
    int y = 0;
    // The loop ends through the break below. A delta never moves past the last row and y only
    // advances when a row is left, so y stays below rows.
    while (y < rows) {
        const int room = width - x;
        const int op = random.bounded(10);
        // A full row has to be ended. Otherwise one time in ten the row is cut short, leaving
        // pixels without a value.
        if (room == 0 || op == 0) {
            // The last row has no end-of-line mark; the end-of-picture mark closes it. Stopping at
            // random on an earlier row leaves the upper rows unwritten.
            if (y == rows - 1 || random.bounded(4) == 0)
                break;
            put(0), put(0);
            x = 0;
            ++y;
        } else if (op == 1) {
            // The move may take x up to width but not beyond, and y by at most two rows within the
            // picture. With x at width, the next pass must end the line.
            const int dx = random.bounded(room + 1);
            const int dy = random.bounded(std::min(2, rows - 1 - y) + 1);
            if (dx == 0 && dy == 0)
                continue;
            // Zero followed by 2 is the delta escape, then the steps right and up. Nothing is
            // marked, as the skipped pixels get no value.
            put(0), put(2), put(dx), put(dy);
            x += dx;
            y += dy;
        } else if (op <= 5 || room < 3) {
            // An encoded run of 1 to 12 pixels. It also serves whenever fewer than 3 pixels are
            // left, because an absolute run cannot be that short: counts 0, 1 and 2 after a zero
            // are escapes.
            const int n = 1 + random.bounded(std::min(room, 12));
            put(n);
            // At 4 bits the byte holds two indices that alternate along the run.
            put(bpp == 8 ? index() : (index() << 4 | index()));
            mark(x, y, n);
            x += n;
        } else {
            // Gives 3 up to the smaller of room and 12: with 30 pixels left, 3 plus 0 to 9.
            const int n = 3 + random.bounded(std::min(room, 12) - 2);
            put(0), put(n);
            // At 4 bits two pixels share a byte, so 5 pixels take 3 bytes, and that odd count then
            // needs a padding byte.
            const int bytes = bpp == 8 ? n : (n + 1) / 2;
            for (int i = 0; i < bytes; ++i)
                put(bpp == 8 ? index() : (index() << 4 | index()));
            if (bytes & 1)
                put(0);
            mark(x, y, n);
            x += n;
        }
    }
    // Written on every way out of the loop, so even a stream without pixels is properly ended.
    put(0), put(1);
    return s;
}

} // namespace

TEST(CDibDrawing, CompressedPicturesDrawAsQtReadsThem)
{
    for (int bpp : {4, 8})
        for (int entries : {bpp == 8 ? 256 : 16, 5})
            for (int width : {1, 2, 3, 5, 7, 30})
                for (int height : {1, 2, 6}) {
                    QRandomGenerator random(std::uint32_t(bpp * 1000 + width * 10 + height + entries));
                    BmpFields f;
                    f.width = width;
                    f.height = height;
                    f.bpp = bpp;
                    f.compression = bpp == 8 ? BI_RLE8 : BI_RLE4;
                    f.palette = RandomPalette(random, entries);
                    // A table of 5 colours is shorter than the depth implies, so the header must
                    // state its length.
                    if (entries != (1 << bpp))
                        f.colorsUsed = std::uint32_t(entries);
                    QImage written;
                    f.pixels = RandomRle(random, bpp, width, height, entries, written);
                    // The length of a compressed stream cannot be worked out from width and
                    // height, so the header has to carry it.
                    f.imageSize = std::uint32_t(f.pixels.size());
                    const QByteArray bytes = BuildBmp(f);
                    const QString what = QStringLiteral("RLE%1, %2 colours, %3 x %4")
                        .arg(bpp).arg(entries).arg(width).arg(height);
                    QImage want = QtReads(bytes);
                    ASSERT_FALSE(want.isNull()) << qPrintable(what);
                    // Qt leaves the pixels the stream skips as its memory was; they take the
                    // first colour, as the format's own readers give them.
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            if (!written.constScanLine(y)[x])
                                want.setPixel(x, y, f.palette[0]);
                    MessageBoxRecorder boxes;
                    ASSERT_NO_FATAL_FAILURE(ExpectDrawnAndSavedAs(bytes, want, what));
                    EXPECT_EQ(boxes.Count(), 0) << qPrintable(what);
                }
}

TEST(CDibDrawing, RealFilesDrawAsQtReadsThem)
{
    MessageBoxRecorder boxes;
    QStringList paths;
    const QDir dir(QStringLiteral(ZOLV_SOURCE_DIR "/tests/image/data"));
    for (const QString& name : dir.entryList({QStringLiteral("*.bmp")}, QDir::Files))
        paths.append(dir.filePath(name));
    // Without this check a missing or empty directory would give no paths and the test would pass
    // having compared nothing.
    ASSERT_GE(paths.size(), 7);
    for (const QString& path : paths) {
        const QByteArray bytes = ReadBytes(path);
        const QImage want = QtReads(bytes);
        ASSERT_FALSE(want.isNull()) << qPrintable(path);
        ASSERT_NO_FATAL_FAILURE(ExpectDrawnAndSavedAs(bytes, want, path));
    }
    EXPECT_EQ(boxes.Count(), 0);
}

TEST(CDibDrawing, VeryWideAndVeryTallPictures)
{
    const Kind kinds[] = {
        {"1 bit", 1, BI_RGB, 0, 0, 2, false, {}},
        {"4 bits", 4, BI_RGB, 0, 0, 16, false, {}},
        {"8 bits", 8, BI_RGB, 0, 0, 256, false, {}},
        {"16 bits", 16, BI_RGB, 0, 0, 0, false, {}},
        {"24 bits", 24, BI_RGB, 0, 0, 0, false, {}},
        {"32 bits", 32, BI_RGB, 0, 0, 0, false, {}},
    };
    for (const Kind& kind : kinds)
        for (QSize size : {QSize(20001, 1), QSize(1, -20001), QSize(1, 20001), QSize(4097, 3)}) {
            Kind k = kind;
            k.width = size.width();
            k.height = size.height();
            QRandomGenerator random(std::uint32_t(k.bpp));
            const QByteArray bytes = Build(random, k);
            const QString what = QStringLiteral("%1, %2 x %3").arg(k.name).arg(k.width).arg(k.height);
            const QImage want = QtReads(bytes);
            ASSERT_FALSE(want.isNull()) << qPrintable(what);
            MessageBoxRecorder boxes;
            ASSERT_NO_FATAL_FAILURE(ExpectDrawnAndSavedAs(bytes, want, what));
            EXPECT_EQ(boxes.Count(), 0) << qPrintable(what);
        }
}

TEST(CDibDrawing, LargerHeadersGapsAndMasksDrawAsQtReadsThem)
{
    // Unlike Kind, this carries the header size and a gap, and has a fourth mask for alpha, which
    // is 0 in all cases here.
    struct Case {
        const char* name;
        int bpp;
        std::uint32_t headerSize, compression;
        int height, entries;
        bool colorsUsed;
        int gap; // bytes between the colour table and the pixels
        std::uint32_t masks[4];
    };
    const Case cases[] = {
        {"8 bits, version 4 header", 8, 108, BI_RGB, 3, 256, false, 0, {}},
        {"8 bits, version 5 header, 9 colours", 8, 124, BI_RGB, -3, 9, true, 0, {}},
        {"4 bits, version 5 header", 4, 124, BI_RGB, 3, 16, false, 0, {}},
        {"1 bit, gap before the pixels", 1, 40, BI_RGB, 3, 2, false, 10, {}},
        {"8 bits, gap before the pixels", 8, 40, BI_RGB, -2, 256, false, 6, {}},
        {"24 bits, version 5 header, gap", 24, 124, BI_RGB, 3, 0, false, 8, {}},
        {"32 bits, version 5 header", 32, 124, BI_RGB, 3, 0, false, 0, {}},
        {"16 bits 5-6-5, version 5 header", 16, 124, BI_BITFIELDS, 3, 0, false, 0, {0xF800, 0x07E0, 0x001F, 0}},
        {"16 bits 5-6-5, top-down", 16, 124, BI_BITFIELDS, -3, 0, false, 0, {0xF800, 0x07E0, 0x001F, 0}},
        {"32 bits, version 4 header, masks", 32, 108, BI_BITFIELDS, 3, 0, false, 0,
            {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
        {"32 bits, blue in the top byte", 32, 108, BI_BITFIELDS, -2, 0, false, 0,
            {0x0000FF00, 0x00FF0000, 0xFF000000, 0}},
    };
    for (const Case& c : cases)
        for (int width : {1, 3, 6}) {
            QRandomGenerator random(std::uint32_t(width + c.bpp + c.headerSize));
            BmpFields f;
            f.width = width;
            f.height = c.height;
            f.bpp = c.bpp;
            f.headerSize = c.headerSize;
            f.compression = c.compression;
            if (c.entries) {
                f.palette = RandomPalette(random, c.entries);
                if (c.colorsUsed)
                    f.colorsUsed = std::uint32_t(c.entries);
            }
            f.pixels = RandomBlock(random, c.bpp, width, std::abs(c.height), std::max(c.entries, 1));
            // The offset counts everything before the pixels. Nine colours after a 124-byte header
            // give 14 + 124 + 36 = 174; the 1-bit case with a gap gives 14 + 40 + 8 + 10 = 72.
            f.dataOffset = 14 + c.headerSize + 4 * std::uint32_t(f.palette.size()) + std::uint32_t(c.gap);
            QByteArray bytes = BuildBmp(f);
            // The 108 and 124-byte headers hold the masks as fields right after their first 40
            // bytes, so they are overwritten in place at 54 instead of being inserted as in Build.
            // This works only for headers with room for all four.
            for (int i = 0; i < 4 && c.compression == BI_BITFIELDS; ++i)
                Put32(bytes, 54 + 4 * i, c.masks[i]);
            // The gap holds garbage.
            for (int i = 0; i < c.gap; ++i)
                bytes[int(*f.dataOffset) - 1 - i] = char(0xA5);
            const QString what = QStringLiteral("%1, width %2").arg(c.name).arg(width);
            const QImage want = QtReads(bytes);
            ASSERT_FALSE(want.isNull()) << qPrintable(what);
            MessageBoxRecorder boxes;
            ASSERT_NO_FATAL_FAILURE(ExpectDrawnAndSavedAs(bytes, want, what));
            EXPECT_EQ(boxes.Count(), 0) << qPrintable(what);
        }
}
