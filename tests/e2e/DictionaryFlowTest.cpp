// The dictionary feeding the other parts of the program: an image made in the tree is drawn,
// saved, searched for by a recognition under its new name, and deleted with its open window.
#include "E2eSupport.h"

#include "app/CZOLVApp.h"
#include "figure/CBezierDoc.h"
#include "figure/CBezierView.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "workspace/CRecognitionJob.h"
#include "workspace/CShapeInfoDlg.h"
#include "workspace/CZOLVView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleHints>

using namespace e2e;

namespace {

using DictionaryFlow = LabelFlow;

TEST_F(DictionaryFlow, ANewImageIsDrawnSavedSearchedForAndDeleted)
{
    BarButton(ID_NEW_GROUP);
    ASSERT_NO_FATAL_FAILURE(TypeLabel("Mis figuras"));
    const int group = m_dict.Scalar("SELECT nro_grupo FROM Grupo WHERE nombre = 'Mis figuras'").toInt();
    ASSERT_GT(group, 0) << "the group's name is stored";

    ASSERT_NO_FATAL_FAILURE(Select("Mis figuras"));
    BarButton(ID_ADD_IMAGE);
    auto* view = qobject_cast<CBezierView*>(m_frame->GetActiveView());
    ASSERT_TRUE(view) << "adding an image opens its figure";
    EXPECT_TRUE(m_frame->GetDrawBar()->isVisible());
    EXPECT_EQ(m_frame->GetFigureWindowCount(), 1);
    ASSERT_NO_FATAL_FAILURE(TypeLabel("Estrella"));
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), "Estrella");
    const int image = m_dict.Scalar("SELECT nro_imagen FROM Imagen WHERE nombre = 'Estrella'").toInt();
    ASSERT_GT(image, 0);
    EXPECT_EQ(m_dict.Scalar("SELECT nro_grupo FROM Imagen WHERE nro_imagen = ?", {image}).toInt(), group);

    // Its figure, moved as a whole by the move tool, is stored on Ctrl+G.
    CBezierDoc* doc = view->GetDocument();
    ASSERT_EQ(doc->m_bezier.m_nPoints, 13) << "the default shape of four curves";
    std::vector<QPoint> points(doc->m_bezier.m_pPoints, doc->m_bezier.m_pPoints + 13);
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetDrawBar(), ID_TOOL_MOVE));
    const QPoint anchor = points[0] - view->GetDeviceScrollPosition();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, anchor);
    QTest::mouseMove(view->viewport(), anchor + QPoint(5, 5));
    QTest::mouseMove(view->viewport(), anchor + QPoint(10, 20));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, anchor + QPoint(10, 20));
    ASSERT_TRUE(doc->IsModified());
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    QTest::keyClick(view->viewport(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
    const QList<QVariantList> rows =
        m_dict.Rows("SELECT X1, Y1, X2, Y2, X3, Y3 FROM Curvas WHERE nro_imagen = ? ORDER BY nro_curva", {image});
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(QPoint(rows[i][2 * k].toInt(), rows[i][2 * k + 1].toInt()), points[3 * i + k] + QPoint(10, 20))
                << "curve " << i << " point " << k;
        }
    }

    // The new image is searched for by its name, in tree order.
    CZOLVView* picture = nullptr;
    {
        FileDialogAnswer answer(Sample("Img2.bmp"));
        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
        picture = qobject_cast<CZOLVView*>(m_frame->GetActiveView());
        ASSERT_TRUE(picture);
    }
    ASSERT_TRUE(MarkInTree(m_tree, "Estrella"));
    ASSERT_TRUE(MarkInTree(m_tree, "Cuchillo"));
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    EXPECT_EQ(picture->m_progressDlg.ReportText(), "Buscando:\n  Cuchillo\n  Estrella\n");
    ASSERT_TRUE(WaitFor([&] { return picture->m_pJob == nullptr; }, 30000));
    EXPECT_EQ(picture->m_searchNames, QStringList({"Cuchillo", "Estrella"}));
    QTest::mouseClick(picture->viewport(), Qt::LeftButton, {}, QPoint(140, 100));
    ASSERT_TRUE(picture->m_pShapeInfo);
    EXPECT_TRUE(picture->m_pShapeInfo->Text().startsWith("Nombre: Cuchillo\n"));

    // Deleting the image closes its figure window, changed or not, without a question.
    doc = qobject_cast<CBezierDoc*>(m_frame->FindFigureDocument(image));
    ASSERT_TRUE(doc);
    doc->SetModifiedFlag(true);
    QPointer<CBezierDoc> watch = doc;
    ASSERT_NO_FATAL_FAILURE(Select("Estrella"));
    m_app.Messages().Answer({IDYES});
    BarButton(ID_DELETE_ITEM);
    ASSERT_EQ(m_app.Messages().Count(), 1) << m_app.Messages().Texts().join('|').toStdString();
    EXPECT_EQ(m_app.Messages().Last().text, "¿Desea eliminar: Estrella?");
    EXPECT_EQ(FindTreeItem(m_tree, "Estrella"), nullptr);
    EXPECT_EQ(m_dict.Scalar("SELECT COUNT(*) FROM Imagen WHERE nro_imagen = ?", {image}).toInt(), 0);
    ASSERT_TRUE(WaitFor([&] { return watch.isNull(); }));
    ASSERT_TRUE(WaitFor([&] { return m_frame->GetFigureWindowCount() == 0; }));
    EXPECT_FALSE(m_frame->GetDrawBar()->isVisible());
    EXPECT_EQ(m_frame->GetChildFrames().size(), 1) << "the picture window stays";

    // The next run searches for what is still marked.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    EXPECT_EQ(picture->m_progressDlg.ReportText(), "Buscando:\n  Cuchillo\n");
    ASSERT_TRUE(WaitFor([&] { return picture->m_pJob == nullptr; }, 30000));
}

// Renaming a marked image whose figure is open retitles the window; it stays marked and the
// next search uses the new name.
TEST_F(DictionaryFlow, ARenamedImageIsSearchedForUnderItsNewName)
{
    ASSERT_TRUE(MarkInTree(m_tree, "Hexagono"));
    QTreeWidgetItem* item = FindTreeItem(m_tree, "Hexagono");
    QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(item).center());
    auto* view = qobject_cast<CBezierView*>(m_frame->GetActiveView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), "Hexagono");

    // The tree's own gesture: a click on the selected label opens its editor.
    for (int attempt = 0; attempt < 2 && !Editor(); ++attempt) {
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(item).center());
        WaitFor([this] { return Editor() != nullptr; }, 1000);
    }
    ASSERT_NO_FATAL_FAILURE(TypeLabel("Hexágono regular"));
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), "Hexágono regular");
    EXPECT_EQ(m_dict.Scalar("SELECT COUNT(*) FROM Imagen WHERE nombre = 'Hexágono regular'").toInt(), 1);
    EXPECT_EQ(CImageBar::GetItemImage(item), CImageBar::ICON_IMAGE_MARKED) << "renaming keeps the mark";

    FileDialogAnswer answer(Sample("Img1.bmp"));
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
    auto* picture = qobject_cast<CZOLVView*>(m_frame->GetActiveView());
    ASSERT_TRUE(picture);
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    EXPECT_EQ(picture->m_progressDlg.ReportText(), "Buscando:\n  Hexágono regular\n");
    ASSERT_TRUE(WaitFor([&] { return picture->m_pJob == nullptr; }, 30000));
    // The built-in table knows the shape only by its sample name.
    QTest::mouseClick(picture->viewport(), Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(picture->m_pShapeInfo, nullptr);
}

} // namespace
