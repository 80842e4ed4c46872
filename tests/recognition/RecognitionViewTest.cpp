// The recognise command inside the started program: the real detectors on real pictures, the
// progress window driven through its buttons, the image bar's marks, clicks on the samples.
#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "detect/DetectorPrototypes.h"
#include "dictionary/CImageBar.h"
#include "platform/CDocTemplate.h"
#include "platform/core/MessageBox.h"
#include "resource.h"
#include "samples/SamplePictures.h"
#include "support/AllocFailer.h"
#include "support/AppFixture.h"
#include "support/BmpBuilder.h"
#include "support/TempDictionary.h"
#include "support/WaitFor.h"
#include "workspace/CChildFrame.h"
#include "workspace/CRecognitionJob.h"
#include "workspace/CShapeInfoDlg.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <pthread.h>
#include <vector>

namespace {

QByteArray Img1Bytes()
{
    const std::vector<std::uint8_t> bytes = samples::EncodeBmp8(samples::DrawImg1());
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// A deep copy of the whole block, padding included. It stays as it was when a run or a restore
// changes the picture, so comparing two of them shows a change in any byte.
QByteArray PixelBlock(const CDib& dib)
{
    return QByteArray(reinterpret_cast<const char*>(dib.m_pBits), qsizetype(dib.GetImageByteCount()));
}

// The edge map a private Shen-Castan copy makes of the picture, rows top first.
std::vector<QByteArray> IndependentEdges(const CDib& dib)
{
    const QSize size = dib.GetPixelSize();
    // The matrix has its top row first and no padding, the picture its bottom row first and a
    // stride. Each row is therefore fetched from m_nLastRow - r, and only m_nWidth bytes of it are
    // taken.
    CPixelMatrix m(size.height(), size.width());
    for (int r = 0; r < m.m_nRows; ++r)
        std::memcpy(m.m_pRows[r], dib.m_pBits + std::size_t(dib.m_nLastRow - r) * dib.m_nStride, std::size_t(m.m_nWidth));
    // Takes the prototype's settings as they are at this moment. A test that changes
    // g_shenPrototype has to do so before calling this, or the expected edges belong to other
    // settings than the run's.
    CShen shen(g_shenPrototype);
    EXPECT_TRUE(shen.Detect(m));
    std::vector<QByteArray> rows;
    for (int r = 0; r < m.m_nRows; ++r)
        rows.emplace_back(reinterpret_cast<const char*>(m.m_pRows[r]), m.m_nWidth);
    return rows;
}

// Row r counted from the top. The caller picks the length: the width gives the pixels alone, the
// stride gives the padding as well. There is no range check on either.
QByteArray Row(const CDib& dib, int r, int bytes)
{
    return QByteArray(reinterpret_cast<const char*>(dib.m_pBits) + std::size_t(dib.m_nLastRow - r) * dib.m_nStride, bytes);
}

// Starts the whole program for each test and drives it as a user would: files are written to a
// temporary folder, opened through the document template, marked in the image bar and recognised
// by command. A run has ended for the view when its m_pJob is null, which is what Finished waits
// for; the worker itself is counted by RunningCount.
class RecognitionView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These switches are globals and keep what an earlier test left in them, so they are set
        // before the program starts.
        g_bShowProgress = true;
        g_bCannySelected = 0;
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
        // Tests count messages from zero, so anything shown during the start is dropped.
        app.Messages().Clear();
    }
    void TearDown() override
    {
        // The program goes first and the workers are waited for afterwards: a run still on when a
        // test ends must stop by itself, and none may reach into the next test.
        app.Stop();
        EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }));
        g_bShowProgress = true;
    }

    CMainFrame* Main() const { return app.MainFrame(); }

    // Writing a name a second time replaces the file's contents, which the restore tests use. The
    // QFile closes as the function returns, so the bytes are on disk before the caller opens the
    // path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Writes the file and opens it as the program does. The result is null when no document came
    // of it, so callers check it before use.
    CZOLVView* Open(const QString& name, const QByteArray& bytes)
    {
        CDocument* doc = app.App()->GetDocTemplates().at(0)->OpenDocumentFile(Write(name, bytes));
        return doc ? static_cast<CZOLVView*>(doc->GetFirstView()) : nullptr;
    }

    // Space toggles a mark, so a name that is already marked would lose it here. The closing check
    // compares the count of all marks with the names given, so it holds only when nothing else was
    // marked before. Marks go on in tree order, whatever the order of names.
    void Mark(const QStringList& names)
    {
        QTreeWidget* tree = Main()->GetImageBar()->GetTree();
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i) {
                QTreeWidgetItem* item = tree->topLevelItem(g)->child(i);
                if (!names.contains(item->text(0)))
                    continue;
                tree->setCurrentItem(item);
                QTest::keyClick(tree, Qt::Key_Space);
            }
        }
        ASSERT_EQ(Main()->GetImageBar()->GetMarkedNames().size(), names.size());
    }

    // "Reconocer" on the given view, made active first.
    void Recognize(CZOLVView* view)
    {
        // The command is routed to the active view, so without this another open window would be
        // recognised instead.
        view->GetParentFrame()->MDIActivate();
        ASSERT_EQ(Main()->GetActiveView(), view);
        ASSERT_TRUE(Main()->RouteCommand(ID_RECOGNIZE));
    }

    // Also true at once when no run was begun, so a test that must know that a run took place
    // checks something else too, such as the changed pixels.
    static bool Finished(CZOLVView* view)
    {
        return WaitFor([view] { return view->m_pJob == nullptr; }, 60000);
    }

    static QStringList ReportLines(const CZOLVView* view)
    {
        // The text ends each line with a line break, so "a\nb\n" splits into "a", "b" and an empty
        // piece, which is dropped to leave the two real lines.
        QStringList lines = view->m_progressDlg.ReportText().split('\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }

    // The point is in viewport coordinates, so it does not move with the scroll position.
    static void ClickAt(CZOLVView* view, QPoint p) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p); }

    // The order of these members matters: app is built from dict's folder, so dict must exist
    // before it and is destroyed after it.
    TempDictionary dict;
    AppFixture app{dict.Folder()};
    QTemporaryDir dir;
};

