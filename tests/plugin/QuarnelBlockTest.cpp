// Block processing and reset on the Quarnel object: the one-time initialisation, the drain with the
// values its setters receive, the floating-point environment, chunking, bus-2 destinations and in-place
// buffers against a processor driven directly, and the block before the first reset.
#include "FenvDenormals.h"
#include "ProcessorStart.h"
#include "Quarnel.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr double kSentinel = 7.25; // a value no block writes

unsigned Mxcsr()
{
#if defined(__x86_64__)
    return _mm_getcsr();
#else
    return 0;
#endif
}

constexpr unsigned kFtzDaz = 0x8040;

struct SetterCall
{
    int paramIdx;
    float value;
    unsigned mxcsr;
};

// Stereo input, four outputs filled with the sentinel.
struct BlockBuffers
{
    explicit BlockBuffers(int nFrames)
        : in(2, std::vector<double>(static_cast<std::size_t>(nFrames))),
          out(4, std::vector<double>(static_cast<std::size_t>(nFrames), kSentinel))
    {
        for (int i = 0; i < nFrames; ++i)
        {
            const double t = static_cast<double>(i);
            in[0][static_cast<std::size_t>(i)] = 0.5 * std::sin(0.031 * t) + 0.2 * std::sin(1.7 * t);
            in[1][static_cast<std::size_t>(i)] = 0.4 * std::cos(0.047 * t) - 0.1 * std::sin(2.3 * t);
        }
        for (int c = 0; c < 2; ++c)
            inPtrs[c] = in[static_cast<std::size_t>(c)].data();
        for (int c = 0; c < 4; ++c)
            outPtrs[c] = out[static_cast<std::size_t>(c)].data();
    }

    std::vector<std::vector<double>> in;
    std::vector<std::vector<double>> out;
    double* inPtrs[2] = {};
    double* outPtrs[4] = {};
};

class QuarnelBlock : public ::testing::Test
{
protected:
    QuarnelBlock() : plug(std::make_unique<Quarnel>(iplug::InstanceInfo{WDL_String("Quarnel_View")}))
    {
        // Every setter call is recorded, with the SSE control word in force, then passed on.
        for (int k = 0; k < kParamCount; ++k)
        {
            std::function<void(float)>& setter = plug->mParamBindings[static_cast<std::size_t>(k)].setter;
            setter = [this, k, original = std::move(setter)](float v)
            {
                calls.push_back({k, v, Mxcsr()});
                original(v);
            };
        }
        plug->SetChannelConnections(iplug::kOutput, 0, 4, true);
    }

    void Block(BlockBuffers& buffers, int nFrames)
    {
        plug->AudioBlockCallback(buffers.inPtrs, buffers.outPtrs, nFrames);
    }

    std::vector<float> ValuesFor(int paramIdx) const
    {
        std::vector<float> values;
        for (const SetterCall& call : calls)
            if (call.paramIdx == paramIdx)
                values.push_back(call.value);
        return values;
    }

    std::unique_ptr<Quarnel> plug;
    std::vector<SetterCall> calls;
};

TEST_F(QuarnelBlock, TheFirstResetInitialisesOnceWithTheFrameworksRate)
{
    plug->SetSampleRate(44100.0);
    plug->ResetCallback();
    EXPECT_FALSE(plug->mNeedsInit);
    EXPECT_EQ(plug->mProcessor.sampleRate, 44100.0);

    BlockBuffers buffers(256);
    plug->OnParamReset(iplug::kReset);
    Block(buffers, 256);

    // Later resets change nothing: not the rate, not the state the block left.
    std::vector<unsigned char> before(sizeof plug->mProcessor);
    std::memcpy(before.data(), &plug->mProcessor, before.size());
    plug->SetSampleRate(96000.0);
    plug->ResetCallback();
    EXPECT_EQ(plug->mProcessor.sampleRate, 44100.0);
    EXPECT_EQ(std::memcmp(before.data(), &plug->mProcessor, before.size()), 0);
}

TEST_F(QuarnelBlock, AResetBeforeAnyRateTakesTheDefault48k)
{
    plug->SetBlockSize(1024);
    plug->ResetCallback();
    plug->SetSampleRate(44100.0);
    plug->ResetCallback();
    EXPECT_EQ(plug->mProcessor.sampleRate, 48000.0);
}

