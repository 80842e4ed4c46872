/*
 * Follows documents through their whole life in the multi-window frame: created or read by a
 * template, titled, shown in one or more windows, saved, and closed with or without a question.
 * Message boxes are answered by a recorder and the file dialog by a replaceable presenter, so no
 * test waits for a user. Closing takes effect partly through the event loop, which is why
 * Harness::Flush comes before a check that a document or window is gone. A presenter set by a test
 * is shared state and is put back once the step that needed it is over. Much of the rest checks
 * the main window's title, which depends on the active window, its maximised state and the
 * characters in the document's name.
 */
#include "PlatformHarness.h"

#include "platform/FileDialog.h"
#include "support/MessageBoxRecorder.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QImage>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

namespace {
// Gives back the full path. The QFile closes when it goes out of scope, so the bytes are on disk
// before the caller opens the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Flushes first, so that windows already closed but still waiting to be deleted are not counted.
// Callers also rely on this to let a pending close finish.
int LiveFrames(CMDIFrameWnd* frame)
{
    Harness::Flush();
    return static_cast<int>(frame->GetMdiArea()->subWindowList().size());
}
} // namespace

TEST(DocTemplate, FieldsOfTheSevenFieldString)
{
    Harness h;
    // The position is cast straight to DocStringIndex, so this list also fixes the order of the
    // enumerators: 0 is the empty first field, 4 the extension with its dot.
    const char* expected[] = {"", "Prueba", "Prueba", "Pruebas (*.tst)", ".tst", "ZOLV.Test", "ZOLV Test"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(h.m_template->GetDocString(static_cast<CDocTemplate::DocStringIndex>(i)), QString::fromLatin1(expected[i]));
}

TEST(DocTemplate, NewDocumentsAreNumberedAndShownActive)
{
    Harness h;
    CDocument* first = h.m_template->OpenDocumentFile(QString());
    CDocument* second = h.m_template->OpenDocumentFile(QString());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetTitle(), QStringLiteral("Prueba1"));
    EXPECT_EQ(second->GetTitle(), QStringLiteral("Prueba2"));
    EXPECT_TRUE(first->GetPathName().isEmpty());
    EXPECT_FALSE(first->IsModified());
    // The template lists its documents in the order they were opened, while the active one is the
    // newest.
    EXPECT_EQ(h.m_template->GetDocuments(), (QList<CDocument*>{first, second}));
    EXPECT_EQ(h.m_frame->GetActiveDocument(), second);
    EXPECT_TRUE(second->GetFirstView()->GetParentFrame()->isVisible());
    EXPECT_EQ(second->GetFirstView()->GetParentFrame()->windowTitle(), QStringLiteral("Prueba2"));
    // The main title adds the active document's title after the program's name, and the child
    // window shows the document's title alone.
    EXPECT_EQ(h.m_frame->windowTitle(), QStringLiteral("ZOLV - Prueba2"));
}

TEST(DocTemplate, OpeningReadsTheFileAndTitlesWithItsName)
{
    Harness h;
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("uno.tst"), "contenido");
    // The cast is unchecked; it holds because the harness's template makes TestDoc objects.
    auto* doc = static_cast<TestDoc*>(h.m_template->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_data, QByteArray("contenido"));
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("uno.tst"));
}

TEST(DocTemplate, AFailedOpeningLeavesNoDocumentAndNoWindow)
{
    Harness h;
    MessageBoxRecorder boxes;
    QTemporaryDir dir;
    // The file was never written, so reading it fails after the opening has begun; neither the
    // document nor a window may stay behind.
    EXPECT_EQ(h.m_template->OpenDocumentFile(dir.filePath(QStringLiteral("falta.tst"))), nullptr);
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("No se puede abrir el archivo")));
    EXPECT_TRUE(h.m_template->GetDocuments().isEmpty());
    EXPECT_EQ(LiveFrames(h.m_frame), 0);

    // The template creates the document itself, so the failure has to be asked for through a
    // static flag before any object exists.
    TestDoc::s_failNextNew = true;
    EXPECT_EQ(h.m_template->OpenDocumentFile(QString()), nullptr);
    EXPECT_TRUE(h.m_template->GetDocuments().isEmpty());
    EXPECT_EQ(LiveFrames(h.m_frame), 0);
}

