// The recordsets over a temporary dictionary file: reading, appending, changing, deleting,
// the lazy connection and the failures the engine reports.
#include "support/TempDictionary.h"
#include "dictionary/CBezierSet.h"
#include "dictionary/CGroupSet.h"
#include "dictionary/CImageSet.h"
#include "platform/core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Collects m_nombre row by row in the order the set delivers, under whatever filter, parameters
// and sort the caller has put on it. The set should come in closed: Open on an open set keeps its
// position, so the rows before that position would be left out. It is closed again at the end and
// can be reused.
QStringList ReadNames(CGroupSet& set)
{
    QStringList names;
    set.Open();
    while (!set.IsEOF()) {
        names << set.m_nombre;
        set.MoveNext();
    }
    set.Close();
    return names;
}

// Opening the set of `table` is refused with `description`, and the set stays closed.
void ExpectOpenRefused(const char* table, const QString& description)
{
    // All three sets are constructed, but only the chosen one is opened. A table name other than
    // Grupo or Imagen falls through to the curves.
    CGroupSet groups;
    CImageSet images;
    CBezierSet curves;
    // The names are wrapped in QByteArray so that their text is compared and not their addresses.
    // The casts give the branches of the conditional one common type.
    CRecordset& set = QByteArray(table) == "Grupo" ? static_cast<CRecordset&>(groups)
                      : QByteArray(table) == "Imagen" ? static_cast<CRecordset&>(images)
                                                      : static_cast<CRecordset&>(curves);
    try {
        set.Open();
        // ADD_FAILURE records the failure without throwing, so the handler below is not entered
        // and the IsOpen check still runs.
        ADD_FAILURE() << "opened";
    } catch (const CDBException& e) {
        EXPECT_EQ(e.m_strDescription, description);
    }
    EXPECT_FALSE(set.IsOpen());
}

} // namespace

TEST(Recordset, ReadsEveryBoundColumnInOrder)
{
    // The rows are inserted without keys, so the store numbers them in insertion order: B and A
    // become groups 1 and 2, and i2, i1 and i3 become images 1, 2 and 3. The expected lists count
    // on this.
    TempDictionary dict(TempDictionary::Empty);
    dict.Exec("INSERT INTO Grupo (nombre) VALUES ('B'), ('A')");
    dict.Exec("INSERT INTO Imagen (nombre, icono, nro_grupo) VALUES ('i2', 'x', 2), ('i1', NULL, 1), ('i3', NULL, 2)");
    // There is no column list, so the values follow the table's own column order. All eight
    // differ, so a member bound to the wrong column shows up in the comparison.
    dict.Exec("INSERT INTO Curvas VALUES (7, 3, 11, 12, 13, 21, 22, 23)");

    CGroupSet groups;
    EXPECT_EQ(ReadNames(groups), (QStringList{"B", "A"}));

    CImageSet images;
    // The sort puts i1 of group 1 ahead of i2, although i2 was inserted first. Without it the rows
    // could come in key order and the test would not notice a sort that is ignored.
    images.m_strSort = "nro_grupo";
    images.Open();
    QList<QVariantList> seen;
    while (!images.IsEOF()) {
        seen << QVariantList{images.m_nro_imagen, images.m_nombre, images.m_icono, images.m_nro_grupo};
        images.MoveNext();
    }
    // The NULL icons of i1 and i3 are expected as empty strings. Only IsFieldNull can tell such a
    // value from a stored empty text.
    const QList<QVariantList> expected{{2, "i1", "", 1}, {1, "i2", "x", 2}, {3, "i3", "", 2}};
    EXPECT_EQ(seen, expected);

    CBezierSet curves;
    curves.Open();
    ASSERT_FALSE(curves.IsEOF());
    EXPECT_EQ((QList<int>{curves.m_nro_imagen, curves.m_nro_curva, curves.m_X1, curves.m_X2, curves.m_X3,
                          curves.m_Y1, curves.m_Y2, curves.m_Y3}),
              (QList<int>{7, 3, 11, 12, 13, 21, 22, 23}));
    curves.MoveNext();
    EXPECT_TRUE(curves.IsEOF());
}

TEST(Recordset, FilterAndSortStayForLaterOpens)
{
    TempDictionary dict(TempDictionary::Empty);
    // The curves are stored out of order and one belongs to another image. The filter drops image
    // 2, and the sort turns 5, 0, 2 into 0, 2, 5.
    dict.Exec("INSERT INTO Curvas (nro_imagen, nro_curva) VALUES (1, 5), (2, 0), (1, 0), (1, 2)");
    CBezierSet set;
    set.m_strFilter = "nro_imagen = 1";
    set.m_strSort = "nro_curva";
    // The second round opens the same set without assigning filter or sort again, so it passes
    // only if Open and Close leave both as they were.
    for (int round = 0; round < 2; ++round) {
        set.Open();
        QList<int> order;
        while (!set.IsEOF()) {
            order << set.m_nro_curva;
            set.MoveNext();
        }
        EXPECT_EQ(order, (QList<int>{0, 2, 5})) << "round " << round;
        set.Close();
    }
    EXPECT_EQ(set.m_strFilter, "nro_imagen = 1");
    EXPECT_EQ(set.m_strSort, "nro_curva");
}

// Appending must give the new row's key whatever the filter left from an earlier operation.
TEST(Recordset, AppendedRowIsLastWhateverTheFilter)
{
    // The four filters leave the query with every group, with none, with the one that remains, and
    // with the deleted one. In each case the appended row must be the one MoveLast reaches.
    const QStringList filters{"", "nro_grupo = -1", "nro_grupo = 1", "nro_grupo = 2"};
    for (const QString& filter : filters) {
        TempDictionary dict(TempDictionary::Sample);
        // Group 2 has the highest key of the sample. A store that numbered from the highest key
        // still present would give 2 to the next row, and the last check of the loop would see it.
        dict.Exec("DELETE FROM Grupo WHERE nro_grupo = 2");
        CGroupSet set;
        set.m_strFilter = filter;
        set.Open();
        set.AddNew();
        set.m_nombre = "Grupo";
        set.Update();
        // Update does not make the new row current, so its key can be read from the members only
        // after moving to it.
        set.MoveLast();
        // The key is fetched by name through the dictionary helper, which makes it independent of
        // what the set believes it inserted.
        const QVariant key = dict.Scalar("SELECT nro_grupo FROM Grupo WHERE nombre = 'Grupo'");
        EXPECT_EQ(set.m_nro_grupo, key.toInt()) << filter.toStdString();
        EXPECT_EQ(set.m_nombre, "Grupo");
        // A deleted key is never handed out again.
        EXPECT_GT(set.m_nro_grupo, 2) << filter.toStdString();
        set.Close();
    }
}

