/*
 * Finds Audio Unit components and drives one opened instance of them. FindComponents yields
 * entries, an entry opens a Unit, and the Unit's property and parameter calls go to that instance
 * until the destructor uninitialises and disposes of it. Failures take two routes: a status passed
 * to Check becomes a Failure naming the step, while optional facts such as channel layouts, clump
 * names and value strings fall back to empty results. Parameters copies CoreFoundation text into
 * std::string, so its descriptions hold no reference that a caller must release.
 */
#include "Unit.h"

#include "CfUtil.h"
#include "Failure.h"
#include "StatusText.h"

#include <QuarnelPlatform/ComponentBundle.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>

namespace auhost
{
namespace
{

// `what` is worded to stand before "failed", as in "reading parameter 3 failed: ...".
void Check(OSStatus status, const std::string& what)
{
    if (status != noErr)
        throw Failure(what + " failed: " + StatusText(status));
}

// The bundle discovery found the component in, as an absolute path without "." or ".." parts.
std::string BundlePath(AudioComponent component)
{
    CFOwned<CFURLRef> url;
    if (QuarnelAudioComponentCopyBundleURL(component, url.out()) != noErr || url.get() == nullptr)
        return {};
    UInt8 path[PATH_MAX];
    if (!CFURLGetFileSystemRepresentation(url.get(), true, path, sizeof path))
        return {};
    // Works on the text alone, without looking at the disk: "/a/./b/../c/" becomes "/a/c/", and
    // the slash at the end goes next. The length test keeps a bare "/" whole.
    std::string normal =
        std::filesystem::path(reinterpret_cast<const char*>(path)).lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

} // namespace

std::vector<ComponentEntry> FindComponents(const AudioComponentDescription& filter)
{
    std::vector<ComponentEntry> found;
    // Null starts the search and each component found is the point to continue from. Zero fields
    // in the filter match anything.
    for (AudioComponent c = AudioComponentFindNext(nullptr, &filter); c != nullptr;
         c = AudioComponentFindNext(c, &filter))
    {
        ComponentEntry entry;
        entry.component = c;
        AudioComponentGetDescription(c, &entry.description);
        CFOwned<CFStringRef> name;
        if (AudioComponentCopyName(c, name.out()) == noErr)
            entry.name = ToStdString(name.get());
        AudioComponentGetVersion(c, &entry.version);
        entry.bundlePath = BundlePath(c);
        found.push_back(std::move(entry));
    }
    return found;
}

// When opening fails the constructor throws, so the destructor does not run and there is no
// instance to dispose of.
Unit::Unit(const ComponentEntry& entry) : mEntry(entry)
{
    Check(AudioComponentInstanceNew(entry.component, &mUnit), "opening " + entry.name);
}

Unit::~Unit()
{
    Uninitialize();
    if (mUnit != nullptr)
        AudioComponentInstanceDispose(mUnit);
}

// The size the unit writes back is dropped, so this suits values of a fixed size; the lists below
// call AudioUnitGetProperty themselves to learn how much arrived.
OSStatus Unit::TryGet(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                      UInt32 size) const
{
    UInt32 ioSize = size;
    return AudioUnitGetProperty(mUnit, id, scope, element, data, &ioSize);
}

void Unit::Set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
               UInt32 size, const char* what)
{
    Check(AudioUnitSetProperty(mUnit, id, scope, element, data, size), std::string("setting ") + what);
}

UInt32 Unit::BusCount(AudioUnitScope scope) const
{
    // A unit that does not say has one bus each way.
    return GetValue<UInt32>(kAudioUnitProperty_ElementCount, scope, 0).value_or(1);
}

std::vector<AUChannelInfo> Unit::ChannelInfos() const
{
    UInt32 size = 0;
    Boolean writable = false;
    if (AudioUnitGetPropertyInfo(mUnit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                                 &size, &writable) != noErr)
        return {};
    // The size in bytes sets the room: at 4 bytes an entry, 20 bytes give 5 entries. If the second
    // call then delivers 12, the resize below keeps 3.
    std::vector<AUChannelInfo> infos(size / sizeof(AUChannelInfo));
    UInt32 ioSize = static_cast<UInt32>(infos.size() * sizeof(AUChannelInfo));
    if (infos.empty() || AudioUnitGetProperty(mUnit, kAudioUnitProperty_SupportedNumChannels,
                                              kAudioUnitScope_Global, 0, infos.data(), &ioSize) != noErr)
        return {};
    infos.resize(ioSize / sizeof(AUChannelInfo));
    return infos;
}

// A unit without a parameter list gives an empty result, but one that reports a list and then
// fails to deliver it throws. The descriptions keep the unit's order.
std::vector<ParameterDescription> Unit::Parameters() const
{
    UInt32 size = 0;
    Boolean writable = false;
    if (AudioUnitGetPropertyInfo(mUnit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                 &writable) != noErr)
        return {};
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    UInt32 ioSize = static_cast<UInt32>(ids.size() * sizeof(AudioUnitParameterID));
    if (!ids.empty())
        Check(AudioUnitGetProperty(mUnit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                   ids.data(), &ioSize),
              "reading the parameter list");
    ids.resize(ioSize / sizeof(AudioUnitParameterID));

    std::vector<ParameterDescription> params;
    for (const AudioUnitParameterID id : ids)
    {
        ParameterDescription p;
        p.id = id;
        // For this property the element carries the parameter's ID, not a bus number.
        p.infoStatus =
            TryGet(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &p.info, sizeof p.info);
        // The parameter stays in the list with its status, so callers can see that it exists but
        // could not be described. Its info is reset because a failed call may have left it partly
        // filled.
        if (p.infoStatus != noErr)
        {
            p.info = AudioUnitParameterInfo{};
            params.push_back(std::move(p));
            continue;
        }
        if ((p.info.flags & kAudioUnitParameterFlag_HasCFNameString) && p.info.cfNameString != nullptr)
        {
            p.name = ToStdString(p.info.cfNameString);
            // With this flag the unit hands its reference over; without it the string still
            // belongs to the unit and must not be released here.
            if (p.info.flags & kAudioUnitParameterFlag_CFNameRelease)
                CFRelease(p.info.cfNameString);
        }
        else
        {
            // The fixed array may be full with no terminating zero, so the scan stops at its size.
            p.name.assign(p.info.name, strnlen(p.info.name, sizeof p.info.name));
        }
        // The string may just have been released, so the pointer is cleared before the info is
        // stored; `name` holds the text from here on.
        p.info.cfNameString = nullptr;
        // The unit name has a meaning for custom units alone; for others the pointer is not read,
        // just cleared.
        if (p.info.unit == kAudioUnitParameterUnit_CustomUnit && p.info.unitName != nullptr)
        {
            p.unitName = ToStdString(p.info.unitName);
            // Under CFNameRelease the unit name is the host's to release too.
            if (p.info.flags & kAudioUnitParameterFlag_CFNameRelease)
                CFRelease(p.info.unitName);
        }
        p.info.unitName = nullptr;
        if (p.info.flags & kAudioUnitParameterFlag_HasClump)
        {
            AudioUnitParameterNameInfo clump{};
            clump.inID = p.info.clumpID;
            clump.inDesiredLength = 0x7fffffff;
            if (TryGet(kAudioUnitProperty_ParameterClumpName, kAudioUnitScope_Global, 0, &clump,
                       sizeof clump) == noErr &&
                clump.outName != nullptr)
            {
                // The returned name is the caller's to release, which the owner does at the end of
                // this block.
                const CFOwned<CFStringRef> name(clump.outName);
                p.clumpName = ToStdString(name.get());
            }
        }
        if (p.info.flags & kAudioUnitParameterFlag_ValuesHaveStrings)
        {
            CFOwned<CFArrayRef> strings;
            if (TryGet(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, id, strings.out(),
                       sizeof(CFArrayRef)) == noErr &&
                strings)
            {
                // The array keeps ownership of its strings, so they are copied and not released
                // one by one. Their order is kept, so a position in valueStrings is the position
                // in the unit's array.
                for (CFIndex i = 0; i < CFArrayGetCount(strings.get()); ++i)
                    p.valueStrings.push_back(
                        ToStdString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(strings.get(), i))));
            }
        }
        params.push_back(std::move(p));
    }
    return params;
}

