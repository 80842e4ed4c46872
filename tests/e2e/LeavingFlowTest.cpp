// Two parts of the program at work at once: the program left with a label still being typed or
// a run going, the options and the picture changed while a run is held at one of its stages,
// and the main title of a maximised figure whose image is renamed, deleted or joined by another.
#include "E2eSupport.h"

#include "app/CZOLVApp.h"
#include "figure/CBezierDoc.h"
#include "figure/CBezierView.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/BmpBuilder.h"
#include "support/TempDictionary.h"
#include "workspace/CRecognitionJob.h"

#include "detect/CCanny.h"
#include "detect/CShen.h"
#include "detect/DetectorPrototypes.h"
#include "workspace/CProgressDlg.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>

using namespace e2e;

namespace {

class LeavingFlow : public LabelFlow {
protected:
    void TearDown() override
    {
        LabelFlow::TearDown();
        ResetDetectorOptions();
        g_bShowProgress = true;
    }

    // Types into the open label editor and leaves it open, as a user who goes on to something
    // else without pressing Enter.
    void TypeWithoutEnter(const QString& text)
    {
        ASSERT_TRUE(WaitFor([this] { return Editor() != nullptr; }, 5000)) << "no label editor";
        QLineEdit* editor = Editor();
        editor->selectAll();
        QTest::keyClicks(editor, text);
        ASSERT_EQ(editor->text(), text);
    }

    bool CloseActiveWindow()
    {
        QPointer<CMDIChildWnd> child = m_frame->MDIGetActive();
        if (!child || !ChooseMenuItem(m_frame, "&Archivo", "&Cerrar"))
            return false;
        return WaitFor([&] { return child.isNull(); }, 5000);
    }

