// The image bar on the offscreen platform: filling the tree, marks with the space key, the
// order of the marked names, the buttons and the layout.
#include "dictionary/CImageBar.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempDictionary.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// "name:icon[child:icon,...]" per group, icon as the index of the image list.
QStringList Describe(const CImageBar& bar)
{
    QStringList out;
    QTreeWidget* tree = bar.GetTree();
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        QStringList children;
        for (int i = 0; i < group->childCount(); ++i)
            children << QStringLiteral("%1:%2").arg(group->child(i)->text(0)).arg(CImageBar::GetItemImage(group->child(i)));
        // A group without images keeps its brackets, as in "B:0[]", so it can be told from a group
        // that is not there.
        out << QStringLiteral("%1:%2[%3]").arg(group->text(0)).arg(CImageBar::GetItemImage(group)).arg(children.join(','));
    }
    return out;
}

// Searches groups and images alike for the exact text. With equal names the first match is
// returned, with none null.
QTreeWidgetItem* Find(const CImageBar& bar, const QString& text)
{
    const QList<QTreeWidgetItem*> found = bar.GetTree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Holds an image bar on its own, without the main window, so commands and key handlers are seen as
// signals of the bar. A test makes its dictionary first and then calls FillTree, which reads it.
// The recorder is declared before the bar, so it is in place when the bar is built and still there
// when the bar is destroyed.
class ImageBarTest : public ::testing::Test {
protected:
    void Show()
    {
        bar.resize(200, 500);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }
    // Selects an item by clicking it.
    void Select(const QString& text)
    {
        QTreeWidgetItem* item = Find(bar, text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        QTreeWidget* tree = bar.GetTree();
        // visualItemRect is relative to the visible part of the tree; without scrolling, the click
        // on a distant item would fall outside the viewport.
        tree->scrollToItem(item);
        const QRect r = tree->visualItemRect(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        // value(0) gives null for an empty selection, so a click that selected nothing fails here
        // instead of reading past the list.
        ASSERT_EQ(tree->selectedItems().value(0), item) << text.toStdString();
    }
    // Selects an item, then presses the space bar.
    void Space(const QString& text)
    {
        // A failed ASSERT inside Select returns from Select alone; this wrapper ends Space as
        // well, so the key is not sent to the wrong item.
        ASSERT_NO_FATAL_FAILURE(Select(text));
        QTest::keyClick(bar.GetTree(), Qt::Key_Space);
    }

    MessageBoxRecorder messages;
    CImageBar bar;
};

} // namespace

// Checks the filled tree against the store: names, order, icons and the keys kept in the items.
TEST_F(ImageBarTest, FillsTheSampleDictionaryExpanded)
{
    TempDictionary dict(TempDictionary::Sample);
    EXPECT_TRUE(bar.FillTree());
    EXPECT_EQ(Describe(bar), (QStringList{
        "Figuras geométricas:0[Cuadrado:1,Triangulo:1,Circulo:1,Pentagono:1,Hexagono:1,Rectangulo:1]",
        "Cubiertos:0[Tenedor:1,Cuchara:1,Cuchillo:1]"}));
    QTreeWidget* tree = bar.GetTree();
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        EXPECT_TRUE(tree->topLevelItem(g)->isExpanded());
    const QTreeWidgetItem* circle = Find(bar, "Circulo");
    // The item data is the row's key. It is compared with what the table gives for the name, so
    // the test doesn't depend on how the sample is numbered.
    EXPECT_EQ(CImageBar::GetItemData(circle),
              dict.Scalar("SELECT nro_imagen FROM Imagen WHERE nombre = 'Circulo'").toInt());
    EXPECT_EQ(CImageBar::GetItemData(circle->parent()),
              dict.Scalar("SELECT nro_grupo FROM Grupo WHERE nombre = 'Figuras geométricas'").toInt());
    EXPECT_EQ(messages.Count(), 0);
    // Both record sets are members of the bar and outlive the filling, but must not stay open
    // after it.
    EXPECT_FALSE(bar.m_groupSet.IsOpen());
    EXPECT_FALSE(bar.m_imageSet.IsOpen());
    // Images are read sorted by their group's key, which the single pass over groups and images
    // depends on.
    EXPECT_EQ(bar.m_imageSet.m_strSort, "nro_grupo");
}

// The tree opens its groups and nothing else: an image held open would cost the tree's model
// a persistent index, and the model walks every one of them for each row added or removed (a
// delete took a tenth of a second at 160,000 images). It looks as if every row were opened.
TEST_F(ImageBarTest, OnlyTheGroupsAreOpenedAndTheTreeLooksWhollyOpened)
{
    TempDictionary dict(TempDictionary::Sample);
    // A group without children is covered too: it must count as expanded like the others.
    ASSERT_TRUE(dict.Exec("INSERT INTO Grupo (nombre) VALUES ('Vacío')"));
    for (int g = 0; g < 30; ++g) {
        ASSERT_TRUE(dict.Exec("INSERT INTO Grupo (nombre) VALUES (?)", {QStringLiteral("Lote %1").arg(g)}));
        const int key = dict.Scalar("SELECT max(nro_grupo) FROM Grupo").toInt();
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(dict.Exec("INSERT INTO Imagen (nombre, nro_grupo) VALUES (?, ?)",
                                  {QStringLiteral("Pieza %1.%2").arg(g).arg(i), key}));
    }
    ASSERT_TRUE(bar.FillTree());
    Show();
    QTreeWidget* tree = bar.GetTree();
    // 2 groups of the sample, the empty one and the 30 added in the loop make 33.
    ASSERT_EQ(tree->topLevelItemCount(), 33);
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        EXPECT_TRUE(group->isExpanded()) << group->text(0).toStdString();
        for (int i = 0; i < group->childCount(); ++i)
            EXPECT_FALSE(group->child(i)->isExpanded()) << group->child(i)->text(0).toStdString();
    }
    // Shown at the top and scrolled to the end, as the tree's own opening of every row shows it.
    const auto shown = [tree] {
        // The rows don't all fit, so one picture is taken at the top and one at the end of the
        // scroll range.
        std::vector<QImage> pictures;
        for (bool end : {false, true}) {
            tree->verticalScrollBar()->setValue(end ? tree->verticalScrollBar()->maximum() : 0);
            pictures.push_back(tree->viewport()->grab().toImage());
        }
        // The scroll range is compared along with the pictures, so a different total height shows
        // even if both ends look alike.
        return std::make_pair(tree->verticalScrollBar()->maximum(), pictures);
    };
    const auto ours = shown();
    ASSERT_GT(ours.first, 0) << "the tree should scroll";
    // Our pictures are taken before this call, since afterwards every item is expanded and the
    // state under test is gone.
    tree->expandAll();
    EXPECT_TRUE(ours == shown());
    EXPECT_EQ(messages.Count(), 0);
}

// One dictionary and the tree expected from it. A null list of groups or images means that nothing
// is inserted into that table.
struct WalkCase {
    const char* what;
    const char* groups; // SQL VALUES of (nro_grupo, nombre)
    const char* images; // SQL VALUES of (nombre, nro_grupo), in insertion order
    QStringList tree;
};

// The expected trees follow from walking two lists sorted by group key side by side without going
// back. With groups 1, 3, 4 and images of 1, 2, 3, 4, "a" goes to A; "x" of group 2 then fits
// neither C nor D, and as the walk stays at "x", "c" and "d" are not reached. Images of one group
// keep their insertion order: b1, a1, b2, a2 become a1, a2 under A and b1, b2 under B.
TEST(ImageBarWalk, AttachesImagesInOnePass)
{
    const std::vector<WalkCase> cases{
        {"empty dictionary", nullptr, nullptr, {}},
        {"images of a group keep the order they were added in", "(1,'A'),(2,'B')",
         "('b1',2),('a1',1),('b2',2),('a2',1)", {"A:0[a1:1,a2:1]", "B:0[b1:1,b2:1]"}},
        {"a group without images stops nothing", "(1,'A'),(2,'B'),(3,'C')", "('a',1),('c',3)",
         {"A:0[a:1]", "B:0[]", "C:0[c:1]"}},
        {"an image of a missing group stops every image after it", "(1,'A'),(3,'C'),(4,'D')",
         "('a',1),('x',2),('c',3),('d',4)", {"A:0[a:1]", "C:0[]", "D:0[]"}},
        {"an image whose group comes before the first stops all", "(2,'B'),(3,'C')", "('z',1),('b',2),('c',3)",
         {"B:0[]", "C:0[]"}},
    };
    // Each case has its own dictionary, recorder and bar, so no row or box is carried over.
    for (const WalkCase& c : cases) {
        TempDictionary dict(TempDictionary::Empty);
        if (c.groups)
            dict.Exec(QStringLiteral("INSERT INTO Grupo (nro_grupo, nombre) VALUES %1").arg(c.groups));
        if (c.images)
            dict.Exec(QStringLiteral("INSERT INTO Imagen (nombre, nro_grupo) VALUES %1").arg(c.images));
        MessageBoxRecorder messages;
        CImageBar bar;
        // Images left without a place are no failure: the result is still true and no box is
        // shown.
        EXPECT_TRUE(bar.FillTree()) << c.what;
        EXPECT_EQ(Describe(bar), c.tree) << c.what;
        EXPECT_EQ(messages.Count(), 0) << c.what;
    }
}

// The failure reaches the user through a message box, not through the result of FillTree, which is
// true here as well.
TEST_F(ImageBarTest, MissingDatabaseIsShownOnceAndLeavesAnEmptyTree)
{
    TempDictionary dict(TempDictionary::Sample);
    dict.Remove();
    EXPECT_TRUE(bar.FillTree());
    // The filling works with two record sets, yet the user must be told just once.
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text,
              QStringLiteral("No se puede abrir el diccionario %1: el archivo no existe o no hay permiso para usarlo.\n"
                             "(unable to open database file)")
                  .arg(QDir::toNativeSeparators(dict.Path())));
    // The mask leaves only the part of the type that tells the buttons, so the icon is not
    // compared here.
    EXPECT_EQ(messages.Last().type & MB_TYPEMASK, MB_OK);
    EXPECT_EQ(bar.GetTree()->topLevelItemCount(), 0);
    // SQLite by default creates a missing file when it opens a database; an empty dictionary must
    // not appear in place of the lost one.
    EXPECT_FALSE(QFile::exists(dict.Path()));
}

