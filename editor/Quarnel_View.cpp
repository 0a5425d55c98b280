/*
 * Asks the unit for its plug-in object through a global-scope property, then has that object open
 * its window; the host gets null when the object or its editor is missing.
 */
#include "Quarnel_View.h"

#include "IPlugAU.h"

Quarnel_View* Quarnel_View::init()
{
    mPlug = nullptr;
    return this;
}

NSView* Quarnel_View::uiViewForAudioUnit(AudioUnit inAudioUnit, NSSize)
{
    void* plug = nullptr;
    UInt32 size = sizeof(plug);
    if (AudioUnitGetProperty(inAudioUnit, iplug::IPlugAU::kPlugObjectPropertyID, kAudioUnitScope_Global, 0,
                             &plug, &size) != noErr)
        return nullptr;
    // Set before the checks below, so a null object also replaces the earlier one.
    mPlug = plug;
    auto* pluginObject = static_cast<iplug::IPlugAU*>(plug);
    if (!pluginObject || !pluginObject->HasUI())
        return nullptr;
    return static_cast<NSView*>(pluginObject->OpenWindow(nullptr));
}

std::uint32_t Quarnel_View::interfaceVersion()
{
    return 0;
}

std::string Quarnel_View::description()
{
    return std::string("Quarnel View");
}
