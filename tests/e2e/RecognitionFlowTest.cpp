// A recognition as a user makes it, from the started program: open a sample picture with the
// toolbar, mark images in the tree, recognise with the progress window, click the shapes,
// restore the picture, switch the detector in the options dialog and recognise again.
#include "E2eSupport.h"

#include "app/CZOLVApp.h"
#include "detect/CCanny.h"
#include "detect/CDetectorDlg.h"
#include "detect/CShen.h"
#include "detect/DetectorPrototypes.h"
#include "platform/core/MessageBox.h"
#include "resources/resource.h"
#include "support/AllocFailer.h"
#include "support/AppFixture.h"
#include "support/BmpBuilder.h"
#include "support/TempDictionary.h"
#include "ui_DetectorDlg.h"
#include "workspace/CRecognitionJob.h"
#include "workspace/CShapeInfoDlg.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace e2e;

namespace {

// Works the program as a user would, through toolbar, menu, tree and mouse, and then looks into
// the view and its document for the outcome. A test follows one order: open a picture, set the
// marks, press the recognise button, read whatever must be seen while the run is still going, wait
// for its end, and check the document and the painted window separately.
class RecognitionFlow : public ProgramFlow {
protected:
    void SetUp() override
    {
        // The options are globals that outlive a test, so they are set back before the base class
        // starts the program.
        ResetDetectorOptions();
        ProgramFlow::SetUp();
    }
    void TearDown() override
    {
        ProgramFlow::TearDown();
        // The mirror of SetUp: the program is taken down first, then the globals are set back. The
        // Canny test ends with g_bCannySelected at 1, which a later test in the same process would
        // otherwise find.
        ResetDetectorOptions();
    }

    // "Abrir" on the toolbar, answered with the path.
    CZOLVView* OpenPicture(const QString& path)
    {
        // Has to exist before the click, because the file dialog is asked for while the click is
        // being handled.
        FileDialogAnswer answer(path);
        // Counted so that a failed opening can be told from a good one: with another picture
        // already open, GetActiveView alone would return that older window.
        const int before = int(m_frame->GetChildFrames().size());
        EXPECT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
        EXPECT_EQ(answer.Requests().size(), 1);
        // first() must not be called on an empty list; without this guard a dialog that never came
        // would stop the whole test program instead of failing one check.
        if (!answer.Requests().isEmpty()) {
            EXPECT_EQ(answer.Requests().first().filters.value(0), "Bitmap (*.bmp)");
        }
        // Exactly one new window counts as opened. On null the callers stop at their
        // ASSERT_TRUE(view), before they use the pointer.
        if (int(m_frame->GetChildFrames().size()) != before + 1)
            return nullptr;
        return qobject_cast<CZOLVView*>(m_frame->GetActiveView());
    }

