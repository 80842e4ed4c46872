// Opening and repainting a large 8-bit picture: reading the file, building the drawn copy, and
// painting one window's worth of it at a scrolled position.
#include "image/CDib.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A multiple of four, so the rows of the 8-bit bitmap need no padding and the pixels can be
// written as one block. A side such as 8190 would need two more bytes per row.
constexpr int kSide = 8192;

const QString& PicturePath()
{
    // Declared before the path because the path's initializer uses it. Both last until the program
    // ends, when the directory goes with its picture.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("large.bmp"));
        QByteArray bytes(14 + 40 + 1024, '\0');
        auto put32 = [&](int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = char(v >> (8 * i));
        };
        bytes[0] = 'B';
        bytes[1] = 'M';
        put32(10, 14 + 40 + 1024);
        put32(14, 40);
        put32(18, kSide);
        put32(22, kSide);
        bytes[26] = 1;
        bytes[28] = 8;
        for (int i = 0; i < 256; ++i)
            bytes[54 + 4 * i] = bytes[55 + 4 * i] = bytes[56 + 4 * i] = char(i);
        QByteArray pixels(qsizetype(kSide) * kSide, '\0');
        // As 8192 is 2^13, k >> 13 is the row number, which makes neighbouring rows differ. Pixel
        // 8192, the first of row 1, gets the low byte of 57344 ^ 1, which is 1.
        for (qsizetype k = 0; k < pixels.size(); ++k)
            pixels[k] = char((k * 7) ^ (k >> 13));
        QFile f(p);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(bytes);
            f.write(pixels);
        }
        return p;
    }();
    return path;
}

void BM_Open(benchmark::State& state)
{
    const QString path = PicturePath();
    for (auto _ : state) {
        CDib dib;
        benchmark::DoNotOptimize(dib.LoadFromPath(path));
        benchmark::DoNotOptimize(dib.GetImage().constBits());
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

void BM_BuildDrawnCopy(benchmark::State& state)
{
    CDib dib;
    dib.LoadFromPath(PicturePath());
    for (auto _ : state) {
        dib.BitsChanged();
        benchmark::DoNotOptimize(dib.GetImage().constBits());
    }
}
BENCHMARK(BM_BuildDrawnCopy)->Unit(benchmark::kMillisecond);

// One repaint of a 1280 x 800 window scrolled into the middle of the picture.
void BM_RepaintWindow(benchmark::State& state)
{
    CDib dib;
    dib.LoadFromPath(PicturePath());
    // Asked for once before the loop, so that building the image is not counted in the first
    // repaint.
    dib.GetImage();
    QImage window(1280, 800, QImage::Format_RGB32);
    int step = 0;
    for (auto _ : state) {
        QPainter painter(&window);
        // Periods 7 and 5 give 35 different positions before one returns. Step 8 gives (3040,
        // 3120). The furthest corner reached is (4520, 3960), so the picture always fills the
        // window.
        const QPoint scroll(3000 + (step % 7) * 40, 3000 + (step % 5) * 40);
        ++step;
        painter.setClipRect(QRect(0, 0, 1280, 800));
        painter.translate(-scroll);
        dib.Paint(painter, 0, 0, kSide, kSide);
    }
}
BENCHMARK(BM_RepaintWindow)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
