// The figure document against a real dictionary file: loading an image's curve records,
// the default shape, saving them back all or nothing, and the question before closing.
#include "figure/CBezierDoc.h"
#include "support/MessageBoxRecorder.h"
#include "StoredCurves.h"
#include "support/TempDictionary.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Points = std::vector<QPoint>;

// Copies the figure's points into a vector of their own, so == compares both length and values,
// and the copy outlives the document. A figure of no points gives an empty vector.
Points FigurePoints(const CBezier& b) { return Points(b.m_pPoints, b.m_pPoints + b.m_nPoints); }

// The closed figure those rows describe: three points a row, the first point again at the end.
Points PointsOfRows(const QList<QVariantList>& rows)
{
    Points p;
    // A row from StoredRows reads {nro_curva, X1, Y1, X2, Y2, X3, Y3}, so k = 1, 3, 5 picks out
    // the three x,y pairs. The curve number at index 0 is passed over: only the order of the rows
    // counts here.
    for (const QVariantList& r : rows)
        for (int k = 1; k <= 5; k += 2)
            p.emplace_back(r[k].toInt(), r[k + 1].toInt());
    // n rows give 3n + 1 points, so 4 rows make 13. No rows must stay no points, and front() may
    // not be called on an empty vector.
    if (!p.empty())
        p.push_back(p.front());
    return p;
}

