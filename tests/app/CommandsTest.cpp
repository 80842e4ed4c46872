/*
 * Runs the shell's commands against a whole program started by AppFixture, then reads the outcome
 * from the document templates, the MDI windows, the recorded messages or the saved profile.
 * Commands go in through the main frame's RouteCommand, except in one help test that presses F1
 * itself. A modal dialog holds RouteCommand until it closes, so its answer has to be arranged
 * first: WhenModal for dialogs made of widgets, SetFileDialogPresenter for the file dialog. The
 * help tests turn on one path, ZOLV.html beside the program, and on the window that
 * CHelpWindow::Instance() returns.
 */
#include "app/CHelpWindow.h"
#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "platform/CDocTemplate.h"
#include "platform/CDocument.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CNewTypeDlg.h"
#include "platform/FileDialog.h"
#include "platform/Settings.h"
#include "resources/StringTable.h"
#include "resources/resource.h"
#include "workspace/CChildFrame.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"
#include "support/AppFixture.h"
#include "support/BmpBuilder.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
int OpenWindows(CMainFrame* frame)
{
    // A widget given to deleteLater exists until its DeferredDelete event is delivered. Delivering
    // those events first keeps a window that is already closed out of the count.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<int>(frame->GetMdiArea()->subWindowList().size());
}

// Answers the next modal dialog from the event loop, as a user would.
template <typename Fn>
void WhenModal(Fn fn)
{
    // The timer can fire only once an event loop runs, so this must be called before the command
    // that opens the dialog; the dialog's own loop then runs fn. The lambda keeps a copy of fn,
    // but whatever fn captures by reference has to live until the dialog is closed. It fires once:
    // if no modal widget is up at that moment, fn is not called.
    QTimer::singleShot(0, [fn] {
        if (QWidget* w = QApplication::activeModalWidget())
            fn(w);
    });
}
} // namespace

TEST(AppCommands, ImgViewFindsNoDictionaryTypeAndSaysSo)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    // Drops anything reported during start-up, so that the count of 1 below belongs to this
    // command alone.
    fixture.Messages().Clear();
    EXPECT_TRUE(fixture.MainFrame()->RouteCommand(ID_IMG_VIEW));
    ASSERT_EQ(fixture.Messages().Count(), 1);
    EXPECT_EQ(fixture.Messages().Last().text, QStringLiteral("Error en el template"));
    EXPECT_EQ(fixture.Messages().Last().caption, QStringLiteral("ZOLV"));
    EXPECT_EQ(fixture.Messages().Last().type, MB_OK);
    EXPECT_EQ(OpenWindows(fixture.MainFrame()), 0);
    // A document could exist without a window, so the templates are asked as well as the MDI area.
    for (CDocTemplate* t : fixture.App()->GetDocTemplates())
        EXPECT_TRUE(t->GetDocuments().isEmpty());
}

TEST(AppCommands, ImgViewOpensAnEmptyDocumentOfADictionaryTypeWhenOneIsRegistered)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    fixture.Messages().Clear();
    // The unregistered type 130 ("Diccionario"), registered here with the picture classes.
    fixture.App()->AddDocTemplate(
        CDocTemplate::Make<CZOLVDoc, CChildFrame, CZOLVView>(IDR_DICTIONARYTYPE, AfxLoadString(IDR_DICTIONARYTYPE)));
    // The two types registered at start-up, pictures and figures, hold places 0 and 1, so the one
    // just added is at 2.
    CDocTemplate* dictionary = fixture.App()->GetDocTemplates().at(2);
    EXPECT_TRUE(fixture.MainFrame()->RouteCommand(ID_IMG_VIEW));
    EXPECT_EQ(fixture.Messages().Count(), 0);
    ASSERT_EQ(dictionary->GetDocuments().size(), 1);
    EXPECT_EQ(dictionary->GetDocuments()[0]->GetTitle(), QStringLiteral("Diccionario1"));
    // The new type shares its document, frame and view classes with the picture type, so only the
    // template that holds the document tells which of the two was chosen.
    EXPECT_TRUE(fixture.App()->GetDocTemplates().at(0)->GetDocuments().isEmpty());
    EXPECT_EQ(OpenWindows(fixture.MainFrame()), 1);
}