TEST(Recordset, AnAppendedRowWhoseReadBackFailsIsNotAddedAgainByARetry)
{
    TempDictionary dict(TempDictionary::Sample);
    // Another program's trigger renumbers each new group, so the row is stored but cannot be
    // read back under the key the insert reported.
    ASSERT_TRUE(dict.Exec("CREATE TRIGGER renumber AFTER INSERT ON Grupo BEGIN "
                          "UPDATE Grupo SET nro_grupo = NEW.nro_grupo + 1000 "
                          "WHERE nro_grupo = NEW.nro_grupo; END"));
    CGroupSet set;
    set.Open();
    set.AddNew();
    set.m_nombre = "Nuevo";
    // If the insert reports key 3, the trigger has already moved the row to 1003. Reading back key
    // 3 finds nothing, and Update throws although the row is in the store.
    EXPECT_THROW(set.Update(), CDBException);
    // The first call used up the pending append even though it threw. The retry must be refused
    // too, or a caller who simply tries again would store the group twice.
    EXPECT_THROW(set.Update(), CDBException);
    EXPECT_EQ(dict.Scalar("SELECT count(*) FROM Grupo WHERE nombre = 'Nuevo'").toInt(), 1);
}

TEST(Recordset, AppendedRowIsReadAfterTheQueryRows)
{
    TempDictionary dict(TempDictionary::Sample);
    CGroupSet set;
    set.Open();
    set.AddNew();
    set.m_nombre = "Nuevo";
    set.Update();
    EXPECT_EQ(set.m_nombre, "Figuras geométricas") << "the current row stays the one before AddNew";
    QStringList names;
    // The walk starts at the current row without a MoveFirst, which is still the first row of the
    // query. The appended row comes after the two that the query returned.
    while (!set.IsEOF()) {
        names << set.m_nombre;
        set.MoveNext();
    }
    EXPECT_EQ(names, (QStringList{"Figuras geométricas", "Cubiertos", "Nuevo"}));

    // Past the last row the set stays past it: a walk that appends as it ends stops.
    set.AddNew();
    set.m_nombre = "Otro";
    set.Update();
    EXPECT_TRUE(set.IsEOF());
    // MoveLast also works from past the end, and it lands on the row appended there.
    set.MoveLast();
    EXPECT_EQ(set.m_nombre, "Otro");
}

TEST(Recordset, UpdateWritesOnlyChangedMembers)
{
    TempDictionary dict(TempDictionary::Sample);
    CImageSet set;
    // The filter leaves a single row, so the set is standing on image 2 straight after Open and no
    // move is needed.
    set.m_strFilter = "nro_imagen = 2";
    set.Open();
    // Another program changes the same row after it was read.
    dict.Exec("UPDATE Imagen SET icono = 'ajeno', nro_grupo = 2 WHERE nro_imagen = 2");
    // The set read the row before the other program changed it. An Update that wrote every member
    // back from that reading would undo the new icono and nro_grupo; only m_nombre may go to the
    // store.
    set.Edit();
    set.m_nombre = "Triángulo";
    set.Update();
    // The members show the row as it is stored now, the other program's change with it.
    EXPECT_EQ((QVariantList{set.m_nombre, set.m_icono, set.m_nro_grupo}), (QVariantList{"Triángulo", "ajeno", 2}));
    set.Close();
    const QList<QVariantList> rows = dict.Rows("SELECT nombre, icono, nro_grupo FROM Imagen WHERE nro_imagen = 2");
    EXPECT_EQ(rows, (QList<QVariantList>{{"Triángulo", "ajeno", 2}}));
}

TEST(Recordset, AddNewWritesAssignedZerosAndLeavesTheRestNull)
{
    TempDictionary dict(TempDictionary::Empty);
    CBezierSet curves;
    curves.m_strFilter = "nro_imagen = 0";
    curves.Open();
    curves.AddNew();
    // Zero is a value like any other here. AddNew leaves members holding a pseudo-null, and a
    // member counts as assigned when it holds something else, so these zeros have to reach the
    // store.
    curves.m_nro_imagen = 0;
    curves.m_nro_curva = 0;
    curves.m_X1 = 0;
    curves.m_Y1 = -5;
    curves.Update();
    curves.Close();
    // The last two columns are IS NULL tests, so the 1s say that X2 and Y3, which were never
    // assigned, were stored as NULL and not as 0.
    EXPECT_EQ(dict.Rows("SELECT nro_imagen, nro_curva, X1, Y1, X2 IS NULL, Y3 IS NULL FROM Curvas"),
              (QList<QVariantList>{{0, 0, 0, -5, 1, 1}}));

    CImageSet images;
    images.Open();
    images.AddNew();
    images.m_nombre = "Figura";
    images.m_nro_grupo = 4;
    images.Update();
    images.MoveLast();
    // IsFieldNull takes the address of the member to know which column is meant. The member itself
    // is an empty string in this case and would not show the difference.
    EXPECT_TRUE(images.IsFieldNull(&images.m_icono));
    EXPECT_EQ(images.m_icono, QString());
    EXPECT_EQ(dict.Scalar("SELECT count(*) FROM Imagen WHERE icono IS NULL AND nombre = 'Figura' AND nro_grupo = 4"), 1);
}

