/* Every public header, compiled as C. */
#include <AudioToolbox/AUComponent.h>
#include <AudioToolbox/AudioComponent.h>
#include <AudioToolbox/AudioToolbox.h>
#include <AudioToolbox/AudioUnit.h>
#include <AudioToolbox/AudioUnitProperties.h>
#include <AudioToolbox/AudioUnitUtilities.h>
#include <AudioUnit/AUComponent.h>
#include <AudioUnit/AudioComponent.h>
#include <AudioUnit/AudioUnit.h>
#include <AudioUnit/AudioUnitProperties.h>
#include <CarbonCore/Components.h>
#include <CoreAudio/CoreAudioTypes.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFError.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreServices/CoreServices.h>
#include <MacTypes.h>
#include <QuarnelPlatform/CFBundleRegistry.h>
#include <QuarnelPlatform/ComponentBundle.h>
#include <QuarnelPlatform/ComponentEntry.h>

/* Referenced by the C++ suite so this unit is linked in. */
int QuarnelHeadersCompileAsC(void)
{
    return (int)sizeof(AudioUnitParameterInfo);
}

/* CFSTR is an address constant, as a file-scope initialiser needs. */
static const CFStringRef kFileScopeKey = CFSTR("file-scope key");

CFStringRef QuarnelFileScopeCFSTR(void)
{
    return kFileScopeKey;
}

/* A constant made in a function outlives the call. */
CFStringRef QuarnelFunctionScopeCFSTR(void)
{
    return CFSTR("Gr\303\274\303\237e");
}
