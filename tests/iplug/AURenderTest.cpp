/*
 * Renders a test unit through AudioUnitRender and checks both what reaches the plug-in's block and
 * what comes back in the host's buffers. The fixture registers SupplyInput, which feeds a known
 * ramp from Source, and the output is compared with that ramp scaled by a factor per channel, so a
 * swapped channel or wrong gain shows. With a second output bus connected, the block waits for the
 * pull of the last one and then fills the buffers of both. Other tests swap the input for none,
 * for another unit or for a loop of units, or watch the render notifications.
 */
#include "AUTestPlug.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{
constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;
// Both the unit's slice limit and the length of the input and output arrays, so 64 frames is the
// largest pull that can succeed and 65 the smallest that must be refused.
constexpr UInt32 kMaxFrames = 64;

// An AudioBufferList of two channels over arrays of the test, or with null mData.
struct StereoList
{
    explicit StereoList(bool withBuffers = true)
    {
        list.mNumberBuffers = 2;
        for (int c = 0; c < 2; ++c)
        {
            // No expected sample is -7, as the lowest is -1 * 4 = -4, so a sample left unwritten
            // stands out.
            samples[c].assign(kMaxFrames, -7.0f);
            // One channel per buffer with room for 64 frames of 4 bytes, 256 bytes. The size says
            // 256 even when mData is null.
            list.mBuffers[c] = {1, kMaxFrames * 4, withBuffers ? samples[c].data() : nullptr};
        }
    }
    // Reads through mData and not through samples, so it follows a pointer that the unit has put
    // in.
    const float* Channel(int c) const { return static_cast<const float*>(list.mBuffers[c].mData); }

    // Has the layout of an AudioBufferList with a second buffer, since the system type declares an
    // array of one; the cast in Get relies on this. The pointers lead into this object's samples,
    // so a copy would still point at the original's arrays.
    struct
    {
        UInt32 mNumberBuffers;
        AudioBuffer mBuffers[2];
    } list{};
    std::vector<float> samples[2];
    AudioBufferList* Get() { return reinterpret_cast<AudioBufferList*>(&list); }
};

// Serves as the refCon of SupplyInput, so a test can change what the input does between pulls
// without registering the callback again.
struct Source
{
    std::vector<float> channels[2];
    // Includes failing calls, because it goes up before status is looked at.
    int calls = 0;
    OSStatus status = noErr;
    // Either empty or two pointers long, as both channels are looked up in it.
    std::vector<float*> replaceWith; // host memory handed out instead of copying
};

// Starts at the first sample on every call and ignores the time stamp, so each pull expects the
// same values. At most 64 frames can be copied from a channel.
OSStatus SupplyInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                     AudioBufferList* data)
{
    auto* source = static_cast<Source*>(refCon);
    ++source->calls;
    if (source->status != noErr)
        return source->status;
    for (UInt32 c = 0; c < 2; ++c)
    {
        if (!source->replaceWith.empty())
            data->mBuffers[c].mData = source->replaceWith[c];
        else
            std::copy(source->channels[c].begin(), source->channels[c].begin() + frames,
                      static_cast<float*>(data->mBuffers[c].mData));
    }
    return noErr;
}

