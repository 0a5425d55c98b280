// main__Processor against the literal arithmetic on the same varied programme: 1024-frame blocks at
// 48 kHz of noise bursts, tones, silence, level steps across the expander's range, a chirp and hits,
// with every parameter moving and all four modes in turn (and, separately, held in "L&S", the mode
// with the most work). Reports ns per frame, the multiple of real time at 48 kHz and the speed-up.
#include "Division.h"
#include "LiteralProcessor.h"
#include "Processor.h"
#include "VariedProgram.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{

constexpr double kRate = 48000.0;
constexpr double kSeconds = 4.0;
constexpr int32_t kBlock = 1024;

const std::vector<StereoFrame>& programme()
{
    static const std::vector<StereoFrame> frames = varied::signal(kRate, kSeconds, 11);
    return frames;
}

// Renders the programme once; parameters move every block. Denormals are flushed to zero, as the
// plug-in's block processing does.
template <typename P> void renderProgramme(P& p, bool holdLoudSoft)
{
#if defined(__SSE__)
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040);
#endif
    const std::vector<StereoFrame>& in = programme();
    for (size_t done = 0; done + kBlock <= in.size(); done += kBlock)
    {
        varied::applyParameters(p, static_cast<double>(done) / kRate);
        if (holdLoudSoft)
        {
            p.setModeIn(modeValue(Division::LoudSoft));
        }
        for (int32_t i = 0; i < kBlock; ++i)
        {
            p.inputFrames[static_cast<size_t>(i)] = in[done + static_cast<size_t>(i)];
        }
        p.renderFrames(kBlock);
        benchmark::DoNotOptimize(p.outputFramesA.data());
        benchmark::DoNotOptimize(p.outputFramesB.data());
    }
#if defined(__SSE__)
    _mm_setcsr(saved);
#endif
}

template <typename P> void BM_Processor(benchmark::State& state)
{
    const bool holdLoudSoft = state.range(0) != 0;
    const int64_t frames = static_cast<int64_t>(programme().size() / kBlock) * kBlock;
    auto p = std::make_unique<P>();
    for (auto _ : state)
    {
        state.PauseTiming();
        *p = P{};
        p->sampleRate = kRate;
        p->initialiseState();
        state.ResumeTiming();
        renderProgramme(*p, holdLoudSoft);
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["frames"] = static_cast<double>(frames);
    // Seconds of 48 kHz audio rendered per second: the multiple of real time.
    state.counters["audio_seconds"] = benchmark::Counter(static_cast<double>(frames) / kRate,
                                                         benchmark::Counter::kIsIterationInvariantRate);
}

// Console output plus a closing table: both variants side by side, with their ratio.
class SideBySide : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const auto frames = run.counters.find("frames");
            if (run.error_occurred || frames == run.counters.end() || frames->second.value <= 0.0)
            {
                continue;
            }
            // Adjusted real time is per iteration, in milliseconds (the benchmarks' unit).
            const double ns = run.GetAdjustedRealTime() * 1e6 / frames->second.value;
            if (run.run_type == Run::RT_Iteration)
            {
                nsPerFrame_[run.benchmark_name()] = ns;
            }
            else if (run.aggregate_name == "median")
            {
                median_[run.run_name.function_name + "/" + run.run_name.args] = ns;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::map<std::string, double>& table = median_.empty() ? nsPerFrame_ : median_;
        std::printf("\n%-22s %12s %12s %14s %8s\n", "programme at 48 kHz", "literal ns", "optimised ns",
                    "x real time", "speed-up");
        for (const char* arg : {"0", "1"})
        {
            const double literal = find(table, "BM_Processor<LiteralProcessor>", arg);
            const double fast = find(table, "BM_Processor<main__Processor>", arg);
            if (literal > 0.0 && fast > 0.0)
            {
                std::printf("%-22s %12.1f %12.1f %14.0f %7.2fx\n",
                            arg[0] == '0' ? "all modes in turn" : "held in L&S", literal, fast,
                            1e9 / (fast * kRate), literal / fast);
            }
        }
        std::fflush(stdout);
    }

private:
    static double find(const std::map<std::string, double>& table, const std::string& function,
                       const std::string& arg)
    {
        for (const auto& [name, value] : table)
        {
            if (name.rfind(function, 0) == 0 && name.find("/" + arg) != std::string::npos)
            {
                return value;
            }
        }
        return 0.0;
    }

    std::map<std::string, double> nsPerFrame_;
    std::map<std::string, double> median_;
};

} // namespace

BENCHMARK_TEMPLATE(BM_Processor, LiteralProcessor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Processor, main__Processor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    SideBySide reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
