// The plug-in: the Audio Unit the host opens. Holds the signal processor, its parameter list and the
// queue of changed parameter indices.
#pragma once

#include "IPlugAU.h"
#include "ParamIndexQueue.h"
#include "Processor.h"

#include <atomic>

class Quarnel : public iplug::IPlugAU
{
public:
    explicit Quarnel(const iplug::InstanceInfo& info);
    ~Quarnel() override;

    void ParamChangeCallback(int paramIdx) override;
    void AudioBlockCallback(double** inputs, double** outputs, int nFrames) override;
    void ResetCallback() override;

    main__Processor mProcessor;
    std::atomic<bool> mNeedsInit; // the render thread and the host's threads both read it
    ParamIndexQueue mParamIndexQueue;
    ParamBindingList mParamBindings;

private:
    // The one-time initialisation: the processor zeroed, the framework's sample rate, initial values.
    void InitialiseProcessor();
    // Hands every changed parameter's value to its setter.
    void DrainParamChanges();
    // Renders nFrames in chunks of at most kMaxFrames; bus 2 goes to the scratch array where unconnected.
    void RenderChunks(double** inputs, double** outputs, int nFrames);
};
