// Rendering a stereo file through an open unit, as a host does: stream formats, rate, render callback,
// initialisation, then per block a pull of bus 1 and (when connected) bus 2.
#pragma once

#include "Unit.h"
#include "WavFiles.h"

#include <cstddef>

namespace auhost
{

struct RenderSetup
{
    UInt32 blockFrames = 512;
    bool pullSecondBus = true; // false: a host with one stereo output pulls bus 1 only
};

// Sets the stream formats (32-bit float, non-interleaved, the input's rate) on the input and the pulled
// outputs, the sample rate, the block size and the render callback. Call before Initialize().
class Renderer
{
public:
    Renderer(Unit& unit, double sampleRate, const RenderSetup& setup); // throws Failure
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Renders the whole input; bus2 may be null (bus 2 is then pulled, when connected, but not kept).
    // Shows a progress bar on stderr when it is a terminal. Throws Failure.
    void Run(StereoInput& input, StereoOutput& bus1, StereoOutput* bus2);

private:
    struct Pending
    {
        const float* left = nullptr;
        const float* right = nullptr;
        UInt32 frames = 0;
    };
    static OSStatus SupplyInput(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time,
                                UInt32 bus, UInt32 frames, AudioBufferList* data);

    Unit& mUnit;
    RenderSetup mSetup;
    Pending mPending;
};

} // namespace auhost
