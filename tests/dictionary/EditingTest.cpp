// Single editing commands of the image bar on the sample dictionary: keys of new rows, opening
// figures by double click, what renaming and deleting do to open figure windows.
#include "EditingSupport.h"

#include <functional>

namespace {

// Runs the whole program on a temporary copy of the sample dictionary and works its image bar
// through BarDriver. Each test then compares what the tree shows, what the tables hold (read
// through dict), which figure windows are open and which message boxes came up. gtest builds a new
// fixture for each test, so changes don't carry over between tests, but cases looped inside one
// test share the same dictionary.
class Editing : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(app.Start());
        frame = app.MainFrame();
        frame->showMaximized();
        // BarDriver aims its clicks at the rectangles of tree items, so the window has to be on
        // screen at its final size before the first click.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        // The driver takes the tree from the frame and shortens the application-wide double-click
        // interval, so it is made after the program has started.
        bar = std::make_unique<BarDriver>(frame);
    }
    void TearDown() override
    {
        // Destroying the driver puts the double-click interval back.
        bar.reset();
        // The members are destroyed after TearDown, so the answers are ready for questions that
        // come up while the program is going down.
        app.Messages().Answer({IDNO, IDNO, IDNO});
    }
    // Gives null both when no child window is active and when the active one shows another kind of
    // document, so callers check the result before using it.
    CBezierDoc* ActiveFigure() const
    {
        CMDIChildWnd* active = frame->MDIGetActive();
        return active ? qobject_cast<CBezierDoc*>(active->GetActiveDocument()) : nullptr;
    }

    // Reached by the cases' arranging steps too.
    TempDictionary dict{TempDictionary::Sample};
    // Declared after dict because its initializer needs the dictionary's folder. Destruction runs
    // the other way round, so the program ends before its folder goes.
    AppFixture app{dict.Folder()};
    CMainFrame* frame = nullptr;
    std::unique_ptr<BarDriver> bar;
};

} // namespace

// Each case first does an editing that ends with a filter set, then adds a row and checks that the
// tree item carries the key of that new row. If the key were looked up through the old filter, the
// item would get no key or that of another row.
TEST_F(Editing, NewRowsGetTheirOwnKeysWhateverTheLastFilter)
{
    struct Case {
        const char* name;
        // Takes the fixture as an argument because the table is built of captureless lambdas that
        // need its bar and its message answers.
        std::function<void(Editing&)> before;
        bool group; // append a group, else an image to "Cubiertos"
    };
    const Case cases[] = {
        {"image after a delete left a filter matching nothing",
         [](Editing& t) {
             t.bar->Select(t.bar->Image(QStringLiteral("Circulo")));
             // The question comes up while the click on the delete button is being handled, so the
             // answer must be in place beforehand.
             t.app.Messages().Answer({IDYES});
             t.bar->Delete();
         },
         false},
        {"image after a rename left a filter matching another row",
         [](Editing& t) {
             t.bar->ClickToEdit(t.bar->Image(QStringLiteral("Cuadrado")));
             t.bar->Type(QStringLiteral("Caja"));
         },
         false},
        {"group after a delete left a filter matching nothing",
         [](Editing& t) {
             t.bar->NewGroup();
             t.bar->Type(QStringLiteral("Efimero"));
             // If the new group is already selected, Select returns without clicking; a click on a
             // selected label would start editing it.
             t.bar->Select(t.bar->Group(QStringLiteral("Efimero")));
             t.app.Messages().Answer({IDYES});
             t.bar->Delete();
         },
         true},
        {"group after a rename left a filter matching another row",
         [](Editing& t) {
             t.bar->ClickToEdit(t.bar->Group(QStringLiteral("Cubiertos")));
             t.bar->Type(QStringLiteral("Vajilla"));
         },
         true},
    };
    // The cases build on each other: "Circulo" is gone when the second starts, and "Cuadrado" is
    // already "Caja" when the third does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before(*this);
        QTreeWidgetItem* added = nullptr;
        if (c.group) {
            bar->NewGroup();
            // New groups go to the end of the tree. The pointer is taken while the label is still
            // being edited and stays good after the editor closes.
            added = bar->Tree()->topLevelItem(bar->Tree()->topLevelItemCount() - 1);
            // Escape drops the typed text, so the row keeps the name it was inserted with and no
            // renaming touches the filter again.
            bar->Type(QStringLiteral("Grupo"), true);
        } else {
            // Taken by position: index 1 is "Cubiertos" in the sample, and groups added later come
            // after it.
            QTreeWidgetItem* target = bar->Tree()->topLevelItem(1);
            bar->Select(target);
            bar->AddImage();
            added = target->child(target->childCount() - 1);
            bar->Type(QStringLiteral("Figura"), true);
            // Looks the row up by the key in the tree item. The key of another group's image would
            // give a different group here, and a missing key no row at all.
            EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT nro_grupo FROM Imagen WHERE nro_imagen = ?"),
                                  {CImageBar::GetItemData(added)}),
                      QVariant(CImageBar::GetItemData(target)));
        }
        ASSERT_NE(added, nullptr);
        const QString table = c.group ? QStringLiteral("Grupo") : QStringLiteral("Imagen");
        const QString key = c.group ? QStringLiteral("nro_grupo") : QStringLiteral("nro_imagen");
        // The row just added is expected to hold the highest key in its table, which gives a value
        // to compare with that doesn't come from the tree.
        const QVariant newest = dict.Scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(key, table));
        EXPECT_EQ(QVariant(CImageBar::GetItemData(added)), newest);
        EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT nombre FROM %1 WHERE %2 = ?").arg(table, key), {newest}).toString(),
                  added->text(0));
    }
    // Counts the boxes whose text has an opening question mark. With two deletions that is 2 of 2;
    // one error box without the mark would make it 2 of 3 and fail.
    EXPECT_EQ(app.Messages().Texts().filter(QStringLiteral("¿")).size(), app.Messages().Count());
}

