// main__Processor against the literal arithmetic (a tangent per lane and frame, both powers and the
// power of ten on every frame, one rectifier per separator): every output bit must agree.
#include "ProcessorHarness.h"
#include "VariedProgram.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{

// Denormals flushed to zero, as the plug-in's block processing runs the processor.
class FlushDenormals
{
public:
    FlushDenormals()
    {
#if defined(__SSE__)
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | 0x8040);
#endif
    }
    ~FlushDenormals()
    {
#if defined(__SSE__)
        _mm_setcsr(saved_);
#endif
    }
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned saved_ = 0;
};

struct Case
{
    double sampleRate;
    double seconds;
    bool flush;
};

// Renders the varied programme through both processors in chunks of changing length, with all
// parameters moving between chunks; returns the first frame that differs, or -1.
int64_t firstDifference(const Case& c, void (*perturb)(main__Processor&, LiteralProcessor&) = nullptr)
{
    auto fast = makeProcessor(c.sampleRate);
    auto literal = makeLiteral(c.sampleRate);
    const std::vector<StereoFrame> input = varied::signal(c.sampleRate, c.seconds, 7);
    const int32_t chunks[] = {1024, 1, 333, 64, 1000, 17, 512, 255, 1024, 700};
    size_t done = 0;
    int call = 0;
    while (done < input.size())
    {
        const double t = static_cast<double>(done) / c.sampleRate;
        if (call % 3 == 0)
        {
            varied::applyParameters(*fast, t);
            varied::applyParameters(*literal, t);
        }
        if (perturb != nullptr && call >= 20 && call < 80)
        {
            perturb(*fast, *literal);
        }
        const size_t left = input.size() - done;
        const size_t want = static_cast<size_t>(chunks[call % 10]);
        const int32_t n = static_cast<int32_t>(left < want ? left : want);
        for (int32_t i = 0; i < n; ++i)
        {
            fast->inputFrames[static_cast<size_t>(i)] = input[done + static_cast<size_t>(i)];
            literal->inputFrames[static_cast<size_t>(i)] = input[done + static_cast<size_t>(i)];
        }
        {
            FlushDenormals guard;
            if (!c.flush)
            {
#if defined(__SSE__)
                _mm_setcsr(_mm_getcsr() & ~0x8040u);
#endif
            }
            EXPECT_EQ(fast->renderFrames(n), literal->renderFrames(n));
        }
        for (int32_t i = 0; i < n; ++i)
        {
            if (!sameBits(fast->outputFramesA[static_cast<size_t>(i)],
                          literal->outputFramesA[static_cast<size_t>(i)]) ||
                !sameBits(fast->outputFramesB[static_cast<size_t>(i)],
                          literal->outputFramesB[static_cast<size_t>(i)]))
            {
                return static_cast<int64_t>(done) + i;
            }
        }
        done += static_cast<size_t>(n);
        ++call;
    }
    return -1;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, " << c.seconds << " s" << (c.flush ? "" : ", denormals kept");
}

std::string caseName(const ::testing::TestParamInfo<Case>& c)
{
    return std::to_string(static_cast<int>(c.param.sampleRate)) + "Hz" +
           (c.param.flush ? "" : "WithDenormals");
}

class LiteralIdentity : public ::testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(LiteralIdentity, EveryOutputBitMatches)
{
    EXPECT_EQ(firstDifference(GetParam()), -1);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, LiteralIdentity,
                         ::testing::Values(Case{8000.0, 3.0, true}, Case{22050.0, 3.0, true},
                                           Case{44100.0, 3.0, true}, Case{48000.0, 3.0, true},
                                           Case{96000.0, 2.0, true}, Case{192000.0, 1.0, true},
                                           Case{44100.0, 2.5, false}),
                         caseName);

// When the two rectifiers' states differ (only possible if written from outside), each separator
// still rectifies with its own state. The states are pushed apart before each of many chunks, so
// that they stay apart across poll frames (left alone, they fall back into step within a few
// hundred frames).
TEST(LiteralIdentity, SeparateRectifierStatesStayExact)
{
    auto perturb = [](main__Processor& fast, LiteralProcessor& literal)
    {
        fast.graphState.levelSeparator.rectifier.abs.x1.left += 0.25;
        literal.graph.levelRectifier.x1[0] += 0.25;
        fast.graphState.levelSeparator.rectifier.downsampler.chainA.prevOut2.right -= 0.5;
        literal.graph.levelRectifier.downA.prevOut2[1] -= 0.5;
    };
    EXPECT_EQ(firstDifference(Case{48000.0, 2.0, true}, perturb), -1);
}
