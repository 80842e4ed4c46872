// Out of memory while the point array is reallocated: the figure stays exactly as it was.
#include "figure/CBezier.h"
#include "figure/CBezierDoc.h"
#include "StoredCurves.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

namespace {
bool g_bFailNothrowArrays = false;
// While set, the non-throwing array form fails for blocks of at least this many bytes.
std::size_t g_nFailNothrowArraysFrom = 0;
// While set, every throwing allocation of at least this many bytes fails, as they do when
// memory runs out: the containers of a large figure's rows ask for blocks this size.
std::size_t g_nFailLargeFrom = 0;
}

namespace {
void* Allocate(std::size_t size)
{
    if (g_nFailLargeFrom != 0 && size >= g_nFailLargeFrom)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Every plain form comes from the one heap, so that whichever form frees a block agrees with
// the one that made it (the address sanitizer checks that they pair).
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// The figure allocates its points with the non-throwing array form; this replacement lets a
// test make that form fail. Otherwise it behaves as the standard one.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_bFailNothrowArrays || (g_nFailNothrowArraysFrom != 0 && size >= g_nFailNothrowArraysFrom))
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

struct FailingPointArraysFrom {
    explicit FailingPointArraysFrom(int points) { g_nFailNothrowArraysFrom = points * sizeof(QPoint); }
    ~FailingPointArraysFrom() { g_nFailNothrowArraysFrom = 0; }
};

struct FailingLargeAllocations {
    explicit FailingLargeAllocations(std::size_t from) { g_nFailLargeFrom = from; }
    ~FailingLargeAllocations() { g_nFailLargeFrom = 0; }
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

namespace {
// A figure that found no memory to load is left empty with one message, and its window cannot
// save over the stored rows.
void ExpectRefusedForLackOfMemory(CBezierDoc& doc, MessageBoxRecorder& messages, TempDictionary& dict, int image,
                                  const QList<QVariantList>& before)
{
    EXPECT_EQ(doc.m_bezier.m_nPoints, 0);
    EXPECT_EQ(doc.m_bezier.m_pPoints, nullptr);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text.toStdString(), "No hay memoria suficiente para cargar la figura.");
    EXPECT_EQ(messages.Last().type, MB_OK);
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.OnSaveDocument(QString()));
    EXPECT_EQ(messages.Last().text, QStringLiteral("Base de datos no disponible para guardar"));
    EXPECT_EQ(StoredRows(dict, image), before);
}

// Image 1 gets a figure of 5000 curves, whose rows need blocks of more than 64 KB.
void StoreLargeFigure(TempDictionary& dict)
{
    ASSERT_TRUE(dict.Exec(QStringLiteral("DELETE FROM Curvas WHERE nro_imagen = 1")));
    ASSERT_TRUE(dict.Exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
        "INSERT INTO Curvas (nro_imagen, nro_curva, X1, Y1, X2, Y2, X3, Y3) "
        "SELECT 1, i, 3 * i + 1, 0, 3 * i + 2, 0, 3 * i + 3, 0 FROM n")));
}
} // namespace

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
        ExpectRefusedForLackOfMemory(doc, messages, dict, c.image, before);
    }
}

// Every curve read, and only the closing point finds no memory: a figure left open would be
// saved without the curve back to its start.
TEST(BezierAlloc, AFigureThatCannotBeClosedIsNotLoaded)
{
    struct Case {
        const char* name;
        int image;
        int curves;
    };
    const Case cases[] = {{"stored curves", 1, -1}, {"the default shape", 99, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDictionary dict(TempDictionary::Sample);
        const QList<QVariantList> before = StoredRows(dict, c.image);
        const int curves = c.curves < 0 ? static_cast<int>(before.size()) : c.curves;
        ASSERT_GT(curves, 0);
        MessageBoxRecorder messages;
        CBezierDoc doc;
        bool loaded;
        {
            FailingPointArraysFrom fail(3 * curves + 1);
            loaded = doc.LoadCurves(c.image);
        }
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(doc.m_bezier.m_bClosed);
        ExpectRefusedForLackOfMemory(doc, messages, dict, c.image, before);
    }
}

// The rows of a large figure need large blocks: when they cannot be had, the figure is not
// loaded and the user is told, as when its points cannot be, instead of the program ending.
// Its window can then not save over the stored curves.
TEST(BezierAlloc, AFigureWhoseRowsFindNoMemoryIsNotLoaded)
{
    TempDictionary dict(TempDictionary::Sample);
    ASSERT_NO_FATAL_FAILURE(StoreLargeFigure(dict));
    const QList<QVariantList> before = StoredRows(dict, 1);
    ASSERT_EQ(before.size(), 5000);
    MessageBoxRecorder messages;
    CBezierDoc doc;
    bool loaded = true;
    bool escaped = false;
    {
        FailingLargeAllocations fail(64 * 1024);
        try {
            loaded = doc.LoadCurves(1);
        } catch (const std::bad_alloc&) {
            escaped = true;
        }
    }
    ASSERT_FALSE(escaped) << "the lack of memory left LoadCurves, which ends the program";
    EXPECT_FALSE(loaded);
    ExpectRefusedForLackOfMemory(doc, messages, dict, 1, before);
    // Memory back: the same figure opens whole.
    CBezierDoc again;
    EXPECT_TRUE(again.LoadCurves(1));
    EXPECT_EQ(again.m_bezier.m_nPoints, 3 * 5000 + 1);
}

// A save that finds no memory part-way undoes what it wrote and says so; the dictionary is not
// left inside a transaction, so the next save (and every other program) can still write.
TEST(BezierAlloc, ASaveThatFindsNoMemoryKeepsTheStoredFigureAndTheNextSaveWorks)
{
    TempDictionary dict(TempDictionary::Sample);
    ASSERT_NO_FATAL_FAILURE(StoreLargeFigure(dict));
    const QList<QVariantList> before = StoredRows(dict, 1);
    MessageBoxRecorder messages;
    CBezierDoc doc;
    ASSERT_TRUE(doc.LoadCurves(1));
    doc.m_bezier.m_pPoints[1] = QPoint(7, 7);
    doc.SetModifiedFlag(true);
    bool saved = true;
    bool escaped = false;
    {
        FailingLargeAllocations fail(64 * 1024);
        try {
            saved = doc.OnSaveDocument(QString());
        } catch (const std::bad_alloc&) {
            escaped = true;
        }
    }
    ASSERT_FALSE(escaped) << "the lack of memory left the save, which ends the program from a window's close";
    EXPECT_FALSE(saved);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text.toStdString(), "No hay memoria suficiente para guardar la figura.");
    EXPECT_EQ(messages.Last().type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(StoredRows(dict, 1), before);

    // Memory back: the same save goes through, and another connection can write meanwhile.
    EXPECT_TRUE(dict.Exec(QStringLiteral("UPDATE Grupo SET nombre = nombre")));
    EXPECT_TRUE(doc.OnSaveDocument(QString()));
    EXPECT_EQ(messages.Count(), 1);
    const QList<QVariantList> after = StoredRows(dict, 1);
    ASSERT_EQ(after.size(), 5000);
    EXPECT_EQ(after[0][3].toInt(), 7);
    EXPECT_EQ(after[0][4].toInt(), 7);
}