    // The view holds its job for as long as a run goes on and drops it at the end, after a failed
    // run as well. A true result therefore says that the run is over, not that it found anything.
    bool RunFinished(CZOLVView* view) const { return view->m_pJob == nullptr; }

};

// Takes the viewport alone, without frame or scroll bars, so pixel positions are the same
// coordinates that the mouse clicks use.
QImage Shown(CZOLVView* view) { return view->viewport()->grab().toImage(); }

TEST_F(RecognitionFlow, TheRoadOfOneRecognition)
{
    // The clicks further down use viewport coordinates up to x = 250 and y = 200, which must lie
    // inside the visible part of the window.
    m_frame->showMaximized();
    const QString path = Sample("Img1.bmp");
    // Read straight from the file, not through the document, so it can serve as the reference for
    // opening, for detection and for restoring.
    const Grey original = ReadGreyFile(path);
    ASSERT_EQ(original.width, 430);

    CZOLVView* view = OpenPicture(path);
    ASSERT_TRUE(view);
    CMDIChildWnd* child = view->GetParentFrame();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->windowTitle(), "Img1.bmp");
    // Two separate checks: the document may hold the right pixels while the window paints them
    // wrongly, so the bitmap and the painted picture are each compared with the file.
    EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), original));
    EXPECT_TRUE(ShowsPicture(view, original));

    // MarkInTree toggles: a second call for the same name takes the mark off again.
    ASSERT_TRUE(MarkInTree(m_tree, "Cuadrado"));
    ASSERT_TRUE(MarkInTree(m_tree, "Circulo"));
    EXPECT_EQ(CImageBar::GetItemImage(FindTreeItem(m_tree, "Cuadrado")), CImageBar::ICON_IMAGE_MARKED);
    EXPECT_EQ(CImageBar::GetItemImage(FindTreeItem(m_tree, "Circulo")), CImageBar::ICON_IMAGE_MARKED);
    ASSERT_EQ(m_frame->GetActiveView(), view) << "marking in the tree keeps the picture window active";
    EXPECT_TRUE(ToolButton(m_frame->GetToolBar(), ID_SHOW_PROGRESS)->isChecked()) << "Ver Progreso starts on";

    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    // The worker waits on its first report until this thread answers: the window is as Start left it.
    QDialog* progress = view->m_progressDlg.GetWindow();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowTitle(), "Img1.bmp");
    // Read before anything lets this thread handle events, so the report holds the search list and
    // no stage of the detector yet.
    EXPECT_EQ(view->m_progressDlg.ReportText(), "Buscando:\n  Cuadrado\n  Circulo\n");
    QPushButton* keep = view->m_progressDlg.KeepButton();
    ASSERT_TRUE(keep);
    // Has to be pressed before the wait below: without it the window closes by itself at the end
    // of the run, and its report could no longer be read.
    QTest::mouseClick(keep, Qt::LeftButton);
    EXPECT_EQ(keep->text(), "Cerrar auto.");

    ASSERT_TRUE(WaitFor([&] { return RunFinished(view); }, 60000));
    ASSERT_EQ(view->m_progressDlg.GetWindow(), progress) << "kept open after the run";
    const QStringList report = view->m_progressDlg.ReportText().split('\n');
    ASSERT_GE(report.size(), 5);
    // The first four lines are compared in order: the search list, then the detector. The later
    // stages are looked up with contains, wherever they stand.
    EXPECT_EQ(report.mid(0, 4), QStringList({"Buscando:", "  Cuadrado", "  Circulo", "Detector de contorno Shen-Castan (ISEF)"}));
    EXPECT_TRUE(report.contains("Contorno detectado")) << view->m_progressDlg.ReportText().toStdString();
    EXPECT_EQ(view->m_progressDlg.m_progress->value(), 100);

    // A newly made detector has the default settings, which the run also used because SetUp had
    // reset the options. Running it directly on the file's picture gives the map to expect.
    CShen shen;
    const Grey expected = Detected(original, shen);
    const Grey now = PictureOf(view->GetDocument()->m_dib);
    EXPECT_TRUE(IsEdgeMap(now));
    EXPECT_TRUE(now == expected) << "the window holds the detector's map of the picture, the right way up: "
                                 << Differences(now, expected) << "; against the picture: " << Differences(now, original);
    EXPECT_TRUE(ShowsPicture(view, now)) << "the outlines are what the window shows";

    struct Click {
        QPoint at;
        const char* popup; // null: no popup
    };
    // The order matters. The third click misses while the circle's popup is open, so it shows that
    // a miss also removes a popup; the fourth opens one again after a miss. The square's figures
    // fit a side of 3 cm: 3 x 3 = 9 and 4 x 3 = 12.
    const Click clicks[] = {
        {{50, 50}, "Nombre: Cuadrado\nÁrea: 9.00 cm2\nPerimetro: 12.00 cm"},
        {{100, 200}, "Nombre: Circulo\nÁrea: 16.61 cm2\nPerimetro: 14.45 cm"},
        {{250, 100}, nullptr}, // the triangle was not searched for
        {{60, 60}, "Nombre: Cuadrado\nÁrea: 9.00 cm2\nPerimetro: 12.00 cm"},
    };
    for (const Click& c : clicks) {
        // A QPointer turns null when its widget is destroyed, so the check after the click asks
        // for more than a hidden popup. At the first click, and at the one after the miss, there
        // is no popup and it is null from the start.
        QPointer<CShapeInfoDlg> previous = view->m_pShapeInfo;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, c.at);
        EXPECT_TRUE(previous.isNull()) << "a click removes the popup before it";
        if (!c.popup) {
            EXPECT_EQ(view->m_pShapeInfo, nullptr) << c.at.x() << "," << c.at.y();
            continue;
        }
        ASSERT_TRUE(view->m_pShapeInfo) << c.at.x() << "," << c.at.y();
        EXPECT_TRUE(view->m_pShapeInfo->isVisible());
        // The text holds a letter outside ASCII, so the literal is decoded as UTF-8 before the
        // comparison.
        EXPECT_EQ(view->m_pShapeInfo->Text(), QString::fromUtf8(c.popup));
        // The popup's position is in screen coordinates and the click's in those of the viewport,
        // hence the mapping.
        EXPECT_EQ(view->m_pShapeInfo->pos(), view->viewport()->mapToGlobal(c.at)) << "the popup is at the click";
    }
    EXPECT_EQ(m_app.Messages().Count(), 0);

    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), original));
    EXPECT_TRUE(ShowsPicture(view, original)) << "the restored picture is shown, not the outlines";
}

