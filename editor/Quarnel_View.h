// The view-factory class the host finds by name in the plug-in's bundle: it obtains the plug-in object
// from the Audio Unit through the private property and has the editor delegate open the editor.
#pragma once

#include <AudioUnit/AUCocoaUIView.h>

class Quarnel_View : public AUCocoaUIBase
{
public:
    // Clears mPlug; returns the object.
    Quarnel_View* init();

    // The editor's view in its own size (the preferred size is not read); null when the unit gives no
    // plug-in object or the plug-in has no editor.
    NSView* uiViewForAudioUnit(AudioUnit inAudioUnit, NSSize inPreferredSize) override;
    std::uint32_t interfaceVersion() override;
    std::string description() override;

private:
    void* mPlug = nullptr; // the plug-in object last obtained from the unit
};
