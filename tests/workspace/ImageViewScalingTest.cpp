// The picture view on screens of other resolutions and with Qt's scaling. Each case runs the
// ScaledImageView tests again in a child started with the screen it describes, because a scale
// factor is fixed before the application object exists; in this process they run on the plain
// screen.
#include "PictureFixture.h"
#include "support/ScaledChild.h"
#include "support/WaitFor.h"

#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <cmath>

namespace {

// What the screen holds of the view, in device pixels: the backing store, not a fresh drawing.
QImage OnScreen(CZOLVView* view)
{
    QWidget* top = view->window();
    const QImage whole = top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = view->devicePixelRatio();
    const QPoint at = view->viewport()->mapTo(top, QPoint(0, 0));
    return whole.copy(QRect(at * dpr, view->viewport()->size() * dpr));
}

class ScaledImageView : public PictureFixture {
protected:
    void SetUp() override
    {
        PictureFixture::SetUp();
        Main()->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    }
    CZOLVView* OpenPicture(int w, int h)
    {
        CZOLVDoc* doc = Open(Write(QStringLiteral("pic.bmp"), GreyBmp8(w, h, Where)));
        EXPECT_NE(doc, nullptr);
        auto* view = doc ? static_cast<CZOLVView*>(doc->GetFirstView()) : nullptr;
        if (view && qEnvironmentVariableIsSet("ZOLV_EXPECT_DPR")) {
            EXPECT_EQ(view->devicePixelRatio(), qEnvironmentVariableIntValue("ZOLV_EXPECT_DPR"));
        }
        if (view && qEnvironmentVariableIsSet("ZOLV_EXPECT_DPI")) {
            EXPECT_EQ(view->logicalDpiX(), qEnvironmentVariableIntValue("ZOLV_EXPECT_DPI"));
        }
        return view;
    }
};

} // namespace

// Every device pixel of the window shows the picture pixel under it, one picture pixel per
// logical pixel, unsmoothed, at the origin and scrolled.
TEST_F(ScaledImageView, OnePicturePixelPerLogicalPixelAtAnyScrollPosition)
{
    CZOLVView* view = OpenPicture(300, 200);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetDeviceTotalSize(), QSize(300, 200));
    view->GetParentFrame()->ResizeToClient(QSize(120, 80));
    ASSERT_TRUE(WaitFor([&] { return view->horizontalScrollBar()->maximum() > 0; }));
    EXPECT_EQ(view->horizontalScrollBar()->pageStep(), 150);
    EXPECT_EQ(view->verticalScrollBar()->singleStep(), 4);
    const qreal dpr = view->devicePixelRatio();
    for (const QPoint scroll : {QPoint(0, 0), QPoint(37, 21)}) {
        view->horizontalScrollBar()->setValue(scroll.x());
        view->verticalScrollBar()->setValue(scroll.y());
        ASSERT_EQ(view->GetDeviceScrollPosition(), scroll);
        view->viewport()->repaint();
        const QImage shown = OnScreen(view);
        ASSERT_EQ(shown.size(), view->viewport()->size() * dpr);
        int wrong = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                // At a fractional scale a device pixel straddling two picture pixels may show
                // either of them.
                const auto near = [dpr](int d) { return std::pair(int(std::floor(d / dpr)), int(std::ceil((d + 1) / dpr)) - 1); };
                const auto [c0, c1] = near(x);
                const auto [r0, r1] = near(y);
                bool ok = false;
                for (int r : {r0, r1})
                    for (int c : {c0, c1})
                        ok = ok || shown.pixel(x, y) == Grey(Where(r + scroll.y(), c + scroll.x()));
                wrong += !ok;
            }
        EXPECT_EQ(wrong, 0) << scroll.x() << "," << scroll.y();
    }
}

// A click reports the logical pixel of the window under the mouse, whatever the scale.
TEST_F(ScaledImageView, AClickReportsThePixelUnderTheMouse)
{
    CZOLVView* view = OpenPicture(300, 200);
    ASSERT_TRUE(view);
    for (const QPoint at : {QPoint(1, 2), QPoint(57, 33), QPoint(299, 199)}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(Main()->GetMessageText(), QString::asprintf("(%d,%d)", at.x(), at.y()));
    }
}

// Runs this file's tests again in a child on a screen of the given kind.
TEST(ImageViewScaling, TheViewBehavesOnOtherResolutionsAndScales)
{
    ZOLV_SKIP_IN_SCALED_CHILD();
    const ScreensFile screens(kBigScreen);
    ASSERT_TRUE(screens.Ok());
    const QString config = screens.Path();
    const struct {
        const char* name;
        QStringList env;
    } cases[] = {
        {"120 dpi", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=120", "ZOLV_EXPECT_DPI=120"}},
        {"192 dpi", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=192", "ZOLV_EXPECT_DPI=192"}},
        {"scale 2", {"QT_SCALE_FACTOR=2", "ZOLV_EXPECT_DPR=2"}},
        {"scale 1.5", {"QT_SCALE_FACTOR=1.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            ExpectChildPasses(config, c.env, QStringLiteral("ScaledImageView.*"), "[  PASSED  ] 2 tests."));
    }
}
