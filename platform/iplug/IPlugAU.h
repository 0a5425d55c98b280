// The Audio Unit (version 2) plug-in base: identity and bus records, and the Audio Unit calls the host
// makes, served through the handlers that AUMethodLookup gives and through the component dispatcher.
#pragma once

#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"
#include "IPlugStructs.h"

#include <AudioToolbox/AudioUnit.h>
#include <AudioToolbox/AudioUnitUtilities.h>
#include <CoreServices/CoreServices.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace iplug
{
class IPlugAU : public IPlugAPIBase, public IPlugProcessor
{
public:
    // The host-side channel state of one Audio Unit bus.
    struct BusChannels
    {
        bool mConnected = false;
        int mNHostChannels = -1;      // channels of the host's stream format; -1 before one is set
        int mNPlugChannels = 0;       // channels of the bus in the widest layout
        int mPlugChannelStartIdx = 0; // first channel of the bus among the processor's channels
    };

    // Private property: the address of this object, for a view factory in the host's process.
    static constexpr AudioUnitPropertyID kPlugObjectPropertyID = 0xFFFFFF9B;
    // The lowest sample rate a host may set, in a stream format or as the sample-rate property: the
    // processor's filters hold only from 44100 / 256 Hz up.
    static constexpr double kMinSampleRate = 44100.0 / 256.0;

    IPlugAU(const InstanceInfo& info, const PluginConfig& config);
    ~IPlugAU() override;

    // "aufx" for an effect, "aumf" for an effect with MIDI input, "aumu" for an instrument, "aumi" for a
    // MIDI effect; first character in the most significant byte.
    int32_t GetAUType() const { return mAUType; }
    const char* GetCocoaViewFactoryClassName() const { return mCocoaViewFactoryClassName.Get(); }

    ComponentInstanceRecord* GetComponentInstance() const { return mCI; }
    void SetComponentInstance(ComponentInstanceRecord* instance) { mCI = instance; }

    // One record per bus of MaxNBuses(route).
    const std::vector<BusChannels>& GetBuses(ERoute route) const
    {
        return route == kInput ? mInBuses : mOutBuses;
    }

    // The handler of an Audio Unit selector, or null when it is not served. Each handler takes the
    // interface block of the factory road as its first argument and finds the object behind it.
    static AudioComponentMethod AUMethodLookup(SInt16 selector);
    // The object of the factory road lives in the storage right after the block's eight words.
    static IPlugAU* FromFactoryBlock(void* self)
    {
        return reinterpret_cast<IPlugAU*>(static_cast<char*>(self) + 8 * sizeof(void*));
    }
    // The Component Manager road: every selector, with pPlug the storage set at open (null for open).
    static ComponentResult IPlugAUEntry(ComponentParameters* params, void* pPlug);

    // The Audio Unit calls applied to this object. They may throw (allocation failure); the handlers and
    // the dispatcher turn that into an error status.
    OSStatus AUInitialize();
    OSStatus AUUninitialize();
    OSStatus AUGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                               UInt32* outDataSize, Boolean* outWritable);
    OSStatus AUGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           void* outData, UInt32* ioDataSize);
    OSStatus AUSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           const void* inData, UInt32 inDataSize);
    OSStatus AUAddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                   void* userData);
    // Removes every registration of proc for id; with matchUserData only those with that user data.
    OSStatus AURemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      bool matchUserData, void* userData);
    OSStatus AUGetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                            AudioUnitParameterValue* outValue);
    OSStatus AUSetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                            AudioUnitParameterValue value, UInt32 bufferOffset);
    OSStatus AUScheduleParameters(const AudioUnitParameterEvent* events, UInt32 count);
    OSStatus AUReset(AudioUnitScope scope, AudioUnitElement element);
    OSStatus AUAddRenderNotify(AURenderCallback proc, void* userData);
    OSStatus AURemoveRenderNotify(AURenderCallback proc, void* userData);
    OSStatus AURender(AudioUnitRenderActionFlags* ioFlags, const AudioTimeStamp* timeStamp, UInt32 bus,
                      UInt32 nFrames, AudioBufferList* ioData);

    // The state dictionary (class information): a new dictionary the caller owns, or null.
    CFDictionaryRef CopyState() const;
    // All or nothing: noErr with every value stored, or kAudioUnitErr_InvalidPropertyValue with none.
    OSStatus RestoreState(CFTypeRef state);

    // Marks every bus unconnected (host channels -1) and drops the input's render callback and connection.
    void ClearConnections();

    // An edit in the editor, told to the host's parameter and event listeners as the unit itself (no
    // sending listener): a begin-gesture event, a value change per stored value, an end-gesture event.
    void BeginInformHostOfParamChange(int paramIdx) override;
    void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;