// Follows figure windows from opening to closing. The drawing bar has to stay visible as long as
// at least one of them is open, and a second double click on an image must reuse its window.
TEST_F(Editing, DoubleClickOpensAnImagesFigureOnceAndAGroupOnlyFolds)
{
    QTreeWidgetItem* cutlery = bar->Group(QStringLiteral("Cubiertos"));
    ASSERT_TRUE(cutlery->isExpanded());
    bar->DoubleClick(cutlery);
    EXPECT_FALSE(cutlery->isExpanded());
    EXPECT_TRUE(bar->FigureWindows().isEmpty());
    bar->DoubleClick(cutlery);
    EXPECT_TRUE(cutlery->isExpanded());

    QTreeWidgetItem* square = bar->Image(QStringLiteral("Cuadrado"));
    bar->DoubleClick(square);
    ASSERT_EQ(bar->FigureWindows().size(), 1);
    // Kept to tell later whether this same window comes back to the front.
    CMDIChildWnd* squareWindow = bar->FigureWindows()[0];
    CBezierDoc* doc = ActiveFigure();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_nImage, CImageBar::GetItemData(square));
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Cuadrado"));
    EXPECT_EQ(squareWindow->windowTitle(), QStringLiteral("Cuadrado"));
    EXPECT_EQ(doc->m_bezier.m_nPoints, 13);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(frame->GetFigureWindowCount(), 1);
    EXPECT_TRUE(frame->GetDrawBar()->isVisible());

    bar->DoubleClick(bar->Image(QStringLiteral("Cuchara")));
    ASSERT_EQ(bar->FigureWindows().size(), 2);
    // The second window must be in front now, or the next double click on "Cuadrado" would prove
    // nothing about bringing its window forward.
    EXPECT_NE(frame->MDIGetActive(), squareWindow);
    // Already open: that window comes to the front, no second one.
    bar->DoubleClick(square);
    EXPECT_EQ(bar->FigureWindows().size(), 2);
    EXPECT_EQ(frame->MDIGetActive(), squareWindow);
    EXPECT_EQ(frame->GetFigureWindowCount(), 2);

    squareWindow->close();
    // The count may drop only after events have been handled, hence the wait. After it, the one
    // window left at index 0 is that of "Cuchara".
    ASSERT_TRUE(WaitFor([&] { return frame->GetFigureWindowCount() == 1; }));
    EXPECT_TRUE(frame->GetDrawBar()->isVisible());
    bar->FigureWindows()[0]->close();
    ASSERT_TRUE(WaitFor([&] { return frame->GetFigureWindowCount() == 0; }));
    EXPECT_FALSE(frame->GetDrawBar()->isVisible());
    EXPECT_EQ(app.Messages().Count(), 0);
}

// The name holds a slash and a dot on purpose: a title taken from it as from a file path would be
// cut to "2 hoja.bmp".
TEST_F(Editing, AFigureWindowIsTitledWithTheWholeName)
{
    QTreeWidgetItem* knife = bar->Image(QStringLiteral("Cuchillo"));
    bar->ClickToEdit(knife);
    bar->Type(QStringLiteral("Cuchillo 1/2 hoja.bmp"));
    bar->DoubleClick(knife);
    CBezierDoc* doc = ActiveFigure();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Cuchillo 1/2 hoja.bmp"));
    EXPECT_GT(doc->m_bezier.m_nPoints, 4);
}

