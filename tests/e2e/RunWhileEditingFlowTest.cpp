// The dictionary changed while a picture is being recognised, as a user does it in the started
// program: marks set and taken off, a marked image renamed or deleted, images added, a second
// picture recognised with other marks. The run keeps what it was started with; the tree goes on
// with the changes, and nothing crashes or waits.
#include "E2eSupport.h"

#include "app/CZOLVApp.h"
#include "detect/CShen.h"
#include "detect/DetectorPrototypes.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/BmpBuilder.h"
#include "support/TempDictionary.h"
#include "workspace/CRecognitionJob.h"
#include "workspace/CShapeInfoDlg.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace e2e;

namespace {

class RunWhileEditingFlow : public ProgramFlow {
protected:
    void SetUp() override
    {
        g_bCannySelected = 0;
        g_bShowProgress = true;
        g_shenPrototype.m_nWindow = CShen().m_nWindow;
        ProgramFlow::SetUp();
    }
    void TearDown() override
    {
        ProgramFlow::TearDown();
        g_bShowProgress = true;
        g_shenPrototype.m_nWindow = CShen().m_nWindow;
    }

    CZOLVView* OpenPicture(const QString& path)
    {
        FileDialogAnswer answer(path);
        const int before = int(m_frame->GetChildFrames().size());
        EXPECT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
        if (int(m_frame->GetChildFrames().size()) != before + 1)
            return nullptr;
        return qobject_cast<CZOLVView*>(m_frame->GetActiveView());
    }

    // A picture bearing a sample's title, so its shapes answer clicks, and a Shen-Castan window
    // far wider than it, so a run of it goes on until it is cancelled.
    CZOLVView* OpenSlowPicture()
    {
        const QString path = m_dir.filePath("Img1.bmp");
        if (!WriteBytes(path, GreyBmp8(1500, 1500, [](int r, int c) { return std::uint8_t((r * 31 + c * 17) % 251); }))) {
            ADD_FAILURE() << "cannot write " << path.toStdString();
            return nullptr;
        }
        g_shenPrototype.m_nWindow = 100000;
        return OpenPicture(path);
    }

    ::testing::AssertionResult Recognize(CZOLVView* view)
    {
        view->GetParentFrame()->MDIActivate();
        if (m_frame->GetActiveView() != view)
            return ::testing::AssertionFailure() << "the picture window is not the active one";
        return ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE);
    }

    // Opens the label of the item for editing, as a click on a selected label does, and types
    // the text over it; Enter only when asked.
    void TypeLabel(const QString& name, const QString& text, bool enter)
    {
        ASSERT_NO_FATAL_FAILURE(Select(name));
        m_frame->GetImageBar()->EditLabel(FindTreeItem(m_tree, name));
        ASSERT_TRUE(WaitFor([this] { return Editor() != nullptr; }, 5000)) << "no label editor";
        QLineEdit* editor = Editor();
        editor->selectAll();
        for (QChar c : text) {
            // Qt Test's key tables know only ASCII: a letter like á arrives as typed text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &press);
            QApplication::sendEvent(editor, &release);
        }
        ASSERT_EQ(editor->text(), text);
        if (enter) {
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_TRUE(WaitFor([this] { return Editor() == nullptr; }, 5000));
        }
    }

    static QStringList ReportLines(const CZOLVView* view)
    {
        QStringList lines = view->m_progressDlg.ReportText().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }

    // The "Buscando:" list at the top of the report, without the stages after it.
    static QStringList SearchList(const CZOLVView* view)
    {
        QStringList lines = ReportLines(view);
        if (lines.value(0) != "Buscando:")
            return {"(no search list)"};
        QStringList names;
        for (int i = 1; i < lines.size() && lines[i].startsWith("  "); ++i)
            names << lines[i].mid(2);
        return names;
    }

    // The name the popup shows for a click, empty when none opens.
    static QString PopupName(CZOLVView* view, QPoint at)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        if (!view->m_pShapeInfo)
            return {};
        return view->m_pShapeInfo->Text().section('\n', 0, 0);
    }

    QTemporaryDir m_dir;
};

