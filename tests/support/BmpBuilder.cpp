/*
 * Assembles BMP files as byte arrays, and reads and writes them on disk. BuildBmp fills in a
 * missing palette, pixel block and data offset, then lays out headers, colour table and pixels.
 * The picture helpers prepare a pixel block and pass it through BuildBmp.
 */
#include "support/BmpBuilder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

// Rounds a row up to whole 32-bit units: 5 pixels of 8 bits are 40 bits, giving 71 / 32 = 2 units
// or 8 bytes. The 64-bit product keeps large widths from overflowing.
int RowBytes(int bpp, int width)
{
    return int((std::int64_t(bpp) * width + 31) / 32 * 4);
}

} // namespace

void Put16(QByteArray& bytes, int offset, std::uint16_t value)
{
    qToLittleEndian<quint16>(value, bytes.data() + offset);
}

void Put32(QByteArray& bytes, int offset, std::uint32_t value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

std::uint32_t Get32(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

QByteArray BuildBmp(const BmpFields& f)
{
    QList<QRgb> palette = f.palette;
    if (palette.isEmpty() && (f.bpp <= 8 || f.colorsUsed)) {
        const int n = f.colorsUsed ? int(f.colorsUsed) : 1 << f.bpp;
        for (int i = 0; i < n; ++i) {
            // Spreads the greys evenly from 0 to 255; 16 entries give steps of 17. A single entry
            // is black, which also avoids dividing by zero.
            const int g = n > 1 ? i * 255 / (n - 1) : 0;
            palette.append(qRgb(g, g, g));
        }
    }
    QByteArray pixels = f.pixels;
    // A negative height still needs that many rows. Compressed pictures get no default pixels.
    if (pixels.isEmpty() && f.compression == 0)
        pixels = QByteArray(RowBytes(f.bpp, f.width) * std::abs(f.height), '\0');

    const int tableOffset = 14 + int(f.headerSize);
    const std::uint32_t offset = f.dataOffset.value_or(tableOffset + 4 * palette.size());
    // The buffer covers the whole colour table even when dataOffset points into it; the surplus is
    // cut off after the table is written.
    QByteArray bytes(std::max<qsizetype>(tableOffset + 4 * palette.size(), offset), '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 10, offset);
    if (bytes.size() >= 54) {
        Put32(bytes, 14, f.headerSize);
        Put32(bytes, 18, std::uint32_t(f.width));
        Put32(bytes, 22, std::uint32_t(f.height));
        Put16(bytes, 26, 1);
        Put16(bytes, 28, std::uint16_t(f.bpp));
        Put32(bytes, 30, f.compression);
        Put32(bytes, 34, f.imageSize);
        Put32(bytes, 46, f.colorsUsed);
    }
    for (int i = 0; i < palette.size() && tableOffset + 4 * i + 4 <= bytes.size(); ++i) {
        // Table entries are stored blue, green, red, with the fourth byte left zero.
        bytes[tableOffset + 4 * i] = char(qBlue(palette[i]));
        bytes[tableOffset + 4 * i + 1] = char(qGreen(palette[i]));
        bytes[tableOffset + 4 * i + 2] = char(qRed(palette[i]));
    }
    bytes.truncate(offset);
    bytes.append(pixels);
    Put32(bytes, 2, std::uint32_t(bytes.size()));
    return bytes;
}

QByteArray PixelBlock8(int width, int height, const std::function<std::uint8_t(int, int)>& pixel)
{
    const int stride = RowBytes(8, width);
    QByteArray block(stride * height, '\0');
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            block[(height - 1 - r) * stride + c] = char(pixel(r, c));
    return block;
}

QByteArray GreyBmp8(int width, int height, const std::function<std::uint8_t(int, int)>& pixel)
{
    BmpFields f;
    f.width = width;
    f.height = height;
    f.pixels = PixelBlock8(width, height, pixel);
    return BuildBmp(f);
}

QByteArray SixteenGreyBmp8(int width, int height, const std::function<std::uint8_t(int, int)>& pixel)
{
    BmpFields f;
    f.width = width;
    f.height = height;
    f.colorsUsed = 16;
    for (int i = 0; i < 16; ++i)
        f.palette.append(qRgb(i * 17, i * 17, i * 17));
    f.pixels = PixelBlock8(width, height, pixel);
    return BuildBmp(f);
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Flushing makes a failure in the buffered write count in the result.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SaveFuzzSeed(const QByteArray& bytes)
{
    const QString dir = qEnvironmentVariable("ZOLV_FUZZ_SEEDS");
    if (dir.isEmpty() || bytes.size() > 4096)
        return;
    // Naming the file by its hash means equal bytes share one seed file.
    const QByteArray name = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    WriteBytes(dir + '/' + QString::fromLatin1(name), bytes);
}
