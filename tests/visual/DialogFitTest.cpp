// The dialogs as the user sees them: every text whole, every control inside its window, in the
// user's font, at a bigger font and at Qt's scale factors.
#include "FontSize.h"
#include "app/CAboutDlg.h"
#include "app/CHelpWindow.h"
#include "app/CZOLVApp.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "detect/CDetectorDlg.h"
#include "support/ScaledChild.h"
#include "ui_DetectorDlg.h"
#include "workspace/CProgressDlg.h"
#include "workspace/CShapeInfoDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Identifies a control in a failure message by its object name and visible text, such as okButton
// "OK". Kinds other than label, button and group box get empty quotes.
QString Name(const QWidget* w)
{
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    // Both values go in through one arg call, so a percent sign followed by a digit in a control's
    // text stays as it is instead of being taken for a place marker.
    return QStringLiteral("%1 \"%2\"").arg(w->objectName(), text);
}

// What the user would see cut: a text control smaller than its text needs, a control reaching
// out of the widget that holds it, a window smaller than its content, a font other than the
// user's.
::testing::AssertionResult ShowsWhole(QWidget* dlg)
{
    // Findings are gathered rather than returned at the first one, so a single failed run lists
    // each problem of the window.
    QStringList faults;
    // A widget without a layout can report an invalid hint; isValid() keeps that from being
    // compared as a size.
    const QSize least = dlg->minimumSizeHint();
    if (least.isValid() && (dlg->width() < least.width() || dlg->height() < least.height()))
        faults << QStringLiteral("window %1x%2 under its content's %3x%4")
                      .arg(dlg->width()).arg(dlg->height()).arg(least.width()).arg(least.height());
    if (dlg->font().pointSizeF() != QApplication::font().pointSizeF())
        faults << QStringLiteral("window font %1 pt, the user's %2 pt")
                      .arg(dlg->font().pointSizeF()).arg(QApplication::font().pointSizeF());
    // findChildren searches the whole tree, so controls nested in group boxes are measured too.
    for (QWidget* c : dlg->findChildren<QWidget*>()) {
        // isVisibleTo skips controls that are hidden themselves or sit in a hidden container, such
        // as options that don't apply at the moment. Child windows are skipped because their
        // geometry is in screen coordinates, not in their parent's.
        if (!c->isVisibleTo(dlg) || c->isWindow())
            continue;
        // A child's geometry is relative to its direct parent, whose rect starts at 0,0. In a
        // parent 100 wide, a child at x 90 and 20 wide ends at 109, past the last column 99, and
        // is reported.
        if (!c->parentWidget()->rect().contains(c->geometry()))
            faults << Name(c) + QStringLiteral(" reaches out of ") + c->parentWidget()->objectName();
        // Push buttons count with or without an object name, while other buttons, such as check
        // boxes, count only when they have one. A new check box or radio button without a name
        // escapes the size check below.
        const bool text = qobject_cast<QLabel*>(c) || qobject_cast<QPushButton*>(c) ||
                          (qobject_cast<QAbstractButton*>(c) && !c->objectName().isEmpty()) ||
                          qobject_cast<QComboBox*>(c) || qobject_cast<QGroupBox*>(c);
        if (text) {
            const QSize hint = c->sizeHint();
            if (c->width() < hint.width() || c->height() < hint.height())
                faults << QStringLiteral("%1 is %2x%3, its text needs %4x%5")
                              .arg(Name(c)).arg(c->width()).arg(c->height()).arg(hint.width()).arg(hint.height());
        }
        // Only the height is compared: a line edit's width hint is a nominal number of characters,
        // not the width of the text it holds. A test that cares about that text has to measure it
        // itself, as the options dialog's does for its thresholds.
        if (qobject_cast<QLineEdit*>(c) && c->height() < c->sizeHint().height())
            faults << QStringLiteral("%1 is %2 high, a line of text needs %3")
                          .arg(Name(c)).arg(c->height()).arg(c->sizeHint().height());
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.join(QStringLiteral("\n")).toStdString();
}

// Compares sizes, not positions, so a window that hangs over the screen's edge still passes. The
// frame is included, and availableGeometry leaves out what the desktop reserves, such as a
// taskbar.
void ExpectFitsItsScreen(QWidget* dlg)
{
    const QRect screen = dlg->screen()->availableGeometry();
    EXPECT_LE(dlg->frameGeometry().width(), screen.width());
    EXPECT_LE(dlg->frameGeometry().height(), screen.height());
}

struct Case {
    const char* what;
    int points; // 0: the font the program starts with
};
const Case kFonts[] = {{"the starting font", 0}, {"a 14 point font", 14}};

} // namespace

