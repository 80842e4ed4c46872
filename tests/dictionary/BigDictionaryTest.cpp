// A large dictionary: a new group or image reads no other row of its table.
#include "EditingSupport.h"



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
