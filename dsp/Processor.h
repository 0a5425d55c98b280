// The signal processor: divides a stereo input into two complementary stereo parts by one of four
// modes (centre/side, low/high, attack/sustain, loud/soft), frame by frame.
// Plain data: the caller zeroes it (all but sampleRate), sets sampleRate, calls initialiseState,
// then fills inputFrames, calls renderFrames and reads outputFramesA and outputFramesB.
#pragma once

#include "GraphState.h"
#include "ParamTable.h"
#include "StereoFrame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <type_traits>

inline constexpr int32_t kMaxFrames = 1024;

struct ParamBinding
{
    ParamSpec spec;                    // copy of the table row
    std::function<void(float)> setter; // writes the value into the processor it was made for
};

using ParamBindingList = std::array<ParamBinding, kParamCount>;

struct main__Processor
{
    int32_t frameIndex = 0;                              // frame being rendered; 0 between calls
    std::array<StereoFrame, kMaxFrames> inputFrames{};   // input of the current chunk
    std::array<StereoFrame, kMaxFrames> outputFramesA{}; // output 1
    std::array<StereoFrame, kMaxFrames> outputFramesB{}; // output 2
    GraphState graphState{};                             // every node's state
    double sampleRate = 1.0;                             // Hz; fixed once a frame has run

    // Renders min(n, 1024) frames of inputFrames into the outputs; n <= 0 renders nothing.
    // Returns the count rendered, or n itself when n <= 0.
    int32_t renderFrames(int32_t n);

    // Gives every value input its initial pending value and changed flag (after zeroing).
    void initialiseState();

    // Entry k: row k of ParamSpecTable and setter k bound to this processor.
    ParamBindingList createParameterList();

    // Each stores v unchanged as the pending value of its input(s) and flags it.
    void setModeIn(float v);
    void setFlipIn(float v);
    void setFrequencyIn(float v);
    void setAttackIn(float v);
    void setSustainIn(float v);
    void setSensitivityIn(float v);
    void setThresholdIn(float v);
    void setReleaseIn(float v);
    void setStereoLinkLsIn(float v);
};

static_assert(std::is_trivially_copyable_v<main__Processor>);
