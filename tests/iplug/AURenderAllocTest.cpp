// The render path allocates nothing: global operator new is replaced and counted while rendering.
#include "AUTestPlug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
// Limits the count to the render loop: allocations by the setup calls and by gtest go through the
// same operator but pass uncounted.
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (gCounting.load())
        ++gAllocations;
    // malloc(0) may return null, which would end in bad_alloc here, so a request for zero bytes is
    // raised to one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The replacement pair uses malloc and free; GCC does not see that they belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form, which compilers may call since C++14, has to release memory from the same
// malloc.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace
{
std::vector<float> gInput(256, 0.5f);

OSStatus SupplyInput(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                     AudioBufferList* data)
{
    // Each buffer gets the same samples, so frames must not exceed the 256 held in gInput.
    for (UInt32 c = 0; c < data->mNumberBuffers; ++c)
        std::copy(gInput.begin(), gInput.begin() + frames, static_cast<float*>(data->mBuffers[c].mData));
    return noErr;
}

OSStatus Notify(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32, AudioBufferList*)
{
    return noErr;
}

TEST(RenderPath, AllocatesNothingWithBothBusesNullBuffersAndANotification)
{
    TestUnit u;
    const AudioStreamBasicDescription format = FloatFormat(2, 48000);
    for (UInt32 bus = 0; bus < 2; ++bus)
        ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, bus,
                                       &format, sizeof format),
                  noErr);
    const AURenderCallbackStruct callback{SupplyInput, nullptr};
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                   &callback, sizeof callback),
              noErr);
    ASSERT_EQ(u.plug->AUAddRenderNotify(Notify, nullptr), noErr);
    ASSERT_EQ(AudioUnitInitialize(u.unit), noErr);

    struct
    {
        // Same layout as AudioBufferList, which declares just one buffer, so the struct can be
        // cast for the render call.
        UInt32 mNumberBuffers = 2;
        AudioBuffer mBuffers[2] = {{1, 0, nullptr}, {1, 0, nullptr}};
    } lists[2];
    AudioTimeStamp time{};
    time.mFlags = kAudioTimeStampSampleTimeValid;
    TestAUPlug::sRecordBlocks = false;
    gCounting = true;
    for (int block = 0; block < 4; ++block)
    {
        for (UInt32 bus = 0; bus < 2; ++bus)
        {
            // A render leaves its own pointers here; setting them back to null makes each of the
            // eight pulls ask the unit for buffers.
            lists[bus].mBuffers[0].mData = lists[bus].mBuffers[1].mData = nullptr;
            AudioUnitRenderActionFlags flags = 0;
            ASSERT_EQ(AudioUnitRender(u.unit, &flags, &time, bus, 256,
                                      reinterpret_cast<AudioBufferList*>(&lists[bus])),
                      noErr);
        }
        // Both buses are pulled at one sample time before it moves on by a block.
        time.mSampleTime += 256;
    }
    gCounting = false;
    TestAUPlug::sRecordBlocks = true;
    EXPECT_EQ(gAllocations.load(), 0);
    // Bus 1, buffer 1 is output channel 3, whose factor is 4, so the last frame must be 0.5 * 4 =
    // 2.0.
    EXPECT_EQ(static_cast<const float*>(lists[1].mBuffers[1].mData)[255], 2.0f) << "input 0.5 times 4";
}
} // namespace
