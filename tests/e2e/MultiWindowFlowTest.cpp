// Several pictures and figures open at once: which window the user lands in when one closes
// and whether the main title and the menus follow it, two windows of one picture while one of
// them recognises, two runs with one cancelled, a figure in two windows whose image is renamed
// or deleted, and "Salir" answered in turn.
#include "E2eSupport.h"

#include "figure/CBezier.h"
#include "figure/CBezierDoc.h"
#include "figure/CBezierView.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "workspace/CRecognitionJob.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QToolButton>

using namespace e2e;

namespace {

class MultiWindowFlow : public ProgramFlow {
protected:
    void SetUp() override
    {
        g_bShowProgress = true;
        m_nRunsEndMs = 30000;
        ProgramFlow::SetUp();
    }
    void TearDown() override
    {
        ProgramFlow::TearDown();
        g_bShowProgress = true;
    }

    CView* OpenPicture(const char* name)
    {
        FileDialogAnswer answer(Sample(name));
        EXPECT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
        return m_frame->GetActiveView();
    }

    CView* OpenFigure(const QString& name)
    {
        QTreeWidgetItem* item = FindTreeItem(m_tree, name);
        EXPECT_TRUE(item) << name.toStdString();
        if (!item)
            return nullptr;
        const QPoint at = m_tree->visualItemRect(item).center();
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, at);
        return m_frame->GetActiveView();
    }

    CView* NewWindow()
    {
        EXPECT_TRUE(ChooseMenuItem(m_frame, "Ven&tana", "&Nueva ventana"));
        return m_frame->GetActiveView();
    }

    void Activate(CView* view)
    {
        m_frame->GetMdiArea()->setActiveSubWindow(view->GetParentFrame());
        ASSERT_EQ(m_frame->GetActiveView(), view);
    }

    // The close box's message, as the user closes a window.
    void Close(CView* view)
    {
        QPointer<CMDIChildWnd> frame = view->GetParentFrame();
        frame->close();
        ASSERT_TRUE(WaitFor([&] { return frame.isNull(); }));
    }

    QStringList MenuBar() const
    {
        QStringList popups;
        for (QAction* a : m_frame->menuBar()->actions())
            popups << a->text();
        return popups;
    }

    bool Enabled(unsigned id) const
    {
        m_frame->UpdateCommandUI();
        QAction* a = ToolBarAction(m_frame->GetToolBar(), id);
        return a && a->isEnabled();
    }

    // What the user reads and may use with the active window: the main title, whether the
    // figure editor's menu is up, and the picture commands of the toolbar.
    void ExpectFollows(CView* view, const QString& title)
    {
        ASSERT_EQ(m_frame->GetActiveView(), view);
        EXPECT_EQ(m_frame->windowTitle().toStdString(), title.toStdString());
        const bool figure = qobject_cast<CBezierView*>(view) != nullptr;
        EXPECT_EQ(MenuBar().contains("&Imágenes"), figure);
        EXPECT_EQ(MenuBar().contains("&Reconocimiento"), !figure);
        EXPECT_EQ(Enabled(ID_RECOGNIZE), !figure);
        EXPECT_EQ(Enabled(ID_RESTORE_IMAGE), !figure);
    }