    QString LastStored(const char* table) const
    {
        const QList<QVariantList> rows = const_cast<TempDictionary&>(m_dict).Rows(
            QStringLiteral("SELECT nombre FROM %1 ORDER BY rowid DESC LIMIT 1").arg(QLatin1String(table)));
        return rows.isEmpty() ? QString() : rows[0][0].toString();
    }
};

// "Salir" (menu or the window's close box) with a label still open: what was typed is kept, as
// when the tree loses the keyboard, and the next start shows it; a name the dictionary refuses
// is told once, and the stored name stays.
TEST_F(LeavingFlow, ANameStillBeingTypedIsKeptWhenTheProgramIsLeft)
{
    enum class How { Menu, CloseBox };
    struct Case {
        const char* what;
        unsigned command; // a new group, or a new image in the selected group
        QString typed;
        How how;
        const char* refusal; // null when the name is kept
    };
    const std::vector<Case> cases{
        {"a group, Salir", ID_NEW_GROUP, QStringLiteral("Herramientas"), How::Menu, nullptr},
        {"an image with its figure open, close box", ID_ADD_IMAGE, QStringLiteral("Estrella"), How::CloseBox, nullptr},
        {"a name too long for the dictionary", ID_NEW_GROUP, QString(300, u'x'), How::Menu,
         "El diccionario no acepta nombres de más de 255 caracteres."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!m_app.MainFrame()) {
            ASSERT_NO_FATAL_FAILURE(StartProgram());
        }
        const char* table = c.command == ID_NEW_GROUP ? "Grupo" : "Imagen";
        if (c.command == ID_ADD_IMAGE) {
            ASSERT_NO_FATAL_FAILURE(Select("Cubiertos"));
        }
        BarButton(c.command);
        ASSERT_NO_FATAL_FAILURE(TypeWithoutEnter(c.typed));
        m_app.Messages().Clear();

        QPointer<CMainFrame> frame = m_frame;
        if (c.how == How::Menu) {
            ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Salir"));
        } else {
            m_frame->close();
        }
        ASSERT_TRUE(WaitFor([&] { return frame.isNull(); }, 5000));
        m_app.Stop();
        const QString kept = c.refusal ? QString::fromUtf8(table == QLatin1String("Grupo") ? "Grupo" : "Figura") : c.typed;
        if (c.refusal) {
            ASSERT_EQ(m_app.Messages().Count(), 1) << m_app.Messages().Texts().join('|').toStdString();
            EXPECT_TRUE(m_app.Messages().Last().text.startsWith(QString::fromUtf8(c.refusal)))
                << m_app.Messages().Last().text.toStdString();
        } else {
            EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
        }
        EXPECT_EQ(LastStored(table), kept);

        ASSERT_NO_FATAL_FAILURE(StartProgram());
        EXPECT_TRUE(FindTreeItem(m_tree, kept)) << "the next start shows the stored name";
        m_app.Stop();
    }
}

// Runs fn once, on the user-interface thread, while the view's run is held at the stage whose
// report line is `stage`: the detector waits for the answer to that report until fn returns.
void AtStage(CZOLVView* view, const QString& stage, std::function<void()> fn)
{
    auto* report = view->m_progressDlg.GetWindow()->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(report);
    auto done = std::make_shared<bool>(false);
    QObject::connect(report, &QPlainTextEdit::textChanged, report, [report, stage, fn, done] {
        if (*done || !report->toPlainText().split('\n').contains(stage))
            return;
        *done = true;
        fn();
    });
}

// The options changed and "Ver Progreso" turned off while a run is held at one of its stages:
// that run goes on with the detector it was started with and its report; the next run takes
// the new choice.
TEST_F(LeavingFlow, OptionsChangedDuringARunApplyToTheNextRunOnly)
{
    ResetDetectorOptions();
    const QString path = Sample("Img1.bmp");
    const Grey original = ReadGreyFile(path);
    CZOLVView* view = OpenPicture(path);
    ASSERT_TRUE(view);
    ASSERT_TRUE(g_bShowProgress);

    bool changed = false;
    bool running = false;
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(view->m_progressDlg.GetWindow());
    QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
    AtStage(view, "Comenzando la detección...", [&] {
        running = view->m_pJob != nullptr;
        changed = ChooseCannyInTheOptions();
        EXPECT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_SHOW_PROGRESS));
    });
    ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 60000));
    ASSERT_TRUE(changed);
    EXPECT_TRUE(running);
    EXPECT_EQ(g_bCannySelected, 1);
    EXPECT_FALSE(g_bShowProgress);
    CShen shen;
    EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), Detected(original, shen)));
    const QStringList report = view->m_progressDlg.ReportText().split('\n');
    EXPECT_TRUE(report.contains("Contorno detectado")) << view->m_progressDlg.ReportText().toStdString();
    EXPECT_FALSE(report.contains("Detector de contorno Canny"));
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();

    // The next run: Canny, and no progress window comes up.
    QPointer<QDialog> kept = view->m_progressDlg.GetWindow();
    if (kept)
        kept->hide();
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 60000));
    EXPECT_FALSE(kept && kept->isVisible());
    CCanny canny;
    EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), Detected(original, canny)));
    ResetDetectorOptions();
    g_bShowProgress = true;
}