// Here the groups can be read and the failure comes with the second table. The group set must be
// closed all the same, and no group may be left in the tree without its images.
TEST_F(ImageBarTest, ImageTableMissingClosesTheGroupSetToo)
{
    TempDictionary dict(TempDictionary::Sample);
    dict.Exec("DROP TABLE Imagen");
    EXPECT_TRUE(bar.FillTree());
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Last().text.contains("no such table: Imagen")) << messages.Last().text.toStdString();
    EXPECT_FALSE(bar.m_groupSet.IsOpen());
    EXPECT_EQ(bar.GetTree()->topLevelItemCount(), 0);
}

struct MarkCase {
    const char* what;
    QStringList spaces; // items pressed, in order
    QStringList tree;   // Describe() afterwards
};

// In the expected trees 0 and 2 are a group unmarked and marked, 1 and 3 an image unmarked and
// marked. For "b", "a": the first press gives b:3 with G still 0; the second gives a:3, and as no
// image is left unmarked, G becomes 2. For "G", "b": all are marked, then b returns to 1 and takes
// the group back to 0, while a stays 3.
TEST(ImageBarMarks, SpaceKeyFollowsTheGroupAndImageRules)
{
    const std::vector<MarkCase> cases{
        {"a group marks all its images", {"G"}, {"G:2[a:3,b:3]", "E:0[]"}},
        {"a marked group unmarks all", {"G", "G"}, {"G:0[a:1,b:1]", "E:0[]"}},
        {"one image of two", {"a"}, {"G:0[a:3,b:1]", "E:0[]"}},
        {"the last unmarked image marks the group", {"b", "a"}, {"G:2[a:3,b:3]", "E:0[]"}},
        {"unmarking one image unmarks the group", {"G", "b"}, {"G:0[a:3,b:1]", "E:0[]"}},
        {"an empty group toggles its own icon", {"E"}, {"G:0[a:1,b:1]", "E:2[]"}},
        {"and back", {"E", "E"}, {"G:0[a:1,b:1]", "E:0[]"}},
    };
    for (const MarkCase& c : cases) {
        TempDictionary dict(TempDictionary::Empty);
        dict.Exec("INSERT INTO Grupo (nro_grupo, nombre) VALUES (1, 'G'), (2, 'E')");
        dict.Exec("INSERT INTO Imagen (nombre, nro_grupo) VALUES ('a', 1), ('b', 1)");
        CImageBar bar;
        ASSERT_TRUE(bar.FillTree());
        bar.resize(200, 400);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        QTreeWidget* tree = bar.GetTree();
        for (const QString& name : c.spaces) {
            QTreeWidgetItem* item = Find(bar, name);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
            // Sent straight after the click. For a name pressed twice the click falls on a
            // selected label, and the tree waits a moment before it would edit that.
            QTest::keyClick(tree, Qt::Key_Space);
        }
        EXPECT_EQ(Describe(bar), c.tree) << c.what;
    }
}

