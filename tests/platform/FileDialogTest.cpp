/*
 * Runs Qt's real file dialog through RunRealDialog and works it as a user would, with text and key
 * presses sent to its own widgets. A FileDialogRequest describes the dialog, a callback acts on it
 * while it is open, and the run returned afterwards tells whether it was shown and which path was
 * chosen. The widgets are found by the object names Qt gives them in its own dialog. Most tests
 * are about names: which ones a filter lists, when an extension is added, and that quotes,
 * wildcards and similar signs are taken literally.
 */
#include "platform/FileDialog.h"
#include "support/RealFileDialog.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {
// The names the dialog's list shows, in its current folder.
QStringList ListedNames(QFileDialog* dialog)
{
    QStringList names;
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    // With no list to read the result is empty, so a caller waiting for names fails its comparison
    // and does not crash.
    if (!list || !list->model())
        return names;
    // The model covers more than one folder; only the rows under the view's root index belong to
    // the folder on show.
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
        names << list->model()->index(row, 0, root).data().toString();
    // Sorted so that the comparison does not depend on the view's order. The sort is
    // case-sensitive, so "Img1" comes before "dibujo.pgm".
    names.sort();
    return names;
}

} // namespace

TEST(FileDialog, AllFilesListsNamesWithoutADotAndTheTypeFiltersDoNot)
{
    QTemporaryDir dir;
    for (const char* name : {"Img1", "foto.bmp", "dibujo.pgm"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList expected[] = {{QStringLiteral("foto.bmp")},
                                    {QStringLiteral("dibujo.pgm")},
                                    {QStringLiteral("Img1"), QStringLiteral("dibujo.pgm"), QStringLiteral("foto.bmp")}};
    QStringList listed[3];
    // Each filter in turn, as the user picks it, then the name without a dot typed and taken.
    auto choose = [&](QFileDialog* dialog) {
        // An ASSERT inside this callback leaves only the callback, not the test; the lists not yet
        // filled then fail the checks at the end.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 3);
        for (int i = 0; i < 3; ++i) {
            // The first filter is already selected when the dialog opens, so the key is pressed
            // only for the second and third.
            if (i > 0)
                QTest::keyClick(types, Qt::Key_Down);
            ASSERT_EQ(types->currentIndex(), i);
            // The dialog fills its list in the background, so the names are awaited for up to
            // three seconds. The result is not used: whatever is listed by then is kept and
            // compared after the dialog has closed.
            WaitFor([&] { return ListedNames(dialog) == expected[i]; }, 3000);
            listed[i] = ListedNames(dialog);
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("Img1"));
        QTest::keyClick(name, Qt::Key_Return);
    };
    FileDialogRequest request;
    request.caption = QStringLiteral("Abrir");
    request.filters = {QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("Figuras (*.pgm)"),
                       QStringLiteral("Todos los archivos (*.*)")};
    // Ending the path with a slash gives the dialog a folder to open in and no proposed name.
    request.fileName = dir.path() + QLatin1Char('/');
    const RealDialogRun run = RunRealDialog(request, choose);
    ASSERT_TRUE(run.shown);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(listed[i], expected[i]) << request.filters[i].toStdString();
    EXPECT_EQ(QFileInfo(run.chosen).fileName(), QStringLiteral("Img1"));
}

// Saving: a name typed without an extension gets the type's; one typed with its own keeps it.
TEST(FileDialog, SavingAddsTheTypesExtensionToANameTypedWithoutOne)
{
    QTemporaryDir dir;
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"nuevo", "nuevo.bmp"}, {"copia.bmp", "copia.bmp"}, {"otra.dib", "otra.dib"}};
    // "nuevo" gets ".bmp" from the default suffix, while "otra.dib" keeps its own extension even
    // though the only filter is for bmp.
    for (const auto& c : cases) {
        FileDialogRequest request;
        request.caption = QStringLiteral("Guardar como");
        request.save = true;
        request.filters = {QStringLiteral("Bitmap (*.bmp)")};
        request.fileName = dir.path() + QLatin1Char('/');
        request.defaultSuffix = QStringLiteral("bmp");
        const RealDialogRun run = RunRealDialog(request, [&](QFileDialog* dialog) {
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                name->setText(QString::fromLatin1(c.typed));
                QTest::keyClick(name, Qt::Key_Return);
            }
        });
        ASSERT_TRUE(run.shown) << c.typed;
        EXPECT_EQ(QFileInfo(run.chosen).fileName(), QString::fromLatin1(c.saved)) << c.typed;
    }
}

