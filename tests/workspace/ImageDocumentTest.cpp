// Opening, restoring, saving and closing picture documents through the program's commands.
#include "PictureFixture.h"
#include "resource.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QScreen>
#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray Flat(int w, int h, int value)
{
    // Row and column are ignored, so a pixel read from any place tells which version of a file is
    // on show.
    return GreyBmp8(w, h, [value](int, int) { return std::uint8_t(value); });
}

// What the screen shows of a view: the window's backing store, not a drawing made for the test.
QImage OnScreen(CZOLVView* view)
{
    // The grab covers the whole top window, so the viewport's corner is mapped into it and its
    // area cut out. Widget coordinates serve as image pixels here, which holds at a device pixel
    // ratio of 1.
    QWidget* top = view->window();
    const QImage whole = top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = view->viewport()->mapTo(top, QPoint(0, 0));
    return whole.copy(QRect(at, view->viewport()->size()));
}

} // namespace

using ImageDocument = PictureFixture;

TEST_F(ImageDocument, OpensBitmapsOfEveryCommonKind)
{
    BmpFields v5;
    v5.headerSize = 124;
    v5.width = 3;
    v5.height = 2;
    v5.bpp = 24;
    // Three pixels take 9 bytes, padded to 12 a row, with the bottom row first and each pixel as
    // blue, green, red. The first three bytes are therefore the bottom-left pixel, qRgb(0x1e,
    // 0x14, 0x0a).
    v5.pixels = QByteArray("\x0a\x14\x1e\x28\x32\x3c\x46\x50\x5a\0\0\0"
                           "\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0", 24);
    BmpFields mono;
    mono.width = 3;
    mono.height = 2;
    mono.bpp = 1;
    mono.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    mono.pixels = QByteArray("\xa0\0\0\0\x40\0\0\0", 8); // bottom 1 0 1, top 0 1 0
    BmpFields rle;
    rle.width = 3;
    rle.height = 2;
    rle.compression = 1;
    // Runs of a count and a value: three pixels of 0x50 for the bottom row, 00 00 to end the line,
    // two of 0x90 for the top row, 00 01 to end the picture. The top-right pixel is never given,
    // so no case looks at it.
    rle.pixels = QByteArray("\x03\x50\x00\x00\x02\x90\x00\x01", 8);
    struct Case {
        const char* name;
        QByteArray bytes;
        QRgb topLeft, topMiddle, bottomLeft;
    };
    // Where takes the row first, while QImage::pixel takes x first: the top middle pixel is
    // Where(0, 1) and pixel(1, 0). The bottom-left sample shows a picture drawn upside down, and
    // the unequal channels of the 24-bit case show red and blue swapped.
    const Case cases[] = {
        {"8 bits", GreyBmp8(3, 2, Where), Grey(Where(0, 0)), Grey(Where(0, 1)), Grey(Where(1, 0))},
        {"24 bits, version 5 header", BuildBmp(v5), qRgb(3, 2, 1), qRgb(6, 5, 4), qRgb(0x1e, 0x14, 0x0a)},
        {"1 bit", BuildBmp(mono), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 255, 255)},
        {"RLE8", BuildBmp(rle), Grey(0x90), Grey(0x90), Grey(0x50)},
    };
    for (const Case& c : cases) {
        const QString path = Write(QStringLiteral("pic.bmp"), c.bytes);
        CZOLVDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr) << c.name;
        EXPECT_EQ(Messages().Count(), 0) << c.name;
        EXPECT_EQ(doc->GetTitle(), QStringLiteral("pic.bmp"));
        auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
        const QImage shown = Shown(view);
        ASSERT_GE(shown.width(), 3) << c.name;
        EXPECT_EQ(shown.pixel(0, 0), c.topLeft) << c.name;
        EXPECT_EQ(shown.pixel(1, 0), c.topMiddle) << c.name;
        EXPECT_EQ(shown.pixel(0, 1), c.bottomLeft) << c.name;
        // Every case writes the same pic.bmp, so the document is closed and pending events handled
        // before the next one replaces the file.
        doc->OnCloseDocument();
        QApplication::processEvents();
    }
}