private:
    struct PropertyListener
    {
        AudioUnitPropertyID mID;
        AudioUnitPropertyListenerProc mProc;
        void* mUserData;
    };
    struct RenderNotify
    {
        AURenderCallback mProc;
        void* mUserData;
    };
    using RenderNotifyList = std::vector<RenderNotify>;
    // The output buffers of one pulled bus, kept until the block that fills them runs.
    struct PulledBus
    {
        bool mPending = false;
        UInt32 mNFrames = 0;
        bool mTimeValid = false;
        Float64 mSampleTime = 0.0;
        std::vector<float*> mChannels; // one per channel of the bus; null where the host gave no buffer
    };

    friend struct AUProperties;
    friend struct AUPropertyRows;

    void NotifyPropertyListeners(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    void PublishRenderNotify(RenderNotifyList list);
    void CallRenderNotify(AudioUnitRenderActionFlags flags, const AudioTimeStamp* timeStamp, UInt32 bus,
                          UInt32 nFrames, AudioBufferList* ioData) const;
    // Resizes the block size and the float buffers of the host side (strong guarantee).
    void SetMaxFramesPerSlice(int nFrames);
    void UpdateInputConnection();
    OSStatus PullInput(const AudioTimeStamp* timeStamp, UInt32 nFrames);
    void WritePulledBuses(UInt32 lastBus, const AudioTimeStamp* timeStamp, UInt32 nFrames);

    // The clump of a group text: counted from 1 in the order first asked for; 0 for an empty group.
    UInt32 ClumpIDForGroup(const char* group);
    std::string ClumpName(UInt32 clumpID);
    // The unit name of a parameter's label, kept for the life of the object; a caller that hands it to the
    // host retains it first.
    CFStringRef UnitNameFor(int paramIdx);
    void NotifyParameterEvent(AudioUnitEventType type, int paramIdx) const;

protected:
    ComponentInstanceRecord* mCI = nullptr;
    int32_t mAUType;
    WDL_String mCocoaViewFactoryClassName;
    std::vector<BusChannels> mInBuses;
    std::vector<BusChannels> mOutBuses;

private:
    // Input of the unit: the host's render callback or another unit's output.
    AURenderCallbackStruct mInputCallback{nullptr, nullptr};
    AudioUnitConnection mInputConnection{nullptr, 0, 0};

    // Host-side float buffers, one per channel, as long as the block size: the input pulled from the host,
    // and the output supplied when the host passes null mData.
    std::vector<std::vector<float>> mInputFloats;
    std::vector<std::vector<float>> mOutputFloats;
    std::vector<std::max_align_t> mInputListStorage; // an AudioBufferList with one buffer per input channel
    std::vector<PulledBus> mPulledBuses;

    std::atomic<OSStatus> mLastRenderError{noErr};
    // Set while a render call runs: one that comes in meanwhile (through a cycle of connections) is refused.
    std::atomic<bool> mRendering{false};
    UInt32 mInPlaceProcessing = 1;
    UInt32 mShouldAllocateBuffer[2] = {1, 1};

    std::mutex mListenerMutex;
    std::vector<PropertyListener> mPropertyListeners;

    // Render notifications: the render thread reads the current list; replaced lists are kept until the
    // object ends, so a list being read is never freed.
    std::mutex mRenderNotifyMutex;
    std::atomic<const RenderNotifyList*> mRenderNotify{nullptr};
    std::vector<std::unique_ptr<const RenderNotifyList>> mRenderNotifyLists;

    std::mutex mClumpMutex;
    std::vector<std::string> mClumpGroups; // clump ID k + 1 names mClumpGroups[k]
    std::vector<CFStringRef> mUnitNames;   // per parameter; null until asked for
};

// Made by the plug-in: constructs its object in storage, or on the heap when storage is null.
IPlugAU* CreatePlugin(void* storage);
} // namespace iplug