// Adds one curve record directly in SQL, without the document. xy must hold exactly six values,
// because with image and curve they fill the eight placeholders in column order X1, Y1, X2, Y2,
// X3, Y3.
void InsertRow(TempDictionary& dict, int image, int curve, std::initializer_list<int> xy)
{
    QVariantList v{image, curve};
    for (int c : xy)
        v << c;
    // A fatal failure here returns from this helper only, and the calling test goes on.
    // ASSERT_TRUE also needs a function returning void.
    ASSERT_TRUE(dict.Exec(QStringLiteral("INSERT INTO Curvas (nro_imagen, nro_curva, X1, Y1, X2, Y2, X3, Y3) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          v));
}

// Thirteen points, 3 * 4 + 1: four curves, with the first point repeated at the end. Saved, they
// make four rows, since the closing point is not stored.
const Points kDefaultShape = {
    {352, 245}, {351, 196}, {334, 160}, {269, 160}, {226, 159}, {187, 182}, {186, 247},
    {188, 289}, {210, 319}, {273, 322}, {334, 320}, {353, 293}, {352, 245},
};

} // namespace

TEST(FigureDoc, LoadsTheImagesRowsInCurveOrderAndClosesTheFigure)
{
    TempDictionary dict(TempDictionary::Empty);
    // Stored out of order, with gaps, beside another image's rows.
    InsertRow(dict, 7, 5, {50, 51, 52, 53, 54, 55});
    InsertRow(dict, 7, 0, {10, 11, 12, 13, 14, 15});
    // Curve number 1 falls into the gap between image 7's 0 and 2, so if the image filter failed
    // these points would show up in the middle of the chain.
    InsertRow(dict, 8, 1, {90, 91, 92, 93, 94, 95});
    InsertRow(dict, 7, 2, {20, 21, 22, 23, 24, 25});
    MessageBoxRecorder messages;

    CBezierDoc doc;
    ASSERT_TRUE(doc.LoadCurves(7));
    EXPECT_EQ(doc.m_nImage, 7);
    // Curves 0, 2 and 5 follow one another directly: gaps in the numbers add no points. Three rows
    // give nine points, and the tenth is the first again.
    const Points expected = {{10, 11}, {12, 13}, {14, 15}, {20, 21}, {22, 23}, {24, 25},
                             {50, 51}, {52, 53}, {54, 55}, {10, 11}};
    EXPECT_EQ(FigurePoints(doc.m_bezier), expected);
    EXPECT_TRUE(doc.m_bezier.m_bClosed);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.m_bChanged);
    EXPECT_TRUE(doc.m_set.IsOpen());
    EXPECT_EQ(messages.Count(), 0);
}

TEST(FigureDoc, ImageWithoutRowsGetsTheDefaultShapeUnchanged)
{
    TempDictionary dict(TempDictionary::Empty);
    // An image just added: its row, and no curve records yet.
    ASSERT_TRUE(dict.Exec(QStringLiteral("INSERT INTO Imagen (nro_imagen, nombre, nro_grupo) VALUES (3, 'Figura', 1)")));
    MessageBoxRecorder messages;
    CBezierDoc doc;
    ASSERT_TRUE(doc.LoadCurves(3));
    EXPECT_EQ(FigurePoints(doc.m_bezier), kDefaultShape);
    EXPECT_TRUE(doc.m_bezier.m_bClosed);
    EXPECT_FALSE(doc.IsModified());
    // Nothing is stored until the user saves.
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Curvas")).toInt(), 0);

    // The document is still unmodified, yet saving writes the shape: OnSaveDocument does not
    // depend on the modified flag. Asking whether to save is the part of SaveModified.
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    const QList<QVariantList> rows = StoredRows(dict, 3);
    // Thirteen points become four rows, because the repeated first point is left out and is put
    // back on loading.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QVariantList{0, 352, 245, 351, 196, 334, 160}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i][0].toInt(), i);
    EXPECT_EQ(PointsOfRows(rows), kDefaultShape);
}

TEST(FigureDoc, SavingRenumbersFromZeroAndLeavesOtherImagesAlone)
{
    TempDictionary dict(TempDictionary::Sample);
    const QList<QVariantList> square = StoredRows(dict, 1);
    ASSERT_FALSE(square.isEmpty());
    // Reading in rowid order rather than by curve number compares the other images' rows as they
    // lie in the table, so rows rewritten in another order would show as well as changed values.
    const QList<QVariantList> others =
        dict.Rows(QStringLiteral("SELECT * FROM Curvas WHERE nro_imagen <> 1 ORDER BY rowid"));
    // Numbers 0, 1, 2, 3 become 0, 3, 6, 9. The chain's order stays the same, so only the
    // numbering is left for the save to put right.
    ASSERT_TRUE(dict.Exec(QStringLiteral("UPDATE Curvas SET nro_curva = nro_curva * 3 WHERE nro_imagen = 1")));
    MessageBoxRecorder messages;

    CBezierDoc doc;
    ASSERT_TRUE(doc.LoadCurves(1));
    // The count follows the rows and not the highest number: four rows give 13 points even though
    // the last curve is now numbered 9.
    EXPECT_EQ(static_cast<qsizetype>(doc.m_bezier.m_nPoints), 3 * square.size() + 1);
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    // Saved unchanged: the same rows as before the gaps were made.
    EXPECT_EQ(StoredRows(dict, 1), square);
    EXPECT_EQ(dict.Rows(QStringLiteral("SELECT * FROM Curvas WHERE nro_imagen <> 1 ORDER BY rowid")), others);

    // A second save of the same document replaces the rows again, not adds to them.
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    EXPECT_EQ(StoredRows(dict, 1), square);
    EXPECT_EQ(messages.Count(), 0);
}

TEST(FigureDoc, AnEditedFigureComesBackAsSaved)
{
    TempDictionary dict(TempDictionary::Sample);
    MessageBoxRecorder messages;
    // Declared outside the block so that the first document is gone before the second one loads.
    // What is compared then comes from the dictionary and not from a document still open.
    Points saved;
    {
        CBezierDoc doc;
        ASSERT_TRUE(doc.LoadCurves(2));
        // Split the first curve in its middle, as the insert tool does.
        ASSERT_TRUE(doc.m_bezier.InsertPoint(QPoint(280, 130), 0, 0.5));
        doc.m_bezier.m_pPoints[1] += QPoint(5, -7);
        doc.SetModifiedFlag(true);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(doc.m_bChanged);
        saved = FigurePoints(doc.m_bezier);
        ASSERT_TRUE(doc.OnSaveDocument(QString()));
        EXPECT_FALSE(doc.IsModified());
        EXPECT_FALSE(doc.m_bChanged);
    }
    CBezierDoc again;
    ASSERT_TRUE(again.LoadCurves(2));
    EXPECT_EQ(FigurePoints(again.m_bezier), saved);
    // The rows are checked on their own too. A mistake that loading and saving made in the same
    // way would cancel out in the comparison above.
    EXPECT_EQ(PointsOfRows(StoredRows(dict, 2)), saved);
}

TEST(FigureDoc, AFailedSaveKeepsTheOldRowsAndTheModifiedFlag)
{
    // One way to make a save fail. Each spoil hands back its own undo, so the loop can run a
    // refused statement and a locked file through the same steps.
    struct Case {
        const char* name;
        // Arranges the failure after the figure was loaded; returns what undoes it.
        std::function<std::function<void()>(TempDictionary&)> spoil;
        QString description;
    };
    const std::vector<Case> cases = {
        {"a statement refused part-way",
         [](TempDictionary& d) {
             // The third new row is refused, after the old rows were deleted and two added.
             d.Exec(QStringLiteral("CREATE TRIGGER refuse AFTER INSERT ON Curvas WHEN NEW.nro_curva = 2 "
                                   "BEGIN SELECT RAISE(ABORT, 'curva rechazada'); END"));
             // The undo holds the dictionary by reference, so it must run while that iteration's
             // TempDictionary is alive. The loop calls it well before the end of its body.
             return std::function<void()>([&d] { d.Exec(QStringLiteral("DROP TRIGGER refuse")); });
         },
         QStringLiteral("curva rechazada")},
        {"the file locked by another program",
         [](TempDictionary& d) {
             // The connection has to stay open after spoil returns, or the lock would go with it.
             // The shared pointer lets the undo keep it, since a std::function must be copyable.
             auto db = std::make_shared<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "locker"));
             db->setDatabaseName(d.Path());
             db->open();
             // The query object is a temporary, but the transaction belongs to the connection and
             // holds the lock until the ROLLBACK in the undo.
             QSqlQuery(*db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
             return std::function<void()>([db] {
                 QSqlQuery(*db).exec(QStringLiteral("ROLLBACK"));
                 db->close();
                 *db = QSqlDatabase();
                 // Qt complains of a connection still in use if a QSqlDatabase refers to it when
                 // its name is removed, so the shared handle is emptied first.
                 QSqlDatabase::removeDatabase(QStringLiteral("locker"));
             });
         },
         QStringLiteral("database is locked")},
    };
    // The timeout is a static setting that applies beyond this test, so the old value is kept and
    // put back after the loop.
    const int oldTimeout = CRecordset::GetBusyTimeout();
    // A locked file is retried until the timeout runs out. A short one lets the locked case fail
    // soon.
    CRecordset::SetBusyTimeout(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDictionary dict(TempDictionary::Sample);
        const QList<QVariantList> before = StoredRows(dict, 4);
        // With five rows there are 16 points, so index 3 below exists, and the save reaches curve
        // number 2, which the trigger waits for.
        ASSERT_EQ(before.size(), 5);
        MessageBoxRecorder messages;
        CBezierDoc doc;
        ASSERT_TRUE(doc.LoadCurves(4));
        // Point 3 is X1, Y1 of the second curve. Being inside the chain, it can move without its
        // twin at the end having to follow, as point 0 would need.
        doc.m_bezier.m_pPoints[3] += QPoint(10, 10);
        doc.SetModifiedFlag(true);

        const std::function<void()> undo = c.spoil(dict);
        EXPECT_FALSE(doc.OnSaveDocument(QString()));
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_TRUE(messages.Last().text.contains(c.description)) << messages.Last().text.toStdString();
        EXPECT_EQ(messages.Last().type, MB_OK | MB_ICONSTOP);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(doc.m_bChanged);
        // The undo comes before the rows are read: while the other connection holds its exclusive
        // lock, StoredRows could not read the file either.
        undo();
        EXPECT_EQ(StoredRows(dict, 4), before);

        // Once the cause is gone the same document saves: nothing of the failed attempt lingers.
        ASSERT_TRUE(doc.OnSaveDocument(QString()));
        EXPECT_EQ(PointsOfRows(StoredRows(dict, 4)), FigurePoints(doc.m_bezier));
        EXPECT_FALSE(doc.IsModified());
    }
    CRecordset::SetBusyTimeout(oldTimeout);
}