TEST_F(RecognitionView, OnlyEightBitPicturesAreRecognised)
{
    struct Case {
        const char* name;
        QByteArray bytes; // empty: a new, empty document
        const char* text;
    };
    BmpFields colour;
    colour.width = 3;
    colour.height = 2;
    colour.bpp = 24;
    BmpFields mono = colour;
    mono.bpp = 1;
    const Case cases[] = {
        {"color.bmp", BuildBmp(colour), "El formato del bitmap es 24 bpp. Debe ser de 8 bpp"},
        {"mono.bmp", BuildBmp(mono), "El formato del bitmap es 1 bpp. Debe ser de 8 bpp"},
        {"", QByteArray(), "El formato del bitmap es 0 bpp. Debe ser de 8 bpp"},
    };
    for (const Case& c : cases) {
        app.Messages().Clear();
        CZOLVView* view = nullptr;
        if (c.bytes.isEmpty()) {
            CDocument* doc = app.App()->GetDocTemplates().at(0)->OpenDocumentFile(QString());
            ASSERT_TRUE(doc);
            view = static_cast<CZOLVView*>(doc->GetFirstView());
        } else {
            view = Open(c.name, c.bytes);
        }
        ASSERT_TRUE(view) << c.name;
        Recognize(view);
        ASSERT_EQ(app.Messages().Count(), 1) << c.name;
        EXPECT_EQ(app.Messages().Last().text, c.text);
        EXPECT_EQ(app.Messages().Last().caption, "Error");
        EXPECT_EQ(app.Messages().Last().type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(app.Messages().Last().type & MB_TYPEMASK, MB_OK);
        // The message must belong to the view that was asked, not to the main window.
        EXPECT_EQ(app.Messages().Last().owner, view);
        // The refusal has to come before anything is set up: no job, no progress window and no
        // worker may be left behind.
        EXPECT_EQ(view->m_pJob, nullptr);
        EXPECT_EQ(view->m_progressDlg.GetWindow(), nullptr);
        EXPECT_EQ(CRecognitionJob::RunningCount(), 0);
    }
}

namespace {
// Until it goes out of scope, every new thread asks for more stack than an address space holds,
// so the system gives none.
class NoNewThreads {
public:
    // Changes the default attributes of the whole process, so any thread made with default
    // attributes is affected while the object lives, not only the run's worker. Keep its scope
    // down to the call under test.
    NoNewThreads()
    {
        // Kept so that the destructor can put back exactly what was the default.
        pthread_getattr_default_np(&m_normal);
        pthread_attr_t huge;
        pthread_getattr_default_np(&huge);
        // 1 << 47 bytes is 128 TiB, which the system cannot map for a stack, so creating the
        // thread fails instead of the thread itself.
        pthread_attr_setstacksize(&huge, std::size_t{1} << 47);
        // The new default may be refused. The outcome is kept so that a test can stop there,
        // rather than pass or fail with threads still to be had.
        m_set = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~NoNewThreads()
    {
        pthread_setattr_default_np(&m_normal);
        pthread_attr_destroy(&m_normal);
    }
    // A copy would restore the default and destroy m_normal a second time.
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;
    bool Set() const { return m_set; }

private:
    pthread_attr_t m_normal;
    bool m_set = false;
};
} // namespace

// A run that cannot start is reported with an error icon, holds nothing and leaves the picture
// as it was; with what it lacked back, the same picture is recognised.
TEST_F(RecognitionView, ARunThatCannotStartIsReportedAndTheNextOneWorks)
{
    struct Case {
        const char* what;
        const char* message;
        // Asks for the run while what it needs is held back.
        std::function<void(CZOLVView*)> refusedRun;
    };
    const std::vector<Case> cases = {
        {"no memory for the job's copy of the picture", "No hay memoria suficiente para reconocer la imagen.",
         [this](CZOLVView* view) {
             {
                 // A limit of 0 lets no allocation through, so the very first one the job makes
                 // for its copy fails.
                 AllocFailer fail(0, true);
                 Recognize(view);
                 // Shows that memory was really asked for under the failer, so the refusal comes
                 // from there and not from some earlier check.
                 EXPECT_GE(AllocFailer::Count(), 1);
             }
             EXPECT_EQ(view->m_progressDlg.GetWindow(), nullptr);
         }},
        {"no thread for the run", "No se pudo iniciar el reconocimiento.",
         [this](CZOLVView* view) {
             // Lives to the end of the lambda, so threads can be had again before the second
             // attempt below.
             NoNewThreads noThreads;
             ASSERT_TRUE(noThreads.Set());
             Recognize(view);
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.Messages().Clear();
        // The document of the first case stays open, so each case gets a file and a view of its
        // own.
        CZOLVView* view = Open(QStringLiteral("Img1-%1.bmp").arg(++index), Img1Bytes());
        ASSERT_TRUE(view);
        const QByteArray before = PixelBlock(view->GetDocument()->m_dib);
        // An ASSERT inside the lambda ends only the lambda. The checks that follow still run and
        // would fail on the missing message.
        c.refusedRun(view);
        ASSERT_EQ(app.Messages().Count(), 1);
        EXPECT_EQ(app.Messages().Last().text, c.message);
        EXPECT_EQ(app.Messages().Last().type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(view->m_pJob, nullptr);
        EXPECT_EQ(CRecognitionJob::RunningCount(), 0);
        EXPECT_EQ(view->m_progressDlg.GetWindow(), nullptr) << "no progress window stays for a run that never began";
        EXPECT_EQ(PixelBlock(view->GetDocument()->m_dib), before);

        // The same view is asked again with nothing held back. Had the failed attempt left a job
        // behind, this command would be ignored as a second one during a run, and the picture
        // would not change.
        app.Messages().Clear();
        Recognize(view);
        ASSERT_TRUE(Finished(view));
        EXPECT_EQ(app.Messages().Count(), 0);
        EXPECT_NE(PixelBlock(view->GetDocument()->m_dib), before);
    }
}

TEST_F(RecognitionView, ARunReportsTheMarkedNamesThenTheStagesAndReplacesThePicture)
{
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    CDib& dib = view->GetDocument()->m_dib;
    ASSERT_EQ(dib.m_nStride, 432) << "430 pixels: two padding bytes per row";
    // Computed before the run, since the run overwrites the very picture this reads.
    const std::vector<QByteArray> expected = IndependentEdges(dib);
    // Tree order, not the order of marking.
    Mark({"Hexagono", "Circulo", "Cuadrado"});

    Recognize(view);
    QDialog* wnd = view->m_progressDlg.GetWindow();
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->windowTitle(), "Img1.bmp");
    // The dialog is deleted when the run ends, so wnd may dangle after the wait. The QPointer
    // turns null instead and can be tested.
    QPointer<QDialog> watch = wnd;
    ASSERT_TRUE(Finished(view));

    EXPECT_FALSE(watch) << "closes by itself at the end";
    EXPECT_EQ(view->m_searchNames, (QStringList{"Cuadrado", "Circulo", "Hexagono"}));
    // m_nLastRow is the index of the last row, hence the + 1 to reach all the rows.
    for (int r = 0; r < dib.m_nLastRow + 1; ++r) {
        ASSERT_EQ(Row(dib, r, 430), expected[std::size_t(r)]) << "row " << r;
        // The two bytes after the 430 pixels were zero in the file, and the result must not spill
        // into them.
        ASSERT_EQ(Row(dib, r, 432).right(2), QByteArray(2, '\0')) << "padding of row " << r;
    }
    EXPECT_EQ(app.Messages().Count(), 0);
    // The pixels have changed, yet the document does not count as modified.
    EXPECT_FALSE(view->GetDocument()->IsModified());
}

TEST_F(RecognitionView, TheReportListsWhatIsSearchedForBeforeTheStages)
{
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    Recognize(view);
    // Kept open to read it afterwards.
    QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
    ASSERT_TRUE(Finished(view));
    QStringList lines = ReportLines(view);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Buscando:");
    // Names are indented by two spaces and stages are not, which is how the lines are told apart
    // here and below.
    EXPECT_FALSE(lines[1].startsWith("  ")) << "no image marked: the stages follow at once";
    EXPECT_EQ(view->m_progressDlg.m_progress->value(), 100);

    Mark({"Tenedor", "Circulo"});
    // The window was kept by the click during the first run, so it stays open after this one too
    // and its report can be read without clicking again.
    Recognize(view);
    ASSERT_TRUE(Finished(view));
    lines = ReportLines(view);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Buscando:", "  Circulo", "  Tenedor"}));
    EXPECT_FALSE(lines[3].startsWith("  "));
}

TEST_F(RecognitionView, ShowProgressIsACheckedSwitchAndWithItOffNoWindowShows)
{
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    // The command may be offered in more than one place, so every action it has is checked for the
    // same state.
    const QList<QAction*> actions = Main()->GetCommandActions(ID_SHOW_PROGRESS);
    ASSERT_FALSE(actions.isEmpty());
    Main()->UpdateCommandUI();
    for (QAction* a : actions) {
        EXPECT_TRUE(a->isEnabled());
        EXPECT_TRUE(a->isChecked()) << "on at start";
    }
    // Routing the command flips the global switch, while the actions show it only after
    // UpdateCommandUI.
    ASSERT_TRUE(Main()->RouteCommand(ID_SHOW_PROGRESS));
    Main()->UpdateCommandUI();
    for (QAction* a : actions)
        EXPECT_FALSE(a->isChecked());
    EXPECT_FALSE(g_bShowProgress);

    const QByteArray before = PixelBlock(view->GetDocument()->m_dib);
    Recognize(view);
    EXPECT_EQ(view->m_progressDlg.GetWindow(), nullptr);
    ASSERT_TRUE(Finished(view));
    // Looked at again after the end, as a window could also have been opened by the run itself.
    EXPECT_EQ(view->m_progressDlg.GetWindow(), nullptr);
    const QByteArray after = PixelBlock(view->GetDocument()->m_dib);
    EXPECT_NE(after, before) << "the result is still applied";

    ASSERT_TRUE(Main()->RouteCommand(ID_SHOW_PROGRESS));
    EXPECT_TRUE(g_bShowProgress);

    // Without a picture window the commands are there but disabled.
    view->GetDocument()->OnCloseDocument();
    QApplication::processEvents();
    Main()->UpdateCommandUI();
    for (unsigned id : {ID_RECOGNIZE, ID_SHOW_PROGRESS, ID_OPTIONS})
        EXPECT_FALSE(Main()->GetCommandState(id).m_bEnabled) << id;
}

TEST_F(RecognitionView, CancelLeavesThePictureExactlyAsItWas)
{
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    const QByteArray before = PixelBlock(view->GetDocument()->m_dib);
    Recognize(view);
    QPointer<QDialog> wnd = view->m_progressDlg.GetWindow();
    // No event is handled between the command and this click, so the detector is still at its
    // first report and the cancel comes before any result.
    QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(Finished(view));
    EXPECT_EQ(PixelBlock(view->GetDocument()->m_dib), before);
    EXPECT_FALSE(wnd);
}

TEST_F(RecognitionView, KeptWindowIsReusedClearedAndAHiddenOneComesBack)
{
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    Recognize(view);
    QPointer<QDialog> wnd = view->m_progressDlg.GetWindow();
    QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
    ASSERT_TRUE(Finished(view));
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    // The button's text has changed with the click: it now offers to close the window
    // automatically again.
    EXPECT_EQ(view->m_progressDlg.KeepButton()->text(), "Cerrar auto.");

    // Hidden with Escape during the next run: the run goes on and its result is applied.
    view->GetDocument()->OnRestoreImage();
    // The first run left outlines in the picture. Starting from the restored pixels makes the
    // comparison after the second run tell whether its result was applied.
    const QByteArray restored = PixelBlock(view->GetDocument()->m_dib);
    Recognize(view);
    EXPECT_EQ(view->m_progressDlg.GetWindow(), wnd.data());
    EXPECT_EQ(ReportLines(view).value(0), "Buscando:");
    // Escape hides the window without cancelling, unlike the cancel button, so the job goes on
    // behind it.
    QTest::keyClick(wnd, Qt::Key_Escape);
    EXPECT_FALSE(wnd->isVisible());
    ASSERT_TRUE(Finished(view));
    EXPECT_NE(PixelBlock(view->GetDocument()->m_dib), restored);
    ASSERT_TRUE(wnd) << "kept windows are not destroyed, hidden or not";
    EXPECT_EQ(ReportLines(view).count("Buscando:"), 1) << "cleared by the new run";

    Recognize(view);
    // Starting a run must show the kept window again, though the user had hidden it during the
    // last one.
    EXPECT_TRUE(wnd->isVisible());
    ASSERT_TRUE(Finished(view));
}

TEST_F(RecognitionView, ASecondRecogniseDuringARunIsIgnored)
{
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    Recognize(view);
    CRecognitionJob* job = view->m_pJob;
    ASSERT_TRUE(job);
    // A second job would replace the pointer, raise the count, or clear and refill the report. The
    // four checks that follow cover each of these, and a message besides.
    Recognize(view);
    EXPECT_EQ(view->m_pJob, job);
    EXPECT_EQ(CRecognitionJob::RunningCount(), 1);
    // No event has been handled since the start, so no stage has arrived yet and the heading
    // stands alone.
    EXPECT_EQ(ReportLines(view), QStringList{"Buscando:"});
    EXPECT_EQ(app.Messages().Count(), 0);
    ASSERT_TRUE(Finished(view));
}

TEST_F(RecognitionView, ClosingTheWindowDuringItsRunEndsTheRunCleanly)
{
    // Both ways are needed: with progress off there is no progress window whose end could stop the
    // detector.
    for (bool progress : {true, false}) {
        g_bShowProgress = progress;
        CZOLVView* view = Open("Img1.bmp", Img1Bytes());
        ASSERT_TRUE(view);
        Recognize(view);
        ASSERT_EQ(CRecognitionJob::RunningCount(), 1);
        // The view is not deleted by the close call itself, so the test first waits for the
        // QPointer to turn null and then for the worker.
        QPointer<CZOLVView> watch = view;
        view->GetDocument()->OnCloseDocument();
        ASSERT_TRUE(WaitFor([&] { return !watch; }));
        EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, 60000));
        // Gives a completion still queued for the closed view the chance to arrive, so that the
        // check for messages means something.
        QApplication::processEvents();
        EXPECT_EQ(app.Messages().Count(), 0);
    }
    // The program goes on working.
    g_bShowProgress = true;
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    Recognize(view);
    ASSERT_TRUE(Finished(view));
}

TEST_F(RecognitionView, RunsOfTwoViewsOverlap)
{
    CZOLVView* first = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(first);
    // 37 pixels need a stride of 40, so this picture has padding too. The values wrap in a byte:
    // at row 22, column 36 they give 252 + 66 = 318, stored as 62.
    CZOLVView* second = Open("grey.bmp", GreyBmp8(37, 23, [](int r, int c) { return std::uint8_t(c * 7 + r * 3); }));
    ASSERT_TRUE(second);
    // Both expectations are taken before either run starts, from pictures that are still
    // unchanged.
    const std::vector<QByteArray> expectedFirst = IndependentEdges(first->GetDocument()->m_dib);
    const std::vector<QByteArray> expected = IndependentEdges(second->GetDocument()->m_dib);
    Recognize(first);
    Recognize(second);
    EXPECT_TRUE(first->m_pJob || second->m_pJob);
    ASSERT_TRUE(Finished(first));
    ASSERT_TRUE(Finished(second));
    // Each picture gets its own outlines: neither run is lost to, or mixed with, the other.
    const CDib& dib = second->GetDocument()->m_dib;
    for (int r = 0; r < 23; ++r)
        EXPECT_EQ(Row(dib, r, 37), expected[std::size_t(r)]) << r;
    const CDib& firstDib = first->GetDocument()->m_dib;
    const QSize firstSize = firstDib.GetPixelSize();
    // Guards the indexing in the loop below, which uses the picture's present height.
    ASSERT_EQ(expectedFirst.size(), std::size_t(firstSize.height()));
    for (int r = 0; r < firstSize.height(); ++r)
        ASSERT_EQ(Row(firstDib, r, firstSize.width()), expectedFirst[std::size_t(r)]) << "first picture, row " << r;
}

TEST_F(RecognitionView, ARestoreToAnotherSizeDuringTheRunKeepsTheNewPicture)
{
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    Recognize(view);
    const QByteArray smaller = GreyBmp8(20, 10, [](int r, int c) { return std::uint8_t(r + c); });
    // Replaces the file on disk while the run works on its own copy of the larger picture; the
    // restore then reads the small one.
    Write("Img1.bmp", smaller);
    view->GetDocument()->OnRestoreImage();
    // Taken after the restore and before the completion is handled. The run's result no longer
    // fits the picture's size and has to be dropped, so these bytes must survive.
    const QByteArray loaded = PixelBlock(view->GetDocument()->m_dib);
    ASSERT_TRUE(Finished(view));
    EXPECT_EQ(view->GetDocument()->m_dib.GetPixelSize(), QSize(20, 10));
    EXPECT_EQ(PixelBlock(view->GetDocument()->m_dib), loaded);
}

TEST_F(RecognitionView, ClicksOnASampleShowTheSearchedShapeAtThePoint)
{
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    ClickAt(view, {50, 50});
    // The region is there, but a shape is reported only if it is among the names of the last run.
    EXPECT_EQ(view->m_pShapeInfo, nullptr) << "nothing searched for before the first run";

    Mark({"Cuadrado", "Circulo"});
    g_bShowProgress = false;
    Recognize(view);
    ASSERT_TRUE(Finished(view));
    // The check on the focus widget further down needs the main window to be active, so the test
    // activates it and waits for that.
    view->GetParentFrame()->MDIActivate();
    Main()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));

    ClickAt(view, {50, 50});
    ASSERT_TRUE(view->m_pShapeInfo);
    // The next click deletes the popup, so it is watched through a QPointer.
    QPointer<CShapeInfoDlg> popup = view->m_pShapeInfo;
    EXPECT_TRUE(popup->isVisible());
    // The figures agree with a square of 3 cm sides: 3 * 3 = 9 and 4 * 3 = 12.
    EXPECT_EQ(popup->Text(), "Nombre: Cuadrado\nÁrea: 9.00 cm2\nPerimetro: 12.00 cm");
    // The popup's corner sits on the clicked point, turned from viewport into screen coordinates.
    EXPECT_EQ(popup->pos(), view->viewport()->mapToGlobal(QPoint(50, 50)));
    EXPECT_EQ(QApplication::focusWidget(), view) << "the focus goes back to the view";

    // This point lies outside the square's region, so the old popup goes and no new one takes its
    // place.
    ClickAt(view, {106, 50});
    EXPECT_FALSE(popup) << "any click removes the last popup";
    EXPECT_EQ(view->m_pShapeInfo, nullptr);

    ClickAt(view, {100, 200});
    ASSERT_TRUE(view->m_pShapeInfo);
    EXPECT_EQ(view->m_pShapeInfo->Text(), "Nombre: Circulo\nÁrea: 16.61 cm2\nPerimetro: 14.45 cm");
    ClickAt(view, {300, 250});
    EXPECT_EQ(view->m_pShapeInfo, nullptr) << "Hexagono was not searched for";
    EXPECT_NE(Main()->GetMessageText(), "(300,250)") << "a sample title never goes to the status bar";
}

