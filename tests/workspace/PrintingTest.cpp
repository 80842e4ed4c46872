// Printing a picture as a user does it: the print dialog, printing to a PDF file, the preview
// and its own print button, the printer set-up, and the figure editor that does not print.
#include "PictureFixture.h"
#include "platform/MessageBoxPresenter.h"
#include "resource.h"
#include "support/SqueezedChild.h"
#include "support/WaitFor.h"
#include "workspace/CRecognitionJob.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace {

// Files of this process may not grow past the limit while it lives: a write beyond it fails as
// on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*m_handler)(int);
    rlimit m_previous{};
};

class Printing : public PictureFixture {
protected:
    void SetUp() override
    {
        PictureFixture::SetUp();
        AfxLoadQtSpanish();
        Printer()->setOutputFormat(QPrinter::PdfFormat);
        Printer()->setOutputFileName(m_dir.filePath("salida.pdf"));
    }
    QPrinter* Printer() { return m_app.App()->GetPrinter(); }
    QString Pdf() { return Printer()->outputFileName(); }

    // Runs answer on the modal dialog the next command opens, then the command.
    template <typename Dialog>
    bool WithDialog(unsigned command, const std::function<void(Dialog*)>& answer)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            seen = dialog != nullptr;
            if (dialog)
                answer(dialog);
            else if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        });
        Main()->RouteCommand(command);
        return seen;
    }

    static int PageCount(const QByteArray& pdf)
    {
        return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "));
    }
    // The first page's size in points, from its media box.
    static QSizeF PageSize(const QByteArray& pdf)
    {
        const auto m = QRegularExpression(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)"))
                           .match(QString::fromLatin1(pdf));
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }
};

TEST_F(Printing, CtrlPOpensThePrintDialogAndCancellingItPrintsNothing)
{
    CZOLVDoc* doc = Open(Write("print.bmp", GreyBmp8(300, 40, Where)));
    ASSERT_NE(doc, nullptr);
    QString title;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        seen = dialog != nullptr;
        if (dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        }
    });
    QTest::keyClick(doc->GetFirstView()->viewport(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(seen);
    EXPECT_EQ(title, QStringLiteral("Imprimir"));
    EXPECT_FALSE(QFile::exists(Pdf()));
    EXPECT_EQ(Messages().Count(), 0);
}

TEST_F(Printing, ThePrintDialogPrintsOnePageNamedAfterTheDocument)
{
    CZOLVDoc* doc = Open(Write("print.bmp", GreyBmp8(300, 40, Where)));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(WithDialog<QPrintDialog>(ID_FILE_PRINT, [](QPrintDialog* d) { d->accept(); }));
    const QByteArray bytes = ReadBytes(Pdf());
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(PageCount(bytes), 1);
    EXPECT_TRUE(bytes.contains("/Width 300"));
    EXPECT_TRUE(bytes.contains("/Height 40"));
    EXPECT_EQ(Messages().Count(), 0);
    // The job carries the document's title, which a PDF file keeps as its own (UTF-16).
    QByteArray title("/Title (\xFE\xFF");
    for (const char ch : QByteArray("print.bmp"))
        title.append('\0').append(ch);
    EXPECT_TRUE(bytes.contains(title.append(')')));
}

// A picture and a PDF file named freely: the page goes to the file, and the job is named
// after the picture exactly.
TEST_F(Printing, APictureAndAPdfFileNamedFreelyPrintUnderTheirNames)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromUtf8("carpeta ñ %1 & ü")));
    const QString name = QString::fromUtf8("Ñandú (a) \\ %1 %2 & <b> 🙂.bmp");
    CZOLVDoc* doc = Open(Write(QString::fromUtf8("carpeta ñ %1 & ü/") + name, GreyBmp8(30, 20, Where)));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), name);
    Printer()->setOutputFileName(m_dir.filePath(QString::fromUtf8("carpeta ñ %1 & ü/salida ü %1.pdf")));
    EXPECT_TRUE(WithDialog<QPrintDialog>(ID_FILE_PRINT, [](QPrintDialog* d) { d->accept(); }));
    EXPECT_EQ(Messages().Count(), 0) << Messages().Texts().join(u'|').toStdString();
    EXPECT_EQ(PageCount(ReadBytes(Pdf())), 1);
    EXPECT_EQ(Printer()->docName(), name);
}

