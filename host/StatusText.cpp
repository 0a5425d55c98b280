/*
 * Turns a status code into text for messages by a linear search of a fixed table built at compile
 * time. A code in the table gives its name with the number in brackets, and one that isn't gives
 * the number alone, so the caller gets a usable text for whatever status comes in.
 */
#include "StatusText.h"

#include <array>
#include <utility>

namespace auhost
{

std::string StatusText(int32_t status)
{
    // The declared size must cover the rows: more rows than 20 fail to compile, while fewer leave
    // trailing entries of code 0 with a null name.
    static constexpr std::array<std::pair<int32_t, const char*>, 20> kNames{{
        {0, "noErr"},
        {-50, "kAudio_ParamError"},
        {-10879, "kAudioUnitErr_InvalidProperty"},
        {-10878, "kAudioUnitErr_InvalidParameter"},
        {-10877, "kAudioUnitErr_InvalidElement"},
        {-10876, "kAudioUnitErr_NoConnection"},
        {-10875, "kAudioUnitErr_FailedInitialization"},
        {-10874, "kAudioUnitErr_TooManyFramesToProcess"},
        {-10871, "kAudioUnitErr_InvalidFile"},
        {-10868, "kAudioUnitErr_FormatNotSupported"},
        {-10867, "kAudioUnitErr_Uninitialized"},
        {-10866, "kAudioUnitErr_InvalidScope"},
        {-10865, "kAudioUnitErr_PropertyNotWritable"},
        {-10863, "kAudioUnitErr_CannotDoInCurrentContext"},
        {-10851, "kAudioUnitErr_InvalidPropertyValue"},
        {-10850, "kAudioUnitErr_PropertyNotInUse"},
        {-10849, "kAudioUnitErr_Initialized"},
        {-66743, "kAudioUnitErr_InvalidParameterValue"},
        {static_cast<int32_t>(0x80008002u), "badComponentSelector"},
        {-2147450879, "badComponentInstance"},
    }};
    // The first match wins, and the number is kept beside the name: -50 gives "kAudio_ParamError
    // (-50)".
    for (const auto& [code, name] : kNames)
        if (code == status)
            return std::string(name) + " (" + std::to_string(status) + ")";
    return "status " + std::to_string(status);
}

} // namespace auhost