// Each run searches for what is marked when it starts: a shape unmarked since the last run is
// no longer reported, neither in the report nor by a click on it.
TEST_F(RecognitionView, EachRunSearchesForTheNamesMarkedWhenItStarts)
{
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    Mark({"Cuadrado"});
    Recognize(view);
    ASSERT_TRUE(Finished(view));
    ASSERT_EQ(view->m_searchNames, QStringList{"Cuadrado"});

    // Space on a marked image takes its mark off.
    QTreeWidget* tree = Main()->GetImageBar()->GetTree();
    for (const char* name : {"Cuadrado", "Circulo"}) {
        // The names are children of the group items, so a search without MatchRecursive would not
        // find them.
        const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name;
        tree->setCurrentItem(found.first());
        // The same key does both jobs: it takes the mark off Cuadrado, marked above, and puts one
        // on Circulo.
        QTest::keyClick(tree, Qt::Key_Space);
    }
    ASSERT_EQ(Main()->GetImageBar()->GetMarkedNames(), QStringList{"Circulo"});
    Recognize(view);
    // The names enter the report as the run starts, so they can be read before the wait. The
    // window may close at the end and is not relied on afterwards.
    EXPECT_EQ(ReportLines(view).mid(0, 2), (QStringList{"Buscando:", "  Circulo"}));
    ASSERT_TRUE(Finished(view));
    EXPECT_EQ(view->m_searchNames, QStringList{"Circulo"});
    ClickAt(view, {50, 50});
    EXPECT_EQ(view->m_pShapeInfo, nullptr) << "Cuadrado was not searched for in the last run";
    ClickAt(view, {100, 200});
    ASSERT_TRUE(view->m_pShapeInfo);
    EXPECT_EQ(view->m_pShapeInfo->Text(), "Nombre: Circulo\nÁrea: 16.61 cm2\nPerimetro: 14.45 cm");
}

