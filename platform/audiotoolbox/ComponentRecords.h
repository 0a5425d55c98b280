// The records behind AudioComponent and AudioComponentInstance.
#pragma once

#include "ComponentScan.h"

#include <AudioToolbox/AudioUnit.h>
#include <QuarnelPlatform/ComponentEntry.h>

#include <atomic>

struct OpaqueAudioComponent
{
    quarnel::au::ComponentInfo info;
    // Set by AudioComponentRegister, or once the bundle's executable is loaded.
    AudioComponentFactoryFunction factory = nullptr;
    // Set when the executable or its factory could not be found; the component is then passed over.
    std::atomic<bool> unusable{false};
};

// An instance is served either through a factory's interface block or through a Component Manager entry.
struct ComponentInstanceRecord
{
    AudioComponent component = nullptr;
    AudioComponentPlugInInterface* plugIn = nullptr;
    QuarnelComponentEntryProc entry = nullptr;
    std::atomic<void*> storage{nullptr};
};

namespace quarnel::au
{
// Loads the component's bundle (registering it as a CFBundle once loaded) and returns its factory, or null.
AudioComponentFactoryFunction ResolveFactory(AudioComponent component);
// Loads the component's bundle and looks the symbol up; null when either fails.
void* ResolveSymbol(AudioComponent component, const char* symbol);
} // namespace quarnel::au
