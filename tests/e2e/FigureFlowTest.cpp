// The figure editor reached from the dictionary tree as a user reaches it: a double click opens
// the figure, the drawing toolbar follows the figure windows, an anchor is dragged, Ctrl+G
// writes the curves back, and "Salir" asks about a changed figure.
#include "E2eSupport.h"

#include "app/CZOLVApp.h"
#include "figure/CBezierDoc.h"
#include "figure/CBezierView.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/BmpBuilder.h"
#include "support/TempDictionary.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>

using namespace e2e;

namespace {

using Rows = QList<QVariantList>;

class FigureFlow : public ProgramFlow {
protected:
    int ImageKey(const QString& name) { return m_dict.Scalar("SELECT nro_imagen FROM Imagen WHERE nombre = ?", {name}).toInt(); }

    // The stored curve records of an image, in curve order: curve, X1, Y1, X2, Y2, X3, Y3.
    Rows StoredCurves(const QString& name)
    {
        return m_dict.Rows("SELECT nro_curva, X1, Y1, X2, Y2, X3, Y3 FROM Curvas WHERE nro_imagen = ? ORDER BY nro_curva",
                           {ImageKey(name)});
    }

    // The point of the figure where the viewport shows it, scrolling it into view first.
    QPoint OnScreen(CBezierView* view, QPoint figure)
    {
        view->horizontalScrollBar()->setValue(std::max(0, figure.x() - 50));
        view->verticalScrollBar()->setValue(std::max(0, figure.y() - 50));
        return figure - view->GetDeviceScrollPosition();
    }

    void Drag(CBezierView* view, QPoint from, QPoint to)
    {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view->viewport(), (from + to) / 2);
        QTest::mouseMove(view->viewport(), to);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    }

    // Drags anchor 3 of the figure with the edit tool by d; answers the records expected after
    // it: the anchor moves with both its handles (the last point of curve 0, the first two of
    // curve 1).
    Rows DragAnchor3(CBezierView* view, const Rows& before, QPoint d)
    {
        EXPECT_TRUE(ClickToolButton(m_frame, m_frame->GetDrawBar(), ID_TOOL_EDIT));
        m_frame->UpdateCommandUI();
        EXPECT_TRUE(ToolButton(m_frame->GetDrawBar(), ID_TOOL_EDIT)->isChecked());
        const QPoint anchor(before[1][1].toInt(), before[1][2].toInt());
        const QPoint at = OnScreen(view, anchor);
        Drag(view, at, at + d);
        EXPECT_EQ(view->GetDocument()->m_bezier.m_pPoints[3], anchor + d) << "the anchor follows the mouse";
        Rows after = before;
        after[0][5] = after[0][5].toInt() + d.x();
        after[0][6] = after[0][6].toInt() + d.y();
        for (int c : {1, 3}) {
            after[1][c] = after[1][c].toInt() + d.x();
            after[1][c + 1] = after[1][c + 1].toInt() + d.y();
        }
        return after;
    }

};

// Rows as plain integers, so that stored and expected values compare whatever their types.
std::vector<std::vector<int>> Ints(const Rows& rows)
{
    std::vector<std::vector<int>> out;
    for (const QVariantList& r : rows) {
        std::vector<int> v;
        for (const QVariant& x : r)
            v.push_back(x.toInt());
        out.push_back(v);
    }
    return out;
}

TEST_F(FigureFlow, OpenedFromTheTreeEditedAndSavedWithCtrlG)
{
    const Rows before = StoredCurves("Cuadrado");
    ASSERT_GE(before.size(), 2);

    CBezierView* view = OpenFromTree("Cuadrado");
    ASSERT_TRUE(view) << "a double click on an image opens its figure";
    CBezierDoc* doc = view->GetDocument();
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), "Cuadrado");
    EXPECT_EQ(doc->m_bezier.m_nPoints, 3 * int(before.size()) + 1);
    EXPECT_TRUE(doc->m_bezier.m_bClosed);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(m_frame->GetFigureWindowCount(), 1);
    EXPECT_TRUE(m_frame->GetDrawBar()->isVisible());
    // The picture commands have no handler in a figure window; saving has.
    m_frame->UpdateCommandUI();
    for (unsigned id : {ID_RECOGNIZE, ID_RESTORE_IMAGE, ID_OPTIONS, ID_SHOW_PROGRESS, ID_FILE_PRINT})
        EXPECT_FALSE(ToolButton(m_frame->GetToolBar(), id)->isEnabled()) << id;
    EXPECT_TRUE(ToolButton(m_frame->GetToolBar(), ID_FILE_SAVE)->isEnabled());

    const Rows expected = DragAnchor3(view, before, QPoint(17, -9));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), "Cuadrado") << "the title stays the image's name";
    EXPECT_EQ(Ints(StoredCurves("Cuadrado")), Ints(before)) << "nothing is stored before saving";

    QTest::keyClick(view->viewport(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Ints(StoredCurves("Cuadrado")), Ints(expected));

    // A second double click brings the same window back instead of opening another.
    ASSERT_TRUE(OpenFromTree("Circulo"));
    EXPECT_EQ(m_frame->GetFigureWindowCount(), 2);
    EXPECT_EQ(OpenFromTree("Cuadrado"), view);
    EXPECT_EQ(m_frame->GetChildFrames().size(), 2);
    EXPECT_EQ(m_frame->GetFigureWindowCount(), 2);

    // What was saved is what the next start shows.
    m_app.Stop();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    view = OpenFromTree("Cuadrado");
    ASSERT_TRUE(view);
    const CBezier& figure = view->GetDocument()->m_bezier;
    ASSERT_EQ(figure.m_nPoints, 3 * int(expected.size()) + 1);
    for (int i = 0; i < int(expected.size()); ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(figure.m_pPoints[3 * i + k], QPoint(expected[i][1 + 2 * k].toInt(), expected[i][2 + 2 * k].toInt()))
                << "curve " << i << " point " << k;
    }
}

