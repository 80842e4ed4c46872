// One user's afternoon in one running program, then the program started again: pictures of two
// kinds of colour table, marks, the options, recognitions with a kept progress window, the shape
// popup near the screen's edge, saving, restoring and printing, a new group and image renamed
// (one name holding "[*]"), its figure edited, saved and reopened, a second window on a
// picture, and after a restart the tree, the window placements and the figure as they were left.
#include "E2eSupport.h"

#include "app/CZOLVApp.h"
#include "detect/CCanny.h"
#include "detect/CDetectorDlg.h"
#include "detect/CShen.h"
#include "detect/DetectorPrototypes.h"
#include "figure/CBezierDoc.h"
#include "figure/CBezierView.h"
#include "resources/resource.h"
#include "support/BmpBuilder.h"
#include "ui_DetectorDlg.h"
#include "workspace/CShapeInfoDlg.h"
#include "workspace/CZOLVDoc.h"

#include <QComboBox>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>

using namespace e2e;

namespace {

// Adds to LabelFlow what these tests need: commands on the active window, the stored curves of an
// image, a look at the real screen, and a folder for the files they write.
class AfternoonFlow : public LabelFlow {
protected:
    void SetUp() override
    {
        // The detector options are globals that outlive a test. They are reset before the program
        // starts, so it begins with known ones, and again in TearDown, so that Canny does not stay
        // chosen for the next test.
        ResetDetectorOptions();
        // Set before LabelFlow::SetUp, so the value is already in place while that runs.
        m_nRunsEndMs = 30000;
        LabelFlow::SetUp();
    }
    void TearDown() override
    {
        LabelFlow::TearDown();
        ResetDetectorOptions();
    }

    // The title the desktop shows for the main window (the changed mark worked out).
    QString ShownMainTitle() const { return m_frame->windowHandle() ? m_frame->windowHandle()->title() : QString(); }

    bool CloseActive()
    {
        // The QPointer becomes null when the window is destroyed, and that is what the wait looks
        // for. The result is false when no window is active, when the menu item cannot be chosen,
        // or when the window is still there after five seconds.
        QPointer<CMDIChildWnd> child = m_frame->MDIGetActive();
        if (!child || !ChooseMenuItem(m_frame, "&Archivo", "&Cerrar"))
            return false;
        return WaitFor([&] { return child.isNull(); }, 5000);
    }

    // Menu and toolbar commands go to the active view, so the tests call this before commanding
    // another window. An ASSERT leaves only this function, which is why the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    void Activate(CView* view)
    {
        m_frame->GetMdiArea()->setActiveSubWindow(view->GetParentFrame());
        ASSERT_EQ(m_frame->GetActiveView(), view);
    }

    // A row holds three points as x and y pairs, and the rows come in curve order, so row c has
    // the figure's points 3c, 3c+1 and 3c+2. The name should belong to one image only, as the
    // inner query is used as a single value.
    QList<QVariantList> StoredCurves(const QString& name)
    {
        return m_dict.Rows("SELECT X1, Y1, X2, Y2, X3, Y3 FROM Curvas WHERE nro_imagen = "
                           "(SELECT nro_imagen FROM Imagen WHERE nombre = ?) ORDER BY nro_curva",
                           {name});
    }

    // A copy, so what was read stays comparable after the figure is edited or its window closed.
    static std::vector<QPoint> Points(CBezierView* view)
    {
        const CBezier& b = view->GetDocument()->m_bezier;
        return std::vector<QPoint>(b.m_pPoints, b.m_pPoints + b.m_nPoints);
    }

