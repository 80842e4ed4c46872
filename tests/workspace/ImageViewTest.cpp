// The picture's window: placement, fit, scroll sizes, scrolling, second windows and printing.
#include "PictureFixture.h"
#include "resource.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

using ImageView = PictureFixture;

// The expected numbers follow one rule for each side: a page is half the picture and a line a
// fiftieth, in whole pixels, and a result of 0 is replaced by a tenth, of the picture for the page
// and of the page for the line. For 500 x 120 that gives pages of 250 and 60 and lines of 10 and
// 2, with no replacement needed.
TEST_F(ImageView, ScrollSizesFollowThePicture)
{
    struct Case {
        int w, h;
        QSize page, line;
    };
    const Case cases[] = {
        {40, 30, {20, 15}, {2, 1}},        // 40 / 50 is 0: a tenth of the page
        {1, 1, {0, 0}, {0, 0}},            // page 0 is a tenth of 1, line a tenth of 0
        {500, 120, {250, 60}, {10, 2}},
        {7, 260, {3, 130}, {0, 5}},        // page 3, line 7 / 50 = 0 then 3 / 10 = 0
    };
    // The cases share one file name, so each document is closed and its events run before the next
    // picture is written and opened under that name.
    for (const Case& c : cases) {
        CZOLVDoc* doc = Open(Write("s.bmp", GreyBmp8(c.w, c.h, Where)));
        ASSERT_NE(doc, nullptr) << c.w;
        auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
        EXPECT_EQ(view->GetMapMode(), MM_TEXT);
        EXPECT_EQ(view->GetTotalSize(), QSize(c.w, c.h));
        EXPECT_EQ(view->GetPageSize(), c.page) << c.w << "x" << c.h;
        EXPECT_EQ(view->GetLineSize(), c.line) << c.w << "x" << c.h;
        doc->OnCloseDocument();
        QApplication::processEvents();
    }
}

// Set at the first update only: neither a restored picture of another size nor a recognition
// result changes them. An empty picture scrolls nothing.
TEST_F(ImageView, ScrollSizesAreSetOnceAtTheFirstUpdate)
{
    const QString path = Write("s.bmp", GreyBmp8(40, 30, Where));
    CZOLVDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
    // The file changes on disk under the open document, and the restore command reads it again.
    // Sizes taken anew from 100 x 80 would give a page of 50 x 40, so the 20 x 15 expected below
    // can only come from the first update.
    Write("s.bmp", GreyBmp8(100, 80, [](int, int) { return std::uint8_t(66); }));
    ASSERT_TRUE(Main()->RouteCommand(ID_RESTORE_IMAGE));
    ASSERT_EQ(doc->m_dib.GetPixelSize(), QSize(100, 80));
    EXPECT_EQ(view->GetTotalSize(), QSize(40, 30));
    EXPECT_EQ(view->GetPageSize(), QSize(20, 15));
    EXPECT_EQ(view->GetLineSize(), QSize(2, 1));
    EXPECT_EQ(Shown(view).pixel(5, 5), Grey(66)) << "the new picture is shown all the same";

    // An empty name gives a document without a picture, and the size rules then yield 0
    // everywhere.
    auto* untitled = qobject_cast<CZOLVDoc*>(Pictures()->OpenDocumentFile(QString()));
    ASSERT_NE(untitled, nullptr);
    auto* empty = static_cast<CZOLVView*>(untitled->GetFirstView());
    EXPECT_EQ(empty->GetTotalSize(), QSize(0, 0));
    EXPECT_EQ(empty->GetPageSize(), QSize(0, 0));
    EXPECT_EQ(empty->GetLineSize(), QSize(0, 0));
    EXPECT_EQ(empty->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(empty->verticalScrollBar()->maximum(), 0);
}

TEST_F(ImageView, WindowOpensAtTheTopLeftFittedToThePicture)
{
    // A window elsewhere first, so the placement is not the area's own choice.
    ASSERT_NE(Pictures()->OpenDocumentFile(QString()), nullptr);
    Frames().first()->move(50, 40);

    CZOLVDoc* doc = Open(Write("pic.bmp", GreyBmp8(150, 90, Where)));
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
    CMDIChildWnd* frame = view->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("pic.bmp"));
    // The viewport, not the frame, has the size of the picture, so borders and title bar come on
    // top of it and neither scroll bar has anywhere to go.
    EXPECT_EQ(view->viewport()->size(), QSize(150, 90));
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    const QImage shown = Shown(view);
    // The four corners would show a picture that is shifted or cut, and the inner point one that
    // is flipped or stretched. QPoint is x then y while Where takes row then column, hence the
    // swapped arguments.
    for (const QPoint p : {QPoint(0, 0), QPoint(149, 0), QPoint(0, 89), QPoint(149, 89), QPoint(70, 33)})
        EXPECT_EQ(shown.pixel(p), Grey(Where(p.y(), p.x()))) << p.x() << "," << p.y();
}