// A host that renders before any reset event: the block runs the one-time initialisation itself, with
// the framework's rate at that moment, and then hands on the queued values before its first frame.
TEST_F(QuarnelBlock, ABlockBeforeTheFirstResetInitialisesWithTheFrameworksRate)
{
    plug->SetSampleRate(44100.0);      // as a stream format sets it, without a reset
    plug->OnParamReset(iplug::kReset); // as the host's initialisation does
    BlockBuffers buffers(64);
    Block(buffers, 64);

    EXPECT_FALSE(plug->mNeedsInit);
    EXPECT_EQ(plug->mProcessor.sampleRate, 44100.0);
    ASSERT_EQ(calls.size(), 9u);
    for (int k = 0; k < kParamCount; ++k)
        EXPECT_EQ(calls[static_cast<std::size_t>(k)].paramIdx, k);
    for (const std::vector<double>& channel : buffers.out)
        for (double sample : channel)
            ASSERT_NE(sample, kSentinel);

    plug->SetSampleRate(96000.0);
    plug->ResetCallback();
    EXPECT_EQ(plug->mProcessor.sampleRate, 44100.0) << "the reset after it is a later one";
}

TEST_F(QuarnelBlock, TheSetterReceivesTheValueInSinglePrecisionUnrounded)
{
    plug->ResetCallback();
    plug->GetParam(kFrequencyIn)->Set(1000.4);
    plug->ParamChangeCallback(2);
    plug->GetParam(kAttackIn)->Set(10.7);
    plug->ParamChangeCallback(3);
    BlockBuffers buffers(16);
    Block(buffers, 16);
    EXPECT_EQ(ValuesFor(2), std::vector<float>{1000.4f});
    EXPECT_EQ(ValuesFor(3), std::vector<float>{10.7f});
}

TEST_F(QuarnelBlock, TheBlockRunsWithDenormalsFlushedAndRestoresTheEnvironment)
{
    plug->ResetCallback();
    std::fesetround(FE_UPWARD);
    const unsigned mxcsrBefore = Mxcsr();

    for (int nFrames : {0, 32})
    {
        SCOPED_TRACE(nFrames);
        calls.clear();
        plug->ParamChangeCallback(5);
        BlockBuffers buffers(32);
        Block(buffers, nFrames);
        ASSERT_EQ(calls.size(), 1u) << "the drain runs also for an empty block";
#if defined(__x86_64__)
        EXPECT_EQ(calls[0].mxcsr & kFtzDaz, kFtzDaz);
        EXPECT_EQ(calls[0].mxcsr & 0x6000u, 0u) << "round to nearest inside the block";
#endif
        EXPECT_EQ(std::fegetround(), FE_UPWARD);
        EXPECT_EQ(Mxcsr(), mxcsrBefore);
        if (nFrames == 0)
        {
            for (const std::vector<double>& channel : buffers.out)
                for (double sample : channel)
                    ASSERT_EQ(sample, kSentinel) << "an empty block writes nothing";
        }
    }
    std::fesetround(FE_TONEAREST);
}

TEST(FenvDenormals, TheEnvironmentFlushesDenormalResultsAndOperands)
{
    std::fenv_t saved;
    std::fegetenv(&saved);
    std::fesetenv(FE_DFL_DISABLE_SSE_DENORMS_ENV);
    volatile double tiny = 1e-310; // a denormal operand
    volatile double small = 1e-300;
    volatile double one = 1.0;
    const double operand = tiny * one;
    const double result = small * 1e-10; // a denormal result
    std::fesetenv(&saved);
#if defined(__x86_64__)
    EXPECT_EQ(operand, 0.0);
    EXPECT_EQ(result, 0.0);
#endif
    EXPECT_NE(tiny * one, 0.0) << "the saved environment is back";
}

// The mend of the dropped push: nine changes of Freq fill the ring, the change of Mode finds no room,
// and still reaches its setter in the next block with the value the framework holds.
TEST_F(QuarnelBlock, AChangeDroppedByAFullRingStillReachesItsSetter)
{
    plug->ResetCallback();
    for (int i = 0; i < 9; ++i)
    {
        plug->GetParam(kFrequencyIn)->Set(100.0 + i);
        plug->ParamChangeCallback(2);
    }
    plug->GetParam(kModeIn)->Set(2.0);
    plug->ParamChangeCallback(0);

    BlockBuffers buffers(8);
    Block(buffers, 8);
    EXPECT_EQ(ValuesFor(2), std::vector<float>(9, 108.0f)) << "each pop reads the newest value";
    EXPECT_EQ(ValuesFor(0), std::vector<float>{2.0f});

    calls.clear();
    Block(buffers, 8);
    EXPECT_TRUE(calls.empty()) << "served once, then cleared";
}

