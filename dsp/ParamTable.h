// The nine parameters of the processor: one constant table, the single source for the plug-in's
// host parameters and for the processor's bindings.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

struct ParamSpec
{
    const char* identifier; // not read at run time
    const char* name;       // display name
    const char* unit;       // unit of the value; "" when none
    float rangeMin;
    float rangeMax;
    float step;
    float defaultValue;
    bool automatable;
    bool toggle;            // not read
    bool hidden;            // not read
    const char* group;      // group text of the parameter and of its controls
    const char* valueTexts; // texts of the values 0, 1, 2 ... joined by '|'; "" when none
};

// Index of each parameter in ParamSpecTable (and of its host parameter), named after its identifier.
enum ParamIndex : int
{
    kModeIn,
    kFlipIn,
    kFrequencyIn,
    kAttackIn,
    kSustainIn,
    kSensitivityIn,
    kThresholdIn,
    kReleaseIn,
    kStereoLinkLsIn,
};

inline constexpr int kParamCount = 9;
static_assert(kStereoLinkLsIn + 1 == kParamCount);

inline constexpr std::array<ParamSpec, kParamCount> ParamSpecTable{{
    {"modeIn", "Mode", "", 0.0f, 3.0f, 1.0f, 0.0f, true, false, false, "GroupSelect", "C&S|L&H|A&S|L&S"},
    {"flipIn", "Flip", "", 0.0f, 1.0f, 1.0f, 0.0f, true, false, false, "", "Off|On"},
    {"frequencyIn", "Freq", "Hz", 20.0f, 20000.0f, 1.0f, 1000.0f, true, false, false, "L&H", ""},
    {"attackIn", "Attack", "ms", 4.0f, 26.0f, 1.0f, 4.0f, true, false, false, "A&S", ""},
    {"sustainIn", "Sustain", "ms", 30.0f, 200.0f, 1.0f, 30.0f, true, false, false, "A&S", ""},
    {"sensitivityIn", "Sens", "dB", 0.0f, 36.0f, 1.0f, 36.0f, true, false, false, "A&S", ""},
    {"thresholdIn", "Thresh", "dB", -50.0f, -12.0f, 1.0f, -30.0f, true, false, false, "L&S", ""},
    {"releaseIn", "Release", "ms", 30.0f, 999.0f, 1.0f, 30.0f, true, false, false, "L&S", ""},
    {"stereoLinkLsIn", "Link", "%", 0.0f, 100.0f, 1.0f, 0.0f, true, false, false, "L&S", ""},
}};

// Each index names the row whose identifier it is named after.
constexpr bool identifierIs(ParamIndex index, std::string_view identifier)
{
    return identifier == ParamSpecTable[static_cast<size_t>(index)].identifier;
}

static_assert(identifierIs(kModeIn, "modeIn"));
static_assert(identifierIs(kFlipIn, "flipIn"));
static_assert(identifierIs(kFrequencyIn, "frequencyIn"));
static_assert(identifierIs(kAttackIn, "attackIn"));
static_assert(identifierIs(kSustainIn, "sustainIn"));
static_assert(identifierIs(kSensitivityIn, "sensitivityIn"));
static_assert(identifierIs(kThresholdIn, "thresholdIn"));
static_assert(identifierIs(kReleaseIn, "releaseIn"));
static_assert(identifierIs(kStereoLinkLsIn, "stereoLinkLsIn"));