TEST_F(ImageView, NewWindowOnTheSameDocument)
{
    CZOLVDoc* doc = Open(Write("Img.bmp", GreyBmp8(120, 70, Where)));
    ASSERT_NE(doc, nullptr);
    // With the first window moved away, the second one's place at the origin is told apart from
    // the place of the first.
    Frames().first()->move(30, 30);
    ASSERT_TRUE(Main()->RouteCommand(57648));
    QApplication::processEvents();
    ASSERT_EQ(doc->GetViews().size(), 2);
    auto* second = static_cast<CZOLVView*>(doc->GetViews().at(1));
    EXPECT_EQ(second->GetParentFrame()->pos(), QPoint(0, 0));
    EXPECT_EQ(second->viewport()->size(), QSize(120, 70));
    EXPECT_EQ(doc->GetViews().at(0)->GetParentFrame()->windowTitle(), QStringLiteral("Img.bmp:1"));
    EXPECT_EQ(second->GetParentFrame()->windowTitle(), QStringLiteral("Img.bmp:2"));
    // Column 10 of row 20 holds 20 * 7 + 10 * 3 = 170, which differs from the 200 written further
    // down, so the later checks cannot pass on the old picture.
    EXPECT_EQ(Shown(second).pixel(10, 20), Grey(Where(20, 10)));

    // Both windows show what happens to the picture.
    doc->m_dib.m_pBits[(doc->m_dib.m_nLastRow - 20) * doc->m_dib.m_nStride + 10] = 200;
    // The byte just written is found by counting rows back from m_nLastRow, because the rows are
    // stored bottom first: row 20 from the top lies 20 strides before the top row. Both views read
    // the same m_dib, so one write must show in both windows.
    doc->UpdateAllViews(nullptr);
    EXPECT_EQ(Shown(second).pixel(10, 20), Grey(200));
    EXPECT_EQ(Shown(static_cast<CZOLVView*>(doc->GetViews().at(0))).pixel(10, 20), Grey(200));
}

TEST_F(ImageView, ScrollingShowsTheRestOfThePicture)
{
    CZOLVDoc* doc = Open(Write("big.bmp", GreyBmp8(300, 200, Where)));
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
    view->GetParentFrame()->ResizeToClient(QSize(120, 80));
    // The bars get their range only once the smaller window has been laid out, so the steps wait
    // for it. On a bar whose maximum is still 0 they would move nothing.
    ASSERT_TRUE(WaitFor([&] { return view->horizontalScrollBar()->maximum() > 0; }));
    // Scrolled by the bars' own steps: a page, then a line.
    QTest::keyClick(view, Qt::Key_PageDown);
    view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    const QPoint scroll = view->GetDeviceScrollPosition();
    EXPECT_EQ(scroll, QPoint(6, 100)); // line 300 / 50, page 200 / 2
    // The view's pixel (0, 0) now shows column 6 of row 100, which is (700 + 18) % 251 = 216. The
    // last point is taken from the drawing's own size, because the bars take part of the window.
    const QImage shown = Shown(view);
    for (const QPoint p : {QPoint(0, 0), QPoint(50, 30), QPoint(shown.width() - 1, shown.height() - 1)})
        EXPECT_EQ(shown.pixel(p), Grey(Where(p.y() + scroll.y(), p.x() + scroll.x()))) << p.x() << "," << p.y();
}

