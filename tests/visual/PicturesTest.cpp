// The program's pictures on screens of twice the density: each has a drawing of its own, since
// one enlarged from the plain picture comes out blurred or blocky.
#include "app/CMainFrame.h"
#include "dictionary/CImageBar.h"
#include "resources/Pictures.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"

#include <QAction>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

::testing::AssertionResult DrawnForDenseScreens(const QIcon& icon, const QSize& size)
{
    // Both pictures go to one format, because QImage's comparison counts a difference of format as
    // a difference of picture.
    const QImage plain = icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage dense = icon.pixmap(size, 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
    // QIcon does not enlarge past its biggest drawing, so an icon holding only 16x16 gives 16x16
    // again at ratio 2.0 instead of 32x32, and fails here.
    if (plain.size() != size || dense.size() != size * 2)
        return ::testing::AssertionFailure() << "pictures of " << plain.width() << "x" << plain.height() << " and "
                                             << dense.width() << "x" << dense.height();
    // An enlarged drawing has the right size, so it is looked for by content: nearest-pixel and
    // smooth enlargement of the plain picture are each compared with the dense one.
    for (Qt::TransformationMode mode : {Qt::FastTransformation, Qt::SmoothTransformation}) {
        if (dense == plain.scaled(size * 2, Qt::IgnoreAspectRatio, mode))
            return ::testing::AssertionFailure() << "the plain picture enlarged, mode " << mode;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(Pictures, IconsHaveADrawingForDenseScreens)
{
    for (unsigned id : {IDI_MAINFRAME, IDI_ZOLVTYPE, IDI_GROUP, IDI_GROUP_MARKED, IDI_IMAGE, IDI_IMAGE_MARKED}) {
        EXPECT_TRUE(DrawnForDenseScreens(AfxLoadIcon(id), QSize(16, 16))) << "icon " << id;
    }
}

TEST(Pictures, ToolbarButtonsHaveADrawingForDenseScreens)
{
    // Declared before the application that is given its folder, so it is destroyed after it.
    TempDictionary dict;
    AppFixture app(dict.Folder());
    ASSERT_TRUE(app.Start());
    int buttons = 0;
    for (QToolBar* bar : {app.MainFrame()->GetToolBar(), app.MainFrame()->GetDrawBar()}) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                continue;
            ++buttons;
            EXPECT_TRUE(DrawnForDenseScreens(a->icon(), QSize(16, 15))) << "command " << a->data().toUInt();
        }
    }
    // The count keeps the loops honest: with empty toolbars they would check nothing and pass.
    EXPECT_EQ(buttons, 15);
}

TEST(Pictures, ImageBarButtonsHaveADrawingForDenseScreens)
{
    TempDictionary dict;
    AppFixture app(dict.Folder());
    ASSERT_TRUE(app.Start());
    const QList<QToolButton*> buttons = app.MainFrame()->GetImageBar()->findChildren<QToolButton*>();
    // Stops here on another count, since the loop below would pass on an empty list.
    ASSERT_EQ(buttons.size(), 3);
    for (QToolButton* b : buttons) {
        EXPECT_TRUE(DrawnForDenseScreens(b->icon(), b->iconSize())) << b->objectName().toStdString();
    }
}
