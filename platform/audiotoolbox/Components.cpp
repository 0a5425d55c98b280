// The process's component list: discovered bundles and registered factories; loading of executables.
#include "ComponentRecords.h"

#include <QuarnelPlatform/CFBundleRegistry.h>

#include <dlfcn.h>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

namespace quarnel::au
{
namespace
{
// State shared by the whole process, under two locks. The first guards the scan flag and the
// component vector, loadMutex the loaded handles and each component's factory. They are separate
// because opening an executable can run its initializers, which may register components and so
// need the first lock; do not take loadMutex while holding it. Components are only appended, not
// removed or freed, so an AudioComponent stays valid without a lock.
struct ComponentList
{
    std::mutex mutex;
    bool scanned = false;
    std::vector<OpaqueAudioComponent*> components;
    std::mutex loadMutex;
    // Executable path -> dlopen handle (kept for the process's life), or null when it failed to load.
    std::map<std::string, void*> loaded;
};

ComponentList& List()
{
    // Never destroyed: loaded executables may still run during static destruction.
    static ComponentList* list = new ComponentList;
    return *list;
}

// The caller must hold the list's mutex. The info is complete before the component is listed and
// is not changed afterwards, which lets the getters below read it without locking.
AudioComponent Append(ComponentList& list, ComponentInfo info, AudioComponentFactoryFunction factory)
{
    auto* component = new OpaqueAudioComponent;
    component->info = std::move(info);
    component->factory = factory;
    list.components.push_back(component);
    return component;
}

// The first scan of the search folders; later calls find the same list.
void EnsureScanned(ComponentList& list)
{
    if (list.scanned)
        return;
    // The scan happens once per process, so later changes to the folders or to AU_COMPONENT_PATH
    // have no effect. Components added before it keep their place ahead of the discovered ones.
    list.scanned = true;
    for (ComponentInfo& info : ScanComponentFolders(ComponentSearchFolders(), std::cerr))
        Append(list, std::move(info), nullptr);
}

bool Matches(const AudioComponentDescription& have, const AudioComponentDescription* want)
{
    if (want == nullptr)
        return true;
    // Zero in the wanted description accepts any value. Flags are compared only where the mask has
    // a bit: flags 5 match a wanted 1 under mask 3, since 5 & 3 is 1, and a mask of 0 accepts all.
    auto field = [](OSType a, OSType b) { return b == 0 || a == b; };
    return field(have.componentType, want->componentType) &&
           field(have.componentSubType, want->componentSubType) &&
           field(have.componentManufacturer, want->componentManufacturer) &&
           (have.componentFlags & want->componentFlagsMask) ==
               (want->componentFlags & want->componentFlagsMask);
}

// The caller must hold loadMutex. Components of one bundle share a handle through the executable
// path.
void* LoadExecutable(ComponentList& list, const ComponentInfo& info)
{
    if (auto it = list.loaded.find(info.executablePath); it != list.loaded.end())
        return it->second;
    // RTLD_NOW makes unresolved symbols fail here, where it can be reported, and not in the middle
    // of a later call. RTLD_LOCAL keeps one plug-in's symbols from satisfying another's.
    void* handle = dlopen(info.executablePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failure is stored as well, so a broken executable is tried and reported once.
    list.loaded.emplace(info.executablePath, handle);
    if (handle == nullptr)
    {
        const char* why = dlerror();
        std::cerr << "audiotoolbox: skipping " << info.bundlePath << ": cannot load " << info.executablePath
                  << ": " << (why != nullptr ? why : "unknown error") << "\n";
        return nullptr;
    }
    // Only a bundle that loaded is found by its identifier, so a broken copy cannot hide a good one.
    QuarnelCFBundleRegister(info.identifier.c_str(), info.bundlePath.c_str(), info.resourcesPath.c_str());
    return handle;
}
} // namespace

AudioComponent AddDiscoveredComponent(ComponentInfo info)
{
    ComponentList& list = List();
    std::lock_guard lock(list.mutex);
    return Append(list, std::move(info), nullptr);
}

// Registered components have no executable path and give null before anything is loaded. A failed
// load marks the component unusable, but a missing symbol does not: the caller may be asking for
// something optional.
void* ResolveSymbol(AudioComponent component, const char* symbol)
{
    if (component == nullptr || symbol == nullptr || component->info.executablePath.empty())
        return nullptr;
    ComponentList& list = List();
    std::lock_guard lock(list.loadMutex);
    void* handle = LoadExecutable(list, component->info);
    if (handle == nullptr)
    {
        component->unusable = true;
        return nullptr;
    }
    return dlsym(handle, symbol);
}

// Takes loadMutex twice with a gap between, because ResolveSymbol locks it too and a std::mutex
// cannot be locked again by its holder. Two threads may both pass the gap; they find the same
// symbol and store the same value.
AudioComponentFactoryFunction ResolveFactory(AudioComponent component)
{
    if (component == nullptr || component->unusable)
        return nullptr;
    {
        ComponentList& list = List();
        std::lock_guard lock(list.loadMutex);
        // Covers registered components, whose factory was given at the start, and discovered ones
        // resolved earlier.
        if (component->factory != nullptr)
            return component->factory;
    }
    void* symbol = ResolveSymbol(component, component->info.factoryFunction.c_str());
    ComponentList& list = List();
    std::lock_guard lock(list.loadMutex);
    if (symbol == nullptr)
    {
        // The exchange prints the message once. It also stays silent after a failed load, since
        // ResolveSymbol has by then set the flag and LoadExecutable has given the reason.
        if (!component->unusable.exchange(true))
            std::cerr << "audiotoolbox: skipping " << component->info.bundlePath << ": factory function \""
                      << component->info.factoryFunction << "\" not found in "
                      << component->info.executablePath << "\n";
        return nullptr;
    }
    component->factory = reinterpret_cast<AudioComponentFactoryFunction>(symbol);
    return component->factory;
}
} // namespace quarnel::au

using quarnel::au::List;

extern "C"
{
    // Walks the list in order: null starts at the front, and a component continues just after
    // itself. A component that is not in the list moves start past the end, so the result is null.
    AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc)
    {
        quarnel::au::ComponentList& list = List();
        std::lock_guard lock(list.mutex);
        quarnel::au::EnsureScanned(list);
        std::size_t start = 0;
        if (inComponent != nullptr)
        {
            while (start < list.components.size() && list.components[start] != inComponent)
                ++start;
            ++start;
        }
        for (std::size_t i = start; i < list.components.size(); ++i)
        {
            AudioComponent component = list.components[i];
            // The flag can be set between two searches, so a component found earlier may be passed
            // over later, once its loading has failed.
            if (!component->unusable && quarnel::au::Matches(component->info.description, inDesc))
                return component;
        }
        return nullptr;
    }