// Names typed freely, in a folder named freely, are taken as they are, for saving and for
// opening: the dialog reads none of their signs as a pattern or a placeholder.
TEST(FileDialog, UnusualNamesAreTakenAsTyped)
{
    QTemporaryDir base;
    const QString folder = base.filePath(QString::fromUtf8("Imágenes %1 & ñ"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Each name carries signs that some layer might interpret: quotes, a backslash, "%1" markers,
    // an ampersand, a tag, wildcards, spaces at the start, a leading dash and characters beyond
    // the basic plane. Several are legal in file names on Unix-like systems but not on Windows.
    const char* const names[] = {"Ñandú ÁÉÍÓÚü.bmp", " dos  espacios .bmp", "comillas ' y \".bmp", "barra \\ inversa.bmp",
                                 "100% _x_ .bmp",    "marcas %1 %2 & y.bmp", "<b>negrita.bmp",     "emoji 🙂 𝄞.bmp",
                                 "-guion.bmp",       "estrella * y ? .bmp"};
    for (const char* raw : names) {
        const QString typed = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        // Saving goes first, while the file does not exist, so no question about replacing it gets
        // in the way. Opening needs the file, which is therefore created just before.
        for (const bool save : {true, false}) {
            if (!save) {
                QFile f(folder + QLatin1Char('/') + typed);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
            FileDialogRequest request;
            request.caption = save ? QStringLiteral("Guardar como") : QStringLiteral("Abrir");
            request.save = save;
            request.filters = {QStringLiteral("Bitmap (*.bmp)")};
            request.fileName = folder + QLatin1Char('/');
            request.defaultSuffix = QStringLiteral("bmp");
            const RealDialogRun run = RunRealDialog(request, [&](QFileDialog* dialog) {
                if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                    name->setText(typed);
                    QTest::keyClick(name, Qt::Key_Return);
                }
            });
            ASSERT_TRUE(run.shown);
            EXPECT_EQ(run.chosen, folder + QLatin1Char('/') + typed) << (save ? "saving" : "opening") << " got " << run.chosen.toStdString();
        }
    }
}

// A name with a quote that is there already is asked about before it is replaced, as any other.
TEST(FileDialog, SavingOverANameWithAQuoteAsksFirst)
{
    QTemporaryDir dir;
    const QString typed = QStringLiteral("foto \"final\".bmp");
    QFile existing(dir.filePath(typed));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // The dialog only returns a path and writes nothing, so the same existing file serves both
    // answers.
    for (const bool replace : {false, true}) {
        FileDialogRequest request;
        request.caption = QStringLiteral("Guardar como");
        request.save = true;
        request.filters = {QStringLiteral("Bitmap (*.bmp)")};
        request.fileName = dir.path() + QLatin1Char('/');
        request.defaultSuffix = QStringLiteral("bmp");
        QString question;
        const RealDialogRun run = RunRealDialog(request, [&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(typed);
            // The key press does not return while the question is open, because the message box
            // runs its own event loop. The timer fires inside that loop and answers from there.
            QTimer poll;
            poll.setInterval(5);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                // Until the question appears the active modal widget is not a message box, so the
                // cast gives null and the timer tries again.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    poll.stop();
                    question = box->text();
                    box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                }
            });
            poll.start();
            QTest::keyClick(name, Qt::Key_Return);
            poll.stop();
        });
        ASSERT_TRUE(run.shown);
        // If no question came up the text is still empty, and this check fails.
        EXPECT_TRUE(question.contains(typed)) << question.toStdString();
        // Answering no leaves the dialog without a choice, so the path is empty.
        EXPECT_EQ(run.chosen, replace ? dir.filePath(typed) : QString()) << run.chosen.toStdString();
    }
}

// A typed name with a quote is one name in every way the dialog reads a name: a folder of that
// name is entered, the type's extension is added when opening too, and a name that is not
// there is told as typed rather than looked for between its quotes, which could open another
// file.
TEST(FileDialog, ANameWithAQuoteIsReadWholeWhenOpeningAndForFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("carpeta \"a\"")));
    // "b.bmp" is there as a bait: reading only what follows the quote in the typed name 'otra
    // "b.bmp' would find and open it.
    for (const char* file : {"b.bmp", "foto \"x\".bmp"}) {
        QFile f(dir.filePath(QString::fromUtf8(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        bool save;
        const char* typed;
        const char* chosen;  // empty: the dialog stays open
        const char* entered; // the folder it then shows, empty for the one it opened on
        bool toldNotFound;
    };
    // A folder's name is entered both when saving and when opening, and nothing is chosen. In the
    // last case 'foto "x"' matches no file as typed, and with the suffix added it becomes the
    // existing 'foto "x".bmp'.
    const Case cases[] = {
        {true, "carpeta \"a\"", "", "carpeta \"a\"", false},
        {false, "carpeta \"a\"", "", "carpeta \"a\"", false},
        {false, "otra \"b.bmp", "", "", true},
        {false, "foto \"x\"", "foto \"x\".bmp", "", false},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(std::string(c.save ? "saving " : "opening ") + c.typed);
        FileDialogRequest request;
        request.caption = c.save ? QStringLiteral("Guardar como") : QStringLiteral("Abrir");
        request.save = c.save;
        request.filters = {QStringLiteral("Bitmap (*.bmp)")};
        request.fileName = dir.path() + QLatin1Char('/');
        request.defaultSuffix = QStringLiteral("bmp");
        QString told;
        bool open = false;
        QString shownFolder;
        const RealDialogRun run = RunRealDialog(request, [&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // Typed by the user: the list's selection of a matching file leaves the text alone.
            dialog->activateWindow();
            name->setFocus();
            ASSERT_TRUE(WaitFor([name] { return name->hasFocus(); }));
            name->setText(typed);
            QTimer poll;
            poll.setInterval(5);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    told = box->text();
                    // Closing the box ends its event loop, which lets the key press below return.
                    box->accept();
                }
            });
            poll.start();
            QTest::keyClick(name, Qt::Key_Return);
            poll.stop();
            // Read while the callback still has the dialog, since whether it stayed open and which
            // folder it shows can be asked only here.
            open = dialog->isVisible();
            shownFolder = dialog->directory().absolutePath();
        });
        ASSERT_TRUE(run.shown);
        const QString chosen = QString::fromUtf8(c.chosen);
        EXPECT_EQ(run.chosen.toStdString(), chosen.isEmpty() ? std::string() : dir.filePath(chosen).toStdString());
        if (chosen.isEmpty()) {
            EXPECT_TRUE(open);
            EXPECT_EQ(shownFolder.toStdString(), QDir(dir.filePath(QString::fromUtf8(c.entered))).absolutePath().toStdString());
        }
        // The message must quote the whole typed name when the file is missing. In the other cases
        // no message may appear at all, which the next check adds.
        EXPECT_EQ(told.contains(typed), c.toldNotFound) << told.toStdString();
        if (!c.toldNotFound) {
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
        }
    }
}