    // The whole figure dragged with the move tool by one of its anchors.
    void MoveFigure(CView* view, QPoint d)
    {
        auto* figure = qobject_cast<CBezierView*>(view);
        ASSERT_TRUE(figure);
        const QPoint from = figure->GetDocument()->m_bezier.m_pPoints[0] - figure->GetDeviceScrollPosition();
        QTest::mousePress(figure->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(figure->viewport(), from + d / 2);
        QTest::mouseMove(figure->viewport(), from + d);
        QTest::mouseRelease(figure->viewport(), Qt::LeftButton, {}, from + d);
        ASSERT_TRUE(figure->GetDocument()->IsModified());
    }

    QList<QVariantList> Stored(const QString& name)
    {
        return m_dict.Rows("SELECT nro_curva, X1, Y1, X2, Y2, X3, Y3 FROM Curvas WHERE nro_imagen = "
                           "(SELECT nro_imagen FROM Imagen WHERE nombre = ?) ORDER BY nro_curva",
                           {name});
    }

    static QList<QPoint> Points(CView* view)
    {
        const CBezier& b = qobject_cast<CBezierView*>(view)->GetDocument()->m_bezier;
        return QList<QPoint>(b.m_pPoints, b.m_pPoints + b.m_nPoints);
    }

};

// Closing the window in use gives the activation back to the window used before it, not to
// the next one opened; a maximised window leaves that one maximised.
TEST_F(MultiWindowFlow, ClosingTheActiveWindowGoesBackToTheOneUsedBefore)
{
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        CView* picture = OpenPicture("Img1.bmp");
        ASSERT_TRUE(picture);
        CView* square = OpenFigure("Cuadrado");
        ASSERT_TRUE(qobject_cast<CBezierView*>(square));
        CView* second = NewWindow();
        ASSERT_TRUE(qobject_cast<CBezierView*>(second));
        ASSERT_NE(second, square);
        CView* other = OpenPicture("Img2.bmp");
        ASSERT_TRUE(other);
        Activate(square);
        if (maximised)
            square->GetParentFrame()->showMaximized();
        Activate(second);
        ASSERT_EQ(second->GetParentFrame()->isMaximized(), maximised);
        ExpectFollows(second, maximised ? "ZOLV - [Cuadrado:2]" : "ZOLV - Cuadrado");

        Close(second);
        ExpectFollows(square, maximised ? "ZOLV - [Cuadrado]" : "ZOLV - Cuadrado");
        EXPECT_EQ(square->GetParentFrame()->windowTitle(), "Cuadrado");
        EXPECT_EQ(square->GetParentFrame()->isMaximized(), maximised);

        Close(square);
        ExpectFollows(other, maximised ? "ZOLV - [Img2.bmp]" : "ZOLV - Img2.bmp");
        EXPECT_EQ(other->GetParentFrame()->isMaximized(), maximised);
        // A document of two windows closed with "Cerrar" leaves the user where he was before
        // either of them.
        Activate(picture);
        Activate(other);
        CView* otherSecond = NewWindow();
        ASSERT_NE(otherSecond, other);
        Activate(other);
        QPointer<CView> gone[] = {other, otherSecond};
        ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Cerrar"));
        ASSERT_TRUE(WaitFor([&] { return gone[0].isNull() && gone[1].isNull(); }));
        ExpectFollows(picture, maximised ? "ZOLV - [Img1.bmp]" : "ZOLV - Img1.bmp");
        EXPECT_EQ(picture->GetParentFrame()->isMaximized(), maximised);

        Close(picture);
        EXPECT_EQ(m_frame->GetActiveView(), nullptr);
        EXPECT_EQ(m_frame->windowTitle(), "ZOLV");
        EXPECT_FALSE(MenuBar().contains("Ven&tana"));
    }
    EXPECT_EQ(m_app.Messages().Count(), 0);
}