TEST(DialogFit, OptionsDialogShowsEveryTextWholeForBothDetectors)
{
    for (const Case& c : kFonts) {
        SCOPED_TRACE(c.what);
        // Declared before the dialog, so it is in place when the dialog is built and is destroyed
        // after it.
        FontSize font(c.points);
        CDetectorDlg dlg;
        dlg.m_fSigma = 1.f;
        dlg.m_nHighCanny = 3;
        dlg.m_nLowCanny = 5;
        dlg.m_dHighShen = 22.0;
        dlg.m_dLowShen = 20.0;
        dlg.m_dRatio = 0.99;
        dlg.m_dSmoothing = 0.035;
        dlg.m_nWindow = 7;
        dlg.m_nThinning = 1;
        dlg.m_bHysteresis = 1;
        dlg.m_strDetector = QStringLiteral("Shen");
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QComboBox* combo = dlg.Form()->comboDetector;
        // Item 1 comes first and item 0 last, so the screen check after the loop measures the
        // window as item 0 leaves it.
        for (int item : {1, 0}) {
            SCOPED_TRACE(combo->itemText(item).toStdString());
            combo->setCurrentIndex(item);
            // Qt emits activated for a user's choice, not for setCurrentIndex, so the signal is
            // sent by hand to reach slots that listen to it.
            emit combo->activated(item);
            // Layout changes are carried out through posted events; without this the sizes
            // measured next could still be those of the previous detector.
            QApplication::processEvents();
            EXPECT_TRUE(ShowsWhole(&dlg));
            // The threshold shown is whole in its field.
            for (QLineEdit* e : {dlg.Form()->editHigh, dlg.Form()->editLow}) {
                // A line edit scrolls text that is too long instead of growing, and ShowsWhole
                // looks only at its height, so the width is checked here.
                EXPECT_GE(e->contentsRect().width(), e->fontMetrics().horizontalAdvance(e->text()));
            }
        }
        ExpectFitsItsScreen(&dlg);
    }
}

TEST(DialogFit, ProgressWindowShowsEveryTextWholeInBothModes)
{
    for (const Case& c : kFonts) {
        SCOPED_TRACE(c.what);
        FontSize font(c.points);
        QWidget owner;
        owner.show();
        CProgressDlg progress;
        progress.Start(&owner, QStringLiteral("Img1.bmp"));
        QDialog* wnd = progress.GetWindow();
        // The later lines dereference the window, so a null pointer has to end the test here.
        ASSERT_TRUE(wnd);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd));
        EXPECT_TRUE(ShowsWhole(wnd));
        progress.OnKeepToggle();
        QApplication::processEvents();
        // This trace lasts to the end of the loop body, so failures from here on are marked as
        // belonging to the second mode.
        SCOPED_TRACE("kept open");
        EXPECT_TRUE(ShowsWhole(wnd));
        ExpectFitsItsScreen(wnd);
        // The second toggle takes back the first before the run is ended.
        progress.OnKeepToggle();
        progress.EndRun();
    }
}

