#pragma once
// Builds small BMP files in memory for tests, including broken ones: every header field can be
// set by hand, and Put16/Put32 patch the bytes afterwards.

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct BmpFields {
    std::int32_t width = 1;
    std::int32_t height = 1;
    int bpp = 8;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::uint32_t colorsUsed = 0;
    std::uint32_t imageSize = 0;
    // Empty: a grey ramp with as many entries as the picture needs (none above 8 bits).
    QList<QRgb> palette;
    // The pixel block as stored in the file; empty: zeros of the size the rows need.
    QByteArray pixels;
    // Empty: right after the colour table.
    std::optional<std::uint32_t> dataOffset;
};

QByteArray BuildBmp(const BmpFields& fields);

// Pixel block of an 8-bit picture, bottom row first, rows padded to 4 bytes; pixel(row, col)
// is asked with row 0 at the top.
QByteArray PixelBlock8(int width, int height, const std::function<std::uint8_t(int, int)>& pixel);

// An 8-bit picture with the grey palette (index = grey level).
QByteArray GreyBmp8(int width, int height, const std::function<std::uint8_t(int, int)>& pixel);

// An 8-bit picture whose colour table holds only 16 greys (index i = grey 17 i), as image tools
// write when a picture uses few colours.
QByteArray SixteenGreyBmp8(int width, int height, const std::function<std::uint8_t(int, int)>& pixel);

void Put16(QByteArray& bytes, int offset, std::uint16_t value);
void Put32(QByteArray& bytes, int offset, std::uint32_t value);
std::uint32_t Get32(const QByteArray& bytes, int offset);

bool WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// When ZOLV_FUZZ_SEEDS names a folder, keeps the bytes there as a seed for the fuzz target.
void SaveFuzzSeed(const QByteArray& bytes);
