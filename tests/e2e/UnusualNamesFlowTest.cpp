// Names as users type them: letters beyond ASCII, spaces at either end, quotes, signs the
// database or Qt could read as something else, very long ones, and none at all. Each must be
// shown, asked about, stored and read back after a restart exactly as typed.
#include "E2eSupport.h"

#include "app/CZOLVApp.h"
#include "figure/CBezierDoc.h"
#include "figure/CBezierView.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/BmpBuilder.h"
#include "support/TempDictionary.h"
#include "workspace/CProgressDlg.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QStyleHints>
#include <QTemporaryDir>

using namespace e2e;

namespace {

QStringList UnusualNames()
{
    return {
        QString::fromUtf8("Ñandú ÁÉÍÓÚü"),
        QStringLiteral("  dos  espacios  "),
        QStringLiteral("comillas ' y \" dobles"),
        QStringLiteral("barra \\ inversa"),
        QStringLiteral("100% _x_ * ?"),
        QStringLiteral("marcas %1 %2 & && %n"),
        QStringLiteral("<b>negrita</b>"),
        QString::fromUtf8("emoji 🙂 y 𝄞"),
        QStringLiteral("cuadrado"), // the sample's "Cuadrado" in another case
        QString::fromUtf8("Círculo"), // the sample's "Circulo" with an accent
        // As long as the store takes: 255 characters, one of them beyond 16 bits.
        QString::fromUtf8("largo 🙂 ") + QString(247, u'x'),
        QString(),
    };
}

class UnusualNamesFlow : public LabelFlow {
protected:
    QString StoredName(const char* table, const char* key, int value)
    {
        return m_dict
            .Scalar(QStringLiteral("SELECT nombre FROM %1 WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(key)),
                    {value})
            .toString();
    }
};

TEST_F(UnusualNamesFlow, NamesTypedInTheTreeAreShownAskedAboutStoredAndRereadUnchanged)
{
    const QStringList names = UnusualNames();
    const int sampleGroups = m_tree->topLevelItemCount();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        m_app.Messages().Clear();
        BarButton(ID_NEW_GROUP);
        ASSERT_NO_FATAL_FAILURE(TypeLabel(name));
        QTreeWidgetItem* group = m_tree->topLevelItem(m_tree->topLevelItemCount() - 1);
        EXPECT_EQ(group->text(0), name);
        EXPECT_EQ(StoredName("Grupo", "nro_grupo", CImageBar::GetItemData(group)), name);

        // A new image of the group, named in the label that opens with its figure window.
        m_tree->setCurrentItem(group);
        BarButton(ID_ADD_IMAGE);
        ASSERT_EQ(group->childCount(), 1);
        QTreeWidgetItem* image = group->child(0);
        auto* view = qobject_cast<CBezierView*>(m_frame->GetActiveView());
        ASSERT_TRUE(view);
        ASSERT_NO_FATAL_FAILURE(TypeLabel(name));
        EXPECT_EQ(image->text(0), name);
        const int key = CImageBar::GetItemData(image);
        EXPECT_EQ(StoredName("Imagen", "nro_imagen", key), name);
        EXPECT_EQ(view->GetParentFrame()->windowTitle(), name);
        EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("ZOLV - ") + name);
        EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();

        // Closing the changed figure asks about it by its name.
        CBezierDoc* doc = view->GetDocument();
        doc->SetModifiedFlag(true);
        QPointer<CBezierDoc> watch(doc);
        m_app.Messages().Answer({IDNO});
        view->GetParentFrame()->close();
        ASSERT_TRUE(WaitFor([&] { return watch.isNull(); }));
        EXPECT_EQ(m_app.Messages().Texts(), QStringList{QStringLiteral("¿Guardar cambios a ") + name + u'?'});

        // Opened again from the tree, its window is titled with the name.
        m_tree->setCurrentItem(group);
        m_tree->scrollToItem(image);
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(image).center());
        QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(image).center());
        auto* again = qobject_cast<CBezierView*>(m_frame->GetActiveView());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetDocument()->m_nImage, key);
        EXPECT_EQ(again->GetParentFrame()->windowTitle(), name);
        again->GetParentFrame()->close();
        ASSERT_TRUE(WaitFor([&] { return m_frame->GetFigureWindowCount() == 0; }));

        // The deletion question names it; answered No, it stays.
        m_app.Messages().Clear();
        m_app.Messages().Answer({IDNO});
        BarButton(ID_DELETE_ITEM);
        EXPECT_EQ(m_app.Messages().Texts(), QStringList{QStringLiteral("¿Desea eliminar: ") + name + u'?'});
        EXPECT_EQ(group->childCount(), 1);
    }

    // Read back after a restart, in the order they were made.
    m_app.Stop();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_EQ(m_tree->topLevelItemCount(), sampleGroups + names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        QTreeWidgetItem* group = m_tree->topLevelItem(sampleGroups + int(i));
        EXPECT_EQ(group->text(0), names[i]) << i;
        ASSERT_EQ(group->childCount(), 1) << i;
        EXPECT_EQ(group->child(0)->text(0), names[i]) << i;
    }

    // Marked, they are searched for under their names, in tree order.
    CZOLVView* picture = nullptr;
    {
        FileDialogAnswer answer(Sample("Img1.bmp"));
        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
        picture = qobject_cast<CZOLVView*>(m_frame->GetActiveView());
        ASSERT_TRUE(picture);
    }
    QString report = QStringLiteral("Buscando:\n");
    for (qsizetype i = 0; i < names.size(); ++i) {
        QTreeWidgetItem* group = m_tree->topLevelItem(sampleGroups + int(i));
        m_tree->setCurrentItem(group);
        QTest::keyClick(m_tree, Qt::Key_Space);
        // A report line holds 97 characters at most.
        report += (QStringLiteral("  ") + names[i]).left(CProgressDlg::MAX_LINE) + u'\n';
    }
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    EXPECT_EQ(picture->m_progressDlg.ReportText(), report) << picture->m_progressDlg.ReportText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return picture->m_pJob == nullptr; }, 30000));
    EXPECT_EQ(picture->m_searchNames, names);
}

