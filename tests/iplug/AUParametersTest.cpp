/*
 * Drives the plug-in's parameters through the Audio Unit C calls a host uses, and compares the
 * answers with ParamSpecTable and with the plug object behind the unit. Tests build their own
 * TestUnit, so values, clump IDs and recorded changes start fresh in each. Helpers wrap the
 * property calls and settle who releases the Core Foundation objects that come back. Where a call
 * is refused, the held value or the change list is often checked beside the status, to show that
 * the refusal left the plug as it was.
 */
#include "AUTestPlug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;

// Copies the text and takes no ownership, so the caller still releases the string, which must not
// be null. The buffer holds 255 bytes of UTF-8 and the terminator; a longer string makes the
// conversion fail and is recorded as a test failure.
std::string Text(CFStringRef string)
{
    char text[256] = {};
    EXPECT_TRUE(CFStringGetCString(string, text, sizeof text, kCFStringEncodingUTF8));
    return text;
}

// The host releases the name string and a custom unit's name; keepName hands that duty to the caller.
AudioUnitParameterInfo Info(const TestUnit& u, AudioUnitParameterID id, bool keepName = false)
{
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof info;
    // For this property the element argument carries the parameter ID.
    EXPECT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterInfo, kGlobal, id, &info, &size),
              noErr);
    if (!keepName && info.cfNameString)
    {
        CFRelease(info.cfNameString);
        // Cleared so that the returned copy holds no pointer to a released string.
        info.cfNameString = nullptr;
    }
    if (!keepName && info.unit == kAudioUnitParameterUnit_CustomUnit && info.unitName)
    {
        CFRelease(info.unitName);
        info.unitName = nullptr;
    }
    return info;
}

// The clump ID travels inside the request, so the element stays 0. A refused request leaves
// outName null and yields an empty string, which is why callers that expect an error also compare
// with "".
std::string ClumpName(const TestUnit& u, UInt32 clumpID, OSStatus expected = noErr)
{
    AudioUnitParameterNameInfo request{clumpID, kAudioUnitParameterName_Full, nullptr};
    UInt32 size = sizeof request;
    EXPECT_EQ(
        AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterClumpName, kGlobal, 0, &request, &size),
        expected);
    if (!request.outName)
        return {};
    std::string name = Text(request.outName);
    CFRelease(request.outName);
    return name;
}

// The flag word is compared as a whole, so a flag that is neither here nor in the parameter's row
// fails the test just as a lost one does.
constexpr UInt32 kBaseFlags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                              kAudioUnitParameterFlag_IsHighResolution |
                              kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
constexpr UInt32 kStrings = kAudioUnitParameterFlag_ValuesHaveStrings;
constexpr UInt32 kLog = kAudioUnitParameterFlag_DisplayLogarithmic;

// What the framework derives from each row of ParamSpecTable: the unit name (none for "Hz") and the
// flags beyond the base ones (clumps aside).
struct InfoRow
{
    ParamIndex paramIdx;
    const char* unitName; // empty: generic unit
    UInt32 extraFlags;
};

// Row order matters: clump IDs are handed out as the rows are queried, and the test below checks
// the resulting numbers.
constexpr InfoRow kInfoRows[] = {
    {kModeIn, "", kStrings}, {kFlipIn, "", kStrings},  {kFrequencyIn, "", kLog},
    {kAttackIn, "ms", kLog}, {kSustainIn, "ms", kLog}, {kSensitivityIn, "dB", 0},
    {kThresholdIn, "dB", 0}, {kReleaseIn, "ms", kLog}, {kStereoLinkLsIn, "%", 0},
};
// Adding a parameter without a row here stops the build.
static_assert(std::size(kInfoRows) == kParamCount);

