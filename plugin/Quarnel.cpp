#include "Quarnel.h"

#include "ParamDisplay.h"
#include "ParamSetup.h"
#include "QuarnelConfig.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace
{
constexpr int kParamIndexQueueBytes = 40; // ten int32_t slots

iplug::IParam& ParamAt(iplug::IEditorDelegate& delegate, int paramIdx)
{
    iplug::IParam* param = delegate.GetParam(paramIdx);
    if (!param)
        throw std::out_of_range("parameter index");
    return *param;
}
} // namespace

Quarnel::Quarnel(const iplug::InstanceInfo& info)
    : IPlugAU(info, MakeQuarnelConfig()), mProcessor{}, mNeedsInit(true), mParamIndexQueue{}, mParamBindings{}
{
    mProcessor.sampleRate = 1.0;
    mParamIndexQueue.buffer.Resize(kParamIndexQueueBytes);

    for (int k = 0; k < kParamCount; ++k)
        SetupParam(ParamAt(*this, k), k, ParamSpecTable[static_cast<std::size_t>(k)]);

    ParamAt(*this, 2).SetDisplayFunc(FormatFrequency);
    ParamAt(*this, 3).SetDisplayFunc(FormatAttack);

    ParamBindingList list = mProcessor.createParameterList();
    for (std::size_t k = 0; k < list.size(); ++k)
        mParamBindings[k] = std::move(list[k]);
}

// Members go in reverse order: the bindings (entry 8 first), the queue's buffer, then the base.
Quarnel::~Quarnel() = default;

void Quarnel::ParamChangeCallback(int)
{
    // TODO: push the index into mParamIndexQueue for the render thread.
}

void Quarnel::AudioBlockCallback(double**, double** outputs, int nFrames)
{
    // TODO: drain the queue and render the processor; until then every output is silent.
    const int nOutputs = MaxNChannels(iplug::kOutput);
    for (int ch = 0; ch < nOutputs; ++ch)
    {
        if (ch < 2 || IsChannelConnected(iplug::kOutput, ch))
            std::fill(outputs[ch], outputs[ch] + std::max(nFrames, 0), 0.0);
    }
}

void Quarnel::ResetCallback()
{
    // TODO: the one-time initialisation of the processor.
}
