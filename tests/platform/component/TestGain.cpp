// A stereo gain unit written directly against the component interface, for the host-side tests. It serves
// open and close by its factory and by its Component Manager entry, a few properties, one parameter and
// render (pulling its input through the render callback).
#include "TestGainProperties.h"

#include <CoreFoundation/CoreFoundation.h>
#include <QuarnelPlatform/ComponentEntry.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{
constexpr UInt32 kChannels = 2;
constexpr UInt32 kVersion = 0x00010002;

// One registration. The three fields together are what a removal with user data has to match.
struct Listener
{
    AudioUnitPropertyID id;
    AudioUnitPropertyListenerProc proc;
    void* userData;
};

// The interface block comes first, so the block and the unit are the same address.
struct TestGain
{
    AudioComponentPlugInInterface plugIn;
    AudioComponentDescription description;
    // The host's handle for this unit, set on open. Listeners receive it, and the unit uses it for
    // its own calls into the host API.
    AudioComponentInstance instance = nullptr;
    Float64 sampleRate = 44100.0;
    // Upper limit for one render call. It is fixed while the unit is initialised because the
    // layout of ownBuffers depends on it.
    UInt32 maxFrames = 1024;
    AudioUnitParameterValue gain = 1.0f;
    // A null procedure means no input is connected, and Render then refuses to run.
    AURenderCallbackStruct input{};
    bool initialized = false;
    // Holds the channels one after the other, maxFrames samples apart. It is filled only between
    // Initialize and Uninitialize.
    std::vector<float> ownBuffers;
    std::vector<Listener> listeners;
};

// self is the interface block on the factory path and the stored unit pointer on the entry path.
// Both are the same address, so one cast serves the two.
TestGain& Unit(void* self)
{
    return *static_cast<TestGain*>(self);
}

// Built on request from the sample rate, so no second copy has to be kept in step. The format is
// 32-bit float, native-endian and non-interleaved.
AudioStreamBasicDescription Format(const TestGain& unit)
{
    AudioStreamBasicDescription format{};
    FillOutASBDForLPCM(format, unit.sampleRate, kChannels, 32, 32, true, false, true);
    return format;
}

// Calls the listeners in the order they were added. A listener must not add or remove
// registrations on this unit from inside the call, since that would change the vector being
// walked.
void Notify(TestGain& unit, AudioUnitPropertyID id, AudioUnitScope scope)
{
    for (const Listener& listener : unit.listeners)
        if (listener.id == id)
            listener.proc(listener.userData, unit.instance, id, scope, 0);
}

// Common end of the property getters: checks the caller's buffer, copies the value and reports its
// size. A larger buffer is fine; a 40-byte format offered 39 bytes gets a parameter error and
// nothing is written.
template <typename T> OSStatus Answer(const T& value, void* outData, UInt32* ioDataSize)
{
    if (ioDataSize == nullptr || outData == nullptr || *ioDataSize < sizeof(T))
        return kAudio_ParamError;
    std::memcpy(outData, &value, sizeof(T));
    *ioDataSize = sizeof(T);
    return noErr;
}

// Reserves space for both channels at the current limit, by default 1024 * 2 = 2048 floats, so
// Render itself never allocates.
OSStatus Initialize(void* self)
{
    TestGain& unit = Unit(self);
    unit.ownBuffers.assign(static_cast<std::size_t>(unit.maxFrames) * kChannels, 0.0f);
    unit.initialized = true;
    return noErr;
}

OSStatus Uninitialize(void* self)
{
    TestGain& unit = Unit(self);
    unit.initialized = false;
    // Swapping with an empty vector gives the memory back, whereas clear would keep the capacity.
    // Pointers that Render lent to a host end here.
    std::vector<float>().swap(unit.ownBuffers);
    return noErr;
}

OSStatus GetPropertyInfo(void*, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement, UInt32* outDataSize,
                         Boolean* outWritable)
{
    UInt32 size = 0;
    Boolean writable = false;
    switch (id)
    {
    case kAudioUnitProperty_StreamFormat:
        size = sizeof(AudioStreamBasicDescription);
        break;
    case kAudioUnitProperty_MaximumFramesPerSlice:
        size = sizeof(UInt32);
        writable = true;
        break;
    case kAudioUnitProperty_SetRenderCallback:
        size = sizeof(AURenderCallbackStruct);
        writable = true;
        break;
    case kAudioUnitProperty_ParameterList:
        size = sizeof(AudioUnitParameterID);
        break;
    default:
        return kAudioUnitErr_InvalidProperty;
    }
    // Either output may be null when the caller wants only the other one.
    if (outDataSize != nullptr)
        *outDataSize = size;
    if (outWritable != nullptr)
        *outWritable = writable;
    return noErr;
}

