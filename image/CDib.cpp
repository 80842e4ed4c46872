#include "image/CDib.h"

#include "platform/core/MessageBox.h"

#include <QFile>
#include <QFileDevice>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr int FILE_HEADER_SIZE = 14;
constexpr int INFO_HEADER_SIZE = 40;
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;
constexpr int MASKS_END = 52;

// Far beyond any real picture, and small enough that row offsets stay in 32 bits and the
// displayed copy can still be allocated.
constexpr std::uint64_t MAX_PIXELS = std::uint64_t(1) << 28;
constexpr std::uint64_t MAX_PIXEL_BYTES = std::uint64_t(1) << 30;
// When a device cannot tell its size, an information block larger than this is not believed.
constexpr std::uint64_t MAX_SEQUENTIAL_INFO = std::uint64_t(1) << 26;

// Reads until n bytes arrived or the device has no more; answers how many arrived.
qint64 ReadFully(QIODevice& file, char* data, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 got = file.read(data + done, n - done);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// Bytes the device still holds, or -1 when it cannot tell.
qint64 Remaining(const QIODevice& file)
{
    if (file.isSequential())
        return -1;
    return std::max<qint64>(0, file.size() - file.pos());
}

bool WriteAll(QIODevice& file, const void* data, qint64 n)
{
    return n == 0 || file.write(static_cast<const char*>(data), n) == n;
}

std::uint64_t RowBytes(int bpp, std::int64_t width)
{
    return (std::uint64_t(bpp) * std::uint64_t(width) + 31) / 32 * 4;
}

} // namespace

CDib::~CDib()
{
    Release();
}

CDib::CDib(const CDib& other)
{
    *this = other;
}

CDib& CDib::operator=(const CDib& other)
{
    if (this == &other)
        return *this;
    Release();
    if (other.IsEmpty())
        return *this;
    BYTE* info = new BYTE[other.m_nInfoSize];
    BYTE* bits = nullptr;
    try {
        bits = new BYTE[std::max<std::uint32_t>(other.m_nBitsSize, 1)];
    } catch (...) {
        delete[] info;
        throw;
    }
    std::memcpy(info, other.m_pInfo, other.m_nInfoSize);
    std::memcpy(bits, other.m_pBits, other.m_nBitsSize);
    m_pInfo = info;
    m_pBits = bits;
    m_nInfoSize = other.m_nInfoSize;
    m_nBitsSize = other.m_nBitsSize;
    m_nFileBitsPerPixel = other.m_nFileBitsPerPixel;
    m_nLastRow = other.m_nLastRow;
    m_nStride = other.m_nStride;
    m_image = other.m_image;
    return *this;
}

CDib::CDib(CDib&& other) noexcept
{
    *this = std::move(other);
}

CDib& CDib::operator=(CDib&& other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    m_pInfo = std::exchange(other.m_pInfo, nullptr);
    m_pBits = std::exchange(other.m_pBits, nullptr);
    m_nInfoSize = std::exchange(other.m_nInfoSize, 0);
    m_nBitsSize = std::exchange(other.m_nBitsSize, 0);
    m_nFileBitsPerPixel = std::exchange(other.m_nFileBitsPerPixel, 0);
    m_nLastRow = std::exchange(other.m_nLastRow, 0);
    m_nStride = std::exchange(other.m_nStride, 0);
    m_image = std::exchange(other.m_image, QImage());
    return *this;
}

void CDib::Release()
{
    delete[] m_pInfo;
    delete[] m_pBits;
    m_pInfo = nullptr;
    m_pBits = nullptr;
    m_nInfoSize = 0;
    m_nBitsSize = 0;
    m_nFileBitsPerPixel = 0;
    m_nLastRow = 0;
    m_nStride = 0;
    m_image = QImage();
}

std::uint32_t CDib::Field32(int offset) const
{
    return qFromLittleEndian<quint32>(m_pInfo + offset);
}

int CDib::Field16(int offset) const
{
    return qFromLittleEndian<quint16>(m_pInfo + offset);
}

