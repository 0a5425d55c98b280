#include "Quarnel.h"

#include "FenvDenormals.h"
#include "ParamSetup.h"
#include "ProcessorStart.h"
#include "QuarnelConfig.h"
#include "QuarnelEditor.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace
{
// A sample that is not finite (all exponent bits set) is read as silence, so the filters' states stay
// finite; any other keeps its bits. Integer operations only: no branch, and the loop can be vectorised.
inline double FiniteOrSilence(double x)
{
    constexpr std::uint64_t kExponent = 0x7ff0000000000000u;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t keep = (bits & kExponent) != kExponent ? ~std::uint64_t{0} : 0;
    return std::bit_cast<double>(bits & keep);
}
} // namespace

Quarnel::Quarnel(const iplug::InstanceInfo& info)
    : IPlugAU(info, MakeQuarnelConfig()), mProcessor{}, mNeedsInit(true), mParamIndexQueue{}, mParamBindings{}
{
    mProcessor.sampleRate = 1.0;
    mParamIndexQueue.buffer.Resize(ParamIndexQueue::kBufferBytes);

    SetupParams(*this);

    ParamBindingList list = mProcessor.createParameterList();
    for (std::size_t k = 0; k < list.size(); ++k)
        mParamBindings[k] = std::move(list[k]);

    // The editor sees the plug-in through the framework's delegate interfaces and takes the few settings
    // it needs from the configuration here.
    constexpr PluginConfig config = MakeQuarnelConfig();
    mMakeGraphicsFunc = MakeEditorGraphics{this, config.plugWidth, config.plugHeight, config.bundleID};
    mLayoutFunc = LayoutEditor{this};
}

// Members go in reverse order: the bindings (entry 8 first), the queue's buffer, then the base.
Quarnel::~Quarnel() = default;

void Quarnel::ParamChangeCallback(int paramIdx)
{
    // The result can be ignored, since a full ring records the index in its dropped bits.
    mParamIndexQueue.push(paramIdx);
}

void Quarnel::AudioBlockCallback(double** inputs, double** outputs, int nFrames)
{
    // The host's floating-point environment is saved first and put back last, as the block's
    // settings would otherwise stay on the calling thread.
    std::fenv_t saved;
    std::fegetenv(&saved);
    std::fesetenv(FE_DFL_DISABLE_SSE_DENORMS_ENV);

    // A block before the first reset initialises the processor itself, with the framework's rate.
    if (mNeedsInit.load(std::memory_order_acquire))
        InitialiseProcessor();
    DrainParamChanges();
    RenderChunks(inputs, outputs, nFrames);

    std::fesetenv(&saved);
}

void Quarnel::ResetCallback()
{
    if (mNeedsInit.load(std::memory_order_acquire))
        InitialiseProcessor();
}

void Quarnel::InitialiseProcessor()
{
    // Whoever clears the flag initialises, once.
    if (!mNeedsInit.exchange(false, std::memory_order_acq_rel))
        return;
    StartProcessor(mProcessor, GetSampleRate());
}

void Quarnel::DrainParamChanges()
{
    const auto handOn = [this](int32_t k)
    {
        const std::size_t idx = static_cast<std::size_t>(k);
        // The value is read now, not when the change was queued, so an index queued twice passes
        // on the current value both times.
        mParamBindings[idx].setter(static_cast<float>(mParams[idx]->Value()));
    };
    int32_t k = 0;
    while (mParamIndexQueue.pop(k))
        handOn(k);
    // Changes the ring had no room for: their parameters' current values.
    for (uint64_t bits = mParamIndexQueue.takeDropped(); bits != 0; bits &= bits - 1)
    {
        // The lowest set bit is the index, and bits &= bits - 1 clears it: 10100 in binary gives
        // 2, then 4.
        const int32_t dropped = std::countr_zero(bits);
        // The queue records indices up to 63, so those without a parameter are skipped.
        if (dropped < kParamCount)
            handOn(dropped);
    }
}

void Quarnel::RenderChunks(double** inputs, double** outputs, int nFrames)
{
    double* scratch = GetScratchBuffer();
    double* busBLeft = IsChannelConnected(iplug::kOutput, 2) ? outputs[2] : scratch;
    double* busBRight = IsChannelConnected(iplug::kOutput, 3) ? outputs[3] : scratch;

    for (int pos = 0; pos < nFrames;)
    {
        const int n = std::min(nFrames - pos, static_cast<int>(kMaxFrames));
        for (int i = 0; i < n; ++i)
            mProcessor.inputFrames[static_cast<std::size_t>(i)] = {FiniteOrSilence(inputs[0][pos + i]),
                                                                   FiniteOrSilence(inputs[1][pos + i])};
        mProcessor.renderFrames(n);
        for (int i = 0; i < n; ++i)
        {
            const StereoFrame& a = mProcessor.outputFramesA[static_cast<std::size_t>(i)];
            const StereoFrame& b = mProcessor.outputFramesB[static_cast<std::size_t>(i)];
            outputs[0][pos + i] = a.left;
            outputs[1][pos + i] = a.right;
            busBLeft[pos + i] = b.left;
            busBRight[pos + i] = b.right;
        }
        pos += n;
    }
}