TEST(FigureDoc, WithoutTheDatabaseNothingLoadsAndSavingIsRefused)
{
    TempDictionary dict(TempDictionary::Sample);
    dict.Remove();
    MessageBoxRecorder messages;
    CBezierDoc doc;
    EXPECT_FALSE(doc.LoadCurves(1));
    // A failed load leaves no points at all. The default shape is for an image that was read and
    // has no rows, and showing it here would make the two cases look alike.
    EXPECT_EQ(doc.m_bezier.m_nPoints, 0);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("unable to open database file")));
    // The mask leaves only the button bits, so this check says nothing about the icon.
    EXPECT_EQ(messages.Last().type & MB_TYPEMASK, MB_OK);

    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.OnSaveDocument(QString()));
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Base de datos no disponible para guardar"));
    EXPECT_TRUE(doc.IsModified());
}

namespace {
// Held as plain bytes and compared with toStdString(), which gives UTF-8, so a mismatch is printed
// as readable text.
const char* const kOutOfRange =
    "La figura guardada tiene coordenadas fuera de rango (más de un millón de píxeles): no se puede editar.";
} // namespace

TEST(FigureDoc, CoordinatesTooLargeToEditAreRefusedAndKeptAsStored)
{
    struct Case {
        const char* name;
        int xy[6]; // the second of two rows
        bool loads;
    };
    // The bound is inclusive on both sides: 1000000 and -1000000 load, 1000001 does not. The
    // lowest integer is written as -2147483647 - 1 because 2147483648 by itself does not fit an
    // int.
    const Case cases[] = {
        {"a million either way still loads", {1000000, -1000000, -1000000, 1000000, 0, 0}, true},
        {"one past a million", {0, 0, 1000001, 0, 0, 0}, false},
        {"the ends of the integer range", {2147483647, -2147483647 - 1, 0, 0, 2147483647, 2147483647}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDictionary dict(TempDictionary::Empty);
        InsertRow(dict, 5, 0, {10, 11, 12, 13, 14, 15});
        InsertRow(dict, 5, 1, {c.xy[0], c.xy[1], c.xy[2], c.xy[3], c.xy[4], c.xy[5]});
        const QList<QVariantList> before = StoredRows(dict, 5);
        MessageBoxRecorder messages;
        CBezierDoc doc;
        EXPECT_EQ(doc.LoadCurves(5), c.loads);
        if (c.loads) {
            EXPECT_EQ(doc.m_bezier.m_nPoints, 7);
            EXPECT_EQ(messages.Count(), 0);
            continue;
        }
        // The first row is in range, but it is not kept either: one bad value refuses the whole
        // figure, not just its own curve.
        EXPECT_EQ(doc.m_bezier.m_nPoints, 0);
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().text.toStdString(), kOutOfRange);
        EXPECT_EQ(messages.Last().type, MB_OK);
        // Saving the empty figure would wipe the stored one: refused.
        doc.SetModifiedFlag(true);
        EXPECT_FALSE(doc.OnSaveDocument(QString()));
        EXPECT_EQ(messages.Last().text, QStringLiteral("Base de datos no disponible para guardar"));
        EXPECT_EQ(StoredRows(dict, 5), before);
    }
}

