// A figure open in the editor whose image another program deletes from the dictionary: the
// save is refused with a message, so "Salir" answered Yes keeps the program and the changes.
#include "E2eSupport.h"

#include "figure/CBezierDoc.h"
#include "figure/CBezierView.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"

#include <QPointer>

using namespace e2e;

// Opens a figure from the tree, drags it so that its document counts as modified, deletes its
// Imagen row directly in the dictionary, then chooses "Salir" twice. The first exit must stop at
// the refused save; the second, answered No, must close the frame. The curve rows read before the
// drag are compared after both exits, so a partial write or a removal of the curves fails the
// test.
TEST(FigureOfAGoneImageFlow, SalirAnsweredYesKeepsTheProgramAndNoLeaves)
{
    TempDictionary dict;
    AppFixture app{dict.Folder()};
    ASSERT_TRUE(app.Start());
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QTreeWidget* tree = frame->GetImageBar()->GetTree();
    QTreeWidgetItem* item = FindTreeItem(tree, QStringLiteral("Cuadrado"));
    ASSERT_NE(item, nullptr);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    auto* view = qobject_cast<CBezierView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    CBezierDoc* doc = view->GetDocument();
    const int key = doc->m_nImage;
    // Ordered by rowid so that the later list comparisons don't depend on the order the database
    // happens to return.
    const QList<QVariantList> stored =
        dict.Rows(QStringLiteral("SELECT * FROM Curvas WHERE nro_imagen = ? ORDER BY rowid"), {key});
    ASSERT_FALSE(stored.isEmpty());

    // A drag of the whole figure with the move tool.
    const QPoint from = doc->m_bezier.m_pPoints[0] - view->GetDeviceScrollPosition();
    // No tool is picked first, so the drag relies on the one a newly opened figure starts with.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), from + QPoint(5, 5));
    QTest::mouseMove(view->viewport(), from + QPoint(10, 10));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(10, 10));
    ASSERT_TRUE(doc->IsModified());

    // Has to follow the opening: the tree item and the figure are loaded from this image.
    ASSERT_TRUE(dict.Exec(QStringLiteral("DELETE FROM Imagen WHERE nro_imagen = ?"), {key}));
    app.Messages().Clear();
    // One answer for two expected messages: it goes to the question, which comes first.
    app.Messages().Answer({IDYES});
    ASSERT_TRUE(ChooseMenuItem(frame, QStringLiteral("&Archivo"), QStringLiteral("&Salir")));
    EXPECT_EQ(app.Messages().Texts(),
              (QStringList{QStringLiteral("¿Guardar cambios a Cuadrado?"),
                           QStringLiteral("La imagen Cuadrado ya no está en el diccionario: la figura no se ha guardado.")}));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(dict.Rows(QStringLiteral("SELECT * FROM Curvas WHERE nro_imagen = ? ORDER BY rowid"), {key}), stored);

    app.Messages().Clear();
    app.Messages().Answer({IDNO});
    // QPointer turns null when the frame is destroyed; the raw pointer would dangle.
    QPointer<CMainFrame> guard = frame;
    ASSERT_TRUE(ChooseMenuItem(frame, QStringLiteral("&Archivo"), QStringLiteral("&Salir")));
    EXPECT_EQ(app.Messages().Texts(), QStringList{QStringLiteral("¿Guardar cambios a Cuadrado?")});
    ASSERT_TRUE(WaitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(dict.Rows(QStringLiteral("SELECT * FROM Curvas WHERE nro_imagen = ? ORDER BY rowid"), {key}), stored);
}