    UInt32 AudioComponentCount(const AudioComponentDescription* inDesc)
    {
        UInt32 count = 0;
        for (AudioComponent c = AudioComponentFindNext(nullptr, inDesc); c != nullptr;
             c = AudioComponentFindNext(c, inDesc))
            ++count;
        return count;
    }

    OSStatus AudioComponentGetDescription(AudioComponent inComponent, AudioComponentDescription* outDesc)
    {
        if (inComponent == nullptr || outDesc == nullptr)
            return kAudio_ParamError;
        *outDesc = inComponent->info.description;
        return noErr;
    }

    OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName)
    {
        if (inComponent == nullptr || outName == nullptr)
            return kAudio_ParamError;
        // The caller owns the result and releases it. Creation fails when the name is not valid
        // UTF-8; the constant empty string then takes its place, and releasing that does no harm.
        CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, inComponent->info.name.c_str(),
                                                     kCFStringEncodingUTF8);
        *outName = name != nullptr ? name : CFSTR("");
        return noErr;
    }

    OSStatus AudioComponentGetVersion(AudioComponent inComponent, UInt32* outVersion)
    {
        if (inComponent == nullptr || outVersion == nullptr)
            return kAudio_ParamError;
        *outVersion = inComponent->info.version;
        return noErr;
    }

    // Does not start the scan, so a component registered before the first search comes ahead of
    // the discovered bundles. The bundle fields stay empty, and with the factory already set
    // nothing has to be loaded for it.
    AudioComponent AudioComponentRegister(const AudioComponentDescription* inDesc, CFStringRef inName,
                                          UInt32 inVersion, AudioComponentFactoryFunction inFactory)
    {
        if (inDesc == nullptr || inFactory == nullptr)
            return nullptr;
        quarnel::au::ComponentInfo info;
        info.description = *inDesc;
        info.version = inVersion;
        if (const char* name = CFStringGetCStringPtr(inName, kCFStringEncodingUTF8); name != nullptr)
            info.name = name;
        quarnel::au::ComponentList& list = List();
        std::lock_guard lock(list.mutex);
        return quarnel::au::Append(list, std::move(info), inFactory);
    }

    // May load the bundle's executable as a side effect, but does not run its factory.
    void* QuarnelAudioComponentGetSymbol(AudioComponent inComponent, const char* symbolName)
    {
        return quarnel::au::ResolveSymbol(inComponent, symbolName);
    }
}