// The run searches for what the tree shows when "Reconocer" is pressed: a name typed into a
// label still open for editing is written first, and that is the name searched for.
TEST_F(RunWhileEditingFlow, ANameStillBeingTypedIsTheOneSearchedFor)
{
    CZOLVView* view = OpenPicture(Sample("Img1.bmp"));
    ASSERT_TRUE(view);
    // "Circulo" is stored as "Circulo grande" and renamed back while its label is open.
    ASSERT_NO_FATAL_FAILURE(TypeLabel("Circulo", "Circulo grande", true));
    ASSERT_TRUE(MarkInTree(m_tree, "Circulo grande"));
    ASSERT_NO_FATAL_FAILURE(TypeLabel("Circulo grande", "Circulo", false));

    ASSERT_TRUE(Recognize(view));
    EXPECT_EQ(Editor(), nullptr) << "the label is no longer open";
    EXPECT_EQ(SearchList(view), QStringList{"Circulo"});
    EXPECT_TRUE(FindTreeItem(m_tree, "Circulo"));
    EXPECT_EQ(m_dict.Scalar("SELECT COUNT(*) FROM Imagen WHERE nombre = 'Circulo'").toInt(), 1);
    ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 60000));
    EXPECT_EQ(view->m_searchNames, QStringList{"Circulo"});
    EXPECT_EQ(PopupName(view, {100, 200}), "Nombre: Circulo");
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
}

// Marks changed, a marked image renamed, a marked image deleted and an image added while the
// run goes on: the run's list and the names its shapes answer to stay those of "Reconocer";
// the next run takes the tree as it is then. "Ver Progreso" turned off meanwhile leaves the
// running report alone. The picture bears a sample's title, so its shapes answer clicks, and a
// Shen-Castan window far wider than it keeps the run going until it is cancelled.
TEST_F(RunWhileEditingFlow, EditsDuringARunShowInTheNextRunOnly)
{
    CZOLVView* view = OpenSlowPicture();
    ASSERT_TRUE(view);
    for (const char* name : {"Cuadrado", "Circulo", "Cubiertos"})
        ASSERT_TRUE(MarkInTree(m_tree, name));
    const QStringList first{"Cuadrado", "Circulo", "Tenedor", "Cuchara", "Cuchillo"};

    ASSERT_TRUE(Recognize(view));
    QPointer<QDialog> progress = view->m_progressDlg.GetWindow();
    ASSERT_TRUE(progress);
    QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
    EXPECT_EQ(SearchList(view), first);

    ASSERT_TRUE(MarkInTree(m_tree, "Cuadrado")); // off
    ASSERT_TRUE(MarkInTree(m_tree, "Triangulo"));
    ASSERT_NO_FATAL_FAILURE(TypeLabel("Circulo", QString::fromUtf8("Círculo"), true));
    ASSERT_NO_FATAL_FAILURE(Select("Tenedor"));
    m_app.Messages().Answer({IDYES});
    BarButton(ID_DELETE_ITEM);
    EXPECT_EQ(FindTreeItem(m_tree, "Tenedor"), nullptr);
    ASSERT_NO_FATAL_FAILURE(Select("Cuchara"));
    BarButton(ID_ADD_IMAGE);
    ASSERT_TRUE(WaitFor([this] { return Editor() != nullptr; }, 5000));
    QTest::keyClick(Editor(), Qt::Key_Escape);
    // The new image's figure window took the activation.
    view->GetParentFrame()->MDIActivate();
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_SHOW_PROGRESS));
    EXPECT_FALSE(g_bShowProgress);

    EXPECT_TRUE(WaitFor([&] { return ReportLines(view).contains("Localizando cruce cero..."); }, 20000))
        << "the run goes on reporting";
    ASSERT_TRUE(view->m_pJob) << "the edits were made during the run";
    EXPECT_EQ(SearchList(view), first) << "the running list is not rewritten";
    EXPECT_EQ(view->m_searchNames, first);
    EXPECT_EQ(PopupName(view, {50, 50}), "Nombre: Cuadrado") << "searched for by this run";
    EXPECT_EQ(PopupName(view, {100, 200}), "Nombre: Circulo");
    EXPECT_EQ(PopupName(view, {250, 100}), "") << "marked only after the start";
    QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 20000));
    ASSERT_TRUE(progress) << "kept";
    EXPECT_EQ(view->m_searchNames, first);
    EXPECT_EQ(m_app.Messages().Count(), 1) << m_app.Messages().Texts().join('|').toStdString();

    // The next run, with the progress window back on, takes the tree as it is now; the image
    // added to the wholly marked group is not marked.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_SHOW_PROGRESS));
    ASSERT_TRUE(Recognize(view));
    EXPECT_EQ(view->m_progressDlg.GetWindow(), progress.data()) << "the kept window is reused";
    const QStringList second{"Triangulo", QString::fromUtf8("Círculo"), "Cuchara", "Cuchillo"};
    EXPECT_EQ(SearchList(view), second);
    EXPECT_EQ(ReportLines(view).count("Buscando:"), 1);
    EXPECT_EQ(view->m_searchNames, second);
    EXPECT_EQ(PopupName(view, {50, 50}), "");
    EXPECT_EQ(PopupName(view, {100, 200}), "") << "the sample's shape is named Circulo";
    EXPECT_EQ(PopupName(view, {250, 100}), "Nombre: Triangulo");
    QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 20000));
}