// Two windows of one picture, the second recognising: closing the idle one leaves the run
// going and its result in the picture; closing the running one stops its run and leaves the
// picture as the file holds it. Either way the window left is the document's only one again.
TEST_F(MultiWindowFlow, TwoWindowsOfAPictureWhileOneRecognises)
{
    const Grey original = ReadGreyFile(Sample("Img2.bmp"));
    for (bool closeTheRunningOne : {false, true}) {
        SCOPED_TRACE(closeTheRunningOne ? "the running window closed" : "the idle window closed");
        auto* first = qobject_cast<CZOLVView*>(OpenPicture("Img2.bmp"));
        ASSERT_TRUE(first);
        auto* second = qobject_cast<CZOLVView*>(NewWindow());
        ASSERT_TRUE(second);
        ASSERT_NE(first, second);
        EXPECT_EQ(first->GetParentFrame()->windowTitle(), "Img2.bmp:1");
        EXPECT_EQ(second->GetParentFrame()->windowTitle(), "Img2.bmp:2");
        CZOLVDoc* doc = first->GetDocument();
        ASSERT_EQ(second->GetDocument(), doc);

        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
        ASSERT_TRUE(second->m_pJob);
        EXPECT_EQ(first->m_pJob, nullptr);
        ASSERT_TRUE(second->m_progressDlg.GetWindow());
        EXPECT_EQ(second->m_progressDlg.GetWindow()->windowTitle(), "Img2.bmp:2");

        CZOLVView* left = closeTheRunningOne ? first : second;
        Activate(left == first ? static_cast<CView*>(second) : first);
        Close(left == first ? static_cast<CView*>(second) : first);
        ExpectFollows(left, "ZOLV - Img2.bmp");
        EXPECT_EQ(left->GetParentFrame()->windowTitle(), "Img2.bmp");
        ASSERT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, 30000));
        ASSERT_TRUE(WaitFor([&] { return left->m_pJob == nullptr; }));
        const Grey now = PictureOf(left->GetDocument()->m_dib);
        if (closeTheRunningOne)
            EXPECT_TRUE(SamePicture(now, original));
        else
            EXPECT_FALSE(now == original) << "the outlines replace the picture";
        Close(left);
    }
    EXPECT_EQ(m_app.Messages().Count(), 0);
}


// "Salir" with pictures, a run in progress and changed figures, one of them in two windows:
// one question per changed figure, in turn. Cancelar keeps every window, every change not yet
// saved and the run; No drops a change only when the program really ends.
TEST_F(MultiWindowFlow, SalirAnsweredInTurnWithSeveralWindows)
{
    auto* picture = qobject_cast<CZOLVView*>(OpenPicture("Img1.bmp"));
    ASSERT_TRUE(picture);
    ASSERT_TRUE(OpenPicture("Img2.bmp"));
    CView* square = OpenFigure("Cuadrado");
    ASSERT_NO_FATAL_FAILURE(MoveFigure(square, QPoint(8, 6)));
    ASSERT_TRUE(NewWindow());
    CView* circle = OpenFigure("Circulo");
    ASSERT_NO_FATAL_FAILURE(MoveFigure(circle, QPoint(-6, 4)));
    CView* triangle = OpenFigure("Triangulo");
    ASSERT_NO_FATAL_FAILURE(MoveFigure(triangle, QPoint(5, -5)));
    ASSERT_TRUE(OpenFigure("Pentagono"));
    Activate(picture);
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(picture->m_pJob);

    const QStringList names{"Cuadrado", "Circulo", "Triangulo", "Pentagono"};
    QList<QList<QVariantList>> stored;
    for (const QString& n : names)
        stored << Stored(n);
    const QList<QPoint> squarePoints = Points(square);
    const QList<QPoint> trianglePoints = Points(triangle);
    const int windows = m_frame->GetChildFrames().size();
    ASSERT_EQ(windows, 7);
    const QString title = m_frame->windowTitle();

    m_app.Messages().Answer({IDNO, IDYES, IDCANCEL});
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Salir"));
    EXPECT_EQ(m_app.Messages().Texts(), (QStringList{"¿Guardar cambios a Cuadrado?", "¿Guardar cambios a Circulo?",
                                                     "¿Guardar cambios a Triangulo?"}));
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_EQ(m_frame->GetChildFrames().size(), windows);
    EXPECT_EQ(m_frame->GetActiveView(), picture);
    EXPECT_EQ(m_frame->windowTitle(), title);
    EXPECT_TRUE(qobject_cast<CBezierView*>(square)->GetDocument()->IsModified()) << "No did not end the program";
    EXPECT_FALSE(qobject_cast<CBezierView*>(circle)->GetDocument()->IsModified());
    EXPECT_TRUE(qobject_cast<CBezierView*>(triangle)->GetDocument()->IsModified());
    EXPECT_EQ(Points(square), squarePoints);
    EXPECT_EQ(Points(triangle), trianglePoints);
    EXPECT_EQ(Stored("Cuadrado"), stored[0]);
    EXPECT_NE(Stored("Circulo"), stored[1]) << "Sí saved";
    EXPECT_EQ(Stored("Triangulo"), stored[2]);
    EXPECT_EQ(Stored("Pentagono"), stored[3]);
    ASSERT_TRUE(WaitFor([&] { return picture->m_pJob == nullptr; }, 30000));
    EXPECT_FALSE(PictureOf(picture->GetDocument()->m_dib) == ReadGreyFile(Sample("Img1.bmp")))
        << "the run went on to its end";

    // Only what is still changed is asked about; a cancel at the first question again keeps all.
    m_app.Messages().Clear();
    m_app.Messages().Answer({IDCANCEL});
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Salir"));
    EXPECT_EQ(m_app.Messages().Texts(), QStringList{"¿Guardar cambios a Cuadrado?"});
    EXPECT_EQ(m_frame->GetChildFrames().size(), windows);
    EXPECT_TRUE(qobject_cast<CBezierView*>(triangle)->GetDocument()->IsModified());

    const QList<QVariantList> circleSaved = Stored("Circulo");
    m_app.Messages().Clear();
    m_app.Messages().Answer({IDNO, IDNO});
    QPointer<CMainFrame> frame = m_frame;
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Salir"));
    EXPECT_EQ(m_app.Messages().Texts(), (QStringList{"¿Guardar cambios a Cuadrado?", "¿Guardar cambios a Triangulo?"}));
    ASSERT_TRUE(WaitFor([&] { return frame.isNull(); }));
    EXPECT_EQ(Stored("Cuadrado"), stored[0]);
    EXPECT_EQ(Stored("Circulo"), circleSaved);
    EXPECT_EQ(Stored("Triangulo"), stored[2]);
}


