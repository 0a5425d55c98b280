// The processor's arithmetic written out literally, lane by lane: a tangent per lane and frame in
// every envelope follower, both powers and the power of ten on every frame in the expander curve,
// every branch of the rectifier as written. Used only by tests and benchmarks as the reference that
// main__Processor must match bit for bit; not linked into the plug-in.
#pragma once

#include "StereoFrame.h"

#include <array>
#include <cstdint>

namespace literal
{

struct Input
{
    float value;
    bool changed;
};

struct Polled
{
    int32_t firstRun;
    Input input;
    int32_t countdown;
    float working;      // width and stereo links
    int32_t workingInt; // selections: the floor of the float
    int32_t interval;
};

struct DcBlock
{
    int32_t firstRun;
    double gain;
    double pole;
    double prevInput[2];
    double accumulator[2];
};

struct Xover
{
    int32_t firstRun;
    Input frequency;
    int32_t countdown;
    double a, g, kg;
    double s1[2][2]; // [stage][lane]
    double s2[2][2];
};

struct Chain
{
    double prevIn[2], prevOut1[2], prevOut2[2], prevOut3[2];
};

struct Rectifier
{
    int32_t firstRun;
    double x2[2], x1[2], prevF2[2], prevD1[2];
    Chain upA, upB, downA, downB;
};

struct Follower
{
    int32_t firstRun;
    float attackMs, releaseMs;
    bool changed;
    int32_t countdown;
    int32_t interval;
    double attackCoef[2], releaseCoef[2];
    double integrator[2];
    double prevOutput[2];
};

struct Slewed
{
    int32_t firstRun;
    Input input;
    int32_t countdown;
    int32_t interval;
    double target[2], increment[2], framesPerUnit[2], current[2];
    int32_t stepsLeft;
};

struct Graph
{
    Polled modeA, modeB, flipA, flipB, width;
    DcBlock inputBlocker, outputBlockerA, outputBlockerB;
    Xover crossover;
    Rectifier transientRectifier;
    Polled transientLink;
    Follower sustainEnvelope, attackEnvelope;
    Slewed sensitivity;
    Rectifier levelRectifier;
    Polled levelLink;
    Follower levelEnvelope;
    Slewed threshold, ratioAbove, ratioBelow;
};

} // namespace literal

struct LiteralProcessor
{
    std::array<StereoFrame, 1024> inputFrames{};
    std::array<StereoFrame, 1024> outputFramesA{};
    std::array<StereoFrame, 1024> outputFramesB{};
    literal::Graph graph{};
    double sampleRate = 1.0;

    int32_t renderFrames(int32_t n);
    void initialiseState();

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