// The popup's three lines stand whole in its text, in the user's font whatever its size.
TEST(DialogFit, ShapePopupShowsItsThreeLinesWhole)
{
    const struct {
        const char* name;
        double area;
        double perimeter;
    } shapes[] = {{"Rectangulo", 56.0, 30.0}, {"Pentagono", 8.7, 7.0}, {"Cuchillo", 4.55, 12.0}};
    for (int points : {0, 14, 18}) {
        SCOPED_TRACE(points);
        FontSize font(points);
        QWidget owner;
        owner.show();
        for (const auto& shape : shapes) {
            SCOPED_TRACE(shape.name);
            CShapeInfoDlg info(&owner);
            info.CreateAt(40, 40);
            info.AppendText(QStringLiteral("Nombre: %1").arg(QLatin1String(shape.name)), false);
            // Two decimals are printed, so 8.7 shows as 8.70. The format is read as UTF-8, which
            // the accented letter relies on.
            info.AppendText(QString::asprintf("Área: %2.2f cm2", shape.area), false);
            info.AppendText(QString::asprintf("Perimetro: %2.2f cm", shape.perimeter), true);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&info));
            EXPECT_TRUE(ShowsWhole(&info));
            // Each line is one text block; an extra line break after the last would make a fourth,
            // empty block and fail here.
            ASSERT_EQ(info.m_text->document()->blockCount(), 3);
            // cursorRect answers in viewport coordinates, so the viewport's rect is the area to
            // compare with, not the whole text widget's.
            const QRect room = info.m_text->viewport()->rect();
            // For each line, the cursor's rectangle before the first character and after the last
            // must both lie in the visible area. A line cut at the right or scrolled out of view
            // puts one of them outside.
            for (QTextBlock block = info.m_text->document()->begin(); block.isValid(); block = block.next()) {
                QTextCursor end(block);
                end.movePosition(QTextCursor::EndOfBlock);
                QTextCursor start(block);
                const QRect first = info.m_text->cursorRect(start);
                const QRect last = info.m_text->cursorRect(end);
                EXPECT_TRUE(room.contains(first) && room.contains(last))
                    << block.text().toStdString() << " from " << first.x() << "," << first.y() << " to " << last.right()
                    << "," << last.bottom() << " in " << room.width() << "x" << room.height();
            }
        }
    }
}

TEST(DialogFit, AboutBoxFitsItsPicture)
{
    for (const Case& c : kFonts) {
        SCOPED_TRACE(c.what);
        FontSize font(c.points);
        CAboutDlg about;
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        auto* picture = about.findChild<QLabel*>(QStringLiteral("picture"));
        ASSERT_TRUE(picture);
        const QPixmap shown = picture->pixmap();
        // The device independent size is the pixel size divided by the pixmap's ratio: at ratio 2,
        // a picture of 972 x 506 pixels gives 486 x 253.
        EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(486, 253));
        // The label's inner area equals the picture, so it is neither cropped nor padded.
        EXPECT_EQ(picture->contentsRect().size(), QSize(486, 253));
        // Drawn for the screen's own density, not enlarged from a picture of fewer pixels.
        EXPECT_EQ(shown.devicePixelRatio(), about.devicePixelRatioF());
        EXPECT_TRUE(ShowsWhole(&about));
    }
}

namespace {
// Looks at the splash window while start-up has it on the screen.
class SplashProbe : public CZOLVApp {
public:
    using CZOLVApp::CZOLVApp;
    // These keep their defaults if no splash label is found. The two ratios would then agree at 0,
    // but the size checks still fail, as a default QSize is -1 x -1.
    QSize m_size;
    QSize m_pictureSize;
    qreal m_pictureDpr = 0;
    qreal m_screenDpr = 0;

protected:
    // Start-up calls this hook while the splash is up. The measurements are copied as plain values
    // because the test reads them after Start has returned, and the base call then builds the
    // frame as usual.
    CMainFrame* CreateMainFrame() override
    {
        if (auto* splash = qobject_cast<QLabel*>(GetSplashWindow())) {
            m_size = splash->size();
            m_pictureSize = splash->pixmap().deviceIndependentSize().toSize();
            m_pictureDpr = splash->pixmap().devicePixelRatio();
            m_screenDpr = splash->devicePixelRatioF();
        }
        return CZOLVApp::CreateMainFrame();
    }
};
} // namespace