// The image of a figure open in two windows, renamed or deleted in the image bar, with and
// without changes in the figure: a new name reaches both windows and the closing question; a
// deletion closes both without asking and leaves the stored curves as they were.
TEST_F(MultiWindowFlow, TheImageOfAFigureInTwoWindowsRenamedOrDeleted)
{
    struct Case {
        const char* image;
        bool changed;
        bool deleted;
    };
    const Case cases[] = {{"Cuadrado", false, false}, {"Circulo", true, false}, {"Triangulo", false, true}, {"Pentagono", true, true}};
    CView* picture = OpenPicture("Img1.bmp");
    ASSERT_TRUE(picture);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const QList<QVariantList> stored = Stored(c.image);
        CView* first = OpenFigure(c.image);
        ASSERT_TRUE(qobject_cast<CBezierView*>(first));
        QPointer<CBezierDoc> doc = qobject_cast<CBezierView*>(first)->GetDocument();
        const int key = doc->m_nImage;
        if (c.changed) {
            ASSERT_NO_FATAL_FAILURE(MoveFigure(first, QPoint(7, 7)));
        }
        CView* second = NewWindow();
        ASSERT_NE(second, first);
        const QList<QPoint> points = Points(first);
        QTreeWidgetItem* item = FindTreeItem(m_tree, c.image);
        ASSERT_TRUE(item);
        ASSERT_EQ(m_frame->GetImageBar()->GetSelectedItem(), item) << "still selected by the double click";
        m_app.Messages().Clear();
        if (c.deleted) {
            QPointer<CView> gone[] = {first, second};
            m_app.Messages().Answer({IDYES});
            QTest::mouseClick(m_frame->GetImageBar()->findChild<QToolButton*>("button32773"), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] { return gone[0].isNull() && gone[1].isNull(); }));
            EXPECT_EQ(m_app.Messages().Texts(), QStringList{QStringLiteral("¿Desea eliminar: %1?").arg(c.image)});
            EXPECT_EQ(Stored(c.image), QList<QVariantList>()) << "the image's row is gone";
            EXPECT_EQ(m_dict.Rows("SELECT nro_curva, X1, Y1, X2, Y2, X3, Y3 FROM Curvas WHERE nro_imagen = ? ORDER BY nro_curva",
                                  {key}).size(),
                      stored.size()) << "its curve records stay";
            ExpectFollows(picture, "ZOLV - Img1.bmp");
            continue;
        }
        const QString name = QStringLiteral("Nuevo %1").arg(c.image);
        m_frame->GetImageBar()->EditLabel(item);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : m_tree->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return doc->GetTitle() == name; }));
        EXPECT_EQ(first->GetParentFrame()->windowTitle(), name + ":1");
        EXPECT_EQ(second->GetParentFrame()->windowTitle(), name + ":2");
        Activate(second);
        ExpectFollows(second, "ZOLV - " + name);
        EXPECT_EQ(doc->IsModified(), c.changed);
        EXPECT_EQ(Points(second), points);

        Close(second);
        EXPECT_EQ(m_app.Messages().Count(), 0) << "the other window still shows the figure";
        EXPECT_EQ(first->GetParentFrame()->windowTitle(), name);
        if (c.changed)
            m_app.Messages().Answer({IDCANCEL});
        first->GetParentFrame()->close();
        EXPECT_EQ(m_app.Messages().Texts(),
                  c.changed ? QStringList{QStringLiteral("¿Guardar cambios a %1?").arg(name)} : QStringList());
        if (c.changed) {
            ASSERT_TRUE(first->GetParentFrame()->isVisible()) << "Cancelar keeps the window";
            EXPECT_EQ(Points(first), points);
            m_app.Messages().Answer({IDNO});
            Close(first);

        } else {
            ASSERT_TRUE(WaitFor([&] { return m_frame->GetChildFrames().size() == 1; }));
        }
        EXPECT_EQ(Stored(name), stored);
        ExpectFollows(picture, "ZOLV - Img1.bmp");
    }
}


