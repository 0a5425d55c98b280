// What the test component serves beyond the standard properties; shared by the component and the tests.
#pragma once

#include <AudioToolbox/AudioUnit.h>

#define TEST_GAIN_BUNDLE_ID "com.quarnel.tests.TestGain"

enum
{
    kTestGainParam_Gain = 0,

    // The CFBundleRef that the component finds for its own identifier (8 bytes, not owned).
    kTestGainProperty_OwnBundle = 0x10000,
    // The component's Resources folder as a new CFURLRef, which the caller owns.
    kTestGainProperty_ResourcesURL = 0x10001,
    // The maximum frames per slice, read by the component back through the host's AudioUnitGetProperty.
    kTestGainProperty_MaxFramesViaHost = 0x10002,
    // The component description its factory (or entry) received (20 bytes).
    kTestGainProperty_FactoryDescription = 0x10003,
    // CFStringGetTypeID() as the component sees it (8 bytes).
    kTestGainProperty_StringTypeID = 0x10004
};
