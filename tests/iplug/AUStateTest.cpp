/*
 * Saves and restores a unit's state through the ClassInfo property and checks which dictionaries
 * are accepted, what they change and who is told. The state holds a version, three identity codes,
 * a name and the nine parameter values as 72 bytes. MakeState builds a valid dictionary, Replace
 * alters one entry, Restore hands it to the unit, and Values reads the parameters back. An
 * accepted state is rounded and clamped before it is reported, while a refused one must leave the
 * unit as it was. New Core Foundation objects are passed on to Replace, which releases them; the
 * tests release the dictionaries.
 */
#include "AUTestPlug.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr AudioUnitScope kGlobal = kAudioUnitScope_Global;
// Indexed by parameter, which is also the order of the values in the state data.
const std::vector<double> kDefaults = {0.0, 0.0, 1000.0, 4.0, 30.0, 36.0, -30.0, 30.0, 0.0};

// The caller owns the dictionary and must release it. The check is an EXPECT because a gtest
// ASSERT cannot be used in a function that returns a value.
CFDictionaryRef CopyState(const TestUnit& u)
{
    CFPropertyListRef state = nullptr;
    UInt32 size = sizeof state;
    EXPECT_EQ(AudioUnitGetProperty(u.unit, kAudioUnitProperty_ClassInfo, kGlobal, 0, &state, &size), noErr);
    return static_cast<CFDictionaryRef>(state);
}

OSStatus Restore(const TestUnit& u, CFPropertyListRef state)
{
    // The property's value is the reference itself, so its address goes in with the size of a
    // pointer. The caller still has to release state afterwards.
    return AudioUnitSetProperty(u.unit, kAudioUnitProperty_ClassInfo, kGlobal, 0, &state, sizeof state);
}

SInt32 NumberAt(CFDictionaryRef dict, const char* key)
{
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    // The value is borrowed from the dictionary, so it is not released here and stays valid as
    // long as dict does.
    const auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(dict, k));
    CFRelease(k);
    SInt32 value = 0;
    // A missing key fails the check and gives 0.
    EXPECT_TRUE(number && CFNumberGetValue(number, kCFNumberSInt32Type, &value)) << key;
    return value;
}

// Writes each double as eight bytes, least significant first, whatever the byte order of the
// machine. 1000.0 has the bits 0x408F400000000000 and becomes 00 00 00 00 00 40 8F 40.
std::vector<UInt8> Bytes(const std::vector<double>& values)
{
    std::vector<UInt8> bytes;
    for (const double value : values)
    {
        const auto bits = std::bit_cast<uint64_t>(value);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<UInt8>(bits >> (8 * i)));
    }
    return bytes;
}

std::vector<double> Values(const TestUnit& u)
{
    std::vector<double> values;
    for (int i = 0; i < 9; ++i)
        values.push_back(u.plug->GetParam(i)->Value());
    return values;
}

// A state dictionary of the unit's identity, the given data, and a change applied to it.
CFMutableDictionaryRef MakeState(const std::vector<UInt8>& data)
{
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    // Takes over the reference to value. The dictionary retains key and value through its
    // callbacks, so the references from the Create calls are released here and nothing leaks when
    // the caller releases dict.
    auto put = [&](const char* key, CFTypeRef value)
    {
        CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
        CFDictionarySetValue(dict, k, value);
        CFRelease(k);
        CFRelease(value);
    };
    auto number = [](SInt32 value) { return CFNumberCreate(nullptr, kCFNumberSInt32Type, &value); };
    // The same four numbers that a fresh unit writes. On restore the last three must match the
    // unit, while the version only has to be a number.
    put("version", number(65540));
    put("type", number(0x61756678));
    put("subtype", number(0x516B376E));
    put("manufacturer", number(0x566D7261));
    put("name", CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8));
    put("data", CFDataCreate(nullptr, data.data(), static_cast<CFIndex>(data.size())));
    return dict;
}

// A null value removes the entry. Otherwise the function takes over the caller's reference, as put
// does, so a newly created object can be passed straight in.
void Replace(CFMutableDictionaryRef dict, const char* key, CFTypeRef value)
{
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    if (value)
    {
        CFDictionarySetValue(dict, k, value);
        CFRelease(value);
    }
    else
    {
        CFDictionaryRemoveValue(dict, k);
    }
    CFRelease(k);
}