class Render : public testing::Test
{
protected:
    // Formats and slice size are in place before AudioUnitInitialize, the step at which an Audio
    // Unit prepares its resources for them. If an ASSERT fails here, gtest skips the test body.
    void SetUp() override
    {
        // Channel 0 rises from 1 and channel 1 from -1 in steps of 0.25, so sample 3 is 1.75 and
        // -0.25. These values are exact in float even after scaling by up to 4, which is why the
        // tests can compare for equality.
        for (int c = 0; c < 2; ++c)
            for (UInt32 i = 0; i < kMaxFrames; ++i)
                source.channels[c].push_back(0.25f * static_cast<float>(i) + (c == 0 ? 1.0f : -1.0f));
        const AudioStreamBasicDescription format = FloatFormat(2, 44100);
        ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                       &format, sizeof format),
                  noErr);
        ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                       &format, sizeof format),
                  noErr);
        const UInt32 maxFrames = kMaxFrames;
        ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_MaximumFramesPerSlice, kGlobal, 0,
                                       &maxFrames, sizeof maxFrames),
                  noErr);
        const AURenderCallbackStruct callback{SupplyInput, &source};
        ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                       &callback, sizeof callback),
                  noErr);
        ASSERT_EQ(AudioUnitInitialize(u.unit), noErr);
        u.plug->calls.clear();
        time.mFlags = kAudioTimeStampSampleTimeValid;
    }

    // Setting a stream format on output element 1 is what connects it. Without this call, channels
    // 2 and 3 count as unconnected and element 0 is the last bus to wait for.
    void ConnectSecondBus()
    {
        const AudioStreamBasicDescription format = FloatFormat(2, 44100);
        ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1,
                                       &format, sizeof format),
                  noErr);
    }

    // Uses fresh flags and the fixture's time stamp, whose sample time stays 0 until a test moves
    // it, so successive pulls of the two buses name the same moment.
    OSStatus Pull(UInt32 bus, UInt32 frames, AudioBufferList* list)
    {
        AudioUnitRenderActionFlags flags = 0;
        return AudioUnitRender(u.unit, &flags, &time, bus, frames, list);
    }

    // Output channel c of the test plug-in: input channel c % 2 times (c + 1).
    void ExpectChannel(const float* channel, int c, UInt32 frames)
    {
        // A failing ASSERT leaves only this helper and the calling test goes on. For c = 3 the
        // input is channel 1 times 4, so sample 3 is expected as -0.25 * 4 = -1.
        for (UInt32 i = 0; i < frames; ++i)
            ASSERT_EQ(channel[i], source.channels[c % 2][i] * static_cast<float>(c + 1))
                << "channel " << c << " " << i;
    }

    TestUnit u;
    Source source;
    AudioTimeStamp time{};
};

