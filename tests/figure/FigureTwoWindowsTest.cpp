// One figure shown in two windows ("Nueva ventana"): closing one of them asks nothing and keeps
// the changes; leaving asks once for the figure, whatever number of windows shows it.
#include "FigureViewSupport.h"

#include "resource.h"
#include "support/AppFixture.h"
#include "StoredCurves.h"
#include "support/TempDictionary.h"

#include <QPointer>

namespace {

// Starts the program on a temporary sample dictionary and adds windows to a figure through the
// menu command. dict is declared before app because app takes its folder; members are destroyed in
// reverse, so app goes first.
class FigureTwoWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.Start());
        app.MainFrame()->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
    }
    // A second window on the active figure, as "Ventana > Nueva ventana" makes it.
    CBezierFrame* NewWindow(CBezierDoc* doc)
    {
        const qsizetype before = doc->GetViews().size();
        EXPECT_TRUE(app.MainFrame()->RouteCommand(ID_WINDOW_NEW));
        QCoreApplication::processEvents();
        EXPECT_EQ(doc->GetViews().size(), before + 1);
        // The new view is taken to be the last in the list; the size check above shows that
        // exactly one was added.
        return qobject_cast<CBezierFrame*>(doc->GetViews().last()->GetParentFrame());
    }

    TempDictionary dict{TempDictionary::Sample};
    AppFixture app{dict.Folder()};
};

} // namespace

TEST_F(FigureTwoWindows, ClosingOneOfTwoWindowsKeepsTheChangesAndLeavingAsksOnce)
{
    const QList<QVariantList> before = StoredRows(dict, 1);
    CBezierDoc* doc = OpenFigure(app.App(), 1, QStringLiteral("Cuadrado"));
    ASSERT_NE(doc, nullptr);
    QPointer<CBezierFrame> second = NewWindow(doc);
    ASSERT_TRUE(second);
    // Writing the point directly bypasses the view, so the changed flag has to be set by hand.
    doc->m_bezier.m_pPoints[1] += QPoint(4, 4);
    doc->SetModifiedFlag(true);

    app.Messages().Clear();
    second->close();
    QCoreApplication::processEvents();
    // The frame may be deleted already or only marked destroyed; the QPointer covers both.
    EXPECT_TRUE(!second || second->IsDestroyed());
    EXPECT_EQ(app.Messages().Count(), 0) << app.Messages().Texts().join('|').toStdString();
    ASSERT_EQ(doc->GetViews().size(), 1);
    EXPECT_TRUE(doc->IsModified());

    second = NewWindow(doc);
    // A single Cancel must stop the exit; a second question for the second window would show up in
    // Texts().
    app.Messages().Answer({IDCANCEL});
    app.MainFrame()->RouteCommand(ID_APP_EXIT);
    QCoreApplication::processEvents();
    EXPECT_EQ(app.Messages().Texts(), QStringList{QStringLiteral("¿Guardar cambios a Cuadrado?")});
    EXPECT_FALSE(app.MainFrame()->IsDestroyed());
    EXPECT_EQ(doc->GetViews().size(), 2);
    EXPECT_EQ(StoredRows(dict, 1), before);

    app.Messages().Clear();
    app.Messages().Answer({IDYES});
    QPointer<CMainFrame> frame = app.MainFrame();
    frame->RouteCommand(ID_APP_EXIT);
    EXPECT_EQ(app.Messages().Texts(), QStringList{QStringLiteral("¿Guardar cambios a Cuadrado?")});
    ASSERT_TRUE(WaitFor([&] { return frame.isNull() || frame->IsDestroyed(); }, 5000));
    // Column 3 of row 0 holds x of m_pPoints[1], which was shifted by 4 above; it reaches the
    // dictionary only after Yes.
    EXPECT_EQ(StoredRows(dict, 1)[0][3].toInt(), before[0][3].toInt() + 4);
}