// An integer member assigned the pseudo-null value looks unassigned; marked dirty it is
// written like any other value, and a member marked and then cleared is not.
TEST(Recordset, AMemberMarkedDirtyIsWrittenEvenWhenItHoldsThePseudoNull)
{
    TempDictionary dict(TempDictionary::Empty);
    CBezierSet curves;
    curves.m_strFilter = "nro_imagen = 0";
    curves.Open();
    // Each case sets the same two members to their pseudo-nulls and differs only in the marks. X2
    // is never assigned: when every member is marked it is stored as 1246576928, the pseudo-null
    // that AddNew left in it.
    const struct {
        const char* what;
        bool markAll, markCurve, unmarkX1;
        const char* stored; // nro_curva, X1, X2 as stored
    } cases[] = {
        {"unmarked: the pseudo-null stays null", false, false, false, "NULL NULL NULL"},
        {"that member", false, true, false, "32484 NULL NULL"},
        {"every member", true, false, false, "32484 1246576928 1246576928"},
        {"every member, one cleared again", true, false, true, "32484 NULL 1246576928"},
    };
    // Each append takes the next image number, so every query below finds just the row of its own
    // case. The filter on image 0 matches none of them.
    int image = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        curves.AddNew();
        curves.m_nro_imagen = ++image;
        curves.m_nro_curva = CRecordset::PSEUDO_NULL_SHORT;
        curves.m_X1 = CRecordset::PSEUDO_NULL_LONG;
        // A null pointer stands for all members of the set, while the address of a member marks
        // only that one.
        if (c.markAll)
            curves.SetFieldDirty(nullptr);
        if (c.markCurve)
            curves.SetFieldDirty(&curves.m_nro_curva);
        // The clearing has to come after the marks are set. In the other order, marking every
        // member would set X1 again and the last case would store its pseudo-null.
        if (c.unmarkX1)
            curves.SetFieldDirty(&curves.m_X1, false);
        curves.Update();
        // quote turns NULL into the text NULL. Joined without it, a single NULL column would make
        // the whole result NULL and the cases could not be told apart.
        EXPECT_EQ(dict.Scalar("SELECT quote(nro_curva) || ' ' || quote(X1) || ' ' || quote(X2) FROM Curvas "
                              "WHERE nro_imagen = ?",
                              {image})
                      .toString()
                      .toStdString(),
                  c.stored);
    }
    // A new AddNew forgets the marks.
    curves.AddNew();
    // The last case of the loop left nro_curva marked. Here the same pseudo-null is assigned
    // without a mark, and a mark that survived would store 32484 where NULL is expected.
    curves.m_nro_imagen = ++image;
    curves.m_nro_curva = CRecordset::PSEUDO_NULL_SHORT;
    curves.Update();
    EXPECT_EQ(dict.Scalar("SELECT quote(nro_curva) FROM Curvas WHERE nro_imagen = ?", {image}).toString(), "NULL");

    // So does an Edit: a change of one member leaves another program's change of the rest.
    curves.AddNew();
    curves.m_nro_imagen = ++image;
    // With every member marked, the row is stored with real numbers in X1 and X2, the
    // pseudo-nulls. The Edit further down then starts from a set whose marks were all in use.
    curves.m_nro_curva = 0;
    curves.SetFieldDirty(nullptr);
    curves.Update();
    curves.MoveLast();
    // The filter on image 0 does not cover this row, so it can only be reached as an appended one.
    // The check makes sure that the Edit below changes the right row.
    ASSERT_EQ(curves.m_nro_imagen, image);
    ASSERT_TRUE(dict.Exec("UPDATE Curvas SET X2 = 55 WHERE nro_imagen = ?", {image}));
    // If the marks from the append were still in force, Update would write X2 back as 1246576928
    // over the 55 stored meanwhile. The expected row 0, 7, 55 shows that only X1 was written.
    curves.Edit();
    curves.m_X1 = 7;
    curves.Update();
    curves.Close();
    EXPECT_EQ(dict.Rows("SELECT nro_curva, X1, X2 FROM Curvas WHERE nro_imagen = ?", {image}),
              (QList<QVariantList>{{0, 7, 55}}));
}

TEST(Recordset, ValuesWithQuotesAreStoredAsTheyAre)
{
    TempDictionary dict(TempDictionary::Sample);
    // The name mixes both kinds of quotes with the text of a statement. It is stored unchanged
    // only if it travels as a bound value and never as part of the SQL.
    const QString name = QStringLiteral("O'Brien \"x\"; DROP TABLE Grupo; --");
    {
        CGroupSet set;
        set.Open();
        set.AddNew();
        set.m_nombre = name;
        set.Update();
        set.MoveLast();
        const int key = set.m_nro_grupo;
        set.Close();
        // Reopening with a filter on the key makes the new row an ordinary row of the query, so
        // the change is tested on a row that was read and not on one just appended.
        set.m_strFilter = QStringLiteral("nro_grupo = %1").arg(key);
        set.Open();
        set.Edit();
        set.m_nombre = name + name;
        set.Update();
        set.Close();
    }
    // The two sample groups and the new one make 3, which also shows that the table is still
    // there.
    EXPECT_EQ(dict.Scalar("SELECT count(*) FROM Grupo"), 3);
    CGroupSet reader;
    // The placeholder is filled from m_filterParams when the set opens. A name with quotes could
    // not be put into the filter text as it is.
    reader.m_strFilter = "nombre = ?";
    reader.m_filterParams = {name + name};
    EXPECT_EQ(ReadNames(reader), QStringList{name + name});
}

TEST(Recordset, DeleteRemovesOnlyTheCurrentRow)
{
    TempDictionary dict(TempDictionary::Sample);
    CImageSet set;
    set.m_strFilter = "nro_imagen = 3";
    set.Open();
    set.Delete();
    set.Close();
    EXPECT_EQ(dict.Scalar("SELECT count(*) FROM Imagen WHERE nro_imagen = 3"), 0);
    // The sample holds nine images, so 8 says that no other row went with the third.
    EXPECT_EQ(dict.Scalar("SELECT count(*) FROM Imagen"), 8);
    // Deleting an image does not delete its curves. Code that removes an image has to remove those
    // rows itself.
    EXPECT_GT(dict.Scalar("SELECT count(*) FROM Curvas WHERE nro_imagen = 3").toInt(), 0);

    // The set still open: a deleted row is current no more, and no move lands on it.
    ASSERT_TRUE(dict.Exec("INSERT INTO Curvas (nro_imagen, nro_curva) VALUES (90, 5), (90, 6), (90, 7)"));
    CBezierSet curves;
    curves.m_strFilter = "nro_imagen = 90";
    curves.m_strSort = "nro_curva";
    curves.Open();
    // Curve 5 goes from the front and later curve 7 from the back, so MoveFirst and MoveLast each
    // have to step over a deleted row. Curve 6 is the only one left to land on.
    curves.Delete();
    EXPECT_THROW(curves.Edit(), CDBException) << "the deleted row";
    curves.MoveFirst();
    EXPECT_EQ(curves.m_nro_curva, 6);
    curves.MoveLast();
    EXPECT_EQ(curves.m_nro_curva, 7);
    curves.Delete();
    curves.MoveLast();
    EXPECT_EQ(curves.m_nro_curva, 6);
    QList<int> left;
    for (curves.MoveFirst(); !curves.IsEOF(); curves.MoveNext())
        left << curves.m_nro_curva;
    EXPECT_EQ(left, QList<int>{6});
    curves.MoveFirst();
    curves.Delete();
    // With all three rows deleted the set behaves like an empty one, and both moves throw instead
    // of landing on a deleted row.
    EXPECT_THROW(curves.MoveFirst(), CDBException);
    EXPECT_THROW(curves.MoveLast(), CDBException);
    EXPECT_EQ(dict.Scalar("SELECT count(*) FROM Curvas WHERE nro_imagen = 90"), 0);
}

// The figure document rewrites an image's curves: requery, delete every row, append anew.
TEST(Recordset, RewritingAllRowsOfAnOpenSet)
{
    TempDictionary dict(TempDictionary::Empty);
    dict.Exec("INSERT INTO Curvas (nro_imagen, nro_curva, X1) VALUES (1, 0, 10), (1, 2, 12), (1, 5, 15), (2, 0, 99)");
    CBezierSet set;
    set.m_strFilter = "nro_imagen = 1";
    set.m_strSort = "nro_curva";
    set.Open();
    // Requery runs the query again and leaves the set on its first row, so the deletion loop
    // starts at the beginning.
    set.Requery();
    while (!set.IsEOF()) {
        // Delete does not move the set. MoveNext steps off the deleted row, and only through it
        // does the loop reach the end.
        set.Delete();
        set.MoveNext();
    }
    for (int i = 0; i < 2; ++i) {
        // The set is past its end with every row deleted, and it still accepts new rows.
        set.AddNew();
        set.m_nro_imagen = 1;
        set.m_nro_curva = static_cast<qint16>(i);
        set.m_X1 = 100 + i;
        set.Update();
    }
    set.Close();
    // Curves 0, 2 and 5 of image 1 have given way to 0 and 1. The row of image 2 lies outside the
    // filter and keeps its 99.
    EXPECT_EQ(dict.Rows("SELECT nro_imagen, nro_curva, X1 FROM Curvas ORDER BY nro_imagen, nro_curva"),
              (QList<QVariantList>{{1, 0, 100}, {1, 1, 101}, {2, 0, 99}}));
}