TEST_F(Render, OneBusConnectedRunsTheBlockOnItsPullWithBusTwoUnconnected)
{
    StereoList out;
    ASSERT_EQ(Pull(0, 48, out.Get()), noErr);
    ASSERT_EQ(u.plug->blocks.size(), 1u);
    EXPECT_EQ(u.plug->blocks[0].nFrames, 48);
    // Two flags for each bus: channels 0 and 1 belong to element 0, channels 2 and 3 to element 1.
    EXPECT_EQ(u.plug->blocks[0].outputConnected, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(out.Channel(0), out.samples[0].data()) << "the host's own buffers are written";
    ExpectChannel(out.Channel(0), 0, 48);
    ExpectChannel(out.Channel(1), 1, 48);
    EXPECT_EQ(out.samples[0][48], -7.0f) << "nothing beyond the frames";
    EXPECT_EQ(source.calls, 1);
}

TEST_F(Render, BothBusesConnectedRunTheBlockWhenTheLastIsPulled)
{
    ConnectSecondBus();
    // bus1 goes with element 0 and bus2 with element 1. Both must live until the second pull,
    // because the samples of bus1 are written then and not when the list is handed over.
    StereoList bus1, bus2;
    ASSERT_EQ(Pull(0, 32, bus1.Get()), noErr);
    EXPECT_TRUE(u.plug->blocks.empty());
    // The input waits for the last bus as well, so a pull that only registers its buffers uses up
    // no input.
    EXPECT_EQ(source.calls, 0);
    ASSERT_EQ(Pull(1, 32, bus2.Get()), noErr);
    ASSERT_EQ(u.plug->blocks.size(), 1u);
    EXPECT_EQ(u.plug->blocks[0].outputConnected, (std::vector<bool>{true, true, true, true}));
    ExpectChannel(bus1.Channel(0), 0, 32);
    ExpectChannel(bus1.Channel(1), 1, 32);
    ExpectChannel(bus2.Channel(0), 2, 32);
    ExpectChannel(bus2.Channel(1), 3, 32);

    // Pulling only bus 1 again: it is not the last connected bus, so it waits for bus 2.
    time.mSampleTime = 32;
    StereoList next;
    // The sample time has moved on by the 32 frames rendered, so this begins a new cycle, and the
    // one block counted below is that of the cycle before.
    ASSERT_EQ(Pull(0, 32, next.Get()), noErr);
    EXPECT_EQ(u.plug->blocks.size(), 1u);
}

TEST_F(Render, NullBuffersAreSuppliedByTheUnit)
{
    StereoList out(false);
    ASSERT_EQ(Pull(0, 16, out.Get()), noErr);
    ASSERT_NE(out.Channel(0), nullptr);
    ASSERT_NE(out.Channel(1), nullptr);
    // With shared memory one channel would overwrite the other.
    EXPECT_NE(out.Channel(0), out.Channel(1));
    // The size goes down from 256 to the 16 frames that were rendered.
    EXPECT_EQ(out.list.mBuffers[0].mDataByteSize, 16u * 4);
    ExpectChannel(out.Channel(0), 0, 16);
    ExpectChannel(out.Channel(1), 1, 16);
}

TEST_F(Render, InPlaceBuffersGiveTheSameResult)
{
    StereoList out;
    // Both sides hold 64 samples, so the arrays keep their storage and mData still points at them.
    // The ramp in source stays untouched and gives the expected values.
    for (int c = 0; c < 2; ++c)
        out.samples[c] = source.channels[c];
    // The callback now names the output arrays as the input, so input and output share the same
    // memory.
    source.replaceWith = {out.samples[0].data(), out.samples[1].data()};
    ASSERT_EQ(Pull(0, kMaxFrames, out.Get()), noErr);
    source.replaceWith.clear();
    ExpectChannel(out.Channel(0), 0, kMaxFrames);
    ExpectChannel(out.Channel(1), 1, kMaxFrames);
}

TEST_F(Render, BypassCopiesTheInputAndSkipsTheBlock)
{
    const UInt32 on = 1;
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_BypassEffect, kGlobal, 0, &on, sizeof on),
              noErr);
    ConnectSecondBus();
    StereoList bus1, bus2;
    ASSERT_EQ(Pull(0, 20, bus1.Get()), noErr);
    ASSERT_EQ(Pull(1, 20, bus2.Get()), noErr);
    EXPECT_TRUE(u.plug->blocks.empty());
    // Channel 1 tells a copy from a processed signal: sample 2 stays -0.5 here, while the block
    // would make it -1. The second bus gets zeros in place of the initial -7.
    for (UInt32 i = 0; i < 20; ++i)
    {
        ASSERT_EQ(bus1.Channel(0)[i], source.channels[0][i]);
        ASSERT_EQ(bus1.Channel(1)[i], source.channels[1][i]);
        ASSERT_EQ(bus2.Channel(0)[i], 0.0f);
        ASSERT_EQ(bus2.Channel(1)[i], 0.0f);
    }
}

TEST_F(Render, RefusedCallsReachNoBlock)
{
    StereoList out;
    EXPECT_EQ(Pull(0, kMaxFrames + 1, out.Get()), kAudioUnitErr_TooManyFramesToProcess);
    OSStatus last = 0;
    UInt32 size = sizeof last;
    ASSERT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_LastRenderError, kGlobal, 0, &last, &size),
              noErr);
    EXPECT_EQ(last, kAudioUnitErr_TooManyFramesToProcess);
    ASSERT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_LastRenderError, kGlobal, 0, &last, &size),
              noErr);
    EXPECT_EQ(last, noErr) << "reported once";

    // The outputs are elements 0 and 1, so 2 is the first invalid one.
    EXPECT_EQ(Pull(2, 16, out.Get()), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(Pull(0, 16, nullptr), kAudio_ParamError);
    // 60 bytes hold 15 frames, one too few for the pull of 16.
    out.list.mBuffers[1].mDataByteSize = 15 * 4;
    EXPECT_EQ(Pull(0, 16, out.Get()), kAudio_ParamError);
    AudioUnitRenderActionFlags flags = 0;
    // The buffer of out is too short now, so a new list makes sure that the next two refusals come
    // from the missing time stamp and the missing flags.
    StereoList fine;
    EXPECT_EQ(AudioUnitRender(u.unit, &flags, nullptr, 0, 16, fine.Get()), kAudio_ParamError);
    EXPECT_EQ(AudioUnitRender(u.unit, nullptr, &time, 0, 16, fine.Get()), kAudio_ParamError);

    source.status = -1234;
    EXPECT_EQ(Pull(0, 16, fine.Get()), -1234) << "the input's failure is the render's";
    EXPECT_TRUE(u.plug->blocks.empty());
}