// The mouse wheel scrolls along the one scroll bar there is: down and right on a wide picture,
// down on a tall one, and down only when both bars are there.
TEST_F(ImageView, TheWheelScrollsAlongTheScrollBarThereIs)
{
    struct Case {
        const char* what;
        QSize picture;
        bool across; // the wheel moves the horizontal bar
    };
    // A side of 40 fits in the window and needs no bar, while a side of 3000 does. The third case
    // has both bars, which decides the choice between them.
    const Case cases[] = {
        {"wide", QSize(3000, 40), true},
        {"tall", QSize(40, 3000), false},
        {"wide and tall", QSize(3000, 3000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZOLVDoc* doc = Open(Write("rueda.bmp", GreyBmp8(c.picture.width(), c.picture.height(), Where)));
        ASSERT_NE(doc, nullptr);
        auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
        QApplication::processEvents();
        QScrollBar* moved = c.across ? view->horizontalScrollBar() : view->verticalScrollBar();
        QScrollBar* still = c.across ? view->verticalScrollBar() : view->horizontalScrollBar();
        // A bar with no range would stay at 0 whatever the wheel did, and the comparison would say
        // nothing about the choice of bar.
        ASSERT_GT(moved->maximum(), 0);
        ASSERT_TRUE(view->isVisible());
        const QPointF at(5, 5);
        // An angle of 120 is one notch of an ordinary wheel, negative towards the user. The pixel
        // delta is left null so that the angle alone decides the distance.
        QWheelEvent down(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &down);
        // Three lines of 3000 / 50 pixels a turn of the wheel, as the desktop sets it.
        const int step = std::min(QApplication::wheelScrollLines() * 60, moved->pageStep());
        // With the desktop at 3 lines a notch, the step is 3 * 60 = 180, below the page of 1500
        // that caps it. The top left pixel is then (180 * 3) % 251 = 38 on the wide picture and
        // (180 * 7) % 251 = 5 on the others.
        EXPECT_EQ(moved->value(), step);
        EXPECT_EQ(still->value(), 0);
        EXPECT_EQ(Shown(view).pixel(0, 0), c.across ? Grey(Where(0, step)) : Grey(Where(step, 0)));
        QWheelEvent up(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &up);
        EXPECT_EQ(moved->value(), 0);
        doc->OnCloseDocument();
        QApplication::processEvents();
    }
}

TEST_F(ImageView, PrintsOneDotPerPixelAtTheTopLeft)
{
    CZOLVDoc* doc = Open(Write("print.bmp", GreyBmp8(300, 40, Where)));
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
    view->ScrollToPosition(QPoint(100, 10)); // the page does not follow the screen

    // The page is larger than the picture both ways, which leaves white around it to check.
    // Painting on an image makes each printer dot a pixel that can be read back.
    QImage page(600, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    CPrintInfo info;
    view->PrintPages(&painter, &info, nullptr);
    painter.end();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(page.pixel(x, y), Grey(Where(y, x))) << x << "," << y;
    // These are the first dots to the right of the picture and below it. A drawing enlarged by
    // even one dot would cover them, and Where never gives 255, so white cannot be picture.
    EXPECT_EQ(page.pixel(300, 0), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(0, 40), qRgb(255, 255, 255));
    EXPECT_EQ(info.m_nMaxPage, 1);
}

namespace {
// The drawing of the page that shows the picture, out of a PDF file the printer wrote.
QByteArray PageDrawing(const QByteArray& bytes)
{
    QByteArray drawing;
    // The search also stops at the tail of each "endstream", but the bytes from there do not
    // unpack and give an empty text, which is passed over. The last such stop finds no further
    // "endstream" and ends the loop.
    for (qsizetype at = bytes.indexOf("stream\n"); at >= 0; at = bytes.indexOf("stream\n", at + 1)) {
        const qsizetype end = bytes.indexOf("endstream", at);
        if (end < 0)
            break;
        QByteArray packed = bytes.mid(at + 7, end - at - 7);
        // qUncompress expects the unpacked size in four bytes, highest first, ahead of the data,
        // and a PDF stream has none. A generous guess is put there: 1000 packed bytes give 54096,
        // or 00 00 D3 50. Prepending the lowest byte first leaves the highest in front.
        const quint32 room = quint32(packed.size()) * 50 + 4096;
        packed.prepend(char(room & 0xFF)).prepend(char((room >> 8) & 0xFF)).prepend(char((room >> 16) & 0xFF))
            .prepend(char(room >> 24));
        const QByteArray text = qUncompress(packed);
        // "Do" is the PDF operator that paints an image, so the fonts and other streams are left
        // out. If several streams have it, the last one is returned; if none has, the result is
        // empty, and the callers assert against that.
        if (text.contains(" Do"))
            drawing = text;
    }
    return drawing;
}
} // namespace

// The program's printer, as the user first gets it, works in its own dots, not in screen
// pixels: the picture comes out as small as its pixels are on paper (1200 dots an inch for
// a PDF file, 72 / 1200 = 0.06 points a dot).
TEST_F(ImageView, ThePrinterAsItComesPrintsInItsOwnDots)
{
    CZOLVDoc* doc = Open(Write("print.bmp", GreyBmp8(300, 40, Where)));
    ASSERT_NE(doc, nullptr);
    QPrinter* printer = m_app.App()->GetPrinter();
    if (printer->outputFormat() != QPrinter::PdfFormat)
        GTEST_SKIP() << "a real printer is installed here";
    const QString pdf = m_dir.filePath("tal-cual.pdf");
    // Only the file name is set. The resolution stays as the program leaves it, since that is what
    // this test measures.
    printer->setOutputFileName(pdf);
    ASSERT_TRUE(Main()->RouteCommand(ID_FILE_PRINT_DIRECT));
    const QByteArray drawing = PageDrawing(ReadBytes(pdf));
    ASSERT_FALSE(drawing.isEmpty());
    // The second factor is negative because PDF counts upwards from the foot of the page and the
    // painter downwards from the top. At 0.06 points a dot the picture is 18 points wide and 2.4
    // high.
    EXPECT_TRUE(drawing.contains("0.060000000 0 0 -0.060000000")) << drawing.constData();
    EXPECT_TRUE(drawing.contains("300 0 0 -40 0 40 cm")) << drawing.constData();
}

TEST_F(ImageView, PrintingToAFileGivesOnePageWithThePicture)
{
    CZOLVDoc* doc = Open(Write("print.bmp", GreyBmp8(300, 40, Where)));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Main()->GetCommandState(ID_FILE_PRINT).m_bEnabled);
    EXPECT_TRUE(Main()->GetCommandState(ID_FILE_PRINT_PREVIEW).m_bEnabled);
    QPrinter* printer = m_app.App()->GetPrinter();
    const QString pdf = m_dir.filePath("out.pdf");
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setResolution(300);
    ASSERT_TRUE(Main()->RouteCommand(ID_FILE_PRINT_DIRECT));
    const QByteArray bytes = ReadBytes(pdf);
    ASSERT_FALSE(bytes.isEmpty());
    // The character after "/Page" keeps the "/Type /Pages" node, which lists the pages, out of the
    // count.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    EXPECT_TRUE(bytes.contains("/Width 300")) << "the picture goes out whole";
    EXPECT_TRUE(bytes.contains("/Height 40"));
    // The page's drawing: dots of 72 / 300 points, and the picture drawn 300 x 40 dots.
    const QByteArray drawing = PageDrawing(bytes);
    ASSERT_FALSE(drawing.isEmpty());
    // At this resolution the same 300 dots come to 300 * 0.24 = 72 points, one inch.
    EXPECT_TRUE(drawing.contains("0.240000000 0 0 -0.240000000")) << drawing.constData();
    EXPECT_TRUE(drawing.contains("300 0 0 -40 0 40 cm")) << drawing.constData();
}

TEST_F(ImageView, PreviewShowsTheSamePage)
{
    CZOLVDoc* doc = Open(Write("print.bmp", GreyBmp8(30, 20, Where)));
    ASSERT_NE(doc, nullptr);
    bool seen = false;
    QString title;
    int pages = -1;
    // The preview is modal, so the command below does not return until the dialog closes. The
    // timer is therefore set first and fires inside the dialog's own event loop, while the
    // captured locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        seen = preview != nullptr;
        if (preview) {
            title = preview->windowTitle();
            if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
                pages = widget->pageCount();
            // Closing the dialog here lets the command return; otherwise the test would wait for
            // ever.
            preview->reject();
        }
    });
    ASSERT_TRUE(Main()->RouteCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(seen);
    EXPECT_EQ(title, QStringLiteral("Presentación preliminar"));
    EXPECT_EQ(pages, 1);
}

TEST_F(ImageView, APictureLargerThanTheAreaIsScrolledInsideIt)
{
    CZOLVDoc* doc = Open(Write("huge.bmp", GreyBmp8(2600, 1900, Where)));
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
    CMDIChildWnd* frame = view->GetParentFrame();
    const QRect area = Area()->viewport()->rect();
    // The test means nothing on an area wide enough for the whole picture, so it stops there.
    ASSERT_LT(area.width(), 2600);
    EXPECT_TRUE(area.contains(frame->geometry())) << frame->geometry().width() << "x" << frame->geometry().height();
    EXPECT_EQ(view->GetTotalSize(), QSize(2600, 1900));
    // The far corner is reachable with the view's own bars.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    const QImage shown = Shown(view);
    // Scroll position plus visible size reaches exactly the picture's size, so no blank strip
    // follows the last row or column.
    EXPECT_EQ(view->GetDeviceScrollPosition() + QPoint(shown.width(), shown.height()), QPoint(2600, 1900));
    EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), Grey(Where(1899, 2599)));
}