TEST(State, FreshUnitWritesIdentityEmptyNameAndTheDefaults)
{
    TestUnit u;
    CFDictionaryRef state = CopyState(u);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(CFGetRetainCount(state), 1) << "the host owns the new dictionary";
    EXPECT_EQ(CFDictionaryGetCount(state), 6);
    EXPECT_EQ(NumberAt(state, "version"), 65540);
    EXPECT_EQ(NumberAt(state, "type"), 0x61756678);
    EXPECT_EQ(NumberAt(state, "subtype"), 0x516B376E);
    EXPECT_EQ(NumberAt(state, "manufacturer"), 0x566D7261);
    const auto name = static_cast<CFStringRef>(CFDictionaryGetValue(state, CFSTR("name")));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(CFStringGetLength(name), 0);
    const auto data = static_cast<CFDataRef>(CFDictionaryGetValue(state, CFSTR("data")));
    ASSERT_NE(data, nullptr);
    // Nine parameters of 8 bytes each.
    ASSERT_EQ(CFDataGetLength(data), 72);
    const std::vector<UInt8> bytes(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + 72);
    EXPECT_EQ(bytes, Bytes(kDefaults));
    // Bytes 16 to 23 hold parameter 2, the 1000.0 of kDefaults. They are spelled out because the
    // check above relies on Bytes and would miss an error in the byte order there.
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 16, bytes.begin() + 24),
              (std::vector<UInt8>{0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x8f, 0x40}));
    CFRelease(state);
}

TEST(State, RoundTripIsBitForBit)
{
    TestUnit source;
    // Most of these have no exact binary form, so a detour through rounded text would show in the
    // lowest bits.
    const float values[9] = {3, 1, 1234.567f, 10.7f, 123.4f, 12.3f, -44.4f, 500.5f, 33.3f};
    for (AudioUnitParameterID id = 0; id < 9; ++id)
        ASSERT_EQ(AudioUnitSetParameter(source.unit, id, kGlobal, 0, values[id], 0), noErr);
    CFDictionaryRef state = CopyState(source);

    TestUnit target;
    ASSERT_EQ(Restore(target, state), noErr);
    const std::vector<double> restored = Values(target);
    const std::vector<double> original = Values(source);
    // Compares bit patterns, since == would take 0.0 and -0.0 for equal.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(std::bit_cast<uint64_t>(restored[i]), std::bit_cast<uint64_t>(original[i])) << i;
    CFDictionaryRef again = CopyState(target);
    // Saving the restored unit must give the same bytes, so repeated saving and restoring does not
    // drift.
    EXPECT_TRUE(
        CFEqual(CFDictionaryGetValue(state, CFSTR("data")), CFDictionaryGetValue(again, CFSTR("data"))));
    CFRelease(again);
    CFRelease(state);
}

TEST(State, RestoreStoresRoundsAndClampsThenReportsAllNineThenTellsTheEditor)
{
    TestUnit u;
    u.plug->SetEditorOpen(true);
    // Rounding turns 2.5 into 3 and 0.4 into 0, clamping turns 30000 into 20000 and -60 into -50,
    // and 10.7 is kept as it is.
    std::vector<UInt8> data = Bytes({2.5, 0.4, 30000, 10.7, 30, 36, -60, 30, 0});
    data.resize(80, 0xFF); // bytes after the 72nd are ignored (these would be a NaN)
    CFMutableDictionaryRef state = MakeState(data);
    // A version other than the unit's own does not stop the restore.
    Replace(state, "version",
            []
            {
                SInt32 one = 1;
                return CFNumberCreate(nullptr, kCFNumberSInt32Type, &one);
            }());
    ASSERT_EQ(Restore(u, state), noErr);
    CFRelease(state);
    const std::vector<double> expected = {3, 0, 20000, 10.7, 30, 36, -50, 30, 0};
    EXPECT_EQ(Values(u), expected);
    EXPECT_EQ(u.plug->changes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(u.plug->changeValues, expected) << "every value is stored before the first report";
    ASSERT_EQ(u.plug->sent.size(), 9u);
    for (int i = 0; i < 9; ++i)
    {
        // The editor gets one message per parameter in index order, with the normalized form of
        // the corrected value and not of the one in the data.
        EXPECT_EQ(u.plug->sent[i].paramIdx, i);
        EXPECT_TRUE(u.plug->sent[i].normalized);
        EXPECT_EQ(u.plug->sent[i].value, u.plug->GetParam(i)->GetNormalized());
    }
}

// One way to spoil a valid state. The text in what becomes part of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct RefusedCase
{
    const char* what;
    std::function<void(CFMutableDictionaryRef)> change;
};

// Int, Str and Data return new references for Replace to release. A test that does not pass one on
// has to release it itself.
CFTypeRef Int(SInt32 value)
{
    return CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
}
CFTypeRef Str(const char* text)
{
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}
CFTypeRef Data(const std::vector<UInt8>& bytes)
{
    return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
}
// Differs from kDefaults in all nine places, so a single value stored or missed shows. The values
// also pass through rounding and clamping unchanged, so a restore must give exactly these.
const std::vector<double> kOther = {1, 1, 500, 5, 40, 20, -20, 100, 50};

class RefusedRestore : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedRestore, ChangesNothingAndReportsNothing)
{
    TestUnit u;
    // 777 is in neither kDefaults nor kOther, so a partial restore and a reset to the defaults
    // would both be noticed.
    ASSERT_EQ(AudioUnitSetParameter(u.unit, kFrequencyIn, kGlobal, 0, 777, 0), noErr);
    // Forgets any report of the call above, so that the check at the end sees only those of the
    // restore.
    u.plug->changes.clear();
    const std::vector<double> before = Values(u);
    CFMutableDictionaryRef state = MakeState(Bytes(kOther));
    // The dictionary is valid up to here, so this one change is the sole reason for the refusal.
    GetParam().change(state);
    EXPECT_EQ(Restore(u, state), kAudioUnitErr_InvalidPropertyValue);
    CFRelease(state);
    EXPECT_EQ(Values(u), before);
    EXPECT_TRUE(u.plug->changes.empty());
}