TEST_F(ImageDocument, BrokenFilesGiveTheirMessageAndNoWindow)
{
    struct Case {
        const char* name;
        QString path;
        QString message;
    };
    // The second file is 3 bytes long, less than the 14 of a bitmap's file header. The third has
    // its header, but 40 x 40 pixels need 1600 bytes and the whole file is cut to 1500. Both end
    // in the same read error.
    const Case cases[] = {
        {"not a bitmap", Write("text.bmp", QByteArray("hola, esto no es una imagen")), "Archivo CDib invalido"},
        {"too short", Write("short.bmp", QByteArray("BM\x10")), "Error de lectura 1"},
        {"pixels cut", Write("cut.bmp", Flat(40, 40, 9).left(1500)), "Error de lectura 1"},
        {"missing", m_dir.filePath("nowhere.bmp"), "No se puede abrir el archivo " + m_dir.filePath("nowhere.bmp") + "."},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the count of one below belongs to this file alone.
        Messages().Clear();
        EXPECT_EQ(Open(c.path), nullptr) << c.name;
        ASSERT_EQ(Messages().Count(), 1) << c.name;
        EXPECT_EQ(Messages().Last().text, c.message) << c.name;
        EXPECT_EQ(Messages().Last().caption, QStringLiteral("ZOLV")) << c.name;
        EXPECT_TRUE(Frames().isEmpty()) << c.name;
        EXPECT_TRUE(Pictures()->GetDocuments().isEmpty()) << c.name;
    }
}

TEST_F(ImageDocument, RestoreIsEnabledOnlyWithAPath)
{
    // An empty path makes a new document with a numbered title and no picture, so there is no file
    // to restore from.
    auto* untitled = qobject_cast<CZOLVDoc*>(Pictures()->OpenDocumentFile(QString()));
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(untitled->GetTitle(), QStringLiteral("ZOLV1"));
    EXPECT_TRUE(untitled->m_dib.IsEmpty());
    EXPECT_FALSE(Main()->GetCommandState(ID_RESTORE_IMAGE).m_bEnabled);
    // The disabled state is enforced as well as shown: routing the command all the same returns
    // false.
    EXPECT_FALSE(Main()->RouteCommand(ID_RESTORE_IMAGE));

    ASSERT_NE(Open(Write("a.bmp", Flat(8, 8, 1))), nullptr);
    EXPECT_TRUE(Main()->GetCommandState(ID_RESTORE_IMAGE).m_bEnabled);
}