TEST(AppCommands, TheAboutBoxShowsThePictureAndClosesWithEscape)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    QString caption;
    QSize picture;
    // The lambda may fill these locals by reference because RouteCommand returns only after the
    // dialog has closed. If no dialog came up, caption would stay empty and the comparison below
    // would fail.
    WhenModal([&](QWidget* w) {
        caption = w->windowTitle();
        // Without a label of that name, picture keeps the invalid default QSize, which cannot
        // equal 486 by 253.
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("picture")))
            picture = label->pixmap().size();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_TRUE(fixture.MainFrame()->RouteCommand(ID_APP_ABOUT));
    EXPECT_EQ(caption, QStringLiteral("Acerca de..."));
    EXPECT_EQ(picture, QSize(486, 253));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(AppCommands, NewOffersBothTypesAndCreatesTheChosenOne)
{
    // One answer to the dialog and what must follow from it: the row clicked, whether Enter or
    // Escape ends the dialog, the documents then held by each type, and the menu resource in use.
    // The last case selects the figure type and cancels, so there are no documents and the menu
    // stays at 128.
    struct Case {
        int row;
        bool accept;
        int pictures;
        int figures;
        unsigned menu;
    } cases[] = {
        {0, true, 1, 0, 129},
        {1, true, 0, 1, 131},
        {1, false, 0, 0, 128},
    };
    for (const Case& c : cases) {
        // A fresh program for each case keeps the document counts starting at 0 and the numbers in
        // the titles at 1.
        AppFixture fixture;
        ASSERT_TRUE(fixture.Start());
        QStringList offered;
        QString title;
        WhenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<CNewTypeDlg*>(w);
            if (!dialog)
                return;
            title = dialog->windowTitle();
            for (int i = 0; i < dialog->GetList()->count(); ++i)
                offered << dialog->GetList()->item(i)->text();
            QListWidget* list = dialog->GetList();
            // visualItemRect gives viewport coordinates, so the click goes to the viewport and not
            // to the list widget around it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(c.row)).center());
            QTest::keyClick(dialog, c.accept ? Qt::Key_Return : Qt::Key_Escape);
        });
        // "Nuevo" is in the picture menu; the command itself is the application's.
        EXPECT_TRUE(fixture.MainFrame()->RouteCommand(ID_FILE_NEW));
        EXPECT_EQ(title, QStringLiteral("Nuevo"));
        EXPECT_EQ(offered, (QStringList{QStringLiteral("ZOLV"), QStringLiteral("Editor de figuras")}));
        const QList<CDocTemplate*> types = fixture.App()->GetDocTemplates();
        EXPECT_EQ(types[0]->GetDocuments().size(), c.pictures);
        EXPECT_EQ(types[1]->GetDocuments().size(), c.figures);
        EXPECT_EQ(fixture.MainFrame()->GetActiveMenuResource(), c.menu);
        // The title is read only where a document is expected, since element 0 of an empty list
        // must not be touched.
        if (c.figures) {
            EXPECT_EQ(types[1]->GetDocuments()[0]->GetTitle(), QStringLiteral("Figura1"));
        }
        if (c.pictures) {
            EXPECT_EQ(types[0]->GetDocuments()[0]->GetTitle(), QStringLiteral("ZOLV1"));
        }
    }
}

TEST(AppCommands, OpenFiltersByTypeAndTheExtensionChoosesTheType)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    QDir folder(QFileInfo(fixture.ProgramPath()).absolutePath());
    ASSERT_TRUE(WriteBytes(folder.filePath(QStringLiteral("dibujo.pgm")), "x"));
    // The name is in capitals on purpose: FOTO.BMP must still be matched with the picture type,
    // whose filter is written *.bmp.
    ASSERT_TRUE(WriteBytes(folder.filePath(QStringLiteral("FOTO.BMP")), GreyBmp8(4, 3, [](int x, int y) { return std::uint8_t(x * y); })));
    struct Case {
        const char* name;
        // Position in GetDocTemplates: 0 is the picture type, 1 the figure type.
        int type;
    } cases[] = {{"dibujo.pgm", 1}, {"FOTO.BMP", 0}};
    for (const Case& c : cases) {
        QStringList filters;
        // Takes the place of the file dialog: it notes the filters offered and answers with the
        // path of this case. The lambda refers to locals of the loop body, so the previous
        // presenter is put back as soon as the command returns, before any assertion can leave the
        // test.
        FileDialogPresenter previous = SetFileDialogPresenter([&](const FileDialogRequest& r) {
            filters = r.filters;
            return folder.filePath(QString::fromLatin1(c.name));
        });
        EXPECT_TRUE(fixture.MainFrame()->RouteCommand(ID_FILE_OPEN));
        SetFileDialogPresenter(previous);
        EXPECT_EQ(filters, (QStringList{QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("Figuras (*.pgm)"),
                                        QStringLiteral("Todos los archivos (*.*)")}));
        CDocument* doc = fixture.MainFrame()->GetActiveDocument();
        ASSERT_NE(doc, nullptr) << c.name;
        EXPECT_EQ(doc->GetDocTemplate(), fixture.App()->GetDocTemplates().at(c.type)) << c.name;
        EXPECT_EQ(doc->GetTitle(), QString::fromLatin1(c.name));
    }
    // Cancelling the dialog opens nothing.
    FileDialogPresenter previous = SetFileDialogPresenter([](const FileDialogRequest&) { return QString(); });
    fixture.MainFrame()->RouteCommand(ID_FILE_OPEN);
    SetFileDialogPresenter(previous);
    // One program serves the whole test, so the windows of both cases are still open; the
    // cancelled dialog must not have added a third.
    EXPECT_EQ(OpenWindows(fixture.MainFrame()), 2);
}

