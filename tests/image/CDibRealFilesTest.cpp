// Small files written by ImageMagick (version 5 and 4 headers, RLE8, bit fields, 1 and 4 bits)
// drawn as ImageMagick itself decodes them (the .rgb beside each file), and written back plain.
#include "image/CDib.h"
#include "support/BmpBuilder.h"
#include "support/MessageBoxRecorder.h"

#include <QBuffer>
#include <QtEndian>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Largest channel difference from the expected RGB bytes (5 and 6-bit channels are widened with
// slightly different rounding by different programs).
int Difference(const CDib& dib, const QByteArray& rgb)
{
    const QSize size = dib.GetPixelSize();
    QImage canvas(size, QImage::Format_RGB32);
    QPainter painter(&canvas);
    dib.Paint(painter, 0, 0, size.width(), size.height());
    painter.end();
    if (rgb.size() != 3 * size.width() * size.height())
        return 256;
    int worst = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = canvas.pixel(x, y);
            const int k = 3 * (y * size.width() + x);
            worst = std::max({worst, std::abs(qRed(c) - std::uint8_t(rgb[k])),
                std::abs(qGreen(c) - std::uint8_t(rgb[k + 1])), std::abs(qBlue(c) - std::uint8_t(rgb[k + 2]))});
        }
    return worst;
}

} // namespace

TEST(CDibRealFiles, ImageMagickFilesDrawAsImageMagickDecodesThem)
{
    MessageBoxRecorder boxes;
    const QDir dir(QStringLiteral(ZOLV_SOURCE_DIR "/tests/image/data"));
    const QStringList files = dir.entryList({QStringLiteral("im-*.bmp")}, QDir::Files);
    ASSERT_EQ(files.size(), 7);
    for (const QString& name : files) {
        CDib dib;
        ASSERT_TRUE(dib.LoadFromPath(dir.filePath(name))) << qPrintable(name);
        const QByteArray rgb = ReadBytes(dir.filePath(QString(name).replace(".bmp", ".rgb")));
        EXPECT_LE(Difference(dib, rgb), 1) << qPrintable(name);
        // The depth told to the user is the file's, whatever depth the pixels are held at.
        const int fileDepth = qFromLittleEndian<quint16>(ReadBytes(dir.filePath(name)).constData() + 28);
        EXPECT_EQ(dib.GetFileBitsPerPixel(), fileDepth) << qPrintable(name);
        EXPECT_EQ(CDib(dib).GetFileBitsPerPixel(), fileDepth) << qPrintable(name);
        CDib copy(dib);
        CDib moved(std::move(copy));
        EXPECT_EQ(moved.GetFileBitsPerPixel(), fileDepth) << qPrintable(name);
        CDib assigned;
        assigned = std::move(moved);
        EXPECT_EQ(assigned.GetFileBitsPerPixel(), fileDepth) << qPrintable(name);
        EXPECT_EQ(moved.GetFileBitsPerPixel(), 0) << qPrintable(name);

        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(dib.WriteBmp(out)) << qPrintable(name);
        EXPECT_EQ(Get32(out.data(), 14), 40u) << qPrintable(name);
        EXPECT_EQ(Get32(out.data(), 30), 0u) << qPrintable(name);
        out.close();
        out.open(QIODevice::ReadOnly);
        CDib again;
        ASSERT_TRUE(again.ReadBmp(out)) << qPrintable(name);
        EXPECT_LE(Difference(again, rgb), 1) << qPrintable(name);
        EXPECT_EQ(again.GetFileBitsPerPixel(), again.GetBitsPerPixel()) << qPrintable(name);
        again.Release();
        EXPECT_EQ(again.GetFileBitsPerPixel(), 0) << qPrintable(name);
    }
    EXPECT_EQ(boxes.Count(), 0);
}
