// The image bar inside the started program: the tree filled at start-up, marks through the
// main frame's key-down handler, and a start without a dictionary file.
#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "dictionary/CImageBar.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// The test drives the window with real mouse and key events, so it needs the frame exposed first.
// A click selects the item, and Space then toggles its mark.
TEST(MainFrameTree, SpaceMarksThroughTheFrameAndLettersDoNotSearch)
{
    TempDictionary dict;
    AppFixture app(dict.Folder());
    ASSERT_TRUE(app.Start());
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    CImageBar* bar = frame->GetImageBar();
    QTreeWidget* tree = bar->GetTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());

    QTreeWidgetItem* circle = tree->topLevelItem(0)->child(2);
    ASSERT_EQ(circle->text(0), "Circulo");
    // The click point is taken from the item's rectangle in the viewport, so the item has to be
    // scrolled into view before the rectangle is asked for.
    tree->scrollToItem(circle);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(circle).center());
    QTest::keyClick(tree, Qt::Key_Space);
    // A tree widget by default jumps to the item whose text begins with the typed letters. The
    // selection must stay on the clicked item.
    QTest::keyClicks(tree, "Tc");
    EXPECT_EQ(bar->GetSelectedItem(), circle);
    // Committed input-method text arrives as its own kind of event and not as a key press, so it
    // takes another path than the letters above.
    QInputMethodEvent accented;
    accented.setCommitString("T");
    QApplication::sendEvent(tree, &accented);
    EXPECT_EQ(bar->GetSelectedItem(), circle) << "text from an input method does not search either";
    EXPECT_EQ(CImageBar::GetItemImage(circle), CImageBar::ICON_IMAGE_MARKED);
    EXPECT_EQ(bar->GetMarkedNames(), QStringList{"Circulo"});
    // The second Space takes the mark off again, and the list of names goes back to empty.
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(bar->GetMarkedNames(), QStringList());
    EXPECT_EQ(app.Messages().Count(), 0);
}

TEST(MainFrameTree, WithoutTheFileTheProgramStartsWithAnEmptyTree)
{
    AppFixture app;
    ASSERT_TRUE(app.Start());
    // Fatal on purpose, because the next check reads the last message and needs one to be there.
    ASSERT_EQ(app.Messages().Count(), 1);
    EXPECT_TRUE(app.Messages().Last().text.contains("unable to open database file"))
        << app.Messages().Last().text.toStdString();
    EXPECT_EQ(app.MainFrame()->GetImageBar()->GetTree()->topLevelItemCount(), 0);
    const QString path = app.App()->GetDictionaryPath();
    EXPECT_TRUE(path.endsWith("ZOLV.mdb")) << path.toStdString();
    EXPECT_FALSE(QFile::exists(path)) << "no file is made in its place";
}