TEST_F(RecognitionView, OtherTitlesShowTheClickInTheStatusBar)
{
    // The title differs from the sample's only in its first letter's case, which is enough to make
    // it no sample.
    CZOLVView* other = Open("img1.bmp", Img1Bytes());
    ASSERT_TRUE(other);
    // Set directly, without a run, so that the title alone decides what the click does.
    other->m_searchNames = QStringList{"Cuadrado"};
    ClickAt(other, {50, 50});
    EXPECT_EQ(other->m_pShapeInfo, nullptr);
    EXPECT_EQ(Main()->GetMessageText(), "(50,50)");

    CZOLVView* sample = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(sample);
    sample->GetParentFrame()->MDIActivate();
    Main()->OnWindowNew();
    QApplication::processEvents();
    auto* second = qobject_cast<CZOLVView*>(Main()->GetActiveView());
    ASSERT_TRUE(second);
    ASSERT_NE(second, sample);
    // With two windows on one document the title gets a number. It then no longer equals the
    // sample's title, so the click goes to the status bar.
    ASSERT_EQ(second->GetParentFrame()->windowTitle(), "Img1.bmp:2");
    second->m_searchNames = QStringList{"Cuadrado"};
    ClickAt(second, {7, 9});
    EXPECT_EQ(second->m_pShapeInfo, nullptr);
    EXPECT_EQ(Main()->GetMessageText(), "(7,9)");
}

