// The bundle's entry points: the Audio Unit factory with its FactoryInstance block, the Component Manager
// entry, and CreatePlugin, which both roads use to build the plug-in object.
#include "Quarnel.h"

#include <AudioToolbox/AudioUnit.h>
#include <CoreServices/CoreServices.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#define QUARNEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// One instance of the factory road: eight pointer-size words, then the storage of one Quarnel object,
// in which FactoryOpen builds it. The framework's handlers find the object behind the eighth word.
struct FactoryInstance
{
    AudioComponentPlugInInterface mPlugInInterface;                      // open, close, lookup, reserved
    void* (*mConstruct)(void* storage, AudioComponentInstance instance); // builds the object in storage
    void (*mDestruct)(void* object);                                     // ends it; the storage stays
    void* mUnused[2];
    alignas(alignof(std::max_align_t)) unsigned char mStorage[sizeof(Quarnel)];
};

static_assert(offsetof(FactoryInstance, mConstruct) == 4 * sizeof(void*));
static_assert(offsetof(FactoryInstance, mDestruct) == 5 * sizeof(void*));
static_assert(offsetof(FactoryInstance, mStorage) == 8 * sizeof(void*), "the object follows the eight words");
static_assert(alignof(Quarnel) <= alignof(std::max_align_t), "malloc's alignment suits the object");

FactoryInstance* BlockOf(void* self)
{
    return static_cast<FactoryInstance*>(self);
}

void* FactoryConstruct(void* storage, AudioComponentInstance)
{
    return iplug::CreatePlugin(storage);
}

void FactoryDestruct(void* object)
{
    static_cast<Quarnel*>(static_cast<iplug::IPlugAU*>(object))->~Quarnel();
}

OSStatus FactoryOpen(void* self, AudioComponentInstance instance)
{
    FactoryInstance* block = BlockOf(self);
    iplug::IPlugAU* plug = nullptr;
    try
    {
        plug = static_cast<iplug::IPlugAU*>(block->mConstruct(block->mStorage, instance));
    }
    catch (...)
    {
        // No object was built: the host's close then only releases the block.
        block->mDestruct = nullptr;
        return kAudioUnitErr_FailedInitialization;
    }
    plug->SetComponentInstance(instance);
    plug->PruneUninitializedPresets();
    return noErr;
}

OSStatus FactoryClose(void* self)
{
    FactoryInstance* block = BlockOf(self);
    if (block->mDestruct != nullptr)
        block->mDestruct(iplug::IPlugAU::FromFactoryBlock(self));
    block->~FactoryInstance();
    std::free(block);
    return noErr;
}

AudioComponentMethod FactoryLookup(SInt16 selector)
{
    return iplug::IPlugAU::AUMethodLookup(selector);
}
} // namespace

iplug::IPlugAU* iplug::CreatePlugin(void* storage)
{
    const InstanceInfo info{WDL_String("Quarnel_View")};
    if (storage != nullptr)
        return new (storage) Quarnel(info);
    return new Quarnel(info);
}

QUARNEL_EXPORT AudioComponentPlugInInterface* Quarnel_Factory(const AudioComponentDescription*)
{
    void* memory = std::malloc(sizeof(FactoryInstance));
    if (memory == nullptr)
        return nullptr;
    auto* block = new (memory) FactoryInstance;
    block->mPlugInInterface = {FactoryOpen, FactoryClose, FactoryLookup, nullptr};
    block->mConstruct = FactoryConstruct;
    block->mDestruct = FactoryDestruct;
    block->mUnused[0] = nullptr;
    block->mUnused[1] = nullptr;
    return &block->mPlugInInterface;
}

QUARNEL_EXPORT ComponentResult Quarnel_Entry(ComponentParameters* params, void* pPlug)
{
    return iplug::IPlugAU::IPlugAUEntry(params, pPlug);
}
