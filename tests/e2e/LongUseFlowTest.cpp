// Long use without restarting: the same ordinary work done many times over in one running
// program. Whatever a repetition creates must go again with it (windows, objects, timers,
// database connections, runs, threads, memory), and a repetition must not get slower.
#include "E2eSupport.h"

#include "app/CAboutDlg.h"
#include "app/CZOLVApp.h"
#include "detect/CDetectorDlg.h"
#include "figure/CBezierDoc.h"
#include "platform/CDocTemplate.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/BmpBuilder.h"
#include "support/TempDictionary.h"
#include "ui_DetectorDlg.h"
#include "workspace/CRecognitionJob.h"
#include "workspace/CZOLVView.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QStyleHints>
#include <QThreadPool>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <numeric>
#include <ostream>
#include <tuple>

using namespace e2e;

// Qt's hooks for debugging tools (exported by QtCore, declared only in its private headers).
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace {

// Every object alive, whoever owns it (parentless ones too, such as the receivers behind window
// handles, documents and single-shot timers): counted through the hooks that Qt keeps for
// debugging tools, chained to any tool already there.
namespace hooks {
enum { AddQObject = 3, RemoveQObject = 4 };
using Callback = void (*)(QObject*);
std::atomic<long> g_live{0};
Callback g_nextAdd = nullptr;
Callback g_nextRemove = nullptr;
void Added(QObject* o)
{
    ++g_live;
    if (g_nextAdd)
        g_nextAdd(o);
}
void Removed(QObject* o)
{
    --g_live;
    if (g_nextRemove)
        g_nextRemove(o);
}
void Install()
{
    static const bool installed = [] {
        g_nextAdd = reinterpret_cast<Callback>(qtHookData[AddQObject]);
        g_nextRemove = reinterpret_cast<Callback>(qtHookData[RemoveQObject]);
        qtHookData[AddQObject] = reinterpret_cast<quintptr>(&Added);
        qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&Removed);
        return true;
    }();
    (void)installed;
}
} // namespace hooks

int ObjectsUnder(const QObject* root) { return int(root->findChildren<QObject*>().size()); }

int TimersUnder(QObject* root)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return 0;
    int n = int(dispatcher->registeredTimers(root).size());
    for (QObject* o : root->findChildren<QObject*>())
        n += int(dispatcher->registeredTimers(o).size());
    return n;
}

