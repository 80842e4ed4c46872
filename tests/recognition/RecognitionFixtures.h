/*
 * Builds BMP files in memory, loads them into a CDib and stands in for a real edge detector, so
 * that a test knows both its input bytes and its expected output. A test passes the bytes of Bmp8
 * through LoadDib and reads the result back with Pixel, which turns a row counted from the top
 * into its bottom-up place in memory. ScriptedDetector runs where a job would run its detector,
 * and its outcome depends on what Progress answers. The counter it is given has to outlive it, as
 * the destructor writes to it.
 */
#pragma once
// Small pictures and a scripted detector for the recognition tests.

#include "image/CDib.h"
#include "image/CEdgeDetector.h"

#include <QBuffer>
#include <QByteArray>
#include <QtEndian>

#include <atomic>
#include <functional>
#include <vector>

namespace recog_test {

// An 8-bit BMP file, grey palette, rows given top first; every padding byte is `pad`.
inline QByteArray Bmp8(int width, const std::vector<std::vector<unsigned char>>& rowsTopFirst,
                       unsigned char pad = 0xAB, int bpp = 8)
{
    const int height = static_cast<int>(rowsTopFirst.size());
    // Rows are rounded up to 4 bytes: 5 pixels of 8 bits give (40 + 31) / 32 = 2 words, so 8
    // bytes.
    const int stride = ((width * bpp + 31) / 32) * 4;
    const int paletteEntries = bpp <= 8 ? (1 << bpp) : 0;
    const int offBits = 14 + 40 + 4 * paletteEntries;
    QByteArray data(offBits + stride * height, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, data.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, data.data() + at); };
    data[0] = 'B';
    data[1] = 'M';
    put32(2, quint32(data.size()));
    put32(10, quint32(offBits));
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, quint16(bpp));
    put32(34, quint32(stride * height));
    for (int i = 0; i < paletteEntries; ++i) {
        // With 256 entries this is i itself, so a pixel's index and its grey are the same number.
        const int g = paletteEntries > 1 ? i * 255 / (paletteEntries - 1) : 0;
        data[54 + 4 * i] = char(g);
        data[55 + 4 * i] = char(g);
        data[56 + 4 * i] = char(g);
    }
    for (int r = 0; r < height; ++r) {
        // BMP rows lie bottom up, so top row 0 goes to the last place in the file.
        char* row = data.data() + offBits + (height - 1 - r) * stride;
        std::fill(row, row + stride, char(pad));
        if (bpp == 8) {
            for (int c = 0; c < width; ++c)
                row[c] = char(rowsTopFirst[r][c]);
        }
    }
    return data;
}

inline bool LoadDib(CDib& dib, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return dib.ReadBmp(buffer);
}

// Pixel (r, c) of an 8-bit picture, r counted from the top.
inline unsigned char Pixel(const CDib& dib, int r, int c)
{
    return dib.m_pBits[(dib.m_nLastRow - r) * dib.m_nStride + c];
}

// Reports the given stages, then inverts the picture. With `untilCancelled` it keeps reporting
// until told to stop. Counts its own destruction.
class ScriptedDetector : public CEdgeDetector {
public:
    struct Stage {
        int percent;
        const char* text;
    };
    ScriptedDetector(std::vector<Stage> stages, std::atomic<int>* destroyed, bool untilCancelled = false)
        : m_stages(std::move(stages)), m_destroyed(destroyed), m_untilCancelled(untilCancelled)
    {
    }
    ~ScriptedDetector() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    bool Detect(CPixelMatrix& picture) override
    {
        m_nRows = picture.m_nRows;
        m_nCols = picture.m_nWidth;
        for (const Stage& s : m_stages) {
            if (Progress(s.percent, s.text))
                return false;
        }
        if (m_untilCancelled) {
            // With no window to cancel from, give up at once rather than enter the loop.
            if (m_hWndProgress.IsNull())
                return false;
            while (!Progress(50, nullptr)) {
            }
            return false;
        }
        // Done after the last report, so a stopped run leaves the picture as it got it.
        for (int r = 0; r < picture.m_nRows; ++r)
            for (int c = 0; c < picture.m_nWidth; ++c)
                picture.m_pRows[r][c] = BYTE(255 - picture.m_pRows[r][c]);
        return true;
    }
    const char* GetName() const override { return "Guion"; }
    void GetDescription(QString& text) const override { text = "guion"; }

private:
    std::vector<Stage> m_stages;
    std::atomic<int>* m_destroyed;
    bool m_untilCancelled;
};

} // namespace recog_test