TEST_F(ImageDocument, RestoreShowsWhatTheFileHoldsNow)
{
    const QString path = Write("a.bmp", GreyBmp8(20, 10, Where));
    CZOLVDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<CZOLVView*>(doc->GetFirstView());

    // A recognition writes into the picture and repaints.
    std::fill(doc->m_dib.m_pBits, doc->m_dib.m_pBits + doc->m_dib.GetImageByteCount(), 255);
    // Writing through m_pBits goes past the document, so the views have to be told before the
    // white pixels can be seen.
    doc->UpdateAllViews(nullptr);
    EXPECT_EQ(Shown(view).pixel(5, 5), Grey(255));

    ASSERT_TRUE(Main()->RouteCommand(ID_RESTORE_IMAGE));
    // The buffer holds the bottom row first. Row 5 from the top of 10 is buffer row 9 - 5 = 4, and
    // with a stride of 20 its column 6 is byte 4 * 20 + 6 = 86.
    EXPECT_EQ(doc->m_dib.m_pBits[(doc->m_dib.m_nLastRow - 5) * doc->m_dib.m_nStride + 6], Where(5, 6));
    EXPECT_EQ(Shown(view).pixel(6, 5), Grey(Where(5, 6)));
    EXPECT_FALSE(doc->IsModified());

    // The file replaced on disk: its new content.
    Write("a.bmp", Flat(20, 10, 77));
    ASSERT_TRUE(Main()->RouteCommand(ID_RESTORE_IMAGE));
    EXPECT_EQ(Shown(view).pixel(6, 5), Grey(77));
    EXPECT_EQ(Messages().Count(), 0);

    // No longer a picture: its message, and the view shows nothing.
    Write("a.bmp", QByteArray(200, 'z'));
    // True means only that the command was handled; the failure shows in the message and in the
    // emptied picture.
    ASSERT_TRUE(Main()->RouteCommand(ID_RESTORE_IMAGE));
    ASSERT_EQ(Messages().Count(), 1);
    EXPECT_EQ(Messages().Last().text, QStringLiteral("Archivo CDib invalido"));
    EXPECT_TRUE(doc->m_dib.IsEmpty());
    EXPECT_NE(Shown(view).pixel(6, 5), Grey(77));
    EXPECT_EQ(Frames().size(), 1); // the window stays

    // Gone from disk: the framework's message, and the picture in memory stays.
    Write("a.bmp", Flat(20, 10, 99));
    // The bad file left the picture empty, so a good one is restored first: only then is there
    // something in memory that the missing file could wrongly clear.
    ASSERT_TRUE(Main()->RouteCommand(ID_RESTORE_IMAGE));
    ASSERT_TRUE(QFile::remove(path));
    // The message about the invalid file is still in the list and would spoil the count below.
    Messages().Clear();
    ASSERT_TRUE(Main()->RouteCommand(ID_RESTORE_IMAGE));
    ASSERT_EQ(Messages().Count(), 1);
    EXPECT_TRUE(Messages().Last().text.startsWith(QStringLiteral("No se puede abrir el archivo")));
    EXPECT_EQ(Shown(view).pixel(6, 5), Grey(99));
}

// "Restaurar imagen" repaints every window on the picture by itself: nothing else on screen
// changes that would make them draw again.
TEST_F(ImageDocument, RestoreRepaintsEveryWindowOfThePicture)
{
    CZOLVDoc* doc = Open(Write("a.bmp", Flat(30, 20, 40)));
    ASSERT_NE(doc, nullptr);
    // This command opens a second view on the same document, as the count below confirms.
    ASSERT_TRUE(Main()->RouteCommand(57648));
    QApplication::processEvents();
    ASSERT_EQ(doc->GetViews().size(), 2);
    auto* first = static_cast<CZOLVView*>(doc->GetViews().at(0));
    auto* second = static_cast<CZOLVView*>(doc->GetViews().at(1));
    // The views are read from the screen, where one window over the other would hide its pixels,
    // so they are set side by side with a gap of 10.
    first->GetParentFrame()->move(second->GetParentFrame()->frameGeometry().topRight() + QPoint(10, 0));
    // Both must have painted the old grey before the file changes. A first paint still pending
    // could otherwise draw the new picture and hide a missing repaint.
    for (CZOLVView* view : {first, second})
        ASSERT_TRUE(WaitFor([view] { return qGray(OnScreen(view).pixel(5, 5)) == 40; }));

    Write("a.bmp", Flat(30, 20, 170));
    ASSERT_TRUE(Main()->RouteCommand(ID_RESTORE_IMAGE));
    EXPECT_EQ(Messages().Count(), 0);
    // Nothing here asks for an update: the new grey can arrive only through the restore command,
    // and is waited for because painting comes later.
    for (CZOLVView* view : {first, second})
        EXPECT_TRUE(WaitFor([view] { return qGray(OnScreen(view).pixel(5, 5)) == 170; }))
            << view->GetParentFrame()->windowTitle().toStdString() << " still shows the picture before";
}