// Runs in two pictures at once, one cancelled in its own progress window: the other run is not
// disturbed, and each window gets its own outcome.
TEST_F(MultiWindowFlow, CancellingOneOfTwoRunsLeavesTheOther)
{
    auto* kept = qobject_cast<CZOLVView*>(OpenPicture("Img1r.bmp"));
    ASSERT_TRUE(kept);
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    auto* cancelled = qobject_cast<CZOLVView*>(OpenPicture("Img2r.bmp"));
    ASSERT_TRUE(cancelled);
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(kept->m_pJob && cancelled->m_pJob);
    ASSERT_NE(kept->m_progressDlg.GetWindow(), cancelled->m_progressDlg.GetWindow());
    EXPECT_EQ(kept->m_progressDlg.GetWindow()->windowTitle(), "Img1r.bmp");
    EXPECT_EQ(cancelled->m_progressDlg.GetWindow()->windowTitle(), "Img2r.bmp");
    QTest::mouseClick(cancelled->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return kept->m_pJob == nullptr && cancelled->m_pJob == nullptr; }, 60000));
    EXPECT_TRUE(SamePicture(PictureOf(cancelled->GetDocument()->m_dib), ReadGreyFile(Sample("Img2r.bmp"))));
    EXPECT_FALSE(PictureOf(kept->GetDocument()->m_dib) == ReadGreyFile(Sample("Img1r.bmp")));
    EXPECT_EQ(kept->m_progressDlg.GetWindow(), nullptr);
    EXPECT_EQ(cancelled->m_progressDlg.GetWindow(), nullptr);
    ExpectFollows(cancelled, "ZOLV - Img2r.bmp");
    EXPECT_EQ(m_app.Messages().Count(), 0);
}

} // namespace
