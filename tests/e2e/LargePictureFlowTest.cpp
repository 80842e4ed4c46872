// Large and very long pictures through the program, as users meet them in their scans:
// opening, printing and recognising them.
#include "E2eSupport.h"

#include "app/CZOLVApp.h"
#include "detect/DetectorPrototypes.h"
#include "platform/CWinApp.h"
#include "resources/resource.h"
#include "support/BmpBuilder.h"
#include "support/SqueezedChild.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace e2e;

namespace {

class LargePictureFlow : public ProgramFlow {
protected:
    QPrinter* Printer() { return m_app.App()->GetPrinter(); }

    // The window scrolled to the far end shows the picture's last rows and columns there.
    static void ExpectShowsTheFarEnd(CZOLVView* view, const Grey& picture)
    {
        const QPoint at = view->GetScrollPosition();
        const QImage shown = view->viewport()->grab().toImage();
        const int w = std::min(shown.width(), picture.width - at.x());
        const int h = std::min(shown.height(), picture.height - at.y());
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        EXPECT_EQ(at.x() + w, picture.width) << "not scrolled to the last column";
        EXPECT_EQ(at.y() + h, picture.height) << "not scrolled to the last row";
        for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, h / 2)}) {
            EXPECT_EQ(qGray(shown.pixel(p)), picture.at(at.x() + p.x(), at.y() + p.y()))
                << "at " << p.x() << "," << p.y() << " of the window";
        }
    }

    // "Imprimir..." from the menu, the print dialog accepted as it comes.
    void PrintThroughTheDialog()
    {
        bool seen = false;
        WhenModal<QPrintDialog>([&](QPrintDialog* d) {
            seen = true;
            d->accept();
        });
        ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Imprimir...\tCtrl+I"));
        EXPECT_TRUE(seen);
    }

    QTemporaryDir m_dir;
};

// One picture object of a PDF file: its declared size and its data as stored.
struct PdfImage {
    int width = 0;
    int height = 0;
    QByteArray filter;
    QByteArray data;
};

QList<PdfImage> ImagesOf(const QByteArray& pdf)
{
    QList<PdfImage> images;
    static const QRegularExpression object(QStringLiteral("/Subtype /Image\\n"));
    static const QRegularExpression number(QStringLiteral("/(Width|Height) (\\d+)"));
    static const QRegularExpression filter(QStringLiteral("/Filter /(\\w+)"));
    const QString text = QString::fromLatin1(pdf);
    for (auto it = object.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const qsizetype begin = pdf.indexOf("stream\n", m.capturedEnd());
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (begin < 0 || end < 0)
            break;
        PdfImage image;
        const QString dict = text.mid(m.capturedEnd(), begin - m.capturedEnd());
        for (auto n = number.globalMatch(dict); n.hasNext();) {
            const auto f = n.next();
            (f.captured(1) == "Width" ? image.width : image.height) = f.captured(2).toInt();
        }
        image.filter = filter.match(dict).captured(1).toLatin1();
        image.data = pdf.mid(begin + 7, end - begin - 7);
        images.append(image);
    }
    return images;
}

// A picture taller or wider than a JPEG may be (65535 pixels) still prints: the page shows
// the part of it that falls on the page, and every picture object in the file holds data.
TEST_F(LargePictureFlow, AVeryLongPicturePrintsWhatFallsOnThePage)
{
    Printer()->setOutputFormat(QPrinter::PdfFormat);
    Printer()->setOutputFileName(m_dir.filePath("salida.pdf"));
    const QRect page = Printer()->pageLayout().paintRectPixels(Printer()->resolution());
    ASSERT_LT(page.height(), 70000);
    ASSERT_LT(page.width(), 70000);
    struct Case {
        const char* what;
        int width;
        int height;
    };
    for (const Case& c : {Case{"alta", 3, 70000}, Case{"ancha", 70000, 2}}) {
        const QString path = m_dir.filePath(QString::fromLatin1(c.what) + ".bmp");
        ASSERT_TRUE(WriteBytes(path, GreyBmp8(c.width, c.height, [](int r, int) { return std::uint8_t(r % 2 ? 200 : 30); })));
        CZOLVView* view = OpenPicture(path);
        ASSERT_TRUE(view) << c.what;
        QFile::remove(Printer()->outputFileName());
        ASSERT_NO_FATAL_FAILURE(PrintThroughTheDialog());
        EXPECT_EQ(m_app.Messages().Count(), 0) << c.what;

        const QList<PdfImage> images = ImagesOf(ReadBytes(Printer()->outputFileName()));
        ASSERT_FALSE(images.isEmpty()) << c.what;
        qint64 pixels = 0;
        for (const PdfImage& image : images) {
            ASSERT_FALSE(image.data.isEmpty()) << c.what << ": a picture object without data";
            if (image.filter == "DCTDecode") {
                const QImage decoded = QImage::fromData(image.data, "JPEG");
                ASSERT_FALSE(decoded.isNull()) << c.what;
                EXPECT_EQ(decoded.size(), QSize(image.width, image.height)) << c.what;
            }
            pixels += qint64(image.width) * image.height;
        }
        // One printer dot per picture pixel: what lies beyond the page is not on it.
        const qint64 onPage = qint64(std::min(c.width, page.width())) * std::min(c.height, page.height());
        EXPECT_EQ(pixels, onPage) << c.what;
        view->GetParentFrame()->close();
    }
}

