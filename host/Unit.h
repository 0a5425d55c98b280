// The Audio Unit as auhost sees it: components found by discovery, and one open instance with the
// property and parameter calls auhost makes. Only the public C API of AudioToolbox is used.
#pragma once

#include <AudioToolbox/AudioUnit.h>

#include <optional>
#include <string>
#include <vector>

namespace auhost
{

struct ComponentEntry
{
    AudioComponent component = nullptr;
    AudioComponentDescription description{};
    std::string name;
    UInt32 version = 0;
    std::string bundlePath; // "" when the component does not say
};

// Every component that matches `filter` (zero fields match anything), in discovery order.
std::vector<ComponentEntry> FindComponents(const AudioComponentDescription& filter);

// One parameter as the unit describes it.
struct ParameterDescription
{
    AudioUnitParameterID id = 0;
    OSStatus infoStatus =
        noErr; // the unit's answer to the information request; the rest is empty unless noErr
    AudioUnitParameterInfo info{};
    std::string name;
    std::string unitName;                  // the custom unit's name, or ""
    std::string clumpName;                 // "" when the parameter has no clump
    std::vector<std::string> valueStrings; // empty unless the values have strings
};

class Unit
{
public:
    explicit Unit(const ComponentEntry& entry); // throws Failure
    ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    AudioUnit get() const { return mUnit; }
    const ComponentEntry& entry() const { return mEntry; }

    // Property calls; the Try forms return the status, the others throw Failure naming `what`.
    OSStatus TryGet(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                    UInt32 size) const;
    void Set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
             UInt32 size, const char* what);
    template <typename T>
    std::optional<T> GetValue(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) const
    {
        T value{};
        if (TryGet(id, scope, element, &value, sizeof(T)) != noErr)
            return std::nullopt;
        return value;
    }

    UInt32 BusCount(AudioUnitScope scope) const; // 0 when the unit does not say
    std::vector<AUChannelInfo> ChannelInfos() const;
    std::vector<ParameterDescription> Parameters() const;
    // Converts a text through the unit's value-from-string property; throws Failure on refusal.
    AudioUnitParameterValue ValueFromString(AudioUnitParameterID id, const std::string& text) const;
    std::string StringFromValue(AudioUnitParameterID id, AudioUnitParameterValue value) const; // "" when none

    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const;       // global scope; throws Failure
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value); // global scope; throws Failure

    void Initialize();   // throws Failure
    void Uninitialize(); // no-op when not initialised

private:
    ComponentEntry mEntry;
    AudioUnit mUnit = nullptr;
    bool mInitialized = false;
};

} // namespace auhost
