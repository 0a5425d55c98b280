/*
 * Builds the Audio Unit object from the plug-in's configuration and looks after what the host
 * changes around rendering: bus records, float buffers, the input source, listeners and render
 * notifications. The constructor sizes the tables for the widest layout and then creates the float
 * buffers through SetMaxFramesPerSlice. Property listeners are copied under a mutex and called
 * after it is released. Render notifications are published as unchanging lists through an atomic
 * pointer, so CallRenderNotify reads them without a lock.
 */
#include "IPlugAU.h"

#include "IPlugUtilities.h"

#include <algorithm>
#include <cstddef>

namespace iplug
{
namespace
{
// The plug type decides first: an instrument that also takes MIDI input is still "aumu", and
// plugDoesMidiIn counts only for the remaining types.
int32_t AUTypeFor(const PluginConfig& config)
{
    if (config.plugType == kInstrument)
        return FourCC("aumu");
    if (config.plugType == kMIDIEffect)
        return FourCC("aumi");
    return config.plugDoesMidiIn ? FourCC("aumf") : FourCC("aufx");
}
} // namespace

IPlugAU::IPlugAU(const InstanceInfo& info, const PluginConfig& config)
    : IPlugAPIBase(config), IPlugProcessor(config), mAUType(AUTypeFor(config)),
      mCocoaViewFactoryClassName(info.mCocoaViewFactoryClassName)
{
    for (ERoute route : {kInput, kOutput})
    {
        std::vector<BusChannels>& buses = route == kInput ? mInBuses : mOutBuses;
        buses.resize(static_cast<std::size_t>(MaxNBuses(route)));
        int startIdx = 0;
        for (int bus = 0; bus < static_cast<int>(buses.size()); ++bus)
        {
            // The record must hold for whichever layout is in use, so it takes the maximum:
            // layouts with 1 and 2 channels on this bus give 2.
            int widest = 0;
            for (int c = 0; c < NIOConfigs(); ++c)
                widest = std::max(widest, GetIOConfig(c)->NChansOnBus(route, bus));
            BusChannels& record = buses[static_cast<std::size_t>(bus)];
            record.mNPlugChannels = widest;
            record.mPlugChannelStartIdx = startIdx;
            // Buses lie one after another among the processor's channels: widths 2, 1 and 2 start
            // at 0, 2 and 3.
            startIdx += widest;
        }
    }

    const auto nIn = static_cast<std::size_t>(MaxNChannels(kInput));
    // AudioBufferList ends in an array of variable length, so its size is the array's offset plus
    // the buffers, with room for one even without input.
    const std::size_t listBytes =
        offsetof(AudioBufferList, mBuffers) + std::max<std::size_t>(nIn, 1) * sizeof(AudioBuffer);
    // Rounds up to whole max_align_t units, which also aligns the list: 40 bytes with a 16-byte
    // unit give 3 elements.
    mInputListStorage.resize((listBytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    mPulledBuses.resize(mOutBuses.size());
    for (std::size_t bus = 0; bus < mOutBuses.size(); ++bus)
        mPulledBuses[bus].mChannels.assign(static_cast<std::size_t>(mOutBuses[bus].mNPlugChannels), nullptr);
    mUnitNames.assign(static_cast<std::size_t>(NParams()), nullptr);
    SetMaxFramesPerSlice(GetBlockSize());
}

IPlugAU::~IPlugAU()
{
    // These are the references UnitNameFor created. A name handed to the host was retained
    // separately and outlives this release; slots never asked for are still null, which CFRelease
    // does not accept.
    for (CFStringRef name : mUnitNames)
    {
        if (name)
            CFRelease(name);
    }
}

void IPlugAU::SetMaxFramesPerSlice(int nFrames)
{
    // A negative count would turn into a huge size_t, so it is taken as 0 for the buffers.
    const auto length = static_cast<std::size_t>(std::max(nFrames, 0));
    // Both new sets are complete before any member changes. If an allocation or SetBlockSize
    // throws, the old buffers stay; the swaps afterwards cannot fail.
    std::vector<std::vector<float>> inputs(static_cast<std::size_t>(MaxNChannels(kInput)),
                                           std::vector<float>(length, 0.0f));
    std::vector<std::vector<float>> outputs(static_cast<std::size_t>(MaxNChannels(kOutput)),
                                            std::vector<float>(length, 0.0f));
    SetBlockSize(nFrames); // throws before changing anything
    mInputFloats.swap(inputs);
    mOutputFloats.swap(outputs);
    // A bus still pending was recorded under the old block size, so it is forgotten.
    for (PulledBus& pulled : mPulledBuses)
        pulled.mPending = false;
}

void IPlugAU::ClearConnections()
{
    for (std::vector<BusChannels>* buses : {&mInBuses, &mOutBuses})
    {
        for (BusChannels& bus : *buses)
        {
            bus.mConnected = false;
            // With -1, UpdateInputConnection falls back to the full width of the bus.
            bus.mNHostChannels = -1;
        }
    }
    mInputCallback = {nullptr, nullptr};
    mInputConnection = {nullptr, 0, 0};
    SetChannelConnections(kInput, 0, MaxNChannels(kInput), false);
    SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), false);
}

// Only the first input bus is fed by the callback or the connection; either one is enough to mark
// it connected.
void IPlugAU::UpdateInputConnection()
{
    const bool connected = mInputCallback.inputProc != nullptr || mInputConnection.sourceAudioUnit != nullptr;
    if (mInBuses.empty())
        return;
    BusChannels& bus = mInBuses.front();
    bus.mConnected = connected;
    // Clears the whole bus first, because the host may use fewer channels than before: a mono
    // format on a stereo bus leaves the first channel connected and the second not.
    SetChannelConnections(kInput, bus.mPlugChannelStartIdx, bus.mNPlugChannels, false);
    const int nChannels =
        bus.mNHostChannels > 0 ? std::min(bus.mNHostChannels, bus.mNPlugChannels) : bus.mNPlugChannels;
    SetChannelConnections(kInput, bus.mPlugChannelStartIdx, nChannels, connected);
}

// Duplicates are kept: a listener added twice is called twice for each change, and one matching
// removal drops both entries.
OSStatus IPlugAU::AUAddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                        void* userData)
{
    if (!proc)
        return kAudio_ParamError;
    std::lock_guard lock(mListenerMutex);
    mPropertyListeners.push_back({id, proc, userData});
    return noErr;
}

