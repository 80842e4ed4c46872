// Pictures and their runs beyond the plain road: cancelling and hiding the progress window,
// two windows recognising at once, saving the outlines and restoring from the saved file,
// files that are no pictures, a second window on a sample, and an empty new picture.
#include "E2eSupport.h"

#include "app/CZOLVApp.h"
#include "detect/CShen.h"
#include "platform/CNewTypeDlg.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/BmpBuilder.h"
#include "support/TempDictionary.h"
#include "workspace/CRecognitionJob.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace e2e;

namespace {

// Drives the picture window as a user would, through toolbar, menus, keys and mouse, and checks
// the pixels, messages and windows that result. A run goes on while the test code continues, so
// the usual order is to open a picture, start it with Recognise, act during the run, wait for
// Finished and only then compare the document's m_dib. The expected pixels come from the file
// itself or from a detection the test makes on its own. The progress flag is global and outlives a
// test, so it is set back to true on both sides of each one.
class PictureFlow : public ProgramFlow {
protected:
    void SetUp() override
    {
        g_bShowProgress = true;
        ProgramFlow::SetUp();
    }
    void TearDown() override
    {
        ProgramFlow::TearDown();
        g_bShowProgress = true;
    }

    ::testing::AssertionResult Recognise(CZOLVView* view)
    {
        // The toolbar command goes to the active window, so the view is brought to the front
        // first; otherwise the click could start a run in another picture. Success only means that
        // the button was clicked: a refused picture also returns success and shows up as a
        // message.
        m_frame->GetMdiArea()->setActiveSubWindow(view->GetParentFrame());
        if (m_frame->GetActiveView() != view)
            return ::testing::AssertionFailure() << "the window did not become active";
        return ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE);
    }

    // The view holds its job only while a run is in progress. This is also true before a run
    // starts, so waiting on it means something only after Recognise.
    static bool Finished(CZOLVView* view) { return view->m_pJob == nullptr; }
};

// "Cancelar" by its button or by Enter in the report (it is the default button).
TEST_F(PictureFlow, CancelInTheProgressWindowLeavesThePicture)
{
    const Grey original = ReadGreyFile(Sample("Img2r.bmp"));
    CZOLVView* view = OpenPicture(Sample("Img2r.bmp"));
    ASSERT_TRUE(view);
    // Both passes use the same view, so the second also shows that a cancelled run leaves the
    // window able to start another.
    for (bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "button");
        ASSERT_TRUE(Recognise(view));
        QPushButton* cancel = view->m_progressDlg.CancelButton();
        ASSERT_TRUE(cancel);
        if (byEnter) {
            auto* report = view->m_progressDlg.GetWindow()->findChild<QPlainTextEdit*>();
            ASSERT_TRUE(report);
            // The key goes to the report text and not to the button, so the pass depends on Enter
            // getting from the text to the default button.
            QTest::keyClick(report, Qt::Key_Return);
        } else {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        // Cancelling does not end the run within the click; the picture and the window are looked
        // at only once the view has let go of its job.
        ASSERT_TRUE(WaitFor([&] { return Finished(view); }, 30000));
        EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), original));
        EXPECT_EQ(view->m_progressDlg.GetWindow(), nullptr) << "the window closes by itself after the run";
    }
    EXPECT_EQ(m_app.Messages().Count(), 0);
}

TEST_F(PictureFlow, AHiddenProgressWindowComesBackForTheNextRun)
{
    const Grey original = ReadGreyFile(Sample("Img2.bmp"));
    CZOLVView* view = OpenPicture(Sample("Img2.bmp"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(Recognise(view));
    QDialog* window = view->m_progressDlg.GetWindow();
    ASSERT_TRUE(window);
    // Keep has to be pressed before the run ends. Without it the window closes by itself after the
    // run, as the cancel test expects, and there would be none to use again below.
    QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "Escape hides the window";
    ASSERT_TRUE(WaitFor([&] { return Finished(view); }, 30000));
    // The expected outlines are worked out here from the file's pixels with a separate detector,
    // so a run that was cut short would not match them.
    CShen shen;
    EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), Detected(original, shen))) << "hiding does not cancel";

    // The first run replaced the picture with its outlines; restoring puts the file's picture back
    // for the second run.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    ASSERT_TRUE(Recognise(view));
    ASSERT_EQ(view->m_progressDlg.GetWindow(), window) << "the kept window is used again";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(view->m_progressDlg.ReportText(), "Buscando:\n") << "cleared for the new run, nothing marked";
    // Waits for the second run too, so that the test does not end with a job still going.
    ASSERT_TRUE(WaitFor([&] { return Finished(view); }, 30000));
}

