// Broken and hostile files: each is refused with its message and leaves the picture empty.
#include "image/CDib.h"
#include "support/BmpBuilder.h"
#include "support/MessageBoxRecorder.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// READ_ERROR is expected where the bytes run out or cannot be reached, INVALID where a header
// value itself is refused. The cases below depend on this split, so moving a check in the reader
// can change which of the two a damaged file gives.
const QString READ_ERROR = QStringLiteral("Error de lectura 1");
const QString INVALID = QStringLiteral("Archivo CDib invalido");

// An 8-bit picture of 5 by 3 whose grey value is row plus column, rows counted from the top. The
// pixel at row 2, column 4 is therefore 6, which makes a misplaced row or column visible.
QByteArray Valid()
{
    return GreyBmp8(5, 3, [](int r, int c) { return std::uint8_t(r + c); });
}

// The bytes are taken by value, so the caller's array stays as it was and calls can be nested to
// damage two fields. Two-byte fields need `sixteen`: a four-byte write at offset 28 would also
// overwrite the compression field that begins at 30.
QByteArray Patched(QByteArray bytes, int offset, std::uint32_t value, bool sixteen = false)
{
    if (sixteen)
        Put16(bytes, offset, std::uint16_t(value));
    else
        Put32(bytes, offset, value);
    return bytes;
}

// The edit runs after the 5 by 3 defaults are set and before the file is built, so it can override
// them. It serves the files that need another depth, header size, palette or pixel stream, which
// patching one number in a finished file cannot give.
QByteArray WithFields(const std::function<void(BmpFields&)>& edit)
{
    BmpFields f;
    f.width = 5;
    f.height = 3;
    edit(f);
    return BuildBmp(f);
}