TEST(HelpCommand, AMissingGuideIsReportedAndNothingOpens)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    fixture.Messages().Clear();
    EXPECT_TRUE(fixture.MainFrame()->RouteCommand(ID_HELP_FINDER));
    ASSERT_EQ(fixture.Messages().Count(), 1);
    EXPECT_TRUE(fixture.Messages().Last().text.startsWith(QStringLiteral("No se encuentra la guía de ayuda")));
    // Either state will do: no help window was ever made, or one exists but is hidden.
    EXPECT_TRUE(CHelpWindow::Instance() == nullptr || !CHelpWindow::Instance()->isVisible());
}

// A guide that is there but holds nothing to show is told as unreadable and opens no window;
// once it holds the guide, F1 shows it.
TEST(HelpCommand, AGuideWithNothingToShowIsReportedAsUnreadable)
{
    AppFixture fixture;
    const QString guide = QFileInfo(fixture.ProgramPath()).absolutePath() + QStringLiteral("/ZOLV.html");
    // Replaces the whole guide and succeeds only if every byte was accepted. The QFile is local,
    // so it is closed and flushed on return, before the command reads the guide.
    auto writeGuide = [&guide](const QByteArray& bytes) {
        QFile file(guide);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    // An empty file, not an absent one: it has to lead to the unreadable message instead of the
    // missing one.
    ASSERT_TRUE(writeGuide(QByteArray()));
    ASSERT_TRUE(fixture.Start());
    fixture.Messages().Clear();
    EXPECT_TRUE(fixture.MainFrame()->RouteCommand(ID_HELP_FINDER));
    ASSERT_EQ(fixture.Messages().Count(), 1);
    const QString text = fixture.Messages().Last().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("No se puede leer la guía de ayuda "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("ZOLV.html."))) << text.toStdString();
    // The window made for it goes: kept, it would hold on to the unreadable page.
    EXPECT_TRUE(WaitFor([] { return CHelpWindow::Instance() == nullptr; }));

    fixture.Messages().Clear();
    ASSERT_TRUE(writeGuide("<html><body><p>Abrir una imagen</p></body></html>"));
    EXPECT_TRUE(fixture.MainFrame()->RouteCommand(ID_HELP_FINDER));
    // This wait is an assertion because the lines after it use Instance() without testing it for
    // null.
    ASSERT_TRUE(WaitFor([] { return CHelpWindow::Instance() && CHelpWindow::Instance()->isVisible(); }));
    EXPECT_EQ(CHelpWindow::Instance()->GetBrowser()->toPlainText(), QStringLiteral("Abrir una imagen"));
    EXPECT_EQ(fixture.Messages().Count(), 0);
    CHelpWindow::Instance()->close();
}

// A guide the user may not read is there: it is told as unreadable, not as missing.
TEST(HelpCommand, AGuideTheUserMayNotReadIsToldAsUnreadable)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions";
    AppFixture fixture;
    const QString guide = QFileInfo(fixture.ProgramPath()).absolutePath() + QStringLiteral("/ZOLV.html");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLV_BINARY_DIR "/ZOLV.html"), guide));
    // With write permission alone the file can still be found but not opened for reading, which
    // separates this case from a missing guide.
    ASSERT_TRUE(QFile::setPermissions(guide, QFileDevice::WriteOwner));
    ASSERT_TRUE(fixture.Start());
    fixture.Messages().Clear();
    EXPECT_TRUE(fixture.MainFrame()->RouteCommand(ID_HELP_FINDER));
    ASSERT_EQ(fixture.Messages().Count(), 1);
    // The whole text is compared here, since it must name both the full path and the lack of
    // permission as the reason.
    EXPECT_EQ(fixture.Messages().Last().text,
              QStringLiteral("No se puede leer la guía de ayuda %1: no hay permiso para leerla.").arg(guide));
    EXPECT_TRUE(CHelpWindow::Instance() == nullptr || !CHelpWindow::Instance()->isVisible());
    QFile::setPermissions(guide, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(HelpCommand, F1ShowsTheSpanishGuideShippedBesideTheProgram)
{
    AppFixture fixture;
    const QString guide = QFileInfo(fixture.ProgramPath()).absolutePath() + QStringLiteral("/ZOLV.html");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLV_BINARY_DIR "/ZOLV.html"), guide));
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    // Qt delivers shortcuts only in the active window, so F1 would do nothing before the frame has
    // been activated.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    fixture.Messages().Clear();
    QTest::keyClick(frame, Qt::Key_F1);
    ASSERT_TRUE(WaitFor([] { return CHelpWindow::Instance() && CHelpWindow::Instance()->isVisible(); }));
    EXPECT_EQ(CHelpWindow::Instance()->windowTitle(), QStringLiteral("Ayuda de ZOLV"));
    const QString text = CHelpWindow::Instance()->GetBrowser()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Abrir una imagen")));
    EXPECT_TRUE(text.contains(QStringLiteral("editor de figuras")));
    EXPECT_EQ(fixture.Messages().Count(), 0);
    CHelpWindow::Instance()->close();
}