// A marked group searches for all its images, in tree order; the cutlery sample answers them.
TEST_F(RecognitionFlow, AMarkedGroupSearchesForEachOfItsImages)
{
    CZOLVView* view = OpenPicture(Sample("Img2rg.bmp"));
    ASSERT_TRUE(view);
    // Marking the group stands for marking its images: the report below lists the three images and
    // not the group's own name.
    ASSERT_TRUE(MarkInTree(m_tree, "Cubiertos"));
    EXPECT_EQ(CImageBar::GetItemImage(FindTreeItem(m_tree, "Cubiertos")), CImageBar::ICON_GROUP_MARKED);
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    EXPECT_EQ(view->m_progressDlg.ReportText(), "Buscando:\n  Tenedor\n  Cuchara\n  Cuchillo\n");
    ASSERT_TRUE(WaitFor([&] { return RunFinished(view); }, 30000));
    EXPECT_TRUE(IsEdgeMap(PictureOf(view->GetDocument()->m_dib)));

    struct Click {
        QPoint at;
        const char* name; // null: no popup
    };
    // The last point lies on a shape that the sample does have, Rectangulo. It stays silent
    // because its group was not marked, and the click must also remove the popup of Cuchillo.
    const Click clicks[] = {
        {{240, 100}, "Tenedor"}, {{60, 100}, "Cuchara"}, {{140, 100}, "Cuchillo"}, {{10, 100}, nullptr}, // the frame
    };
    for (const Click& c : clicks) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, c.at);
        if (!c.name) {
            EXPECT_EQ(view->m_pShapeInfo, nullptr) << "Rectangulo was not searched for";
            continue;
        }
        ASSERT_TRUE(view->m_pShapeInfo) << c.name;
        // The line break is part of the prefix, so the whole name has to match and not just its
        // beginning.
        EXPECT_TRUE(view->m_pShapeInfo->Text().startsWith(QStringLiteral("Nombre: %1\n").arg(c.name)))
            << view->m_pShapeInfo->Text().toStdString();
    }

    // Unmarking one image unmarks the group, and the next run leaves that image out.
    ASSERT_TRUE(MarkInTree(m_tree, "Cuchara"));
    EXPECT_EQ(CImageBar::GetItemImage(FindTreeItem(m_tree, "Cubiertos")), CImageBar::ICON_GROUP);
    // The first run replaced the picture with its outlines; restoring gives the second run the
    // same input as the first.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    EXPECT_EQ(view->m_progressDlg.ReportText(), "Buscando:\n  Tenedor\n  Cuchillo\n");
    ASSERT_TRUE(WaitFor([&] { return RunFinished(view); }, 30000));
    // The same point that gave Cuchara after the first run.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(60, 100));
    EXPECT_EQ(view->m_pShapeInfo, nullptr) << "Cuchara is no longer searched for";
}

