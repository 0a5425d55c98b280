// Where a discovered component's bundle lies: from the component's record, filled in by the scan.
#include "ComponentRecords.h"

#include <QuarnelPlatform/ComponentBundle.h>

extern "C"
{
    // The caller owns the returned URL and releases it. A component with no bundle path gives
    // noErr and a null URL, so the status alone does not prove that there is one.
    OSStatus QuarnelAudioComponentCopyBundleURL(AudioComponent inComponent, CFURLRef* outURL)
    {
        if (inComponent == nullptr || outURL == nullptr)
            return kAudio_ParamError;
        *outURL = nullptr;
        const std::string& path = inComponent->info.bundlePath;
        if (path.empty())
            return noErr;
        *outURL = CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault,
                                                          reinterpret_cast<const UInt8*>(path.data()),
                                                          static_cast<CFIndex>(path.size()), true);
        // The path was not empty, so null means the URL could not be made.
        return *outURL != nullptr ? OSStatus{noErr} : OSStatus{kAudio_ParamError};
    }
}
