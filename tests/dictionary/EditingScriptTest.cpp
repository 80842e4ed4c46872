// A new user builds a dictionary from nothing through the image bar, edits the figures, takes
// it apart again, and finds after each restart what was left.
#include "EditingSupport.h"

#include <QMouseEvent>

namespace {

std::vector<QPoint> FigurePoints(const CBezier& b) { return {b.m_pPoints, b.m_pPoints + b.m_nPoints}; }

CBezierDoc* DocOf(CMDIChildWnd* frame) { return qobject_cast<CBezierDoc*>(frame->GetActiveDocument()); }

} // namespace

TEST(EditingScript, FromAnEmptyDictionaryAndBackAgain)
{
    TempDictionary dict(TempDictionary::Empty);
    AppFixture app(dict.Folder());
    ASSERT_TRUE(app.Start());
    CMainFrame* frame = app.MainFrame();
    frame->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    auto bar = std::make_unique<BarDriver>(frame);
    MessageBoxRecorder& messages = app.Messages();
    ASSERT_EQ(messages.Count(), 0);

    // Nothing to add an image to yet.
    bar->AddImage();
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Debe seleccionar un grupo")});
    messages.Clear();

    // A group, named at once.
    bar->NewGroup();
    ASSERT_EQ(bar->Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* group = bar->Tree()->topLevelItem(0);
    EXPECT_EQ(group->text(0), QStringLiteral("Grupo"));
    EXPECT_EQ(CImageBar::GetItemImage(group), CImageBar::ICON_GROUP);
    EXPECT_EQ(dict.Rows(QStringLiteral("SELECT nro_grupo, nombre FROM Grupo")),
              (QList<QVariantList>{{CImageBar::GetItemData(group), QStringLiteral("Grupo")}}));
    bar->Type(QStringLiteral("Animales"));
    EXPECT_EQ(group->text(0), QStringLiteral("Animales"));
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT nombre FROM Grupo")).toString(), QStringLiteral("Animales"));

    // An image: its figure window opens with the default shape and its label opens for editing.
    bar->Select(group);
    bar->AddImage();
    ASSERT_EQ(group->childCount(), 1);
    QTreeWidgetItem* cat = group->child(0);
    EXPECT_EQ(cat->text(0), QStringLiteral("Figura"));
    EXPECT_TRUE(group->isExpanded());
    ASSERT_EQ(bar->FigureWindows().size(), 1);
    CBezierDoc* catDoc = DocOf(bar->FigureWindows()[0]);
    EXPECT_EQ(catDoc->m_nImage, CImageBar::GetItemData(cat));
    EXPECT_EQ(catDoc->m_bezier.m_nPoints, 13);
    EXPECT_EQ(frame->GetFigureWindowCount(), 1);
    EXPECT_TRUE(frame->GetDrawBar()->isVisible());
    bar->Type(QStringLiteral("Gato"));
    EXPECT_EQ(cat->text(0), QStringLiteral("Gato"));
    EXPECT_EQ(catDoc->GetTitle(), QStringLiteral("Gato"));
    EXPECT_EQ(bar->FigureWindows()[0]->windowTitle(), QStringLiteral("Gato"));
    EXPECT_EQ(ImageKey(dict, QStringLiteral("Gato")), CImageBar::GetItemData(cat));

    // With an image selected the next one goes into its group, at the end; a cancelled naming
    // still titles the window with the image's name.
    bar->Select(cat);
    bar->AddImage();
    ASSERT_EQ(group->childCount(), 2);
    QTreeWidgetItem* dog = group->child(1);
    bar->Type(QStringLiteral("no cuenta"), true);
    EXPECT_EQ(dog->text(0), QStringLiteral("Figura"));
    ASSERT_EQ(bar->FigureWindows().size(), 2);
    CBezierDoc* dogDoc = DocOf(bar->FigureWindows()[1]);
    EXPECT_EQ(dogDoc->GetTitle(), QStringLiteral("Figura"));
    EXPECT_EQ(frame->GetFigureWindowCount(), 2);

    // Renamed later by the tree's own gesture.
    bar->ClickToEdit(dog);
    bar->Type(QStringLiteral("Perro"));
    EXPECT_EQ(dog->text(0), QStringLiteral("Perro"));
    EXPECT_EQ(dogDoc->GetTitle(), QStringLiteral("Perro"));
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT nombre FROM Imagen WHERE nro_imagen = ?"), {CImageBar::GetItemData(dog)})
                  .toString(),
              QStringLiteral("Perro"));

    // Each figure edited and saved: a double click brings the open window back, no second one.
    const std::pair<QTreeWidgetItem*, QPoint> edits[] = {{cat, QPoint(10, 10)}, {dog, QPoint(-20, 5)}};
    for (const auto& [item, offset] : edits) {
        bar->DoubleClick(item);
        ASSERT_EQ(bar->FigureWindows().size(), 2);
        CMDIChildWnd* active = frame->MDIGetActive();
        ASSERT_NE(active, nullptr);
        CBezierDoc* doc = DocOf(active);
        ASSERT_EQ(doc->m_nImage, CImageBar::GetItemData(item));
        QWidget* viewport = active->GetActiveView()->viewport();
        const std::vector<QPoint> before = FigurePoints(doc->m_bezier);
        // The move tool grabs the figure by its first anchor, which lies on a curve.
        QTest::mousePress(viewport, Qt::LeftButton, {}, before[0]);
        QTest::mouseMove(viewport, before[0] + offset);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, before[0] + offset);
        ASSERT_EQ(doc->m_bezier.m_pPoints[5], before[5] + offset);
        ASSERT_TRUE(frame->RouteCommand(ID_FILE_SAVE));
        EXPECT_FALSE(doc->IsModified());
    }
    EXPECT_EQ(frame->GetFigureWindowCount(), 2);
    EXPECT_EQ(messages.Count(), 0);
    const QList<QVariantList> catRows = dict.Rows(
        QStringLiteral("SELECT nro_curva, X1, Y1 FROM Curvas WHERE nro_imagen = ? ORDER BY nro_curva"),
        {CImageBar::GetItemData(cat)});
    ASSERT_EQ(catRows.size(), 4);
    EXPECT_EQ(catRows[0], (QVariantList{0, 362, 255}));

    // A restart shows the same dictionary, and the figures as saved.
    const int catKey = CImageBar::GetItemData(cat);
    const std::vector<QPoint> catPoints = FigurePoints(catDoc->m_bezier);
    bar.reset();
    app.Stop();
    ASSERT_TRUE(app.Start());
    frame = app.MainFrame();
    frame->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    bar = std::make_unique<BarDriver>(frame);
    ASSERT_EQ(bar->Tree()->topLevelItemCount(), 1);
    group = bar->Group(QStringLiteral("Animales"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(group->child(0)->text(0), QStringLiteral("Gato"));
    EXPECT_EQ(group->child(1)->text(0), QStringLiteral("Perro"));
    cat = group->child(0);
    dog = group->child(1);
    bar->DoubleClick(cat);
    bar->DoubleClick(dog);
    ASSERT_EQ(bar->FigureWindows().size(), 2);
    EXPECT_EQ(frame->GetFigureWindowCount(), 2);
    catDoc = DocOf(bar->FigureWindows()[0]);
    dogDoc = DocOf(bar->FigureWindows()[1]);
    EXPECT_EQ(catDoc->m_nImage, catKey);
    EXPECT_EQ(catDoc->GetTitle(), QStringLiteral("Gato"));
    EXPECT_EQ(FigurePoints(catDoc->m_bezier), catPoints);

    // Deleting an image closes its figure without asking, even with unsaved changes.
    dogDoc->SetModifiedFlag(true);
    bar->Select(dog);
    messages.Answer({IDYES});
    bar->Delete();
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("¿Desea eliminar: Perro?")});
    EXPECT_EQ(messages.Last().type, MB_YESNO | MB_ICONQUESTION);
    messages.Clear();
    EXPECT_EQ(group->childCount(), 1);
    EXPECT_EQ(bar->FigureWindows().size(), 1);
    ASSERT_TRUE(WaitFor([&] { return frame->GetFigureWindowCount() == 1; }));
    EXPECT_TRUE(frame->GetDrawBar()->isVisible());

    // The group still shows an image: refused.
    bar->Select(group);
    bar->Delete();
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("El grupo debe estar vacio para ser eliminado")});
    messages.Clear();

    bar->Select(cat);
    messages.Answer({IDYES});
    bar->Delete();
    EXPECT_EQ(group->childCount(), 0);
    ASSERT_TRUE(WaitFor([&] { return frame->GetFigureWindowCount() == 0; }));
    EXPECT_FALSE(frame->GetDrawBar()->isVisible());
    EXPECT_TRUE(bar->FigureWindows().isEmpty());

    bar->Select(group);
    messages.Answer({IDYES});
    bar->Delete();
    EXPECT_EQ(bar->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(messages.Texts(), (QStringList{QStringLiteral("¿Desea eliminar: Gato?"), QStringLiteral("¿Desea eliminar: Animales?")}));

    // Nothing to delete now.
    messages.Clear();
    bar->Delete();
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Debe seleccionar la figura o grupo a eliminar")});

    bar.reset();
    app.Stop();
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.MainFrame()->GetImageBar()->GetTree()->topLevelItemCount(), 0);
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Grupo")).toInt(), 0);
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Imagen")).toInt(), 0);
    // Only the images' own rows went: their curve records stay.
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Curvas WHERE nro_imagen = ?"), {catKey}).toInt(), 4);
}