TEST_F(RecognitionFlow, CannyChosenInTheOptionsDialogRecognisesNext)
{
    const QString path = Sample("Img2.bmp");
    const Grey original = ReadGreyFile(path);
    CZOLVView* view = OpenPicture(path);
    ASSERT_TRUE(view);

    ASSERT_TRUE(ChooseCannyInTheOptions());
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();

    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(view->m_progressDlg.GetWindow());
    // Keeps the window, and with it the report, beyond the end of the run.
    QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return RunFinished(view); }, 60000));
    const QStringList report = view->m_progressDlg.ReportText().split('\n');
    // Nothing is marked here, so the search list is its heading alone and the detector's line has
    // index 1; with two images marked it has index 3.
    EXPECT_EQ(report.value(1), "Detector de contorno Canny") << view->m_progressDlg.ReportText().toStdString();
    EXPECT_TRUE(report.contains("Detección de contorno finalizada"));
    CCanny canny;
    const Grey expected = Detected(original, canny);
    EXPECT_TRUE(IsEdgeMap(PictureOf(view->GetDocument()->m_dib)));
    EXPECT_TRUE(PictureOf(view->GetDocument()->m_dib) == expected)
        << Differences(PictureOf(view->GetDocument()->m_dib), expected);

    // The choice stays for the next opening of the dialog and the next run.
    bool reopened = false;
    // Set up before the menu item is chosen, because a modal dialog holds that call until it is
    // closed. Pressing Cancel in here is what lets ChooseMenuItem return.
    WhenModal<CDetectorDlg>([&](CDetectorDlg* dlg) {
        reopened = true;
        EXPECT_EQ(dlg->Form()->comboDetector->currentText(), "Canny");
        QTest::mouseClick(dlg->Form()->buttonCancel, Qt::LeftButton);
    });
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Reconocimiento", "&Opciones..."));
    // Had the dialog not opened, the checks inside the lambda would have been skipped without a
    // failure; this flag makes that visible.
    EXPECT_TRUE(reopened);
    // Cancelling the dialog leaves the earlier choice in force.
    EXPECT_EQ(g_bCannySelected, 1);
}

// Pictures of other depths open and show, but are not recognised.
TEST_F(RecognitionFlow, OnlyEightBitPicturesAreRecognised)
{
    QTemporaryDir dir;
    for (int bpp : {1, 4, 24, 32}) {
        SCOPED_TRACE(bpp);
        BmpFields f;
        f.width = 6;
        f.height = 4;
        f.bpp = bpp;
        const QString path = dir.filePath(QStringLiteral("Color%1.bmp").arg(bpp));
        ASSERT_TRUE(WriteBytes(path, BuildBmp(f)));
        // Cleared for each depth, so the counts below belong to this picture alone.
        m_app.Messages().Clear();
        CZOLVView* view = OpenPicture(path);
        ASSERT_TRUE(view);
        EXPECT_EQ(m_app.Messages().Count(), 0);

        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
        // No wait is needed: the refusal comes while the click is handled, before a job or a
        // progress window exists, as the checks below confirm.
        ASSERT_EQ(m_app.Messages().Count(), 1);
        EXPECT_EQ(m_app.Messages().Last().text, QStringLiteral("El formato del bitmap es %1 bpp. Debe ser de 8 bpp").arg(bpp));
        EXPECT_EQ(m_app.Messages().Last().caption, "Error");
        // The value also carries the button flags, so it is masked before the comparison.
        EXPECT_EQ(m_app.Messages().Last().type & MB_ICONERROR, unsigned(MB_ICONERROR));
        EXPECT_EQ(view->m_pJob, nullptr);
        EXPECT_EQ(view->m_progressDlg.GetWindow(), nullptr);
        EXPECT_EQ(CRecognitionJob::RunningCount(), 0);

        // Not a sample: a click tells its position in the status bar.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, 2));
        // The point lies inside the 6 by 4 picture, and the message gives it in the picture's own
        // pixels.
        EXPECT_EQ(m_frame->GetMessageText(), "(3,2)");
    }
}