// A printer that cannot be opened (here a PDF file in a folder that does not exist) is told,
// whichever way the print was asked for; before, the preview's own print button closed the
// preview as if the page had gone out.
TEST_F(Printing, AFileThatCannotBeWrittenIsReportedWhicheverWayItIsPrinted)
{
    CZOLVDoc* doc = Open(Write("print.bmp", GreyBmp8(30, 20, Where)));
    ASSERT_NE(doc, nullptr);
    const QString bad = m_dir.filePath("no-existe/salida.pdf");
    const QString expected = QStringLiteral("No se puede imprimir: no se puede escribir el archivo %1.")
                                 .arg(QDir::toNativeSeparators(bad));
    struct Case {
        const char* what;
        std::function<void()> print;
    };
    const Case cases[] = {
        {"directo", [&] { Main()->RouteCommand(ID_FILE_PRINT_DIRECT); }},
        {"dialogo", [&] { WithDialog<QPrintDialog>(ID_FILE_PRINT, [](QPrintDialog* d) { d->accept(); }); }},
        {"presentacion",
         [&] {
             WithDialog<QPrintPreviewDialog>(ID_FILE_PRINT_PREVIEW, [](QPrintPreviewDialog* preview) {
                 QTimer::singleShot(0, [] {
                     if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()))
                         d->accept();
                 });
                 for (QAction* a : preview->findChildren<QAction*>())
                     if (a->text() == QStringLiteral("Imprimir")) {
                         a->trigger();
                         break;
                     }
                 if (preview->isVisible())
                     preview->reject();
             });
         }},
    };
    for (const Case& c : cases) {
        Messages().Clear();
        Printer()->setOutputFileName(bad);
        c.print();
        EXPECT_EQ(Messages().Texts(), QStringList{expected}) << c.what;
        EXPECT_FALSE(QFile::exists(bad)) << c.what;
    }
    // A file that opens but cannot be written whole, as on a full disk: the same message, not
    // a file cut short passed off as the page printed.
    CZOLVDoc* noisy = Open(Write("ruido.bmp", GreyBmp8(200, 200, [](int r, int c) {
        return std::uint8_t((r * 2654435761u + c * 40503u) >> 7);
    })));
    ASSERT_NE(noisy, nullptr);
    const QString cut = m_dir.filePath("cortado.pdf");
    Printer()->setPageOrientation(QPageLayout::Landscape);
    const int dpi = Printer()->resolution();
    for (const Case& c : cases) {
        QFile::remove(cut);
        Messages().Clear();
        Printer()->setOutputFileName(cut);
        {
            const FileSizeLimit limit(8000);
            c.print();
        }
        EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("No se puede imprimir: no se puede escribir el archivo %1.")
                                                      .arg(QDir::toNativeSeparators(cut))})
            << c.what;
    }
    // A file that can be written: the preview's print button prints the one page, silently,
    // with the printer set up as before the failures (the printer's writer did not stay broken).
    Messages().Clear();
    Printer()->setOutputFileName(m_dir.filePath("salida.pdf"));
    cases[2].print();
    EXPECT_EQ(PageCount(ReadBytes(Pdf())), 1);
    EXPECT_EQ(Messages().Count(), 0);
    EXPECT_EQ(Printer()->resolution(), dpi);
    const QSizeF page = PageSize(ReadBytes(Pdf()));
    EXPECT_GT(page.width(), page.height()) << "still landscape";
    for (const Case& c : {cases[0], cases[1]}) {
        QFile::remove(Pdf());
        c.print();
        EXPECT_EQ(PageCount(ReadBytes(Pdf())), 1) << c.what;
        EXPECT_TRUE(ReadBytes(Pdf()).trimmed().endsWith("%%EOF")) << c.what;
    }
    EXPECT_EQ(Messages().Count(), 0);
}

// What the printer set-up chooses is what the next print uses, directly or through the dialog.
TEST_F(Printing, ThePrinterSetUpReachesThePrint)
{
    CZOLVDoc* doc = Open(Write("print.bmp", GreyBmp8(300, 40, Where)));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(WithDialog<QPageSetupDialog>(ID_FILE_PRINT_SETUP, [](QPageSetupDialog* d) {
        for (QRadioButton* b : d->findChildren<QRadioButton*>())
            if (b->text() == QStringLiteral("Apaisado"))
                b->click();
        d->accept();
    }));
    for (const bool dialog : {false, true}) {
        QFile::remove(Pdf());
        if (dialog)
            ASSERT_TRUE(WithDialog<QPrintDialog>(ID_FILE_PRINT, [](QPrintDialog* d) { d->accept(); }));
        else
            Main()->RouteCommand(ID_FILE_PRINT_DIRECT);
        const QSizeF page = PageSize(ReadBytes(Pdf()));
        ASSERT_TRUE(page.isValid()) << dialog;
        EXPECT_GT(page.width(), page.height()) << "landscape, dialog " << dialog;
        EXPECT_EQ(PageCount(ReadBytes(Pdf())), 1);
    }
}