TEST(Recordset, OpenOnAnOpenSetKeepsItsPosition)
{
    TempDictionary dict(TempDictionary::Sample);
    CGroupSet set;
    set.Open();
    set.MoveNext();
    // A second Open that ran the query again would put the set back on the first group. Callers
    // who want fresh rows must use Requery, or Close and Open.
    set.Open();
    EXPECT_EQ(set.m_nombre, "Cubiertos");
}

TEST(Recordset, MisuseRaisesTheException)
{
    TempDictionary dict(TempDictionary::Empty);
    CGroupSet set;
    EXPECT_THROW(set.MoveNext(), CDBException) << "closed";
    EXPECT_THROW(set.AddNew(), CDBException) << "closed";
    set.Open();
    // The table is empty, so the set is at its end right after Open. The moves, Edit and Delete
    // that follow have no row to work on, and Update has no change under way.
    EXPECT_TRUE(set.IsEOF());
    EXPECT_THROW(set.MoveNext(), CDBException);
    EXPECT_THROW(set.MoveLast(), CDBException);
    EXPECT_THROW(set.Edit(), CDBException);
    EXPECT_THROW(set.Delete(), CDBException);
    EXPECT_THROW(set.Update(), CDBException);
    EXPECT_TRUE(set.IsOpen()) << "a refused operation leaves the set usable";
    // A row deleted while it was being changed cannot be written.
    {
        TempDictionary sample(TempDictionary::Sample);
        CGroupSet groups;
        groups.Open();
        groups.Edit();
        groups.m_nombre = "Cambiado";
        // Delete comes between Edit and Update, so the change has no row left to go to. Update
        // must report this, since a statement that matches no row is no error to the engine.
        groups.Delete();
        EXPECT_THROW(groups.Update(), CDBException);
        EXPECT_EQ(sample.Scalar("SELECT count(*) FROM Grupo WHERE nombre = 'Cambiado'"), 0);
    }
    // After all the refusals above an ordinary append still has to work on the same set, which
    // shows that none of them left it half changed.
    set.AddNew();
    set.m_nombre = "g";
    set.Update();
    set.MoveLast();
    EXPECT_EQ(set.m_nombre, "g");
}

TEST(Recordset, RefusedValueKeepsTheSetAndTheStore)
{
    TempDictionary dict(TempDictionary::Sample);
    CGroupSet set;
    set.m_strFilter = "nro_grupo = 1";
    set.Open();
    set.Edit();
    // The column takes at most 255 characters, so 300 is well past the limit. The image name below
    // uses 256, the first length that is refused.
    set.m_nombre = QString(300, u'x');
    try {
        set.Update();
        ADD_FAILURE() << "a 300-character name was accepted";
    } catch (const CDBException& e) {
        EXPECT_TRUE(e.m_strDescription.contains("CHECK constraint failed")) << e.what();
        // The user is told why, not only that.
        EXPECT_TRUE(e.m_strDescription.startsWith("El diccionario no acepta nombres de más de 255 caracteres.\n"))
            << e.what();
    }
    // The refused name is still in the member at this point. CancelUpdate ends the change and puts
    // back the value of the current row.
    set.CancelUpdate();
    EXPECT_EQ(set.m_nombre, "Figuras geométricas");
    EXPECT_EQ(dict.Scalar("SELECT nombre FROM Grupo WHERE nro_grupo = 1"), "Figuras geométricas");

    // The image's name is read from the store beforehand, so the last check compares with whatever
    // the sample holds.
    const QString image = dict.Scalar("SELECT nombre FROM Imagen WHERE nro_imagen = 1").toString();
    CImageSet images;
    images.m_strFilter = "nro_imagen = 1";
    images.Open();
    images.Edit();
    images.m_nombre = QString(256, u'y');
    try {
        images.Update();
        ADD_FAILURE() << "a 256-character image name was accepted";
    } catch (const CDBException& e) {
        EXPECT_TRUE(e.m_strDescription.startsWith("El diccionario no acepta nombres de más de 255 caracteres.\n"))
            << e.what();
    }
    images.CancelUpdate();
    EXPECT_EQ(dict.Scalar("SELECT nombre FROM Imagen WHERE nro_imagen = 1"), image);
}