// Answers by property ID, leaving size checks and copying to Answer. Scope and element are checked
// only for the stream format; the other properties ignore them.
OSStatus GetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                     void* outData, UInt32* ioDataSize)
{
    TestGain& unit = Unit(self);
    switch (id)
    {
    case kAudioUnitProperty_StreamFormat:
        if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
            return kAudioUnitErr_InvalidScope;
        if (element != 0)
            return kAudioUnitErr_InvalidElement;
        return Answer(Format(unit), outData, ioDataSize);
    case kAudioUnitProperty_MaximumFramesPerSlice:
        return Answer(unit.maxFrames, outData, ioDataSize);
    case kAudioUnitProperty_ParameterList:
        return Answer(static_cast<AudioUnitParameterID>(kTestGainParam_Gain), outData, ioDataSize);
    case kTestGainProperty_OwnBundle:
        // Comes from a Get function, so the caller receives a borrowed reference and must not
        // release it.
        return Answer(CFBundleGetBundleWithIdentifier(CFSTR(TEST_GAIN_BUNDLE_ID)), outData, ioDataSize);
    case kTestGainProperty_ResourcesURL:
    {
        CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR(TEST_GAIN_BUNDLE_ID));
        if (bundle == nullptr)
            return kAudioUnitErr_InvalidPropertyValue;
        // The reference from this Copy call passes to the caller along with the answer.
        CFURLRef url = CFBundleCopyResourcesDirectoryURL(bundle);
        const OSStatus status = Answer(url, outData, ioDataSize);
        // The caller never received the URL, so the reference has to be dropped here.
        if (status != noErr)
            CFRelease(url);
        return status;
    }
    case kTestGainProperty_MaxFramesViaHost:
    {
        UInt32 frames = 0;
        UInt32 size = sizeof frames;
        // Goes out through the host API and comes back to this function with another property ID,
        // so the recursion ends after one round. It needs instance to be set.
        const OSStatus status = AudioUnitGetProperty(unit.instance, kAudioUnitProperty_MaximumFramesPerSlice,
                                                     kAudioUnitScope_Global, 0, &frames, &size);
        return status != noErr ? status : Answer(frames, outData, ioDataSize);
    }
    case kTestGainProperty_FactoryDescription:
        return Answer(unit.description, outData, ioDataSize);
    case kTestGainProperty_StringTypeID:
        return Answer(CFStringGetTypeID(), outData, ioDataSize);
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus SetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement,
                     const void* inData, UInt32 inDataSize)
{
    TestGain& unit = Unit(self);
    switch (id)
    {
    case kAudioUnitProperty_MaximumFramesPerSlice:
        // Unlike reading, setting demands the exact size.
        if (inData == nullptr || inDataSize != sizeof(UInt32))
            return kAudio_ParamError;
        // The buffers were sized from the old limit, and a higher one would let Render run past
        // them.
        if (unit.initialized)
            return kAudioUnitErr_Initialized;
        std::memcpy(&unit.maxFrames, inData, sizeof(UInt32));
        // Comes after the store, so a listener that reads the property back sees the new value. It
        // runs even if the value did not change.
        Notify(unit, id, scope);
        return noErr;
    case kAudioUnitProperty_SetRenderCallback:
        if (inData == nullptr || inDataSize != sizeof(AURenderCallbackStruct))
            return kAudio_ParamError;
        // The struct is copied, so the caller's may be a local; whatever its refCon points to must
        // stay valid while rendering.
        std::memcpy(&unit.input, inData, sizeof(AURenderCallbackStruct));
        return noErr;
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AddPropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                             void* userData)
{
    if (proc == nullptr)
        return kAudio_ParamError;
    // Duplicates are kept, and a listener added twice is called twice.
    Unit(self).listeners.push_back({id, proc, userData});
    return noErr;
}

// Shared by the two removal calls; anyUserData tells whether userData takes part in the match.
// Finding nothing to remove still counts as success.
OSStatus RemoveListeners(TestGain& unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                         bool anyUserData, void* userData)
{
    std::erase_if(unit.listeners, [&](const Listener& l)
                  { return l.id == id && l.proc == proc && (anyUserData || l.userData == userData); });
    return noErr;
}

OSStatus RemovePropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc)
{
    return RemoveListeners(Unit(self), id, proc, true, nullptr);
}

OSStatus RemovePropertyListenerWithUserData(void* self, AudioUnitPropertyID id,
                                            AudioUnitPropertyListenerProc proc, void* userData)
{
    return RemoveListeners(Unit(self), id, proc, false, userData);
}

OSStatus GetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                      AudioUnitParameterValue* outValue)
{
    if (scope != kAudioUnitScope_Global || id != kTestGainParam_Gain)
        return kAudioUnitErr_InvalidParameter;
    if (outValue == nullptr)
        return kAudio_ParamError;
    *outValue = Unit(self).gain;
    return noErr;
}