// Whatever the picture's kind, printing gives one page and no message.
TEST_F(Printing, PicturesOfEveryKindPrintOnOnePage)
{
    BmpFields shortTable;
    shortTable.width = 5;
    shortTable.height = 3;
    shortTable.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)}; // 2 entries for 8 bits
    shortTable.colorsUsed = 2;
    BmpFields fourBit;
    fourBit.width = 9;
    fourBit.height = 4;
    fourBit.bpp = 4;
    BmpFields rgb;
    rgb.width = 7;
    rgb.height = 6;
    rgb.bpp = 24;
    struct Case {
        const char* what;
        QByteArray bytes;
        QSize size;
    };
    const int pageWidth = Printer()->pageLayout().paintRectPixels(Printer()->resolution()).width();
    ASSERT_LT(pageWidth, 12000);
    const Case cases[] = {
        {"1x1", GreyBmp8(1, 1, Where), {1, 1}},
        // What lies beyond the page is left out of the file.
        {"larger than the page", GreyBmp8(12000, 30, Where), {std::min(12000, pageWidth), 30}},
        {"short table", BuildBmp(shortTable), {5, 3}},
        {"4 bpp", BuildBmp(fourBit), {9, 4}},
        {"24 bpp", BuildBmp(rgb), {7, 6}},
    };
    for (const Case& c : cases) {
        CZOLVDoc* doc = Open(Write("k.bmp", c.bytes));
        ASSERT_NE(doc, nullptr) << c.what;
        QFile::remove(Pdf());
        Main()->RouteCommand(ID_FILE_PRINT_DIRECT);
        const QByteArray bytes = ReadBytes(Pdf());
        EXPECT_EQ(PageCount(bytes), 1) << c.what;
        EXPECT_TRUE(bytes.contains(QStringLiteral("/Width %1").arg(c.size.width()).toLatin1())) << c.what;
        EXPECT_EQ(Messages().Count(), 0) << c.what;
        doc->OnCloseDocument();
        QApplication::processEvents();
    }
    // An empty picture gives an empty page.
    auto* untitled = qobject_cast<CZOLVDoc*>(Pictures()->OpenDocumentFile(QString()));
    ASSERT_NE(untitled, nullptr);
    QFile::remove(Pdf());
    Main()->RouteCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(PageCount(ReadBytes(Pdf())), 1);
    EXPECT_EQ(Messages().Count(), 0);
}

// Printing goes on during a run and prints the picture as it stands; after the run, the outlines.
TEST_F(Printing, DuringARunThePictureAndAfterItTheOutlines)
{
    g_bShowProgress = true;
    const int n = 2048;
    CZOLVDoc* doc = Open(Write("grande.bmp", GreyBmp8(n, n, [](int r, int c) { return std::uint8_t((r * 31 + c * 17) % 251); })));
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
    ASSERT_TRUE(Main()->RouteCommand(ID_RECOGNIZE));
    ASSERT_NE(view->m_pJob, nullptr);
    Main()->RouteCommand(ID_FILE_PRINT_DIRECT);
    const QByteArray bytes = ReadBytes(Pdf());
    EXPECT_EQ(PageCount(bytes), 1);
    EXPECT_TRUE(bytes.contains("/Width 2048"));
    EXPECT_EQ(Messages().Count(), 0);
    QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([view] { return view->m_pJob == nullptr; }, 60000));

    CZOLVDoc* small = Open(Write("chico.bmp", GreyBmp8(40, 30, [](int r, int c) { return std::uint8_t(r > 10 && r < 20 && c > 10 && c < 30 ? 220 : 30); })));
    ASSERT_NE(small, nullptr);
    auto* smallView = static_cast<CZOLVView*>(small->GetFirstView());
    ASSERT_TRUE(Main()->RouteCommand(ID_RECOGNIZE));
    ASSERT_TRUE(WaitFor([smallView] { return smallView->m_pJob == nullptr; }, 60000));
    QImage page(100, 100, QImage::Format_RGB32);
    page.fill(qRgb(1, 2, 3));
    QPainter painter(&page);
    CPrintInfo info;
    smallView->PrintPages(&painter, &info, nullptr);
    painter.end();
    int black = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb p = page.pixel(x, y);
            ASSERT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
            black += p == qRgb(0, 0, 0);
        }
    EXPECT_GT(black, 0) << "the outline of the bright box";
    EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }));
}

