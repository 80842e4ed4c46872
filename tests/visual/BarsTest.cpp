// The main window's bars as the user sees them, in the starting font and bigger ones.
#include "FontSize.h"
#include "app/CMainFrame.h"
#include "dictionary/CImageBar.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"

#include <QApplication>
#include <QDockWidget>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionDockWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Dialog units of a font as the desktop the bar's layout comes from computes them: a
// horizontal unit is a quarter of the average letter width, a vertical one an eighth of the
// height, each product rounded.
QSize DialogUnits(const QFont& font, int x, int y)
{
    const QFontMetrics fm(font);
    const int cx = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    return {(x * cx + 2) / 4, (y * fm.height() + 4) / 8};
}

// The room the dock's title bar leaves its text, as the style lays it out.
int TitleRoom(QDockWidget* dock)
{
    QStyleOptionDockWidget opt;
    opt.initFrom(dock);
    opt.rect = QRect(0, 0, dock->width(), dock->fontMetrics().height() + 6);
    opt.title = dock->windowTitle();
    opt.closable = dock->features().testFlag(QDockWidget::DockWidgetClosable);
    opt.movable = dock->features().testFlag(QDockWidget::DockWidgetMovable);
    opt.floatable = dock->features().testFlag(QDockWidget::DockWidgetFloatable);
    return dock->style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &opt, dock).width();
}
} // namespace

// The bar is 87 x 312 dialog units of the font it is drawn in, so a bigger font gives a wider
// bar, its title and names keeping their room.
TEST(Bars, ImageBarIsItsDialogUnitsInTheFontItShows)
{
    for (int points : {0, 14, 18}) {
        SCOPED_TRACE(points);
        FontSize font(points);
        TempDictionary dict;
        AppFixture app(dict.Folder());
        ASSERT_TRUE(app.Start());
        CMainFrame* frame = app.MainFrame();
        frame->resize(1200, 900);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        CImageBar* bar = frame->GetImageBar();
        EXPECT_EQ(bar->font().pointSizeF(), QApplication::font().pointSizeF());
        const QSize units = DialogUnits(bar->font(), 87, 312);
        EXPECT_EQ(bar->sizeHint().width(), units.width());
        EXPECT_EQ(bar->sizeHint().height(), units.height());
        EXPECT_EQ(bar->width(), units.width()) << "the bar opens at its own width";
        QDockWidget* dock = frame->GetImageBarDock();
        EXPECT_GE(TitleRoom(dock), dock->fontMetrics().horizontalAdvance(dock->windowTitle())) << "the title is whole";
    }
}