// "Salir" during a run, cancelled at the question about a changed figure: the program stays,
// and so do the figure's changes and the run, which goes on to its later stages. Answered No,
// the program leaves with the run still going, and nothing waits for ever. A Shen-Castan
// window far wider than the picture keeps the run going until it is stopped.
TEST_F(LeavingFlow, SalirDuringARunCancelledLeavesTheRunGoing)
{
    ResetDetectorOptions();
    QTemporaryDir dir;
    const QString path = dir.filePath("lenta.bmp");
    ASSERT_TRUE(WriteBytes(path, GreyBmp8(1500, 1500, [](int r, int c) { return std::uint8_t((r * 31 + c * 17) % 251); })));
    g_shenPrototype.m_nWindow = 100000;
    CBezierView* figure = OpenFromTree("Circulo");
    ASSERT_TRUE(figure);
    figure->GetDocument()->SetModifiedFlag(true);
    CZOLVView* view = OpenPicture(path);
    ASSERT_TRUE(view);
    auto reported = [view](const char* stage) {
        return view->m_progressDlg.ReportText().split('\n').contains(QString::fromUtf8(stage));
    };

    ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
    ASSERT_TRUE(WaitFor([&] { return reported("Comenzando la detección..."); }, 20000));
    QPointer<CMainFrame> frame = m_frame;
    m_app.Messages().Answer({IDCANCEL});
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Salir"));
    ASSERT_EQ(m_app.Messages().Count(), 1) << m_app.Messages().Texts().join('|').toStdString();
    EXPECT_EQ(m_app.Messages().Last().text, "¿Guardar cambios a Circulo?");
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_EQ(m_frame->GetChildFrames().size(), 2);
    EXPECT_TRUE(figure->GetDocument()->IsModified());
    EXPECT_TRUE(WaitFor([&] { return reported("Localizando cruce cero..."); }, 20000)) << "the run goes on";
    EXPECT_TRUE(view->m_pJob);
    EXPECT_EQ(CRecognitionJob::RunningCount(), 1);

    m_app.Messages().Clear();
    m_app.Messages().Answer({IDNO});
    ASSERT_TRUE(ChooseMenuItem(m_frame, "&Archivo", "&Salir"));
    ASSERT_TRUE(WaitFor([&] { return frame.isNull(); }, 10000));
    EXPECT_EQ(m_app.Messages().Count(), 1) << m_app.Messages().Texts().join('|').toStdString();
    m_app.Stop();
    EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, 20000)) << "the run was told to stop";
    ResetDetectorOptions();
}

// "Restaurar imagen" while the run is held, from a file replaced meanwhile: a picture of the
// same size shows at once and then takes the run's outlines of the picture as it was at
// "Reconocer"; a file that is no picture any more is refused, and the run's end writes nothing
// into the emptied picture.
TEST_F(LeavingFlow, ARestoreDuringARunThenTakesTheRunsResult)
{
    struct Case {
        const char* what;
        bool picture;
    };
    for (const Case c : {Case{"another picture of the same size", true}, Case{"no picture any more", false}}) {
        SCOPED_TRACE(c.what);
        ResetDetectorOptions();
        QTemporaryDir dir;
        const QString path = dir.filePath("cambia.bmp");
        auto first = [](int r, int col) { return std::uint8_t((r / 20 + col / 20) % 2 ? 200 : 40); };
        auto second = [](int r, int col) { return std::uint8_t(r * 2 + col > 300 ? 220 : 30); };
        ASSERT_TRUE(WriteBytes(path, GreyBmp8(180, 150, first)));
        const Grey before = ReadGreyFile(path);
        CZOLVView* view = OpenPicture(path);
        ASSERT_TRUE(view);
        m_app.Messages().Clear();

        bool restored = false;
        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
        ASSERT_TRUE(view->m_progressDlg.GetWindow());
        AtStage(view, "Calculando ISEF...", [&] {
            if (c.picture) {
                EXPECT_TRUE(WriteBytes(path, GreyBmp8(180, 150, second)));
            } else {
                EXPECT_TRUE(WriteBytes(path, QByteArray("no es un bitmap")));
            }
            restored = ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE);
            if (c.picture) {
                EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), ReadGreyFile(path)));
            }
        });
        ASSERT_TRUE(WaitFor([&] { return view->m_pJob == nullptr; }, 60000));
        ASSERT_TRUE(restored);
        CShen shen;
        if (c.picture) {
            EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
            EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), Detected(before, shen)));
            EXPECT_TRUE(ShowsPicture(view, PictureOf(view->GetDocument()->m_dib)));
            ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RESTORE_IMAGE));
            EXPECT_TRUE(SamePicture(PictureOf(view->GetDocument()->m_dib), ReadGreyFile(path)));
        } else {
            ASSERT_EQ(m_app.Messages().Count(), 1) << m_app.Messages().Texts().join('|').toStdString();
            EXPECT_EQ(m_app.Messages().Last().text, "Archivo CDib invalido");
            EXPECT_TRUE(view->GetDocument()->m_dib.IsEmpty()) << "nothing is written into the emptied picture";
        }
        ASSERT_TRUE(CloseActiveWindow());
    }
}