// No memory for the printing copy of the picture: the user is told, and the job is given up
// before its page, so that no blank page comes out of the printer, the file or the preview.
// With memory back the same print holds the picture. Runs in a child (below).
TEST_F(Printing, InAChildWithoutMemoryForThePrintingCopyNoPageGoesOut)
{
    if (!qEnvironmentVariableIsSet("ZOLV_PRINT_SQUEEZE_CHILD"))
        GTEST_SKIP() << "runs in a child of its own";
    const int n = 8192;
    CZOLVDoc* doc = Open(Write("grande.bmp", GreyBmp8(n, n, Where)));
    ASSERT_NE(doc, nullptr);
    const QString noMemory = QStringLiteral("No hay memoria suficiente para imprimir la imagen.");
    int previewPages = -1;
    {
        // The window's drawing copy goes, and a new one no longer fits; nor does the page's part.
        doc->m_dib.BitsChanged();
        AddressSpaceLimit squeeze(VirtualKb() + 48 * 1024);
        ASSERT_TRUE(squeeze.Ok());
        Main()->RouteCommand(ID_FILE_PRINT_DIRECT);
        EXPECT_EQ(Messages().Texts(), QStringList{noMemory}) << "direct";
        EXPECT_TRUE(!QFile::exists(Pdf()) || PageCount(ReadBytes(Pdf())) == 0) << "direct";

        Messages().Clear();
        EXPECT_TRUE(WithDialog<QPrintDialog>(ID_FILE_PRINT, [](QPrintDialog* d) { d->accept(); }));
        EXPECT_EQ(Messages().Texts(), QStringList{noMemory}) << "dialog";
        EXPECT_TRUE(!QFile::exists(Pdf()) || PageCount(ReadBytes(Pdf())) == 0) << "dialog";

        Messages().Clear();
        EXPECT_TRUE(WithDialog<QPrintPreviewDialog>(ID_FILE_PRINT_PREVIEW, [&](QPrintPreviewDialog* preview) {
            if (auto* pages = preview->findChild<QPrintPreviewWidget*>())
                previewPages = pages->pageCount();
            preview->reject();
        }));
        EXPECT_FALSE(Messages().Texts().isEmpty()) << "preview";
        for (const QString& text : Messages().Texts())
            EXPECT_EQ(text, noMemory) << "preview";
    }
    EXPECT_EQ(previewPages, 0);
    EXPECT_TRUE(!QFile::exists(Pdf()) || PageCount(ReadBytes(Pdf())) == 0);

    Messages().Clear();
    Main()->RouteCommand(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(Messages().Count(), 0);
    const QByteArray bytes = ReadBytes(Pdf());
    EXPECT_EQ(PageCount(bytes), 1);
    EXPECT_TRUE(bytes.contains("/Width 8192"));
}

TEST(PrintingLowMemory, NoPageGoesOutWhenThePrintingCopyDoesNotFit)
{
    ZOLV_SKIP_UNLESS_SQUEEZING("ZOLV_PRINT_SQUEEZE_CHILD");
    ExpectSqueezedChildPasses("ZOLV_PRINT_SQUEEZE_CHILD",
        QStringLiteral("Printing.InAChildWithoutMemoryForThePrintingCopyNoPageGoesOut"));
}

// The figure editor does not print: its print items and Ctrl+P do nothing at all.
TEST_F(Printing, TheFigureEditorHasNoPrinting)
{
    CZOLVDoc* doc = Open(Write("print.bmp", GreyBmp8(30, 20, Where)));
    ASSERT_NE(doc, nullptr);
    CDocument* figure = m_app.App()->GetDocTemplates().at(1)->OpenDocumentFile(QString());
    ASSERT_NE(figure, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(Main()->GetActiveDocument(), figure);
    for (unsigned id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_DIRECT})
        EXPECT_FALSE(Main()->GetCommandState(id).m_bEnabled) << id;
    EXPECT_TRUE(Main()->GetCommandState(ID_FILE_PRINT_SETUP).m_bEnabled);
    bool dialog = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            dialog = true;
            w->close();
        }
    });
    QTest::keyClick(figure->GetFirstView()->viewport(), Qt::Key_P, Qt::ControlModifier);
    Main()->RouteCommand(ID_FILE_PRINT_PREVIEW);
    QApplication::processEvents();
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(QFile::exists(Pdf()));
    EXPECT_EQ(Messages().Count(), 0);
}

} // namespace