// What marking means for the list: nothing marked, everything marked (group by group, in tree
// order), a group without images, and a group whose images were marked one by one.
TEST_F(RunWhileEditingFlow, WhatTheMarksPutInTheList)
{
    CZOLVView* view = OpenPicture(Sample("Img2.bmp"));
    ASSERT_TRUE(view);
    BarButton(ID_NEW_GROUP);
    ASSERT_TRUE(WaitFor([this] { return Editor() != nullptr; }, 5000));
    QTest::keyClick(Editor(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([this] { return Editor() == nullptr; }, 5000));

    struct Case {
        const char* what;
        QStringList toggle; // space on each, in this order
        QStringList expected;
    };
    const QStringList all{"Cuadrado", "Triangulo", "Circulo", "Pentagono", "Hexagono", "Rectangulo",
                          "Tenedor",  "Cuchara",   "Cuchillo"};
    const Case cases[] = {
        {"nothing marked", {}, {}},
        {"an empty group", {"Grupo"}, {}},
        {"every group", {QString::fromUtf8("Figuras geométricas"), "Cubiertos"}, all},
        {"groups off again, one image left", {QString::fromUtf8("Figuras geométricas"), "Cubiertos", "Cuchillo"}, {"Cuchillo"}},
        {"images of two groups, marked out of order", {"Rectangulo", "Tenedor", "Cuadrado"}, {"Cuadrado", "Rectangulo", "Tenedor", "Cuchillo"}},
        {"the rest of a group one by one", {"Cuchara"}, {"Cuadrado", "Rectangulo", "Tenedor", "Cuchara", "Cuchillo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : c.toggle)
            ASSERT_TRUE(MarkInTree(m_tree, name));
        ASSERT_TRUE(Recognize(view));
        EXPECT_EQ(SearchList(view), c.expected);
        ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 60000));
        EXPECT_EQ(view->m_searchNames, c.expected);
        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    }
    EXPECT_EQ(CImageBar::GetItemImage(FindTreeItem(m_tree, "Cubiertos")), CImageBar::ICON_GROUP_MARKED)
        << "its last image marked by hand";
    EXPECT_EQ(PopupName(view, {60, 100}), "Nombre: Cuchara");
    EXPECT_EQ(PopupName(view, {10, 100}), "Nombre: Rectangulo");
}

// Names as the dictionary may hold them: accents, and a name longer than a report line, which
// the list cuts while the run still searches for the whole name.
TEST_F(RunWhileEditingFlow, AccentedAndLongNamesInTheList)
{
    CZOLVView* view = OpenPicture(Sample("Img1.bmp"));
    ASSERT_TRUE(view);
    const QString accented = QString::fromUtf8("Pentágono ñandú");
    const QString longName = QString::fromUtf8("Hexágono ") + QString(120, QLatin1Char('x'));
    ASSERT_NO_FATAL_FAILURE(TypeLabel("Pentagono", accented, true));
    ASSERT_NO_FATAL_FAILURE(TypeLabel("Hexagono", longName, true));
    ASSERT_TRUE(MarkInTree(m_tree, accented));
    ASSERT_TRUE(MarkInTree(m_tree, longName));
    ASSERT_TRUE(Recognize(view));
    const QStringList lines = ReportLines(view);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("  ") + accented);
    EXPECT_EQ(lines[2], (QStringLiteral("  ") + longName).left(CProgressDlg::MAX_LINE));
    ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 60000));
    EXPECT_EQ(view->m_searchNames, (QStringList{accented, longName}));
    EXPECT_EQ(m_dict.Scalar("SELECT COUNT(*) FROM Imagen WHERE nombre = ?", {longName}).toInt(), 1);
}