TEST_F(RecognitionView, RegionsStayFixedToTheWindowWhenScrolled)
{
    // The bytes are those of the other sample: the regions follow from the window's title, not
    // from what the picture shows.
    CZOLVView* view = Open("Img2.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    view->m_searchNames = QStringList{"Rectangulo"};
    // Made smaller than the picture, as otherwise there would be nothing to scroll.
    view->GetParentFrame()->resize(200, 150);
    QApplication::processEvents();
    view->ScrollToPosition(QPoint(100, 60));
    ASSERT_GT(view->horizontalScrollBar()->value(), 0);
    // With the view scrolled by (100, 60) this is the picture's point (110, 160), but the region
    // is looked up with (10, 100) as clicked.
    ClickAt(view, {10, 100});
    ASSERT_TRUE(view->m_pShapeInfo);
    EXPECT_EQ(view->m_pShapeInfo->Text(), "Nombre: Rectangulo\nÁrea: 56.00 cm2\nPerimetro: 30.00 cm");
}

TEST_F(RecognitionView, OptionsCommandBelongsToThePictureWindow)
{
    Main()->UpdateCommandUI();
    EXPECT_FALSE(Main()->GetCommandState(ID_OPTIONS).m_bEnabled);
    CZOLVView* view = Open("Img1.bmp", Img1Bytes());
    ASSERT_TRUE(view);
    EXPECT_TRUE(Main()->GetCommandState(ID_OPTIONS).m_bEnabled);
    bool shown = false;
    // The command shows a modal dialog and does not return until it is closed. The timer is
    // therefore set first and fires inside the dialog's own event loop, where it reads the title
    // and rejects.
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = dlg->windowTitle() == "Dialog";
            dlg->reject();
        }
    });
    ASSERT_TRUE(Main()->RouteCommand(ID_OPTIONS));
    // Stays false if no dialog came up, so the command cannot pass by doing nothing.
    EXPECT_TRUE(shown);
}

} // namespace

namespace {

TEST_F(RecognitionView, TheWindowStaysResponsiveWhileALargePictureIsDetected)
{
    // 4096 x 4096 is about 16.8 million pixels, enough work for the run to be still on while the
    // checks below are made. The pattern is a board of 64-pixel squares, alternately 40 and 200.
    const int n = 4096;
    CZOLVView* view = Open("grande.bmp", GreyBmp8(n, n, [](int r, int c) { return std::uint8_t((r / 64 + c / 64) % 2 ? 200 : 40); }));
    ASSERT_TRUE(view);
    view->GetParentFrame()->resize(300, 200);
    Recognize(view);
    ASSERT_TRUE(view->m_pJob);
    // While the worker detects, the window answers clicks, scrolling and repaints.
    ClickAt(view, {12, 34});
    // The title is not a sample's, so the click's point goes to the status bar, which shows that
    // the click was handled during the run.
    EXPECT_EQ(Main()->GetMessageText(), "(12,34)");
    view->ScrollToPosition(QPoint(2000, 2000));
    QApplication::processEvents();
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(view->viewport()->grab().isNull());
    EXPECT_TRUE(view->m_pJob) << "still running";
    // The result is not wanted; cancelling saves the test the rest of the detection.
    QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(Finished(view));
}

} // namespace

namespace {

TEST_F(RecognitionView, LeavingTheProgramDuringARunEndsItCleanly)
{
    const int n = 4096;
    CZOLVView* view = Open("grande.bmp", GreyBmp8(n, n, [](int r, int c) { return std::uint8_t((r * 31 + c * 17) % 251); }));
    ASSERT_TRUE(view);
    Recognize(view);
    ASSERT_EQ(CRecognitionJob::RunningCount(), 1);
    // TearDown calls Stop again, so a second call has to be harmless.
    app.Stop();
    // The progress window went with the view, so the detector stops at its next report; the
    // worker frees the run without touching the windows that are gone.
    EXPECT_TRUE(CRecognitionJob::WaitForRuns(30000));
}

} // namespace

namespace {

// A Shen-Castan window far wider than the picture makes the gradient stage last minutes; a run
// nobody waits for any more must not have to finish it.
class WideWindowRun : public RecognitionView {
protected:
    void SetUp() override
    {
        // The base starts the program first, and the wide window is set afterwards, so it holds
        // for the runs the test begins.
        RecognitionView::SetUp();
        g_shenPrototype.m_nWindow = 100000;
    }
    void TearDown() override
    {
        // The base waits for the workers before the prototype changes under them. The prototype is
        // a global, so the 7 must be put back for the tests that follow.
        RecognitionView::TearDown();
        g_shenPrototype.m_nWindow = 7;
    }

    CZOLVView* OpenLarge()
    {
        // A texture full of zero crossings: every one sums the whole enlarged picture.
        return Open("ancho.bmp", GreyBmp8(1500, 1500, [](int r, int c) { return std::uint8_t((r * 31 + c * 17) % 251); }));
    }

    // Reads the stage from the report, so it works only for a run that shows its progress. It
    // gives up with false after 20 seconds.
    static bool InGradientStage(const CZOLVView* view)
    {
        return WaitFor([view] { return ReportLines(view).contains("Localizando cruce cero..."); }, 20000);
    }
};

TEST_F(WideWindowRun, CancelStopsTheGradientStageAtOnce)
{
    CZOLVView* view = OpenLarge();
    ASSERT_TRUE(view);
    const QByteArray before = PixelBlock(view->GetDocument()->m_dib);
    Recognize(view);
    ASSERT_TRUE(InGradientStage(view));
    // Set directly, so that the window outlives the cancelled run and its last line can be read
    // below.
    view->m_progressDlg.m_bKeepOpen = true;
    QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
    // The limit of 20 seconds is far below the minutes the stage would take, so waiting for its
    // end would fail here.
    ASSERT_TRUE(WaitFor([view] { return view->m_pJob == nullptr; }, 20000));
    // As any cancel: the next stage is reported and the picture is left as it was. A worker
    // slow to wake from the last report finds the request already there and stops at once.
    const QString last = ReportLines(view).back();
    EXPECT_TRUE(last == "Thresholding..." || last == "Localizando cruce cero...") << last.toStdString();
    EXPECT_EQ(PixelBlock(view->GetDocument()->m_dib), before);
    EXPECT_EQ(app.Messages().Count(), 0) << "a cancelled run is no lack of memory";
}

// A window kept from an earlier run stays on screen with its "Cancelar"; a later run started
// with "Ver Progreso" off is not shown there, and that button does not stop it.
TEST_F(WideWindowRun, TheKeptWindowsCancelDoesNotStopALaterRunItDoesNotShow)
{
    // The first run only has to leave a kept window behind, so it gets the short setting; the wide
    // one comes back before the second run.
    g_shenPrototype.m_nWindow = 7;
    CZOLVView* view = OpenLarge();
    ASSERT_TRUE(view);
    Recognize(view);
    QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
    ASSERT_TRUE(Finished(view));
    QPointer<QDialog> kept = view->m_progressDlg.GetWindow();
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->isVisible());