TEST(ParameterInfo, NamesRangesFlagsUnitsAndClumpsInIndexOrder)
{
    TestUnit u;
    for (const InfoRow& row : kInfoRows)
    {
        const ParamSpec& spec = ParamSpecTable[static_cast<std::size_t>(row.paramIdx)];
        SCOPED_TRACE(spec.name);
        const AudioUnitParameterID id = row.paramIdx;
        // Both names are read below, so they are kept here and released by hand after the
        // comparison.
        const AudioUnitParameterInfo info = Info(u, id, true);
        EXPECT_STREQ(info.name, spec.name);
        // Fatal, because Text cannot take a null string.
        ASSERT_NE(info.cfNameString, nullptr);
        EXPECT_EQ(Text(info.cfNameString), spec.name);
        CFRelease(info.cfNameString);
        EXPECT_EQ(info.minValue, spec.rangeMin);
        EXPECT_EQ(info.maxValue, spec.rangeMax);
        EXPECT_EQ(info.defaultValue, spec.defaultValue);
        const bool hasClump = spec.group[0] != '\0';
        // Mode, for example, must report the base flags plus ValuesHaveStrings, and HasClump as
        // well if its group is not empty.
        EXPECT_EQ(info.flags,
                  kBaseFlags | row.extraFlags | (hasClump ? kAudioUnitParameterFlag_HasClump : 0u));
        if (row.unitName[0] != '\0')
        {
            EXPECT_EQ(info.unit, kAudioUnitParameterUnit_CustomUnit);
            ASSERT_NE(info.unitName, nullptr);
            EXPECT_EQ(Text(info.unitName), row.unitName);
            CFRelease(info.unitName);
        }
        else
        {
            EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Generic);
            EXPECT_EQ(info.unitName, nullptr);
        }
        // A parameter without a group reports clump 0, which is therefore not an ID that can be
        // looked up.
        if (hasClump)
            EXPECT_EQ(ClumpName(u, info.clumpID), spec.group);
        else
            EXPECT_EQ(info.clumpID, 0u);
    }
    // These parameters were already queried in the loop, so asking again must give the IDs
    // assigned then and not new ones.
    EXPECT_EQ(Info(u, kModeIn).clumpID, 1u);
    EXPECT_EQ(Info(u, kFrequencyIn).clumpID, 2u);
    EXPECT_EQ(Info(u, kSensitivityIn).clumpID, 3u);
    EXPECT_EQ(Info(u, kStereoLinkLsIn).clumpID, 4u);
    // ID 4 was the last one handed out, so 5 is the first unknown ID.
    EXPECT_EQ(ClumpName(u, 5, kAudioUnitErr_InvalidPropertyValue), "");
    EXPECT_EQ(ClumpName(u, 0, kAudioUnitErr_InvalidPropertyValue), "");
}

TEST(ParameterInfo, ClumpIDsFollowTheOrderTheHostFirstAsks)
{
    TestUnit u;
    // A clump ID belongs to the unit's query history and not to the parameter. Threshold is asked
    // first here, so its group becomes clump 1, the ID that Mode receives when the parameters are
    // queried in index order.
    AudioUnitParameterInfo info = Info(u, kThresholdIn);
    EXPECT_EQ(info.clumpID, 1u);
    EXPECT_EQ(ClumpName(u, 1), "L&S");
    info = Info(u, kAttackIn);
    EXPECT_EQ(info.clumpID, 2u);
    EXPECT_EQ(ClumpName(u, 2), "A&S");
    EXPECT_EQ(ClumpName(u, 3, kAudioUnitErr_InvalidPropertyValue), "") << "not asked for yet";
}

// The caller owns the returned array, while the strings belong to the array. They are therefore
// copied first, and a single release of the array frees them. A failed query leaves the pointer
// null and gives an empty vector.
std::vector<std::string> ValueStrings(const TestUnit& u, AudioUnitParameterID id)
{
    CFArrayRef strings = nullptr;
    UInt32 size = sizeof strings;
    EXPECT_EQ(
        AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterValueStrings, kGlobal, id, &strings, &size),
        noErr);
    std::vector<std::string> texts;
    if (!strings)
        return texts;
    for (CFIndex i = 0; i < CFArrayGetCount(strings); ++i)
        texts.push_back(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(strings, i))));
    CFRelease(strings);
    return texts;
}

