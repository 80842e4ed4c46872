// The editing commands against a dictionary that is missing or refuses every change: the
// engine's description each time, nothing lost, and the program goes on.
#include "EditingSupport.h"

#include "resources/StringTable.h"
#include "platform/CWinApp.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace {

// A store that refuses every change, as a read-only file does (the tests may run with rights
// that ignore file permissions, so the refusal comes from the store itself).
const QString kRefusal = QStringLiteral("attempt to write a readonly database");

// Adds nine triggers, one for each pair of table and operation, such as refuse_INSERT_Grupo. Each
// fires before a row is changed and aborts the statement with kRefusal as the engine's error text,
// while reading is unaffected. A failed ASSERT leaves only this helper, not the test that called
// it.
void RefuseChanges(TempDictionary& dict)
{
    for (const char* table : {"Grupo", "Imagen", "Curvas"})
        for (const char* op : {"INSERT", "UPDATE", "DELETE"})
            ASSERT_TRUE(dict.Exec(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %1 ON %2 "
                                                 "BEGIN SELECT RAISE(ABORT, '%3'); END")
                                      .arg(QLatin1String(op), QLatin1String(table), kRefusal)));
}

using EditingFailure = SampleBarTest;

} // namespace

TEST_F(EditingFailure, MissingDictionaryIsReportedEachTimeUntilTheFileIsBack)
{
    const QString path = dict.Path();
    const QString saved = dict.Folder() + QStringLiteral("/guardado.mdb");
    // Moved away before Start, so that the first filling of the tree already meets the missing
    // file.
    ASSERT_TRUE(QFile::rename(path, saved));
    Start();
    MessageBoxRecorder& messages = app.Messages();
    ASSERT_EQ(messages.Count(), 1); // the filling of the tree
    messages.Clear();

    // The messages are not cleared between the attempts, so the count has to go from 1 to 2: the
    // second failure is reported like the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bar->NewGroup();
        ASSERT_EQ(messages.Count(), attempt + 1);
        EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("unable to open database file")))
            << messages.Last().text.toStdString();
        EXPECT_EQ(messages.Last().type, MB_OK);
    }
    EXPECT_EQ(bar->Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(bar->Editor());
    bar->AddImage();
    EXPECT_EQ(messages.Last().text, QStringLiteral("Debe seleccionar un grupo"));
    // SQLite by default makes an empty database when it opens a path that does not exist. Such a
    // file would also make the rename below fail, since QFile::rename does not overwrite.
    EXPECT_FALSE(QFile::exists(path)) << "no file is made in its place";

    // Back in place: the next command works, without a restart.
    ASSERT_TRUE(QFile::rename(saved, path));
    messages.Clear();
    bar->NewGroup();
    EXPECT_EQ(messages.Count(), 0);
    // Just the new group is in the tree: the command does not read in the two groups the sample
    // already holds.
    ASSERT_EQ(bar->Tree()->topLevelItemCount(), 1);
    bar->Type(QStringLiteral("Nuevo"));
    QTreeWidgetItem* group = bar->Tree()->topLevelItem(0);
    // Looked up by the key kept in the tree item, which shows that the typed label went to the row
    // made for this item.
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT nombre FROM Grupo WHERE nro_grupo = ?"), {CImageBar::GetItemData(group)})
                  .toString(),
              QStringLiteral("Nuevo"));
    bar->Select(group);
    bar->AddImage();
    EXPECT_EQ(group->childCount(), 1);
    EXPECT_EQ(app.MainFrame()->GetFigureWindowCount(), 1);
    bar->Type(QStringLiteral("Una"));
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(EditingFailure, ADictionaryThatRefusesChangesLosesNothing)
{
    RefuseChanges(dict);
    // Taken before the program starts and compared at the end, so one comparison covers all the
    // refused commands in between.
    const QList<QVariantList> before = Dump(dict);
    Start();
    MessageBoxRecorder& messages = app.Messages();
    ASSERT_EQ(messages.Count(), 0);
    CMainFrame* frame = app.MainFrame();
    QTreeWidgetItem* shapes = bar->Group(QStringLiteral("Figuras geométricas"));
    ASSERT_NE(shapes, nullptr);
    const int shapeCount = shapes->childCount();
    // Checks the latest message and then clears the list, so a later step cannot pass on an older
    // message. The icon differs by command: none for adding and deleting, MB_ICONSTOP for renaming
    // and saving.
    const auto expectRefused = [&](unsigned icon) {
        ASSERT_GE(messages.Count(), 1);
        EXPECT_TRUE(messages.Last().text.contains(kRefusal)) << messages.Last().text.toStdString();
        EXPECT_EQ(messages.Last().type & MB_ICONMASK, icon);
        messages.Clear();
    };

    bar->NewGroup();
    expectRefused(0);
    EXPECT_EQ(bar->Tree()->topLevelItemCount(), 2);
    EXPECT_FALSE(bar->Editor());

    bar->Select(shapes);
    bar->AddImage();
    expectRefused(0);
    EXPECT_EQ(shapes->childCount(), shapeCount);
    EXPECT_TRUE(bar->FigureWindows().isEmpty());
    EXPECT_EQ(frame->GetFigureWindowCount(), 0);

    // The figure of an image opens; renaming it is refused and the tree keeps the stored name.
    QTreeWidgetItem* square = bar->Image(QStringLiteral("Cuadrado"));
    bar->DoubleClick(square);
    ASSERT_EQ(bar->FigureWindows().size(), 1);
    auto* doc = qobject_cast<CBezierDoc*>(bar->FigureWindows()[0]->GetActiveDocument());
    bar->ClickToEdit(square);
    bar->Type(QStringLiteral("Caja"));
    expectRefused(MB_ICONSTOP);
    EXPECT_EQ(square->text(0), QStringLiteral("Cuadrado"));
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Cuadrado"));

    // Its changes cannot be saved; the window keeps them.
    doc->m_bezier.m_pPoints[1] += QPoint(3, 3);
    // The point was moved directly in the figure, so the document is marked as changed by hand.
    doc->SetModifiedFlag(true);
    // A true result says that the command was handled, not that the figure was saved: the refusal
    // and the modified flag are checked next.
    ASSERT_TRUE(frame->RouteCommand(ID_FILE_SAVE));
    expectRefused(MB_ICONSTOP);
    EXPECT_TRUE(doc->IsModified());

    // Deleting is asked, then refused: the image and its open figure stay.
    bar->Select(square);
    // The answer has to be ready before Delete, which puts its question while it runs.
    messages.Answer({IDYES});
    bar->Delete();
    // The question comes first and the refusal second, which is why the question is read from the
    // front and expectRefused looks at the last one.
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.Messages().front().text, QStringLiteral("¿Desea eliminar: Cuadrado?"));
    expectRefused(0);
    // Compares the item itself, so an image removed and put back under the same name would not
    // pass.
    EXPECT_EQ(bar->Image(QStringLiteral("Cuadrado")), square);
    EXPECT_EQ(bar->FigureWindows().size(), 1);

    // Renaming a group is refused alike.
    bar->ClickToEdit(shapes);
    bar->Type(QStringLiteral("Formas"));
    expectRefused(MB_ICONSTOP);
    EXPECT_EQ(shapes->text(0), QStringLiteral("Figuras geométricas"));

    EXPECT_EQ(Dump(dict), before);
    // The figure is still marked as changed, so an answer is left ready for the question about
    // saving when its window closes.
    messages.Answer({IDNO});
}