    g_shenPrototype.m_nWindow = 100000;
    g_bShowProgress = false;
    Recognize(view);
    ASSERT_TRUE(view->m_pJob);
    // The click lands on the window of the first run, whose buttons are still live.
    QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(view->m_pJob) << "the run goes on";
    // Besides the job being there, the detector itself must not have been told to stop; a request
    // would show here even before the worker reacts.
    EXPECT_FALSE(view->m_pJob->m_pDetector->StopRequested());
    EXPECT_EQ(CRecognitionJob::RunningCount(), 1);

    // Closing the window ends the long run.
    view->GetParentFrame()->close();
    EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, 20000));
}

TEST_F(WideWindowRun, ClosingTheWindowStopsTheRunWhereverItIs)
{
    for (const bool progress : {true, false}) {
        SCOPED_TRACE(progress);
        g_bShowProgress = progress;
        CZOLVView* view = OpenLarge();
        ASSERT_TRUE(view);
        Recognize(view);
        ASSERT_EQ(CRecognitionJob::RunningCount(), 1);
        // Without progress there is no report to tell the stage by, so that run is closed wherever
        // it happens to be.
        if (progress) {
            ASSERT_TRUE(InGradientStage(view));
        }
        view->GetParentFrame()->close();
        // The view goes when the event loop deletes it, as in the program.
        EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, 20000));
    }
}

// Two runs at once, the first holding the detector's helper threads in its long stage: closing
// its window stops it alone, and the second, which meanwhile found the helpers busy and then free,
// goes to its end with its own picture's outlines.
TEST_F(WideWindowRun, ClosingOneOfTwoRunningWindowsLeavesTheOtherItsResult)
{
    CZOLVView* closing = OpenLarge();
    ASSERT_TRUE(closing);
    Recognize(closing);
    ASSERT_TRUE(InGradientStage(closing));

    // The first run is already in its long stage with the wide window; the 7 is for the second run
    // and for the expected edges, which must share one setting.
    g_shenPrototype.m_nWindow = 7;
    CZOLVView* kept = Open("otra.bmp", GreyBmp8(181, 157, [](int r, int c) { return std::uint8_t((r * r + 5 * c) % 199); }));
    ASSERT_TRUE(kept);
    const std::vector<QByteArray> expected = IndependentEdges(kept->GetDocument()->m_dib);
    Recognize(kept);
    // No event is handled in between: the second run waits on its first report, so both are
    // going when the first window closes.
    ASSERT_EQ(CRecognitionJob::RunningCount(), 2);
    closing->GetParentFrame()->close();
    // Kept, so that its report can be read at the end.
    QTest::mouseClick(kept->m_progressDlg.KeepButton(), Qt::LeftButton);

    // Both workers end first, and then Finished waits for the second view to take its result,
    // which happens only when its completion message is handled.
    ASSERT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, 30000));
    ASSERT_TRUE(Finished(kept));
    const QStringList lines = ReportLines(kept);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), "Contorno detectado");
    const CDib& dib = kept->GetDocument()->m_dib;
    for (int r = 0; r < 157; ++r)
        ASSERT_EQ(Row(dib, r, 181), expected[std::size_t(r)]) << "row " << r;
    EXPECT_EQ(app.Messages().Count(), 0);
}

} // namespace

namespace {

// What the screen shows of a view's window: its backing store, not a fresh drawing.
QImage OnScreen(CZOLVView* view)
{
    // Grabs the top window as the screen holds it and cuts out the part under the viewport. A view
    // that was never told to repaint thus shows its old pixels, which rendering the widget anew
    // would hide. RGB32 makes the pixels comparable.
    QWidget* top = view->window();
    const QImage whole = top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = view->viewport()->mapTo(top, QPoint(0, 0));
    return whole.copy(QRect(at, view->viewport()->size()));
}

// Two windows on one picture: the outlines a run puts into the picture show in both, not only
// in the window that ran it.
TEST_F(RecognitionView, TheResultShowsInEveryWindowOfThePicture)
{
    // A dark block, 30 wide and 20 high, in the top left corner on a light ground. The point (5,
    // 5) is well inside it, away from its edges.
    const QByteArray grey = GreyBmp8(60, 40, [](int r, int c) { return std::uint8_t(r < 20 && c < 30 ? 40 : 200); });
    CZOLVView* first = Open("dos.bmp", grey);
    ASSERT_TRUE(first);
    first->GetParentFrame()->MDIActivate();
    Main()->OnWindowNew();
    QApplication::processEvents();
    auto* second = qobject_cast<CZOLVView*>(Main()->GetActiveView());
    ASSERT_TRUE(second && second != first);
    // The new window is put beside the first, so that neither covers the point read in the other.
    second->GetParentFrame()->move(first->GetParentFrame()->frameGeometry().topRight() + QPoint(10, 0));
    const QPoint inside(5, 5); // background of the outline picture, dark before
    // Waits until the second window has been painted with the old picture; otherwise a first late
    // paint could pass for the refresh under test.
    ASSERT_TRUE(WaitFor([&] { return qGray(OnScreen(second).pixel(inside)) == 40; }));
    ASSERT_EQ(qGray(OnScreen(first).pixel(inside)), 40);

    g_bShowProgress = false;
    Recognize(first);
    ASSERT_TRUE(Finished(first));
    const CDib& dib = first->GetDocument()->m_dib;
    const int now = dib.m_pBits[std::size_t(dib.m_nLastRow - inside.y()) * dib.m_nStride + inside.x()];
    // Fixes the new value as 255, so the two waits below cannot succeed on the old 40.
    ASSERT_EQ(now, 255);
    EXPECT_TRUE(WaitFor([&] { return qGray(OnScreen(first).pixel(inside)) == now; }));
    EXPECT_TRUE(WaitFor([&] { return qGray(OnScreen(second).pixel(inside)) == now; }))
        << "the other window still shows the picture before the run";
}

} // namespace