void CDib::SetField32(int offset, std::uint32_t value)
{
    qToLittleEndian<quint32>(value, m_pInfo + offset);
}

QSize CDib::GetPixelSize() const
{
    if (IsEmpty())
        return QSize(0, 0);
    return QSize(static_cast<std::int32_t>(Field32(4)), static_cast<std::int32_t>(Field32(8)));
}

int CDib::GetBitsPerPixel() const
{
    return IsEmpty() ? 0 : Field16(14);
}

int CDib::GetFileBitsPerPixel() const
{
    return m_nFileBitsPerPixel != 0 && !IsEmpty() ? m_nFileBitsPerPixel : GetBitsPerPixel();
}

std::uint32_t CDib::GetImageByteCount() const
{
    // Reading makes the image-size field exact (or leaves it 0), so the block's own size is
    // what that field or the row arithmetic gives.
    return m_nBitsSize;
}

std::uint32_t CDib::GetPaletteEntryCount(int bpp) const
{
    if (IsEmpty())
        return 0;
    if (bpp == 0)
        bpp = GetBitsPerPixel();
    if (const std::uint32_t used = Field32(32))
        return used;
    switch (bpp) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

const CDib::BYTE* CDib::GetColorTable() const
{
    return IsEmpty() ? nullptr : m_pInfo + Field32(0);
}

bool CDib::CompleteColorTable()
{
    if (IsEmpty() || GetBitsPerPixel() != 8)
        return true;
    const std::uint32_t entries = GetPaletteEntryCount();
    if (entries >= 256)
        return true;
    const std::uint32_t headerSize = Field32(0);
    const std::uint32_t tableEnd = headerSize + 4 * entries;
    // Reading made sure the table lies inside the block; whatever follows it moves along.
    const std::uint32_t rest = m_nInfoSize - tableEnd;
    const std::uint32_t size = headerSize + 4 * 256 + rest;
    BYTE* info = new (std::nothrow) BYTE[size];
    if (!info)
        return false;
    std::memcpy(info, m_pInfo, tableEnd);
    for (std::uint32_t i = entries; i < 256; ++i) {
        BYTE* entry = info + headerSize + 4 * i;
        entry[0] = entry[1] = entry[2] = 0xFF;
        entry[3] = 0;
    }
    std::memcpy(info + headerSize + 4 * 256, m_pInfo + tableEnd, rest);
    delete[] m_pInfo;
    m_pInfo = info;
    m_nInfoSize = size;
    SetField32(32, 256);
    m_image = QImage();
    return true;
}

bool CDib::LoadFromPath(const QString& path, QIODevice::OpenMode flags)
{
    Release();
    // Reading never needs to cut or create the file, whatever the caller asked for.
    flags &= ~(QIODevice::Truncate | QIODevice::NewOnly);
    QFile file(path);
    if (!file.open(flags | QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return false;
    return ReadBmp(file);
}

bool CDib::ReadBmp(QIODevice& file)
{
    Release();
    ReadResult result;
    try {
        result = ReadParts(file);
    } catch (const std::bad_alloc&) {
        result = ReadResult::ReadError;
    }
    if (result == ReadResult::Ok)
        return true;
    // A half-read picture is never shown: the object is empty after a failure.
    Release();
    AfxMessageBox(result == ReadResult::Invalid ? QStringLiteral("Archivo CDib invalido")
                                                : QStringLiteral("Error de lectura 1"));
    return false;
}

CDib::ReadResult CDib::ReadParts(QIODevice& file)
{
    BYTE fileHeader[FILE_HEADER_SIZE];
    if (ReadFully(file, reinterpret_cast<char*>(fileHeader), FILE_HEADER_SIZE) < FILE_HEADER_SIZE)
        return ReadResult::ReadError;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return ReadResult::Invalid;

    const std::uint32_t offset = qFromLittleEndian<quint32>(fileHeader + 10);
    if (offset < FILE_HEADER_SIZE + INFO_HEADER_SIZE)
        return ReadResult::Invalid;
    const std::uint32_t infoSize = offset - FILE_HEADER_SIZE;
    const qint64 remaining = Remaining(file);
    if (remaining >= 0 && infoSize > std::uint64_t(remaining))
        return ReadResult::ReadError;
    if (remaining < 0 && infoSize > MAX_SEQUENTIAL_INFO)
        return ReadResult::Invalid;

    m_pInfo = new BYTE[infoSize];
    m_nInfoSize = infoSize;
    if (ReadFully(file, reinterpret_cast<char*>(m_pInfo), infoSize) < qint64(infoSize))
        return ReadResult::ReadError;

    const std::uint32_t headerSize = Field32(0);
    const std::int32_t width = static_cast<std::int32_t>(Field32(4));
    const std::int32_t height = static_cast<std::int32_t>(Field32(8));
    const int bpp = Field16(14);
    const std::uint32_t compression = Field32(16);
    if (headerSize < INFO_HEADER_SIZE || headerSize > infoSize)
        return ReadResult::Invalid;
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return ReadResult::Invalid;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return ReadResult::Invalid;
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    const bool masks = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
    if (compression != BI_RGB && !rle && !masks)
        return ReadResult::Invalid;
    // The masks follow a plain header and lie inside the larger ones, at the same place.
    if (masks && ((bpp != 16 && bpp != 32) || infoSize < MASKS_END))
        return ReadResult::Invalid;
    if ((compression == BI_RLE8 && bpp != 8) || (compression == BI_RLE4 && bpp != 4))
        return ReadResult::Invalid;
    // Compressed pictures are bottom-up by definition.
    if (rle && height < 0)
        return ReadResult::Invalid;
    if (std::uint64_t(headerSize) + 4 * std::uint64_t(GetPaletteEntryCount()) > infoSize)
        return ReadResult::Invalid;

    const std::int64_t rows = height < 0 ? -std::int64_t(height) : height;
    const std::uint64_t rowBytes = RowBytes(bpp, width);
    const std::uint64_t needed = rowBytes * std::uint64_t(rows);
    if (std::uint64_t(width) * std::uint64_t(rows) > MAX_PIXELS || needed > MAX_PIXEL_BYTES)
        return ReadResult::Invalid;

    if (!rle) {
        if (remaining >= 0 && needed > std::uint64_t(Remaining(file)))
            return ReadResult::ReadError;
        m_pBits = new BYTE[needed];
        m_nBitsSize = std::uint32_t(needed);
        if (ReadFully(file, reinterpret_cast<char*>(m_pBits), qint64(needed)) < qint64(needed))
            return ReadResult::ReadError;
        if (height < 0) {
            FlipTopDown(std::uint32_t(rowBytes), int(rows));
            SetField32(8, std::uint32_t(rows));
        }
        if (masks)
            ExpandBitFields(std::uint32_t(rowBytes), width, int(rows), bpp);
    } else {
        // The compressed stream is as long as the image-size field says, or runs to the end.
        // No sensible encoding of this picture takes more than the cap.
        const std::uint32_t field = Field32(20);
        if (field != 0 && remaining >= 0 && field > std::uint64_t(Remaining(file)))
            return ReadResult::ReadError;
        const std::uint64_t cap = 2 * needed + 4 * std::uint64_t(rows) + 16;
        std::uint64_t streamSize = field != 0 ? field : (remaining >= 0 ? std::uint64_t(remaining) : cap);
        streamSize = std::min(streamSize, cap);
        // In pieces, so that a claim larger than what arrives costs nothing.
        QByteArray stream;
        constexpr qint64 PIECE = 1 << 20;
        while (std::uint64_t(stream.size()) < streamSize) {
            const qint64 want = std::min<qint64>(PIECE, qint64(streamSize) - stream.size());
            const qsizetype at = stream.size();
            stream.resize(at + want);
            const qint64 got = ReadFully(file, stream.data() + at, want);
            stream.resize(at + got);
            if (got < want)
                break;
        }
        const qint64 got = stream.size();
        if (field != 0 && got < qint64(streamSize))
            return ReadResult::ReadError;
        m_pBits = new BYTE[needed]();
        m_nBitsSize = std::uint32_t(needed);
        if (!DecodeRle(reinterpret_cast<const BYTE*>(stream.constData()), std::uint32_t(got), width,
                int(rows), bpp))
            return ReadResult::Invalid;
        SetField32(16, BI_RGB);
    }
    // Whatever the file claimed, the field now matches the block (0 stays 0: computed).
    if (Field32(20) != 0)
        SetField32(20, m_nBitsSize);

    m_nLastRow = std::int32_t(rows - 1);
    m_nStride = std::int32_t((std::int64_t(width) + 3) & ~std::int64_t(3));
    return ReadResult::Ok;
}

namespace {

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    explicit Channel(std::uint32_t mask)
        : mask(mask)
    {
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        std::uint64_t top = mask >> shift;
        while (top) {
            ++bits;
            top >>= 1;
        }
    }
    int operator()(std::uint32_t pixel) const
    {
        if (!bits)
            return 0;
        const std::uint64_t value = (pixel & mask) >> shift;
        if (bits >= 8)
            return int(value >> (bits - 8));
        const std::uint64_t max = (std::uint64_t(1) << bits) - 1;
        return int((value * 255 + max / 2) / max);
    }
    std::uint32_t mask;
    int shift = 0;
    int bits = 0;
};

} // namespace

// Masked pixels become plain 32-bit ones, so that the rest of the program (and every reader
// of what is written) sees only the uncompressed layout.
void CDib::ExpandBitFields(std::uint32_t rowBytes, int width, int height, int bpp)
{
    const Channel red(Field32(40)), green(Field32(44)), blue(Field32(48));
    const std::size_t outRow = std::size_t(width) * 4;
    BYTE* out = new BYTE[outRow * height];
    for (int y = 0; y < height; ++y) {
        const BYTE* src = m_pBits + std::size_t(y) * rowBytes;
        BYTE* dst = out + std::size_t(y) * outRow;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = bpp == 16 ? qFromLittleEndian<quint16>(src + 2 * x)
                                              : qFromLittleEndian<quint32>(src + 4 * x);
            dst[4 * x] = BYTE(blue(v));
            dst[4 * x + 1] = BYTE(green(v));
            dst[4 * x + 2] = BYTE(red(v));
            dst[4 * x + 3] = 0;
        }
    }
    delete[] m_pBits;
    m_pBits = out;
    m_nBitsSize = std::uint32_t(outRow * height);
    if (bpp != 32)
        m_nFileBitsPerPixel = bpp;
    qToLittleEndian<quint16>(32, m_pInfo + 14);
    SetField32(16, BI_RGB);
    // Behind a plain header the masks sat where a colour table would now be looked for.
    if (Field32(0) == INFO_HEADER_SIZE)
        SetField32(32, 0);
}

bool CDib::FlipTopDown(std::uint32_t rowBytes, int height)
{
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(m_pBits + std::size_t(top) * rowBytes,
            m_pBits + std::size_t(top + 1) * rowBytes, m_pBits + std::size_t(bottom) * rowBytes);
    return true;
}

// Runs are clipped at the row's end and decoding stops at the top row, so nothing is written
// outside the block. A code cut off by the end of the stream makes the file invalid.
bool CDib::DecodeRle(const BYTE* data, std::uint32_t size, int width, int height, int bpp)
{
    const std::size_t rowBytes = RowBytes(bpp, width);
    int x = 0;
    int y = 0;
    auto put = [&](int px, BYTE value) {
        if (px >= width)
            return;
        BYTE* row = m_pBits + std::size_t(y) * rowBytes;
        if (bpp == 8) {
            row[px] = value;
        } else {
            BYTE& b = row[px / 2];
            b = (px & 1) ? BYTE((b & 0xF0) | (value & 0x0F)) : BYTE((b & 0x0F) | (value << 4));
        }
    };
    std::uint32_t i = 0;
    while (i + 1 < size) {
        const int count = data[i];
        const BYTE value = data[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count && x + k < width; ++k)
                put(x + k, bpp == 8 ? value : ((k & 1) ? value & 0x0F : value >> 4));
            x = std::min(x + count, width);
            continue;
        }
        if (value == 0) {
            x = 0;
            if (++y >= height)
                return true;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (i + 2 > size)
                return false;
            x = std::min(x + data[i], width);
            y += data[i + 1];
            i += 2;
            if (y >= height)
                return true;
        } else {
            const int n = value;
            const std::uint32_t bytes = bpp == 8 ? n : (n + 1) / 2;
            if (i + bytes > size)
                return false;
            for (int k = 0; k < n && x + k < width; ++k) {
                const BYTE b = data[i + (bpp == 8 ? k : k / 2)];
                put(x + k, bpp == 8 ? b : ((k & 1) ? b & 0x0F : b >> 4));
            }
            x = std::min(x + n, width);
            i += std::min<std::uint32_t>((bytes + 1) & ~1u, size - i);
        }
    }
    return true;
}