TEST(ParameterTexts, ValueStringsOfModeAndFlip)
{
    TestUnit u;
    // The position in the list is the parameter value: entry 2 is "A&S", the text that value 2 of
    // Mode gives in the next test.
    EXPECT_EQ(ValueStrings(u, kModeIn), (std::vector<std::string>{"C&S", "L&H", "A&S", "L&S"}));
    EXPECT_EQ(ValueStrings(u, kFlipIn), (std::vector<std::string>{"Off", "On"}));
}

TEST(ParameterTexts, StringFromValue)
{
    struct Case
    {
        AudioUnitParameterID id;
        float value;
        const char* text;
    };
    // Halves round away from zero here: 35.5 gives 36 and -30.5 gives -31. The Hz or kHz choice is
    // made before rounding, so 999.5 reads "1000 Hz" and not "1 kHz". The text for Attack is not
    // simply its value: 10.5 reads "14".
    const Case cases[] = {
        {kFrequencyIn, 999.5f, "1000 Hz"},
        {kFrequencyIn, 2500, "2 kHz"},
        {kAttackIn, 10.5f, "14"},
        {kModeIn, 2, "A&S"},
        {kFlipIn, 1, "On"},
        {kSensitivityIn, 35.5f, "36"},
        {kThresholdIn, -30.5f, "-31"},
        {kStereoLinkLsIn, 0, "0"},
    };
    TestUnit u;
    for (const Case& c : cases)
    {
        AudioUnitParameterStringFromValue request{c.id, &c.value, nullptr};
        UInt32 size = sizeof request;
        ASSERT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterStringFromValue, kGlobal, 0,
                                       &request, &size),
                  noErr);
        ASSERT_NE(request.outString, nullptr);
        EXPECT_EQ(Text(request.outString), c.text) << c.id << " " << c.value;
        CFRelease(request.outString);
    }
    // ID 2 is kFrequencyIn, whose default is 1000.
    AudioUnitParameterStringFromValue current{2, nullptr, nullptr};
    UInt32 size = sizeof current;
    ASSERT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterStringFromValue, kGlobal, 0, &current,
                                   &size),
              noErr);
    EXPECT_EQ(Text(current.outString), "1 kHz") << "no value: the current one";
    CFRelease(current.outString);
    // The nine parameters have IDs 0 to 8, so 9 is the first invalid one.
    AudioUnitParameterStringFromValue bad{9, nullptr, nullptr};
    EXPECT_EQ(
        AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterStringFromValue, kGlobal, 0, &bad, &size),
        kAudioUnitErr_InvalidParameter);
}

TEST(ParameterTexts, ValueFromString)
{
    struct Case
    {
        AudioUnitParameterID id;
        const char* text;
        float value;
    };
    // A display text such as "L&S" maps to its value, 3. Otherwise the leading number counts and
    // the unit is ignored: "2 kHz" is read as 2 and raised to the minimum of 20. "1.5" for Mode is
    // rounded to the whole step 2.
    const Case cases[] = {
        {2, "2 kHz", 20}, {2, "1000", 1000}, {3, "10", 10}, {0, "L&S", 3}, {1, "On", 1}, {0, "1.5", 2},
    };
    TestUnit u;
    for (const Case& c : cases)
    {
        CFStringRef text = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
        // The result starts at -1, which no case expects, so a field left unwritten is noticed.
        AudioUnitParameterValueFromString request{c.id, text, -1};
        UInt32 size = sizeof request;
        EXPECT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterValueFromString, kGlobal, 0,
                                       &request, &size),
                  noErr);
        EXPECT_EQ(request.outValue, c.value) << c.text;
        CFRelease(text);
    }
    AudioUnitParameterValueFromString noText{2, nullptr, 0};
    UInt32 size = sizeof noText;
    EXPECT_EQ(
        AudioUnitGetProperty(u.unit, kAudioUnitProperty_ParameterValueFromString, kGlobal, 0, &noText, &size),
        kAudio_ParamError);
}

struct SetCase
{
    // Used unchanged as the test name, so it may contain only letters, digits and underscores and
    // must be unique.
    const char* what;
    AudioUnitParameterID id;
    AudioUnitScope scope;
    float value;
    OSStatus status;
    double held; // parameter id's value afterwards (id 2 when id is not valid)
};