    // What the screen holds where the view's viewport is, as the last repaints left it.
    QImage OnScreen(QWidget* viewport) const
    {
        // Pending repaints are carried out first. The pixels are then taken from the screen and
        // not from a fresh rendering of the widget, which would paint over the very remains being
        // looked for. The fixed format makes two such pictures comparable pixel by pixel.
        QApplication::processEvents();
        const QPoint at = viewport->mapTo(m_frame, QPoint(0, 0));
        return m_frame->screen()
            ->grabWindow(m_frame->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // The screen after the repaints of a drag is what a repaint of the whole figure shows.
    ::testing::AssertionResult LeftNothingBehind(CBezierView* view) const
    {
        // The order matters: the screen is read before the full repaint, because the repaint wipes
        // out anything a drag left behind.
        const QImage after = OnScreen(view->viewport());
        view->viewport()->repaint();
        const QImage whole = OnScreen(view->viewport());
        if (after.isNull() || after.size() != whole.size())
            return ::testing::AssertionFailure() << "no picture of the screen";
        // Two blank pictures would be equal too, so at least 20 dark pixels are required before
        // the comparison means anything.
        int dark = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                dark += qGray(whole.pixel(x, y)) < 128 ? 1 : 0;
        if (dark < 20)
            return ::testing::AssertionFailure() << "the figure is not on the screen";
        // The first pixel that differs ends the search and is named, which tells where the remains
        // lie.
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != whole.pixel(x, y))
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs from a whole repaint";
        return ::testing::AssertionSuccess();
    }

    // Empty when no message appeared. Comparing it with "" makes a failure print what was said,
    // which a bare count would not.
    QString Said() { return m_app.Messages().Texts().join('|'); }

    // Holds the pictures and the PDF the test writes; the folder is deleted together with the
    // fixture.
    QTemporaryDir m_dir;
};

// Each step starts from the state the one before it left, so the steps cannot be reordered freely.
// ASSERT stands where the following steps could not go on, EXPECT where they can.
TEST_F(AfternoonFlow, AnAfternoonOfWorkAndTheNextStart)
{
    // Read before any document is open, so it is the bare program title. The main titles expected
    // below are built from it: " - name" for a normal window, " - [name]" for a maximised one.
    const QString base = m_frame->windowTitle();
    ASSERT_FALSE(base.isEmpty());
    // The window system may apply a new geometry later, hence the wait. The same rectangle is set
    // again before the restart and must come back after it.
    const QRect mainPlace(40, 30, 720, 520);
    m_frame->setGeometry(mainPlace);
    ASSERT_TRUE(WaitFor([&] { return m_frame->geometry() == mainPlace; }, 2000));

    // A sample picture, then a picture whose table holds only the sixteen greys it uses.
    const Grey img1 = ReadGreyFile(Sample("Img1.bmp"));
    CZOLVView* sample = OpenPicture(Sample("Img1.bmp"));
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->GetParentFrame()->windowTitle(), "Img1.bmp");
    EXPECT_EQ(ShownMainTitle(), base + " - Img1.bmp");
    EXPECT_TRUE(SamePicture(PictureOf(sample->GetDocument()->m_dib), img1));

    const QString shortPath = m_dir.filePath("corta.bmp");
    // Rows 16 to 49 and columns 21 to 69 hold the value 2, everything around them 13, which makes
    // a dark block on a light ground.
    ASSERT_TRUE(WriteBytes(shortPath, SixteenGreyBmp8(90, 70, [](int r, int c) { return std::uint8_t(r > 15 && r < 50 && c > 20 && c < 70 ? 2 : 13); })));
    CZOLVView* shortTable = OpenPicture(shortPath);
    ASSERT_TRUE(shortTable);
    EXPECT_EQ(ShownMainTitle(), base + " - corta.bmp");
    QApplication::processEvents();
    const QImage shownShort = shortTable->viewport()->grab().toImage();
    // The pixel values are places in the colour table, where entry n is the grey n * 17. The
    // ground must show as 221 and the block as 34, not as the greys 13 and 2.
    EXPECT_EQ(shownShort.pixel(5, 5), qRgb(13 * 17, 13 * 17, 13 * 17));
    EXPECT_EQ(shownShort.pixel(40, 30), qRgb(2 * 17, 2 * 17, 2 * 17));