TEST_F(ImageDocument, SaveWritesThePictureAsItIsNow)
{
    const QString path = Write("a.bmp", GreyBmp8(5, 3, Where));
    CZOLVDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->m_dib.m_pBits[0] = 250; // bottom-left pixel, as a recognition would change it
    ASSERT_TRUE(Main()->RouteCommand(57603));
    EXPECT_EQ(Messages().Count(), 0);
    const QByteArray saved = ReadBytes(path);
    // Headers of 14 + 40 bytes and 256 palette entries of 4 put the pixels at 1078. Five pixels
    // are padded to 8 bytes a row, and three rows make 1078 + 24 = 1102.
    ASSERT_EQ(saved.size(), 1102);
    EXPECT_EQ(std::uint8_t(saved[1078]), 250);
    // The top row comes last in the file, after two rows of 8 bytes, so its column 4 is at 1078 +
    // 16 + 4 = 1098.
    EXPECT_EQ(std::uint8_t(saved[1078 + 2 * 8 + 4]), Where(0, 4));

    // "Guardar como": the new file, the document now named after it.
    m_nextPath = m_dir.filePath("copia.bmp");
    ASSERT_TRUE(Main()->RouteCommand(57604));
    ASSERT_FALSE(m_dialogs.isEmpty());
    EXPECT_TRUE(m_dialogs.last().save);
    // The picture has not changed since the first save, so both ways of saving must give the same
    // bytes.
    EXPECT_EQ(ReadBytes(m_nextPath), saved);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("copia.bmp"));
    EXPECT_EQ(doc->GetPathName(), m_nextPath);
}

TEST_F(ImageDocument, AFailedSaveLeavesTheOldFileWhole)
{
    const QByteArray original = GreyBmp8(60, 60, Where);
    const QString path = Write("a.bmp", original);
    CZOLVDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    doc->m_dib.m_pBits[0] = 1;

    // Files may not grow past 2000 bytes: the write of the 4 kB picture fails half-way.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it again
    // afterwards without privileges.
    small.rlim_cur = 2000;
    // Past this limit a write gets an error instead of ending the process, because SIGXFSZ is
    // ignored.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and judged only after the limit and the handler are back. An assertion
    // failing in between would leave the test early, with the limit still on for the tests that
    // follow.
    const bool routed = Main()->RouteCommand(57603);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(routed);
    ASSERT_EQ(Messages().Count(), 1);
    EXPECT_EQ(Messages().Last().text, QStringLiteral("Error de escritura"));
    // The limit stopped the new picture at 2000 bytes, so a save written straight over the old
    // file would have left it cut.
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"a.bmp"}); // no leftovers

    // A folder that does not exist.
    Messages().Clear();
    m_nextPath = m_dir.filePath("no/such/folder.bmp");
    ASSERT_TRUE(Main()->RouteCommand(57604));
    ASSERT_EQ(Messages().Count(), 1);
    EXPECT_EQ(Messages().Last().text, QStringLiteral("Error de escritura"));
    // The document takes its new name only once the file is written, so a failed "Guardar como"
    // leaves it on the old path.
    EXPECT_EQ(doc->GetPathName(), path);
}

TEST_F(ImageDocument, AnEmptyPictureIsNotSaved)
{
    auto* untitled = qobject_cast<CZOLVDoc*>(Pictures()->OpenDocumentFile(QString()));
    ASSERT_NE(untitled, nullptr);
    // A path stands ready for the dialog, so the missing file further down cannot be put down to
    // the lack of a name.
    m_nextPath = m_dir.filePath("vacia.bmp");
    ASSERT_TRUE(Main()->RouteCommand(57603));
    ASSERT_EQ(Messages().Count(), 1);
    EXPECT_EQ(Messages().Last().text, QStringLiteral("No hay ninguna imagen que guardar."));
    EXPECT_FALSE(QFile::exists(m_nextPath));
}