// Covers the picture on the item as well as its icon number, and an image inserted under a group
// that is already marked.
TEST_F(ImageBarTest, MarkedIconIsShownAndAnImageAddedLaterIsUnmarked)
{
    TempDictionary dict(TempDictionary::Sample);
    ASSERT_TRUE(bar.FillTree());
    Show();
    ASSERT_NO_FATAL_FAILURE(Space("Cubiertos"));
    QTreeWidgetItem* fork = Find(bar, "Tenedor");
    // QIcon has no comparison, so both icons are drawn at 16 pixels and compared as images.
    EXPECT_EQ(fork->icon(0).pixmap(16).toImage(), bar.m_imageList[CImageBar::ICON_IMAGE_MARKED].pixmap(16).toImage());
    EXPECT_NE(fork->icon(0).pixmap(16).toImage(), bar.m_imageList[CImageBar::ICON_IMAGE].pixmap(16).toImage());

    QTreeWidgetItem* group = fork->parent();
    // Inserted straight into the tree; the key 99 is made up and no row is written to the store.
    QTreeWidgetItem* added = bar.InsertItem("Figura", 99, CImageBar::ICON_IMAGE, CImageBar::ICON_IMAGE, group);
    EXPECT_EQ(group->child(group->childCount() - 1), added);
    EXPECT_EQ(CImageBar::GetItemImage(added), CImageBar::ICON_IMAGE);
    EXPECT_EQ(CImageBar::GetItemImage(group), CImageBar::ICON_GROUP_MARKED);
    // The group still shows its mark, but the names come from the marks of the images, so the new
    // one is missing from the list.
    EXPECT_EQ(bar.GetMarkedNames(), (QStringList{"Tenedor", "Cuchara", "Cuchillo"}));
}