TEST(DocTemplate, TheApplicationPicksTheTypeAndReusesAnOpenDocument)
{
    Harness h;
    auto second = CDocTemplate::Make<TestDoc, TestFrame, TestView>(
        201, QStringLiteral("\nOtro\nOtro\nOtros (*.otr)\n.otr\nZOLV.Otro\nZOLV Otro"));
    // The plain pointer is taken before the move, since the application owns the template
    // afterwards and the local smart pointer is empty.
    CDocTemplate* other = second.get();
    h.m_app->AddDocTemplate(std::move(second));
    QTemporaryDir dir;
    // The extension is in capitals while the type declares ".otr", so the match must ignore case.
    const QString a = WriteFile(dir, QStringLiteral("a.OTR"), "a");
    const QString b = WriteFile(dir, QStringLiteral("b.txt"), "b");
    CDocument* docA = h.m_app->OpenDocumentFile(a);
    ASSERT_NE(docA, nullptr);
    EXPECT_EQ(docA->GetDocTemplate(), other);
    // No extension matches: the first type tries.
    CDocument* docB = h.m_app->OpenDocumentFile(b);
    ASSERT_NE(docB, nullptr);
    EXPECT_EQ(docB->GetDocTemplate(), h.m_template);
    // The same file again: the open document comes to the front, no second window.
    EXPECT_EQ(h.m_app->OpenDocumentFile(a), docA);
    // Two windows for three openings: one for each file, none for the repeated one.
    EXPECT_EQ(LiveFrames(h.m_frame), 2);
    EXPECT_EQ(h.m_frame->GetActiveDocument(), docA);
    // The filters come one for each type in the order the types were added, then the entry for all
    // files.
    EXPECT_EQ(h.m_app->GetOpenFilters(),
              (QStringList{QStringLiteral("Pruebas (*.tst)"), QStringLiteral("Otros (*.otr)"),
                           QStringLiteral("Todos los archivos (*.*)")}));
}