// Values the table can hold but no coordinate is: nothing may be read in their place (an
// empty value as 0, a number past 32 bits as its low bits) and then saved over what is stored.
TEST(FigureDoc, StoredValuesThatAreNoCoordinateAreRefusedAndKeptAsStored)
{
    struct Case {
        const char* name;
        const char* column; // of the second row
        const char* value;  // as SQL
        const char* message;
        // True for the texts the figure itself gives, which are compared in full. The two
        // recordset cases set it to false and only look for a phrase.
        bool whole = true; // the message is that text, else it contains it
    };
    const char* const notInteger = "La figura guardada tiene valores vacíos o que no son números enteros: no se "
                                   "puede editar.";
    // The last two values are chosen so that cutting them to 32 bits would give harmless numbers:
    // 4294967396 is 2^32 + 100 and would read as 100, and -4294967301 is -2^32 - 5 and would read
    // as -5. Both would pass the check on a million pixels.
    const Case cases[] = {
        {"an empty coordinate", "Y2", "NULL", notInteger},
        {"a text", "X1", "'abc'", notInteger},
        {"a fraction", "Y3", "12.5", notInteger},
        // Nowhere to put it in the chain: it would be read first and saved there.
        {"an empty curve number", "nro_curva", "NULL", notInteger},
        // Refused by the recordset before the figure sees them, in its own words.
        {"past 32 bits, with small low bits", "Y2", "4294967396", "fuera de rango", false},
        {"below 32 bits, with small low bits", "X3", "-4294967301", "fuera de rango", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDictionary dict(TempDictionary::Empty);
        InsertRow(dict, 5, 0, {10, 11, 12, 13, 14, 15});
        InsertRow(dict, 5, 1, {20, 21, 22, 23, 24, 25});
        // The column and value are put into the text because a column name cannot be bound and the
        // value is written as SQL. The WHERE is judged on the old row, so the case that sets
        // nro_curva itself to NULL still finds its row.
        ASSERT_TRUE(dict.Exec(QStringLiteral("UPDATE Curvas SET %1 = %2 WHERE nro_imagen = 5 AND nro_curva = 1")
                                  .arg(QString::fromUtf8(c.column), QString::fromUtf8(c.value))));
        const QList<QVariantList> before = StoredRows(dict, 5);
        // Two rows here also in the NULL curve number case, so the comparison at the end covers
        // the spoilt row and not just the good one.
        ASSERT_EQ(before.size(), 2);
        MessageBoxRecorder messages;
        CBezierDoc doc;
        EXPECT_FALSE(doc.LoadCurves(5));
        EXPECT_EQ(doc.m_bezier.m_nPoints, 0);
        ASSERT_EQ(messages.Count(), 1);
        if (c.whole) {
            EXPECT_EQ(messages.Last().text.toStdString(), c.message);
        } else {
            EXPECT_TRUE(messages.Last().text.contains(QString::fromUtf8(c.message))) << messages.Last().text.toStdString();
        }
        EXPECT_EQ(messages.Last().type, MB_OK);
        doc.SetModifiedFlag(true);
        EXPECT_FALSE(doc.OnSaveDocument(QString()));
        EXPECT_EQ(messages.Last().text, QStringLiteral("Base de datos no disponible para guardar"));
        EXPECT_EQ(StoredRows(dict, 5), before);
    }
}

TEST(FigureDoc, ADocumentThatWasNeverLoadedCannotBeSaved)
{
    TempDictionary dict(TempDictionary::Sample);
    MessageBoxRecorder messages;
    CBezierDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // The path names no existing file, and still the call succeeds without a message or any
    // points. Opening by path does not connect the document to a figure; LoadCurves does.
    ASSERT_TRUE(doc.OnOpenDocument(dict.Folder() + QStringLiteral("/no-such-figure.pgm")));
    EXPECT_EQ(doc.m_bezier.m_nPoints, 0);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_FALSE(doc.OnSaveDocument(QString()));
    // Comparing the whole list proves that the refusal is the one message shown since the document
    // was made.
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Base de datos no disponible para guardar")});
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Curvas WHERE nro_imagen = 0")).toInt(), 0);
}

TEST(FigureDoc, AFigureTooLongForTheCurveNumbersIsRefusedWhole)
{
    // nro_curva numbers 32768 curves, 0 to 32767: that many save, one more is refused.
    struct Case {
        int curves;
        bool saves;
    };
    for (const Case c : {Case{32768, true}, Case{32769, false}}) {
        SCOPED_TRACE(c.curves);
        TempDictionary dict(TempDictionary::Sample);
        const QList<QVariantList> before = StoredRows(dict, 1);
        MessageBoxRecorder messages;
        CBezierDoc doc;
        ASSERT_TRUE(doc.LoadCurves(1));
        // 32768 curves need 98305 points and 32769 need 98308, the last being the closing point.
        const int n = 3 * c.curves + 1;
        // The array is replaced by one also made with new[], and the count is changed along with
        // it, since pointer and count together describe the figure.
        delete[] doc.m_bezier.m_pPoints;
        doc.m_bezier.m_pPoints = new QPoint[n];
        doc.m_bezier.m_nPoints = n;
        // Each index gets its own pair, so a curve lost, doubled or out of place shows up. The
        // values stay small, x up to 999 and y up to 98, so that the number of curves is the only
        // thing that can refuse the save.
        for (int i = 0; i < n - 1; ++i)
            doc.m_bezier.m_pPoints[i] = QPoint(i % 1000, i / 1000);
        doc.m_bezier.m_pPoints[n - 1] = doc.m_bezier.m_pPoints[0];
        doc.SetModifiedFlag(true);
        EXPECT_EQ(doc.OnSaveDocument(QString()), c.saves);
        EXPECT_EQ(doc.IsModified(), !c.saves);
        if (c.saves) {
            EXPECT_EQ(messages.Count(), 0) << messages.Texts().join('|').toStdString();
            const QList<QVariantList> rows = StoredRows(dict, 1);
            ASSERT_EQ(rows.size(), c.curves);
            // Index of the last curve's first point. For 32768 curves it is 98301, so the last row
            // must read {32767, 301, 98, 302, 98, 303, 98}.
            const int last = 3 * (c.curves - 1);
            EXPECT_EQ(rows.back(), (QVariantList{c.curves - 1, last % 1000, last / 1000, (last + 1) % 1000,
                                                 (last + 1) / 1000, (last + 2) % 1000, (last + 2) / 1000}));
            // Every curve number is stored, 32484 (the short pseudo-null) too: the figure opens
            // again as it was saved.
            EXPECT_EQ(dict.Scalar("SELECT COUNT(*) FROM Curvas WHERE nro_imagen = 1 AND nro_curva IS NULL").toInt(), 0);
            CBezierDoc reopened;
            ASSERT_TRUE(reopened.LoadCurves(1)) << messages.Texts().join('|').toStdString();
            // The sizes must agree before the next line, where std::equal reads n points from both
            // arrays without checking their lengths.
            ASSERT_EQ(reopened.m_bezier.m_nPoints, n);
            EXPECT_TRUE(std::equal(reopened.m_bezier.m_pPoints, reopened.m_bezier.m_pPoints + n, doc.m_bezier.m_pPoints));
            EXPECT_EQ(messages.Count(), 0) << messages.Texts().join('|').toStdString();
            continue;
        }
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().text.toStdString(),
                  "La figura tiene demasiadas curvas para guardarla (32769; como máximo 32768).");
        EXPECT_EQ(StoredRows(dict, 1), before);
    }
}