// Stores the value as given, without clamping. The buffer offset is unnamed and unused, so a
// change takes effect from the start of the next render.
OSStatus SetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement,
                      AudioUnitParameterValue value, UInt32)
{
    if (scope != kAudioUnitScope_Global || id != kTestGainParam_Gain)
        return kAudioUnitErr_InvalidParameter;
    Unit(self).gain = value;
    return noErr;
}

// Applies immediate events in array order, so the last one for the gain wins. Events of other
// types are passed over.
OSStatus ScheduleParameters(void* self, const AudioUnitParameterEvent* events, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i)
        if (events[i].eventType == kParameterEvent_Immediate)
            SetParameter(self, events[i].parameter, events[i].scope, events[i].element,
                         events[i].eventValues.immediate.value, events[i].eventValues.immediate.bufferOffset);
    return noErr;
}

// Pulls the input into the output buffers and scales it in place. The checks come first, so a
// refused call leaves the buffers and flags alone. The frame limit is tested before any buffer is
// used, which keeps the unit's own memory large enough.
OSStatus Render(void* self, AudioUnitRenderActionFlags* ioFlags, const AudioTimeStamp* timeStamp, UInt32 bus,
                UInt32 frames, AudioBufferList* ioData)
{
    TestGain& unit = Unit(self);
    if (!unit.initialized)
        return kAudioUnitErr_Uninitialized;
    if (bus != 0)
        return kAudioUnitErr_InvalidElement;
    if (frames > unit.maxFrames)
        return kAudioUnitErr_TooManyFramesToProcess;
    if (ioData == nullptr || ioData->mNumberBuffers != kChannels)
        return kAudio_ParamError;
    if (unit.input.inputProc == nullptr)
        return kAudioUnitErr_NoConnection;
    for (UInt32 c = 0; c < kChannels; ++c)
    {
        AudioBuffer& buffer = ioData->mBuffers[c];
        // Lends the unit's memory for this channel. With the default limit, channel 1 starts at
        // float 1024 however few frames are asked for.
        if (buffer.mData == nullptr)
            buffer.mData = unit.ownBuffers.data() + static_cast<std::size_t>(c) * unit.maxFrames;
        // Set before the pull so the callback sees the size of this block: 64 frames make 256
        // bytes.
        buffer.mDataByteSize = frames * sizeof(float);
    }
    // The callback gets flags of its own, so what it sets does not reach the host's flags.
    AudioUnitRenderActionFlags pullFlags = 0;
    const OSStatus status =
        unit.input.inputProc(unit.input.inputProcRefCon, &pullFlags, timeStamp, 0, frames, ioData);
    if (status != noErr)
        return status;
    for (UInt32 c = 0; c < kChannels; ++c)
    {
        auto* samples = static_cast<float*>(ioData->mBuffers[c].mData);
        for (UInt32 i = 0; i < frames; ++i)
            samples[i] *= unit.gain;
    }
    // Clears just the silence bit, since the samples written may be audible, and keeps the host's
    // other flags.
    if (ioFlags != nullptr)
        *ioFlags &= ~static_cast<AudioUnitRenderActionFlags>(kAudioUnitRenderAction_OutputIsSilence);
    return noErr;
}

// No filter state or history is carried between blocks, so there is nothing to clear.
OSStatus Reset(void*, AudioUnitScope, AudioUnitElement)
{
    return noErr;
}

// Erases the signature so that differing functions fit one return type. The caller must cast the
// pointer back to the exact signature belonging to the selector before calling it.
template <typename Proc> AudioComponentMethod Method(Proc proc)
{
    return reinterpret_cast<AudioComponentMethod>(reinterpret_cast<void (*)()>(proc));
}

// The host asks this for a function by selector; null means the selector is not served.
AudioComponentMethod Lookup(SInt16 selector)
{
    switch (selector)
    {
    case kAudioUnitInitializeSelect:
        return Method(&Initialize);
    case kAudioUnitUninitializeSelect:
        return Method(&Uninitialize);
    case kAudioUnitGetPropertyInfoSelect:
        return Method(&GetPropertyInfo);
    case kAudioUnitGetPropertySelect:
        return Method(&GetProperty);
    case kAudioUnitSetPropertySelect:
        return Method(&SetProperty);
    case kAudioUnitAddPropertyListenerSelect:
        return Method(&AddPropertyListener);
    case kAudioUnitRemovePropertyListenerSelect:
        return Method(&RemovePropertyListener);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return Method(&RemovePropertyListenerWithUserData);
    case kAudioUnitGetParameterSelect:
        return Method(&GetParameter);
    case kAudioUnitSetParameterSelect:
        return Method(&SetParameter);
    case kAudioUnitScheduleParametersSelect:
        return Method(&ScheduleParameters);
    case kAudioUnitRenderSelect:
        return Method(&Render);
    case kAudioUnitResetSelect:
        return Method(&Reset);
    default:
        return nullptr;
    }
}

