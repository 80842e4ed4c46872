// A dictionary made by another tool with the right tables and columns but keys that the store
// does not number (plain integer columns): a new row would have no key, and every later change
// through the tree would miss it or hit another row.
#include "EditingSupport.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace {

// Builds the file through Qt's SQLite driver. It returns void because gtest's ASSERT macros leave
// the function with a plain return.
void MakeUnnumbered(const QString& path)
{
    const QString name = QStringLiteral("hand-made");
    {
        // The inner block ends the life of db and of every query before removeDatabase is called;
        // Qt warns that a connection is still in use if one of them is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        // SQLite numbers a column by itself only when it is declared INTEGER PRIMARY KEY. In these
        // plain columns an insert that names no key stores NULL.
        for (const char* sql : {
                 "CREATE TABLE Grupo (nro_grupo INTEGER, nombre TEXT)",
                 "CREATE TABLE Imagen (nro_imagen INTEGER, nombre TEXT, icono TEXT, nro_grupo INTEGER)",
                 "CREATE TABLE Curvas (nro_imagen INTEGER, nro_curva SMALLINT, X1 INTEGER, X2 INTEGER, X3 INTEGER, "
                 "Y1 INTEGER, Y2 INTEGER, Y3 INTEGER)",
                 "INSERT INTO Grupo VALUES (1, 'Frutas')",
                 "INSERT INTO Imagen VALUES (1, 'Pera', NULL, 1)",
             }) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Gives each row of groups and images as one line in the order of insertion; the image becomes
// "I|1|Pera|null|1".
QStringList Stored(const QString& path)
{
    QStringList rows;
    for (const char* sql : {"SELECT 'G', * FROM Grupo ORDER BY rowid", "SELECT 'I', * FROM Imagen ORDER BY rowid"})
        for (const QVariantList& row : TempDictionary::RowsAt(path, QString::fromLatin1(sql))) {
            QStringList fields;
            for (const QVariant& v : row)
                fields << (v.isNull() ? QStringLiteral("null") : v.toString());
            rows << fields.join(u'|');
        }
    return rows;
}

} // namespace

// Tries both kinds of new row, expects a refusal that names the column, and then checks that a
// renaming still works and is the only change in the file.
TEST(HandMadeDictionary, RowsTheStoreDoesNotNumberAreNotAddedAndTheUserIsToldWhy)
{
    QTemporaryDir folder;
    // AppFixture is handed only the folder, so the file must have the name the program looks for
    // there.
    const QString path = folder.filePath(QStringLiteral("ZOLV.mdb"));
    MakeUnnumbered(path);
    // Read before the program starts, so that anything written at the start would show up as a
    // difference too.
    const QStringList before = Stored(path);
    AppFixture app(folder.path());
    ASSERT_TRUE(app.Start());
    app.MainFrame()->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
    BarDriver bar(app.MainFrame());
    // What it holds is shown as usual.
    EXPECT_EQ(app.Messages().Count(), 0) << app.Messages().Texts().join(u'|').toStdString();
    QTreeWidgetItem* fruit = bar.Group(QStringLiteral("Frutas"));
    ASSERT_NE(fruit, nullptr);
    ASSERT_EQ(fruit->childCount(), 1);

    const QString file = QDir::toNativeSeparators(path);
    bar.NewGroup();
    ASSERT_EQ(app.Messages().Count(), 1);
    EXPECT_EQ(app.Messages().Last().text,
              QStringLiteral("El diccionario %1 no numera las filas nuevas: la columna nro_grupo de la tabla Grupo no "
                             "es un contador automático.")
                  .arg(file));
    EXPECT_EQ(bar.Tree()->topLevelItemCount(), 1);
    // The refusal comes before any row is shown, so there is no label to edit.
    EXPECT_FALSE(bar.Editor());

    // An image needs a group to go into, so one is selected; otherwise the missing key would not
    // be the reason tested.
    bar.Select(fruit);
    bar.AddImage();
    ASSERT_EQ(app.Messages().Count(), 2);
    EXPECT_EQ(app.Messages().Last().text,
              QStringLiteral("El diccionario %1 no numera las filas nuevas: la columna nro_imagen de la tabla Imagen "
                             "no es un contador automático.")
                  .arg(file));
    EXPECT_EQ(fruit->childCount(), 1);
    EXPECT_TRUE(bar.FigureWindows().isEmpty());
    EXPECT_EQ(app.MainFrame()->GetFigureWindowCount(), 0);

    // Rows that have their keys are still renamed.
    app.Messages().Clear();
    bar.ClickToEdit(fruit->child(0));
    bar.Type(QStringLiteral("Manzana"));
    EXPECT_EQ(app.Messages().Count(), 0) << app.Messages().Texts().join(u'|').toStdString();
    // The program is stopped first so that the file is read after its last write. The driver
    // outlives this, but its destructor touches only the application's style hints.
    app.Stop();
    QStringList expected = before;
    // The separators make the replacement match the whole field: "I|1|Pera|null|1" becomes
    // "I|1|Manzana|null|1".
    expected.replaceInStrings(QStringLiteral("|Pera|"), QStringLiteral("|Manzana|"));
    EXPECT_EQ(Stored(path), expected);
}
