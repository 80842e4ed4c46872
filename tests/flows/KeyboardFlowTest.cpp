// The dictionary's label editing with the keyboard alone: the image bar's buttons take Space,
// the label opened for a new group takes the typing, Enter keeps it and Escape drops it.
#include "e2e/E2eSupport.h"

#include "app/CMainFrame.h"
#include "dictionary/CImageBar.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"

#include <QLineEdit>
#include <QTreeWidget>

using namespace e2e;

namespace {
// The program started on the dictionary and its main window active with the keyboard somewhere.
class KeyboardLabels : public ::testing::Test {
protected:
    explicit KeyboardLabels(TempDictionary::Content contents = TempDictionary::Empty) : dict(contents) {}
    void SetUp() override
    {
        ASSERT_TRUE(app.Start());
        frame = app.MainFrame();
        frame->activateWindow();
        ASSERT_TRUE(WaitFor([this] { return frame->isActiveWindow() && QApplication::focusWidget(); }));
        tree = frame->GetImageBar()->GetTree();
    }
    TempDictionary dict;
    AppFixture app{dict.Folder()};
    CMainFrame* frame = nullptr;
    QTreeWidget* tree = nullptr;
};
class KeyboardAtStartUp : public KeyboardLabels {
protected:
    KeyboardAtStartUp() : KeyboardLabels(TempDictionary::Sample) {}
};
} // namespace

TEST_F(KeyboardLabels, ANewGroupIsNamedByTypingAndEnterOrLeftAsItIsByEscape)
{
    auto* newGroup = frame->GetImageBar()->findChild<QToolButton*>(QStringLiteral("button32771"));
    ASSERT_TRUE(newGroup);
    struct Case {
        Qt::Key end;
        const char* tree;
        const char* stored;
    } cases[] = {{Qt::Key_Return, "Animales", "Animales"}, {Qt::Key_Escape, "Grupo", "Grupo"}, {Qt::Key_Enter, "Plantas", "Plantas"}};
    int row = 0;
    for (const Case& c : cases) {
        newGroup->setFocus(Qt::TabFocusReason);
        QTest::keyClick(newGroup, Qt::Key_Space);
        ASSERT_TRUE(WaitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, 3000))
            << "the new label has the keyboard";
        QTest::keyClicks(QApplication::focusWidget(), c.end == Qt::Key_Escape ? "Descartado" : c.tree);
        QTest::keyClick(QApplication::focusWidget(), c.end);
        EXPECT_TRUE(WaitFor([] { return !qobject_cast<QLineEdit*>(QApplication::focusWidget()); }, 3000));
        ASSERT_EQ(tree->topLevelItemCount(), row + 1);
        EXPECT_EQ(tree->topLevelItem(row)->text(0), QString::fromUtf8(c.tree));
        const QList<QVariantList> rows = dict.Rows(QStringLiteral("SELECT nombre FROM Grupo ORDER BY nro_grupo"));
        ASSERT_EQ(rows.size(), row + 1);
        EXPECT_EQ(rows[row][0].toString(), QString::fromUtf8(c.stored));
        ++row;
    }
}

// At start-up the keyboard is in the dictionary's tree, where Space only marks: not on the new
// group button, where the first Space would add a group.
TEST_F(KeyboardAtStartUp, TheKeyboardIsInTheTree)
{
    EXPECT_EQ(QApplication::focusWidget(), tree);
    const int groups = tree->topLevelItemCount();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->topLevelItemCount(), groups);
    EXPECT_EQ(dict.Rows(QStringLiteral("SELECT nombre FROM Grupo")).size(), groups);
    EXPECT_EQ(app.Messages().Count(), 0);
}