TEST(ImageBarPictures, FourDistinctTreeIcons)
{
    TempDictionary dict(TempDictionary::Empty);
    CImageBar bar;
    bar.FillTree();
    ASSERT_EQ(bar.m_imageList.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QImage a = bar.m_imageList[i].pixmap(16).toImage();
        EXPECT_EQ(a.size(), QSize(16, 16));
        // Starting past i compares each of the six pairs once and no icon with itself.
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(a, bar.m_imageList[j].pixmap(16).toImage()) << i << " and " << j;
    }
}

// The names are marked in a mixed order and must come back from top to bottom, across both groups.
TEST_F(ImageBarTest, MarkedNamesComeInTreeOrder)
{
    TempDictionary dict(TempDictionary::Sample);
    ASSERT_TRUE(bar.FillTree());
    Show();
    // With nothing marked there is no first image, so a walk over the marked ones ends before it
    // starts.
    EXPECT_EQ(bar.GetFirstMarkedImage(), nullptr);
    for (const char* name : {"Cuchillo", "Circulo", "Tenedor", "Cuadrado"})
        ASSERT_NO_FATAL_FAILURE(Space(name));
    EXPECT_EQ(bar.GetMarkedNames(), (QStringList{"Cuadrado", "Circulo", "Tenedor", "Cuchillo"}));
    QTreeWidgetItem* first = bar.GetFirstMarkedImage();
    EXPECT_EQ(bar.GetItemName(first), "Cuadrado");
    // From "Cuadrado" the first step passes over "Triangulo" to "Circulo"; the second passes the
    // rest of the group and the next group's own row to "Tenedor".
    EXPECT_EQ(bar.GetItemName(bar.GetNextMarkedImage(bar.GetNextMarkedImage(first))), "Tenedor");
    // After the last marked image comes null, which ends such a walk.
    EXPECT_EQ(bar.GetNextMarkedImage(Find(bar, "Cuchillo")), nullptr);
}