TEST(DocumentClosing, TheLastWindowAsksForAModifiedDocument)
{
    struct Case {
        bool modified;
        int answer;
        bool asked;
        bool closed;
    } cases[] = {
        {false, IDYES, false, true},
        {true, IDCANCEL, true, false},
        {true, IDNO, true, true},
    };
    for (const Case& c : cases) {
        Harness h;
        MessageBoxRecorder boxes;
        // The answer is set even for the unmodified document; the count below shows that no
        // question used it.
        boxes.Answer({c.answer});
        // A QPointer turns null when the document is deleted, which lets the test ask about it
        // afterwards without touching freed memory.
        QPointer<CDocument> doc = h.m_template->OpenDocumentFile(QString());
        doc->SetModifiedFlag(c.modified);
        CMDIChildWnd* frame = doc->GetFirstView()->GetParentFrame();
        frame->close();
        Harness::Flush();
        EXPECT_EQ(boxes.Count(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(boxes.Last().text, QStringLiteral("¿Guardar cambios a Prueba1?"));
            // The whole type is compared here, both buttons and icon.
            EXPECT_EQ(boxes.Last().type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        }
        EXPECT_EQ(doc.isNull(), c.closed);
        EXPECT_EQ(LiveFrames(h.m_frame), c.closed ? 0 : 1);
        if (c.closed) {
            // Two of the cases close the window, and each expects exactly one entry, so nothing
            // logged for an earlier case may remain.
            EXPECT_EQ(Log().events, QStringList{QStringLiteral("destroy Prueba1 doc=Prueba1")});
        }
    }
}

// "Sí" keeps the work: the document is written (a new one through "Guardar como") before its
// window goes; a save that does not happen keeps the window and the changes.
TEST(DocumentClosing, AnsweringYesSavesBeforeTheWindowCloses)
{
    struct Case {
        const char* name;
        bool fromFile;
        bool chooseTarget;  // in "Guardar como"
        bool askedForName;
        bool closed;
    } cases[] = {
        {"opened file", true, false, false, true},
        {"new, name chosen", false, true, true, true},
        {"new, dialog cancelled", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        MessageBoxRecorder boxes;
        boxes.Answer({IDYES});
        QTemporaryDir dir;
        const QString opened = WriteFile(dir, QStringLiteral("viejo.tst"), "antes");
        const QString target = dir.filePath(QStringLiteral("nuevo.tst"));
        int asked = 0;
        // Stands in for the file dialog. An empty result means the user cancelled, and the counter
        // tells whether a name was asked for at all.
        FileDialogPresenter previous = SetFileDialogPresenter([&](const FileDialogRequest&) {
            ++asked;
            return c.chooseTarget ? target : QString();
        });
        QPointer<TestDoc> doc = static_cast<TestDoc*>(h.m_template->OpenDocumentFile(c.fromFile ? opened : QString()));
        ASSERT_FALSE(doc.isNull());
        doc->m_data = "despues";
        doc->SetModifiedFlag(true);
        doc->GetFirstView()->GetParentFrame()->close();
        Harness::Flush();
        // The presenter refers to locals of this case, so the earlier one goes back once the
        // closing is done.
        SetFileDialogPresenter(previous);
        EXPECT_EQ(boxes.Count(), 1);
        EXPECT_EQ(asked, c.askedForName ? 1 : 0);
        EXPECT_EQ(doc.isNull(), c.closed);
        EXPECT_EQ(LiveFrames(h.m_frame), c.closed ? 0 : 1);
        // An opened document is written back to its own path, "viejo.tst", without asking for a
        // name; a new one goes to the chosen "nuevo.tst".
        const QString written = c.fromFile ? opened : target;
        QFile f(written);
        if (c.closed) {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("despues"));
        } else {
            EXPECT_FALSE(f.exists());
            // The document may be used here because this branch is reached only when it is
            // expected to be still open; after a close the pointer would be null.
            EXPECT_TRUE(doc->IsModified());
        }
    }
}

TEST(DocumentClosing, ASecondWindowClosesAloneAndTitlesAreNumbered)
{
    Harness h;
    MessageBoxRecorder boxes;
    QPointer<CDocument> doc = h.m_template->OpenDocumentFile(QString());
    doc->SetModifiedFlag(true);
    // Opens a second window on the same document. From then on both windows carry a number,
    // including the one that was there before.
    h.m_frame->OnWindowNew();
    ASSERT_EQ(doc->GetViews().size(), 2);
    CMDIChildWnd* one = doc->GetViews()[0]->GetParentFrame();
    CMDIChildWnd* two = doc->GetViews()[1]->GetParentFrame();
    EXPECT_EQ(one->windowTitle(), QStringLiteral("Prueba1:1"));
    EXPECT_EQ(two->windowTitle(), QStringLiteral("Prueba1:2"));
    two->close();
    // The document is modified, yet nothing is asked: another window still shows it, so no changes
    // are at stake.
    EXPECT_EQ(boxes.Count(), 0);
    // This count flushes, so the second window is gone before the next lines expect the first to
    // have lost its ":1".
    EXPECT_EQ(LiveFrames(h.m_frame), 1);
    ASSERT_FALSE(doc.isNull());
    EXPECT_EQ(one->windowTitle(), QStringLiteral("Prueba1"));
    // Closing the last window would ask about changes, so the flag is cleared to let it close
    // silently.
    doc->SetModifiedFlag(false);
    one->close();
    Harness::Flush();
    EXPECT_TRUE(doc.isNull());
}

TEST(DocumentViews, UpdateAllViewsSkipsTheSender)
{
    Harness h;
    CDocument* doc = h.m_template->OpenDocumentFile(QString());
    h.m_frame->OnWindowNew();
    auto* a = static_cast<TestView*>(doc->GetViews()[0]);
    auto* b = static_cast<TestView*>(doc->GetViews()[1]);
    // Opening the windows may already have updated the views, so the counts are compared with what
    // they were and not with zero.
    const int aBefore = a->m_nUpdates;
    const int bBefore = b->m_nUpdates;
    doc->UpdateAllViews(a, 1);
    EXPECT_EQ(a->m_nUpdates, aBefore);
    EXPECT_EQ(b->m_nUpdates, bBefore + 1);
    // With no sender nobody is skipped, so the first view is updated this time.
    doc->UpdateAllViews(nullptr);
    EXPECT_EQ(a->m_nUpdates, aBefore + 1);
}

TEST(DocumentSaving, SaveAsWritesTheContentsAndKeepsTheNewPath)
{
    Harness h;
    QTemporaryDir dir;
    QStringList filters;
    QString suffix;
    const QString target = dir.filePath(QStringLiteral("nuevo.tst"));
    QString proposed;
    FileDialogPresenter previous = SetFileDialogPresenter([&](const FileDialogRequest& r) {
        filters = r.filters;
        suffix = r.defaultSuffix;
        proposed = r.fileName;
        return target;
    });
    auto* doc = static_cast<TestDoc*>(h.m_template->OpenDocumentFile(QString()));
    doc->m_data = "datos";
    doc->SetModifiedFlag(true);
    // The document has no path yet, so this command has to go through the dialog, and the
    // presenter's answer becomes the path.
    EXPECT_TRUE(h.m_frame->RouteCommand(57603));
    SetFileDialogPresenter(previous);
    EXPECT_EQ(filters, QStringList{QStringLiteral("Pruebas (*.tst)")});
    EXPECT_EQ(suffix, QStringLiteral("tst")) << "a name typed without an extension gets the type's";
    EXPECT_EQ(proposed, QStringLiteral("Prueba1.tst")) << "the title, with the type's extension";
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("datos"));
    // A successful save takes over the new path, retitles the document with the file's name and
    // clears the modified flag.
    EXPECT_EQ(doc->GetPathName(), target);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("nuevo.tst"));
    EXPECT_FALSE(doc->IsModified());
    // Once it has a file, "Guardar como" offers that file; cancelled, nothing changes.
    proposed.clear();
    previous = SetFileDialogPresenter([&](const FileDialogRequest& r) {
        proposed = r.fileName;
        return QString();
    });
    // The result says that the command was handled, not that a file was written: it is true
    // although the presenter cancels.
    EXPECT_TRUE(h.m_frame->RouteCommand(57604));
    SetFileDialogPresenter(previous);
    EXPECT_EQ(proposed, target);
    EXPECT_EQ(doc->GetPathName(), target);
}

