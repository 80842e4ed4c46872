// Hit tests that miss and drag steps on a figure of 200 curves.
#include "figure/CBezier.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// DragSteps presses points 300 and 301 and each curve adds three points, so this must stay above
// 100.
constexpr int kCurves = 200;

// A ring of 200 gently bulging curves around (400, 400), radius 300.
void BuildRing(CBezier& b)
{
    const double pi = std::acos(-1.0);
    for (int k = 0; k < kCurves; ++k) {
        // Each curve gives its start on radius 300 and two control points on radius 303; it ends
        // at the next one's start. The first gets (700, 400), (702, 403) and (702, 406), cut down
        // to whole pixels.
        const double a0 = 2 * pi * k / kCurves;
        const double a1 = 2 * pi * (k + 1.0 / 3) / kCurves;
        const double a2 = 2 * pi * (k + 2.0 / 3) / kCurves;
        b.AddCurve(static_cast<int>(400 + 300 * std::cos(a0)), static_cast<int>(400 + 300 * std::sin(a0)),
                   static_cast<int>(400 + 303 * std::cos(a1)), static_cast<int>(400 + 303 * std::sin(a1)),
                   static_cast<int>(400 + 303 * std::cos(a2)), static_cast<int>(400 + 303 * std::sin(a2)));
    }
    b.Close();
}

// The worst case for a miss: 200 wide arches whose boxes all hold the centre (400, 400),
// while the curves themselves pass far from it.
void BuildArches(CBezier& b)
{
    for (int k = 0; k < kCurves; ++k) {
        // An even arch spans y 100 to 400, so (400, 400) lies on its box's edge, yet halfway along
        // the curve y is (400 + 3*100 + 3*100 + 400) / 8 = 175. The odd ones mirror it below, at
        // 625.
        if (k % 2 == 0)
            b.AddCurve(100, 400, 100, 100, 700, 100);
        else
            b.AddCurve(700, 400, 700, 700, 100, 700);
    }
    b.Close();
}

void BM_HitCurveMissInsideRing(benchmark::State& state)
{
    CBezier b;
    BuildRing(b);
    int s;
    double t;
    QPoint pc;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.HitCurve(QPoint(400, 400), s, t, pc));
}
BENCHMARK(BM_HitCurveMissInsideRing)->Unit(benchmark::kMicrosecond);

void BM_HitCurveMissBesideRing(benchmark::State& state)
{
    CBezier b;
    BuildRing(b);
    int s;
    double t;
    QPoint pc;
    // The point is 5 pixels right of the ring's start at (700, 400). It is proved a miss before
    // the loop, so that no hit is timed under this name.
    if (b.HitCurve(QPoint(705, 400), s, t, pc))
        state.SkipWithError("the point beside the ring is a hit");
    for (auto _ : state)
        benchmark::DoNotOptimize(b.HitCurve(QPoint(705, 400), s, t, pc));
}
BENCHMARK(BM_HitCurveMissBesideRing)->Unit(benchmark::kMicrosecond);

void BM_HitCurveMissEveryBoxHoldsIt(benchmark::State& state)
{
    CBezier b;
    BuildArches(b);
    int s;
    double t;
    QPoint pc;
    if (b.HitCurve(QPoint(400, 400), s, t, pc))
        state.SkipWithError("the centre is a hit");
    for (auto _ : state)
        benchmark::DoNotOptimize(b.HitCurve(QPoint(400, 400), s, t, pc));
}
BENCHMARK(BM_HitCurveMissEveryBoxHoldsIt)->Unit(benchmark::kMicrosecond);

// One drag step after a press: kind chosen by the tool and where it presses.
void DragSteps(benchmark::State& state, int tool, bool handle)
{
    CBezier b;
    BuildRing(b);
    b.m_nTool = tool;
    // Point 300 is the start of curve 100, as 300 = 3 * 100; point 301 is its first control point.
    QPoint at = b.m_pPoints[300];
    if (tool == TOOL_MOVE) {
        int s;
        double t;
        QPoint pc;
        b.HitCurve(at, s, t, pc);
        at = pc;
    }
    if (!b.MouseDown(at)) {
        state.SkipWithError("the press found nothing");
        return;
    }
    // The anchor is pressed and released first, then the handle; checking the drag kind keeps
    // another drag from being timed as this one.
    if (handle) {
        b.MouseUp();
        if (!b.MouseDown(b.m_pPoints[301]) || b.m_nDragKind != DRAG_HANDLE) {
            state.SkipWithError("no handle drag");
            return;
        }
        at = b.m_pPoints[301];
    }
    int k = 0;
    for (auto _ : state) {
        // The x offset swings between -2 and 2 around the press, so each step after the first
        // moves 4 pixels and the figure does not drift away.
        b.MouseMove(at + QPoint((k & 1) ? 2 : -2, 1));
        benchmark::DoNotOptimize(b.m_rgnUpdate.rectCount());
        ++k;
    }
}

void BM_DragStepFigure(benchmark::State& state) { DragSteps(state, TOOL_MOVE, false); }
void BM_DragStepAnchor(benchmark::State& state) { DragSteps(state, TOOL_EDIT, false); }
void BM_DragStepHandle(benchmark::State& state) { DragSteps(state, TOOL_EDIT, true); }
BENCHMARK(BM_DragStepFigure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepAnchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepHandle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