bool CDib::WriteBmp(QIODevice& file) const
{
    if (IsEmpty())
        return false;
    const std::uint32_t n = GetPaletteEntryCount();
    const std::uint32_t s = GetImageByteCount();
    const std::uint32_t offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE + 4 * n;

    BYTE fileHeader[FILE_HEADER_SIZE] = {'B', 'M'};
    qToLittleEndian<quint32>(offset + s, fileHeader + 2);
    qToLittleEndian<quint32>(offset, fileHeader + 10);
    // Larger headers are cut to the plain one, which every reader knows.
    BYTE header[INFO_HEADER_SIZE];
    std::memcpy(header, m_pInfo, INFO_HEADER_SIZE);
    qToLittleEndian<quint32>(INFO_HEADER_SIZE, header);

    bool ok = WriteAll(file, fileHeader, FILE_HEADER_SIZE) && WriteAll(file, header, INFO_HEADER_SIZE)
        && WriteAll(file, GetColorTable(), 4 * qint64(n)) && WriteAll(file, m_pBits, s);
    // A full disk shows only when the buffer goes out.
    if (ok) {
        if (auto* device = qobject_cast<QFileDevice*>(&file))
            ok = device->flush();
    }
    if (!ok)
        AfxMessageBox(QStringLiteral("Error de escritura"));
    return ok;
}