// Qt's item views jump to the item whose text starts with the letters typed. The bar must hold
// that back without losing the arrow keys.
TEST_F(ImageBarTest, TypedLettersDoNotMoveTheSelection)
{
    TempDictionary dict(TempDictionary::Sample);
    ASSERT_TRUE(bar.FillTree());
    Show();
    QTreeWidget* tree = bar.GetTree();
    QTreeWidgetItem* square = Find(bar, "Cuadrado");
    ASSERT_NO_FATAL_FAILURE(Select("Cuadrado"));
    // Qt's search for these letters would end on "Cuchara", which is in the other group.
    QTest::keyClicks(tree, "Cuc");
    EXPECT_EQ(tree->selectedItems().value(0), square);
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->selectedItems().value(0), Find(bar, "Triangulo")) << "navigation keys still move";
}

// Accented letters typed with a dead key or through an input method arrive as committed text,
// not as key presses.
TEST_F(ImageBarTest, TextFromAnInputMethodDoesNotMoveTheSelection)
{
    TempDictionary dict(TempDictionary::Sample);
    ASSERT_TRUE(bar.FillTree());
    QList<int> keys;
    // The handler connected below holds this by reference, so one connection can give a different
    // answer in each case.
    LRESULT answer = 1;
    bool connected = false;
    Show();
    QTreeWidget* tree = bar.GetTree();
    struct Case {
        const char* what;
        const char* committed;
        bool receiver;  // a key-down handler is connected
        // 1 means the handler has dealt with the key, so the tree does nothing more; 0 lets the
        // tree go on with its own search.
        LRESULT result; // what it answers
        const char* selected;
    } cases[] = {
        {"a letter, no handler", "T", false, 0, "Cuadrado"},
        {"several letters", "Pe", false, 0, "Cuadrado"},
        {"an accented letter", "\xc3\xa9", false, 0, "Cuadrado"},
        {"a handler answering 1", "T", true, 1, "Cuadrado"},
        {"a handler answering 0 lets the search run", "T", true, 0, "Triangulo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The connection stays until the end of the test, so the cases without a handler come
        // first. Connecting again for the second handler case would report each key twice.
        if (c.receiver && !connected) {
            QObject::connect(&bar, &CImageBar::treeKeyDown, &bar, [&](int key, LRESULT* result) {
                keys << key;
                *result = answer;
            });
            connected = true;
        }
        answer = c.result;
        // Keys are counted per case, so what the previous one left is dropped.
        keys.clear();
        ASSERT_NO_FATAL_FAILURE(Select("Cuadrado"));
        tree->setFocus();
        QInputMethodEvent typed;
        typed.setCommitString(QString::fromUtf8(c.committed));
        // Sent directly to the tree, which needs no real input method on the test platform.
        QApplication::sendEvent(tree, &typed);
        // With the answer 0 the search for "T" goes on from "Cuadrado" to the next name with that
        // letter, "Triangulo".
        EXPECT_EQ(bar.GetSelectedItem(), Find(bar, c.selected));
        EXPECT_EQ(keys.size(), c.receiver ? 1 : 0) << "the handler hears of it as of a key";
        EXPECT_EQ(bar.GetFirstMarkedImage(), nullptr);
    }
}

// As in a tree of the system, a click below the last item or a right click on nothing keeps
// what is selected: "Agregar imagen" still knows its group.
TEST_F(ImageBarTest, AClickOnNoItemKeepsTheSelection)
{
    TempDictionary dict(TempDictionary::Sample);
    ASSERT_TRUE(bar.FillTree());
    Show();
    QTreeWidget* tree = bar.GetTree();
    int bottom = 0;
    // Finds the lower edge of the lowest item, whatever the row height of the style in use.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        bottom = std::max(bottom, tree->visualItemRect(*it).bottom());
    const QPoint below(20, bottom + 20);
    // The point must still be inside the viewport: the 500 pixels set by Show have to leave free
    // room below the sample's 11 rows.
    ASSERT_LT(below.y(), tree->viewport()->height());
    ASSERT_EQ(tree->itemAt(below), nullptr);
    const struct {
        const char* what;
        Qt::MouseButton button;
        bool doubleClick;
    } cases[] = {
        {"left click", Qt::LeftButton, false},
        {"right click", Qt::RightButton, false},
        {"double click", Qt::LeftButton, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Select("Cuadrado"));
        if (c.doubleClick)
            QTest::mouseDClick(tree->viewport(), c.button, {}, below);
        else
            QTest::mouseClick(tree->viewport(), c.button, {}, below);
        EXPECT_EQ(bar.GetSelectedItem(), Find(bar, "Cuadrado"));
        // Qt keeps the current item apart from the selection, and a click on nothing could change
        // one without the other.
        EXPECT_EQ(tree->currentItem(), Find(bar, "Cuadrado"));
    }
    // A click on another item still selects it.
    ASSERT_NO_FATAL_FAILURE(Select("Triangulo"));
    // A name being typed is finished by a click on no item, as by one anywhere else.
    QString written;
    QObject::connect(&bar, &CImageBar::treeEndLabelEdit, &bar,
                     [&](QTreeWidgetItem*, const QString* text, LRESULT* result) {
                         // A null text means that the editing was cancelled. It is written out as
                         // a word so that the wait below ends in this case too and the comparison
                         // shows what happened.
                         written = text ? *text : QStringLiteral("(cancelled)");
                         *result = 0;
                     });
    bar.EditLabel(Find(bar, "Triangulo"));
    // The editor is looked up at the current index, so this relies on "Triangulo" being current
    // after the click above.
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex()));
    ASSERT_NE(editor, nullptr);
    // Selecting the old name makes the typed one replace it.
    editor->selectAll();
    QTest::keyClicks(editor, "Trigono");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, below);
    ASSERT_TRUE(WaitFor([&] { return !written.isEmpty(); }));
    EXPECT_EQ(written, "Trigono");
    // The editor must be gone too; the handler could be told of the new name while the field stays
    // open.
    EXPECT_EQ(tree->indexWidget(tree->currentIndex()), nullptr);
}