// Finding no match is not an error: the list stays as it is and the answer is noErr.
OSStatus IPlugAU::AURemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                           bool matchUserData, void* userData)
{
    if (!proc)
        return kAudio_ParamError;
    std::lock_guard lock(mListenerMutex);
    std::erase_if(mPropertyListeners,
                  [&](const PropertyListener& listener)
                  {
                      return listener.mID == id && listener.mProc == proc &&
                             (!matchUserData || listener.mUserData == userData);
                  });
    return noErr;
}

void IPlugAU::NotifyPropertyListeners(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    // The round works on this copy, so a listener removed while it runs may still be called once
    // more.
    std::vector<PropertyListener> listeners;
    {
        std::lock_guard lock(mListenerMutex);
        for (const PropertyListener& listener : mPropertyListeners)
        {
            if (listener.mID == id)
                listeners.push_back(listener);
        }
    }
    // Called without the lock, so that a listener may add or remove listeners.
    for (const PropertyListener& listener : listeners)
        listener.mProc(listener.mUserData, mCI, id, scope, element);
}

OSStatus IPlugAU::AUAddRenderNotify(AURenderCallback proc, void* userData)
{
    if (!proc)
        return kAudio_ParamError;
    std::lock_guard lock(mRenderNotifyMutex);
    const RenderNotifyList* current = mRenderNotify.load(std::memory_order_acquire);
    // A published list is never altered, since the render thread may be walking through it: the
    // change goes into a copy that replaces it.
    RenderNotifyList list = current ? *current : RenderNotifyList{};
    list.push_back({proc, userData});
    PublishRenderNotify(std::move(list));
    return noErr;
}

OSStatus IPlugAU::AURemoveRenderNotify(AURenderCallback proc, void* userData)
{
    if (!proc)
        return kAudio_ParamError;
    std::lock_guard lock(mRenderNotifyMutex);
    const RenderNotifyList* current = mRenderNotify.load(std::memory_order_acquire);
    // Null means that nothing was ever added. After the last removal an empty list is published
    // instead.
    if (!current)
        return noErr;
    RenderNotifyList list = *current;
    std::erase_if(list, [&](const RenderNotify& n) { return n.mProc == proc && n.mUserData == userData; });
    PublishRenderNotify(std::move(list));
    return noErr;
}

// Caller holds mRenderNotifyMutex.
void IPlugAU::PublishRenderNotify(RenderNotifyList list)
{
    // Space is reserved before the pointer is published, so the push_back below cannot throw.
    // Otherwise the new list could be freed while mRenderNotify still points to it.
    mRenderNotifyLists.reserve(mRenderNotifyLists.size() + 1);
    auto owned = std::make_unique<const RenderNotifyList>(std::move(list));
    // The release store pairs with the acquire load in CallRenderNotify: a thread that sees the
    // pointer also sees the finished list.
    mRenderNotify.store(owned.get(), std::memory_order_release);
    mRenderNotifyLists.push_back(std::move(owned));
}

void IPlugAU::CallRenderNotify(AudioUnitRenderActionFlags flags, const AudioTimeStamp* timeStamp, UInt32 bus,
                               UInt32 nFrames, AudioBufferList* ioData) const
{
    // Loaded once per call, so an addition or removal made during the loop takes effect from the
    // next call.
    const RenderNotifyList* list = mRenderNotify.load(std::memory_order_acquire);
    if (!list)
        return;
    for (const RenderNotify& notify : *list)
    {
        // Every callback gets its own copy of the flags; what one writes there reaches neither the
        // next callback nor the caller.
        AudioUnitRenderActionFlags notifyFlags = flags;
        notify.mProc(notify.mUserData, &notifyFlags, timeStamp, bus, nFrames, ioData);
    }
}
} // namespace iplug

namespace iplug
{
OSStatus IPlugAU::AUInitialize()
{
    OnParamReset(kReset);
    return noErr;
}

// Nothing to undo: the buffers belong to the constructor and SetMaxFramesPerSlice, not to
// AUInitialize.
OSStatus IPlugAU::AUUninitialize()
{
    return noErr;
}

// Scope and element are ignored: any reset applies to the whole unit.
OSStatus IPlugAU::AUReset(AudioUnitScope, AudioUnitElement)
{
    ResetCallback();
    return noErr;
}
} // namespace iplug