// A 16-bit picture with colour masks is held as 32 bits, but refused with the depth of its file;
// once saved, its file is the 32 bits it is held at.
TEST_F(RecognitionFlow, ASixteenBitPictureWithMasksIsRefusedAsSixteenBits)
{
    CZOLVView* view = OpenPicture(QStringLiteral(ZOLV_SOURCE_DIR "/tests/image/data/im-rgb565.bmp"));
    ASSERT_TRUE(view);
    m_app.Messages().Clear();
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_EQ(m_app.Messages().Count(), 1);
    EXPECT_EQ(m_app.Messages().Last().text, "El formato del bitmap es 16 bpp. Debe ser de 8 bpp");
    EXPECT_EQ(view->m_pJob, nullptr);

    QTemporaryDir dir;
    const QString saved = dir.filePath("copia.bmp");
    {
        // The block limits the prepared answer to this one dialog.
        FileDialogAnswer answer(saved);
        ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "Guardar c&omo..."));
        EXPECT_EQ(answer.Requests().size(), 1);
    }
    // Drops the 16 bpp refusal, so that the count of one below can only be the refusal of the
    // saved picture.
    m_app.Messages().Clear();
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_EQ(m_app.Messages().Count(), 1);
    EXPECT_EQ(m_app.Messages().Last().text, "El formato del bitmap es 32 bpp. Debe ser de 8 bpp");
}

// Without a dictionary file the program still recognises: nothing can be marked.
TEST(RecognitionWithoutDictionary, TheRunSearchesForNothing)
{
    // This test does not use the fixture and has to reset the options itself.
    ResetDetectorOptions();
    AppFixture app;
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Messages().Count(), 1) << "the missing file is reported once, at start-up";
    CMainFrame* frame = app.MainFrame();
    FileDialogAnswer answer(Sample("Img2.bmp"));
    ASSERT_TRUE(ClickToolButton(frame, frame->GetToolBar(), ID_FILE_OPEN));
    auto* view = qobject_cast<CZOLVView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    ASSERT_TRUE(ClickToolButton(frame, frame->GetToolBar(), ID_RECOGNIZE));
    EXPECT_EQ(view->m_progressDlg.ReportText(), "Buscando:\n");
    ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 30000));
    EXPECT_TRUE(IsEdgeMap(PictureOf(view->GetDocument()->m_dib)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(140, 100));
    EXPECT_EQ(view->m_pShapeInfo, nullptr);
    // Still the one message from start-up, which is never cleared here: neither opening nor
    // recognising added another.
    EXPECT_EQ(app.Messages().Count(), 1);
}