class SetParameter : public testing::TestWithParam<SetCase>
{
};

TEST_P(SetParameter, StatusValueAndChangeReport)
{
    const SetCase& c = GetParam();
    TestUnit u;
    EXPECT_EQ(AudioUnitSetParameter(u.unit, c.id, c.scope, 0, c.value, 0), c.status);
    // An invalid ID cannot index a parameter, so Frequency is watched in its place and must keep
    // its default. The ID is unsigned, so 0xFFFFFFFF counts as too large and not as -1.
    const int idx = c.id < kParamCount ? static_cast<int>(c.id) : kFrequencyIn;
    EXPECT_EQ(u.plug->GetParam(idx)->Value(), c.held);
    if (c.status == noErr)
    {
        EXPECT_EQ(u.plug->changes, std::vector<int>{idx});
        AudioUnitParameterValue value = -1;
        ASSERT_EQ(AudioUnitGetParameter(u.unit, c.id, kGlobal, 0, &value), noErr);
        // The plug holds doubles while the host interface carries 32-bit floats, hence the
        // narrowing before the comparison.
        EXPECT_EQ(value, static_cast<float>(c.held));
    }
    else
    {
        EXPECT_TRUE(u.plug->changes.empty()) << "nothing pushed";
    }
}

// Mode moves in whole steps, so 1.4 becomes 1 and 1.5 becomes 2, while Frequency and Sensitivity
// keep fractions. A finite value outside the range is clamped and accepted: 5 Hz is held as 20.
// Values that are not finite are refused. The fraction case expects 1000.4f widened to double,
// because that differs from the double 1000.4.
INSTANTIATE_TEST_SUITE_P(
    Parameters, SetParameter,
    testing::Values(
        SetCase{"Mode14", kModeIn, kGlobal, 1.4f, noErr, 1},
        SetCase{"Mode15", kModeIn, kGlobal, 1.5f, noErr, 2},
        SetCase{"FreqFraction", kFrequencyIn, kGlobal, 1000.4f, noErr, static_cast<double>(1000.4f)},
        SetCase{"FreqBelowMin", kFrequencyIn, kGlobal, 5, noErr, 20},
        SetCase{"SensFraction", kSensitivityIn, kGlobal, 35.5f, noErr, 35.5},
        SetCase{"Id9", 9, kGlobal, 1, kAudioUnitErr_InvalidParameter, 1000},
        SetCase{"IdHuge", 0xFFFFFFFF, kGlobal, 1, kAudioUnitErr_InvalidParameter, 1000},
        SetCase{"InputScope", kFrequencyIn, kAudioUnitScope_Input, 500, kAudioUnitErr_InvalidProperty, 1000},
        SetCase{"NaN", kFrequencyIn, kGlobal, NAN, kAudioUnitErr_InvalidParameterValue, 1000},
        SetCase{"Infinity", kFrequencyIn, kGlobal, INFINITY, kAudioUnitErr_InvalidParameterValue, 1000},
        SetCase{"MinusInfinity", kFrequencyIn, kGlobal, -INFINITY, kAudioUnitErr_InvalidParameterValue,
                1000}),
    [](const testing::TestParamInfo<SetCase>& param) { return std::string(param.param.what); });