TEST(DocumentSaving, AFailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    Harness h;
    MessageBoxRecorder boxes;
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("viejo.tst"), "antes");
    auto* doc = static_cast<TestDoc*>(h.m_template->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    doc->m_data = "despues";
    doc->SetModifiedFlag(true);
    // The folder "no/existe" was never made, so the file cannot be created there. The failure must
    // come back as false, with one message and the flag still set.
    EXPECT_FALSE(doc->OnSaveDocument(dir.filePath(QStringLiteral("no/existe/viejo.tst"))));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("No se puede guardar el archivo")));
    EXPECT_TRUE(doc->IsModified());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The document held "despues" when the save failed, so finding "antes" shows that the old file
    // was left alone.
    EXPECT_EQ(f.readAll(), QByteArray("antes"));
}

TEST(DocTemplate, TheMainTitleCarriesTheDocumentTitleAndABracketedWindowTitleWhenMaximised)
{
    Harness h;
    CDocument* doc = h.m_template->OpenDocumentFile(QString());
    ASSERT_NE(doc, nullptr);
    CMDIChildWnd* first = doc->GetFirstView()->GetParentFrame();
    EXPECT_EQ(h.m_frame->windowTitle(), QStringLiteral("ZOLV - Prueba1"));
    h.m_frame->OnWindowNew();
    CMDIChildWnd* second = h.m_frame->MDIGetActive();
    ASSERT_NE(second, first);
    struct Case {
        CMDIChildWnd* active;
        bool maximised;
        const char* title;
    } cases[] = {
        {second, false, "ZOLV - Prueba1"},
        {second, true, "ZOLV - [Prueba1:2]"},
        {first, true, "ZOLV - [Prueba1:1]"},
        {first, false, "ZOLV - Prueba1"},
    };
    for (const Case& c : cases) {
        // Activated before its state changes, because the main title follows the active window.
        c.active->MDIActivate();
        if (c.maximised)
            c.active->showMaximized();
        else
            c.active->showNormal();
        EXPECT_EQ(h.m_frame->windowTitle().toStdString(), c.title);
    }
}