namespace {

// Memory running out in the detector ends the run as a stop would, and the user is told once the
// run is over; a cancelled run says nothing.
TEST_F(RecognitionView, ADetectorOutOfMemoryIsToldOnceTheRunHasEnded)
{
    struct Case {
        const char* what;
        int canny;
        bool progress;
        bool keep;
    };
    const Case cases[] = {
        {"Shen-Castan with progress", 0, true, false},
        {"Shen-Castan without progress", 0, false, false},
        {"Shen-Castan, window kept", 0, true, true},
        {"Canny with progress", 1, true, false},
        {"Canny without progress", 1, false, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_bCannySelected = c.canny;
        g_bShowProgress = c.progress;
        app.Messages().Clear();
        CZOLVView* view = Open(QStringLiteral("poca-%1.bmp").arg(++index),
                               GreyBmp8(37, 23, [](int r, int c) { return std::uint8_t(r < 12 && c < 20 ? 30 : 210); }));
        ASSERT_TRUE(view);
        CDib& dib = view->GetDocument()->m_dib;
        const QByteArray before = PixelBlock(dib);
        const QByteArray info(reinterpret_cast<const char*>(dib.m_pInfo), qsizetype(dib.GetInfoSize()));
        // What the job's own copy of the picture takes; the detector's first allocation follows.
        int jobAllocations = 0;
        {
            // A limit this high is never reached, so nothing fails and the object only counts. The
            // job prepared here is thrown away at the end of the block; it exists to learn how
            // many allocations one takes.
            AllocFailer counting(1 << 30);
            std::unique_ptr<CRecognitionJob> job(CRecognitionJob::Prepare(dib, CWindowHandle()));
            ASSERT_TRUE(job);
            jobAllocations = AllocFailer::Count();
        }

        // What the window looks like when the message comes.
        struct AtMessage {
            bool running = true;
            bool progressShown = false;
        } at;
        // The lambda refers to recorder, which receives the former presenter when this call
        // returns. It is read only when a message comes, and each request is passed on, so the
        // fixture still records it.
        MessageBoxPresenter recorder = SetMessageBoxPresenter([&](const MessageBoxRequest& request) {
            at.running = view->m_pJob != nullptr;
            at.progressShown = view->m_progressDlg.GetWindow() != nullptr;
            return recorder ? recorder(request) : IDOK;
        });
        {
            // Lets the job's own copy through and fails what comes after it, so that the lack of
            // memory hits the detector and not the preparation.
            AllocFailer fail(jobAllocations, true);
            Recognize(view);
            // A job here proves that the preparation went through and the failure is still to
            // come.
            ASSERT_TRUE(view->m_pJob);
            if (c.keep)
                QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
            ASSERT_TRUE(Finished(view));
            // The count went past the job's share, so an allocation of the detector was indeed
            // reached and refused.
            EXPECT_GT(AllocFailer::Count(), jobAllocations) << "the detector asked for memory";
        }
        // Put back before view, at and recorder go out of scope, since the lambda refers to them.
        SetMessageBoxPresenter(recorder);

        ASSERT_EQ(app.Messages().Count(), 1);
        EXPECT_EQ(app.Messages().Last().text, "No hay memoria suficiente para reconocer la imagen.");
        EXPECT_EQ(app.Messages().Last().caption, AfxGetAppTitle());
        EXPECT_FALSE(AfxGetAppTitle().isEmpty());
        EXPECT_EQ(app.Messages().Last().type & MB_ICONMASK, MB_ICONERROR);
        // The state was noted while the message was being shown, when the view had to have let go
        // of its job already.
        EXPECT_FALSE(at.running) << "told after the run has ended";
        EXPECT_EQ(at.progressShown, c.keep) << "the window has ended as for a stop";
        EXPECT_EQ(view->m_progressDlg.GetWindow() != nullptr, c.keep);
        EXPECT_EQ(PixelBlock(dib), before);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dib.m_pInfo), qsizetype(dib.GetInfoSize())), info);
        EXPECT_FALSE(view->GetDocument()->IsModified());

        // With memory back the same picture is recognised, without a word.
        app.Messages().Clear();
        // The picture was not changed by the failed run, so the comparison with before still tells
        // whether this one took effect.
        Recognize(view);
        ASSERT_TRUE(Finished(view));
        EXPECT_EQ(app.Messages().Count(), 0);
        EXPECT_NE(PixelBlock(dib), before);
        view->GetDocument()->OnCloseDocument();
    }
}

TEST_F(RecognitionView, ACancelledRunSaysNothing)
{
    for (int canny : {0, 1}) {
        SCOPED_TRACE(canny);
        g_bCannySelected = canny;
        app.Messages().Clear();
        CZOLVView* view = Open(QStringLiteral("Img1-%1.bmp").arg(canny), Img1Bytes());
        ASSERT_TRUE(view);
        const QByteArray before = PixelBlock(view->GetDocument()->m_dib);
        Recognize(view);
        ASSERT_TRUE(view->m_progressDlg.CancelButton());
        // Clicked before any event is handled, so the detector has not got past its first report.
        // That holds for both detectors the loop selects.
        QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
        ASSERT_TRUE(Finished(view));
        QApplication::processEvents();
        EXPECT_EQ(app.Messages().Count(), 0);
        EXPECT_EQ(PixelBlock(view->GetDocument()->m_dib), before);
    }
}

// The colours a picture's table gives, index by index.
QList<QRgb> TableOf(const CDib& dib)
{
    QList<QRgb> colors;
    const CDib::BYTE* t = dib.GetColorTable();
    // An entry is four bytes in the order blue, green, red, reserved, so red is at offset 2.
    for (std::uint32_t i = 0; i < dib.GetPaletteEntryCount(); ++i)
        colors.append(qRgb(t[4 * i + 2], t[4 * i + 1], t[4 * i]));
    return colors;
}

// Every pixel of the image in the colour the picture's own table gives its index.
::testing::AssertionResult ShowsIndices(const QImage& image, const CDib& dib, const QList<QRgb>& table)
{
    // The image may be larger than the picture, as a grab of the viewport is; the rest of it is
    // not looked at. A smaller one fails before any pixel is read.
    const QSize size = dib.GetPixelSize();
    if (image.width() < size.width() || image.height() < size.height())
        return ::testing::AssertionFailure() << "image too small";
    for (int r = 0; r < size.height(); ++r)
        for (int c = 0; c < size.width(); ++c) {
            const int index = dib.m_pBits[std::size_t(dib.m_nLastRow - r) * dib.m_nStride + c];
            // An index past the end of the table counts as black, which is what a short table
            // would give the background at 255.
            const QRgb want = index < table.size() ? table[index] : qRgb(0, 0, 0);
            if (image.pixel(c, r) != want)
                return ::testing::AssertionFailure() << "pixel " << c << "," << r << " index " << index << " shows "
                                                     << std::hex << image.pixel(c, r) << " for " << want;
        }
    return ::testing::AssertionSuccess();
}