// A window closed while its picture is being recognised: with the progress window, with it
// kept open by "Mantener", and without it (then the run cannot be stopped and ends by itself).
// Nothing may crash or stay behind.
TEST_F(RecognitionFlow, ClosingThePictureWindowDuringARun)
{
    struct Case {
        const char* name;
        bool progress;
        bool keep;
    };
    // The toolbar button keeps its state from one case to the next. The first two cases want it on
    // and the third wants it off, so a run of the table that begins with it on presses it once,
    // and the last picture after the loop is recognised with it off.
    const Case cases[] = {{"with progress", true, false}, {"kept open", true, true}, {"without progress", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZOLVView* view = OpenPicture(Sample("Img1.bmp"));
        ASSERT_TRUE(view);
        QToolButton* showProgress = ToolButton(m_frame->GetToolBar(), ID_SHOW_PROGRESS);
        // Brings the button's checked state up to date with the program before it is read, here
        // and again after the click.
        m_frame->UpdateCommandUI();
        if (showProgress->isChecked() != c.progress) {
            ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_SHOW_PROGRESS));
        }
        m_frame->UpdateCommandUI();
        ASSERT_EQ(showProgress->isChecked(), c.progress);

        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
        // Makes sure that the window is closed during a run and not after it.
        ASSERT_TRUE(view->m_pJob);
        EXPECT_EQ(view->m_progressDlg.GetWindow() != nullptr, c.progress);
        // Watches the dialog without owning it. In the case without progress it is null from the
        // start, so the later check on it holds by itself.
        QPointer<QDialog> progress = view->m_progressDlg.GetWindow();
        if (c.keep)
            QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
        // Once the window is closed, the plain view pointer may no longer be used; only this one
        // can be asked whether the view still exists.
        QPointer<CZOLVView> watch = view;
        ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Cerrar"));
        ASSERT_TRUE(WaitFor([&] { return watch.isNull(); }));
        EXPECT_TRUE(progress.isNull()) << "the progress window goes with its picture window";
        // The worker can outlive its view, so its end is waited for separately through the static
        // count, which needs no view.
        ASSERT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, 30000));
        EXPECT_TRUE(m_frame->GetChildFrames().isEmpty());
        EXPECT_EQ(m_app.Messages().Count(), 0);
    }

    // The program goes on: the next picture is recognised as usual.
    CZOLVView* view = OpenPicture(Sample("Img2.bmp"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(WaitFor([&] { return RunFinished(view); }, 60000));
    EXPECT_TRUE(IsEdgeMap(PictureOf(view->GetDocument()->m_dib)));
}

TEST_F(RecognitionFlow, LeavingTheProgramDuringARun)
{
    CZOLVView* view = OpenPicture(Sample("Img1.bmp"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(view->m_pJob);
    // Leaving the program destroys the main window, after which m_frame must not be used. This
    // pointer turns null instead.
    QPointer<CMainFrame> frame = m_frame;
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Salir"));
    EXPECT_EQ(m_app.Messages().Count(), 0) << "pictures never ask";
    ASSERT_TRUE(WaitFor([&] { return frame.isNull(); }));
    // The count is static and can still be asked when the main window and the view are gone.
    ASSERT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, 30000));
}

// A picture from an image tool that wrote only the sixteen greys it uses: after "Reconocer" the
// window shows black outlines on white, "Restaurar imagen" brings back the picture the file
// holds, and "Guardar como..." writes the outlines so that they read back the same.
TEST_F(RecognitionFlow, ASixteenGreyPictureShowsAndSavesItsOutlines)
{
    QTemporaryDir dir;
    const int w = 120, h = 90;
    const QString path = dir.filePath("dieciseis.bmp");
    // The stored values are 3 inside the rectangle of rows 21 to 69 and columns 31 to 89, and 12
    // around it. The palette has sixteen entries, so these are indexes and not the greys to be
    // shown.
    ASSERT_TRUE(WriteBytes(path, SixteenGreyBmp8(w, h, [](int r, int c) { return std::uint8_t(r > 20 && r < 70 && c > 30 && c < 90 ? 3 : 12); })));
    CZOLVView* view = OpenPicture(path);
    ASSERT_TRUE(view);
    const Grey original = PictureOf(view->GetDocument()->m_dib);

    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(WaitFor([&] { return RunFinished(view); }, 30000));
    const Grey now = PictureOf(view->GetDocument()->m_dib);
    ASSERT_TRUE(IsEdgeMap(now));
    EXPECT_TRUE(ShowsPicture(view, now)) << "edges black, background white";

    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    EXPECT_TRUE(PictureOf(view->GetDocument()->m_dib) == original);
    EXPECT_EQ(view->GetDocument()->m_dib.GetPaletteEntryCount(), 16u) << "the file's own table";
    QApplication::processEvents();
    const QImage shown = Shown(view);
    // Column 5, row 5 lies outside the rectangle: index 12 is shown as grey 12 x 17 = 204. Column
    // 60, row 45 lies inside it: index 3 is shown as 3 x 17 = 51.
    EXPECT_EQ(shown.pixel(5, 5), qRgb(12 * 17, 12 * 17, 12 * 17));
    EXPECT_EQ(shown.pixel(60, 45), qRgb(3 * 17, 3 * 17, 3 * 17));

    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(WaitFor([&] { return RunFinished(view); }, 30000));
    // Starting again from the restored picture gives the same outlines, so the first run left
    // nothing behind that changes the second.
    EXPECT_TRUE(PictureOf(view->GetDocument()->m_dib) == now);
    const QString saved = dir.filePath("contornos.bmp");
    {
        FileDialogAnswer answer(saved);
        ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "Guardar c&omo..."));
        EXPECT_EQ(answer.Requests().size(), 1);
    }
    // Qt's own BMP reader, so the file is judged independently of the program's reading code.
    QImage file(saved);
    ASSERT_FALSE(file.isNull()) << "another reader takes the saved file";
    // With one fixed format the comparison does not depend on the depth or palette that the file
    // was written with.
    file = file.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(file.size(), QSize(w, h));
    // Each pixel is compared at its own place and in all three channels, so a file written upside
    // down or with the wrong palette fails at the first pixel that differs.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(file.pixel(x, y), qRgb(now.at(x, y), now.at(x, y), now.at(x, y))) << x << "," << y;
    // The window now stands for the saved file, which restoring reads as it was written.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    EXPECT_TRUE(PictureOf(view->GetDocument()->m_dib) == now);
    EXPECT_TRUE(ShowsPicture(view, now));
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
}