// "Salir" with a changed figure asks once per changed figure; the answers decide what is kept.
TEST_F(FigureFlow, SalirAsksAboutAChangedFigure)
{
    struct Case {
        int answer;
        bool leaves;
        bool saved;
    };
    const Case cases[] = {{IDCANCEL, false, false}, {IDNO, true, false}, {IDYES, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        if (!m_app.MainFrame()) {
            ASSERT_NO_FATAL_FAILURE(StartProgram());
        }
        const Rows before = StoredCurves("Circulo");
        ASSERT_TRUE(OpenFromTree("Triangulo")) << "an unchanged figure does not ask";
        CBezierView* view = OpenFromTree("Circulo");
        ASSERT_TRUE(view);
        const Rows expected = DragAnchor3(view, before, QPoint(-12, 8));

        m_app.Messages().Clear();
        m_app.Messages().Answer({c.answer});
        QPointer<CMainFrame> frame = m_frame;
        ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Salir"));
        ASSERT_EQ(m_app.Messages().Count(), 1) << m_app.Messages().Texts().join('|').toStdString();
        EXPECT_EQ(m_app.Messages().Last().text, "¿Guardar cambios a Circulo?");
        EXPECT_EQ(m_app.Messages().Last().type & 0xF, unsigned(MB_YESNOCANCEL));
        EXPECT_EQ(m_app.Messages().Last().type & MB_ICONEXCLAMATION, unsigned(MB_ICONEXCLAMATION));
        EXPECT_EQ(Ints(StoredCurves("Circulo")), Ints(c.saved ? expected : before));
        if (!c.leaves) {
            EXPECT_FALSE(frame.isNull());
            EXPECT_TRUE(m_frame->isVisible());
            EXPECT_EQ(m_frame->GetChildFrames().size(), 2) << "cancel keeps every window";
            EXPECT_TRUE(view->GetDocument()->IsModified());
            // Leave the figure unchanged for the next case.
            view->GetDocument()->SetModifiedFlag(false);
            m_app.Stop();
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return frame.isNull(); }));
        m_app.Stop();
        if (c.saved)
            break;
    }
}

// Two changed figures: "Salir" asks for each; a cancel at the second keeps the program and
// what the first answer saved; the next "Salir" asks only about what is still changed.
TEST_F(FigureFlow, SalirAsksForEachChangedFigure)
{
    const Rows squareBefore = StoredCurves("Cuadrado");
    const Rows circleBefore = StoredCurves("Circulo");
    CBezierView* square = OpenFromTree("Cuadrado");
    ASSERT_TRUE(square);
    const Rows squareAfter = DragAnchor3(square, squareBefore, QPoint(6, 6));
    CBezierView* circle = OpenFromTree("Circulo");
    ASSERT_TRUE(circle);
    const Rows circleAfter = DragAnchor3(circle, circleBefore, QPoint(-6, 4));

    m_app.Messages().Answer({IDYES, IDCANCEL});
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Salir"));
    ASSERT_EQ(m_app.Messages().Count(), 2) << m_app.Messages().Texts().join('|').toStdString();
    const QStringList asked = m_app.Messages().Texts();
    EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()),
              QSet<QString>({"¿Guardar cambios a Cuadrado?", "¿Guardar cambios a Circulo?"}));
    const bool squareFirst = asked.first().contains("Cuadrado");
    EXPECT_TRUE(m_frame->isVisible()) << "a cancel keeps the program";
    EXPECT_EQ(m_frame->GetChildFrames().size(), 2);
    // The first one asked was saved; the cancelled one is kept as stored.
    EXPECT_EQ(Ints(StoredCurves("Cuadrado")), Ints(squareFirst ? squareAfter : squareBefore));
    EXPECT_EQ(Ints(StoredCurves("Circulo")), Ints(squareFirst ? circleBefore : circleAfter));

    m_app.Messages().Clear();
    m_app.Messages().Answer({IDNO});
    QPointer<CMainFrame> frame = m_frame;
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Salir"));
    ASSERT_EQ(m_app.Messages().Count(), 1) << m_app.Messages().Texts().join('|').toStdString();
    EXPECT_EQ(m_app.Messages().Last().text,
              squareFirst ? "¿Guardar cambios a Circulo?" : "¿Guardar cambios a Cuadrado?");
    ASSERT_TRUE(WaitFor([&] { return frame.isNull(); }));
}