// The cases run in sequence on one group, each starting from the state the last one left: open,
// folded, open, folded, open. The final plain minus comes when the group is open, so it would show
// if it folded too.
TEST_F(ImageBarTest, KeypadSignsFoldAndUnfoldTheCurrentGroupWithoutSearching)
{
    TempDictionary dict(TempDictionary::Sample);
    ASSERT_TRUE(bar.FillTree());
    Show();
    QTreeWidget* tree = bar.GetTree();
    QTreeWidgetItem* group = Find(bar, "Cubiertos");
    ASSERT_NO_FATAL_FAILURE(Select("Cubiertos"));
    ASSERT_TRUE(group->isExpanded());
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool expanded;
        const char* what;
    } cases[] = {
        {Qt::Key_Minus, Qt::KeypadModifier, false, "keypad - folds"},
        {Qt::Key_Plus, Qt::KeypadModifier, true, "keypad + unfolds"},
        {Qt::Key_Minus, Qt::KeypadModifier, false, "keypad - folds again"},
        {Qt::Key_Asterisk, Qt::KeypadModifier, true, "keypad * unfolds"},
        {Qt::Key_Minus, Qt::NoModifier, true, "the typing keyboard's - is only a character"},
    };
    for (const Case& c : cases) {
        QTest::keyClick(tree, c.key, c.modifiers);
        EXPECT_EQ(group->isExpanded(), c.expanded) << c.what;
        // The signs are characters as well, so a search for them must not move the selection.
        EXPECT_EQ(tree->selectedItems().value(0), group) << c.what;
    }
}