TEST_F(PictureFlow, WithoutProgressTheResultIsStillApplied)
{
    const Grey original = ReadGreyFile(Sample("Img2rg.bmp"));
    CZOLVView* view = OpenPicture(Sample("Img2rg.bmp"));
    ASSERT_TRUE(view);
    // SetUp left the flag true, so this one click turns it off.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_SHOW_PROGRESS));
    // The button's checked state is refreshed by the command update, so this comes before reading
    // it.
    m_frame->UpdateCommandUI();
    EXPECT_FALSE(ToolButton(m_frame->GetToolBar(), ID_SHOW_PROGRESS)->isChecked());
    ASSERT_TRUE(Recognise(view));
    EXPECT_EQ(view->m_progressDlg.GetWindow(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return Finished(view); }, 30000));
    CShen shen;
    EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), Detected(original, shen)));
}

// Two pictures recognised at the same time, each with its own window and run.
TEST_F(PictureFlow, RunsOfTwoWindowsOverlap)
{
    const char* names[] = {"Img1r.bmp", "Img2.bmp"};
    CZOLVView* views[2] = {};
    for (int i = 0; i < 2; ++i) {
        views[i] = OpenPicture(Sample(names[i]));
        ASSERT_TRUE(views[i]);
    }
    // Both runs are started before any wait, so that they overlap. Recognise activates each view
    // in turn, which leaves views[1] active for the extra click below.
    for (CZOLVView* v : views)
        ASSERT_TRUE(Recognise(v));
    EXPECT_TRUE(views[0]->m_pJob && views[1]->m_pJob) << "the second run does not wait for the first";
    // A second "Reconocer" during a run is ignored.
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    // The extra click went to views[1], whose run is still going; had it started another, the
    // count would be 3.
    EXPECT_EQ(CRecognitionJob::RunningCount(), 2);
    ASSERT_TRUE(WaitFor([&] { return Finished(views[0]) && Finished(views[1]); }, 60000));
    for (int i = 0; i < 2; ++i) {
        CShen shen;
        EXPECT_TRUE(SamePicture(PictureOf(views[i]->GetDocument()->m_dib), Detected(ReadGreyFile(Sample(names[i])), shen))) << names[i];
    }
}

// The outlines saved over a copy of the picture are what a restore reads back.
TEST_F(PictureFlow, SavedOutlinesAreWhatRestoreShows)
{
    // The test saves over the picture, so it works on a copy and the sample stays intact for the
    // other tests.
    QTemporaryDir dir;
    const QString copy = dir.filePath("Img2.bmp");
    ASSERT_TRUE(QFile::copy(Sample("Img2.bmp"), copy));
    const QByteArray fileBefore = ReadBytes(copy);
    CZOLVView* view = OpenPicture(copy);
    ASSERT_TRUE(view);
    ASSERT_TRUE(Recognise(view));
    ASSERT_TRUE(WaitFor([&] { return Finished(view); }, 30000));
    const Grey outlines = PictureOf(view->GetDocument()->m_dib);
    // If the outlines were equal to the file already, the comparisons after the save would pass
    // even with nothing written.
    ASSERT_NE(outlines, ReadGreyFile(copy));

    // The progress window had the keyboard; the user comes back to the main window for Ctrl+G.
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    QTest::keyClick(view->viewport(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
    EXPECT_TRUE(SamePicture(ReadGreyFile(copy), outlines));
    EXPECT_EQ(ReadBytes(copy).size(), fileBefore.size()) << "same header, palette and rows";
    // A BMP file starts with a 14-byte file header and a 40-byte info header, 54 bytes together,
    // and the save must not alter them.
    EXPECT_EQ(ReadBytes(copy).left(54), fileBefore.left(54));

    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Reconocimiento", "&Restaurar Imagen"));
    EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), outlines));
    EXPECT_EQ(m_app.Messages().Count(), 0);
}