void CDib::Serialize(QIODevice& file, bool bStoring)
{
    if (bStoring)
        WriteBmp(file);
    else
        ReadBmp(file);
}

const QImage& CDib::GetImage() const
{
    if (m_image.isNull() && !IsEmpty())
        m_image = BuildImage();
    return m_image;
}

QImage CDib::BuildImage() const
{
    return BuildPart(QRect(QPoint(0, 0), GetPixelSize()));
}

// The part of the picture given in picture pixels, top row first; null when memory runs out.
QImage CDib::BuildPart(const QRect& part) const
{
    const QSize size = GetPixelSize();
    const int width = size.width();
    const int height = size.height();
    const int bpp = GetBitsPerPixel();
    const std::size_t rowBytes = RowBytes(bpp, width);
    auto sourceRow = [&](int r) { return m_pBits + std::size_t(height - 1 - r) * rowBytes; };
    const int left = part.left();
    const int top = part.top();
    const int partWidth = part.width();
    const int partHeight = part.height();

    if (bpp <= 8) {
        QImage image(partWidth, partHeight, QImage::Format_Indexed8);
        if (image.isNull())
            return image;
        // Indices past the table show black, as they would on a screen without those colours.
        QList<QRgb> colors(256, qRgb(0, 0, 0));
        const BYTE* table = GetColorTable();
        const std::uint32_t n = std::min<std::uint32_t>(GetPaletteEntryCount(), 256);
        for (std::uint32_t i = 0; i < n; ++i)
            colors[i] = qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
        image.setColorTable(colors);
        for (int r = 0; r < partHeight; ++r) {
            const BYTE* src = sourceRow(top + r);
            uchar* dst = image.scanLine(r);
            if (bpp == 8) {
                std::memcpy(dst, src + left, std::size_t(partWidth));
            } else if (bpp == 4) {
                for (int i = 0, c = left; i < partWidth; ++i, ++c)
                    dst[i] = (c & 1) ? src[c / 2] & 0x0F : src[c / 2] >> 4;
            } else {
                for (int i = 0, c = left; i < partWidth; ++i, ++c)
                    dst[i] = (src[c / 8] >> (7 - c % 8)) & 1;
            }
        }
        return image;
    }

    QImage image(partWidth, partHeight, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int r = 0; r < partHeight; ++r) {
        const BYTE* src = sourceRow(top + r);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(r));
        for (int i = 0; i < partWidth; ++i) {
            const std::size_t c = std::size_t(left) + std::size_t(i);
            if (bpp == 24) {
                dst[i] = qRgb(src[3 * c + 2], src[3 * c + 1], src[3 * c]);
            } else if (bpp == 32) {
                dst[i] = qRgb(src[4 * c + 2], src[4 * c + 1], src[4 * c]);
            } else {
                // 16 bits without masks: five bits each of red, green and blue.
                const unsigned v = src[2 * c] | (src[2 * c + 1] << 8);
                const unsigned r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
                dst[i] = qRgb((r5 << 3) | (r5 >> 2), (g5 << 3) | (g5 >> 2), (b5 << 3) | (b5 >> 2));
            }
        }
    }
    return image;
}

