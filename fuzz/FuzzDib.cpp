// libFuzzer entry for the BMP reader: whatever is accepted must also draw and write.
#include "image/CDib.h"
#include "platform/core/MessageBox.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Messages are expected here by the thousand; keep them off the terminal.
    SetMessageBoxPresenter([](const MessageBoxRequest&) { return IDOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QBuffer input;
    input.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    input.open(QIODevice::ReadOnly);
    CDib dib;
    if (!dib.ReadBmp(input))
        return 0;
    const QSize pixels = dib.GetPixelSize();
    const std::uint64_t rowBytes = (std::uint64_t(dib.GetBitsPerPixel()) * pixels.width() + 31) / 32 * 4;
    if (pixels.width() <= 0 || pixels.height() <= 0 || dib.m_nLastRow != pixels.height() - 1
        || dib.GetImageByteCount() != rowBytes * pixels.height())
        std::abort();
    // Tall pictures from a few compressed bytes are legal and only slow to draw.
    if (std::int64_t(pixels.width()) * pixels.height() <= 1 << 22) {
        QImage canvas(16, 16, QImage::Format_RGB32);
        QPainter painter(&canvas);
        dib.Paint(painter, 0, 0, 16, 16);
    }
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    if (!dib.WriteBmp(output))
        std::abort();
    return 0;
}