// A picture larger than the area on one side only gets the one scroll bar it needs: the window
// makes room for that bar across the other side, which still shows the whole picture.
TEST_F(ImageView, APictureLargerThanTheAreaOnOneSideOnlyScrollsAlongThatSide)
{
    const QSize area = Area()->viewport()->size();
    struct Case {
        const char* what;
        QSize picture;
        bool wide;
    };
    // The sizes are taken from the area so that they hold on any screen. An area of 900 x 600
    // gives pictures of 2700 x 200 and 300 x 1800.
    const Case cases[] = {
        {"wide and short", QSize(3 * area.width(), area.height() / 3), true},
        {"narrow and tall", QSize(area.width() / 3, 3 * area.height()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZOLVDoc* doc = Open(Write("lado.bmp", GreyBmp8(c.picture.width(), c.picture.height(), Where)));
        ASSERT_NE(doc, nullptr);
        auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
        CMDIChildWnd* frame = view->GetParentFrame();
        QApplication::processEvents();
        EXPECT_TRUE(Area()->viewport()->rect().contains(frame->geometry()));
        QScrollBar* along = c.wide ? view->horizontalScrollBar() : view->verticalScrollBar();
        QScrollBar* across = c.wide ? view->verticalScrollBar() : view->horizontalScrollBar();
        EXPECT_GT(along->maximum(), 0);
        EXPECT_EQ(across->maximum(), 0);
        EXPECT_FALSE(across->isVisible());
        // If the bar took its room from the picture's short side, that side would no longer fit
        // and would need a bar of its own.
        if (c.wide) {
            EXPECT_EQ(view->viewport()->height(), c.picture.height()) << "every row in sight";
        } else {
            EXPECT_EQ(view->viewport()->width(), c.picture.width()) << "every column in sight";
        }
        doc->OnCloseDocument();
        QApplication::processEvents();
    }
}

// Far along a very wide or very tall picture of another depth, scrolled to its end, the window
// shows what Qt's own reader makes of the file there.
TEST_F(ImageView, TheFarEndOfVeryLongPicturesShowsAsQtReadsIt)
{
    struct Case {
        const char* what;
        int bpp;
        QSize picture; // negative height: top-down
    };
    const Case cases[] = {
        {"wide, 24 bits, top-down", 24, QSize(70001, -3)},
        {"tall, 4 bits", 4, QSize(3, 70001)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpFields f;
        f.width = c.picture.width();
        f.height = c.picture.height();
        f.bpp = c.bpp;
        if (c.bpp == 4)
            for (int i = 0; i < 16; ++i)
                f.palette.append(qRgb(i * 16, 255 - i * 16, i * 5));
        // Rows in a BMP file are padded to four bytes: 70001 pixels of 24 bits take 210003 bytes
        // and are stored in 210004, and 3 pixels of 4 bits take 4.
        const int rowBytes = (c.bpp * f.width + 31) / 32 * 4;
        f.pixels = QByteArray(rowBytes * std::abs(f.height), '\0');
        // The fixed seed gives the same noise on each run. Noise has no regular pattern, so a row
        // or column read from the wrong place shows up as wrong pixels.
        std::uint32_t seed = 9;
        for (char& b : f.pixels) {
            seed = seed * 1103515245u + 12345u;
            b = char(seed >> 16);
        }
        const QByteArray bytes = BuildBmp(f);
        QImage want;
        ASSERT_TRUE(want.loadFromData(bytes, "BMP"));
        want = want.convertToFormat(QImage::Format_RGB32);

        CZOLVDoc* doc = Open(Write("largo.bmp", bytes));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Messages().Count(), 0);
        auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
        QApplication::processEvents();
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        const QPoint scroll = view->GetDeviceScrollPosition();
        const QImage shown = Shown(view);
        // The window can be wider than a picture of 3 columns, so only the part that both images
        // have is compared.
        const QSize seen = shown.size().boundedTo(want.size());
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(scroll + QPoint(seen.width(), seen.height()), QPoint(want.width(), want.height()));
        int wrong = 0;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x)
                wrong += shown.pixel(x, y) != want.pixel(x + scroll.x(), y + scroll.y());
        EXPECT_EQ(wrong, 0);
        doc->OnCloseDocument();
        QApplication::processEvents();
    }
}