TEST(GetParameter, StatusCodes)
{
    TestUnit u;
    AudioUnitParameterValue value = 0;
    EXPECT_EQ(AudioUnitGetParameter(u.unit, kFrequencyIn, kGlobal, 0, &value), noErr);
    EXPECT_EQ(value, 1000.0f);
    // A wrong scope and a wrong ID give the same codes as they do when setting.
    EXPECT_EQ(AudioUnitGetParameter(u.unit, kFrequencyIn, kAudioUnitScope_Output, 0, &value),
              kAudioUnitErr_InvalidProperty);
    EXPECT_EQ(AudioUnitGetParameter(u.unit, 9, kGlobal, 0, &value), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(AudioUnitGetParameter(u.unit, kFrequencyIn, kGlobal, 0, nullptr), kAudio_ParamError);
}

AudioUnitParameterEvent Immediate(AudioUnitParameterID id, float value, AudioUnitScope scope = kGlobal)
{
    // Zero initialisation leaves the element and the buffer offset at 0.
    AudioUnitParameterEvent event{};
    event.scope = scope;
    event.parameter = id;
    event.eventType = kParameterEvent_Immediate;
    event.eventValues.immediate.value = value;
    return event;
}

TEST(ScheduleParameters, ImmediateEventsSetRampedSkippedBadOnesRefused)
{
    TestUnit u;
    // The zeroed scope is the global one, so the event type alone is the reason this event has no
    // effect.
    AudioUnitParameterEvent ramp{};
    ramp.parameter = kModeIn;
    ramp.eventType = kParameterEvent_Ramped;
    ramp.eventValues.ramp.endValue = 2;
    // A refusal does not end the batch. Events 1 and 6 are applied and the ramp is passed over. ID
    // 9, the NaN and the input scope are refused for three different reasons, and the call returns
    // the first of them.
    const AudioUnitParameterEvent events[] = {Immediate(kFrequencyIn, 500),
                                              ramp,
                                              Immediate(9, 1),
                                              Immediate(kSensitivityIn, NAN),
                                              Immediate(kThresholdIn, -20, kAudioUnitScope_Input),
                                              Immediate(kStereoLinkLsIn, 50)};
    EXPECT_EQ(AudioUnitScheduleParameters(u.unit, events, 6), kAudioUnitErr_InvalidParameter)
        << "the first refused event's status";
    EXPECT_EQ(u.plug->GetParam(kFrequencyIn)->Value(), 500.0);
    EXPECT_EQ(u.plug->GetParam(kModeIn)->Value(), 0.0) << "ramped events are skipped";
    EXPECT_EQ(u.plug->GetParam(kSensitivityIn)->Value(), 36.0);
    EXPECT_EQ(u.plug->GetParam(kThresholdIn)->Value(), -30.0);
    EXPECT_EQ(u.plug->GetParam(kStereoLinkLsIn)->Value(), 50.0);
    EXPECT_EQ(u.plug->changes, (std::vector<int>{kFrequencyIn, kStereoLinkLsIn}));
    // A null list is an error only when the count says there is something to read; with a count of
    // 0 it is accepted, as the last check shows.
    EXPECT_EQ(AudioUnitScheduleParameters(u.unit, nullptr, 1), kAudio_ParamError);
    // Changes are reported without a sample offset, whatever offset the host gives.
    AudioUnitParameterEvent late = Immediate(kAttackIn, 10);
    late.eventValues.immediate.bufferOffset = 17;
    ASSERT_EQ(AudioUnitScheduleParameters(u.unit, &late, 1), noErr);
    ASSERT_EQ(AudioUnitSetParameter(u.unit, kSustainIn, kGlobal, 0, 100, 33), noErr);
    // Two entries come from the batch and one each from the Attack event with offset 17 and the
    // Sustain call with offset 33.
    EXPECT_EQ(u.plug->changeOffsets, (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_EQ(AudioUnitScheduleParameters(u.unit, nullptr, 0), noErr);
}

TEST(SetParameter, ReachesAnOpenEditorAfterTheChange)
{
    TestUnit u;
    ASSERT_EQ(AudioUnitSetParameter(u.unit, kModeIn, kGlobal, 0, 2.6f, 0), noErr);
    EXPECT_TRUE(u.plug->sent.empty()) << "no editor";
    u.plug->SetEditorOpen(true);
    ASSERT_EQ(AudioUnitSetParameter(u.unit, kModeIn, kGlobal, 0, 1.2f, 0), noErr);
    // A single message shows that the earlier change is not sent later, when the editor opens. It
    // carries the held value, 1 after rounding 1.2, in the parameter's own range.
    ASSERT_EQ(u.plug->sent.size(), 1u);
    EXPECT_EQ(u.plug->sent[0].paramIdx, 0);
    EXPECT_EQ(u.plug->sent[0].value, 1.0);
    EXPECT_FALSE(u.plug->sent[0].normalized);
}
} // namespace