TEST_F(EditingFailure, ADictionaryAnotherProgramIsWritingIsReportedAsLockedAndLosesNothing)
{
    // The timeout is a static setting shared by all recordsets, so the earlier value is kept here
    // and put back at the end of the test.
    const int previousTimeout = CRecordset::GetBusyTimeout();
    // A short wait lets each of the four blocked commands below give up soon instead of holding up
    // the test.
    CRecordset::SetBusyTimeout(50);
    Start();
    MessageBoxRecorder& messages = app.Messages();
    ASSERT_EQ(messages.Count(), 0);
    const QList<QVariantList> before = Dump(dict);
    QTreeWidgetItem* cutlery = bar->Group(QStringLiteral("Cubiertos"));
    QTreeWidgetItem* fork = bar->Image(QStringLiteral("Tenedor"));
    const int forkCount = cutlery->childCount();
    {
        // Another program in the middle of a change: reading goes on, writing has to wait.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        other.setDatabaseName(dict.Path());
        ASSERT_TRUE(other.open());
        QSqlQuery writing(other);
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first change, and keeps
        // it until the transaction ends.
        ASSERT_TRUE(writing.exec(QStringLiteral("BEGIN IMMEDIATE")));
        ASSERT_TRUE(writing.exec(QStringLiteral("UPDATE Grupo SET nombre = 'a medias' WHERE nro_grupo = 1")));

        const QString locked = QStringLiteral("El diccionario %1 está bloqueado por otro programa.\n(database is locked)")
                                   .arg(QDir::toNativeSeparators(dict.Path()));
        // Unlike the check for refused changes, this compares the whole text and the exact type.
        // For the deletion, the last message is the one that follows the answered question.
        const auto expectLocked = [&](const char* what, unsigned icon) {
            ASSERT_FALSE(messages.Messages().isEmpty()) << what;
            EXPECT_EQ(messages.Last().text, locked) << what;
            EXPECT_EQ(messages.Last().type, MB_OK | icon) << what;
            messages.Clear();
        };
        bar->NewGroup();
        expectLocked("new group", 0);
        EXPECT_EQ(bar->Tree()->topLevelItemCount(), 2);
        EXPECT_FALSE(bar->Editor());

        // An image is selected here, not a group, so the new one would go into the group of the
        // fork; hence the count of cutlery.
        bar->Select(fork);
        bar->AddImage();
        expectLocked("add image", 0);
        EXPECT_EQ(cutlery->childCount(), forkCount);
        EXPECT_TRUE(bar->FigureWindows().isEmpty());

        bar->ClickToEdit(fork);
        bar->Type(QStringLiteral("Trinche"));
        expectLocked("rename", MB_ICONSTOP);
        EXPECT_EQ(fork->text(0), QStringLiteral("Tenedor"));

        messages.Answer({IDYES});
        bar->Delete();
        expectLocked("delete", 0);
        EXPECT_EQ(bar->Image(QStringLiteral("Tenedor")), fork);
        EXPECT_EQ(bar->Bar()->GetSelectedItem(), fork);

        // Ends the transaction, which frees the lock and drops the name 'a medias', so the dump
        // below can equal the one taken before.
        ASSERT_TRUE(writing.exec(QStringLiteral("ROLLBACK")));
        writing.finish();
        other.close();
    }
    // Done after the block because Qt wants no QSqlDatabase or QSqlQuery object still using a
    // connection when it is removed; both are destroyed at the brace above.
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    EXPECT_EQ(Dump(dict), before);

    // The other program is done: the same renaming goes through.
    bar->ClickToEdit(fork);
    bar->Type(QStringLiteral("Trinche"));
    EXPECT_EQ(messages.Count(), 0);
    // The new name is found under the key the item had all along: the row was renamed, not
    // replaced.
    EXPECT_EQ(ImageKey(dict, QStringLiteral("Trinche")), CImageBar::GetItemData(fork));
    CRecordset::SetBusyTimeout(previousTimeout);
}