// Hands out bytes in small pieces and cannot tell its size, like a pipe.
class PipeDevice : public QIODevice {
public:
    // Opened here, so a test can hand the device straight to ReadBmp.
    explicit PipeDevice(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    // For a sequential device QIODevice::size() tells just the bytes at hand, not the full length,
    // so a reader cannot use it to check an offset in advance.
    bool isSequential() const override { return true; }

protected:
    // Gives at most 7 bytes a call, so even the 14-byte file header takes two calls. The remaining
    // length is part of the minimum, so m_pos cannot pass the end, and once the data is used up
    // the result is 0.
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = std::min<qint64>({max, 7, m_data.size() - m_pos});
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

} // namespace

// Runs the reader over one damaged file at a time and checks both the message and that nothing of
// the picture is left behind.
TEST(CDibRefusal, BrokenFilesGiveTheirMessage)
{
    const QByteArray valid = Valid();
    // The patched offsets are those of the BMP headers: 0 signature, 10 pixel offset, 14 header
    // size, 18 width, 22 height, 28 bits per pixel, 30 compression, 34 compressed size and 46
    // colours used.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // Sizes are chosen around the arithmetic. 0x10000 by 0x10000 is 2^32 pixels, which wraps to 0
    // in 32 bits, so a check made after a 32-bit product would miss it. 8000 by 8000 at 8 bits
    // needs 64,000,000 bytes, which is accepted as a size and then fails because the pixels are
    // not there. The signature values are written low byte first, so 'M' | ('B' << 8) puts "MB" in
    // the file.
    const Case cases[] = {
        {"empty", QByteArray(), READ_ERROR},
        {"13 bytes", valid.left(13), READ_ERROR},
        {"wrong signature", Patched(valid, 0, 'M' | ('B' << 8), true), INVALID},
        {"14 bytes, not BM", QByteArray(14, 'x'), INVALID},
        {"B, then not M", Patched(valid, 0, 'B' | ('A' << 8), true), INVALID},
        {"not B, then M", Patched(valid, 0, 'C' | ('M' << 8), true), INVALID},
        {"lower-case bm", Patched(valid, 0, 'b' | ('m' << 8), true), INVALID},
        {"header only", valid.left(14), READ_ERROR},
        {"information block cut", valid.left(14 + 30), READ_ERROR},
        {"colour table cut", valid.left(14 + 40 + 500), READ_ERROR},
        {"pixel block cut", valid.left(valid.size() - 1), READ_ERROR},
        {"offset past the end", Patched(valid, 10, 0x7FFFFFF0), READ_ERROR},
        {"offset 0xFFFFFFFF", Patched(valid, 10, 0xFFFFFFFF), READ_ERROR},
        {"offset below 54", Patched(valid, 10, 53), INVALID},
        {"offset 14", Patched(valid, 10, 14), INVALID},
        {"offset 0", Patched(valid, 10, 0), INVALID},
        {"core header", Patched(valid, 14, 12), INVALID},
        {"header longer than the block", Patched(valid, 14, 2000), INVALID},
        {"width 0", Patched(valid, 18, 0), INVALID},
        {"negative width", Patched(valid, 18, std::uint32_t(-5)), INVALID},
        {"height 0", Patched(valid, 22, 0), INVALID},
        {"height INT_MIN", Patched(valid, 22, 0x80000000u), INVALID},
        {"2 bits per pixel", Patched(valid, 28, 2, true), INVALID},
        {"0 bits per pixel", Patched(valid, 28, 0, true), INVALID},
        {"bit fields", Patched(valid, 30, 3), INVALID},
        {"JPEG inside", Patched(valid, 30, 4), INVALID},
        {"PNG inside", Patched(valid, 30, 5), INVALID},
        {"RLE8 on 4 bits", Patched(Patched(valid, 28, 4, true), 30, 1), INVALID},
        {"RLE4 on 8 bits", Patched(valid, 30, 2), INVALID},
        {"RLE8 top-down", Patched(Patched(valid, 22, std::uint32_t(-3)), 30, 1), INVALID},
        {"colour table longer than the block", Patched(valid, 46, 257), INVALID},
        {"colours used 0xFFFFFFFF", Patched(valid, 46, 0xFFFFFFFF), INVALID},
        {"1-bit table missing",
            WithFields([](BmpFields& f) { f.bpp = 1; f.palette = {qRgb(0, 0, 0)}; }), INVALID},
        {"width x height overflows 32 bits",
            Patched(Patched(valid, 18, 0x10000), 22, 0x10000), INVALID},
        {"largest width and height",
            Patched(Patched(valid, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF), INVALID},
        {"top-down largest", Patched(Patched(valid, 18, 0x7FFFFFFF), 22, 0x80000001u), INVALID},
        {"32 bits, wide", Patched(Patched(valid, 28, 32, true), 18, 0x7FFFFFFF), INVALID},
        {"large but plausible, pixels missing", Patched(Patched(valid, 18, 8000), 22, 8000), READ_ERROR},
        {"RLE8 stream size past the end", Patched(Patched(valid, 30, 1), 34, 100000), READ_ERROR},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so the count of 1 below belongs to this file alone.
        MessageBoxRecorder boxes;
        SaveFuzzSeed(c.bytes);
        CDib dib;
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(dib.ReadBmp(buffer)) << c.name;
        EXPECT_TRUE(dib.IsEmpty()) << c.name;
        EXPECT_EQ(dib.m_pBits, nullptr) << c.name;
        EXPECT_EQ(dib.GetPixelSize(), QSize(0, 0)) << c.name;
        // Fatal, because Last() is read next and needs a recorded box. It also catches a reader
        // that reports the same failure twice.
        ASSERT_EQ(boxes.Count(), 1) << c.name;
        EXPECT_EQ(boxes.Last().text, c.message) << c.name;
        EXPECT_EQ(boxes.Last().caption, QString("ZOLV")) << c.name;
        EXPECT_EQ(boxes.Last().type, MB_OK) << c.name;
    }
}

// A failed read must not leave the earlier picture in place, or a caller could go on showing it as
// if it were the new file.
TEST(CDibRefusal, AFailedReadEmptiesAPictureThatWasLoaded)
{
    MessageBoxRecorder boxes;
    CDib dib;
    QBuffer good;
    good.setData(Valid());
    good.open(QIODevice::ReadOnly);
    ASSERT_TRUE(dib.ReadBmp(good));
    QBuffer bad;
    // 60 bytes hold both headers (14 + 40) and 6 bytes of the colour table, so the read fails
    // after the header has been accepted.
    bad.setData(Valid().left(60));
    bad.open(QIODevice::ReadOnly);
    EXPECT_FALSE(dib.ReadBmp(bad));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_FALSE(dib.WriteBmp(good)); // nothing to write, nothing claimed
}

// Without a size the reader finds a short file just by running out of bytes, so these cases cover
// its reading loop and its limit on offsets.
TEST(CDibRefusal, DevicesThatCannotTellTheirSize)
{
    MessageBoxRecorder boxes;
    {
        PipeDevice pipe(Valid());
        CDib dib;
        ASSERT_TRUE(dib.ReadBmp(pipe)); // reads arrive in pieces
        // Rows are stored bottom-up: m_nLastRow is 2, so picture row 2 starts at byte 0, and
        // column 4 holds 2 + 4 = 6.
        EXPECT_EQ(dib.m_pBits[(dib.m_nLastRow - 2) * dib.m_nStride + 4], 6);
    }
    {
        // A compressed stream that runs to the end, read from a pipe.
        PipeDevice pipe(WithFields([](BmpFields& f) {
            f.compression = 1;
            // RLE8 pairs: five pixels of 0x2a, end of line, two pixels of 7, end of bitmap. The
            // length is given because the literal contains zero bytes.
            f.pixels = QByteArray("\x05\x2a\x00\x00\x02\x07\x00\x01", 8);
        }));
        CDib dib;
        ASSERT_TRUE(dib.ReadBmp(pipe));
        EXPECT_EQ(dib.m_pBits[4], 0x2a);
        // The stride is 8 (5 bytes rounded up to a multiple of 4), so byte 8 begins the second
        // stored row. Its first two pixels come from the run of 7, and the pixels the stream never
        // reaches are 0.
        EXPECT_EQ(dib.m_pBits[8 + 1], 7);
        EXPECT_EQ(dib.m_pBits[8 + 2], 0);
    }
    // The offset 0x7FFFFFF0 gives READ_ERROR from a buffer of known size but INVALID here. The
    // smaller 0x00100000 is accepted as plausible and fails when the bytes run out.
    const struct {
        QByteArray bytes;
        QString message;
    } cases[] = {
        {Valid().left(Valid().size() - 3), READ_ERROR},
        {Patched(Valid(), 10, 0x7FFFFFF0), INVALID}, // not believed without a size to check
        {Patched(Valid(), 10, 0x00100000), READ_ERROR},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        PipeDevice pipe(c.bytes);
        CDib dib;
        EXPECT_FALSE(dib.ReadBmp(pipe));
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Last().text, c.message);
    }
}

// Random damage to the headers of real-looking files: whatever is accepted must be a picture
// whose rows all lie inside its block, and must draw and write without trouble.
TEST(CDibRefusal, MutatedHeadersNeverBreakTheInvariants)
{
    MessageBoxRecorder boxes;
    // Seven seeds, taken in turn by round number, so each depth, the longer header and the
    // compressed form get a like share of the damage.
    QList<QByteArray> seeds = {Valid()};
    for (int bpp : {1, 4, 24, 32})
        seeds.append(WithFields([bpp](BmpFields& f) { f.bpp = bpp; }));
    seeds.append(WithFields([](BmpFields& f) { f.headerSize = 124; }));
    seeds.append(WithFields([](BmpFields& f) {
        f.compression = 1;
        // The stream contains a run, an end of line, three literal bytes with their padding byte,
        // and a delta, so that damage also reaches files using these forms.
        f.pixels = QByteArray("\x03\x07\x00\x00\x00\x03\x01\x02\x03\x00\x00\x02\x01\x01\x05\x00\x01", 17);
    }));
    // A fixed seed repeats the same 3000 files on each run, so a failure can be reproduced.
    QRandomGenerator random(20261222);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = seeds[round % seeds.size()];
        const int edits = 1 + int(random.bounded(4));
        for (int e = 0; e < edits; ++e) {
            // Edits fall in the first 70 bytes: the 54 bytes of the two usual headers and a little
            // of what follows.
            const int at = int(random.bounded(std::min<qsizetype>(bytes.size(), 70)));
            bytes[at] = char(random.bounded(256));
        }
        // About one file in four is also cut, at a length from 0 up to its full size.
        if (random.bounded(4) == 0)
            bytes.truncate(int(random.bounded(int(bytes.size()) + 1)));
        CDib dib;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        if (!dib.ReadBmp(buffer)) {
            EXPECT_TRUE(dib.IsEmpty());
            continue;
        }
        ++accepted;
        const QSize size = dib.GetPixelSize();
        ASSERT_GT(size.width(), 0);
        ASSERT_GT(size.height(), 0);
        // The expected stride in 64 bits, so a huge width cannot wrap. For 5 pixels of 8 bits: (40
        // + 31) / 32 * 4 = 8.
        const std::uint64_t rowBytes = (std::uint64_t(dib.GetBitsPerPixel()) * size.width() + 31) / 32 * 4;
        ASSERT_EQ(std::uint64_t(dib.GetImageByteCount()), rowBytes * size.height());
        ASSERT_EQ(dib.m_nLastRow, size.height() - 1);
        // At most, not equal: the information block may be larger than a 40-byte header and its
        // colour table.
        ASSERT_LE(40 + 4 * std::uint64_t(dib.GetPaletteEntryCount()), dib.GetInfoSize());
        // A few compressed bytes can claim a very tall picture; drawing those is only slow.
        if (std::int64_t(size.width()) * size.height() > 1 << 20)
            continue;
        QImage canvas(8, 8, QImage::Format_RGB32);
        QPainter painter(&canvas);
        EXPECT_TRUE(dib.Paint(painter, 0, 0, 8, 8));
        painter.end();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(dib.WriteBmp(out));
        // Offset 2 is the file size field, which must match the bytes really written.
        EXPECT_EQ(Get32(out.data(), 2), std::uint32_t(out.data().size()));
    }
    EXPECT_GT(accepted, 100); // the damage must leave enough files readable to test the rest
}