// Once a handler is connected, it receives the keys and its answer decides what the tree does
// next.
TEST_F(ImageBarTest, KeyDownGoesToTheConnectedHandler)
{
    TempDictionary dict(TempDictionary::Sample);
    ASSERT_TRUE(bar.FillTree());
    QList<int> keys;
    QObject::connect(&bar, &CImageBar::treeKeyDown, &bar, [&keys](int key, LRESULT* result) {
        keys << key;
        *result = 0;
    });
    Show();
    QTreeWidget* tree = bar.GetTree();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(Find(bar, "Cuadrado")).center());
    QTest::keyClick(tree, Qt::Key_C);
    // From "Cuadrado" the search for "C" finds "Circulo" as the next match, so the selection
    // moves.
    EXPECT_EQ(tree->selectedItems().value(0)->text(0), "Circulo") << "result 0 lets the search run";
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_C, Qt::Key_Space}));
    EXPECT_EQ(bar.GetFirstMarkedImage(), nullptr) << "the handler, not the bar, decides";
}

// The bar reports a pressed button only through commandTriggered, so the test needs neither a
// dictionary nor a main window.
TEST_F(ImageBarTest, ButtonsSendTheirCommands)
{
    Show();
    QSignalSpy spy(&bar, &CImageBar::commandTriggered);
    for (unsigned id : {32771u, 1010u, 32773u}) {
        // Buttons are found by object name, which is made of the word and the command number, as
        // in "button1010".
        auto* button = bar.findChild<QToolButton*>(QStringLiteral("button%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_EQ(spy.count(), 3);
    // The first index is the signal in the order of the clicks, the second its argument, here the
    // command number.
    EXPECT_EQ(spy[0][0].toUInt(), 32771u);
    EXPECT_EQ(spy[1][0].toUInt(), 1010u);
    EXPECT_EQ(spy[2][0].toUInt(), 32773u);
}

// The tree keeps fixed margins to the bar at any size. Two sizes are tried in turn, so that a
// layout done only when the bar is first shown would fail at the second.
TEST_F(ImageBarTest, TreeFollowsTheBarsHeight)
{
    Show();
    for (const QSize size : {QSize(130, 507), QSize(180, 800)}) {
        bar.resize(size);
        // QRect::bottom() is top + height - 1. For a bar 507 high the tree has top 20 and height
        // 484, so its bottom is 503, which is 507 - 4. The wait is there because the layout may
        // follow the resize with a delay.
        ASSERT_TRUE(WaitFor([&] { return bar.GetTree()->geometry().bottom() == size.height() - 4; }))
            << size.height();
        EXPECT_EQ(bar.GetTree()->geometry(), QRect(3, 20, size.width() - 6, size.height() - 23));
    }
}

// An image added to a group leaves the rest of the tree as the user sees it: the selection,
// how far the tree is scrolled, and which groups are open.
TEST_F(ImageBarTest, AnImageAddedKeepsTheSelectionTheScrollingAndTheOpenGroups)
{
    TempDictionary dict(TempDictionary::Sample);
    // 40 groups with 3 images each add 160 rows, far more than fit into the window, so there is a
    // scroll position to lose.
    for (int g = 0; g < 40; ++g) {
        ASSERT_TRUE(dict.Exec("INSERT INTO Grupo (nombre) VALUES (?)", {QStringLiteral("Lote %1").arg(g)}));
        const int key = dict.Scalar("SELECT max(nro_grupo) FROM Grupo").toInt();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(dict.Exec("INSERT INTO Imagen (nombre, nro_grupo) VALUES (?, ?)",
                                  {QStringLiteral("Pieza %1.%2").arg(g).arg(i), key}));
    }
    ASSERT_TRUE(bar.FillTree());
    Show();
    QTreeWidget* tree = bar.GetTree();
    // The one folded group, which shows whether adding an image elsewhere opens groups it should
    // leave alone.
    Find(bar, "Lote 5")->setExpanded(false);
    struct Case {
        const char* selected; // the new image goes into its group
        const char* scrolledTo;
    };
    // "Lote 5" comes last because an image added to it opens it, and the earlier cases need it
    // folded.
    for (const Case& c : {Case{"Pieza 20.1", "Pieza 39.2"}, Case{"Lote 30", "Lote 0"}, Case{"Pieza 39.0", "Pieza 20.0"},
                          Case{"Lote 5", "Lote 5"}}) {
        SCOPED_TRACE(c.selected);
        ASSERT_NO_FATAL_FAILURE(Select(c.selected));
        // Done after Select, which scrolls to the item it clicks and would undo this position.
        tree->scrollToItem(Find(bar, c.scrolledTo), QAbstractItemView::PositionAtCenter);
        QTreeWidgetItem* selected = Find(bar, c.selected);
        // The same rule is expected of AddImage: a selected image stands for the group it belongs
        // to.
        QTreeWidgetItem* group = selected->parent() ? selected->parent() : selected;
        // Read right before the image is added, so any difference afterwards comes from the
        // adding.
        const int scrolled = tree->verticalScrollBar()->value();
        const int children = group->childCount();

        QTreeWidgetItem* added = bar.AddImage();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(group->childCount(), children + 1);
        // The old number of children is the index of the new last one.
        EXPECT_EQ(group->child(children), added);
        // Stored under the group, whether the group or one of its images was selected.
        EXPECT_EQ(dict.Scalar("SELECT nro_grupo FROM Imagen WHERE nro_imagen = ?", {CImageBar::GetItemData(added)}),
                  CImageBar::GetItemData(group));
        EXPECT_TRUE(group->isExpanded());
        EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{selected});
        EXPECT_EQ(tree->currentItem(), selected);
        EXPECT_EQ(tree->verticalScrollBar()->value(), scrolled);
        // Fails only if "Lote 5" is open while another group got the image. In the last case it is
        // itself the target, and the check above wants it open.
        EXPECT_FALSE(Find(bar, "Lote 5")->isExpanded() && group != Find(bar, "Lote 5"));
        // What is shown is laid out with the new row in it.
        tree->viewport()->repaint();
        // Goes from the item to its place and back to an item; a stale layout would give a
        // neighbouring row or none.
        EXPECT_EQ(tree->itemAt(tree->visualItemRect(added).center()), added);
    }
    EXPECT_EQ(messages.Count(), 0);
}

// Keys that type no character are the tree's and the bar's as usual, whoever handles the key
// down: Tab still takes the focus on to the next control.
TEST_F(ImageBarTest, TabLeavesTheTreeWhateverTheKeyDownHandlerAnswers)
{
    TempDictionary dict(TempDictionary::Sample);
    ASSERT_TRUE(bar.FillTree());
    Show();
    // Keyboard focus moves only within the active window, so the bar is activated before focus is
    // checked.
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    QTreeWidget* tree = bar.GetTree();
    // This button follows the tree in the tab order, so it is where Tab has to lead.
    auto* next = bar.findChild<QToolButton*>(QStringLiteral("button32771"));
    ASSERT_NE(next, nullptr);
    bool connected = false;
    // The turn without a handler comes first, as the connection made in the second lasts until the
    // end.
    for (const bool handler : {false, true}) {
        SCOPED_TRACE(handler ? "a handler answering 1" : "no handler");
        if (handler && !connected) {
            QObject::connect(&bar, &CImageBar::treeKeyDown, &bar, [](int, LRESULT* result) { *result = 1; });
            connected = true;
        }
        ASSERT_NO_FATAL_FAILURE(Select("Cuadrado"));
        // The previous turn left the focus on the button, so the tree needs it back before the
        // next Tab.
        tree->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == tree; }));
        QTest::keyClick(tree, Qt::Key_Tab);
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == next; }));
        // Leaving the tree with Tab must not change what is selected in it.
        EXPECT_EQ(bar.GetSelectedItem(), Find(bar, "Cuadrado"));
    }
}