TEST_F(ImageDocument, ClosingAfterARecognitionAsksNothing)
{
    // A bright box on a dark ground: the run replaces the picture by the box's outline.
    CZOLVDoc* doc = Open(Write("a.bmp", GreyBmp8(40, 30, [](int r, int c) { return std::uint8_t(r > 10 && r < 20 && c > 10 && c < 30 ? 220 : 30); })));
    ASSERT_NE(doc, nullptr);
    auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
    auto pixels = [doc] {
        // Copies the 30 rows of 40 bytes, 1200 in all, since the run changes the picture itself.
        // The pointer is read at each call, so the second copy follows the document if its buffer
        // was replaced.
        return QByteArray(reinterpret_cast<const char*>(doc->m_dib.m_pBits), (doc->m_dib.m_nLastRow + 1) * doc->m_dib.m_nStride);
    };
    const QByteArray before = pixels();
    ASSERT_TRUE(Main()->RouteCommand(ID_RECOGNIZE));
    // The run goes on after the command returns, and m_pJob is null again once it is over. It
    // would also be null had no run started, which the comparison below rules out.
    ASSERT_TRUE(WaitFor([view] { return view->m_pJob == nullptr; }, 60000));
    ASSERT_NE(pixels(), before) << "the run changed the picture";
    // The pixels now differ from the file, yet closing must bring no question and leave neither
    // window nor document.
    ASSERT_TRUE(Main()->RouteCommand(57602));
    QApplication::processEvents();
    EXPECT_EQ(Messages().Count(), 0);
    EXPECT_TRUE(Frames().isEmpty());
    EXPECT_TRUE(Pictures()->GetDocuments().isEmpty());
}