    // A group and an image marked.
    ASSERT_TRUE(MarkInTree(m_tree, "Cubiertos"));
    ASSERT_TRUE(MarkInTree(m_tree, "Cuadrado"));
    EXPECT_EQ(CImageBar::GetItemImage(FindTreeItem(m_tree, "Cubiertos")), CImageBar::ICON_GROUP_MARKED);
    EXPECT_EQ(CImageBar::GetItemImage(FindTreeItem(m_tree, "Cuadrado")), CImageBar::ICON_IMAGE_MARKED);
    // Walks the marked images in the order the bar gives them; a null item ends the walk. Marking
    // a group brings in its images: the three of Cubiertos and Cuadrado make the four expected.
    QStringList marked;
    for (QTreeWidgetItem* i = m_frame->GetImageBar()->GetFirstMarkedImage(); i;
         i = m_frame->GetImageBar()->GetNextMarkedImage(i))
        marked << m_frame->GetImageBar()->GetItemName(i);
    ASSERT_EQ(marked.size(), 4);
    // The text a report starts with, a heading and then one indented line for each name. It is
    // built from the walk above so that the order agrees too.
    QString searching = "Buscando:\n";
    for (const QString& name : marked)
        searching += "  " + name + "\n";

    // The options: Canny chosen.
    ASSERT_NO_FATAL_FAILURE(Activate(sample));
    ASSERT_TRUE(ChooseCannyInTheOptions());
    EXPECT_EQ(g_bCannySelected, 1);

