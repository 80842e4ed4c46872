// The dictionary file replaced by another while the program runs: the tree was filled from the
// old file and its keys mean nothing in the new one, so every change is refused with a message
// that says what happened, and neither file is touched.
#include "EditingSupport.h"

#include <QFile>

#include <memory>

namespace {

class ReplacedDictionary : public SampleBarTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }

    // Another program writes a new copy and puts it in place of the file.
    void ReplaceFile()
    {
        const QString copy = dict.Folder() + QStringLiteral("/nuevo.mdb");
        ASSERT_TRUE(QFile::copy(dict.Path(), copy));
        ASSERT_TRUE(QFile::remove(dict.Path()));
        ASSERT_TRUE(QFile::rename(copy, dict.Path()));
    }

    void ExpectReplacedMessage(unsigned type)
    {
        MessageBoxRecorder& messages = app.Messages();
        ASSERT_EQ(messages.Count(), 1) << messages.Texts().join('|').toStdString();
        EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("fue movido, borrado o reemplazado")))
            << messages.Last().text.toStdString();
        EXPECT_EQ(messages.Last().type, type);
        messages.Clear();
    }
};

} // namespace

TEST_F(ReplacedDictionary, EveryChangeIsRefusedAndSaysWhy)
{
    QTreeWidgetItem* shapes = bar->Group(QStringLiteral("Figuras geométricas"));
    ASSERT_NE(shapes, nullptr);
    const int groups = bar->Tree()->topLevelItemCount();
    const int images = shapes->childCount();
    ReplaceFile();
    const QList<QVariantList> before = Dump(dict);
    app.Messages().Clear();

    bar->NewGroup();
    ExpectReplacedMessage(MB_OK);
    EXPECT_EQ(bar->Tree()->topLevelItemCount(), groups);

    bar->Select(shapes);
    bar->AddImage();
    ExpectReplacedMessage(MB_OK);
    EXPECT_EQ(shapes->childCount(), images);
    EXPECT_TRUE(bar->FigureWindows().isEmpty());

    QTreeWidgetItem* square = bar->Image(QStringLiteral("Cuadrado"));
    bar->ClickToEdit(square);
    bar->Type(QStringLiteral("Otro"));
    ExpectReplacedMessage(MB_OK | MB_ICONSTOP);
    EXPECT_EQ(square->text(0), QStringLiteral("Cuadrado"));

    bar->Select(square);
    app.Messages().Answer({IDYES});
    bar->Delete();
    ASSERT_EQ(app.Messages().Count(), 2);
    EXPECT_EQ(app.Messages().Texts().first(), QStringLiteral("¿Desea eliminar: Cuadrado?"));
    EXPECT_TRUE(app.Messages().Last().text.contains(QStringLiteral("fue movido, borrado o reemplazado")))
        << app.Messages().Last().text.toStdString();
    EXPECT_EQ(bar->Image(QStringLiteral("Cuadrado")), square);

    EXPECT_EQ(Dump(dict), before);
}