TEST(DocTemplate, TheMainTitleFollowsTheActiveDocumentThroughMaximisingAndRestoring)
{
    Harness h;
    CDocument* one = h.m_template->OpenDocumentFile(QString());
    CDocument* two = h.m_template->OpenDocumentFile(QString());
    ASSERT_TRUE(one && two);
    CMDIChildWnd* a = one->GetFirstView()->GetParentFrame();
    CMDIChildWnd* b = two->GetFirstView()->GetParentFrame();
    a->MDIActivate();
    a->showMaximized();
    EXPECT_EQ(h.m_frame->windowTitle().toStdString(), "ZOLV - [Prueba1]");
    // The second window is activated while the first is still maximised, so the bracketed title
    // has to change hands.
    b->MDIActivate();
    b->showMaximized();
    EXPECT_EQ(h.m_frame->windowTitle().toStdString(), "ZOLV - [Prueba2]");
    b->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(h.m_frame->windowTitle().toStdString(), "ZOLV - Prueba2");
    a->MDIActivate();
    a->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(h.m_frame->windowTitle().toStdString(), "ZOLV - Prueba1");
    // The new name of the active document must reach the main title at once; no events are
    // processed in between.
    one->SetTitle(QStringLiteral("Otro"));
    EXPECT_EQ(h.m_frame->windowTitle().toStdString(), "ZOLV - Otro");
}

// "[*]" is Qt's changed-mark placeholder; a name holding it must still be shown as typed.
TEST(DocTemplate, ATitleHoldingQtsChangedMarkIsShownAsTyped)
{
    Harness h;
    CDocument* plain = h.m_template->OpenDocumentFile(QString());
    CDocument* marked = h.m_template->OpenDocumentFile(QString());
    ASSERT_TRUE(plain && marked);
    plain->SetTitle(QStringLiteral("ab"));
    marked->SetTitle(QStringLiteral("a[*]b"));
    CMDIChildWnd* plainFrame = plain->GetFirstView()->GetParentFrame();
    CMDIChildWnd* markedFrame = marked->GetFirstView()->GetParentFrame();
    // The main window must be shown for a native window to exist; windowHandle() is null until
    // then.
    h.m_frame->show();
    markedFrame->MDIActivate();
    Harness::Flush();
    ASSERT_NE(h.m_frame->windowHandle(), nullptr);
    // windowTitle() would return the text with the placeholder unread, so the test asks the native
    // window, which holds the text as Qt resolved it.
    EXPECT_EQ(h.m_frame->windowHandle()->title().toStdString(), "ZOLV - a[*]b");
    markedFrame->showMaximized();
    Harness::Flush();
    EXPECT_EQ(h.m_frame->windowHandle()->title().toStdString(), "ZOLV - [a[*]b]");
    markedFrame->showNormal();

    // The child's own title bar, each grabbed while active: drawn like "ab" when Qt drops the mark.
    const QRect place(0, 0, 240, 120);
    // Both windows get the same place and size, so the pictures can differ by their titles and not
    // by their shape.
    plainFrame->setGeometry(place);
    markedFrame->setGeometry(place);
    markedFrame->MDIActivate();
    Harness::Flush();
    const QImage markedBar = markedFrame->grab().toImage();
    plainFrame->MDIActivate();
    Harness::Flush();
    const QImage plainBar = plainFrame->grab().toImage();
    EXPECT_NE(markedBar, plainBar);
}