TEST_F(EditingFailure, DeletingARowAnotherProgramRemovedOnlyTidiesTheTree)
{
    Start();
    QTreeWidgetItem* circle = bar->Image(QStringLiteral("Circulo"));
    ASSERT_NE(circle, nullptr);
    // Removed only after the tree was filled, so the item for the circle is still shown with no
    // row behind it.
    ASSERT_TRUE(dict.Exec(QStringLiteral("DELETE FROM Imagen WHERE nombre = 'Circulo'")));
    bar->Select(circle);
    app.Messages().Answer({IDYES});
    bar->Delete();
    // The question is the whole list: the missing row brings no error message.
    EXPECT_EQ(app.Messages().Texts(), QStringList{QStringLiteral("¿Desea eliminar: Circulo?")});
    EXPECT_EQ(bar->Image(QStringLiteral("Circulo")), nullptr);
}

// The program without a working figure type: the main window over the sample dictionary.
class EditingWithoutFigureType : public ::testing::Test {
protected:
    // Shows the main window, then adds an image to "Cubiertos" through the bar.
    void ShowAndAddImage()
    {
        // The window is made directly, without AppFixture. A test that wants a figure type must
        // register it before calling this, as the image is added before the method returns.
        frame = new CMainFrame;
        app.SetMainWnd(frame);
        ASSERT_TRUE(frame->Create());
        frame->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        bar = std::make_unique<BarDriver>(frame);
        cutlery = bar->Group(QStringLiteral("Cubiertos"));
        // Counted before the image is added, so it is also the index of the new item: with 3
        // images before, the new one is child(3).
        before = cutlery->childCount();
        bar->Select(cutlery);
        bar->AddImage();
    }