// What is saved must open again: a point dragged past the bound that loading refuses would
// make the stored figure impossible to edit.
TEST(FigureDoc, AFigureThatCouldNotBeOpenedAgainIsNotSaved)
{
    struct Case {
        const char* name;
        QPoint moved; // the second point of the first curve
        bool saves;
    };
    // Across and up are tried separately, one coordinate at a time, so a check that looked at x
    // alone or forgot negative values would be caught.
    const Case cases[] = {
        {"a million either way", {1000000, -1000000}, true},
        {"one past a million across", {1000001, 0}, false},
        {"one past a million up", {0, -1000001}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDictionary dict(TempDictionary::Sample);
        const QList<QVariantList> before = StoredRows(dict, 2);
        MessageBoxRecorder messages;
        Points saved;
        {
            CBezierDoc doc;
            ASSERT_TRUE(doc.LoadCurves(2));
            doc.m_bezier.m_pPoints[1] = c.moved;
            doc.SetModifiedFlag(true);
            // Taken before the save, so the reopened figure is compared with what was edited and
            // not with anything the save might have changed in memory.
            saved = FigurePoints(doc.m_bezier);
            EXPECT_EQ(doc.OnSaveDocument(QString()), c.saves);
            EXPECT_EQ(doc.IsModified(), !c.saves);
            if (!c.saves) {
                ASSERT_EQ(messages.Count(), 1);
                EXPECT_EQ(messages.Last().text,
                          QStringLiteral("La figura tiene coordenadas fuera de rango (más de un millón de píxeles): "
                                         "no se puede guardar."));
                EXPECT_EQ(StoredRows(dict, 2), before);
                continue;
            }
            EXPECT_EQ(messages.Count(), 0);
        }
        CBezierDoc again;
        ASSERT_TRUE(again.LoadCurves(2));
        EXPECT_EQ(FigurePoints(again.m_bezier), saved);
    }
}

TEST(FigureDoc, TwoOpenFiguresSaveThroughTheirOwnConnections)
{
    TempDictionary dict(TempDictionary::Sample);
    MessageBoxRecorder messages;
    CBezierDoc first;
    CBezierDoc second;
    ASSERT_TRUE(first.LoadCurves(1));
    ASSERT_TRUE(second.LoadCurves(3));
    // The first point and its repeat at the end have to move together. Only the first is stored,
    // so a different last point would be lost on saving and the comparison below would fail.
    first.m_bezier.m_pPoints[0] = first.m_bezier.m_pPoints[first.m_bezier.m_nPoints - 1] = QPoint(1, 2);
    second.m_bezier.m_pPoints[4] = QPoint(3, 4);
    ASSERT_TRUE(first.OnSaveDocument(QString()));
    ASSERT_TRUE(second.OnSaveDocument(QString()));
    // The first figure saves again after the second one has. This shows that the other save
    // neither took over its connection nor left the file locked.
    ASSERT_TRUE(first.OnSaveDocument(QString()));
    EXPECT_EQ(PointsOfRows(StoredRows(dict, 1)), FigurePoints(first.m_bezier));
    EXPECT_EQ(PointsOfRows(StoredRows(dict, 3)), FigurePoints(second.m_bezier));
    EXPECT_EQ(messages.Count(), 0);
}

TEST(FigureDoc, SaveModifiedAsksOnlyForAChangedFigure)
{
    struct Case {
        const char* name;
        bool changed;
        bool databaseGone;
        int answer;
        bool expectAsked;
        bool expectResult;
        bool expectSaved;
    };
    // The answer is set even where no question is expected. There IDYES would lead to a save, and
    // the check that no message came shows it was not used.
    const Case cases[] = {
        {"unchanged closes without a question", false, false, IDYES, false, true, false},
        {"Cancel keeps the window", true, false, IDCANCEL, true, false, false},
        {"No drops the changes", true, false, IDNO, true, true, false},
        {"Yes saves", true, false, IDYES, true, true, true},
        {"Yes without the database keeps the window", true, true, IDYES, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDictionary dict(TempDictionary::Sample);
        const QList<QVariantList> before = StoredRows(dict, 1);
        MessageBoxRecorder messages;
        CBezierDoc doc;
        // The database counts as gone because the document never loaded and so has no open
        // connection. The file itself stays, so its rows can still be read and compared at the
        // end.
        if (!c.databaseGone) {
            ASSERT_TRUE(doc.LoadCurves(1));
        }
        doc.SetTitle(QStringLiteral("Cuadrado"));
        if (c.changed) {
            // A document that was not loaded has no points, so the edit is skipped and the flag
            // alone marks it as changed.
            if (doc.m_bezier.m_nPoints > 1)
                doc.m_bezier.m_pPoints[1] += QPoint(1, 1);
            doc.SetModifiedFlag(true);
        }
        messages.Answer({c.answer});
        EXPECT_EQ(doc.SaveModified(), c.expectResult);
        // At least one rather than exactly one, because a failed save adds its own message after
        // the question. It also makes sure there is a message before front() is used.
        ASSERT_GE(messages.Count(), c.expectAsked ? 1 : 0);
        if (c.expectAsked) {
            // The question is looked for at the front: when saving fails, the last message is the
            // refusal.
            EXPECT_EQ(messages.Messages().front().text, QStringLiteral("¿Guardar cambios a Cuadrado?"));
            EXPECT_EQ(messages.Messages().front().type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        } else {
            EXPECT_EQ(messages.Count(), 0);
        }
        if (c.databaseGone) {
            EXPECT_EQ(messages.Last().text, QStringLiteral("Base de datos no disponible para guardar"));
        }
        if (c.expectSaved) {
            EXPECT_EQ(PointsOfRows(StoredRows(dict, 1)), FigurePoints(doc.m_bezier));
            EXPECT_FALSE(doc.IsModified());
        } else {
            EXPECT_EQ(StoredRows(dict, 1), before);
            // Answering No lets the window close but does not clear the flag, and neither does
            // Cancel or a failed save. Only a save that worked clears it.
            EXPECT_EQ(doc.IsModified(), c.changed);
        }
    }
}

// A figure of thousands of curves loads whole and is saved back as the very rows it came
// from, value for value and type for type, however often it is saved.
TEST(FigureDoc, AFigureOfThousandsOfCurvesIsSavedBackAsItsOwnRows)
{
    TempDictionary dict(TempDictionary::Sample);
    constexpr int kCurves = 3000;
    // Only the curves go. The image's row in Imagen must stay, since a figure whose image is
    // missing is refused on saving.
    ASSERT_TRUE(dict.Exec(QStringLiteral("DELETE FROM Curvas WHERE nro_imagen = 2")));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("filler"));
        db.setDatabaseName(dict.Path());
        ASSERT_TRUE(db.open());
        // One transaction for all the inserts, so that SQLite commits to the file once and not
        // 3000 times.
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO Curvas (nro_imagen, nro_curva, X1, Y1, X2, Y2, X3, Y3) "
                                             "VALUES (2, ?, ?, ?, ?, ?, ?, ?)")));
        for (int k = 0; k < kCurves; ++k) {
            q.addBindValue(k);
            // Spreads the values over -100000 to 100000, well inside the bound for loading. Curve
            // 0 starts with -100000, 4729, -90543. The largest product sum is about 24 million, so
            // the int arithmetic cannot overflow.
            for (int c = 0; c < 6; ++c)
                q.addBindValue((k * 7919 + c * 104729) % 200001 - 100000);
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(db.commit());
        q.finish();
        db.close();
    }
    // Called after the block has ended, when the query and the handle are destroyed and nothing
    // refers to the connection any more.
    QSqlDatabase::removeDatabase(QStringLiteral("filler"));
    // quote() turns each value into its SQL literal, so an integer 5, a real 5.0 and a text '5'
    // come out different. Comparing the plain values could miss a change of type.
    const QString exact = QStringLiteral("SELECT quote(nro_imagen), quote(nro_curva), quote(X1), quote(X2), quote(X3), "
                                         "quote(Y1), quote(Y2), quote(Y3) FROM Curvas WHERE nro_imagen = 2 "
                                         "ORDER BY nro_curva");
    const QString others = QStringLiteral("SELECT * FROM Curvas WHERE nro_imagen <> 2 ORDER BY rowid");
    const QList<QVariantList> stored = dict.Rows(exact);
    ASSERT_EQ(stored.size(), kCurves);
    const QList<QVariantList> otherRows = dict.Rows(others);
    MessageBoxRecorder messages;

    CBezierDoc doc;
    ASSERT_TRUE(doc.LoadCurves(2));
    ASSERT_EQ(doc.m_bezier.m_nPoints, 3 * kCurves + 1);
    EXPECT_EQ(FigurePoints(doc.m_bezier), PointsOfRows(StoredRows(dict, 2)));
    // The second round starts from the rows the first one wrote, so a save that added rows or
    // shifted the numbers would show there at the latest.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(doc.OnSaveDocument(QString()));
        EXPECT_EQ(dict.Rows(exact), stored);
        EXPECT_EQ(dict.Rows(others), otherRows);
    }
    EXPECT_EQ(messages.Count(), 0);
}