// Large and long pictures recognised from the toolbar give, with either detector, the edge map
// the detector itself makes of the file's picture, and the window can still be scrolled to
// the far end while a run goes on.
TEST_F(LargePictureFlow, LargeAndLongPicturesGiveTheDetectorsOwnResult)
{
    // The choice belongs to the running program: it is given back however the test ends.
    const std::unique_ptr<int, void (*)(int*)> selected(new int(g_bCannySelected), [](int* was) {
        g_bCannySelected = *was;
        delete was;
    });
    struct Case {
        const char* what;
        int width;
        int height;
    };
    for (const Case& c : {Case{"cuadrada", 4096, 4096}, Case{"alta", 1, 100000}, Case{"ancha", 100000, 2}}) {
        const QString path = m_dir.filePath(QString::fromLatin1(c.what) + ".bmp");
        ASSERT_TRUE(WriteBytes(path, GreyBmp8(c.width, c.height, [](int r, int col) {
            return std::uint8_t((r / 37 + col / 53) % 2 ? 190 + (r * 7 + col * 3) % 11 : 40);
        })));
        CZOLVView* view = OpenPicture(path);
        ASSERT_TRUE(view) << c.what;
        const Grey picture = ReadGreyFile(path);
        for (const int canny : {0, 1}) {
            g_bCannySelected = canny;
            std::unique_ptr<CEdgeDetector> detector(CreateChosenDetector());
            const Grey expected = Detected(picture, *detector);
            ASSERT_EQ(expected.width, c.width) << c.what;
            ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE)) << c.what;
            view->ScrollToPosition(QPoint(c.width, c.height));
            ASSERT_NO_FATAL_FAILURE(ExpectShowsTheFarEnd(view, picture)) << c.what;
            ASSERT_TRUE(WaitFor([view] { return view->m_pJob == nullptr; }, 120000)) << c.what;
            EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), expected)) << c.what << " canny " << canny;
            ASSERT_TRUE(ChooseMenuItem(m_frame, "&Reconocimiento", "&Restaurar Imagen"));
            EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), picture)) << c.what;
        }
        EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
        view->GetParentFrame()->close();
    }
}

// The drawing copy of a large picture could not be made: the window still shows its part, and
// a print that cannot be made says why instead of passing an empty page off as the picture.
// Runs in a child (below).
TEST_F(LargePictureFlow, InAChildWithoutMemoryForTheDrawingCopyPrintingSaysSo)
{
    if (!qEnvironmentVariableIsSet("ZOLV_LOW_MEMORY_CHILD"))
        GTEST_SKIP() << "runs in a child of its own";
    Printer()->setOutputFormat(QPrinter::PdfFormat);
    Printer()->setOutputFileName(m_dir.filePath("salida.pdf"));
    // Larger than the allocator ever keeps for itself: its blocks come and go whole.
    const int n = 8192;
    const QString path = m_dir.filePath("grande.bmp");
    ASSERT_TRUE(WriteBytes(path, GreyBmp8(n, n, [](int r, int c) { return std::uint8_t((r / 64 + c / 64) % 2 ? 200 : 40); })));
    CZOLVView* view = OpenPicture(path);
    ASSERT_TRUE(view);
    view->viewport()->repaint();
    {
        // Restoring gives back the picture and its drawing copy and reads the picture again;
        // the new drawing copy then no longer fits.
        AddressSpaceLimit limit(VirtualKb() - 16 * 1024);
        ASSERT_TRUE(limit.Ok());
        ASSERT_TRUE(ChooseMenuItem(m_frame, "&Reconocimiento", "&Restaurar Imagen"));
        ASSERT_EQ(view->GetDocument()->m_dib.GetPixelSize(), QSize(n, n));
        // The window shows what it has room for all the same, made from the pixels on the spot.
        // On a denser screen the grab holds that many pixels to each of the window's.
        const QImage shown = view->viewport()->grab().toImage();
        const qreal dpr = shown.devicePixelRatio();
        auto greyAt = [&](int x, int y) { return qGray(shown.pixel(qRound(x * dpr), qRound(y * dpr))); };
        ASSERT_GT(shown.width(), 70 * dpr);
        ASSERT_GT(shown.height(), 10 * dpr);
        EXPECT_EQ(greyAt(10, 10), 40);
        EXPECT_EQ(greyAt(70, 10), 200);
        EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
        ASSERT_NO_FATAL_FAILURE(PrintThroughTheDialog());
        EXPECT_EQ(m_app.Messages().Texts().join('|').toStdString(), "No hay memoria suficiente para imprimir la imagen.");
    }
    // With memory back the same print holds the picture.
    m_app.Messages().Clear();
    QFile::remove(Printer()->outputFileName());
    ASSERT_NO_FATAL_FAILURE(PrintThroughTheDialog());
    EXPECT_EQ(m_app.Messages().Count(), 0);
    EXPECT_FALSE(ImagesOf(ReadBytes(Printer()->outputFileName())).isEmpty());
}

constexpr char kChild[] = "ZOLV_LOW_MEMORY_CHILD";
constexpr char kChildTest[] = "LargePictureFlow.InAChildWithoutMemoryForTheDrawingCopyPrintingSaysSo";

TEST(LargePictureLowMemory, PrintingAPictureThatCannotBeDrawnSaysSo)
{
    ZOLV_SKIP_UNLESS_SQUEEZING(kChild);
    ExpectSqueezedChildPasses(kChild, QString::fromLatin1(kChildTest));
}

// There the painter is scaled by the screen's density.
TEST(LargePictureLowMemory, OnADenseScreenTheWindowStillShowsThePicture)
{
    ZOLV_SKIP_UNLESS_SQUEEZING(kChild);
    ExpectSqueezedChildPasses(kChild, QString::fromLatin1(kChildTest), {QStringLiteral("QT_SCALE_FACTOR=2")});
}

} // namespace