// A figure file opened with "Abrir" is tied to no dictionary image: it cannot be saved, and
// the file is never touched.
TEST_F(FigureFlow, AFigureFileOpenedWithAbrirIsNotSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("figura.pgm");
    ASSERT_TRUE(WriteBytes(path, QByteArray("P2\n1 1\n255\n0\n")));
    FileDialogAnswer answer(path);
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
    auto* view = qobject_cast<CBezierView*>(m_frame->GetActiveView());
    ASSERT_TRUE(view) << "the .pgm extension chooses the figure editor";
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), "figura.pgm");
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    QTest::keyClick(view->viewport(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(m_app.Messages().Count(), 1);
    EXPECT_EQ(m_app.Messages().Last().text, "Base de datos no disponible para guardar");
    EXPECT_EQ(ReadBytes(path), QByteArray("P2\n1 1\n255\n0\n"));
}

TEST_F(FigureFlow, TheDrawingToolbarFollowsTheFigureWindows)
{
    QToolBar* drawBar = m_frame->GetDrawBar();
    EXPECT_FALSE(drawBar->isVisible());
    int buttons = 0;
    for (QAction* a : drawBar->actions())
        buttons += a->isSeparator() ? 0 : 1;
    EXPECT_EQ(buttons, 4);

    ASSERT_TRUE(OpenFromTree("Tenedor"));
    ASSERT_TRUE(OpenFromTree("Cuchara"));
    EXPECT_EQ(m_frame->GetFigureWindowCount(), 2);
    EXPECT_TRUE(drawBar->isVisible());

    // The main toolbar's toggle never touches the drawing toolbar.
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Ver", "Barra de &herramientas"));
    EXPECT_FALSE(m_frame->GetToolBar()->isVisible());
    EXPECT_TRUE(drawBar->isVisible());
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Ver", "Barra de &herramientas"));
    EXPECT_TRUE(m_frame->GetToolBar()->isVisible());

    // Each window takes its tool along: the pressed button follows the active figure.
    ASSERT_TRUE(ClickToolButton(m_frame, drawBar, ID_TOOL_DELETE));
    CBezierView* spoon = qobject_cast<CBezierView*>(m_frame->GetActiveView());
    ASSERT_TRUE(spoon);
    EXPECT_EQ(spoon->GetDocument()->m_bezier.m_nTool, TOOL_DELETE);
    ASSERT_TRUE(OpenFromTree("Tenedor"));
    m_frame->UpdateCommandUI();
    EXPECT_TRUE(ToolButton(drawBar, ID_TOOL_MOVE)->isChecked());
    EXPECT_FALSE(ToolButton(drawBar, ID_TOOL_DELETE)->isChecked());

    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Cerrar"));
    ASSERT_TRUE(WaitFor([&] { return m_frame->GetFigureWindowCount() == 1; }));
    EXPECT_TRUE(drawBar->isVisible()) << "one figure window is still open";
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Cerrar"));
    ASSERT_TRUE(WaitFor([&] { return m_frame->GetFigureWindowCount() == 0; }));
    EXPECT_FALSE(drawBar->isVisible());
    EXPECT_TRUE(m_frame->GetChildFrames().isEmpty());
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
}

} // namespace
// At the first start the main window is smaller than a figure window at its default place: the
// main window's area scrolls so that the whole figure window, its close box too, can be reached.
TEST_F(FigureFlow, AFigureWindowLargerThanTheAreaIsReachedByScrolling)
{
    ASSERT_TRUE(OpenFromTree("Pentagono"));
    CMDIChildWnd* figure = m_frame->MDIGetActive();
    ASSERT_TRUE(figure);
    QMdiArea* area = m_frame->GetMdiArea();
    QApplication::processEvents();
    ASSERT_GT(figure->geometry().right(), area->viewport()->width()) << "the case this is about";
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        EXPECT_TRUE(bar->isVisible());
        bar->setValue(bar->maximum());
    }
    QApplication::processEvents();
    EXPECT_TRUE(area->viewport()->rect().contains(figure->geometry().bottomRight()))
        << figure->geometry().right() << "," << figure->geometry().bottom() << " in " << area->viewport()->width() << "x"
        << area->viewport()->height();
}

