// A test plug-in on IPlugAU with the plug-in's own configuration and parameter set-up, recording what
// the framework calls; and a host-side harness that opens it through a registered factory.
#pragma once

#include "IPlugAU.h"
#include "ParamTable.h"

#include <AudioToolbox/AudioUnit.h>

#include <string>
#include <vector>

class TestAUPlug : public iplug::IPlugAU
{
public:
    explicit TestAUPlug(const iplug::InstanceInfo& info);
    ~TestAUPlug() override;

    void ParamChangeCallback(int paramIdx) override;
    void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override;
    // Output channel c carries input channel c % 2 times (c + 1).
    void AudioBlockCallback(double** inputs, double** outputs, int nFrames) override;
    void ResetCallback() override;
    void OnActivate(bool active) override;
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

    // Pretends an editor is open, so that values travel to it.
    void SetEditorOpen(bool open);

    struct Block
    {
        int nFrames;
        std::vector<bool> outputConnected;
        std::vector<double> sampleRate;
    };
    struct Sent
    {
        int paramIdx;
        double value;
        bool normalized;
    };

    std::vector<int> changes;         // ParamChangeCallback indices, in order
    std::vector<double> changeValues; // the parameter's value at each of those calls
    std::vector<int> changeOffsets;   // the sample offset of each three-argument change report
    std::vector<std::string> calls;   // "reset", "activate", "deactivate", "block"
    std::vector<Block> blocks;
    std::vector<Sent> sent;

    static inline bool sFailConstruction = false;
    static inline bool sThrowOnChange = false;
    static inline bool sRecordBlocks = true; // false: the block only writes its outputs
    static inline int sConstructed = 0;
    static inline int sDestroyed = 0;
};

// An instance opened through the public API (factory road), with the object behind it.
struct TestUnit
{
    TestUnit();
    ~TestUnit();
    TestUnit(const TestUnit&) = delete;
    TestUnit& operator=(const TestUnit&) = delete;

    AudioUnit unit = nullptr;
    TestAUPlug* plug = nullptr;
};

// The registered test component (factory road).
AudioComponent TestComponent();

// The canonical effect format with the given channel count and rate.
AudioStreamBasicDescription FloatFormat(UInt32 channels, Float64 sampleRate);