// The store takes names of 255 characters at most: a longer one is refused with the store's
// reason, and the tree and the dictionary keep the name they had.
TEST_F(UnusualNamesFlow, ANameLongerThanTheStoreTakesIsRefusedAndTheOldNameKept)
{
    BarButton(ID_NEW_GROUP);
    QTreeWidgetItem* group = m_tree->topLevelItem(m_tree->topLevelItemCount() - 1);
    ASSERT_NO_FATAL_FAILURE(TypeLabel(QString(256, u'x')));
    ASSERT_EQ(m_app.Messages().Count(), 1);
    EXPECT_TRUE(m_app.Messages().Last().text.startsWith(
        QStringLiteral("El diccionario no acepta nombres de más de 255 caracteres.")))
        << m_app.Messages().Last().text.toStdString();
    EXPECT_EQ(group->text(0), QStringLiteral("Grupo"));
    EXPECT_EQ(StoredName("Grupo", "nro_grupo", CImageBar::GetItemData(group)), QStringLiteral("Grupo"));
}

// An image's name stands for no file: one named like a picture beside the program's working
// folder does not keep that picture from opening.
TEST_F(UnusualNamesFlow, AnImageNamedLikeAPictureFileDoesNotStandForIt)
{
    QTemporaryDir work;
    const QString picture = work.filePath(QStringLiteral("Img1.bmp"));
    ASSERT_TRUE(QFile::copy(Sample("Img1.bmp"), picture));
    struct WorkingFolder {
        QString previous = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(previous); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(work.path()));

    QTreeWidgetItem* image = FindTreeItem(m_tree, QStringLiteral("Cuadrado"));
    ASSERT_TRUE(image);
    m_frame->GetImageBar()->EditLabel(image);
    ASSERT_NO_FATAL_FAILURE(TypeLabel(QStringLiteral("Img1.bmp")));
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(image).center());
    QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(image).center());
    auto* figure = qobject_cast<CBezierView*>(m_frame->GetActiveView());
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->GetParentFrame()->windowTitle(), QStringLiteral("Img1.bmp"));

    {
        FileDialogAnswer answer(picture);
        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
    }
    auto* view = qobject_cast<CZOLVView*>(m_frame->GetActiveView());
    EXPECT_TRUE(view) << "the picture opened";
    EXPECT_EQ(m_frame->GetChildFrames().size(), 2);
    if (view) {
        EXPECT_EQ(view->GetDocument()->GetPathName(), picture);
    }
}

// Pictures in folders and files named freely open, restore and save under their own names.
TEST_F(UnusualNamesFlow, PicturesWithUnusualNamesOpenRestoreAndSave)
{
    QTemporaryDir base;
    const QString folder = base.filePath(QString::fromUtf8("Imágenes de Íñigo %1 & <b>"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray original = ReadBytes(Sample("Img1.bmp"));
    ASSERT_FALSE(original.isEmpty());
    for (QString name : UnusualNames()) {
        // A file name has room for 255 bytes and no "/".
        name = name.left(200).replace(u'/', u'-') + QStringLiteral(".bmp");
        SCOPED_TRACE(name.toStdString());
        const QString path = folder + u'/' + name;
        ASSERT_TRUE(WriteBytes(path, original));
        m_app.Messages().Clear();
        CZOLVView* view = nullptr;
        {
            FileDialogAnswer answer(path);
            ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
            view = qobject_cast<CZOLVView*>(m_frame->GetActiveView());
        }
        ASSERT_TRUE(view) << m_app.Messages().Texts().join('|').toStdString();
        EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
        auto* doc = qobject_cast<CZOLVDoc*>(view->GetDocument());
        ASSERT_TRUE(doc);
        EXPECT_EQ(view->GetParentFrame()->windowTitle(), name);
        EXPECT_EQ(doc->GetPathName(), path);

        // The picture is changed in memory, then read again from its file.
        const Grey fromFile = ReadGreyFile(path);
        doc->m_dib.m_pBits[0] ^= 0xFF;
        ASSERT_TRUE(ChooseMenuItem(m_frame, "&Reconocimiento", "&Restaurar Imagen"));
        EXPECT_TRUE(SamePicture(PictureOf(doc->m_dib), fromFile));

        // Saved under another unusual name, the window takes that name.
        const QString copy = folder + QString::fromUtf8("/copia ñ %1 ") + name;
        {
            FileDialogAnswer answer(copy);
            ASSERT_TRUE(m_frame->RouteCommand(ID_FILE_SAVE_AS));
        }
        EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
        EXPECT_EQ(ReadBytes(copy), original);
        EXPECT_EQ(view->GetParentFrame()->windowTitle(), QFileInfo(copy).fileName());
        view->GetParentFrame()->close();
        ASSERT_TRUE(WaitFor([&] { return m_frame->GetChildFrames().isEmpty(); }));
    }
}

} // namespace
