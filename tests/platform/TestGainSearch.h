// The test component as the host-side suites find it: before any test runs (and so before the first
// discovery), its folder joins the search path, once for the whole program.
#pragma once

#include <AudioToolbox/AudioComponent.h>
#include <AudioToolbox/AudioUnit.h>

#include <cstdlib>
#include <string>

inline const bool kSearchPathSet = []
{
    const char* old = std::getenv("AU_COMPONENT_PATH");
    const std::string path =
        std::string(QUARNEL_TEST_COMPONENT_DIR) + (old != nullptr ? std::string(":") + old : "");
    return setenv("AU_COMPONENT_PATH", path.c_str(), 1) == 0;
}();

inline constexpr AudioComponentDescription kTestGain{kAudioUnitType_Effect, 0x7447616E /* tGan */,
                                                     0x51747374 /* Qtst */, 0, 0};