// Groups and images have separate keys and may share a name, so a change to a group must not reach
// the window of an image that happens to match it.
TEST_F(Editing, GroupsRetitleAndCloseNoFigureWindow)
{
    bar->DoubleClick(bar->Image(QStringLiteral("Tenedor")));
    CBezierDoc* fork = ActiveFigure();
    ASSERT_NE(fork, nullptr);
    bar->ClickToEdit(bar->Group(QStringLiteral("Cubiertos")));
    // The group now has the same name as the open image. If windows were found by name, renaming
    // the group back would retitle the figure "Cubiertos".
    bar->Type(QStringLiteral("Tenedor"));
    EXPECT_EQ(fork->GetTitle(), QStringLiteral("Tenedor"));
    bar->ClickToEdit(bar->Group(QStringLiteral("Tenedor")));
    bar->Type(QStringLiteral("Cubiertos"));
    EXPECT_EQ(fork->GetTitle(), QStringLiteral("Tenedor"));

    // An empty group goes; the open figure stays.
    bar->NewGroup();
    bar->Type(QStringLiteral("Vacio"));
    bar->Select(bar->Group(QStringLiteral("Vacio")));
    app.Messages().Answer({IDYES});
    bar->Delete();
    EXPECT_EQ(bar->Group(QStringLiteral("Vacio")), nullptr);
    EXPECT_EQ(bar->FigureWindows().size(), 1);

    // Deleting another image leaves this figure open too.
    bar->Select(bar->Image(QStringLiteral("Cuchara")));
    app.Messages().Answer({IDYES});
    bar->Delete();
    EXPECT_EQ(bar->Image(QStringLiteral("Cuchara")), nullptr);
    EXPECT_EQ(bar->FigureWindows().size(), 1);
    EXPECT_EQ(frame->GetFigureWindowCount(), 1);

    // Answering No deletes nothing.
    bar->Select(bar->Image(QStringLiteral("Tenedor")));
    app.Messages().Answer({IDNO});
    bar->Delete();
    EXPECT_NE(bar->Image(QStringLiteral("Tenedor")), nullptr);
    EXPECT_EQ(bar->FigureWindows().size(), 1);
    // ImageKey gives 0 when no row has the name, so a match with the document's key shows that the
    // row is still stored under it.
    EXPECT_EQ(ImageKey(dict, QStringLiteral("Tenedor")), fork->m_nImage);
}