// Pictures of other depths and layouts are shown as Qt's own reader sees the file, are refused
// by "Reconocer" without being touched, and "Guardar como" writes what that reader gives back
// unchanged.
TEST_F(ImageDocument, PicturesOfEveryKindShowAndSaveAsTheyAre)
{
    // Made-up pixels that are the same on each run, so a failure can be repeated. The bytes come
    // from bit 16 upwards because the low bits of such a generator repeat after a few steps.
    auto bytesOf = [](int n, std::uint32_t seed) {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            b[i] = char(seed >> 16);
        }
        return b;
    };
    auto picture = [&](int bpp, std::int32_t height, std::uint32_t compression, QByteArray pixels) {
        BmpFields f;
        // An odd width makes most layouts need padding: 7 pixels take 1 byte padded to 4 at 1 bit,
        // 7 to 8 at 8 bits, 14 to 16 at 16 bits and 21 to 24 at 24 bits. A reader that forgot it
        // would slant the picture.
        f.width = 7;
        f.height = height;
        f.bpp = bpp;
        f.compression = compression;
        f.pixels = pixels;
        // Green falls by one with each entry, so no two colours are equal and a wrong index shows.
        // Entry 7 is (259 % 256, 248, 77), that is (3, 248, 77).
        if (bpp <= 8)
            for (int i = 0; i < (1 << bpp); ++i)
                f.palette.append(qRgb(i * 37 % 256, 255 - i, i * 11 % 256));
        if (compression != 3)
            return BuildBmp(f);
        // Compression 3 puts three channel masks of 4 bytes after the 40-byte header. They fill
        // bytes 54 to 65, so the pixels begin at 66.
        f.dataOffset = 14 + 40 + 12;
        QByteArray bytes = BuildBmp(f);
        Put32(bytes, 54, 0xF800);
        Put32(bytes, 58, 0x07E0);
        Put32(bytes, 62, 0x001F);
        return bytes;
    };
    const int rows = 5;
    struct Case {
        const char* name;
        int bpp;
        QByteArray bytes;
    };
    // A negative height stores the top row first. In the RLE4 data, 07 12 is seven pixels
    // alternating 1 and 2, while 00 05 announces five given one by one, 3 4 5 6 7, whose three
    // bytes get a fourth to end on an even count; 02 89 then completes that row.
    const Case cases[] = {
        {"1 bit", 1, picture(1, rows, 0, bytesOf(4 * rows, 1))},
        {"4 bits", 4, picture(4, rows, 0, bytesOf(4 * rows, 2))},
        {"RLE4", 4, picture(4, rows, 2, QByteArray("\x07\x12\x00\x00\x00\x05\x34\x56\x70\x00\x02\x89\x00\x00"
                                               "\x07\xab\x00\x00\x07\xcd\x00\x00\x07\xef\x00\x01", 26))},
        {"8 bits, top-down", 8, picture(8, -rows, 0, bytesOf(8 * rows, 3))},
        {"16 bits", 16, picture(16, rows, 0, bytesOf(16 * rows, 4))},
        {"16 bits 5-6-5", 16, picture(16, rows, 3, bytesOf(16 * rows, 5))},
        {"24 bits, top-down", 24, picture(24, -rows, 0, bytesOf(24 * rows, 6))},
        {"32 bits", 32, picture(32, rows, 0, bytesOf(28 * rows, 7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage want;
        ASSERT_TRUE(want.loadFromData(c.bytes, "BMP"));
        want = want.convertToFormat(QImage::Format_RGB32);
        // Qt widens 5 and 6-bit channels by a shift alone (31 is 248), the program in full.
        const int tolerance = c.bpp == 16 ? 7 : 0;
        // The view's picture may be larger than the file's, so only the file's area is compared
        // and a smaller one counts as different. At 16 bits the widest gap expected is 255 - 248 =
        // 7, for a full 5-bit channel.
        auto differs = [&](const QImage& got) {
            if (got.width() < want.width() || got.height() < want.height())
                return true;
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x) {
                    const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
                    if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                            std::abs(qBlue(a) - qBlue(b))}) > tolerance)
                        return true;
                }
            return false;
        };

        CZOLVDoc* doc = Open(Write(QStringLiteral("pic.bmp"), c.bytes));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Messages().Count(), 0);
        auto* view = static_cast<CZOLVView*>(doc->GetFirstView());
        EXPECT_FALSE(differs(Shown(view)));

        // Pictures of 8 bits are what the recognition accepts; it would start a run and change the
        // pixels compared below.
        if (c.bpp != 8) {
            ASSERT_TRUE(Main()->RouteCommand(ID_RECOGNIZE));
            ASSERT_EQ(Messages().Count(), 1);
            EXPECT_EQ(Messages().Last().text, QStringLiteral("El formato del bitmap es %1 bpp. Debe ser de 8 bpp")
                .arg(c.bpp));
            Messages().Clear();
            // Lets any repaint the refused command caused take place, so the comparison would see
            // a picture it had touched.
            QApplication::processEvents();
            EXPECT_FALSE(differs(Shown(view)));
        }

        m_nextPath = m_dir.filePath(QStringLiteral("copia.bmp"));
        // The copy of the case before has the same name, and would pass for this one's if nothing
        // were written.
        QFile::remove(m_nextPath);
        ASSERT_TRUE(Main()->RouteCommand(57604));
        EXPECT_EQ(Messages().Count(), 0);
        QImage saved;
        ASSERT_TRUE(saved.load(m_nextPath, "BMP"));
        EXPECT_FALSE(differs(saved.convertToFormat(QImage::Format_RGB32)));
        // The comparison above lets a larger picture through, so the saved size is checked by
        // itself.
        EXPECT_EQ(saved.size(), want.size());

        // The document is now the file written: "Reconocer" names that file's depth, which for
        // masked pixels is the plain layout they were widened to.
        if (c.bpp != 8) {
            const QByteArray written = ReadBytes(m_nextPath);
            ASSERT_GE(written.size(), 30);
            // The depth is a 16-bit number at byte 28, low byte first: 18 00 reads as 24. The 30
            // bytes asked for above cover both.
            const int writtenBpp = std::uint8_t(written[28]) | (std::uint8_t(written[29]) << 8);
            ASSERT_TRUE(Main()->RouteCommand(ID_RECOGNIZE));
            ASSERT_EQ(Messages().Count(), 1);
            EXPECT_EQ(Messages().Last().text, QStringLiteral("El formato del bitmap es %1 bpp. Debe ser de 8 bpp")
                .arg(writtenBpp));
            Messages().Clear();
        }
        doc->OnCloseDocument();
        QApplication::processEvents();
    }
}
