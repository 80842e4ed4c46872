// Out of memory while the point array is reallocated: the figure stays exactly as it was.
#include "figure/CBezier.h"
#include "figure/CBezierDoc.h"
#include "StoredCurves.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

namespace {
bool g_bFailNothrowArrays = false;
}

// The figure allocates its points with the non-throwing array form; this replacement lets a
// test make that form fail. Otherwise it behaves as the standard one.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_bFailNothrowArrays)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

struct FailingAllocations {
    FailingAllocations() { g_bFailNothrowArrays = true; }
    ~FailingAllocations() { g_bFailNothrowArrays = false; }
};

std::vector<QPoint> Points(const CBezier& b) { return std::vector<QPoint>(b.m_pPoints, b.m_pPoints + b.m_nPoints); }

} // namespace

TEST(BezierAlloc, FailedReallocationChangesNothing)
{
    struct Case {
        const char* name;
        bool closed;
        std::function<bool(CBezier&)> op; // false when the operation reports failure
        bool reportsFailure;
    };
    const Case cases[] = {
        {"AddPoint", false, [](CBezier& b) { b.AddPoint(1, 1); return true; }, false},
        {"AddCurve", false, [](CBezier& b) { b.AddCurve(1, 1, 2, 2, 3, 3); return true; }, false},
        {"InsertPoint", false, [](CBezier& b) { return b.InsertPoint(QPoint(45, 0), 0, 0.5); }, true},
        {"RemoveAnchor", false, [](CBezier& b) { return b.RemoveAnchor(3); }, true},
        {"insert tool", true, [](CBezier& b) { b.m_nTool = TOOL_INSERT; return b.MouseDown(QPoint(45, 1)); }, true},
        {"delete tool", true, [](CBezier& b) { b.m_nTool = TOOL_DELETE; return b.MouseDown(QPoint(90, 0)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBezier b;
        b.AddCurve(0, 0, 30, 0, 60, 0);
        b.AddCurve(90, 0, 90, 30, 90, 60);
        b.AddPoint(c.closed ? 0 : 90, 90);
        if (c.closed) {
            b.m_pPoints[6] = b.m_pPoints[0];
            b.m_bClosed = true;
        }
        const std::vector<QPoint> before = Points(b);
        const QPoint* array = b.m_pPoints;
        bool result;
        {
            FailingAllocations fail;
            result = c.op(b);
        }
        if (c.reportsFailure) {
            EXPECT_FALSE(result);
        }
        EXPECT_EQ(b.m_pPoints, array);
        EXPECT_EQ(Points(b), before);
        EXPECT_EQ(b.m_bClosed, c.closed);
        // Memory back: the same operation now goes through.
        EXPECT_TRUE(c.op(b));
        EXPECT_NE(b.m_nPoints, static_cast<int>(before.size()));
    }
}

TEST(BezierAlloc, CloseNeedsMemoryOnlyToAppend)
{
    CBezier twelve;
    for (int i = 0; i < 12; ++i)
        twelve.AddPoint(i, i);
    CBezier thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.AddPoint(i, i);
    {
        FailingAllocations fail;
        twelve.Close();
        thirteen.Close();
    }
    EXPECT_FALSE(twelve.m_bClosed);
    EXPECT_EQ(twelve.m_nPoints, 12);
    EXPECT_EQ(twelve.m_pPoints[11], QPoint(11, 11));
    EXPECT_TRUE(thirteen.m_bClosed);
    EXPECT_EQ(thirteen.m_pPoints[12], QPoint(0, 0));
}

// A figure read only in part must not be taken for the stored one: saving it would cut the
// stored figure down to what was read.
TEST(BezierAlloc, AFigureThatCannotBeReadWholeIsNotLoaded)
{
    struct Case {
        const char* name;
        int image; // 1 has curve rows; 99 has none and gets the default shape
    };
    const Case cases[] = {{"stored curves", 1}, {"the default shape", 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDictionary dict(TempDictionary::Sample);
        const QList<QVariantList> before = StoredRows(dict, c.image);
        MessageBoxRecorder messages;
        CBezierDoc doc;
        bool loaded;
        {
            FailingAllocations fail;
            loaded = doc.LoadCurves(c.image);
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(doc.m_bezier.m_nPoints, 0);
        EXPECT_EQ(doc.m_bezier.m_pPoints, nullptr);
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().text.toStdString(), "No hay memoria suficiente para cargar la figura.");
        EXPECT_EQ(messages.Last().type, MB_OK);
        doc.SetModifiedFlag(true);
        EXPECT_FALSE(doc.OnSaveDocument(QString()));
        EXPECT_EQ(messages.Last().text, QStringLiteral("Base de datos no disponible para guardar"));
        EXPECT_EQ(StoredRows(dict, c.image), before);
    }
}
