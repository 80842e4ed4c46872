// A large dictionary: a new group or image reads no other row of its table, and the list of
// marked names is made in one walk of the tree whatever the length of a group or of the tree.
#include "EditingSupport.h"

#include <QElapsedTimer>



// Which rows a set reads when it is opened only to append is seen through a row that cannot be
// read at all: a key below the range of the program's integers, put there by another program
// after the tree was filled. Any read of the whole table stops on it; appending must not.
TEST(LargeDictionary, AppendingReadsNoRowOfTheTable)
{
    struct Case {
        const char* name;
        const char* unreadable; // a row of the table appended to
        bool group;
        bool cancelFirst; // a first append whose label is cancelled leaves the filter as it was
    };
    const Case cases[] = {
        {"group right after start-up", "INSERT INTO Grupo (nro_grupo, nombre) VALUES (-1099511627776, 'x')", true, false},
        {"image right after start-up", "INSERT INTO Imagen (nro_imagen, nombre, nro_grupo) VALUES (-1099511627776, 'x', 1)",
         false, false},
        {"image after a cancelled label", "INSERT INTO Imagen (nro_imagen, nombre, nro_grupo) VALUES (-1099511627776, 'x', 1)",
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDictionary local{TempDictionary::Sample};
        AppFixture started{local.Folder()};
        ASSERT_TRUE(started.Start());
        CMainFrame* main = started.MainFrame();
        main->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        BarDriver driver(main);
        ASSERT_TRUE(local.Exec(QString::fromUtf8(c.unreadable)));
        const QString table = c.group ? QStringLiteral("Grupo") : QStringLiteral("Imagen");
        const QString key = c.group ? QStringLiteral("nro_grupo") : QStringLiteral("nro_imagen");
        const int rowsBefore = local.Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
        const int appends = c.cancelFirst ? 2 : 1;
        for (int n = 0; n < appends; ++n) {
            if (c.group) {
                driver.NewGroup();
            } else {
                driver.Select(driver.Tree()->topLevelItem(0));
                driver.AddImage();
            }
            driver.Type(QStringLiteral("Nuevo%1").arg(n), /*cancel*/ c.cancelFirst && n == 0);
        }
        EXPECT_EQ(started.Messages().Count(), 0) << started.Messages().Texts().join(u'\n').toStdString();
        EXPECT_EQ(local.Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), rowsBefore + appends);
        const QString last = QStringLiteral("Nuevo%1").arg(appends - 1);
        const QVariant stored = local.Scalar(QStringLiteral("SELECT nombre FROM %1 WHERE %2 = (SELECT max(%2) FROM %1)").arg(table, key));
        EXPECT_EQ(stored.toString(), last);
        QTreeWidgetItem* shown = c.group ? driver.Group(last) : driver.Image(last);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(CImageBar::GetItemData(shown),
                  local.Scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(key, table)).toInt());
        started.Messages().Answer({IDNO, IDNO, IDNO});
    }
}

// Marked names in tree order, in time that grows with the tree: a search of the siblings for
// each marked image, or of the groups for each group, takes seconds here.
TEST(LargeTree, MarkedNamesInOneWalk)
{
    struct Case {
        const char* name;
        int groups;
        int perGroup;
    };
    const Case cases[] = {
        {"one group of many images", 1, 120000},
        {"many groups of one image", 120000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageBar imageBar;
        QList<QTreeWidgetItem*> groups;
        for (int g = 0; g < c.groups; ++g) {
            auto* group = new QTreeWidgetItem(QStringList(QStringLiteral("G%1").arg(g)));
            for (int i = 0; i < c.perGroup; ++i)
                imageBar.SetItemImage(new QTreeWidgetItem(group, QStringList(QStringLiteral("F%1.%2").arg(g).arg(i))),
                                      CImageBar::ICON_IMAGE_MARKED);
            // Marked before the tree holds them: the tree's signals for each item would take
            // longer than anything measured here.
            imageBar.SetItemImage(group, CImageBar::ICON_GROUP_MARKED);
            groups << group;
        }
        imageBar.GetTree()->addTopLevelItems(groups);
        // An unmarked image and an unmarked group in between are passed over.
        imageBar.ToggleMark(groups.front()->child(0));
        if (groups.size() > 1)
            imageBar.ToggleMark(groups[1]);

        QElapsedTimer timer;
        timer.start();
        const QStringList names = imageBar.GetMarkedNames();
        const qint64 elapsed = timer.elapsed();

        const int expected = c.groups * c.perGroup - 1 - (c.groups > 1 ? c.perGroup : 0);
        ASSERT_EQ(names.size(), expected);
        if (c.groups == 1) {
            EXPECT_EQ(names.front(), QStringLiteral("F0.1"));
        } else {
            EXPECT_EQ(names.front(), QStringLiteral("F2.0"));
        }
        EXPECT_EQ(names.back(), QStringLiteral("F%1.%2").arg(c.groups - 1).arg(c.perGroup - 1));
        EXPECT_LT(elapsed, 2000);

        // Asked from any image, also after the tree changed under the last one found.
        QTreeWidgetItem* lastGroup = groups.back();
        EXPECT_EQ(imageBar.GetNextMarkedImage(lastGroup->child(lastGroup->childCount() - 1)), nullptr);
        if (c.groups > 1) {
            EXPECT_EQ(imageBar.GetNextMarkedImage(groups[5]->child(0)), groups[6]->child(0));
            delete groups[2];
            EXPECT_EQ(imageBar.GetNextMarkedImage(groups[6]->child(0)), groups[7]->child(0));
            EXPECT_EQ(imageBar.GetFirstMarkedImage(), groups[3]->child(0));
            EXPECT_EQ(imageBar.GetMarkedNames().size(), expected - 1);
        } else {
            EXPECT_EQ(imageBar.GetNextMarkedImage(groups[0]->child(7)), groups[0]->child(8));
            imageBar.ToggleMark(groups[0]->child(8));
            EXPECT_EQ(imageBar.GetNextMarkedImage(groups[0]->child(7)), groups[0]->child(9));
            delete groups[0]->child(1);
            EXPECT_EQ(imageBar.GetFirstMarkedImage(), groups[0]->child(1));
            EXPECT_EQ(imageBar.GetMarkedNames().size(), expected - 2);
        }
    }
}
