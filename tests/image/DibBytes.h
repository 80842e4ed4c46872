#pragma once
// A picture read from and written to bytes in memory, as the image tests check them.

#include "image/CDib.h"
#include "support/BmpBuilder.h"

#include <QBuffer>
#include <gtest/gtest.h>

inline bool ReadFromBytes(CDib& dib, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return dib.ReadBmp(buffer);
}

// The same, keeping the bytes as a seed for the fuzz target when seeds are being collected.
inline bool ReadBytesInto(CDib& dib, const QByteArray& bytes)
{
    SaveFuzzSeed(bytes);
    return ReadFromBytes(dib, bytes);
}

inline QByteArray WriteToBytes(const CDib& dib)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(dib.WriteBmp(buffer));
    return buffer.data();
}