TEST(AppCommands, ExitClosesTheMainWindowAndSavesItsPlacement)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    // QPointer turns null when its object is destroyed, so it can still be tested after the exit;
    // a plain pointer would be left dangling.
    QPointer<CMainFrame> frame = fixture.MainFrame();
    // Put there as a user does, by its frame.
    frame->move(40, 30);
    frame->resize(600, 450);
    EXPECT_TRUE(frame->RouteCommand(ID_APP_EXIT));
    // Carries out the frame's pending deletion now, as the test has no running event loop that
    // would do it before the next check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    // The saved values are left, top, right and bottom, each padded to four digits: 40 + 600 gives
    // 0640 and 30 + 450 gives 0480.
    EXPECT_EQ(AfxGetProfileString(QStringLiteral("Window size"), QStringLiteral("Rect")), QStringLiteral("0040 0030 0640 0480"));
}

TEST(AppCommands, OpeningAFileThatIsOpenBringsItsWindowForwardAsTheUserLeftIt)
{
    // A maximised window stays maximised and a normal one normal, while a minimised one has to
    // come back to normal size, because bringing it forward as an icon would show the user
    // nothing.
    struct Case {
        const char* left;
        Qt::WindowStates state; // of the picture's window before the second "Abrir"
        Qt::WindowStates shown; // and after it
    } cases[] = {
        {"normal", Qt::WindowNoState, Qt::WindowNoState},
        {"maximised", Qt::WindowMaximized, Qt::WindowMaximized},
        {"minimised", Qt::WindowMinimized, Qt::WindowNoState},
    };
    for (const Case& c : cases) {
        AppFixture fixture;
        ASSERT_TRUE(fixture.Start());
        CMainFrame* frame = fixture.MainFrame();
        const QString picture = QDir(QFileInfo(fixture.ProgramPath()).absolutePath()).filePath(QStringLiteral("Img1.bmp"));
        ASSERT_TRUE(WriteBytes(picture, GreyBmp8(8, 6, [](int x, int y) { return std::uint8_t(x * y); })));
        // Stays in place for both "Abrir" commands, so the second one asks for the very same path
        // as the first.
        FileDialogPresenter previous = SetFileDialogPresenter([&](const FileDialogRequest&) { return picture; });
        ASSERT_TRUE(frame->RouteCommand(ID_FILE_OPEN));
        CMDIChildWnd* window = frame->MDIGetActive();
        ASSERT_NE(window, nullptr);
        if (c.state & Qt::WindowMaximized)
            window->showMaximized();
        if (c.state & Qt::WindowMinimized)
            window->showMinimized();
        // The mask leaves out other bits such as WindowActive, which have no part in the
        // comparison. The second command must not be sent until the window has really reached the
        // state of the case.
        ASSERT_TRUE(WaitFor([&] { return (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) == c.state; }))
            << c.left;

        EXPECT_TRUE(frame->RouteCommand(ID_FILE_OPEN)) << c.left;
        SetFileDialogPresenter(previous);
        QApplication::processEvents();
        EXPECT_EQ(OpenWindows(frame), 1) << c.left;
        // The same pointer as before proves that the first window was reused and not closed and
        // replaced by another.
        EXPECT_EQ(frame->MDIGetActive(), window) << c.left;
        EXPECT_EQ(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), c.shown) << c.left;
        // A maximised child puts its title in square brackets in the frame's caption; otherwise
        // the title follows the dash plainly.
        EXPECT_EQ(frame->windowTitle(), c.shown & Qt::WindowMaximized ? QStringLiteral("ZOLV - [Img1.bmp]")
                                                                       : QStringLiteral("ZOLV - Img1.bmp"))
            << c.left;
    }
}