bool CDib::Paint(QPainter& dc, int x, int y, int w, int h) const
{
    if (IsEmpty())
        return false;
    const QImage& image = GetImage();
    const QRect target(x, y, w, h);
    const QTransform toDevice = dc.combinedTransform();
    // A denser screen scales the painter by its density alone: without the drawing copy the
    // pieces made from the pixels are drawn there too, rather than nothing.
    const qreal dpr = dc.device() ? dc.device()->devicePixelRatio() : 1.0;
    const QTransform toUnscaled = toDevice * QTransform::fromScale(1 / dpr, 1 / dpr);
    const bool onePerPixel = toDevice.type() <= QTransform::TxTranslate
        || (image.isNull() && toUnscaled.type() <= QTransform::TxTranslate);
    // Pieces drawn scaled need not meet pixel for pixel; the whole picture is drawn then.
    if (target.size() != GetPixelSize() || !onePerPixel || !dc.device()) {
        // No memory for the drawing copy: nothing could be drawn, which the caller may tell.
        if (image.isNull())
            return false;
        dc.drawImage(target, image);
        return true;
    }
    // Only what can show is drawn, in pieces: a page shows a small corner of a large scan, and
    // a printer's file stores each piece as a picture of its own, which may not be as long as
    // a whole scan (its JPEG pictures stop at 65500 pixels a side, and come out empty beyond).
    QRect visible = target;
    // A widget measures itself before the density scaling, a picture in its own pixels.
    QSizeF device(dc.device()->width(), dc.device()->height());
    if (dc.device()->devType() != QInternal::Widget)
        device /= dpr;
    visible &= toUnscaled.inverted().mapRect(QRectF(QPointF(0, 0), device)).toAlignedRect();
    if (dc.hasClipping())
        visible &= dc.clipBoundingRect().toAlignedRect();
    constexpr int PIECE = 16384;
    for (int top = visible.top(); top <= visible.bottom(); top += PIECE) {
        for (int left = visible.left(); left <= visible.right(); left += PIECE) {
            const QRect piece = QRect(left, top, PIECE, PIECE) & visible;
            const QRect source = piece.translated(-x, -y);
            if (!image.isNull()) {
                dc.drawImage(piece, image, source);
                continue;
            }
            // Without the whole drawing copy (no memory for it, or wider than an image may
            // be), each piece is made from the pixels on its own.
            const QImage part = BuildPart(source);
            if (part.isNull())
                return false;
            dc.drawImage(piece, part);
        }
    }
    return true;
}
