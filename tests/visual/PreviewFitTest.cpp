// The print preview as the user sees it on a scaled screen.
#include "app/CMainFrame.h"
#include "platform/FileDialog.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/ScaledChild.h"
#include "support/TempDictionary.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

// The preview opens at the size its toolbar and page ask for, as far as the screen allows, so
// no button hides behind the toolbar's overflow arrow; and it stays on the screen.
TEST(PreviewFit, OpensAtItsSizeWithEveryButtonShown)
{
    TempDictionary dict;
    AppFixture app(dict.Folder());
    ASSERT_TRUE(app.Start());
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // Answers the open command with the sample picture in place of a dialog. The presenter found
    // here is put back right after the command.
    const FileDialogPresenter previous = SetFileDialogPresenter(
        [](const FileDialogRequest&) { return QStringLiteral(ZOLV_BINARY_DIR "/samples/Img1.bmp"); });
    frame->RouteCommand(ID_FILE_OPEN);
    SetFileDialogPresenter(previous);
    ASSERT_TRUE(app.Messages().Texts().isEmpty()) << app.Messages().Texts().join(QStringLiteral("|")).toStdString();

    bool shown = false;
    // The preview is modal and holds the print preview command until it closes, so the checks run
    // from a timer started before that command.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible())
            return;
        // Stopped before the wait below, so no later tick can run these checks a second time while
        // events are handled.
        poll.stop();
        shown = true;
        const QRect screen = preview->screen()->availableGeometry();
        // The size hint leaves out the window's borders and title bar, so they are taken off the
        // screen's room. With a frame of 2 x 30 on 960 x 540, at most 958 x 510 is asked for.
        const QSize frameExtra = preview->frameGeometry().size() - preview->size();
        const QSize hint = preview->sizeHint();
        const QSize wanted = hint.boundedTo(screen.size() - frameExtra);
        WaitFor([&] { return preview->width() >= wanted.width() && preview->height() >= wanted.height(); }, 3000);
        EXPECT_GE(preview->width(), std::min(hint.width(), screen.width() - frameExtra.width()));
        EXPECT_GE(preview->height(), std::min(hint.height(), screen.height() - frameExtra.height()));
        EXPECT_TRUE(screen.contains(preview->frameGeometry()));
        // On a screen narrower than the hint the overflow arrow is legitimate, so it is looked for
        // only when the full width fits.
        if (hint.width() <= screen.width() - frameExtra.width()) {
            auto* bar = preview->findChild<QToolBar*>();
            ASSERT_TRUE(bar);
            for (auto* more : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
                EXPECT_FALSE(more->isVisible()) << "buttons hidden behind the overflow arrow";
        }
        // Closes the preview, which lets the command that opened it return.
        preview->reject();
    });
    poll.start();
    frame->RouteCommand(ID_FILE_PRINT_PREVIEW);
    // Without this the test would pass when no preview came up, since the checks above would not
    // have run.
    EXPECT_TRUE(shown);
}

// A full HD screen at Qt's scale of 2: 960 x 540 logical pixels.
TEST(PreviewFit, OpensAtItsSizeOnAScaledScreen)
{
    ZOLV_SKIP_IN_SCALED_CHILD();
    const ScreensFile screens(R"({"screens":[{"name":"fhd","x":0,"y":0,"width":1920,"height":1080,)"
                                     R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    ASSERT_TRUE(screens.Ok());
    const QString config = screens.Path();
    // The pattern matches the test above and not this one, whose name goes on with "On" instead of
    // "With"; hence the one test expected in the child's output.
    ExpectChildPasses(config, {QStringLiteral("QT_SCALE_FACTOR=2")}, QStringLiteral("PreviewFit.OpensAtItsSizeWith*"),
                      "[  PASSED  ] 1 test.");
}
