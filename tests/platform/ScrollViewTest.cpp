/*
 * Tests the scrolling view inside a real frame: how sizes are completed and converted to pixels,
 * and how the scroll position affects drawing, printing and the wheel. Each test builds a Harness,
 * opens a document, sets the scroll sizes and only then resizes the frame or scrolls. Layout
 * partly happens through queued events, so processEvents runs before scroll bars or pixels are
 * looked at. Drawing is judged by the black marker of TestView.
 */
#include "PlatformHarness.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {
// The cast holds because the harness template creates its views as TestView. The pointer is good
// only while the Harness and the document's frame live.
TestView* NewView(Harness& h)
{
    CDocument* doc = h.m_template->OpenDocumentFile(QString());
    return static_cast<TestView*>(doc->GetFirstView());
}
} // namespace

TEST(ScrollView, ZeroPageAndLineSizesTakeATenth)
{
    struct Case {
        QSize total, page, line, wantPage, wantLine;
    } cases[] = {
        {{40, 40}, {20, 20}, {0, 0}, {20, 20}, {2, 2}},
        {{1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{100, 300}, {0, 0}, {0, 0}, {10, 30}, {1, 3}},
        {{100, 300}, {50, 0}, {7, 0}, {50, 30}, {7, 3}},
    };
    Harness h;
    TestView* view = NewView(h);
    for (const Case& c : cases) {
        view->SetScrollSizes(MM_TEXT, c.total, c.page, c.line);
        EXPECT_EQ(view->GetTotalSize(), c.total);
        EXPECT_EQ(view->GetPageSize(), c.wantPage);
        EXPECT_EQ(view->GetLineSize(), c.wantLine);
    }
}

TEST(ScrollView, HundredthsOfAMillimetreFollowTheScreenResolution)
{
    Harness h;
    TestView* view = NewView(h);
    // 2540 hundredths of a millimetre are one inch.
    view->SetScrollSizes(MM_HIMETRIC, QSize(2540, 5080), QSize(1270, 2540), QSize(254, 254));
    EXPECT_EQ(view->GetDeviceTotalSize(), QSize(view->logicalDpiX(), 2 * view->logicalDpiY()));
    EXPECT_EQ(view->GetDevicePageSize(), QSize(view->logicalDpiX() / 2, view->logicalDpiY()));
    // The conversion affects only the device sizes; the logical total is handed back as it was
    // set.
    EXPECT_EQ(view->GetTotalSize(), QSize(2540, 5080));
    // A size that is no whole number of pixels goes to the nearest one, not the one below.
    view->SetScrollSizes(MM_HIMETRIC, QSize(100, 2539), QSize(2540, 2540), QSize(254, 254));
    EXPECT_EQ(view->GetDeviceTotalSize(), QSize(qRound(100.0 * view->logicalDpiX() / 2540),
                                                qRound(2539.0 * view->logicalDpiY() / 2540)));
    // At 96 dots per inch, 2539 is 95.96 pixels and must give 96; cutting off would give 95.
    EXPECT_EQ(view->GetDeviceTotalSize().height(), view->logicalDpiY());
}

TEST(ScrollView, FittingTheFrameShowsExactlyTheTotalSize)
{
    Harness h;
    TestView* view = NewView(h);
    // The same view first grows and then shrinks, so a size left over from the round before would
    // show.
    for (const QSize& size : {QSize(123, 77), QSize(420, 300), QSize(60, 40)}) {
        view->SetScrollSizes(MM_TEXT, size);
        view->ResizeParentToFit(false);
        QApplication::processEvents();
        EXPECT_EQ(view->viewport()->size(), size);
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    }
}

TEST(ScrollView, DrawingIsShiftedByTheScrollPosition)
{
    Harness h;
    TestView* view = NewView(h);
    view->SetScrollSizes(MM_TEXT, QSize(1000, 1000));
    // A frame much smaller than the total of 1000 leaves room to scroll by 30 and 20.
    view->GetParentFrame()->resize(300, 300);
    QApplication::processEvents();
    view->ScrollToPosition(QPoint(30, 20));
    EXPECT_EQ(view->GetScrollPosition(), QPoint(30, 20));
    const QImage shot = view->viewport()->grab().toImage();
    // The marker at logical (50, 50) shows at (20, 30) of the window.
    EXPECT_EQ(shot.pixelColor(21, 31), QColor(Qt::black));
    // The marker is 4 pixels wide and high, so this point would be black if the scroll shift were
    // missing.
    EXPECT_NE(shot.pixelColor(51, 51), QColor(Qt::black));
}

TEST(ScrollView, PrintingRunsTheHooksInOrderWithoutTheScrollShift)
{
    Harness h;
    TestView* view = NewView(h);
    view->SetScrollSizes(MM_TEXT, QSize(1000, 1000));
    view->GetParentFrame()->resize(300, 300);
    QApplication::processEvents();
    view->ScrollToPosition(QPoint(40, 40));
    // With the shift applied, this marker would land at (-40, -40), off the page, and the pixel
    // check at the end would fail.
    view->m_marker = QPoint(0, 0);
    QImage page(100, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    CPrintInfo info;
    info.SetMaxPage(2);
    Log().events.clear();
    {
        // The inner block ends the painter before the page's pixels are read.
        QPainter painter(&page);
        view->PrintPages(&painter, &info, nullptr);
    }
    EXPECT_EQ(Log().events, (QStringList{QStringLiteral("begin"), QStringLiteral("print 1"), QStringLiteral("print 2"),
                                         QStringLiteral("end")}));
    EXPECT_EQ(page.pixelColor(1, 1), QColor(Qt::black));
}

// A picture wider than its window but not taller scrolls across with the ordinary wheel, which
// would otherwise do nothing at all.
TEST(ScrollView, TheWheelScrollsAcrossWhenThereIsNothingToScrollDown)
{
    Harness h;
    TestView* view = NewView(h);
    view->SetScrollSizes(MM_TEXT, QSize(2000, 100));
    view->GetParentFrame()->resize(300, 300);
    QApplication::processEvents();
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0);
    ASSERT_EQ(view->verticalScrollBar()->maximum(), 0);
    const QPoint at = view->viewport()->rect().center();
    // One notch of an ordinary wheel, turned down: 120 units of vertical angle and no pixel delta.
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_GT(view->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}