// Rules a dictionary made by hand may add to its tables: the user is told the value was
// refused, with the rule's own text, and nothing is written.
TEST(Recordset, AValueARuleOfTheStoreRefusesIsToldAsRefused)
{
    const struct {
        const char* what;
        const char* rule;
        const char* engine;
    } cases[] = {
        {"a trigger of its own", "CREATE TRIGGER reservado BEFORE UPDATE ON Grupo WHEN NEW.nombre = 'Prohibido' "
                                 "BEGIN SELECT RAISE(ABORT, 'nombre reservado'); END",
         "nombre reservado"},
        {"a trigger writing a word into the key", "CREATE TRIGGER tipo AFTER UPDATE ON Grupo BEGIN "
                          "UPDATE Grupo SET nro_grupo = 'uno' WHERE nro_grupo = NEW.nro_grupo; END",
         "datatype mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDictionary dict(TempDictionary::Sample);
        ASSERT_TRUE(dict.Exec(QString::fromUtf8(c.rule)));
        // The whole table is kept for comparison, because the second trigger touches the key as
        // well as the name.
        const QList<QVariantList> before = dict.Rows("SELECT * FROM Grupo ORDER BY nro_grupo");
        CGroupSet set;
        set.m_strFilter = "nro_grupo = 1";
        set.Open();
        set.Edit();
        set.m_nombre = "Prohibido";
        try {
            set.Update();
            ADD_FAILURE() << "written";
        } catch (const CDBException& e) {
            // The first line tells the user that the value was refused, and the engine's own text
            // follows in brackets on the second.
            EXPECT_EQ(e.m_strDescription, QStringLiteral("El diccionario no acepta el valor.\n(%1)").arg(c.engine));
        }
        set.CancelUpdate();
        set.Close();
        // In the second case the name had already been changed when the trigger failed. The engine
        // undoes the whole statement, so the row must be as it was before.
        EXPECT_EQ(dict.Rows("SELECT * FROM Grupo ORDER BY nro_grupo"), before);
    }
}

// One way of spoiling a fresh copy of the sample, and the texts that Open must then report. Both
// texts are matched as parts of the message, and the explanation has to stand in its first line.
struct BadFileCase {
    const char* what;
    std::function<void(TempDictionary&)> spoil;
    const char* description; // the engine's own text
    const char* explanation; // what the user reads first
};

// Every page after the first 2000 bytes overwritten: the header still says "database".
void Damage(TempDictionary& d)
{
    QFile f(d.Path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // The file must be clearly longer than the part that is kept, or there would be little to
    // overwrite. A failed assertion here leaves only this function, not the test that called it.
    ASSERT_GT(bytes.size(), 4096);
    // Exactly as many bytes are put in as are taken out, so the file keeps its length. The intact
    // start makes the engine accept the file as a database and fail only when it reads the pages
    // behind it.
    bytes.replace(2000, bytes.size() - 2000, QByteArray(bytes.size() - 2000, char(0x55)));
    d.Overwrite(bytes);
}

TEST(Recordset, BadFilesRaiseTheEnginesDescription)
{
    const std::vector<BadFileCase> cases{
        {"missing file", [](TempDictionary& d) { d.Remove(); }, "unable to open database file",
         "No se puede abrir el diccionario"},
        {"not a database", [](TempDictionary& d) { d.Overwrite(QByteArray(4096, 'z')); }, "file is not a database",
         "no es un diccionario"},
        {"damaged database", Damage, "database disk image is malformed", "está dañado"},
        {"empty file", [](TempDictionary& d) { d.Overwrite(QByteArray()); }, "no such table: Grupo",
         "le falta una tabla o una columna"},
        {"missing table", [](TempDictionary& d) { d.Exec("DROP TABLE Grupo"); }, "no such table: Grupo",
         "le falta una tabla o una columna"},
        {"missing column", [](TempDictionary& d) {
             d.Exec("ALTER TABLE Grupo RENAME COLUMN nombre TO name");
         }, "no such column", "le falta una tabla o una columna"},
    };
    for (const BadFileCase& c : cases) {
        TempDictionary dict(TempDictionary::Sample);
        c.spoil(dict);
        // Existence and size are taken after the spoiling and before Open, so any difference found
        // later is the work of Open. For the missing file the size is 0 both times.
        const bool existed = QFile::exists(dict.Path());
        const qint64 size = QFileInfo(dict.Path()).size();
        CGroupSet set;
        try {
            set.Open();
            ADD_FAILURE() << c.what << ": opened";
        } catch (const CDBException& e) {
            EXPECT_TRUE(e.m_strDescription.contains(c.description)) << c.what << ": " << e.what();
            // The Spanish explanation comes first and names the file the user has to look at.
            EXPECT_TRUE(e.m_strDescription.section(u'\n', 0, 0).contains(QString::fromUtf8(c.explanation)))
                << c.what << ": " << e.what();
            // The message shows the path with the separators of the platform, so the expected path
            // is converted in the same way.
            EXPECT_TRUE(e.m_strDescription.contains(QDir::toNativeSeparators(dict.Path()))) << c.what << ": " << e.what();
        }
        EXPECT_FALSE(set.IsOpen()) << c.what;
        // SQLite by default creates a missing file when it connects. An empty file left behind
        // would turn the next report from a missing dictionary into a missing table.
        EXPECT_EQ(QFile::exists(dict.Path()), existed) << c.what << ": the file was created or removed";
        EXPECT_EQ(QFileInfo(dict.Path()).size(), size) << c.what << ": the file was written";
    }
}

TEST(Recordset, LockedFileWaitsBoundedThenReports)
{
    TempDictionary dict(TempDictionary::Sample);
    // The timeout is one setting for all recordsets, so the old value is kept and put back at the
    // end for the tests that follow.
    const int previous = CRecordset::GetBusyTimeout();
    CRecordset::SetBusyTimeout(100);
    {
        // The connection and its query live in a block of their own. Qt wants no object using a
        // connection to be left when removeDatabase is called after the block.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
        other.setDatabaseName(dict.Path());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        // An exclusive transaction keeps out readers as well as writers, so even the plain reading
        // that Open does has to wait for it.
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));

        CGroupSet set;
        try {
            set.Open();
            ADD_FAILURE() << "opened a file under another's exclusive lock";
        } catch (const CDBException& e) {
            EXPECT_TRUE(e.m_strDescription.contains("database is locked")) << e.what();
            EXPECT_TRUE(e.m_strDescription.startsWith(
                QStringLiteral("El diccionario %1 está bloqueado por otro programa.").arg(QDir::toNativeSeparators(dict.Path()))))
                << e.what();
        }
        ASSERT_TRUE(lock.exec("ROLLBACK"));
        // The same set is used again after its refused Open, so the failure must not have left
        // anything behind that blocks a later try.
        set.Open();
        EXPECT_FALSE(set.IsEOF()) << "the lock is gone: the next Open works";
        lock.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase("locker");
    CRecordset::SetBusyTimeout(previous);
}

TEST(Recordset, ConnectionIsRetriedUntilTheFileExistsThenKept)
{
    TempDictionary dict(TempDictionary::Sample);
    const QString saved = dict.Folder() + "/saved.mdb";
    // The file is moved aside before the set is opened for the first time, so the set has no
    // connection yet to fall back on.
    ASSERT_TRUE(QFile::rename(dict.Path(), saved));
    CGroupSet set;
    EXPECT_THROW(set.Open(), CDBException);
    // The second failure shows that the attempt is really repeated and still reported, and that
    // the first one did not leave the set half open.
    EXPECT_THROW(set.Open(), CDBException);
    ASSERT_TRUE(QFile::copy(saved, dict.Path()));
    set.Open();
    EXPECT_TRUE(set.IsOpen());
    set.Close();
    // The connection lives as long as the object: the file's going does not end it.
    ASSERT_TRUE(QFile::remove(dict.Path()));
    set.Open();
    EXPECT_EQ(set.m_nombre, "Figuras geométricas");
}

TEST(Recordset, SeveralConnectionsToOneFile)
{
    TempDictionary dict(TempDictionary::Sample);
    // Every set works over its own connection. The appends below succeed only if the other open
    // sets hold no lock on the file while they stand on a row.
    CGroupSet groups;
    CImageSet imagesA;
    CImageSet imagesB;
    CBezierSet curves;
    curves.m_strFilter = "nro_imagen = 1";
    groups.Open();
    imagesA.Open();
    imagesB.Open();
    curves.Open();
    imagesA.AddNew();
    imagesA.m_nombre = "Figura";
    imagesA.m_nro_grupo = 1;
    imagesA.Update();
    imagesA.MoveLast();
    const int key = imagesA.m_nro_imagen;
    // The filter limits what the query reads and not what may be appended, so this set for image 1
    // takes a curve of the new image.
    curves.AddNew();
    curves.m_nro_imagen = key;
    curves.m_nro_curva = 0;
    curves.Update();
    // imagesB ran its query before the new image existed. Requery reads the rows again and brings
    // in what was written through the other connection.
    imagesB.Requery();
    imagesB.MoveLast();
    EXPECT_EQ(imagesB.m_nro_imagen, key);
    EXPECT_EQ(imagesB.m_nombre, "Figura");
    EXPECT_EQ(dict.Scalar("SELECT count(*) FROM Curvas WHERE nro_imagen = ?", {key}), 1);
}

TEST(Recordset, TransactionIsKeptOrUndoneAsAWhole)
{
    // Both outcomes start from a fresh sample, since the committed round really changes the file.
    for (const bool commit : {false, true}) {
        TempDictionary dict(TempDictionary::Sample);
        const int rows = dict.Scalar("SELECT count(*) FROM Curvas WHERE nro_imagen = 1").toInt();
        ASSERT_GT(rows, 0);
        CBezierSet set;
        set.m_strFilter = "nro_imagen = 1";
        set.Open();
        // The deletions and the append belong together: a failure between them would otherwise
        // leave the image without its figure.
        set.BeginTrans();
        while (!set.IsEOF()) {
            set.Delete();
            set.MoveNext();
        }
        set.AddNew();
        set.m_nro_imagen = 1;
        set.m_nro_curva = 0;
        set.Update();
        if (commit)
            set.CommitTrans();
        else
            set.Rollback();
        // After a rollback the rows the set knows as deleted are back in the store, and its
        // appended row is gone. The set has to be read again before it is walked.
        set.Requery();
        int seen = 0;
        for (; !set.IsEOF(); set.MoveNext())
            ++seen;
        EXPECT_EQ(seen, commit ? 1 : rows) << (commit ? "commit" : "rollback");
        // The count is taken through the dictionary helper as well, so the outcome is checked in
        // the file and not only as the set sees it.
        EXPECT_EQ(dict.Scalar("SELECT count(*) FROM Curvas WHERE nro_imagen = 1").toInt(), commit ? 1 : rows);
    }
}

TEST(Recordset, ADamagedFileMendedLaterIsUsedAtTheNextOpen)
{
    TempDictionary dict(TempDictionary::Sample);
    QFile original(dict.Path());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The good content is kept in memory, so the very same file can be put back in its place
    // later.
    const QByteArray good = original.readAll();
    original.close();
    dict.Overwrite(QByteArray(4096, 'z'));
    CGroupSet set;
    EXPECT_THROW(set.Open(), CDBException);
    dict.Overwrite(good);
    // The set that failed is opened again after the file is mended. A connection kept from the
    // failed attempt, with what it had read, must not stand in the way.
    set.Open();
    EXPECT_EQ(set.m_nombre, "Figuras geométricas");
}

// The sample dictionary's figures: K records numbered 0 to K-1, inside the figure window's
// default client area, and every image with a figure.
TEST(SampleDictionary, FiguresAreWholeAndFitTheWindow)
{
    TempDictionary dict(TempDictionary::Sample);
    const QList<QVariantList> images = dict.Rows("SELECT nro_imagen, nombre FROM Imagen ORDER BY nro_imagen");
    ASSERT_EQ(images.size(), 9);
    for (const QVariantList& image : images) {
        CBezierSet set;
        set.m_strFilter = QStringLiteral("nro_imagen = %1").arg(image[0].toInt());
        set.m_strSort = "nro_curva";
        set.Open();
        int expected = 0;
        // The counter moves together with the set, so a gap or a repeated number shows at once:
        // after 0, 1, 3 the third record is compared with 2 and fails.
        for (; !set.IsEOF(); set.MoveNext(), ++expected) {
            EXPECT_EQ(set.m_nro_curva, expected) << image[1].toString().toStdString();
            for (const int x : {set.m_X1, set.m_X2, set.m_X3})
                EXPECT_TRUE(x >= 0 && x < 480) << image[1].toString().toStdString() << " x " << x;
            for (const int y : {set.m_Y1, set.m_Y2, set.m_Y3})
                EXPECT_TRUE(y >= 0 && y < 350) << image[1].toString().toStdString() << " y " << y;
        }
        // After the loop the counter holds the number of records. An image without a figure would
        // leave it at 0 and pass the loop without a single check.
        EXPECT_GE(expected, 3) << image[1].toString().toStdString();
    }
}

// A stored number that does not fit its 32-bit member would be read by its low bits: a key of
// 4294967297 would become 1, and deleting or renaming that row would change row 1 instead.
TEST(Recordset, StoredNumbersTooWideForTheirMembersAreRefused)
{
    // The value is the text expected in the message, which can differ from how the statement
    // writes it: 1e10 appears as 10000000000, but -1e300 as -1e+300. The range defaults to 32
    // bits, and only the curve number cases replace it.
    struct Case {
        const char* what;
        const char* arrange;
        const char* table; // which recordset opens
        const char* column;
        const char* value;
        const char* range = "32 bits (de -2147483648 a 2147483647)";
    };
    // Tables made by other tools: no check on the curve number, no kind for a key's column.
    const char* const wideCurves = "DROP TABLE Curvas; CREATE TABLE Curvas (nro_imagen INTEGER, nro_curva INTEGER, "
                                   "X1 INTEGER, X2 INTEGER, X3 INTEGER, Y1 INTEGER, Y2 INTEGER, Y3 INTEGER)";
    // The key column has no type here, so a text of digits stays a text. In a column declared
    // INTEGER the engine would turn it into a number and the case would not be tested.
    const char* const plainKeys = "DROP TABLE Grupo; CREATE TABLE Grupo (nro_grupo, nombre TEXT)";
    const Case cases[] = {
        {"a group key past 32 bits", "INSERT INTO Grupo (nro_grupo, nombre) VALUES (4294967297, 'Grande')", "Grupo",
         "nro_grupo", "4294967297"},
        {"an image key below 32 bits", "INSERT INTO Imagen (nro_imagen, nombre, nro_grupo) VALUES (-2147483649, 'x', 1)",
         "Imagen", "nro_imagen", "-2147483649"},
        {"an image's group one past the top", "UPDATE Imagen SET nro_grupo = 2147483648 WHERE nro_imagen = 1", "Imagen",
         "nro_grupo", "2147483648"},
        {"a coordinate stored as a wide real", "UPDATE Curvas SET X2 = 1e10 WHERE nro_imagen = 1", "Curvas", "X2",
         "10000000000"},
        {"a coordinate past any 64-bit number", "UPDATE Curvas SET Y3 = -1e300 WHERE nro_imagen = 1", "Curvas", "Y3",
         "-1e+300"},
        {"a curve number one past 16 bits", "INSERT INTO Curvas (nro_imagen, nro_curva) VALUES (1, 32768)", "Curvas",
         "nro_curva", "32768", "16 bits (de -32768 a 32767)"},
        {"a curve number below 16 bits", "INSERT INTO Curvas (nro_imagen, nro_curva) VALUES (1, -32769)", "Curvas",
         "nro_curva", "-32769", "16 bits (de -32768 a 32767)"},
        {"a group key as a text of too many digits", "INSERT INTO Grupo VALUES ('4294967297', 'Grande')", "Grupo",
         "nro_grupo", "\"4294967297\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDictionary dict(TempDictionary::Sample);
        // The table is replaced only where the ordinary one would not keep the value as wanted:
        // for curve numbers beyond 16 bits and for a key stored as text, known by the quote its
        // expected value begins with.
        const QString spoil = QByteArray(c.column) == "nro_curva" ? QString::fromUtf8(wideCurves)
                              : QByteArray(c.value).startsWith('"') ? QString::fromUtf8(plainKeys)
                                                                    : QString();
        // The statements are run one at a time. With nothing to replace the text is empty, and
        // skipping empty parts means that no statement is run at all.
        for (const QString& sql : spoil.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            ASSERT_TRUE(dict.Exec(sql));
        }
        ASSERT_TRUE(dict.Exec(QString::fromUtf8(c.arrange)));
        // One arg call with all the texts fills every placeholder in a single pass, so a percent
        // sign and digit inside the path would not be taken for a placeholder.
        ExpectOpenRefused(c.table,
            QStringLiteral("El diccionario %1 tiene en la columna %2 de la tabla %3 el valor %4, fuera de rango "
                           "para un número entero de %5.")
                .arg(QDir::toNativeSeparators(dict.Path()), QString::fromUtf8(c.column), QString::fromUtf8(c.table),
                     QString::fromUtf8(c.value), QString::fromUtf8(c.range)));
    }

    // The ends of the range are read as they are.
    TempDictionary dict(TempDictionary::Empty);
    // Both keys still fit the member, so a range check that is off by one at either end would
    // refuse this file.
    ASSERT_TRUE(dict.Exec("INSERT INTO Grupo (nro_grupo, nombre) VALUES (-2147483648, 'abajo'), (2147483647, 'arriba')"));
    CGroupSet set;
    set.m_strSort = "nro_grupo";
    set.Open();
    EXPECT_EQ(set.m_nro_grupo, std::numeric_limits<qint32>::min());
    set.MoveNext();
    EXPECT_EQ(set.m_nro_grupo, std::numeric_limits<qint32>::max());
    set.Close();
    {
        // The ordinary table is used here, so the full 16-bit range has to pass both the table's
        // own rule and the reading.
        ASSERT_TRUE(dict.Exec("INSERT INTO Curvas (nro_imagen, nro_curva) VALUES (1, 32767), (1, -32768)"));
        CBezierSet curves;
        curves.m_strSort = "nro_curva";
        curves.Open();
        EXPECT_EQ(curves.m_nro_curva, std::numeric_limits<qint16>::min());
        curves.MoveNext();
        EXPECT_EQ(curves.m_nro_curva, std::numeric_limits<qint16>::max());
    }

    // The store numbers the next row past the top: its key cannot be read back, and the set
    // does not take it in by its low bits.
    set.Open();
    set.AddNew();
    set.m_nombre = "nuevo";
    EXPECT_THROW(set.Update(), CDBException);
    // The store would give 2147483648, one more than the member can hold. MoveLast must still find
    // the row read before, not a new one whose key has wrapped round to a negative number.
    set.MoveLast();
    EXPECT_EQ(set.m_nombre, "arriba");
    EXPECT_EQ(set.m_nro_grupo, std::numeric_limits<qint32>::max());
}

// Tables made by other tools hold any kind of value in an integer column. Read by rounding or
// as 0, a key of 1.5 would name row 2 and a key 'dos' row 0: renaming, deleting or saving the
// figure of that item would change another row.
TEST(Recordset, StoredValuesThatAreNoWholeNumberAreRefused)
{
    // The value is written as the refusal shows it: numbers plain, texts in double quotes, so that
    // an empty one can still be seen, and bytes in the form x'0102'.
    struct Case {
        const char* what;
        const char* arrange;
        const char* table; // which recordset opens
        const char* column;
        const char* value; // as the refusal shows it
    };
    // The key column is declared without being a primary key. An INTEGER PRIMARY KEY would refuse
    // 1.5 or a word already at the insert, while a plain INTEGER column keeps what it cannot turn
    // into a whole number.
    const char* const plainKeys = "DROP TABLE Grupo; CREATE TABLE Grupo (nro_grupo INTEGER, nombre TEXT)";
    const Case cases[] = {
        {"a group key with a fraction", "INSERT INTO Grupo VALUES (1.5, 'Medio')", "Grupo", "nro_grupo", "1.5"},
        {"a group key that is a word", "INSERT INTO Grupo VALUES ('dos', 'Dos')", "Grupo", "nro_grupo", "\"dos\""},
        {"a group key that is an empty text", "INSERT INTO Grupo VALUES ('', 'Vacío')", "Grupo", "nro_grupo", "\"\""},
        {"a group key that is bytes", "INSERT INTO Grupo VALUES (x'0102', 'Bytes')", "Grupo", "nro_grupo", "x'0102'"},
        {"an image's group with a fraction", "UPDATE Imagen SET nro_grupo = 1.5 WHERE nro_imagen = 7", "Imagen",
         "nro_grupo", "1.5"},
        {"an image's group that is a word", "UPDATE Imagen SET nro_grupo = 'uno' WHERE nro_imagen = 7", "Imagen",
         "nro_grupo", "\"uno\""},
        {"a curve's image with a fraction", "UPDATE Curvas SET nro_imagen = 0.25 WHERE rowid = 1", "Curvas",
         "nro_imagen", "0.25"},
        {"a coordinate with a fraction", "UPDATE Curvas SET X1 = 130.5 WHERE rowid = 1", "Curvas", "X1", "130.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDictionary dict(TempDictionary::Sample);
        // Only the group cases need another table. The columns used in Imagen and Curvas accept
        // such values in the sample as it is.
        if (QByteArray(c.table) == "Grupo") {
            for (const QString& sql : QString::fromUtf8(plainKeys).split(QStringLiteral("; "))) {
                ASSERT_TRUE(dict.Exec(sql));
            }
        }
        ASSERT_TRUE(dict.Exec(QString::fromUtf8(c.arrange)));
        ExpectOpenRefused(c.table,
            QStringLiteral("El diccionario %1 tiene en la columna %2 de la tabla %3 el valor %4, que no es un "
                           "número entero.")
                .arg(QDir::toNativeSeparators(dict.Path()), QString::fromUtf8(c.column), QString::fromUtf8(c.table),
                     QString::fromUtf8(c.value)));
    }

    // Whole numbers stored as reals or as texts of digits are those numbers; an empty value
    // is left to the caller, which can ask for it.
    TempDictionary dict(TempDictionary::Empty);
    ASSERT_TRUE(dict.Exec("DROP TABLE Grupo"));
    ASSERT_TRUE(dict.Exec("CREATE TABLE Grupo (nro_grupo, nombre TEXT)")); // keeps each value's own kind
    ASSERT_TRUE(dict.Exec("INSERT INTO Grupo VALUES ('-12', 'texto'), (3.0, 'real'), (NULL, 'nada'), "
                          "(-2147483648.0, 'real abajo'), (2147483647.0, 'real arriba')"));
    CGroupSet set;
    set.Open();
    QList<QVariantList> seen;
    while (!set.IsEOF()) {
        // The NULL key is read as 0, the same as a stored 0 would be, so a caller who needs to
        // know must ask IsFieldNull. That answer is collected along with the number.
        seen << QVariantList{set.m_nro_grupo, set.IsFieldNull(&set.m_nro_grupo), set.m_nombre};
        set.MoveNext();
    }
    // Besides the text and the simple real, the two ends of the 32-bit range are given as reals.
    // They are exact in a double and must not be refused or rounded.
    EXPECT_EQ(seen, (QList<QVariantList>{{-12, false, "texto"}, {3, false, "real"}, {0, true, "nada"},
                                         {std::numeric_limits<qint32>::min(), false, "real abajo"},
                                         {std::numeric_limits<qint32>::max(), false, "real arriba"}}));
}

// A text too long to read in a message box is cut short in the refusal.
TEST(Recordset, ARefusedLongTextIsShownCutShort)
{
    TempDictionary dict(TempDictionary::Sample);
    // The text goes in as a bound value, so the statement itself stays short.
    ASSERT_TRUE(dict.Exec("UPDATE Imagen SET nro_grupo = ? WHERE nro_imagen = 7", {QString(100000, u'z')}));
    CImageSet set;
    try {
        set.Open();
        ADD_FAILURE() << "opened";
    } catch (const CDBException& e) {
        // The limit is for the whole message, with the path and the names of column and table in
        // it, and not only for the value.
        EXPECT_LT(e.m_strDescription.size(), 400) << e.what();
        // Sixty characters of it, the opening quote one of them.
        EXPECT_TRUE(e.m_strDescription.contains(QStringLiteral("el valor \"") + QString(59, u'z') + QChar(0x2026)
                                                + QStringLiteral("\", que no es")))
            << e.what();
    }
}

// The dictionary's folder is named freely: its path stands whole in the refusal of a number
// too wide, whatever placeholders or signs it holds.
TEST(Recordset, ARefusalNamesAFolderWithPlaceholdersWhole)
{
    TempDictionary dict(TempDictionary::Sample);
    // The key is spoiled before the file is copied, so the copy in the specially named folder
    // holds the number that is refused.
    ASSERT_TRUE(dict.Exec("UPDATE Grupo SET nro_grupo = 4294967297 WHERE nro_grupo = 1"));
    QTemporaryDir base;
    // The name holds %1 and %2, the marks that QString::arg replaces. If the message were filled
    // in one step after another, a later value would be put into the path.
    const QString folder = base.filePath(QString::fromUtf8("dicc %1 %2 ñ & 100%"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/ZOLV.mdb");
    ASSERT_TRUE(QFile::copy(dict.Path(), path));
    // The dictionary path is a setting of the whole program. It is saved here and put back at the
    // end, so the tests that follow do not look in this folder.
    const QString previous = AfxGetDictionaryPath();
    AfxSetDictionaryPath(path);
    // The expected text is joined from pieces and not built with arg, so the path cannot be
    // altered on this side of the comparison either.
    ExpectOpenRefused("Grupo", QStringLiteral("El diccionario ") + QDir::toNativeSeparators(path)
            + QStringLiteral(" tiene en la columna nro_grupo de la tabla Grupo el valor 4294967297, fuera de rango "
                             "para un número entero de 32 bits (de -2147483648 a 2147483647)."));
    AfxSetDictionaryPath(previous);
}

// The statements a set runs again and again stay prepared between calls: between them they
// must hold no lock on the file, and one that failed must not spoil the next call.
TEST(Recordset, StatementsRunAgainHoldNoLockAndRecoverFromAFailure)
{
    TempDictionary dict(TempDictionary::Sample);
    const int previous = CRecordset::GetBusyTimeout();
    // With no waiting time, a lock left over by either side makes the other fail at once. With a
    // longer time a short-lived lock could pass unnoticed.
    CRecordset::SetBusyTimeout(0);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "writer");
        other.setDatabaseName(dict.Path());
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("PRAGMA busy_timeout = 0"));

        CGroupSet set;
        set.m_strFilter = "nro_grupo = 1";
        // The first round prepares the statements and the later ones run them again, so a
        // statement that was not reset properly shows from the second round on.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            set.Open();
            set.AddNew(); // append, read back
            set.m_nombre = QStringLiteral("Nuevo %1").arg(round);
            set.Update();
            set.MoveFirst(); // change, read back
            set.Edit();
            set.m_nombre = QStringLiteral("Primero %1").arg(round);
            set.Update();
            // The filter covers only group 1, but the appended row still counts as the last one.
            // Delete therefore removes the new group and leaves group 1 in place.
            set.MoveLast(); // delete
            set.Delete();
            // Another program writes at once, the set still open.
            EXPECT_TRUE(q.exec("BEGIN EXCLUSIVE")) << q.lastError().text().toStdString();
            // The lock is given back at once, because the set goes on working with the file and
            // would not wait for it.
            EXPECT_TRUE(q.exec("ROLLBACK"));
            set.Close();
        }
        // The rounds count from 0, so the last name written is Primero 2. Each appended group was
        // deleted in its own round.
        EXPECT_EQ(dict.Scalar("SELECT nombre FROM Grupo WHERE nro_grupo = 1"), "Primero 2");
        EXPECT_EQ(dict.Scalar("SELECT count(*) FROM Grupo WHERE nombre LIKE 'Nuevo%'").toInt(), 0);

        // Refused once, the same change goes through when the value is fit.
        set.Open();
        // Refused and accepted lengths take turns: 300 fails, 20 passes, 256 fails, 12 passes.
        // Each good value thus runs right after a failure of the same statement.
        for (const int length : {300, 20, 256, 12}) {
            SCOPED_TRACE(length);
            set.Edit();
            set.m_nombre = QString(length, u'z');
            if (length > 255) {
                EXPECT_THROW(set.Update(), CDBException);
                // The refused change is still pending after the exception. It is dropped here, so
                // the next round begins with a clean Edit.
                set.CancelUpdate();
            } else {
                EXPECT_NO_THROW(set.Update());
                EXPECT_EQ(dict.Scalar("SELECT nombre FROM Grupo WHERE nro_grupo = 1"), QString(length, u'z'));
            }
        }
        set.Close();
        // The set is closed but still exists, and so does its connection. The last statements, a
        // refused one among them, must not have left a lock behind.
        EXPECT_TRUE(q.exec("BEGIN EXCLUSIVE")) << q.lastError().text().toStdString();
        EXPECT_TRUE(q.exec("ROLLBACK"));
        // The query is finished before the connection is closed, and both are gone with the block
        // before the connection's name is removed.
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase("writer");
    CRecordset::SetBusyTimeout(previous);
}
