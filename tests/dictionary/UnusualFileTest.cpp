// Dictionary files as users bring them: damaged, foreign, made by other tools. The program
// starts, says what is wrong, and leaves the file as it found it while the user only looks.
#include "EditingSupport.h"

#include "support/BmpBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <map>

namespace {

// Every file in the folder with its bytes; a folder counts as a name without bytes.
std::map<QString, QByteArray> Contents(const QString& folder)
{
    std::map<QString, QByteArray> files;
    // Hidden entries and subfolders are listed too, so a journal or any other file left beside the
    // dictionary makes two snapshots differ even when the dictionary's own bytes are the same.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Keys are relative to the folder. The folder test comes first, so no folder is opened as
        // a file, and a file that cannot be opened still gets an entry: its disappearance would be
        // noticed.
        files[QDir(folder).relativeFilePath(path)] =
            QFileInfo(path).isDir() ? QByteArray("<carpeta>") : f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
    }
    return files;
}

// Selects every item and opens every image's figure, as a user looking around does.
void Browse(AppFixture& app)
{
    BarDriver bar(app.MainFrame());
    QTreeWidget* tree = bar.Tree();
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        bar.Select(group);
        for (int i = 0; i < group->childCount(); ++i) {
            // The windows opened earlier stay open, so the wait is for the count to grow past what
            // it was before this double click, not for a fixed number.
            const qsizetype before = bar.FigureWindows().size();
            bar.DoubleClick(group->child(i));
            // A window is expected even when its curves cannot be read; the test that drops the
            // Curvas table relies on that. A figure that does not open is reported by name and the
            // round goes on with the next one.
            EXPECT_TRUE(WaitFor([&] { return bar.FigureWindows().size() > before; }, 5000))
                << group->child(i)->text(0).toStdString();
        }
    }
}

// The tree as "group[image,image]" lines.
QStringList TreeText(CMainFrame* frame)
{
    // Groups and images keep the tree's order, so a comparison checks the order as well. A group
    // without images gives "name[]", and an empty tree gives an empty list, not a list with an
    // empty line.
    QStringList lines;
    QTreeWidget* tree = frame->GetImageBar()->GetTree();
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QStringList images;
        for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i)
            images << tree->topLevelItem(g)->child(i)->text(0);
        lines << tree->topLevelItem(g)->text(0) + u'[' + images.join(u',') + u']';
    }
    return lines;
}

// Tables another tool made with plain integer columns, which take any value.
void MakeHandMade(TempDictionary& dict, const QStringList& rows)
{
    // The sample dictionary has to go first, because CREATE TABLE fails on a table that exists. No
    // column is a primary key, unique or NOT NULL, which is what lets the rows hold fractions,
    // words, NULL and repeated keys.
    dict.Remove();
    QStringList statements{
        QStringLiteral("CREATE TABLE Grupo (nro_grupo INTEGER, nombre TEXT)"),
        QStringLiteral("CREATE TABLE Imagen (nro_imagen INTEGER, nombre TEXT, icono TEXT, nro_grupo INTEGER)"),
        QStringLiteral("CREATE TABLE Curvas (nro_imagen INTEGER, nro_curva INTEGER, X1 INTEGER, X2 INTEGER, "
                       "X3 INTEGER, Y1 INTEGER, Y2 INTEGER, Y3 INTEGER)")};
    TempDictionary::ExecAt(dict.Path(), statements + rows);
}

// The program started on the dictionary's folder, its window up as a user sees it.
bool StartShown(AppFixture& app)
{
    // The main window is touched only after a successful start. Callers assert on the result,
    // because everything after it needs the window.
    if (!app.Start())
        return false;
    app.MainFrame()->showMaximized();
    return QTest::qWaitForWindowExposed(app.MainFrame());
}

