#pragma once
// One picture in the layout of a BMP file: the information block (header and colour table, as
// read) and the pixel block, bottom row first, rows padded to 4 bytes.

#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

class QPainter;

class CDib {
public:
    using BYTE = std::uint8_t;

    CDib() = default;
    ~CDib();
    CDib(const CDib& other);
    CDib& operator=(const CDib& other);
    CDib(CDib&& other) noexcept;
    CDib& operator=(CDib&& other) noexcept;

    static const char* GetRuntimeClassName() { return "CDib"; }
    static constexpr int SCHEMA = 0;

    bool LoadFromPath(const QString& path, QIODevice::OpenMode flags = QIODevice::ReadOnly);
    bool ReadBmp(QIODevice& file);
    bool WriteBmp(QIODevice& file) const;
    // Reads when loading, writes otherwise; the stream is a plain BMP file.
    void Serialize(QIODevice& file, bool bStoring);

    // Stretches the whole picture onto the rectangle; false when empty, or when memory ran out
    // for what had to be drawn (nothing drawn).
    bool Paint(QPainter& dc, int x, int y, int w, int h) const;

    QSize GetPixelSize() const;
    int GetBitsPerPixel() const;
    // The depth the picture had in its file: a 16-bit picture with colour masks is held as 32
    // bits, but the user knows it as 16.
    int GetFileBitsPerPixel() const;
    // The picture was written out: its file now has the depth it is held at.
    void WrittenAsHeld() { m_nFileBitsPerPixel = 0; }
    std::uint32_t GetImageByteCount() const;
    std::uint32_t GetPaletteEntryCount(int bpp = 0) const;
    void Release();

    bool IsEmpty() const { return m_pInfo == nullptr; }
    // Size of the information block as read (header, colour table and any gap).
    std::uint32_t GetInfoSize() const { return m_nInfoSize; }
    // The colour table, where it stands after the header; null when empty.
    const BYTE* GetColorTable() const;
    // An 8-bit picture whose colour table stops short of 256 entries gets the missing ones,
    // white, after its own (kept as they are); anything else is left untouched. For pixels
    // written beyond the table, such as the background of an edge map. False, with the picture
    // unchanged, when memory ran out.
    bool CompleteColorTable();
    // Whoever writes into m_pBits calls this so that the next Paint shows the new pixels.
    void BitsChanged() { m_image = QImage(); }
    // The picture as an image, top row first (built once, kept until the pixels change).
    const QImage& GetImage() const;

    BYTE* m_pInfo = nullptr;
    BYTE* m_pBits = nullptr;
    std::int32_t m_nLastRow = 0;
    std::int32_t m_nStride = 0;

private:
    enum class ReadResult { Ok, ReadError, Invalid };
    ReadResult ReadParts(QIODevice& file);
    bool DecodeRle(const BYTE* data, std::uint32_t size, int width, int height, int bpp);
    bool FlipTopDown(std::uint32_t rowBytes, int height);
    void ExpandBitFields(std::uint32_t rowBytes, int width, int height, int bpp);
    std::uint32_t Field32(int offset) const;
    int Field16(int offset) const;
    void SetField32(int offset, std::uint32_t value);
    QImage BuildImage() const;
    QImage BuildPart(const QRect& part) const;

    std::uint32_t m_nInfoSize = 0;
    std::uint32_t m_nBitsSize = 0;
    int m_nFileBitsPerPixel = 0; // 0 unless the held depth differs from the file's
    mutable QImage m_image;
};