TEST_F(Render, ZeroFramesStillRunsTheBlock)
{
    StereoList out;
    ASSERT_EQ(Pull(0, 0, out.Get()), noErr);
    ASSERT_EQ(u.plug->blocks.size(), 1u);
    EXPECT_EQ(u.plug->blocks[0].nFrames, 0);
}

TEST_F(Render, WithoutInputTheBlockGetsSilence)
{
    // A null proc takes the input away again, and the plug-in then sees its input channel as
    // unconnected.
    const AURenderCallbackStruct none{nullptr, nullptr};
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                   &none, sizeof none),
              noErr);
    EXPECT_FALSE(u.plug->IsChannelConnected(iplug::kInput, 0));
    StereoList out;
    ASSERT_EQ(Pull(0, 8, out.Get()), noErr);
    // The ramp would give -2 at the first sample and an untouched buffer -7, so neither can pass
    // for silence.
    for (UInt32 i = 0; i < 8; ++i)
        ASSERT_EQ(out.Channel(1)[i], 0.0f);
}

// Global because a plain callback function cannot capture; the test clears it before each pull
// that it checks.
std::vector<std::string> gNotes;
OSStatus Note(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32 bus,
              UInt32 frames, AudioBufferList*)
{
    // Handler a, called before a render of 8 frames on bus 0, gives "a pre 0 8".
    std::string note = *static_cast<const char*>(refCon) == 'a' ? "a" : "b";
    note += (*flags & kAudioUnitRenderAction_PreRender) ? " pre " : "";
    note += (*flags & kAudioUnitRenderAction_PostRender) ? " post " : "";
    gNotes.push_back(note + std::to_string(bus) + " " + std::to_string(frames));
    return noErr;
}

// The notify handlers through the lookup, applied to the interface block in front of the object.
OSStatus RenderNotify(SInt16 selector, TestAUPlug* plug, AURenderCallback proc, void* userData)
{
    // The lookup returns a generic method pointer, which must be called with its real signature.
    // Adding and removing take the same arguments, so one type serves both selectors.
    auto handler = reinterpret_cast<AudioUnitAddRenderNotifyProc>(
        reinterpret_cast<void (*)()>(iplug::IPlugAU::AUMethodLookup(selector)));
    // The interface block starts 8 pointers, or 64 bytes on a 64-bit platform, before the IPlugAU
    // part. The cast to IPlugAU comes first because a base need not share the address of the whole
    // object.
    return handler(reinterpret_cast<char*>(static_cast<iplug::IPlugAU*>(plug)) - 8 * sizeof(void*), proc,
                   userData);
}

TEST_F(Render, NotificationsBeforeAndAfterEachPull)
{
    gNotes.clear();
    // Static because handler b is still registered with its address when the test body ends. The
    // addresses also tell the two registrations of Note apart.
    static const char a = 'a', b = 'b';
    ASSERT_EQ(RenderNotify(kAudioUnitAddRenderNotifySelect, u.plug, Note, const_cast<char*>(&a)), noErr);
    ASSERT_EQ(RenderNotify(kAudioUnitAddRenderNotifySelect, u.plug, Note, const_cast<char*>(&b)), noErr);
    StereoList out;
    ASSERT_EQ(Pull(0, 8, out.Get()), noErr);
    // Both phases run the handlers in the order in which they were added; the calls after the
    // render are not reversed.
    EXPECT_EQ(gNotes, (std::vector<std::string>{"a pre 0 8", "b pre 0 8", "a post 0 8", "b post 0 8"}));
    gNotes.clear();
    // The user data has to count in the match, since a and b share the same function.
    ASSERT_EQ(RenderNotify(kAudioUnitRemoveRenderNotifySelect, u.plug, Note, const_cast<char*>(&a)), noErr);
    ASSERT_EQ(Pull(0, 4, out.Get()), noErr);
    EXPECT_EQ(gNotes, (std::vector<std::string>{"b pre 0 4", "b post 0 4"}));
}
} // namespace