// Names that make "[*]" only together with the brackets around a maximised window's title:
// the main title still shows every character typed.
TEST(DocTemplate, ANameThatMeetsTheBracketsOfTheMainTitleIsShownAsTyped)
{
    Harness h;
    CDocument* doc = h.m_template->OpenDocumentFile(QString());
    ASSERT_NE(doc, nullptr);
    CMDIChildWnd* frame = doc->GetFirstView()->GetParentFrame();
    h.m_frame->show();
    frame->MDIActivate();
    Harness::Flush();
    ASSERT_NE(h.m_frame->windowHandle(), nullptr);
    // "abc[*" in brackets becomes "[abc[*]", and "*]abc" becomes "[*]abc]": each holds the
    // placeholder only once the brackets are added. The last two names cover two open halves and a
    // complete mark.
    for (const char* name : {"abc[*", "*]abc", "[*", "*]", "a[*][*", "[*]"}) {
        SCOPED_TRACE(name);
        doc->SetTitle(QString::fromUtf8(name));
        frame->showMaximized();
        Harness::Flush();
        EXPECT_EQ(h.m_frame->windowHandle()->title().toStdString(), std::string("ZOLV - [") + name + "]");
        // Restoring takes the brackets away, so the same name is checked alone too, and the next
        // name starts from a normal window.
        frame->showNormal();
        Harness::Flush();
        EXPECT_EQ(h.m_frame->windowHandle()->title().toStdString(), std::string("ZOLV - ") + name);
    }
}

// Leaving with changes in documents of two types: "Cancelar" at the first question keeps the
// program and every document open, and asks nothing more.
TEST(DocumentClosing, CancelWhenLeavingKeepsTheProgramAndAllDocumentsOpen)
{
    Harness h;
    auto second = CDocTemplate::Make<TestDoc, TestFrame, TestView>(
        201, QStringLiteral("\nOtro\nOtro\nOtros (*.otr)\n.otr\nZOLV.Otro\nZOLV Otro"));
    CDocTemplate* other = second.get();
    h.m_app->AddDocTemplate(std::move(second));
    QPointer<CDocument> first = h.m_template->OpenDocumentFile(QString());
    QPointer<CDocument> last = other->OpenDocumentFile(QString());
    ASSERT_TRUE(first && last);
    first->SetModifiedFlag(true);
    last->SetModifiedFlag(true);
    MessageBoxRecorder boxes;
    // IDNO is there for a second question that must not come; if one were asked, its text would
    // appear in the list compared below.
    boxes.Answer({IDCANCEL, IDNO});
    // close() returns false when the window refuses the close event, which is how the cancelled
    // leaving shows.
    EXPECT_FALSE(h.m_frame->close());
    Harness::Flush();
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("¿Guardar cambios a Prueba1?")});
    // Stops the test here if the frame has been deleted, since the next lines use it.
    ASSERT_FALSE(h.m_frame.isNull());
    EXPECT_TRUE(h.m_frame->isVisible());
    EXPECT_FALSE(first.isNull());
    EXPECT_FALSE(last.isNull());
    EXPECT_EQ(LiveFrames(h.m_frame), 2);
}

// A title that already holds a dot is proposed as it stands: the dialog's own suffix still
// applies to a name typed without one.
TEST(DocumentSaving, ATitleWithADotIsProposedWithoutTheTypesExtensionAdded)
{
    Harness h;
    QTemporaryDir dir;
    QString proposed;
    FileDialogPresenter previous = SetFileDialogPresenter([&](const FileDialogRequest& r) {
        proposed = r.fileName;
        return QString();
    });
    auto* doc = static_cast<TestDoc*>(h.m_template->OpenDocumentFile(QString()));
    ASSERT_NE(doc, nullptr);
    doc->SetTitle(QStringLiteral("informe.v2"));
    EXPECT_TRUE(h.m_frame->RouteCommand(57604));
    SetFileDialogPresenter(previous);
    // "Prueba1" is offered elsewhere as "Prueba1.tst", but this title counts as having an
    // extension, so it does not become "informe.v2.tst".
    EXPECT_EQ(proposed, QStringLiteral("informe.v2"));
    // The presenter cancelled, so the document remains without a file.
    EXPECT_TRUE(doc->GetPathName().isEmpty());
}