// The heap in use, from the allocator: far steadier than the resident size.
long HeapKb() { return long(mallinfo2().uordblks / 1024); }

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Threads of the program's own, apart from the idle threads Qt's pools (the shared one and the
// toolkit's own for image conversions) keep for a while after use: bounded by the pools' sizes,
// checked on their own.
bool IsPoolThread(const QString& task)
{
    QFile f(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "Thread (pooled)";
}

int ThreadCount(bool pooled)
{
    int n = 0;
    for (const QString& t : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        n += IsPoolThread(t) == pooled ? 1 : 0;
    return n;
}

// The counts that must come back after every series of repetitions.
struct Counts {
    int topLevels = 0;
    int frameObjects = 0;
    int areaObjects = 0;
    int appChildren = 0;
    int timers = 0;
    int connections = 0;
    int runs = 0;
    int poolThreads = 0;
    int threads = 0;
    int figureWindows = 0;
    long liveObjects = 0;
    bool poolWithinBounds = true;
    std::tuple<int, int, int, int, int, int, int, int, int, int, bool> Exact() const
    {
        return std::tuple(topLevels, frameObjects, areaObjects, appChildren, timers, connections, runs, poolThreads,
                          threads, figureWindows, poolWithinBounds);
    }
    // Objects made once, the first time something is needed, may still appear: a handful, never
    // one per repetition.
    bool operator==(const Counts& o) const
    {
        return Exact() == o.Exact() && liveObjects >= o.liveObjects - kOnceObjects &&
               liveObjects <= o.liveObjects + kOnceObjects;
    }
    static constexpr long kOnceObjects = 8;
};

void PrintTo(const Counts& c, std::ostream* os)
{
    *os << "{top-level " << c.topLevels << ", frame objects " << c.frameObjects << ", area objects " << c.areaObjects
        << ", app children " << c.appChildren << ", timers " << c.timers << ", connections " << c.connections
        << ", runs " << c.runs << ", pool threads " << c.poolThreads << ", threads " << c.threads
        << ", figure windows " << c.figureWindows << ", live objects " << c.liveObjects << (c.poolWithinBounds ? "" : ", pool overgrown") << "}";
}

Counts Take(CMainFrame* frame)
{
    Counts c;
    const QWidgetList tops = QApplication::topLevelWidgets();
    c.topLevels = int(tops.size());
    c.frameObjects = ObjectsUnder(frame);
    c.areaObjects = ObjectsUnder(frame->GetMdiArea());
    c.appChildren = int(qApp->children().size());
    for (QWidget* w : tops)
        c.timers += TimersUnder(w);
    c.timers += TimersUnder(qApp);
    c.connections = int(QSqlDatabase::connectionNames().size());
    c.runs = CRecognitionJob::RunningCount();
    c.poolThreads = QThreadPool::globalInstance()->activeThreadCount();
    c.threads = ThreadCount(false);
    const int pooled = ThreadCount(true);
    c.poolWithinBounds = pooled <= 2 * QThreadPool::globalInstance()->maxThreadCount();
    c.figureWindows = frame->GetFigureWindowCount();
    // A pool thread is two objects: the thread and its event dispatcher.
    c.liveObjects = hooks::g_live.load() - 2 * pooled;
    return c;
}

// The processor time of this thread: unlike the wall clock it does not grow when other work
// loads the machine, and the waits for a run sleep rather than spin.
qint64 ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Durations of the repetitions of one series: the last fifth may not take much longer than
// the first (after the first few, which warm caches up).
::testing::AssertionResult DoesNotSlowDown(const std::vector<qint64>& ns)
{
    const std::size_t n = ns.size();
    if (n < 20)
        return ::testing::AssertionFailure() << "too few repetitions";
    const std::size_t fifth = n / 5;
    auto median = [](std::vector<qint64> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const qint64 first = median(std::vector<qint64>(ns.begin() + 3, ns.begin() + 3 + fifth));
    const qint64 last = median(std::vector<qint64>(ns.end() - fifth, ns.end()));
    // Twice as long, with a millisecond for the scheduler's moods.
    if (last > 2 * first + 1000000)
        return ::testing::AssertionFailure() << "a repetition took " << first / 1000 << " us at first and "
                                             << last / 1000 << " us at the end";
    return ::testing::AssertionSuccess();
}

// Memory may grow a little (allocator caches, fonts, the toolkit's own bookkeeping); not by what
// the repetitions held. The heap in use is the finer measure; the resident size catches the rest.
constexpr long kMemorySlackKb = 12 * 1024;
constexpr long kHeapSlackKb = 384;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryIsMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryIsMeasured = false;
#else
constexpr bool kMemoryIsMeasured = true;
#endif
#else
constexpr bool kMemoryIsMeasured = true;
#endif

// Under the address sanitizer freed blocks wait in its quarantine and the allocator is its own,
// so neither measure means anything there; its leak check covers that build instead.
void ExpectMemoryBack(long residentBefore, long heapBefore)
{
    if (!kMemoryIsMeasured)
        return;
    EXPECT_LT(ResidentKb() - residentBefore, kMemorySlackKb);
    EXPECT_LT(HeapKb() - heapBefore, kHeapSlackKb);
}

class LongUse : public LabelFlow {
protected:
    void SetUp() override
    {
        g_bShowProgress = true;
        hooks::Install();
        LabelFlow::SetUp();
        m_app.Messages().Clear();
    }
    void TearDown() override
    {
        LabelFlow::TearDown();
        g_bShowProgress = true;
    }

    // The counts come back to the baseline once the event loop has done what was left to do
    // (deferred deletions, posted notices, threads ending).
    ::testing::AssertionResult BackTo(const Counts& baseline)
    {
        if (WaitFor([&] { return Take(m_frame) == baseline; }, 5000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "counts now " << ::testing::PrintToString(Take(m_frame))
                                             << ", at the start " << ::testing::PrintToString(baseline);
    }

    // The counts once nothing is left pending: the same on three polls in a row.
    Counts Settled()
    {
        Counts last = Take(m_frame);
        int same = 0;
        WaitFor([&] {
            const Counts now = Take(m_frame);
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 3;
        }, 5000);
        return last;
    }

    // "Cerrar" in the active window's menu; true once the window is gone.
    bool CloseActive()
    {
        QPointer<CMDIChildWnd> child = m_frame->MDIGetActive();
        if (!child || !ChooseMenuItem(m_frame, "&Archivo", "&Cerrar"))
            return false;
        return WaitFor([&] { return child.isNull(); }, 5000);
    }

    bool Select(const QString& name)
    {
        QTreeWidgetItem* item = FindTreeItem(m_tree, name);
        if (!item)
            return false;
        m_tree->scrollToItem(item);
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, m_tree->visualItemRect(item).center());
        return m_tree->currentItem() == item;
    }

    bool DoubleClick(QTreeWidgetItem* item)
    {
        m_tree->scrollToItem(item);
        const QPoint at = m_tree->visualItemRect(item).center();
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, at);
        return m_tree->currentItem() == item;
    }

    using Step = std::function<::testing::AssertionResult(int)>;

    // One series of repetitions: the warm-up (what is made once, caches filled; the step itself
    // unless the test warms up its own way), the counts and memory taken, the timed repetitions,
    // then the counts back, the memory back and no slow-down. atBaseline runs as the counts are
    // taken, for what a test compares on its own.
    void Series(int warmUps, int times, const Step& step, const Step& warmUp = {},
                const std::function<void()>& atBaseline = {})
    {
        for (int i = 0; i < warmUps; ++i)
            ASSERT_TRUE((warmUp ? warmUp : step)(i)) << "warm-up " << i;
        const Counts baseline = Settled();
        if (atBaseline)
            atBaseline();
        const long memory = ResidentKb();
        const long heap = HeapKb();
        std::vector<qint64> ns;
        for (int i = 0; i < times; ++i) {
            const qint64 start = ThreadCpuNs();
            ASSERT_TRUE(step(i)) << i;
            ns.push_back(ThreadCpuNs() - start);
        }
        EXPECT_TRUE(BackTo(baseline));
        ExpectMemoryBack(memory, heap);
        EXPECT_TRUE(DoesNotSlowDown(ns));
    }
};

TEST_F(LongUse, OpeningAndClosingAPicture)
{
    const QString path = Sample("Img1.bmp");
    auto warmUp = [&](int) -> ::testing::AssertionResult {
        if (!OpenPicture(path))
            return ::testing::AssertionFailure() << "not opened";
        if (!CloseActive())
            return ::testing::AssertionFailure() << "not closed";
        return ::testing::AssertionSuccess();
    };
    auto openAndClose = [&](int) -> ::testing::AssertionResult {
        CZOLVView* view = OpenPicture(path);
        if (!view)
            return ::testing::AssertionFailure() << "not opened";
        if (view->GetParentFrame()->windowTitle() != "Img1.bmp")
            return ::testing::AssertionFailure() << "titled " << view->GetParentFrame()->windowTitle().toStdString();
        if (!CloseActive())
            return ::testing::AssertionFailure() << "not closed";
        return ::testing::AssertionSuccess();
    };
    ASSERT_NO_FATAL_FAILURE(Series(3, 300, openAndClose, warmUp));
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
}

// One window recognised again and again: the progress window closing by itself, kept by
// "Mantener", reused and let go by "Cerrar auto.", and no progress window at all.
TEST_F(LongUse, RecognisingInOneWindow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cuadro.bmp"));
    ASSERT_TRUE(WriteBytes(path, GreyBmp8(61, 47, [](int r, int c) {
        return std::uint8_t(r > 10 && r < 35 && c > 12 && c < 45 ? 40 : 200);
    })));
    CZOLVView* view = OpenPicture(path);
    ASSERT_TRUE(view);
    ASSERT_TRUE(MarkInTree(m_tree, "Cuadrado"));
    QToolBar* bar = m_frame->GetToolBar();

    enum Mode { AutoClose, Keep, LetGo, NoProgress };
    const Mode cycle[] = {AutoClose, Keep, LetGo, NoProgress};
    auto run = [&](int i) -> ::testing::AssertionResult {
        const Mode mode = cycle[i % 4];
        if (mode == NoProgress && !ClickToolButton(m_frame, bar, ID_SHOW_PROGRESS))
            return ::testing::AssertionFailure() << "Ver Progreso";
        if (!ClickToolButton(m_frame, bar, ID_RECOGNIZE))
            return ::testing::AssertionFailure() << "Reconocer";
        if (!view->m_pJob)
            return ::testing::AssertionFailure() << "no run started";
        QDialog* progress = view->m_progressDlg.GetWindow();
        if ((mode == NoProgress) != (progress == nullptr))
            return ::testing::AssertionFailure() << "progress window " << (progress ? "shown" : "missing");
        if (mode == Keep || mode == LetGo) {
            QTest::mouseClick(view->m_progressDlg.KeepButton(), Qt::LeftButton);
            const char* expected = mode == Keep ? "Cerrar auto." : "Mantener";
            if (view->m_progressDlg.KeepButton()->text() != QLatin1String(expected))
                return ::testing::AssertionFailure() << "the button reads " << view->m_progressDlg.KeepButton()->text().toStdString();
        }
        if (!WaitFor([&] { return view->m_pJob == nullptr; }, 20000))
            return ::testing::AssertionFailure() << "the run never ended";
        if ((view->m_progressDlg.GetWindow() != nullptr) != (mode == Keep))
            return ::testing::AssertionFailure() << "the progress window after the run";
        if (mode == NoProgress && !ClickToolButton(m_frame, bar, ID_SHOW_PROGRESS))
            return ::testing::AssertionFailure() << "Ver Progreso";
        return ::testing::AssertionSuccess();
    };
    ASSERT_NO_FATAL_FAILURE(Series(4, 100, run));
    EXPECT_TRUE(g_bShowProgress);
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
}

TEST_F(LongUse, OpeningAndClosingAFigureFromTheImageBar)
{
    QTreeWidgetItem* item = FindTreeItem(m_tree, "Cuadrado");
    ASSERT_TRUE(item);
    auto openAndClose = [&](int) -> ::testing::AssertionResult {
        if (!DoubleClick(item))
            return ::testing::AssertionFailure() << "double click";
        auto* doc = qobject_cast<CBezierDoc*>(m_frame->GetActiveDocument());
        if (!doc || doc->GetTitle() != "Cuadrado" || m_frame->GetFigureWindowCount() != 1)
            return ::testing::AssertionFailure() << "no figure window";
        if (!m_frame->GetDrawBar()->isVisible())
            return ::testing::AssertionFailure() << "no drawing toolbar";
        if (!CloseActive())
            return ::testing::AssertionFailure() << "not closed";
        if (!WaitFor([&] { return m_frame->GetFigureWindowCount() == 0; }, 5000) || m_frame->GetDrawBar()->isVisible())
            return ::testing::AssertionFailure() << "not counted out";
        return ::testing::AssertionSuccess();
    };
    ASSERT_NO_FATAL_FAILURE(Series(3, 300, openAndClose));
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
}

TEST_F(LongUse, AddingAndDeletingImages)
{
    const QVariant images = m_dict.Scalar(QStringLiteral("SELECT count(*) FROM Imagen"));
    auto addAndDelete = [&](int) -> ::testing::AssertionResult {
        if (!Select(QStringLiteral("Cubiertos")))
            return ::testing::AssertionFailure() << "select the group";
        BarButton(ID_ADD_IMAGE);
        if (!WaitFor([&] { return Editor() != nullptr; }, 5000))
            return ::testing::AssertionFailure() << "no label editor";
        if (m_frame->GetFigureWindowCount() != 1)
            return ::testing::AssertionFailure() << "no figure window";
        QTest::keyClick(Editor(), Qt::Key_Escape);
        if (!WaitFor([&] { return Editor() == nullptr; }, 5000))
            return ::testing::AssertionFailure() << "the editor stays";
        QTreeWidgetItem* added = m_frame->GetImageBar()->GetSelectedItem();
        if (!added || added->text(0) != "Figura")
            return ::testing::AssertionFailure() << "the new image is not selected";
        m_app.Messages().Answer({IDYES});
        BarButton(ID_DELETE_ITEM);
        if (FindTreeItem(m_tree, "Figura"))
            return ::testing::AssertionFailure() << "not deleted: " << m_app.Messages().Texts().join('|').toStdString();
        if (!WaitFor([&] { return m_frame->GetFigureWindowCount() == 0; }, 5000) || !m_frame->GetChildFrames().isEmpty())
            return ::testing::AssertionFailure() << "its figure window stays";
        return ::testing::AssertionSuccess();
    };
    auto itemCount = [&] {
        return int(m_tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive).size());
    };
    int items = -1;
    ASSERT_NO_FATAL_FAILURE(Series(3, 200, addAndDelete, {}, [&] { items = itemCount(); }));
    EXPECT_EQ(itemCount(), items);
    EXPECT_EQ(m_dict.Scalar(QStringLiteral("SELECT count(*) FROM Imagen")), images);
    // One question for each deletion, and nothing else.
    EXPECT_EQ(m_app.Messages().Count(), 203);
    for (const QString& text : m_app.Messages().Texts())
        EXPECT_EQ(text, QStringLiteral("¿Desea eliminar: Figura?"));
}

// Renamed with its figure window open: the tree, the dictionary and the window's title follow.
TEST_F(LongUse, RenamingOneImage)
{
    QTreeWidgetItem* item = FindTreeItem(m_tree, "Cuadrado");
    ASSERT_TRUE(item);
    const int key = CImageBar::GetItemData(item);
    ASSERT_TRUE(DoubleClick(item));
    QPointer<CMDIChildWnd> figure = m_frame->MDIGetActive();
    ASSERT_TRUE(figure);
    auto rename = [&](const QString& name) -> ::testing::AssertionResult {
        m_frame->GetImageBar()->EditLabel(item);
        if (!WaitFor([&] { return Editor() != nullptr; }, 5000))
            return ::testing::AssertionFailure() << "no label editor";
        QLineEdit* editor = Editor();
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        if (!WaitFor([&] { return Editor() == nullptr; }, 5000))
            return ::testing::AssertionFailure() << "the editor stays";
        if (item->text(0) != name || !figure || figure->windowTitle() != name)
            return ::testing::AssertionFailure() << "shows " << item->text(0).toStdString();
        return ::testing::AssertionSuccess();
    };
    ASSERT_NO_FATAL_FAILURE(Series(
        3, 200, [&](int i) { return rename(QStringLiteral("Cuadro%1").arg(i % 2 ? i : 200 - i)); },
        [&](int i) { return rename(QStringLiteral("Nombre%1").arg(i)); }));
    EXPECT_EQ(m_dict.Scalar(QStringLiteral("SELECT nombre FROM Imagen WHERE nro_imagen = ?"), {key}).toString(),
              item->text(0));
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
}

// The bars shown and hidden from the View menu of a figure window, which has all four.
TEST_F(LongUse, TogglingTheBars)
{
    ASSERT_TRUE(DoubleClick(FindTreeItem(m_tree, "Circulo")));
    struct Toggle {
        const char* item;
        std::function<QWidget*()> bar;
    };
    const Toggle toggles[] = {
        {"Barra de &herramientas", [&] { return static_cast<QWidget*>(m_frame->GetToolBar()); }},
        {"Barra de &estado", [&] { return static_cast<QWidget*>(m_frame->GetStatusBar()); }},
        {"Barra de &dibujo", [&] { return static_cast<QWidget*>(m_frame->GetDrawBar()); }},
        {"Barra de &imágenes", [&] { return static_cast<QWidget*>(m_frame->GetImageBarDock()); }},
    };
    auto toggleAll = [&](int) -> ::testing::AssertionResult {
        for (const Toggle& t : toggles) {
            for (bool shown : {false, true}) {
                ::testing::AssertionResult r = ChooseMenuItem(m_frame, "&Ver", t.item);
                if (!r)
                    return r;
                if (t.bar()->isVisible() != shown)
                    return ::testing::AssertionFailure() << t.item << " did not " << (shown ? "show" : "hide");
            }
        }
        return ::testing::AssertionSuccess();
    };
    ASSERT_NO_FATAL_FAILURE(Series(1, 100, toggleAll));
}

// The options dialog (confirmed and cancelled) and the about box, opened and closed again.
// Confirming the dialog keeps the options as they were: nothing is changed in it.
TEST_F(LongUse, OpeningTheOptionsDialogAndTheAboutBox)
{
    // The options belong to the picture windows.
    ASSERT_TRUE(OpenPicture(Sample("Img2.bmp")));
    auto options = [&](bool ok) -> ::testing::AssertionResult {
        bool seen = false;
        WhenModal<CDetectorDlg>([&](CDetectorDlg* dlg) {
            seen = true;
            QTest::mouseClick(ok ? dlg->Form()->buttonOk : dlg->Form()->buttonCancel, Qt::LeftButton);
        });
        ::testing::AssertionResult r = ChooseMenuItem(m_frame, "&Reconocimiento", "&Opciones...");
        if (!r)
            return r;
        return seen ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no options dialog";
    };
    auto about = [&]() -> ::testing::AssertionResult {
        bool seen = false;
        WhenModal<CAboutDlg>([&](CAboutDlg* dlg) {
            seen = true;
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        ::testing::AssertionResult r = ChooseMenuItem(m_frame, "Ay&uda", "&Acerca de ZOLV...");
        if (!r)
            return r;
        return seen ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no about box";
    };
    auto all = [&](int) -> ::testing::AssertionResult {
        for (bool ok : {true, false}) {
            if (::testing::AssertionResult r = options(ok); !r)
                return r;
        }
        return about();
    };
    ASSERT_NO_FATAL_FAILURE(Series(3, 100, all));
    EXPECT_EQ(m_app.Messages().Count(), 0) << m_app.Messages().Texts().join('|').toStdString();
}

} // namespace