// A table that stops before index 255 (image tools write only the colours used) gets the rest,
// white, so that the background of the outlines is white on screen, in memory and when saved.
// A full table is left byte for byte.
TEST_F(RecognitionView, TheOutlinesShowWhateverTheLengthOfTheColourTable)
{
    struct Case {
        const char* name;
        std::uint32_t headerSize;
        int entries;          // in the file's table
        std::uint32_t colorsUsed;
        bool grows;
    };
    // The short tables come with both header sizes. The full table comes twice, since a count of 0
    // stands for all 256 colours of an 8-bit picture and 256 says the same outright.
    const Case cases[] = {
        {"sixteen.bmp", 40, 16, 16, true},
        {"two.bmp", 40, 2, 2, true},
        {"v4sixteen.bmp", 108, 16, 16, true},
        {"full.bmp", 40, 256, 0, false},
        {"fullcounted.bmp", 40, 256, 256, false},
    };
    g_bShowProgress = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.Messages().Clear();
        const int w = 40, h = 30;
        BmpFields f;
        f.width = w;
        f.height = h;
        f.headerSize = c.headerSize;
        f.colorsUsed = c.colorsUsed;
        for (int i = 0; i < c.entries; ++i) {
            // 16 entries give steps of 17, from 0 to 255; two entries give just 0 and 255. The
            // last colour is (255, 127, 255), so it cannot be mistaken for the white that is
            // added.
            const int g = i * 255 / (c.entries - 1);
            f.palette.append(qRgb(g, g / 2, g)); // not a grey ramp: entries must stay as they were
        }
        const int dark = 0, light = c.entries - 1;
        f.pixels = PixelBlock8(w, h, [&](int r, int col) { return std::uint8_t(r > 8 && r < 22 && col > 10 && col < 30 ? dark : light); });
        CZOLVView* view = Open(c.name, BuildBmp(f));
        ASSERT_TRUE(view);
        CDib& dib = view->GetDocument()->m_dib;
        const QList<QRgb> original = TableOf(dib);
        ASSERT_EQ(original.size(), c.entries);
        const QByteArray infoBefore(reinterpret_cast<const char*>(dib.m_pInfo), qsizetype(dib.GetInfoSize()));
        // The info block without its table, to compare the header fields on their own.
        const QByteArray header = infoBefore.left(int(c.headerSize));

        Recognize(view);
        ASSERT_TRUE(Finished(view));
        EXPECT_EQ(app.Messages().Count(), 0);
        bool edge = false, background = false;
        for (int r = 0; r < h; ++r)
            for (int col = 0; col < w; ++col) {
                const int v = dib.m_pBits[std::size_t(dib.m_nLastRow - r) * dib.m_nStride + col];
                // The result holds just two indices, 0 for outlines and 255 for background. With
                // 16 entries the table ends at 15, so the background would have no colour unless
                // the table grew.
                ASSERT_TRUE(v == 0 || v == 255) << v;
                (v == 0 ? edge : background) = true;
            }
        ASSERT_TRUE(edge && background);
        if (c.grows) {
            // The user's view of it: the background is white, not as black as the outlines.
            QApplication::processEvents();
            const QImage shown = view->viewport()->grab().toImage();
            int whites = 0;
            for (int r = 0; r < h; ++r)
                for (int col = 0; col < w; ++col)
                    whites += dib.m_pBits[std::size_t(dib.m_nLastRow - r) * dib.m_nStride + col] == 255
                        && shown.pixel(col, r) == qRgb(255, 255, 255);
            // The outline of one rectangle takes few of the 1200 pixels, so more than 600 have to
            // be background shown in white.
            EXPECT_GT(whites, w * h / 2);
        }

        const QList<QRgb> table = TableOf(dib);
        ASSERT_EQ(table.size(), 256);
        EXPECT_EQ(table.mid(0, c.entries), original) << "the picture's own entries stay";
        // For a full table this loop has nothing to do, as it starts at 256.
        for (int i = c.entries; i < 256; ++i)
            ASSERT_EQ(table[i], qRgb(255, 255, 255)) << "entry " << i;
        const QByteArray infoAfter(reinterpret_cast<const char*>(dib.m_pInfo), qsizetype(dib.GetInfoSize()));
        if (!c.grows) {
            EXPECT_EQ(infoAfter, infoBefore) << "a full table is not touched";
        } else {
            // The header is the file's but for the count of colours, now the whole table.
            EXPECT_EQ(Get32(infoAfter, 32), 256u);
            QByteArray expectedHeader = header;
            Put32(expectedHeader, 32, 256);
            EXPECT_EQ(infoAfter.left(int(c.headerSize)), expectedHeader);
        }
        EXPECT_TRUE(ShowsIndices(dib.GetImage(), dib, table));
        QApplication::processEvents();
        EXPECT_TRUE(ShowsIndices(view->viewport()->grab().toImage(), dib, table)) << "on screen";

        // Saved and read again, by the program and by another reader, the outlines stay.
        const QString saved = dir.filePath(QStringLiteral("saved-%1").arg(c.name));
        ASSERT_TRUE(view->GetDocument()->OnSaveDocument(saved));
        CDib reread;
        ASSERT_TRUE(reread.LoadFromPath(saved));
        EXPECT_EQ(TableOf(reread), table);
        EXPECT_EQ(PixelBlock(reread), PixelBlock(dib));
        // Qt's own BMP reader serves as the second opinion: a file that only CDib could read back
        // would fail here.
        const QImage other(saved);
        ASSERT_FALSE(other.isNull());
        EXPECT_TRUE(ShowsIndices(other.convertToFormat(QImage::Format_RGB32), dib, table));

        // "Restaurar imagen" brings the file back as it stands, table and all.
        view->GetDocument()->OnRestoreImage();
        // The longer table must not outlast the restore: header, count and entries are again those
        // of the file.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dib.m_pInfo), qsizetype(dib.GetInfoSize())), infoBefore);
        QApplication::processEvents();
        EXPECT_TRUE(ShowsIndices(view->viewport()->grab().toImage(), dib, original));
        EXPECT_EQ(app.Messages().Count(), 0);
        view->GetDocument()->OnCloseDocument();
    }
}

// A run that stops (cancelled) writes nothing back: not the pixels, nor the colours a finished
// run would add to a short table, so the picture saves as the file it came from.
TEST_F(RecognitionView, ACancelledRunLeavesAShortColourTableAsItWas)
{
    const int w = 40, h = 30;
    // Indices 0 and 15 are the ends of the sixteen-entry table, so the picture has real edges and
    // a finished run would have had to add colours.
    CZOLVView* view = Open("dieciseis.bmp", SixteenGreyBmp8(w, h, [](int r, int col) { return std::uint8_t(r > 8 && r < 22 && col > 10 && col < 30 ? 0 : 15); }));
    ASSERT_TRUE(view);
    const CDib& dib = view->GetDocument()->m_dib;
    const QByteArray infoBefore(reinterpret_cast<const char*>(dib.m_pInfo), qsizetype(dib.GetInfoSize()));
    const QByteArray before = PixelBlock(dib);
    ASSERT_EQ(TableOf(dib).size(), 16);

    Recognize(view);
    ASSERT_TRUE(view->m_progressDlg.CancelButton());
    QTest::mouseClick(view->m_progressDlg.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(Finished(view));
    EXPECT_EQ(app.Messages().Count(), 0);
    EXPECT_EQ(PixelBlock(dib), before);
    // The size is part of the comparison, so even one added entry would show.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dib.m_pInfo), qsizetype(dib.GetInfoSize())), infoBefore)
        << "header and table as read from the file";
}

} // namespace