OSStatus Open(void* self, AudioComponentInstance instance)
{
    Unit(self).instance = instance;
    return noErr;
}

// Ends the unit's life, so self must not be used afterwards.
OSStatus Close(void* self)
{
    delete static_cast<TestGain*>(self);
    return noErr;
}

TestGain* Make(const AudioComponentDescription* description)
{
    // The parentheses matter: they zero the object before the member defaults apply, so
    // description is all zero when none is passed.
    auto* unit = new (std::nothrow) TestGain();
    if (unit == nullptr)
        return nullptr;
    unit->plugIn = {Open, Close, Lookup, nullptr};
    if (description != nullptr)
        unit->description = *description;
    return unit;
}

// Argument i of n of a Component Manager call.
template <typename T> T Arg(const ComponentParameters* params, int n, int i)
{
    // Counts leave out the instance and i starts at 0, so the output pointer of a four-argument
    // GetParameter call is argument 3.
    return quarnel::ComponentArg<T>(params->params, static_cast<std::size_t>(n), static_cast<std::size_t>(i));
}
} // namespace

extern "C"
{
    // Returns the address of the first member, which is how the plug-in functions get back to the
    // whole unit from self. On failure it returns null, and Close later frees the unit.
    AudioComponentPlugInInterface* TestGain_Factory(const AudioComponentDescription* description)
    {
        TestGain* unit = Make(description);
        return unit != nullptr ? &unit->plugIn : nullptr;
    }

    // Serves the unit by selector: open creates it and leaves it in the instance's storage, and
    // later calls receive it back as storage. The cases then unpack their arguments and use the
    // same functions as the factory path.
    ComponentResult TestGain_Entry(ComponentParameters* p, void* storage)
    {
        switch (p->what)
        {
        case kComponentOpenSelect:
        {
            auto instance = reinterpret_cast<ComponentInstance>(p->params[0]);
            TestGain* unit = Make(nullptr);
            if (unit == nullptr)
                return kAudio_ParamError;
            unit->instance = instance;
            // Without this the later selectors would have no unit to work on. The instance itself
            // is already recorded, since the unit's calls back to the host need it.
            SetComponentInstanceStorage(instance, unit);
            return noErr;
        }
        case kComponentCloseSelect:
            // Deleting null does nothing, so an instance whose storage was never set can still be
            // closed.
            delete static_cast<TestGain*>(storage);
            return noErr;
        case kComponentVersionSelect:
            return static_cast<ComponentResult>(kVersion);
        case kAudioUnitInitializeSelect:
            return Initialize(storage);
        case kAudioUnitUninitializeSelect:
            return Uninitialize(storage);
        case kAudioUnitGetPropertySelect:
            return GetProperty(storage, Arg<AudioUnitPropertyID>(p, 5, 0), Arg<AudioUnitScope>(p, 5, 1),
                               Arg<AudioUnitElement>(p, 5, 2), Arg<void*>(p, 5, 3), Arg<UInt32*>(p, 5, 4));
        case kAudioUnitSetPropertySelect:
            return SetProperty(storage, Arg<AudioUnitPropertyID>(p, 5, 0), Arg<AudioUnitScope>(p, 5, 1),
                               Arg<AudioUnitElement>(p, 5, 2), Arg<const void*>(p, 5, 3),
                               Arg<UInt32>(p, 5, 4));
        case kAudioUnitGetParameterSelect:
            return GetParameter(storage, Arg<AudioUnitParameterID>(p, 4, 0), Arg<AudioUnitScope>(p, 4, 1),
                                Arg<AudioUnitElement>(p, 4, 2), Arg<AudioUnitParameterValue*>(p, 4, 3));
        case kAudioUnitSetParameterSelect:
            return SetParameter(storage, Arg<AudioUnitParameterID>(p, 5, 0), Arg<AudioUnitScope>(p, 5, 1),
                                Arg<AudioUnitElement>(p, 5, 2), Arg<AudioUnitParameterValue>(p, 5, 3),
                                Arg<UInt32>(p, 5, 4));
        case kAudioUnitRenderSelect:
            // The arguments follow the order of the Render function after self: flags, time stamp,
            // bus, frame count and buffer list.
            return Render(storage, Arg<AudioUnitRenderActionFlags*>(p, 5, 0),
                          Arg<const AudioTimeStamp*>(p, 5, 1), Arg<UInt32>(p, 5, 2), Arg<UInt32>(p, 5, 3),
                          Arg<AudioBufferList*>(p, 5, 4));
        // Property info, listeners, scheduled parameters and reset end up here; they are reachable
        // only through the factory's Lookup.
        default:
            return badComponentSelector;
        }
    }
}