TEST(DialogFit, SplashShowsItsPictureDrawnForTheScreen)
{
    TempDictionary dict;
    AppFixture fixture(dict.Folder());
    SplashProbe* probe = nullptr;
    ASSERT_TRUE(fixture.Start([&probe](const QString& path) {
        auto app = std::make_unique<SplashProbe>(path);
        // The unique_ptr is handed over on return, so this raw pointer is kept just for reading
        // the results and owns nothing.
        probe = app.get();
        return app;
    }));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->m_pictureSize, QSize(486, 253));
    // One pixel of border on each side: 486 + 2 by 253 + 2.
    EXPECT_EQ(probe->m_size, QSize(488, 255)) << "the picture and its thin border";
    EXPECT_EQ(probe->m_pictureDpr, probe->m_screenDpr);
}

// The same checks on screens scaled by Qt, in a child started with the scale.
TEST(DialogFit, EveryDialogFitsAtQtScaleFactors)
{
    // The child runs this same test program, so the skip keeps a child from starting children of
    // its own.
    ZOLV_SKIP_IN_SCALED_CHILD();
    const ScreensFile screens(kBigScreen);
    ASSERT_TRUE(screens.Ok());
    const QString config = screens.Path();
    for (const char* scale : {"1.5", "2"}) {
        SCOPED_TRACE(scale);
        // Qt reads the scale factor when the application starts, hence a new process for each
        // scale. The filter picks five tests: three with Whole in their names, the about box and
        // the splash. Adding or renaming a test that matches means changing the expected count
        // too.
        ASSERT_NO_FATAL_FAILURE(ExpectChildPasses(config, {QStringLiteral("QT_SCALE_FACTOR=") + scale},
                                                  QStringLiteral("DialogFit.*Whole*:DialogFit.About*:DialogFit.Splash*"),
                                                  "[  PASSED  ] 5 tests."));
    }
}

// The help guide opens whole on the screen, a small one included.
TEST(DialogFit, HelpGuideOpensWithinItsScreen)
{
    QWidget owner;
    owner.show();
    CHelpWindow* help = CHelpWindow::ShowGuide(QStringLiteral(ZOLV_BINARY_DIR "/ZOLV.html"), &owner);
    ASSERT_TRUE(help);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    const QRect screen = help->screen()->availableGeometry();
    // Unlike ExpectFitsItsScreen, this checks the position as well as the size, frame included.
    EXPECT_TRUE(screen.contains(help->frameGeometry()))
        << help->frameGeometry().width() << "x" << help->frameGeometry().height() << " on " << screen.width() << "x"
        << screen.height();
    // Still a window one can read a page in.
    EXPECT_GE(help->width(), std::min(640, screen.width() / 2));
    // The smaller limit applies. On a 682 x 400 screen that is half of it, 341 x 200; on 1920 x
    // 1080 it is 640 x 540.
    EXPECT_GE(help->height(), std::min(560, screen.height() / 2));
    help->close();
}

TEST(DialogFit, HelpGuideOpensWithinASmallScaledScreen)
{
    ZOLV_SKIP_IN_SCALED_CHILD();
    // A netbook's 1024 x 600 at Qt's 1.5 scale: 682 x 400 logical pixels.
    const ScreensFile screens(R"({"screens":[{"name":"small","x":0,"y":0,"width":1024,"height":600,)"
                                     R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    ASSERT_TRUE(screens.Ok());
    const QString config = screens.Path();
    // Runs the previous test again in a child on the small screen. The filter is its exact name,
    // so renaming that test means changing this string.
    ExpectChildPasses(config, {QStringLiteral("QT_SCALE_FACTOR=1.5")}, QStringLiteral("DialogFit.HelpGuideOpensWithinItsScreen"),
                      "[  PASSED  ] 1 test.");
}
