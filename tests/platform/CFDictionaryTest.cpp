// Dictionaries: kCFType callbacks (retained keys and values, keys compared by content), plain-pointer
// dictionaries, replacement, removal and enumeration.
#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Makes a new object on each call, which lets tests build equal texts at different addresses. The
// caller owns the result and must release it.
CFStringRef MakeString(const char* text)
{
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

// Supplies a dictionary with the kCFType callbacks. GoogleTest builds a new fixture object for
// each test, so the member initialiser gives every test its own empty dictionary.
class CFTypeDictionary : public testing::Test
{
protected:
    // Runs after the test body, so retain counts checked in a body still include the references
    // the dictionary holds.
    void TearDown() override { CFRelease(dict); }
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
};

TEST_F(CFTypeDictionary, KeysCompareByContentNotByAddress)
{
    CFStringRef key = MakeString("version");
    // A second object with the same text: finding the value through it is possible only if keys
    // are hashed and compared by content.
    CFStringRef sameText = MakeString("version");
    const SInt32 version = 65540;
    CFNumberRef value = CFNumberCreate(nullptr, kCFNumberSInt32Type, &version);
    CFDictionarySetValue(dict, key, value);

    const void* found = nullptr;
    EXPECT_TRUE(CFDictionaryGetValueIfPresent(dict, sameText, &found));
    EXPECT_EQ(found, value);
    EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("version")), value);
    EXPECT_TRUE(CFDictionaryContainsKey(dict, sameText));
    EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("missing")), nullptr);
    EXPECT_FALSE(CFDictionaryGetValueIfPresent(dict, CFSTR("missing"), &found));
    for (CFTypeRef object : {CFTypeRef(key), CFTypeRef(sameText), CFTypeRef(value)})
        CFRelease(object);
}

TEST_F(CFTypeDictionary, SettingAnEqualKeyReplacesTheValueAndReleasesTheOldOne)
{
    CFStringRef first = MakeString("first");
    CFStringRef second = MakeString("second");
    CFDictionarySetValue(dict, CFSTR("name"), first);
    // Again an equal key in a different object. The dictionary keeps its first key, so this one is
    // only used for the search and its count stays 1.
    CFStringRef keyAgain = MakeString("name");
    CFDictionarySetValue(dict, keyAgain, second);
    EXPECT_EQ(CFDictionaryGetCount(dict), 1);
    EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("name")), second);
    // The count of first went from 1 to 2 when it was stored and returns to 1 when it is replaced,
    // while second rises to 2.
    EXPECT_EQ(CFGetRetainCount(first), 1);
    EXPECT_EQ(CFGetRetainCount(second), 2);
    EXPECT_EQ(CFGetRetainCount(keyAgain), 1) << "the first key stays";

    // Setting the value it already holds keeps it alive.
    CFDictionarySetValue(dict, CFSTR("name"), second);
    // Old and new value are the same object here, so one retain and one release must cancel out: a
    // count of 3 would be a leak, 1 a lost reference.
    EXPECT_EQ(CFGetRetainCount(second), 2);
    for (CFTypeRef object : {CFTypeRef(first), CFTypeRef(second), CFTypeRef(keyAgain)})
        CFRelease(object);
}

TEST_F(CFTypeDictionary, RemoveReleasesKeyAndValue)
{
    CFStringRef key = MakeString("data");
    const UInt8 bytes[] = {1, 2, 3};
    CFDataRef value = CFDataCreate(nullptr, bytes, 3);
    CFDictionarySetValue(dict, key, value);
    // Removal also searches by content: the constant is not the stored key object, yet the entry
    // goes and both counts drop from 2 to 1.
    CFDictionaryRemoveValue(dict, CFSTR("data"));
    EXPECT_EQ(CFDictionaryGetCount(dict), 0);
    EXPECT_EQ(CFGetRetainCount(key), 1);
    EXPECT_EQ(CFGetRetainCount(value), 1);
    CFDictionaryRemoveValue(dict, CFSTR("data")); // absent: nothing happens
    CFRelease(key);
    CFRelease(value);
}