// A refused renaming has to leave the old name in three places: the tree label, the table and the
// title of the open window.
TEST_F(Editing, ANameTheStoreRefusesLeavesTreeStoreAndTitleAlike)
{
    QTreeWidgetItem* spoon = bar->Image(QStringLiteral("Cuchara"));
    bar->DoubleClick(spoon);
    CBezierDoc* doc = ActiveFigure();
    ASSERT_NE(doc, nullptr);
    bar->ClickToEdit(spoon);
    // 300 characters are more than the table's CHECK constraint lets through, so the refusal comes
    // from the database itself.
    bar->Type(QString(300, QLatin1Char('x')));
    ASSERT_EQ(app.Messages().Count(), 1);
    EXPECT_TRUE(app.Messages().Last().text.contains(QStringLiteral("CHECK constraint failed")))
        << app.Messages().Last().text.toStdString();
    EXPECT_EQ(app.Messages().Last().type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(spoon->text(0), QStringLiteral("Cuchara"));
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Cuchara"));
    // The old name still leads to the same key, so the row was neither renamed nor replaced.
    EXPECT_EQ(ImageKey(dict, QStringLiteral("Cuchara")), CImageBar::GetItemData(spoon));

    // The next renaming goes through as usual.
    bar->ClickToEdit(spoon);
    bar->Type(QStringLiteral("Cucharon"));
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Cucharon"));
    EXPECT_EQ(ImageKey(dict, QStringLiteral("Cucharon")), CImageBar::GetItemData(spoon));
}

TEST_F(Editing, AnImageAddedToAMarkedGroupIsUnmarked)
{
    QTreeWidgetItem* cutlery = bar->Group(QStringLiteral("Cubiertos"));
    bar->Select(cutlery);
    // Space on a selected group marks it together with its images, which sets up the state the new
    // image is added to.
    QTest::keyClick(bar->Tree(), Qt::Key_Space);
    ASSERT_EQ(CImageBar::GetItemImage(cutlery), CImageBar::ICON_GROUP_MARKED);
    bar->AddImage();
    // Fetched by position before the renaming, since the new image is the last child and its name
    // is about to change.
    QTreeWidgetItem* added = cutlery->child(cutlery->childCount() - 1);
    bar->Type(QStringLiteral("Cucharilla"));
    EXPECT_EQ(CImageBar::GetItemImage(added), CImageBar::ICON_IMAGE);
    EXPECT_EQ(CImageBar::GetItemImage(cutlery), CImageBar::ICON_GROUP_MARKED);
    EXPECT_FALSE(bar->Bar()->GetMarkedNames().contains(QStringLiteral("Cucharilla")));
}

// Adding an image opens its figure window and its label editor at once. Until a name is accepted
// the window keeps the document's own title, which differs from the row's name: "Figura1" against
// "Figura".
TEST_F(Editing, ARefusedNameForANewImageLeavesItsWindowsTitle)
{
    bar->Select(bar->Group(QStringLiteral("Cubiertos")));
    bar->AddImage();
    CBezierDoc* doc = ActiveFigure();
    ASSERT_NE(doc, nullptr);
    // The framework's title of a new figure document, not the image's name.
    ASSERT_EQ(doc->GetTitle(), QStringLiteral("Figura1"));
    bar->Type(QString(300, QLatin1Char('x')));
    ASSERT_EQ(app.Messages().Count(), 1);
    EXPECT_EQ(app.Messages().Last().type, MB_OK | MB_ICONSTOP);
    // The refusal concerns only the name; the row added before it stays in the tree under its
    // first name.
    QTreeWidgetItem* added = bar->Image(QStringLiteral("Figura"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Figura1"));

    bar->ClickToEdit(added);
    bar->Type(QStringLiteral("Cucharilla"));
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Cucharilla"));
}

// The text is typed without Enter and then a command is given. The command must store the typed
// name first, so that a deletion asks about the name the user sees.
TEST_F(Editing, ACommandGivenWhileALabelIsEditedEndsTheEditingFirst)
{
    struct Case {
        const char* name;
        const char* item;
        const char* typed;
        unsigned button;
        bool menu; // the command comes from the menu, which leaves the editor its focus
        QStringList messages;
        // Whether the renamed row is still there afterwards.
        bool kept;
    };
    // All cases work on one dictionary, so each takes a row that the earlier ones have neither
    // deleted nor renamed.
    const Case cases[] = {
        {"delete asks with the new name", "Cuchara", "Cazo", ID_DELETE_ITEM, false, {QStringLiteral("¿Desea eliminar: Cazo?")}, false},
        {"delete from the menu alike", "Cuadrado", "Caja", ID_DELETE_ITEM, true, {QStringLiteral("¿Desea eliminar: Caja?")}, false},
        {"new group", "Tenedor", "Trinche", ID_NEW_GROUP, false, {}, true},
        {"add image", "Cubiertos", "Vajilla", ID_ADD_IMAGE, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString typed = QString::fromUtf8(c.typed);
        QTreeWidgetItem* item = bar->Tree()->findItems(QString::fromUtf8(c.item), Qt::MatchExactly | Qt::MatchRecursive).value(0);
        ASSERT_NE(item, nullptr);
        const bool group = !item->parent();
        // Read before the command runs: a deletion destroys the item, so afterwards the pointer is
        // used only in the cases that keep the row.
        const int key = CImageBar::GetItemData(item);
        bar->ClickToEdit(item);
        ASSERT_TRUE(bar->WaitForEditor());
        // Typed by hand because BarDriver::Type would press a closing key and wait for the editor
        // to go, while here it must still be open.
        QTest::keyClick(bar->Editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(bar->Editor(), typed);
        // Drops the boxes of earlier cases, so the list compared below holds those of this command
        // alone.
        app.Messages().Clear();
        // Given in every case, though only the two deletions expect a question.
        app.Messages().Answer({IDYES});
        if (c.menu)
            ASSERT_TRUE(frame->RouteCommand(c.button));
        else
            bar->Button(c.button);
        EXPECT_EQ(app.Messages().Texts(), c.messages);
        const QVariant stored = dict.Scalar(group ? QStringLiteral("SELECT nombre FROM Grupo WHERE nro_grupo = ?")
                                                  : QStringLiteral("SELECT nombre FROM Imagen WHERE nro_imagen = ?"),
                                            {key});
        if (c.kept) {
            EXPECT_EQ(stored.toString(), typed);
            EXPECT_EQ(item->text(0), typed);
        } else {
            // An invalid value means that no row has the key any more; a row with an empty name
            // would still give a valid one.
            EXPECT_FALSE(stored.isValid());
            EXPECT_EQ(bar->Image(typed), nullptr);
        }
        // Whatever the command opened for editing is ended before the next case.
        if (bar->Editor())
            bar->Type(QStringLiteral("Nuevo"), true);
    }
}
