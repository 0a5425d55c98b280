// Editor drawing costs: a full redraw (every control dirty), an idle tick of the redraw timer (nothing
// changed) at draw scales 1.0 and 2.0, and opening the editor (context, layout, font, two drawings).
// Targets on the reference machine: full redraw <= 3 ms at 1.0 and <= 8 ms at 2.0; idle draws nothing;
// opening < 50 ms.
#include "ToolkitTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace toolkit_test;

constexpr double kModeLoudSoft = 3; // the mode with the most visible knob groups

IGraphics* OpenAt(FakePlugin& plugin, double scale)
{
    plugin.GetParam(0)->Set(kModeLoudSoft);
    plugin.OpenWindow(nullptr);
    IGraphics* g = plugin.GetUI();
    g->Resize(kWidth, kHeight, static_cast<float>(scale));
    DrawPending(*g);
    return g;
}

void BM_FullRedraw(benchmark::State& state)
{
    FakePlugin plugin;
    IGraphics* g = OpenAt(plugin, static_cast<double>(state.range(0)) / 100.0);
    for (auto _ : state)
    {
        g->SetAllControlsDirty();
        IRECT area;
        if (g->IsDirty(area))
            g->Draw(area);
        benchmark::DoNotOptimize(g->ImageData());
    }
    state.counters["frames"] = static_cast<double>(g->NFramesDrawn());
}
BENCHMARK(BM_FullRedraw)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// Every iteration at a new scale: every drawing and glyph is rendered afresh (the first frame after a
// resize step).
void BM_FullRedrawNewScale(benchmark::State& state)
{
    FakePlugin plugin;
    const float scale = static_cast<float>(state.range(0)) / 100.f;
    IGraphics* g = OpenAt(plugin, scale);
    bool nudge = false;
    for (auto _ : state)
    {
        nudge = !nudge;
        g->Resize(kWidth, kHeight, nudge ? scale * 0.999f : scale);
        IRECT area;
        if (g->IsDirty(area))
            g->Draw(area);
        benchmark::DoNotOptimize(g->ImageData());
    }
}
BENCHMARK(BM_FullRedrawNewScale)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_IdleTick(benchmark::State& state)
{
    FakePlugin plugin;
    IGraphics* g = OpenAt(plugin, static_cast<double>(state.range(0)) / 100.0);
    const long framesBefore = g->NFramesDrawn();
    for (auto _ : state)
    {
        IRECT area;
        if (g->IsDirty(area))
            g->Draw(area);
        benchmark::DoNotOptimize(area);
    }
    // Must stay 0: an idle tick draws nothing.
    state.counters["frames_drawn"] = static_cast<double>(g->NFramesDrawn() - framesBefore);
}
BENCHMARK(BM_IdleTick)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_OpenEditor(benchmark::State& state)
{
    FakePlugin plugin;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(plugin.OpenWindow(nullptr));
        state.PauseTiming();
        plugin.CloseWindow();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