// A maximised figure window: renaming its image retitles the main window, and deleting the image
// takes its name off the main title.
TEST_F(LeavingFlow, TheMainTitleFollowsTheImageOfAMaximisedFigure)
{
    const QString base = QStringLiteral("ZOLV");
    auto shown = [this] { return m_frame->windowHandle() ? m_frame->windowHandle()->title() : QString(); };
    CZOLVView* picture = OpenPicture(Sample("Img2.bmp"));
    ASSERT_TRUE(picture);
    CBezierView* figure = OpenFromTree("Triangulo");
    ASSERT_TRUE(figure);
    figure->GetParentFrame()->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return shown() == base + " - [Triangulo]"; }, 2000)) << shown().toStdString();

    ASSERT_NO_FATAL_FAILURE(Select("Triangulo"));
    m_frame->GetImageBar()->EditLabel(FindTreeItem(m_tree, "Triangulo"));
    ASSERT_NO_FATAL_FAILURE(TypeWithoutEnter("Tres lados"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([this] { return Editor() == nullptr; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return shown() == base + " - [Tres lados]"; }, 2000)) << shown().toStdString();

    QPointer<CBezierView> gone = figure;
    m_app.Messages().Answer({IDYES});
    BarButton(ID_DELETE_ITEM);
    ASSERT_TRUE(WaitFor([&] { return gone.isNull(); }, 5000));
    EXPECT_FALSE(FindTreeItem(m_tree, "Tres lados"));
    EXPECT_TRUE(WaitFor([&] { return !shown().contains("Tres lados"); }, 2000)) << shown().toStdString();
    EXPECT_TRUE(shown() == base + " - [Img2.bmp]" || shown() == base + " - Img2.bmp") << shown().toStdString();
    EXPECT_EQ(m_app.Messages().Count(), 1) << m_app.Messages().Texts().join('|').toStdString();
}

// A figure window maximised: a new image added to the dictionary opens its figure in front,
// and the main title follows it, as it follows the name typed for it.
TEST_F(LeavingFlow, ANewImageOverAMaximisedFigureTakesTheMainTitle)
{
    const QString base = QStringLiteral("ZOLV");
    auto shown = [this] { return m_frame->windowHandle() ? m_frame->windowHandle()->title() : QString(); };
    CBezierView* figure = OpenFromTree("Triangulo");
    ASSERT_TRUE(figure);
    figure->GetParentFrame()->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return shown() == base + " - [Triangulo]"; }, 2000)) << shown().toStdString();

    ASSERT_NO_FATAL_FAILURE(Select("Triangulo"));
    BarButton(ID_ADD_IMAGE);
    auto* added = qobject_cast<CBezierView*>(m_frame->GetActiveView());
    ASSERT_TRUE(added);
    ASSERT_NE(added, figure);
    ASSERT_NO_FATAL_FAILURE(TypeWithoutEnter("Estrella"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([this] { return Editor() == nullptr; }, 5000));
    EXPECT_EQ(added->GetParentFrame()->windowTitle(), "Estrella");
    EXPECT_EQ(m_frame->MDIGetActive(), added->GetParentFrame());
    const bool maximised = added->GetParentFrame()->isMaximized();
    EXPECT_TRUE(WaitFor([&] { return shown() == (maximised ? base + " - [Estrella]" : base + " - Estrella"); }, 2000))
        << shown().toStdString() << (maximised ? " (maximised)" : " (normal)");
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
}

} // namespace