AudioUnitParameterValue Unit::ValueFromString(AudioUnitParameterID id, const std::string& text) const
{
    CFOwned<CFStringRef> string = MakeCfString(text);
    // The request travels both ways through one buffer: the unit reads the ID and string from it
    // and writes outValue back. `string` must outlive the call, as the request merely points to
    // it.
    AudioUnitParameterValueFromString request{};
    request.inParamID = id;
    request.inString = string.get();
    Check(TryGet(kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global, 0, &request,
                 sizeof request),
          "converting '" + text + "'");
    return request.outValue;
}

// An empty result means that the unit offers no text for the value; this is not treated as an
// error.
std::string Unit::StringFromValue(AudioUnitParameterID id, AudioUnitParameterValue value) const
{
    AudioUnitParameterStringFromValue request{};
    request.inParamID = id;
    // Points at this function's own argument, which stays valid for the length of the call.
    request.inValue = &value;
    if (TryGet(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &request,
               sizeof request) != noErr ||
        request.outString == nullptr)
        return {};
    const CFOwned<CFStringRef> text(request.outString);
    return ToStdString(text.get());
}

AudioUnitParameterValue Unit::GetParameter(AudioUnitParameterID id) const
{
    AudioUnitParameterValue value = 0;
    Check(AudioUnitGetParameter(mUnit, id, kAudioUnitScope_Global, 0, &value),
          "reading parameter " + std::to_string(id));
    return value;
}

void Unit::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value)
{
    // The last argument is a frame offset into the buffer; 0 applies the value from its start.
    Check(AudioUnitSetParameter(mUnit, id, kAudioUnitScope_Global, 0, value, 0),
          "setting parameter " + std::to_string(id));
}

void Unit::Initialize()
{
    Check(AudioUnitInitialize(mUnit), "initialising " + mEntry.name);
    // Reached after success alone, so a failed initialisation is not followed by an uninitialise.
    mInitialized = true;
}

void Unit::Uninitialize()
{
    // The flag makes a repeated call do nothing, so the destructor can call this whether or not
    // the caller already has.
    if (mInitialized)
        AudioUnitUninitialize(mUnit);
    mInitialized = false;
}

} // namespace auhost