    // Recognised with the progress window kept: "Mantener" clicked, then Enter on the button
    // the click left focused, twice: each press toggles it, none cancels the run.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    // The window pointer is kept to tell later whether the same window is still there or another
    // took its place.
    QDialog* progress = sample->m_progressDlg.GetWindow();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->windowTitle(), "Img1.bmp");
    EXPECT_EQ(sample->m_progressDlg.ReportText(), searching);
    QPushButton* keep = sample->m_progressDlg.KeepButton();
    // Keyboard focus needs an active window; without this the focus widget used for the key
    // presses below could be another one or none.
    progress->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return progress->isActiveWindow(); }, 2000));
    QTest::mouseClick(keep, Qt::LeftButton);
    // The button's text names what the next press will do, so "Cerrar auto." means that the window
    // is being kept now. Three presses, one click and two Enters, leave it kept.
    EXPECT_EQ(keep->text(), "Cerrar auto.");
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == keep; }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(keep->text(), "Mantener");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(keep->text(), "Cerrar auto.");
    // In a dialog Enter may also trigger a default button, so both the cancel request and the
    // running job are checked.
    EXPECT_FALSE(sample->m_progressDlg.m_bCancelRequested) << "Enter on the focused button does not cancel";
    EXPECT_TRUE(sample->m_pJob) << "the run goes on";
    // The job pointer goes back to null when the run is over; the report and the picture are read
    // only after that.
    ASSERT_TRUE(WaitFor([&] { return sample->m_pJob == nullptr; }, 30000));
    ASSERT_EQ(sample->m_progressDlg.GetWindow(), progress);
    EXPECT_TRUE(progress->isVisible());
    QStringList report = sample->m_progressDlg.ReportText().split('\n');
    EXPECT_EQ(report.value(marked.size() + 1), "Detector de contorno Canny") << report.join('|').toStdString();
    EXPECT_TRUE(report.contains("Detección de contorno finalizada")) << report.join('|').toStdString();
    // The outlines expected are worked out here from the original picture by a CCanny as its
    // constructor leaves it, so the program's run must come to the same result as one with those
    // settings.
    CCanny canny;
    const Grey outlines = Detected(img1, canny);
    EXPECT_TRUE(SamePicture(PictureOf(sample->GetDocument()->m_dib), outlines));

    // Again: the same window, cleared, still kept.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    // The second run needs the original picture back; detecting on the outlines would give
    // something else.
    EXPECT_TRUE(SamePicture(PictureOf(sample->GetDocument()->m_dib), img1));
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    EXPECT_EQ(sample->m_progressDlg.GetWindow(), progress) << "the kept window is used again";
    EXPECT_EQ(sample->m_progressDlg.ReportText(), searching) << "and starts empty";
    EXPECT_EQ(keep->text(), "Cerrar auto.");
    ASSERT_TRUE(WaitFor([&] { return sample->m_pJob == nullptr; }, 30000));
    EXPECT_EQ(sample->m_progressDlg.GetWindow(), progress);
    // One heading only: the text of the first run was not left above that of the second.
    EXPECT_EQ(sample->m_progressDlg.ReportText().count("Buscando:"), 1);
    EXPECT_TRUE(SamePicture(PictureOf(sample->GetDocument()->m_dib), outlines));

    // The square clicked in the middle of the screen, then with the window moved so that the
    // click falls near the screen's bottom-right corner.
    ASSERT_NO_FATAL_FAILURE(Activate(sample));
    // The figures agree with a square of 3 cm a side: 3 * 3 = 9 cm2 and 4 * 3 = 12 cm.
    const QString squareInfo = QString::fromUtf8("Nombre: Cuadrado\nÁrea: 9.00 cm2\nPerimetro: 12.00 cm");
    QTest::mouseClick(sample->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(sample->m_pShapeInfo);
    EXPECT_EQ(sample->m_pShapeInfo->Text(), squareInfo);
    // With room enough the popup's corner lies exactly where the mouse was clicked. That is the
    // placement that cannot hold near the screen's edge.
    EXPECT_EQ(sample->m_pShapeInfo->pos(), sample->viewport()->mapToGlobal(QPoint(50, 50)));
    QScreen* screen = m_frame->screen();
    ASSERT_TRUE(screen);
    const QRect room = screen->availableGeometry();
    // Four pixels in from the corner of the usable screen, so a popup opened right at the click
    // would run off it to the right and below.
    const QPoint corner = room.bottomRight() - QPoint(4, 4);
    // The frame is moved by the distance between the wanted corner and the place where the
    // viewport's point (50, 50) lies now. The same click then lands on the corner.
    m_frame->move(m_frame->pos() + corner - sample->viewport()->mapToGlobal(QPoint(50, 50)));
    ASSERT_TRUE(WaitFor([&] { return sample->viewport()->mapToGlobal(QPoint(50, 50)) == corner; }, 2000));
    QTest::mouseClick(sample->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_TRUE(sample->m_pShapeInfo);
    EXPECT_EQ(sample->m_pShapeInfo->Text(), squareInfo);
    EXPECT_TRUE(room.contains(sample->m_pShapeInfo->frameGeometry()))
        << "the popup lies on the screen: " << sample->m_pShapeInfo->frameGeometry().x() << ","
        << sample->m_pShapeInfo->frameGeometry().y();
    // Back in place, as the clicks and window positions that follow count on it.
    m_frame->setGeometry(mainPlace);
    ASSERT_TRUE(WaitFor([&] { return m_frame->geometry() == mainPlace; }, 2000));
    // Only Cuadrado and the images of Cubiertos were marked. This click must also close the popup
    // of the square, since the pointer is expected to be null.
    QTest::mouseClick(sample->viewport(), Qt::LeftButton, {}, QPoint(250, 100));
    EXPECT_EQ(sample->m_pShapeInfo, nullptr) << "the triangle was not searched for";
    EXPECT_EQ(Said(), "");

    // Saved as another file: the window takes its name; restoring reads the outlines back.
    const QString savedPath = m_dir.filePath("contornos.bmp");
    {
        // The answer has to be ready before the menu item opens the dialog, and it lives only in
        // this block. One request means that the user was asked for a file once.
        FileDialogAnswer answer(savedPath);
        ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "Guardar c&omo..."));
        EXPECT_EQ(answer.Requests().size(), 1);
    }
    EXPECT_EQ(sample->GetParentFrame()->windowTitle(), "contornos.bmp");
    EXPECT_EQ(ShownMainTitle(), base + " - contornos.bmp");
    EXPECT_TRUE(SamePicture(ReadGreyFile(savedPath), outlines));
    // The document now belongs to contornos.bmp, so restoring reads that file and not Img1.bmp:
    // the outlines come back, not the original picture.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    EXPECT_TRUE(SamePicture(PictureOf(sample->GetDocument()->m_dib), outlines));

    // Printed to a PDF file.
    QPrinter* printer = m_app.App()->GetPrinter();
    ASSERT_TRUE(printer);
    // Format and file name are set on the program's own printer before the dialog opens, so
    // accepting the dialog unchanged is enough to print to the file.
    printer->setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath("salida.pdf");
    printer->setOutputFileName(pdf);
    bool printSeen = false;
    // Armed before the menu item is chosen, because a modal dialog keeps that call from returning
    // until it is closed. The flag proves that the dialog really appeared.
    WhenModal<QPrintDialog>([&](QPrintDialog* d) {
        printSeen = true;
        d->accept();
    });
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Imprimir...\tCtrl+I"));
    EXPECT_TRUE(printSeen);
    const QByteArray printed = ReadBytes(pdf);
    EXPECT_TRUE(printed.startsWith("%PDF")) << "a PDF file is written";
    EXPECT_TRUE(printed.contains("/Subtype /Image")) << "holding the picture";
    EXPECT_EQ(Said(), "");

    // The short table's picture recognised too: outlines on white.
    ASSERT_NO_FATAL_FAILURE(Activate(shortTable));
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    EXPECT_EQ(shortTable->m_progressDlg.ReportText(), searching);
    ASSERT_TRUE(WaitFor([&] { return shortTable->m_pJob == nullptr; }, 30000));
    // Keeping the progress window is a choice made for one view: the sample's stayed open, while
    // this one must be gone when its run ends.
    EXPECT_EQ(shortTable->m_progressDlg.GetWindow(), nullptr) << "this window's progress was not kept";
    // The document's picture and what the viewport paints are checked apart. This picture came
    // with a table of sixteen greys, and a wrong table would show only in the painting.
    EXPECT_TRUE(IsEdgeMap(PictureOf(shortTable->GetDocument()->m_dib)));
    EXPECT_TRUE(ShowsPicture(shortTable, PictureOf(shortTable->GetDocument()->m_dib), 20)) << "black on white";

    // A new group and an image in it, both renamed; the image's name holds "[*]".
    BarButton(ID_NEW_GROUP);
    ASSERT_NO_FATAL_FAILURE(TypeLabel("Tarde"));
    ASSERT_NO_FATAL_FAILURE(Select("Tarde"));
    BarButton(ID_ADD_IMAGE);
    // The cast gives null when the active view is not a figure, so the ASSERT also covers a figure
    // that did not open or did not become active.
    auto* figure = qobject_cast<CBezierView*>(m_frame->GetActiveView());
    ASSERT_TRUE(figure) << "adding an image opens its figure";
    ASSERT_NO_FATAL_FAILURE(TypeLabel("Llave"));
    const QString group = "Grupo [*] de la tarde";
    // Qt takes "[*]" in a window title as the place of the changed mark, and a title must double
    // it to show it as text. A name holding it would lose those characters if it were passed on as
    // it is.
    const QString image = "Llave [*]";
    m_frame->GetImageBar()->EditLabel(FindTreeItem(m_tree, "Tarde"));
    ASSERT_NO_FATAL_FAILURE(TypeLabel(group));
    m_frame->GetImageBar()->EditLabel(FindTreeItem(m_tree, "Llave"));
    ASSERT_NO_FATAL_FAILURE(TypeLabel(image));
    ASSERT_TRUE(FindTreeItem(m_tree, group));
    ASSERT_TRUE(FindTreeItem(m_tree, image));
    // Both were renamed after the image was added; the image must still hang under its group.
    EXPECT_EQ(FindTreeItem(m_tree, image)->parent(), FindTreeItem(m_tree, group));
    EXPECT_EQ(m_dict.Scalar("SELECT count(*) FROM Grupo WHERE nombre = ?", {group}).toInt(), 1);
    EXPECT_EQ(m_dict.Scalar("SELECT count(*) FROM Imagen WHERE nombre = ?", {image}).toInt(), 1);
    // The figure was already open during the renaming, so its document has to take the new name as
    // well.
    EXPECT_EQ(figure->GetDocument()->GetTitle(), image);
    ASSERT_EQ(m_frame->GetActiveView(), figure);
    EXPECT_EQ(ShownMainTitle(), base + " - " + image) << "the name as typed";
    figure->GetParentFrame()->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return ShownMainTitle() == base + " - [" + image + "]"; }, 2000)) << ShownMainTitle().toStdString();
    figure->GetParentFrame()->showNormal();
    ASSERT_TRUE(WaitFor([&] { return ShownMainTitle() == base + " - " + image; }, 2000)) << ShownMainTitle().toStdString();

    // Its figure: an anchor dragged with the edit tool, saved, closed and opened again.
    const std::vector<QPoint> drawn = Points(figure);
    // Four curves make 13 points: the starting one and three more for each curve. Points 0, 3, 6,
    // 9 and 12 are anchors, and those between them are handles.
    ASSERT_EQ(drawn.size(), 13u);
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetDrawBar(), ID_TOOL_EDIT));
    // Brings anchor 3 to about 50 pixels from the viewport's top left, where it can be pressed. A
    // scroll bar limits the value to its range, so the real scroll position is read back below
    // instead of assuming 50.
    figure->horizontalScrollBar()->setValue(std::max(0, drawn[3].x() - 50));
    figure->verticalScrollBar()->setValue(std::max(0, drawn[3].y() - 50));
    const QPoint from = drawn[3] - figure->GetDeviceScrollPosition();
    const QPoint d(14, -8);
    // Each step painted before the next, as the screen shows a drag.
    QApplication::processEvents();
    QTest::mousePress(figure->viewport(), Qt::LeftButton, {}, from);
    QApplication::processEvents();
    // Two moves, by (7, -4) and then by (14, -8). The figure is painted at the first place too, so
    // the second has to clear it away.
    for (const QPoint step : {d / 2, d}) {
        QTest::mouseMove(figure->viewport(), from + step);
        QApplication::processEvents();
    }
    QTest::mouseRelease(figure->viewport(), Qt::LeftButton, {}, from + d);
    // The drag acts on anchor 3; its handles are points 2 and 4, and the three shift by the same
    // amount. All other points must stay as drawn.
    std::vector<QPoint> edited = drawn;
    for (int i : {2, 3, 4})
        edited[i] += d;
    ASSERT_EQ(Points(figure), edited) << "the anchor moves with both its handles";
    // Checked right after the release, before any later step can repaint the whole view and hide
    // what the drag left.
    EXPECT_TRUE(LeftNothingBehind(figure));
    EXPECT_TRUE(figure->GetDocument()->IsModified());
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_SAVE));
    EXPECT_FALSE(figure->GetDocument()->IsModified());
    EXPECT_EQ(Said(), "");
    const QList<QVariantList> stored = StoredCurves(image);
    ASSERT_EQ(stored.size(), 4);
    // Point k of row c is point 3c + k of the figure: row 1, point 2 is point 5. The rows cover
    // points 0 to 11. Point 12 is not among them, yet it must be back when the figure is opened
    // again.
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(QPoint(stored[c][2 * k].toInt(), stored[c][2 * k + 1].toInt()), edited[3 * c + k]) << c << "," << k;
    // Read while the window exists; after closing, the old figure pointer may not be used until
    // OpenFromTree gives a new one.
    const QRect figurePlace = figure->GetParentFrame()->geometry();
    ASSERT_TRUE(CloseActive());
    EXPECT_EQ(m_frame->GetFigureWindowCount(), 0);
    figure = OpenFromTree(image);
    ASSERT_TRUE(figure);
    EXPECT_EQ(Points(figure), edited);
    EXPECT_EQ(figure->GetParentFrame()->geometry(), figurePlace) << "the figure comes back where it was";
    EXPECT_EQ(ShownMainTitle(), base + " - " + image);

    // A second window on the saved picture: both titles numbered.
    ASSERT_NO_FATAL_FAILURE(Activate(sample));
    ASSERT_TRUE(ChooseMenuItem(m_frame, "Ven&tana", "&Nueva ventana"));
    auto* second = qobject_cast<CZOLVView*>(m_frame->GetActiveView());
    ASSERT_TRUE(second);
    ASSERT_NE(second, sample);
    // Both views share one document, so it is not loaded a second time. The numbers belong to the
    // window titles alone, and the main title stays without one.
    EXPECT_EQ(second->GetDocument(), sample->GetDocument());
    EXPECT_EQ(sample->GetParentFrame()->windowTitle(), "contornos.bmp:1");
    EXPECT_EQ(second->GetParentFrame()->windowTitle(), "contornos.bmp:2");
    EXPECT_EQ(ShownMainTitle(), base + " - contornos.bmp");
    EXPECT_TRUE(SamePicture(PictureOf(second->GetDocument()->m_dib), outlines));
    QPointer<CMDIChildWnd> secondFrame = second->GetParentFrame();
    // The plain pointer could not tell whether its view was destroyed together with the second
    // window; the QPointer can.
    QPointer<CZOLVView> first = sample;
    secondFrame->close(); // its close box; "Cerrar" would close the picture's every window
    ASSERT_TRUE(WaitFor([&] { return secondFrame.isNull(); }, 5000));
    ASSERT_TRUE(first) << "the first window stays";
    EXPECT_EQ(sample->GetParentFrame()->windowTitle(), "contornos.bmp");
    EXPECT_EQ(Said(), "");

    // Everything closed, the program left and started again on the same dictionary.
    m_frame->setGeometry(mainPlace);
    ASSERT_TRUE(WaitFor([&] { return m_frame->geometry() == mainPlace; }, 2000));
    // Read again just before closing, since the place a window had when it was last closed is the
    // one expected after the restart.
    const QRect figureLast = figure->GetParentFrame()->geometry();
    ASSERT_TRUE(CloseActive());
    // The ASSERT also ends the loop: a window that refuses to close stops the test instead of
    // keeping it here forever.
    while (!m_frame->GetChildFrames().isEmpty())
        ASSERT_TRUE(CloseActive());
    EXPECT_EQ(Said(), "");
    m_app.Stop();
    // The globals survive Stop because the process goes on, unlike when a user leaves the program.
    // Resetting them keeps the first run's choice out of the second.
    ResetDetectorOptions();
    // From here on only the frame and tree of the new run are valid; views and items taken from
    // the first run are gone.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_EQ(m_app.Messages().Count(), 0) << Said().toStdString();
    EXPECT_EQ(m_frame->geometry(), mainPlace) << "the main window where it was left";
    QTreeWidgetItem* groupItem = FindTreeItem(m_tree, group);
    QTreeWidgetItem* imageItem = FindTreeItem(m_tree, image);
    ASSERT_TRUE(groupItem);
    ASSERT_TRUE(imageItem);
    EXPECT_EQ(imageItem->parent(), groupItem);
    EXPECT_TRUE(FindTreeItem(m_tree, "Cubiertos"));
    EXPECT_TRUE(FindTreeItem(m_tree, "Cuadrado"));
    figure = OpenFromTree(image);
    ASSERT_TRUE(figure);
    // windowTitle() returns the title as it was set, with "[*]" doubled, so the pair is reduced to
    // one before comparing. The main title below is read from the native window, where Qt has
    // already worked this out.
    EXPECT_EQ(figure->GetParentFrame()->windowTitle().replace("[*][*]", "[*]"), image);
    EXPECT_EQ(ShownMainTitle(), base + " - " + image);
    // These points can only come from the dictionary, as nothing of the first run's document is
    // left.
    EXPECT_EQ(Points(figure), edited) << "the saved figure";
    EXPECT_EQ(figure->GetParentFrame()->geometry(), figureLast) << "the figure window where it was left";
    EXPECT_EQ(Said(), "");
}


