// Start-up with what a user may have beside the program or in the settings store: a dictionary
// that is no dictionary, one that is locked, folders with unusual names, settings that are
// garbage. The program always opens its window, says in Spanish what is wrong, and never
// writes into or deletes a file that is not its dictionary.
#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "dictionary/CImageBar.h"
#include "platform/CRecordset.h"
#include "platform/Settings.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

// GoogleTest finds PrintTo through the namespace of the argument's type, so this stands in the
// global namespace beside QString and not in the unnamed one below.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The main frame is reached through the fixture, so this may be called only after Start has
// succeeded.
QTreeWidget* Tree(AppFixture& app) { return app.MainFrame()->GetImageBar()->GetTree(); }

void ClickNewGroup(AppFixture& app)
{
    // The button is found by its object name, which is the word button followed by the command id.
    // If it is missing, the ASSERT below ends only this helper, and the calling test goes on to
    // its own checks.
    auto* button = app.MainFrame()->GetImageBar()->findChild<QToolButton*>(QStringLiteral("button%1").arg(ID_NEW_GROUP));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// What a folder holds, each entry with its size and content, to tell that nothing was touched.
QStringList Snapshot(const QString& folder)
{
    QStringList entries;
    // QDir::System is needed to list broken links and named pipes, both of which are cases below.
    // Sorting by name makes two snapshots comparable.
    const QFileInfoList infos =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : infos) {
        QString entry = info.fileName() + (info.isDir() ? QStringLiteral("/") : QString());
        // Only regular files are opened. A named pipe is listed by name alone, since opening it
        // for reading would block until a writer came.
        if (info.isFile()) {
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly))
                entry += QLatin1Char(' ') + QString::fromLatin1(f.readAll().toHex());
        }
        entries << entry;
    }
    return entries;
}

