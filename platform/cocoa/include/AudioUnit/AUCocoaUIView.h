// The Audio Unit Cocoa view protocol and the class registry through which a host finds a view-factory
// class by its name, as the Cocoa runtime would find it in the plug-in's bundle.
#pragma once

#include <AudioToolbox/AudioUnit.h>
#include <Cocoa/Cocoa.h>

#include <memory>
#include <string>

// A view factory: gives the host a view for an Audio Unit.
class AUCocoaUIBase
{
public:
    virtual ~AUCocoaUIBase() = default;
    virtual std::uint32_t interfaceVersion() = 0;
    // Null when there is no view. The view is held by the plug-in; the host retains it, or adds it to a
    // superview, to keep it.
    virtual NSView* uiViewForAudioUnit(AudioUnit inAudioUnit, NSSize inPreferredSize) = 0;
    virtual std::string description() = 0;
};

// Makes a new, initialised object of a registered class.
using AUCocoaUIClassMaker = AUCocoaUIBase* (*)();

// Registers a class for the life of this object (a bundle keeps one per class, in static storage, so
// that its classes leave the registry when it is unloaded). A name that is already registered keeps its
// first class; this registration then does nothing.
class NSClassRegistration
{
public:
    NSClassRegistration(const char* className, AUCocoaUIClassMaker maker);
    ~NSClassRegistration();
    NSClassRegistration(const NSClassRegistration&) = delete;
    NSClassRegistration& operator=(const NSClassRegistration&) = delete;

    bool registered() const { return mRegistered; }

private:
    std::string mName;
    bool mRegistered = false;
};

bool NSClassIsRegistered(const char* className);
// A new object of the class, or null when no class of that name is registered.
std::unique_ptr<AUCocoaUIBase> NSCreateObjectOfClass(const char* className);