// The file changed size on disk and was restored during the run: the run's map no longer
// fits, and the restored picture stays as the file holds it.
TEST_F(PictureFlow, ARestoreToAnotherSizeDuringARunKeepsTheRestoredPicture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Muestra.bmp");
    ASSERT_TRUE(QFile::copy(Sample("Img2.bmp"), path));
    CZOLVView* view = OpenPicture(path);
    ASSERT_TRUE(view);
    ASSERT_TRUE(Recognise(view));
    // The job must still be there at this point, or the restore would not fall within a run.
    ASSERT_TRUE(view->m_pJob);
    // QFile::copy does not overwrite an existing file, so the old one is removed first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(Sample("Img1.bmp"), path));
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Reconocimiento", "&Restaurar Imagen"));
    const Grey bigger = ReadGreyFile(Sample("Img1.bmp"));
    EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), bigger));
    ASSERT_TRUE(WaitFor([&] { return Finished(view); }, 30000));
    // The same comparison as before the wait, made again because the end of the run is when its
    // map could have replaced the picture.
    EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), bigger));
    EXPECT_EQ(m_app.Messages().Count(), 0);
}

// The file changed behind the program's back. Removed: restoring says so and keeps the
// picture. Spoilt: restoring says so and leaves nothing to recognise.
TEST_F(PictureFlow, RestoringAFileThatWentAway)
{
    for (bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "spoilt");
        // Each pass has its own directory, so the file removed or spoilt in one does not affect
        // the other.
        QTemporaryDir dir;
        const QString path = dir.filePath("Img2.bmp");
        ASSERT_TRUE(QFile::copy(Sample("Img2.bmp"), path));
        CZOLVView* view = OpenPicture(path);
        ASSERT_TRUE(view);
        const Grey shown = PictureOf(view->GetDocument()->m_dib);
        if (removed) {
            ASSERT_TRUE(QFile::remove(path));
        } else {
            ASSERT_TRUE(WriteBytes(path, QByteArray("ya no es una imagen")));
        }
        // Cleared so that the counts below, 1 after the restore and 2 after the refused run,
        // belong to this pass alone.
        m_app.Messages().Clear();
        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
        ASSERT_EQ(m_app.Messages().Count(), 1);
        if (removed) {
            EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), shown));
            EXPECT_FALSE(QFile::exists(path)) << "nothing is made in its place";
            continue;
        }
        EXPECT_EQ(m_app.Messages().Last().text, "Archivo CDib invalido");
        // Zero bits per pixel is how an empty picture reads, the same state a new picture has.
        EXPECT_EQ(view->GetDocument()->m_dib.GetBitsPerPixel(), 0);
        ASSERT_TRUE(Recognise(view));
        ASSERT_EQ(m_app.Messages().Count(), 2);
        EXPECT_EQ(m_app.Messages().Last().text, "El formato del bitmap es 0 bpp. Debe ser de 8 bpp");
        EXPECT_EQ(ReadBytes(path), QByteArray("ya no es una imagen"));
    }
}

