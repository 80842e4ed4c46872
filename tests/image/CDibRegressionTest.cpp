// Every input the fuzz target ever broke the reader with is read again here.
#include "image/CDib.h"
#include "support/BmpBuilder.h"
#include "support/MessageBoxRecorder.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

// The right outcome of a kept input is not recorded, so either is accepted: a refusal with one
// message and an empty picture, or a picture that is consistent, draws and can be written.
TEST(CDibRegression, KeptFuzzFindingsReadCleanly)
{
    const QDir dir(QStringLiteral(ZOLV_SOURCE_DIR "/tests/image/fuzz-regressions"));
    const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
    QStringList inputs;
    // Names that begin with a dot are not findings, so a folder holding nothing else counts as
    // empty.
    for (const QString& name : names)
        if (!name.startsWith('.'))
            inputs.append(name);
    // Skipped rather than passed, so the report shows that nothing was read.
    if (inputs.isEmpty())
        GTEST_SKIP() << "no finding kept";
    MessageBoxRecorder boxes;
    for (const QString& name : inputs) {
        const QByteArray bytes = ReadBytes(dir.filePath(name));
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        CDib dib;
        // The recorder is shared by all inputs and must be emptied before each read for the count
        // of 1 to hold.
        boxes.Clear();
        if (!dib.ReadBmp(buffer)) {
            EXPECT_TRUE(dib.IsEmpty()) << qPrintable(name);
            EXPECT_EQ(boxes.Count(), 1) << qPrintable(name);
            continue;
        }
        const QSize size = dib.GetPixelSize();
        // Rows are padded to 4 bytes, computed in 64 bits so that a large width cannot wrap.
        const std::uint64_t rowBytes = (std::uint64_t(dib.GetBitsPerPixel()) * size.width() + 31) / 32 * 4;
        EXPECT_EQ(std::uint64_t(dib.GetImageByteCount()), rowBytes * size.height()) << qPrintable(name);
        QImage canvas(16, 16, QImage::Format_RGB32);
        QPainter painter(&canvas);
        EXPECT_TRUE(dib.Paint(painter, 0, 0, 16, 16)) << qPrintable(name);
        painter.end();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(dib.WriteBmp(out)) << qPrintable(name);
    }
}