namespace
{
TEST_F(Render, AConnectedUnitIsPulledForTheInput)
{
    TestUnit upstream;
    const AURenderCallbackStruct callback{SupplyInput, &source};
    ASSERT_EQ(AudioUnitSetProperty(upstream.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input,
                                   0, &callback, sizeof callback),
              noErr);
    const AudioUnitConnection connection{upstream.unit, 0, 0};
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0,
                                   &connection, sizeof connection),
              noErr);
    const int callsBefore = source.calls;
    StereoList out;
    ASSERT_EQ(Pull(0, 16, out.Get()), noErr);
    // Two calls would mean that the callback from SetUp was still used beside the connection.
    EXPECT_EQ(source.calls, callsBefore + 1) << "through the upstream unit only";
    ASSERT_EQ(upstream.plug->blocks.size(), 1u);
    for (UInt32 i = 0; i < 16; ++i)
    {
        // Channel 0 is multiplied by 1 in both units. Channel 1 is doubled twice, so its sample 3
        // goes from -0.25 to -0.5 to -1.
        ASSERT_EQ(out.Channel(0)[i], source.channels[0][i]);
        ASSERT_EQ(out.Channel(1)[i], source.channels[1][i] * 4.0f) << "doubled upstream, doubled here";
    }
}
} // namespace

namespace
{
TEST_F(Render, AConnectionFromTheUnitItselfIsRefused)
{
    // A loop through the second output element would feed the unit from itself just as the first
    // would.
    for (const UInt32 bus : {0u, 1u})
    {
        const AudioUnitConnection self{u.unit, bus, 0};
        EXPECT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0,
                                       &self, sizeof self),
                  kAudioUnitErr_InvalidPropertyValue)
            << bus;
    }
    StereoList out;
    ASSERT_EQ(Pull(0, 16, out.Get()), noErr) << "the render callback is still the input";
    EXPECT_EQ(source.calls, 1);
    ExpectChannel(out.Channel(0), 0, 16);
}

// Two units fed by each other: the render that comes back to the first unit is answered with an error
// instead of recursing, and once the cycle is broken both render again.
TEST_F(Render, ACycleOfConnectionsAnswersAnErrorInsteadOfRecursing)
{
    TestUnit other;
    const AudioStreamBasicDescription format = FloatFormat(2, 44100);
    for (const AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
        ASSERT_EQ(AudioUnitSetProperty(other.unit, kAudioUnitProperty_StreamFormat, scope, 0, &format,
                                       sizeof format),
                  noErr);
    const AudioUnitConnection fromUs{u.unit, 0, 0};
    ASSERT_EQ(AudioUnitSetProperty(other.unit, kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0,
                                   &fromUs, sizeof fromUs),
              noErr);
    // Closes the loop. Making this connection succeeds; the cycle is met only when a render comes
    // back round.
    const AudioUnitConnection fromOther{other.unit, 0, 0};
    ASSERT_EQ(AudioUnitSetProperty(u.unit, kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0,
                                   &fromOther, sizeof fromOther),
              noErr);
    StereoList out;
    // This pull asks other for input, and other asks u again. That inner render is refused, and
    // its error travels back through other to this call.
    EXPECT_EQ(Pull(0, 16, out.Get()), kAudioUnitErr_CannotDoInCurrentContext);
    EXPECT_TRUE(u.plug->blocks.empty());

    const AURenderCallbackStruct callback{SupplyInput, &source};
    // The callback takes the place of the connection on the input of other. That opens the loop,
    // while u stays connected to other.
    ASSERT_EQ(AudioUnitSetProperty(other.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                   &callback, sizeof callback),
              noErr);
    ASSERT_EQ(Pull(0, 16, out.Get()), noErr);
    ASSERT_EQ(u.plug->blocks.size(), 1u);
    EXPECT_EQ(out.Channel(1)[3], source.channels[1][3] * 4.0f) << "doubled there, doubled here";
}
} // namespace