// A maximised window put back to its normal size: the main title loses the brackets, as it
// reads whenever no window is maximised.
TEST_F(AfternoonFlow, RestoringAMaximisedWindowTakesTheBracketsOffTheMainTitle)
{
    const QString base = m_frame->windowTitle();
    // The window is opened by a function, so each one opens in its own turn. Both lambdas state
    // CView* as their result because the views they open are of different types.
    struct Case {
        const char* name;
        std::function<CView*()> open;
        QString title;
    };
    const Case cases[] = {
        {"picture", [&]() -> CView* { return OpenPicture(Sample("Img2.bmp")); }, "Img2.bmp"},
        {"figure", [&]() -> CView* { return OpenFromTree("Cuadrado"); }, "Cuadrado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CView* view = c.open();
        ASSERT_TRUE(view);
        CMDIChildWnd* child = view->GetParentFrame();
        ASSERT_EQ(ShownMainTitle(), base + " - " + c.title);
        child->showMaximized();
        // The title may follow the change of state a little later, so it is waited for and not
        // read at once.
        ASSERT_TRUE(WaitFor([&] { return ShownMainTitle() == base + " - [" + c.title + "]"; }, 2000))
            << ShownMainTitle().toStdString();
        child->showNormal();
        ASSERT_TRUE(WaitFor([&] { return !child->isMaximized(); }, 2000));
        EXPECT_TRUE(WaitFor([&] { return ShownMainTitle() == base + " - " + c.title; }, 2000))
            << ShownMainTitle().toStdString();
        // Minimised from maximised it has no brackets; restored, it is maximised again and has.
        child->showMaximized();
        ASSERT_TRUE(WaitFor([&] { return ShownMainTitle() == base + " - [" + c.title + "]"; }, 2000));
        child->showMinimized();
        ASSERT_TRUE(WaitFor([&] { return child->isMinimized(); }, 2000));
        EXPECT_TRUE(WaitFor([&] { return ShownMainTitle() == base + " - " + c.title; }, 2000))
            << "minimised: " << ShownMainTitle().toStdString();
        // The same call has two results. On a window minimised while maximised it brings back the
        // maximised state, and only the second call, further down, gives the normal size.
        child->showNormal();
        ASSERT_TRUE(WaitFor([&] { return child->isMaximized(); }, 2000));
        EXPECT_TRUE(WaitFor([&] { return ShownMainTitle() == base + " - [" + c.title + "]"; }, 2000))
            << "restored maximised: " << ShownMainTitle().toStdString();
        child->showNormal();
        ASSERT_TRUE(WaitFor([&] { return !child->isMaximized(); }, 2000));
        // The window is left at normal size and open. The next case expects a main title without
        // brackets as soon as its own window opens.
        EXPECT_TRUE(WaitFor([&] { return ShownMainTitle() == base + " - " + c.title; }, 2000))
            << ShownMainTitle().toStdString();
    }
}

} // namespace
