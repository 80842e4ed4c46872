// Renaming a group or an image whose row another program deleted: the message names what is
// gone, and the tree keeps the name it had.
#include "EditingSupport.h"

#include <memory>

// Each case starts the program on its own sample dictionary, deletes one row through dict after
// the tree is filled, then types a new name over the stale item and checks the message, the item's
// text and the stored rows.
TEST(RenameGoneRow, TheMessageNamesWhatIsGoneAndTheTreeKeepsItsName)
{
    struct Case {
        const char* item;
        bool group;
        const char* sql;
        const char* message;
    };
    const Case cases[] = {
        {"Cuadrado", false, "DELETE FROM Imagen WHERE nombre = 'Cuadrado'",
         "La imagen Cuadrado ya no está en el diccionario."},
        {"Figuras geométricas", true, "DELETE FROM Grupo WHERE nombre = 'Figuras geométricas'",
         "El grupo Figuras geométricas ya no está en el diccionario."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        TempDictionary dict{TempDictionary::Sample};
        AppFixture app{dict.Folder()};
        ASSERT_TRUE(app.Start());
        app.MainFrame()->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
        auto bar = std::make_unique<BarDriver>(app.MainFrame());
        QTreeWidgetItem* item = c.group ? bar->Group(QString::fromUtf8(c.item)) : bar->Image(QString::fromUtf8(c.item));
        ASSERT_NE(item, nullptr);
        // The item must be found before this delete: the rename needs a tree that still shows the
        // missing row.
        ASSERT_TRUE(dict.Exec(QString::fromUtf8(c.sql)));
        // Dumped after the DELETE, so the comparison at the end isolates the rename; an earlier
        // dump would differ by the deleted row.
        const QList<QVariantList> before = Dump(dict);
        // Leaves the count of 1 below to the rename alone.
        app.Messages().Clear();

        bar->ClickToEdit(item);
        bar->Type(QStringLiteral("Otro"));
        ASSERT_EQ(app.Messages().Count(), 1);
        EXPECT_EQ(app.Messages().Last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(app.Messages().Last().type, MB_OK | MB_ICONSTOP);
        EXPECT_EQ(item->text(0), QString::fromUtf8(c.item));
        EXPECT_EQ(Dump(dict), before);
        bar.reset();
        app.Stop();
    }
}