    // Members are destroyed in reverse order: bar goes before app, and app before the message
    // recorder and the dictionary.
    TempDictionary dict{TempDictionary::Sample};
    MessageBoxRecorder messages;
    CWinApp app;
    CMainFrame* frame = nullptr;
    std::unique_ptr<BarDriver> bar;
    QTreeWidgetItem* cutlery = nullptr;
    int before = 0;
};

TEST_F(EditingWithoutFigureType, AddImageKeepsTheImageAndDoubleClickDoesNothing)
{
    // No document type registered at all.
    ASSERT_NO_FATAL_FAILURE(ShowAndAddImage());
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Error en el template")});
    ASSERT_EQ(cutlery->childCount(), before + 1);
    QTreeWidgetItem* added = cutlery->child(before);
    // The row was stored under the default name although no figure could be opened for it.
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT nombre FROM Imagen WHERE nro_imagen = ?"), {CImageBar::GetItemData(added)})
                  .toString(),
              QStringLiteral("Figura"));
    EXPECT_TRUE(bar->FigureWindows().isEmpty());
    EXPECT_EQ(frame->GetFigureWindowCount(), 0);
    // Without a figure type the label is not opened for naming either, unlike in the next test,
    // where a type exists but makes no document.
    EXPECT_EQ(bar->Editor(), nullptr);

    messages.Clear();
    bar->DoubleClick(bar->Image(QStringLiteral("Tenedor")));
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_TRUE(bar->FigureWindows().isEmpty());
    EXPECT_EQ(frame->GetFigureWindowCount(), 0);
}

TEST_F(EditingWithoutFigureType, AFigureTypeThatCannotMakeADocumentOnlyKeepsTheImage)
{
    // The figure type is there but makes no document, as when its creation fails.
    app.AddDocTemplate(std::make_unique<CDocTemplate>(
        IDR_BEZIERTYPE, AfxLoadString(IDR_BEZIERTYPE), [] { return static_cast<CDocument*>(nullptr); },
        [] { return static_cast<CMDIChildWnd*>(nullptr); }, [] { return static_cast<CView*>(nullptr); }));
    // The helper has its own ASSERTs, which end only the helper; the wrapper stops the test too,
    // before cutlery and bar are used.
    ASSERT_NO_FATAL_FAILURE(ShowAndAddImage());
    ASSERT_EQ(cutlery->childCount(), before + 1);
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Imagen WHERE nombre = 'Figura'")).toInt(), 1);
    // The new label is still offered for naming, but no window is counted in.
    EXPECT_TRUE(WaitFor([&] { return bar->Editor() != nullptr; }));
    EXPECT_TRUE(bar->FigureWindows().isEmpty());
    EXPECT_EQ(frame->GetFigureWindowCount(), 0);

    bar->DoubleClick(bar->Image(QStringLiteral("Tenedor")));
    EXPECT_TRUE(bar->FigureWindows().isEmpty());
    EXPECT_EQ(frame->GetFigureWindowCount(), 0);
    // Nothing was cleared since the start, so this covers both the adding and the double click: a
    // type that makes no document is passed over silently, while a missing type gives "Error en el
    // template".
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(u'|').toStdString();
}