// Two pictures, each run with its own marks: the first still going, hidden with Escape, while
// the marks change and the second is recognised to the end. Each window lists its own names,
// and each picture answers clicks for its own. The hidden one comes back at its next run.
TEST_F(RunWhileEditingFlow, ASecondPictureWithOtherMarksDuringTheFirstRun)
{
    CZOLVView* first = OpenSlowPicture();
    ASSERT_TRUE(first);
    ASSERT_TRUE(MarkInTree(m_tree, "Cuadrado"));
    ASSERT_TRUE(Recognize(first));
    QPointer<QDialog> firstWindow = first->m_progressDlg.GetWindow();
    ASSERT_TRUE(firstWindow);
    QTest::keyClick(firstWindow, Qt::Key_Escape);
    EXPECT_FALSE(firstWindow->isVisible());

    g_shenPrototype.m_nWindow = CShen().m_nWindow;
    ASSERT_TRUE(MarkInTree(m_tree, "Cuadrado")); // off
    ASSERT_TRUE(MarkInTree(m_tree, "Cubiertos"));
    CZOLVView* second = OpenPicture(Sample("Img2.bmp"));
    ASSERT_TRUE(second);
    ASSERT_TRUE(Recognize(second));
    QPointer<QDialog> secondWindow = second->m_progressDlg.GetWindow();
    ASSERT_TRUE(secondWindow);
    EXPECT_NE(secondWindow.data(), firstWindow.data());
    EXPECT_EQ(SearchList(second), (QStringList{"Tenedor", "Cuchara", "Cuchillo"}));
    ASSERT_TRUE(WaitFor([&] { return second->m_pJob == nullptr; }, 60000));
    EXPECT_FALSE(secondWindow) << "closed by itself";

    ASSERT_TRUE(first->m_pJob) << "the first run is still going";
    EXPECT_TRUE(firstWindow && !firstWindow->isVisible());
    EXPECT_EQ(SearchList(first), QStringList{"Cuadrado"});
    EXPECT_EQ(first->m_searchNames, QStringList{"Cuadrado"});
    EXPECT_EQ(second->m_searchNames, (QStringList{"Tenedor", "Cuchara", "Cuchillo"}));
    EXPECT_EQ(PopupName(second, {60, 100}), "Nombre: Cuchara");
    second->GetParentFrame()->MDIActivate();
    EXPECT_EQ(PopupName(first, {50, 50}), "Nombre: Cuadrado");

    // Cancelled from its window, shown again by hand: a hidden window is still the run's.
    firstWindow->show();
    QTest::mouseClick(first->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return first->m_pJob == nullptr; }, 20000));
    EXPECT_FALSE(firstWindow);

    // The next run of the first picture shows its window again, with the marks of now.
    ASSERT_TRUE(Recognize(first));
    ASSERT_TRUE(first->m_progressDlg.GetWindow());
    EXPECT_TRUE(first->m_progressDlg.GetWindow()->isVisible());
    EXPECT_EQ(SearchList(first), (QStringList{"Tenedor", "Cuchara", "Cuchillo"}));
    ASSERT_TRUE(WaitFor([&] { return first->m_pJob == nullptr; }, 60000));
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
}

// A window kept open by "Mantener" stays on the screen with the report of its run; the next
// run, with "Ver Progreso" off, is not its run: its "Cancelar" must not stop that run, which
// cannot be cancelled and whose result is applied.
TEST_F(RunWhileEditingFlow, AKeptWindowDoesNotCancelALaterRunItDoesNotShow)
{
    const QString path = Sample("Img1.bmp");
    const Grey original = ReadGreyFile(path);
    CZOLVView* view = OpenPicture(path);
    ASSERT_TRUE(view);
    ASSERT_TRUE(MarkInTree(m_tree, "Cuadrado"));
    ASSERT_TRUE(Recognize(view));
    QPointer<QDialog> kept = view->m_progressDlg.GetWindow();
    ASSERT_TRUE(kept);
    QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 60000));
    ASSERT_TRUE(kept);
    const QString report = view->m_progressDlg.ReportText();

    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_SHOW_PROGRESS));
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    ASSERT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), original));
    ASSERT_TRUE(Recognize(view));
    ASSERT_TRUE(view->m_pJob);
    QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 60000));
    EXPECT_FALSE(SamePicture(PictureOf(view->GetDocument()->m_dib), original)) << "the result is applied";
    ASSERT_TRUE(kept);
    EXPECT_EQ(view->m_progressDlg.ReportText(), report) << "the kept window is not this run's";

    // With the window back on, its "Cancelar" stops its own run again.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_SHOW_PROGRESS));
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    ASSERT_TRUE(Recognize(view));
    QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 60000));
    EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), original)) << "cancelled";
}

} // namespace