// The detector running out of memory: the picture stays, the progress window goes as after a
// cancel, and then the user is told. Once memory is back, the same picture is recognised.
TEST_F(RecognitionFlow, ADetectorOutOfMemoryIsTold)
{
    CZOLVView* view = OpenPicture(Sample("Img1.bmp"));
    ASSERT_TRUE(view);
    const Grey original = PictureOf(view->GetDocument()->m_dib);
    // The job's own copy of the picture: its row array and one block per row.
    const int jobAllocations = 1 + original.height;
    {
        // Lets the job make its copy and fails from there on, so the shortage falls in the
        // detector. For a picture 300 rows high, 301 requests succeed and the next one fails.
        AllocFailer fail(jobAllocations, true);
        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
        QPointer<QDialog> progress = view->m_progressDlg.GetWindow();
        ASSERT_TRUE(progress);
        ASSERT_TRUE(WaitFor([&] { return RunFinished(view); }, 30000));
        // More requests than the copy needs shows that the run got past the copy and that the
        // failure was met in the detector. Asked inside the block, while the failer is still in
        // place.
        EXPECT_GT(AllocFailer::Count(), jobAllocations);
        EXPECT_TRUE(progress.isNull());
    }
    ASSERT_EQ(m_app.Messages().Count(), 1);
    EXPECT_EQ(m_app.Messages().Last().text, "No hay memoria suficiente para reconocer la imagen.");
    EXPECT_EQ(m_app.Messages().Last().caption, AfxGetAppTitle());
    // A failed run applies nothing: neither the document nor the window may show part of a result.
    EXPECT_TRUE(PictureOf(view->GetDocument()->m_dib) == original);
    EXPECT_TRUE(ShowsPicture(view, original));

    // Drops the out-of-memory message, so that the final count covers the second run only.
    m_app.Messages().Clear();
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(WaitFor([&] { return RunFinished(view); }, 60000));
    EXPECT_TRUE(IsEdgeMap(PictureOf(view->GetDocument()->m_dib)));
    EXPECT_EQ(m_app.Messages().Count(), 0);
}

} // namespace