// A file that cannot be opened reads as empty. The cases that cut the dictionary pass this result
// to Overwrite: the argument is worked out before the call, so the old bytes are read before they
// are replaced.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(UnusualFile, WhatIsNoUsableDictionaryIsToldAndLeftAsItIs)
{
    // One way of spoiling the dictionary and the message it must lead to. The arrange function
    // gets a fresh sample dictionary and may cut it, overwrite it or remove it.
    struct Case {
        const char* what;
        std::function<void(TempDictionary&)> arrange;
        const char* explanation; // the first line, %1 the file
        const char* engine;      // the engine's text on the second line, empty when there is none
    };
    const char* const notADictionary = "El archivo %1 no es un diccionario.";
    const char* const damaged = "El diccionario %1 está dañado.";
    // Which explanation applies depends on how far the engine gets. Bytes without the SQLite
    // header are no database at all. A file cut at 1000 bytes still has its 100-byte header, so it
    // counts as a damaged one. An empty file is a valid database without tables to SQLite, so
    // there the first missing table is reported.
    const Case cases[] = {
        {"a short text", [](TempDictionary& d) { d.Overwrite("Grupo;Imagen\nFrutas;Pera\n"); }, notADictionary,
         "file is not a database"},
        {"a picture given the dictionary's name",
         [](TempDictionary& d) { d.Overwrite(GreyBmp8(40, 30, [](int r, int c) { return std::uint8_t(r * c); })); },
         notADictionary, "file is not a database"},
        {"random bytes",
         [](TempDictionary& d) {
             // The seed is fixed, so each run writes the same bytes and a failure can be repeated.
             // The unsigned product wraps at 32 bits, and the byte is taken from bit 16 up because
             // the low bits of such a generator repeat quickly. From seed 7 the first state is
             // 3429651764, shifted 52332, which leaves the byte 108.
             QByteArray bytes(20000, 0);
             quint32 seed = 7;
             for (char& c : bytes) {
                 seed = seed * 1103515245u + 12345u;
                 c = char(seed >> 16);
             }
             d.Overwrite(bytes);
         },
         notADictionary, "file is not a database"},
        {"an empty file", [](TempDictionary& d) { d.Overwrite(QByteArray()); },
         "Al diccionario %1 le falta una tabla o una columna.", "no such table: Grupo"},
        {"cut in the middle", [](TempDictionary& d) { d.Overwrite(FileBytes(d.Path()).left(14336)); }, damaged,
         "database disk image is malformed"},
        {"cut inside its first page", [](TempDictionary& d) { d.Overwrite(FileBytes(d.Path()).left(1000)); }, damaged,
         "database disk image is malformed"},
        {"a folder of that name",
         [](TempDictionary& d) {
             // The file must be removed before the folder can take its name. The snapshot then
             // holds the folder as an entry, so putting a file in its place would be seen.
             d.Remove();
             QDir().mkdir(d.Path());
         },
         "No se puede abrir el diccionario %1: el archivo no existe o no hay permiso para usarlo.",
         "unable to open database file"},
        // Read by rounding, 1.5 would be group 2: renaming it would rename "Dos".
        {"a group key with a fraction",
         [](TempDictionary& d) {
             // An INTEGER column that is not the primary key keeps 1.5 as a real number, since
             // making it an integer would lose the fraction.
             MakeHandMade(d, {"INSERT INTO Grupo VALUES (1.5, 'Medio'), (2, 'Dos')",
                              "INSERT INTO Imagen VALUES (3, 'Tres', NULL, 2)"});
         },
         "El diccionario %1 tiene en la columna nro_grupo de la tabla Grupo el valor 1.5, que no es un número entero.",
         ""},
        // Read as 0, it would be image 0: its figure would be opened and saved in its place.
        {"an image key that is a word",
         [](TempDictionary& d) {
             // The word stays text in the INTEGER column, as it does not look like a number. Image
             // 0 has a curve, so there is a real figure that a wrong reading would reach.
             MakeHandMade(d, {"INSERT INTO Grupo VALUES (1, 'Uno')",
                              "INSERT INTO Imagen VALUES ('cero', 'Palabra', NULL, 1), (0, 'Cero', NULL, 1)",
                              "INSERT INTO Curvas VALUES (0, 0, 1, 2, 3, 4, 5, 6)"});
         },
         "El diccionario %1 tiene en la columna nro_imagen de la tabla Imagen el valor \"cero\", que no es un número "
         "entero.",
         ""},
        // Read as 0, deleting it would delete "Cero".
        {"an image without a key",
         [](TempDictionary& d) {
             // A plain INTEGER column stores the NULL; an INTEGER PRIMARY KEY would have replaced
             // it with a new number. Having no key to show, the message tells the row by its name.
             MakeHandMade(d, {"INSERT INTO Grupo VALUES (1, 'Uno')",
                              "INSERT INTO Imagen VALUES (0, 'Cero', NULL, 1), (NULL, 'Sin clave', NULL, 1)"});
         },
         "El diccionario %1 tiene en la tabla Imagen una fila sin valor en la columna nro_imagen, que la identifica "
         "(nombre: \"Sin clave\").",
         ""},
        // Its images would be those of no group, which read as 0 too; a long name is cut short.
        {"a group without a key",
         [](TempDictionary& d) {
             // The printf gives a name of 500 letters, of which the message shows 60 and an
             // ellipsis. The image Suelta has no group either, but the one message expected is
             // about the row in Grupo.
             MakeHandMade(d, {"INSERT INTO Grupo VALUES (1, 'Uno'), (NULL, printf('%.500c', 'g'))",
                              "INSERT INTO Imagen VALUES (5, 'Suelta', NULL, NULL), (6, 'Seis', NULL, 1)"});
         },
         "El diccionario %1 tiene en la tabla Grupo una fila sin valor en la columna nro_grupo, que la identifica "
         "(nombre: \"gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\u2026\").",
         ""},
        // The cut starts past 60 characters: a name of 60 shows whole, one of 61 loses its last.
        {"a group without a key and a name of 60",
         [](TempDictionary& d) { MakeHandMade(d, {"INSERT INTO Grupo VALUES (NULL, printf('%.60c', 'h'))"}); },
         "El diccionario %1 tiene en la tabla Grupo una fila sin valor en la columna nro_grupo, que la identifica "
         "(nombre: \"hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh\").",
         ""},
        {"a group without a key and a name of 61",
         [](TempDictionary& d) { MakeHandMade(d, {"INSERT INTO Grupo VALUES (NULL, printf('%.60c', 'h') || 'i')"}); },
         "El diccionario %1 tiene en la tabla Grupo una fila sin valor en la columna nro_grupo, que la identifica "
         "(nombre: \"hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh\u2026\").",
         ""},
        // Renaming or deleting the second would reach the first.
        {"two images with one key",
         [](TempDictionary& d) {
             // The name told is that of the later row, the one that repeats the key. In the case
             // after this one another row stands between the two equal keys, so comparing a row
             // only with the one inserted before it would not find them.
             MakeHandMade(d, {"INSERT INTO Grupo VALUES (1, 'Uno')",
                              "INSERT INTO Imagen VALUES (3, 'Primera', NULL, 1), (3, 'Segunda', NULL, 1)"});
         },
         "El diccionario %1 tiene en la tabla Imagen más de una fila con el valor 3 en la columna nro_imagen, que "
         "identifica cada fila (nombre: \"Segunda\").",
         ""},
        {"two groups with one key",
         [](TempDictionary& d) { MakeHandMade(d, {"INSERT INTO Grupo VALUES (7, 'Uno'), (2, 'Dos'), (7, 'Otro')"}); },
         "El diccionario %1 tiene en la tabla Grupo más de una fila con el valor 7 en la columna nro_grupo, que "
         "identifica cada fila (nombre: \"Otro\").",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dictionary and a new program for each case, so no damage carries over to the next
        // one.
        TempDictionary dict(TempDictionary::Sample);
        c.arrange(dict);
        // Taken after the damage is done and before the program starts, so any difference found
        // later comes from the program's run.
        const auto before = Contents(dict.Folder());
        AppFixture app(dict.Folder());
        ASSERT_TRUE(StartShown(app));
        MessageBoxRecorder& messages = app.Messages();
        // Last() below needs a message to be there, hence the ASSERT. It ends the whole test, not
        // only this case.
        ASSERT_EQ(messages.Count(), 1) << messages.Texts().join(u'|').toStdString();
        QString expected = QString::fromUtf8(c.explanation).arg(QDir::toNativeSeparators(dict.Path()));
        // An empty engine text means no second line at all. The line is filled in on its own
        // before it is added, so a "%1" inside the path could not be taken for its placeholder.
        if (*c.engine)
            expected += QStringLiteral("\n(%1)").arg(QString::fromUtf8(c.engine));
        EXPECT_EQ(messages.Last().text, expected);
        EXPECT_EQ(messages.Last().type, MB_OK);
        EXPECT_TRUE(TreeText(app.MainFrame()).isEmpty()) << TreeText(app.MainFrame()).join(u'|').toStdString();
        // A new group is refused too, and the failed try leaves no trace in the file.
        messages.Clear();
        // The count was cleared just before, so the one message expected here belongs to the
        // refused group and not to the start.
        BarDriver(app.MainFrame()).NewGroup();
        EXPECT_EQ(messages.Count(), 1) << messages.Texts().join(u'|').toStdString();
        EXPECT_TRUE(TreeText(app.MainFrame()).isEmpty()) << TreeText(app.MainFrame()).join(u'|').toStdString();
        app.Stop();
        // Compared after Stop, so whatever is written while the program closes counts too. The
        // comparison sits inside EXPECT_TRUE so that a failure prints the sentence and not the
        // bytes of the files.
        EXPECT_TRUE(Contents(dict.Folder()) == before) << "the folder's files were changed";
    }
}

TEST(UnusualFile, WhatCanBeReadIsShownAndLookingChangesNoByte)
{
    // Here a case gives the tree expected, and no message may appear.
    struct Case {
        const char* what;
        std::function<void(TempDictionary&)> arrange;
        QStringList tree;
    };
    // The sample's own tree, six images and three. The last case expects exactly this, because the
    // rows it adds belong nowhere in the tree.
    const QStringList sample{"Figuras geométricas[Cuadrado,Triangulo,Circulo,Pentagono,Hexagono,Rectangulo]",
                             "Cubiertos[Tenedor,Cuchara,Cuchillo]"};
    const Case cases[] = {
        {"columns of its own and in another order",
         [](TempDictionary& d) {
             // The INSERT statements name no columns, so their values follow the order declared
             // here: 'x' is the nota, 'Frutas' the nombre and 4 the nro_grupo. Reading by position
             // would mix them up. SQLite does not enforce VARCHAR(10), so the name of 3000 letters
             // is stored whole. Image 10 has no curves and must still open without a message.
             d.Remove();
             TempDictionary::ExecAt(d.Path(),
                 {"CREATE TABLE Grupo (nota TEXT, nombre TEXT, nro_grupo INTEGER PRIMARY KEY)",
                  "CREATE TABLE Imagen (nro_grupo INTEGER, autor TEXT, icono BLOB, nombre VARCHAR(10), "
                  "nro_imagen INTEGER PRIMARY KEY)",
                  "CREATE TABLE Curvas (Y3, Y2, Y1, X3, X2, X1, nro_curva, nro_imagen, peso REAL)",
                  "INSERT INTO Grupo VALUES ('x', 'Frutas', 4)",
                  "INSERT INTO Imagen VALUES (4, 'yo', x'00ff', 'Pera', 9), (4, NULL, NULL, printf('%.3000c', 'l'), 10)",
                  "INSERT INTO Curvas VALUES (6, 5, 4, 3, 2, 1, 0, 9, 0.5), (60, 50, 40, 30, 20, 10, 1, 9, 0.5)"});
         },
         {QStringLiteral("Frutas[Pera,%1]").arg(QString(3000, u'l'))}},
        {"empty and badly encoded names, curves numbered with gaps and twice",
         [](TempDictionary& d) {
             // A NULL name shows as an empty one, which is why the line expected for this group
             // begins with the bracket.
             d.Exec("UPDATE Grupo SET nombre = NULL WHERE nro_grupo = 2");
             d.Exec("UPDATE Imagen SET nombre = '' WHERE nombre = 'Tenedor'");
             // The cast keeps the bytes as they are. The byte ff cannot occur in UTF-8, so it is
             // shown as the replacement character U+FFFD while the letters around it survive.
             d.Exec("UPDATE Imagen SET nombre = CAST(x'43756368ff696c6c6f' AS TEXT) WHERE nombre = 'Cuchillo'");
             // Curves 0, 1, 2 become 0, 3, 6 for image 1, and for image 2 they all become 0.
             // Opening these figures must neither complain nor write the numbers back in order.
             d.Exec("UPDATE Curvas SET nro_curva = nro_curva * 3 WHERE nro_imagen = 1");
             d.Exec("UPDATE Curvas SET nro_curva = 0 WHERE nro_imagen = 2");
         },
         {sample[0], QStringLiteral("[,Cuchara,Cuch\uFFFDillo]")}},
        {"an image of no group, curves of no image",
         [](TempDictionary& d) {
             // No group 99 and no image 4242 are in the sample, so neither row has a place in the
             // tree, and neither may be reported or tidied away.
             d.Exec("INSERT INTO Imagen (nombre, nro_grupo) VALUES ('Suelta', 99)");
             d.Exec("INSERT INTO Curvas VALUES (4242, 0, 1, 2, 3, 4, 5, 6)");
         },
         sample},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDictionary dict(TempDictionary::Sample);
        c.arrange(dict);
        const auto before = Contents(dict.Folder());
        AppFixture app(dict.Folder());
        ASSERT_TRUE(StartShown(app));
        EXPECT_EQ(TreeText(app.MainFrame()), c.tree);
        // Opening each figure is part of the check: the bytes must stay the same although every
        // image was loaded into a window.
        Browse(app);
        EXPECT_EQ(app.Messages().Count(), 0) << app.Messages().Texts().join(u'|').toStdString();
        app.Stop();
        EXPECT_TRUE(Contents(dict.Folder()) == before) << "the folder's files were changed";
    }
}

// A dictionary in the journal mode that keeps its latest changes in a file beside it, as a copy
// taken while another program had it open: those changes are part of what it holds.
TEST(UnusualFile, ChangesKeptBesideTheFileAreShownAndKept)
{
    TempDictionary source(TempDictionary::Sample);
    TempDictionary dict(TempDictionary::Sample);
    const QString name = QStringLiteral("writer");
    {
        // The block ends the life of the query and the connection object before removeDatabase is
        // called, which Qt requires: a connection still in use there would be left broken. The
        // name keeps this connection apart from the default one.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(source.Path());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The mode is recorded in the database file, so the copy is opened in it too.
        ASSERT_TRUE(q.exec("PRAGMA journal_mode=WAL"));
        // Zero turns off the automatic checkpoint, which would move the changes from the "-wal"
        // file into the main one.
        ASSERT_TRUE(q.exec("PRAGMA wal_autocheckpoint=0"));
        ASSERT_TRUE(q.exec("INSERT INTO Grupo (nombre) VALUES ('Reciente')"));
        ASSERT_TRUE(q.exec("INSERT INTO Imagen (nombre, nro_grupo) VALUES ('Nueva', last_insert_rowid())"));
        q.finish();
        // QFile::copy does not overwrite, so the target goes first. Both files are copied while
        // the connection is open, because closing the last connection folds the changes into the
        // database and deletes the "-wal" file.
        dict.Remove();
        ASSERT_TRUE(QFile::copy(source.Path(), dict.Path()));
        ASSERT_TRUE(QFile::copy(source.Path() + "-wal", dict.Path() + "-wal"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Without changes in the "-wal" file the rest would pass without testing anything.
    ASSERT_GT(QFileInfo(dict.Path() + "-wal").size(), 0);

    AppFixture app(dict.Folder());
    ASSERT_TRUE(StartShown(app));
    // The third line, after the sample's two groups. value() gives an empty string when the line
    // is missing, so the check fails instead of reading past the end.
    EXPECT_EQ(TreeText(app.MainFrame()).value(2), QStringLiteral("Reciente[Nueva]"));
    Browse(app);
    EXPECT_EQ(app.Messages().Count(), 0) << app.Messages().Texts().join(u'|').toStdString();
    app.Stop();
    // The engine may fold the changes into the file itself when it lets it go; what it holds stays.
    EXPECT_EQ(Dump(dict), Dump(source));
}

// The tree is read, the figures are not: each opening says why, and closing the empty windows
// writes nothing.
TEST(UnusualFile, FiguresThatCannotBeReadAreToldOnOpeningAndNothingIsWritten)
{
    TempDictionary dict(TempDictionary::Sample);
    // Only the curves go; groups and images stay, so the tree can be complete and the fault shows
    // when a figure is opened.
    ASSERT_TRUE(dict.Exec("DROP TABLE Curvas"));
    const auto before = Contents(dict.Folder());
    AppFixture app(dict.Folder());
    ASSERT_TRUE(StartShown(app));
    ASSERT_EQ(TreeText(app.MainFrame()).size(), 2);
    // Nothing may be said at the start, as the curves are not needed until a figure opens.
    EXPECT_EQ(app.Messages().Count(), 0);
    Browse(app);
    const QString missing = QStringLiteral("Al diccionario %1 le falta una tabla o una columna.\n(no such table: Curvas)")
                                .arg(QDir::toNativeSeparators(dict.Path()));
    // One message for each image opened, six in the first group and three in the second.
    ASSERT_EQ(app.Messages().Count(), 9);
    for (const MessageBoxRequest& m : app.Messages().Messages())
        EXPECT_EQ(m.text, missing);
    // Stopped with the nine empty windows still open. Saving one of them as an empty figure would
    // change the file or add something beside it.
    app.Stop();
    EXPECT_TRUE(Contents(dict.Folder()) == before) << "the folder's files were changed";
}