void CopySample(const QString& path)
{
    TempDictionary sample;
    ASSERT_TRUE(QFile::copy(sample.Path(), path));
    // QFile::copy carries the source's permissions over, so the copy is made readable and writable
    // for its owner whatever they were.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

TEST(StartupWithABadDictionary, TheWindowOpensWithAnEmptyTreeSaysWhyAndLeavesTheFileAsItWas)
{
    struct Case {
        const char* what;
        // Creates the bad dictionary at the given path, where nothing exists yet.
        std::function<void(const QString& path)> make;
        const char* explanation; // %1 is the dictionary's path
        bool groupsUsable = false; // only the other tables are wrong: a new group is stored
        const char* newGroupExplanation = nullptr; // why a new group is refused, when not the same
    };
    const char* const cannotOpen = "No se puede abrir el diccionario %1: el archivo no existe o no hay permiso para usarlo.";
    const char* const lacks = "Al diccionario %1 le falta una tabla o una columna.";
    const std::vector<Case> cases{
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, cannotOpen},
        {"a link to nowhere", [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/no/such/file.mdb"), p)); },
         cannotOpen},
        {"a text file", [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("Lista de la compra:\npan\nleche\n");
         }, "El archivo %1 no es un diccionario."},
        {"an empty file", [](const QString& p) {
             // SQLite takes a file of no bytes for a database without tables, so the complaint is
             // about missing tables and not about the file's format.
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }, lacks},
        {"another program's database", [](const QString& p) {
             // This is a sound database with none of the expected tables, so it opens and fails
             // only when a table is read.
             TempDictionary::ExecAt(p, {QStringLiteral("CREATE TABLE clientes (id INTEGER PRIMARY KEY, nombre TEXT)"),
                              QStringLiteral("INSERT INTO clientes (nombre) VALUES ('Ana')")});
         }, lacks},
        {"a dictionary without its image table", [](const QString& p) {
             CopySample(p);
             // The group table stays whole, which is why a new group can still be stored in this
             // case and the next.
             TempDictionary::ExecAt(p, {QStringLiteral("DROP TABLE Imagen")});
         }, lacks, true},
        {"a dictionary whose images lack a column", [](const QString& p) {
             CopySample(p);
             TempDictionary::ExecAt(p, {QStringLiteral("ALTER TABLE Imagen DROP COLUMN icono")});
         }, lacks, true},
        // Read by its low bits it would be group 1, and deleting it would delete that group.
        {"a group key past 32 bits", [](const QString& p) {
             CopySample(p);
             // The key is 2^32 + 1: 4294967297 less 4294967296 leaves 1. The next key, 4294967298,
             // would be cut to 2 in the same way.
             TempDictionary::ExecAt(p, {QStringLiteral("INSERT INTO Grupo (nro_grupo, nombre) VALUES (4294967297, 'Grande')")});
         }, "El diccionario %1 tiene en la columna nro_grupo de la tabla Grupo el valor 4294967297, fuera de rango", false,
         // The new group is numbered after it, past 32 bits as well.
         "El diccionario %1 tiene en la columna nro_grupo de la tabla Grupo el valor 4294967298, fuera de rango"},
        // Opening it for reading must not wait for a writer that never comes.
        {"a named pipe", [](const QString& p) { ASSERT_EQ(mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "Error de lectura o escritura en el diccionario %1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ZOLV.mdb"));
        c.make(path);
        // Taken after the bad file is made and before the application starts, so the comparison at
        // the end covers both start-up and the refused new group.
        const QStringList before = Snapshot(folder.path());
        AppFixture app(folder.path());

        ASSERT_TRUE(app.Start());
        EXPECT_TRUE(app.MainFrame()->isVisible());
        EXPECT_EQ(Tree(app)->topLevelItemCount(), 0);
        // This is an ASSERT because the lines below read the last message. Exactly one is
        // expected, so a failure reported once for each table would not pass.
        ASSERT_EQ(app.Messages().Count(), 1);
        const QString explanation = QString::fromUtf8(c.explanation).arg(path);
        // Only the beginning is compared, which leaves the program free to add details after the
        // explanation.
        EXPECT_TRUE(app.Messages().Last().text.startsWith(explanation)) << app.Messages().Last().text.toStdString();
        EXPECT_EQ(app.Messages().Last().type, MB_OK);

        ClickNewGroup(app);
        if (c.groupsUsable) {
            EXPECT_EQ(app.Messages().Count(), 1) << app.Messages().Texts().join(u'|').toStdString();
            // The one item is the new group. The copied sample holds two more, but the failed load
            // at start-up left them out of the tree.
            EXPECT_EQ(Tree(app)->topLevelItemCount(), 1);
            app.Stop();
            // Storing the group changes the file's content, so only names are compared here: the
            // dictionary must stand alone, with no journal left beside it.
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{QStringLiteral("ZOLV.mdb")});
            continue;
        }
        // Nor does a new group go into it.
        EXPECT_EQ(app.Messages().Count(), 2);
        // The refusal normally repeats the start-up explanation. The key past 32 bits is the
        // exception, because the message names the new group's own number.
        const QString refusal = c.newGroupExplanation ? QString::fromUtf8(c.newGroupExplanation).arg(path) : explanation;
        EXPECT_TRUE(app.Messages().Last().text.startsWith(refusal)) << app.Messages().Last().text.toStdString();
        EXPECT_EQ(Tree(app)->topLevelItemCount(), 0);
        app.Stop();
        EXPECT_EQ(Snapshot(folder.path()), before);
    }
}

TEST(StartupWithABadDictionary, ADictionaryLockedByAnotherProgramIsReportedInBoundedTimeAndUsedOnceFree)
{
    TempDictionary dict;
    // The timeout is shared by the whole program, so it is put back at the end for the tests that
    // run later.
    const int previous = CRecordset::GetBusyTimeout();
    CRecordset::SetBusyTimeout(200);
    {
        // A connection name of its own keeps this second program from replacing the default
        // connection.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        other.setDatabaseName(dict.Path());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        // An exclusive transaction in SQLite's rollback-journal mode shuts out readers as well as
        // writers, so even loading the tree fails.
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        AppFixture app(dict.Folder());
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(app.Start());
        // The limit in milliseconds is generous on purpose: it tells a bounded wait from an
        // endless one and does not measure speed.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(app.MainFrame()->isVisible());
        EXPECT_EQ(Tree(app)->topLevelItemCount(), 0);
        ASSERT_EQ(app.Messages().Count(), 1);
        EXPECT_TRUE(app.Messages().Last().text.startsWith(
            QStringLiteral("El diccionario %1 está bloqueado por otro programa.").arg(dict.Path())))
            << app.Messages().Last().text.toStdString();

        // Ending the transaction frees the file while the application is still running, so what
        // follows shows that no restart is needed.
        ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
        lock.finish();
        other.close();
        app.Messages().Clear();
        ClickNewGroup(app);
        EXPECT_EQ(app.Messages().Count(), 0) << app.Messages().Texts().join(u'|').toStdString();
        // The tree was empty after the failed load and gains only the new group.
        EXPECT_EQ(Tree(app)->topLevelItemCount(), 1);
        app.Stop();
        // The file held two groups all along, and the new one makes three, although the tree
        // showed one.
        EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Grupo")).toInt(), 3);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    CRecordset::SetBusyTimeout(previous);
}

namespace {
// Makes a file or folder unchangeable, and changeable again when it goes. An ordinary user is
// held by the write permission; root ignores it, so for root the file is made immutable.
class Immutable {
public:
    explicit Immutable(const QString& path) : m_path(path)
    {
        // The effective user decides, since that is what the system checks when a file is written.
        if (geteuid() != 0) {
            m_permissions = QFile::permissions(m_path);
            constexpr auto writable = QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup
                                      | QFileDevice::WriteOther;
            // Only the write bits are removed, so reading goes on working. The old permissions are
            // kept for the destructor.
            m_bDone = QFile::setPermissions(m_path, m_permissions & ~writable);
            return;
        }
        // QProcess::execute returns a negative number when the program cannot be started or
        // crashes, so a missing chattr counts as not done, just like a file system that refuses
        // the flag.
        m_bChattr = m_bDone = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
    }
    // Undoes the lock by the same means that made it, and does nothing if it was never made. A
    // folder left locked could not be emptied when its temporary dictionary is removed.
    ~Immutable()
    {
        if (m_bChattr)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        else if (m_bDone)
            QFile::setPermissions(m_path, m_permissions);
    }
    // Must be checked after construction, because a failed lock raises no error and the file would
    // still be writable.
    bool Done() const { return m_bDone; }

private:
    QString m_path;
    // Set only for an ordinary user; the chattr way does not need it.
    QFileDevice::Permissions m_permissions;
    bool m_bDone = false;
    // Tells the destructor which way was used. When it is true, m_bDone is true as well.
    bool m_bChattr = false;
};

QStringList Stored(const QString& path)
{
    QStringList rows;
    for (const char* sql : {"SELECT 'G', * FROM Grupo ORDER BY nro_grupo", "SELECT 'I', * FROM Imagen ORDER BY nro_imagen"})
        for (const QVariantList& row : TempDictionary::RowsAt(path, QString::fromLatin1(sql))) {
            QStringList fields;
            for (const QVariant& v : row)
                fields << v.toString();
            rows << fields.join(u'|');
        }
    return rows;
}
} // namespace

// The tree is shown from a file that can be read; every change is refused with the reason.
TEST(StartupWithAReadOnlyDictionary, TheTreeIsShownAndEveryChangeSaysWhyItCannotBeMade)
{
    struct Case {
        const char* what;
        bool folder; // the folder is read-only rather than the file
        const char* refusal; // %1 the file, %2 its folder
    };
    const Case cases[] = {
        {"a read-only file", false, "El diccionario %1 es de solo lectura."},
        {"a file in a read-only folder", true, "No se puede escribir en el diccionario %1: no hay permiso para crear "
                                               "archivos en su carpeta %2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDictionary dict;
        const QStringList before = Stored(dict.Path());
        AppFixture app(dict.Folder());
        // Declared after the dictionary and the application, so it is destroyed first and the
        // folder can be written again by the time they clean up.
        Immutable lock(c.folder ? dict.Folder() : dict.Path());
        // Skipping leaves the whole test, including the cases not yet run.
        if (!lock.Done())
            GTEST_SKIP() << "chattr cannot make files unchangeable here";
        ASSERT_TRUE(app.Start());
        CImageBar* bar = app.MainFrame()->GetImageBar();
        QTreeWidget* tree = Tree(app);
        EXPECT_EQ(app.Messages().Count(), 0) << app.Messages().Texts().join(u'|').toStdString();
        // Reading still works, so both groups of the sample are there and no message has appeared.
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        const QString refusal = QString::fromUtf8(c.refusal).arg(dict.Path(), dict.Folder());

        ClickNewGroup(app);
        // AddImage works from the current item, so a group is selected first.
        tree->setCurrentItem(tree->topLevelItem(0));
        EXPECT_EQ(bar->AddImage(), nullptr);
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        // Deleting asks for confirmation first, and the yes is queued so that the attempt reaches
        // the file and is refused there.
        app.Messages().Answer({IDYES});
        EXPECT_EQ(bar->DeleteSelected(), 0);
        const QStringList texts = app.Messages().Texts();
        ASSERT_EQ(texts.size(), 4) << texts.join(u'|').toStdString();
        // The messages are, in order, the refused group, the refused image, the question before
        // deleting and the refused deletion. Number 2 is the question, so it is left out.
        for (int i : {0, 1, 3})
            EXPECT_TRUE(texts[i].startsWith(refusal)) << texts[i].toStdString();
        EXPECT_EQ(tree->topLevelItemCount(), 2);
        // The image whose deletion was refused is still in the tree, with all six of the group's
        // images.
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 6);
        app.Stop();
        EXPECT_EQ(Stored(dict.Path()), before);
    }
}

// A dictionary the user may not read: start-up names it and why, and the file is left as it was.
TEST(StartupWithAnUnreadableDictionary, StartUpSaysWhyAndEveryChangeLeavesTheFileAlone)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions";
    TempDictionary dict;
    // Read while the permissions still allow it. A failed open gives an empty array, which the
    // ASSERT below turns into a failure.
    const QByteArray before = [&] {
        QFile f(dict.Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    // Writing stays allowed and only reading is taken away, so a program that wrote without
    // reading first could still damage the file.
    ASSERT_TRUE(QFile::setPermissions(dict.Path(), QFileDevice::WriteOwner));
    AppFixture app(dict.Folder());
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(Tree(app)->topLevelItemCount(), 0);
    // The number of start-up messages is left open here; only the last one has to give the reason.
    ASSERT_GE(app.Messages().Count(), 1);
    const QString why =
        QStringLiteral("No se puede abrir el diccionario %1: el archivo no existe o no hay permiso para usarlo.")
            .arg(dict.Path());
    EXPECT_TRUE(app.Messages().Last().text.startsWith(why)) << app.Messages().Last().text.toStdString();
    // Cleared so that the count below belongs to the new group alone.
    app.Messages().Clear();
    ClickNewGroup(app);
    ASSERT_EQ(app.Messages().Count(), 1);
    EXPECT_TRUE(app.Messages().Last().text.startsWith(why)) << app.Messages().Last().text.toStdString();
    EXPECT_EQ(Tree(app)->topLevelItemCount(), 0);
    app.Stop();
    // The test needs read permission back before it can compare the content.
    ASSERT_TRUE(QFile::setPermissions(dict.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile f(dict.Path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dict.Folder()).entryList(QDir::Files), QStringList{QStringLiteral("ZOLV.mdb")});
}

TEST(StartupPaths, ADictionaryInAFolderWithSpacesAccentsAndSignsIsReadAndWritten)
{
    // Many of these signs have a meaning elsewhere: # and ? and %20 in a URI, ; in a connection
    // string, %1 and %2 in QString::arg, & and <b> in rich text, quotes in SQL. A path passed on
    // without care would point to another file or give a garbled message.
    for (const char* name : {"Mis figuras", "imágenes de Íñigo", "año 2024 #1", "100% ñandú", "¿qué?", "a%20b", "x;y&z",
                             "marcas %1 %2 & <b>", " dos  espacios ", "-guion", "comillas ' y \"", "emoji 🙂"}) {
        SCOPED_TRACE(name);
        QTemporaryDir base;
        const QString folder = base.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/ZOLV.mdb");
        CopySample(path);
        AppFixture app(folder);
        ASSERT_TRUE(app.Start());
        // The path must come back exactly as it was given, with no encoding or trimming of spaces.
        EXPECT_EQ(app.App()->GetDictionaryPath(), path);
        EXPECT_EQ(app.Messages().Count(), 0) << app.Messages().Texts().join(u'|').toStdString();
        EXPECT_EQ(Tree(app)->topLevelItemCount(), 2);
        ClickNewGroup(app);
        EXPECT_EQ(Tree(app)->topLevelItemCount(), 3);
        app.Stop();
        // Calling value(0) on an empty result gives a default value, so a failed query counts as 0
        // and fails the comparison without a crash.
        EXPECT_EQ(TempDictionary::RowsAt(path, QStringLiteral("SELECT count(*) FROM Grupo")).value(0).value(0).toInt(), 3);
        // The file itself was used: no other one was made beside it or elsewhere under base.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("ZOLV.mdb")});
        EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QString::fromUtf8(name)});
    }
}

TEST(StartupSettings, GarbageInThePlacementEntriesGivesTheFirstRunWindowAndIsMended)
{
    struct Case {
        const char* what;
        // Runs after the fixture is built and before Start. The fixture is passed in because the
        // last case needs its settings folder.
        std::function<void(AppFixture&)> spoil;
    };
    const auto set = [](const char* key, const QVariant& value) {
        // Key and value are captured by copy, because the returned function runs long after this
        // call has ended.
        return [key, value](AppFixture&) {
            // The QSettings object is destroyed at the end of the function, which writes the value
            // out before the application starts.
            QSettings s(QStringLiteral("ZOLV"), QStringLiteral("ZOLV"));
            s.setValue(QStringLiteral("Window size/") + QLatin1String(key), value);
        };
    };
    // Each case but the last spoils one entry and leaves the others unset. The rectangle of zeros
    // has the right form, four numbers, and must still be turned down.
    const std::vector<Case> cases{
        {"Rect empty", set("Rect", QString())},
        {"Rect a number", set("Rect", 12345)},
        {"Rect a list", set("Rect", QStringList{QStringLiteral("0010"), QStringLiteral("0010")})},
        {"Rect letters", set("Rect", QStringLiteral("abcd efgh ijkl mnop"))},
        {"Rect cut short", set("Rect", QStringLiteral("0010 0010 0500"))},
        {"Rect a very long run of digits", set("Rect", QString(200000, u'9'))},
        {"Rect with every field zero", set("Rect", QStringLiteral("0000 0000 0000 0000"))},
        {"icon a word", set("icon", QStringLiteral("sí"))},
        {"max a list", set("max", QStringList{QStringLiteral("1"), QStringLiteral("1")})},
        {"max empty", set("max", QString())},
        {"the settings file is binary garbage", [](AppFixture& app) {
             // Nothing has been stored yet, so the folder may not exist and is made first.
             ASSERT_TRUE(QDir().mkpath(app.SettingsFolder() + QStringLiteral("/ZOLV")));
             QFile f(app.SettingsFolder() + QStringLiteral("/ZOLV/ZOLV.conf"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             static const char garbage[] = "\x00\xff\xfe[Window size\nRect=\"0012 0008\n\x01=\x02\n";
             // The length is given explicitly because the data begins with a zero byte and would
             // count as empty if taken as a C string. The subtraction leaves out the terminator.
             f.write(garbage, sizeof garbage - 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture app;
        c.spoil(app);
        ASSERT_TRUE(app.Start());
        EXPECT_TRUE(app.MainFrame()->isVisible());
        EXPECT_EQ(app.MainFrame()->windowState(), Qt::WindowNoState);
        // The stored text holds left, top, right and bottom, so 0010 0010 0500 0400 means a size
        // of 500 - 10 = 490 by 400 - 10 = 390.
        EXPECT_EQ(QRect(app.MainFrame()->pos(), app.MainFrame()->size()), QRect(QPoint(10, 10), QSize(490, 390)));
        EXPECT_EQ(app.Messages().Count(), 1); // only the missing dictionary
        app.Stop();
        // Read after Stop, since closing the window is what replaces the bad entry with a proper
        // one.
        EXPECT_EQ(AfxGetProfileString(QStringLiteral("Window size"), QStringLiteral("Rect")),
                  QStringLiteral("0010 0010 0500 0400"));
        // The default of -1 tells a stored 0 from an entry that is missing.
        EXPECT_EQ(AfxGetProfileInt(QStringLiteral("Window size"), QStringLiteral("icon"), -1), 0);
        EXPECT_EQ(AfxGetProfileInt(QStringLiteral("Window size"), QStringLiteral("max"), -1), 0);
    }
}
