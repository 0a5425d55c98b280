// The plug-in: the Audio Unit the host opens. Holds the signal processor, its parameter list and the
// queue of changed parameter indices.
#pragma once

#include "IPlugAU.h"
#include "ParamIndexQueue.h"
#include "dsp/Processor.h"

class Quarnel : public iplug::IPlugAU
{
public:
    explicit Quarnel(const iplug::InstanceInfo& info);
    ~Quarnel() override;

    void ParamChangeCallback(int paramIdx) override;
    void AudioBlockCallback(double** inputs, double** outputs, int nFrames) override;
    void ResetCallback() override;

    main__Processor mProcessor;
    bool mNeedsInit;
    ParamIndexQueue mParamIndexQueue;
    ParamBindingList mParamBindings;

private:
    // Hands every changed parameter's value to its setter.
    void DrainParamChanges();
    void RenderBlock(double** inputs, double** outputs, int nFrames);
    void WriteSilence(double** outputs, int nFrames);
};
