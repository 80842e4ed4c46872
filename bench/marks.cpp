// "Reconocer" with very many marked images: collecting the marked names from the image bar,
// opening the progress window with its "Buscando:" list, and what the window then costs with
// that report (a stage line added, scrolling, a kept window reused, closing it).
#include "BenchApp.h"
#include "dictionary/CImageBar.h"
#include "workspace/CProgressDlg.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kImagesPerGroup = 10;

// images/10 groups of 10 images, every group marked as a whole, as users mark them.
std::unique_ptr<CImageBar> MarkedBar(int images)
{
    auto bar = std::make_unique<CImageBar>();
    bar->resize(200, 800);
    for (int g = 0; g < images / kImagesPerGroup; ++g) {
        QTreeWidgetItem* group = bar->InsertItem(QStringLiteral("Grupo %1").arg(g), g + 1, CImageBar::ICON_GROUP,
                                                 CImageBar::ICON_GROUP, nullptr);
        for (int i = 0; i < kImagesPerGroup; ++i)
            bar->InsertItem(QStringLiteral("Figura %1.%2").arg(g).arg(i), g * kImagesPerGroup + i + 1,
                            CImageBar::ICON_IMAGE, CImageBar::ICON_IMAGE, group);
        bar->ToggleMark(group);
    }
    bar->show();
    QApplication::processEvents();
    return bar;
}

// What "Reconocer" does on the user-interface thread before the worker starts.
void StartRun(CImageBar& bar, CProgressDlg& dlg, QWidget& owner, QStringList& names)
{
    names.clear();
    for (QTreeWidgetItem* item = bar.GetFirstMarkedImage(); item; item = bar.GetNextMarkedImage(item))
        names.append(bar.GetItemName(item));
    dlg.Start(&owner, QStringLiteral("Img1.bmp"));
    dlg.AddLine(QStringLiteral("Buscando:"));
    // ZOLV_BENCH_LINE_BY_LINE set: the list added a line at a time, for comparison.
    static const bool lineByLine = qEnvironmentVariableIsSet("ZOLV_BENCH_LINE_BY_LINE");
    if (lineByLine) {
        for (const QString& name : std::as_const(names))
            dlg.AddLine(QStringLiteral("  ") + name);
    } else {
        dlg.AddLines(names, QStringLiteral("  "));
    }
}

long ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// From the click to the worker's start, then the first showing of the window (the event loop's
// first turn after the click): together the stall the user sees.
void BM_StartWithMarkedNames(benchmark::State& state)
{
    const int images = static_cast<int>(state.range(0));
    auto bar = MarkedBar(images);
    QWidget owner;
    owner.show();
    QStringList names;
    double firstTurnMs = 0;
    long grownKb = 0;
    for (auto _ : state) {
        CProgressDlg dlg;
        const long before = ResidentKb();
        StartRun(*bar, dlg, owner, names);
        QElapsedTimer turn;
        turn.start();
        QApplication::processEvents();
        firstTurnMs = double(turn.nsecsElapsed()) / 1e6;
        grownKb = ResidentKb() - before;
        if (names.size() != images)
            state.SkipWithError("not every marked name was collected");
        state.PauseTiming();
        dlg.EndRun();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["first_turn_ms"] = firstTurnMs;
    state.counters["rss_growth_kb"] = double(grownKb);
}
BENCHMARK(BM_StartWithMarkedNames)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The collection alone: the marked images of the tree, in tree order.
void BM_CollectMarkedNames(benchmark::State& state)
{
    const int images = static_cast<int>(state.range(0));
    auto bar = MarkedBar(images);
    for (auto _ : state) {
        QStringList names;
        for (QTreeWidgetItem* item = bar->GetFirstMarkedImage(); item; item = bar->GetNextMarkedImage(item))
            names.append(bar->GetItemName(item));
        if (names.size() != images)
            state.SkipWithError("not every marked name was collected");
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_CollectMarkedNames)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A window already showing the report of a run; the body measures one more step on it.
class ShownReport {
public:
    explicit ShownReport(int images) : m_bar(MarkedBar(images))
    {
        m_owner.show();
        StartRun(*m_bar, m_dlg, m_owner, m_names);
        QApplication::processEvents();
    }
    CImageBar& Bar() { return *m_bar; }
    CProgressDlg& Dlg() { return m_dlg; }
    QWidget& Owner() { return m_owner; }
    QStringList& Names() { return m_names; }

private:
    std::unique_ptr<CImageBar> m_bar;
    QWidget m_owner;
    CProgressDlg m_dlg;
    QStringList m_names;
};

// One stage line of the detector arriving under a huge list, with the repaint it asks for.
void BM_StageLineUnderTheList(benchmark::State& state)
{
    ShownReport shown(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        shown.Dlg().OnProgressMessage(40, reinterpret_cast<LPARAM>("Suavizado con filtro ISEF"));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_StageLineUnderTheList)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Scrolling the report from the end to the top and back, each position painted.
void BM_ScrollTheReport(benchmark::State& state)
{
    ShownReport shown(static_cast<int>(state.range(0)));
    QScrollBar* bar = shown.Dlg().m_report->verticalScrollBar();
    bool top = false;
    for (auto _ : state) {
        bar->setValue(top ? bar->maximum() : 0);
        top = !top;
        shown.Dlg().m_report->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollTheReport)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A kept window taken by the next run: cleared, then filled with the list again.
void BM_KeptWindowReused(benchmark::State& state)
{
    ShownReport shown(static_cast<int>(state.range(0)));
    shown.Dlg().OnKeepToggle();
    shown.Dlg().EndRun();
    for (auto _ : state) {
        StartRun(shown.Bar(), shown.Dlg(), shown.Owner(), shown.Names());
        QApplication::processEvents();
        state.PauseTiming();
        shown.Dlg().EndRun();
        state.ResumeTiming();
    }
    if (!shown.Dlg().GetWindow())
        state.SkipWithError("the kept window was not kept");
}
BENCHMARK(BM_KeptWindowReused)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Cancelar" pressed under a huge report, and the window closing at the end of the run.
void BM_CancelThenClose(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ShownReport>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        shown->Dlg().OnCancelRun();
        if (shown->Dlg().OnProgressMessage(50, 0) != 1)
            state.SkipWithError("the cancel was not answered");
        shown->Dlg().EndRun();
        QApplication::processEvents();
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CancelThenClose)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithApp(argc, argv);
}