// The queue's buffer could not be obtained: every push drops, and each block serves the flagged
// parameters.
TEST_F(QuarnelBlock, WithoutAQueueBufferChangesStillReachTheSetters)
{
    plug->mParamIndexQueue.buffer.Resize(0);
    plug->ResetCallback();
    plug->GetParam(kStereoLinkLsIn)->Set(55.5);
    plug->ParamChangeCallback(8);
    plug->GetParam(kFlipIn)->Set(1.0);
    plug->ParamChangeCallback(1);
    BlockBuffers buffers(8);
    Block(buffers, 8);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(ValuesFor(1), std::vector<float>{1.0f});
    EXPECT_EQ(ValuesFor(8), std::vector<float>{55.5f});
}

// The block against a processor driven directly with the same values and the same chunks of at most
// 1024 frames.
struct RenderCase
{
    const char* name;
    int nFrames;
    double mode;
    bool busBLeft;  // output 2 connected
    bool busBRight; // output 3 connected
    bool inPlace;   // outputs 0 and 1 are the input arrays
};

class QuarnelRender : public QuarnelBlock, public ::testing::WithParamInterface<RenderCase>
{
};

TEST_P(QuarnelRender, MatchesAProcessorDrivenDirectly)
{
    const RenderCase& c = GetParam();
    plug->SetBlockSize(4096);
    plug->SetSampleRate(44100.0);
    plug->GetParam(kModeIn)->Set(c.mode);
    plug->GetParam(kFrequencyIn)->Set(1000.4);
    plug->GetParam(kStereoLinkLsIn)->Set(40.0);
    plug->SetChannelConnections(iplug::kOutput, 2, 1, c.busBLeft);
    plug->SetChannelConnections(iplug::kOutput, 3, 1, c.busBRight);
    plug->OnParamReset(iplug::kReset);
    plug->ResetCallback();

    BlockBuffers buffers(c.nFrames);
    const std::vector<std::vector<double>> input = buffers.in;
    if (c.inPlace)
    {
        buffers.outPtrs[0] = buffers.in[0].data();
        buffers.outPtrs[1] = buffers.in[1].data();
    }
    Block(buffers, c.nFrames);

    auto reference = std::make_unique<main__Processor>();
    StartProcessor(*reference, 44100.0);
    ParamBindingList bindings = reference->createParameterList();
    for (int k = 0; k < kParamCount; ++k)
        bindings[static_cast<std::size_t>(k)].setter(static_cast<float>(plug->GetParam(k)->Value()));

    std::vector<std::vector<double>> expected(4, std::vector<double>(static_cast<std::size_t>(c.nFrames)));
    for (int pos = 0; pos < c.nFrames;)
    {
        const int n = std::min(c.nFrames - pos, 1024);
        for (int i = 0; i < n; ++i)
            reference->inputFrames[static_cast<std::size_t>(i)] = {
                input[0][static_cast<std::size_t>(pos + i)], input[1][static_cast<std::size_t>(pos + i)]};
        ASSERT_EQ(reference->renderFrames(n), n);
        for (int i = 0; i < n; ++i)
        {
            const auto at = static_cast<std::size_t>(pos + i);
            expected[0][at] = reference->outputFramesA[static_cast<std::size_t>(i)].left;
            expected[1][at] = reference->outputFramesA[static_cast<std::size_t>(i)].right;
            expected[2][at] = reference->outputFramesB[static_cast<std::size_t>(i)].left;
            expected[3][at] = reference->outputFramesB[static_cast<std::size_t>(i)].right;
        }
        pos += n;
    }

    const double* outputs[4] = {buffers.outPtrs[0], buffers.outPtrs[1], buffers.outPtrs[2],
                                buffers.outPtrs[3]};
    const bool connected[4] = {true, true, c.busBLeft, c.busBRight};
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < c.nFrames; ++i)
        {
            const double want = connected[ch]
                                    ? expected[static_cast<std::size_t>(ch)][static_cast<std::size_t>(i)]
                                    : kSentinel;
            ASSERT_EQ(outputs[ch][i], want) << "output " << ch << " frame " << i;
        }
    EXPECT_EQ(std::memcmp(&reference->graphState, &plug->mProcessor.graphState, sizeof(GraphState)), 0)
        << "the state ran on across the chunks as in the reference";
}

INSTANTIATE_TEST_SUITE_P(, QuarnelRender,
                         ::testing::Values(RenderCase{"BothBuses2500", 2500, 1.0, true, true, false},
                                           RenderCase{"OneStereoBus2500", 2500, 2.0, false, false, false},
                                           RenderCase{"OnlyBus2Left", 700, 3.0, true, false, false},
                                           RenderCase{"InPlace", 1500, 0.0, true, true, true},
                                           RenderCase{"OneFrame", 1, 1.0, true, true, false}),
                         [](const auto& test) { return std::string(test.param.name); });
} // namespace