// The cases put a bad value at index 5 or 8 behind valid ones. Since nothing may change, all nine
// values have to be checked before the first is stored; storing while reading would leave the
// earlier ones behind.
std::vector<UInt8> WithValue(int idx, double value)
{
    std::vector<double> values = kOther;
    values[static_cast<std::size_t>(idx)] = value;
    return Bytes(values);
}

// Each change runs inside its own test on its own dictionary. The foreign subtype differs from the
// unit's by just 1, so a comparison of only part of the code would not do.
INSTANTIATE_TEST_SUITE_P(
    State, RefusedRestore,
    testing::Values(
        RefusedCase{"NoVersion", [](auto d) { Replace(d, "version", nullptr); }},
        RefusedCase{"NoType", [](auto d) { Replace(d, "type", nullptr); }},
        RefusedCase{"NoSubtype", [](auto d) { Replace(d, "subtype", nullptr); }},
        RefusedCase{"NoManufacturer", [](auto d) { Replace(d, "manufacturer", nullptr); }},
        RefusedCase{"NoName", [](auto d) { Replace(d, "name", nullptr); }},
        RefusedCase{"NoData", [](auto d) { Replace(d, "data", nullptr); }},
        RefusedCase{"VersionAsText", [](auto d) { Replace(d, "version", Str("65540")); }},
        RefusedCase{"SubtypeBeyond32Bits",
                    [](auto d)
                    {
                        // Converts to INT32_MAX, which is not the unit's subtype.
                        const SInt64 value = SInt64{1} << 40;
                        Replace(d, "subtype", CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
                    }},
        RefusedCase{"NameAsNumber", [](auto d) { Replace(d, "name", Int(0)); }},
        RefusedCase{"DataAsText", [](auto d) { Replace(d, "data", Str("data")); }},
        RefusedCase{"ForeignType", [](auto d) { Replace(d, "type", Int(0x61756D75)); }},
        RefusedCase{"ForeignSubtype", [](auto d) { Replace(d, "subtype", Int(0x516B376F)); }},
        RefusedCase{"ForeignManufacturer", [](auto d) { Replace(d, "manufacturer", Int(0)); }},
        RefusedCase{"Data71Bytes",
                    [](auto d)
                    {
                        std::vector<UInt8> bytes = Bytes(kOther);
                        // 71 bytes cut the ninth value short. Longer data is accepted elsewhere,
                        // so 72 is the least length and not the only one.
                        bytes.pop_back();
                        Replace(d, "data", Data(bytes));
                    }},
        RefusedCase{"DataEmpty", [](auto d) { Replace(d, "data", Data({})); }},
        RefusedCase{"NaNInData", [](auto d) { Replace(d, "data", Data(WithValue(5, std::nan("")))); }},
        RefusedCase{"InfinityInData", [](auto d) { Replace(d, "data", Data(WithValue(8, INFINITY))); }},
        RefusedCase{"MinusInfinityInData",
                    [](auto d) { Replace(d, "data", Data(WithValue(0, -INFINITY))); }}),
    [](const testing::TestParamInfo<RefusedCase>& param) { return std::string(param.param.what); });

// Numbers of another type or width read as CFNumberGetValue converts them to a signed 32-bit number: the
// version is never compared, and the codes are compared after the conversion.
struct ConvertedCase
{
    const char* what;
    const char* key;
    // A function and not a number, so each test creates its own object and Replace can take over
    // the reference.
    std::function<CFNumberRef()> make;
};

class ConvertedRestore : public testing::TestWithParam<ConvertedCase>
{
};

TEST_P(ConvertedRestore, RestoresTheValues)
{
    TestUnit u;
    CFMutableDictionaryRef state = MakeState(Bytes(kOther));
    Replace(state, GetParam().key, GetParam().make());
    EXPECT_EQ(Restore(u, state), noErr);
    CFRelease(state);
    EXPECT_EQ(Values(u), kOther);
}

CFNumberRef Real(double value)
{
    return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
}
CFNumberRef Wide(SInt64 value)
{
    return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
}

// 1635083896.5 loses its fraction and gives 0x61756678, the unit's type. CFNumberGetValue returns
// false for such a lossy conversion, yet these states are accepted, so that result alone must not
// lead to a refusal. The number 1 << 40 passes as a version, which is not compared, but is refused
// as a subtype.
INSTANTIATE_TEST_SUITE_P(
    State, ConvertedRestore,
    testing::Values(ConvertedCase{"VersionAsFraction", "version", [] { return Real(1.5); }},
                    ConvertedCase{"VersionBeyond32Bits", "version", [] { return Wide(SInt64{1} << 40); }},
                    ConvertedCase{"VersionNegative", "version", [] { return Wide(-(SInt64{1} << 40)); }},
                    ConvertedCase{"VersionNaN", "version", [] { return Real(std::nan("")); }},
                    ConvertedCase{"TypeAsFraction", "type", [] { return Real(1635083896.5); }},
                    ConvertedCase{"SubtypeAs64Bits", "subtype", [] { return Wide(0x516B376E); }},
                    ConvertedCase{"ManufacturerAsReal", "manufacturer", [] { return Real(0x566D7261); }}),
    [](const testing::TestParamInfo<ConvertedCase>& param) { return std::string(param.param.what); });

TEST(State, SomethingOtherThanADictionaryIsRefused)
{
    TestUnit u;
    CFTypeRef text = Str("state");
    EXPECT_EQ(Restore(u, text), kAudioUnitErr_InvalidPropertyValue);
    CFRelease(text);
    // The property data is a valid address here that holds a null reference, which is not the same
    // as a null data pointer.
    EXPECT_EQ(Restore(u, nullptr), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(Values(u), kDefaults);
}

TEST(State, ALongOrUnknownNameRestoresTheValues)
{
    TestUnit u;
    CFMutableDictionaryRef state = MakeState(Bytes(kOther));
    // The name must be present and a string, but its text has no say in whether the values are
    // restored.
    Replace(state, "name", Str(std::string(100, 'n').c_str()));
    EXPECT_EQ(Restore(u, state), noErr);
    CFRelease(state);
    EXPECT_EQ(Values(u), kOther);
}

// Outlives the single test, so it has to be cleared before listeners are added.
std::vector<AudioUnitPropertyID> gHeardIDs;
void Heard(void*, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement)
{
    gHeardIDs.push_back(id);
}

TEST(State, ARestoreIsAnnounced)
{
    TestUnit u;
    gHeardIDs.clear();
    // One function listens to both properties, so the list records their order as well.
    ASSERT_EQ(AudioUnitAddPropertyListener(u.unit, kAudioUnitProperty_PresentPreset, Heard, nullptr), noErr);
    ASSERT_EQ(AudioUnitAddPropertyListener(u.unit, kAudioUnitProperty_ClassInfo, Heard, nullptr), noErr);
    CFMutableDictionaryRef state = MakeState(Bytes(kOther));
    ASSERT_EQ(Restore(u, state), noErr);
    CFRelease(state);
    // Each property is announced once, PresentPreset first, and before Restore returns, since
    // nothing waits in between.
    EXPECT_EQ(gHeardIDs, (std::vector<AudioUnitPropertyID>{kAudioUnitProperty_PresentPreset,
                                                           kAudioUnitProperty_ClassInfo}));
}
} // namespace