TEST_F(PictureFlow, AFileThatIsNoPictureOpensNothing)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // Eight pixels of one byte make a row of 8 bytes, which needs no padding to a multiple of 4,
    // so the rows take 64 bytes. Chopping 20 cuts into them and leaves the header with its
    // signature whole.
    QByteArray truncated = GreyBmp8(8, 8, [](int r, int c) { return std::uint8_t(r * 8 + c); });
    truncated.chop(20);
    // No signature is not a picture at all; a file cut short, even to nothing, could not be read.
    const Case cases[] = {
        {"texto.bmp", QByteArray("esto no es una imagen, solo texto"), "Archivo CDib invalido"},
        {"vacio.bmp", QByteArray(), "Error de lectura 1"},
        {"corto.bmp", truncated, "Error de lectura 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        m_app.Messages().Clear();
        EXPECT_EQ(OpenPicture(path), nullptr);
        // A failed opening must not leave an empty window behind; this also keeps the next case
        // starting from none.
        EXPECT_TRUE(m_frame->GetChildFrames().isEmpty());
        ASSERT_EQ(m_app.Messages().Count(), 1) << m_app.Messages().Texts().join('|').toStdString();
        EXPECT_EQ(m_app.Messages().Last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(ReadBytes(path), c.bytes) << "the file is left as it was";
    }
}

// A second window on a sample picture has a title of its own, which is no sample title.
TEST_F(PictureFlow, ASecondWindowOnASampleShowsClickPositions)
{
    CZOLVView* first = OpenPicture(Sample("Img1.bmp"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(ChooseMenuItem(m_frame, "Ven&tana", "&Nueva ventana"));
    ASSERT_EQ(m_frame->GetChildFrames().size(), 2);
    auto* second = qobject_cast<CZOLVView*>(m_frame->GetActiveView());
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetParentFrame()->windowTitle(), "Img1.bmp:2");
    EXPECT_EQ(first->GetParentFrame()->windowTitle(), "Img1.bmp:1");
    EXPECT_EQ(second->GetParentFrame()->pos(), QPoint(0, 0));

    // Both title bars show the magnifying glass of the picture type (its brown handle), not
    // the toolkit's green logo.
    for (CZOLVView* v : {first, second}) {
        CMDIChildWnd* f = v->GetParentFrame();
        // The icon's place is asked of the style, with an option describing the title bar as wide
        // as the frame and as high as the style's own metric.
        QStyleOptionTitleBar opt;
        opt.initFrom(f);
        opt.subControls = QStyle::SC_TitleBarSysMenu;
        opt.titleBarFlags = f->windowFlags();
        opt.rect = QRect(0, 0, f->width(), f->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, f));
        const QRect menu = f->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarSysMenu, f);
        // An empty area would give no pixels to count, and the check for green would then prove
        // nothing.
        ASSERT_FALSE(menu.isEmpty());
        const QImage bar = f->grab(menu).toImage();
        int brown = 0;
        int green = 0;
        for (int y = 0; y < bar.height(); ++y) {
            for (int x = 0; x < bar.width(); ++x) {
                const QColor c = bar.pixelColor(x, y);
                // Brown needs red over green over blue by more than 25 each: (150,100,50) counts,
                // as 150 > 125 and 100 > 75. Green must lead both others by more than 60. A grey
                // pixel, with all three equal, counts as neither.
                brown += c.red() > c.green() + 25 && c.green() > c.blue() + 25 ? 1 : 0;
                green += c.green() > c.red() + 60 && c.green() > c.blue() + 60 ? 1 : 0;
            }
        }
        EXPECT_GT(brown, 0) << f->windowTitle().toStdString();
        EXPECT_EQ(green, 0) << f->windowTitle().toStdString();
    }

    QTest::mouseClick(second->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(m_frame->GetMessageText(), "(50,50)");
    EXPECT_EQ(second->m_pShapeInfo, nullptr);
}

TEST_F(PictureFlow, ANewEmptyPictureIsRefusedWithZeroBits)
{
    bool asked = false;
    // Set up before the key press, because the dialog is modal and keyClick does not return until
    // it closes. The asked flag then tells whether the dialog came up at all.
    WhenModal<CNewTypeDlg>([&](CNewTypeDlg* dlg) {
        asked = true;
        QListWidget* list = dlg->GetList();
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "ZOLV");
        EXPECT_EQ(list->item(1)->text(), "Editor de figuras");
        list->setCurrentRow(0);
        dlg->accept();
    });
    QTest::keyClick(m_frame, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(asked);
    auto* view = qobject_cast<CZOLVView*>(m_frame->GetActiveView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), "ZOLV1");
    // Only the click succeeds here; the refusal is the message checked next, and no job is
    // started, so there is nothing to wait for.
    ASSERT_TRUE(Recognise(view));
    ASSERT_EQ(m_app.Messages().Count(), 1);
    EXPECT_EQ(m_app.Messages().Last().text, "El formato del bitmap es 0 bpp. Debe ser de 8 bpp");
    EXPECT_EQ(CRecognitionJob::RunningCount(), 0);
}

} // namespace