TEST_F(CFTypeDictionary, NumberKeysOfDifferentTypesMatchByValue)
{
    const SInt32 one = 1;
    const double oneDouble = 1.0;
    CFNumberRef intKey = CFNumberCreate(nullptr, kCFNumberSInt32Type, &one);
    CFNumberRef doubleKey = CFNumberCreate(nullptr, kCFNumberDoubleType, &oneDouble);
    CFDictionarySetValue(dict, intKey, CFSTR("one"));
    // The lookup works only if 1 and 1.0 compare equal and also hash alike. Equality alone would
    // not do, because a different hash could send the search elsewhere.
    EXPECT_EQ(CFDictionaryGetValue(dict, doubleKey), CFSTR("one"));
    CFRelease(intKey);
    CFRelease(doubleKey);
}

TEST_F(CFTypeDictionary, EnumerationVisitsEveryPairInInsertionOrder)
{
    const char* keys[] = {"version", "type", "subtype", "manufacturer", "name", "data"};
    for (const char* key : keys)
    {
        CFStringRef k = MakeString(key);
        // Using one object as key and value makes the pairing easy to check later: the key and
        // value at the same index must be the same pointer.
        CFDictionarySetValue(dict, k, k);
        // The dictionary has retained the string twice by now, so giving up the local reference
        // leaves it alive.
        CFRelease(k);
    }
    // This has to stop the test on a mismatch, because the next call writes through raw pointers
    // into vectors sized for exactly six entries.
    ASSERT_EQ(CFDictionaryGetCount(dict), 6);
    std::vector<const void*> gotKeys(6), gotValues(6);
    CFDictionaryGetKeysAndValues(dict, gotKeys.data(), gotValues.data());
    std::vector<std::string> applied;
    // The callback is a plain function pointer, so the lambda captures nothing and receives the
    // vector through the context argument.
    CFDictionaryApplyFunction(
        dict,
        [](const void* key, const void*, void* context)
        {
            static_cast<std::vector<std::string>*>(context)->push_back(
                CFStringGetCStringPtr(static_cast<CFStringRef>(key), kCFStringEncodingUTF8));
        },
        &applied);
    // Both ways of enumerating must put the i-th inserted key at position i, which also makes them
    // agree with each other.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ(CFStringGetCStringPtr(static_cast<CFStringRef>(gotKeys[i]), kCFStringEncodingUTF8),
                     keys[i]);
        EXPECT_EQ(gotKeys[i], gotValues[i]);
        EXPECT_EQ(applied[i], keys[i]);
    }
}

TEST(CFDictionary, NullCallbacksStorePlainPointersComparedByAddress)
{
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
    CFStringRef key = MakeString("k");
    CFStringRef sameText = MakeString("k");
    // Null callbacks never treat a value as a CF object, so the address of a local int can be
    // stored. It must stay valid while the dictionary is read.
    int payload = 42;
    CFDictionarySetValue(dict, key, &payload);
    EXPECT_EQ(CFGetRetainCount(key), 1) << "not retained";
    EXPECT_EQ(CFDictionaryGetValue(dict, key), &payload);
    EXPECT_EQ(CFDictionaryGetValue(dict, sameText), nullptr) << "compared by address";
    CFRelease(dict);
    EXPECT_EQ(CFGetRetainCount(key), 1) << "not released";
    CFRelease(key);
    CFRelease(sameText);
}

TEST(CFDictionary, CreateFromArraysRetainsWhatItHolds)
{
    CFStringRef value = MakeString("v");
    const void* keys[] = {CFSTR("a"), CFSTR("b")};
    const void* values[] = {value, value};
    // Each entry retains its value separately: the same string under two keys gives 1 + 2 = 3
    // references.
    CFDictionaryRef dict = CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks);
    EXPECT_EQ(CFDictionaryGetCount(dict), 2);
    EXPECT_EQ(CFGetRetainCount(value), 3);
    CFRelease(dict);
    EXPECT_EQ(CFGetRetainCount(value), 1);
    CFRelease(value);
}
} // namespace
