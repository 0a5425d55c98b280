// Reference counting, ownership, type IDs, equality and hashing across CoreFoundation types.
#include <CoreFoundation/CoreFoundation.h>
#include <QuarnelPlatform/CFOwned.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <utility>
#include <vector>

// C linkage keeps these names unmangled, so they can be resolved against functions compiled as C.
extern "C" int QuarnelHeadersCompileAsC(void);
extern "C" CFStringRef QuarnelFileScopeCFSTR(void);
extern "C" CFStringRef QuarnelFunctionScopeCFSTR(void);

namespace
{
// Follows the Create rule: the caller owns one reference and must release it.
CFStringRef MakeString(const char* text)
{
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

TEST(CFObject, HeadersCompileAsC)
{
    EXPECT_EQ(QuarnelHeadersCompileAsC(), 104);
}

TEST(CFObject, CreateGivesOneReferenceAndRetainReleaseCount)
{
    CFStringRef s = MakeString("abc");
    EXPECT_EQ(CFGetRetainCount(s), 1);
    EXPECT_EQ(CFRetain(s), s);
    EXPECT_EQ(CFGetRetainCount(s), 2);
    CFRelease(s);
    EXPECT_EQ(CFGetRetainCount(s), 1);
    // Gives up the last reference, so s must not be used after this.
    CFRelease(s);
    CFRelease(nullptr); // ignored
}

TEST(CFObject, ContainersRetainWhatTheyHoldAndReleaseItWhenFreed)
{
    CFStringRef value = MakeString("value");
    CFStringRef key = MakeString("key");
    // The callbacks make the containers retain and release. With null callbacks they would hold
    // bare pointers and the counts below would not move.
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    CFDictionarySetValue(dict, key, value);
    CFArrayAppendValue(array, value);
    // One reference is the test's own, one the dictionary's and one the array's. The key is held
    // by the test and the dictionary, which makes 2.
    EXPECT_EQ(CFGetRetainCount(value), 3);
    EXPECT_EQ(CFGetRetainCount(key), 2);

    // Get does not hand over a reference.
    EXPECT_EQ(CFDictionaryGetValue(dict, key), value);
    EXPECT_EQ(CFArrayGetValueAtIndex(array, 0), value);
    EXPECT_EQ(CFGetRetainCount(value), 3);

    CFRelease(dict);
    CFRelease(array);
    // Freeing the containers gives back their references, which leaves the test's own.
    EXPECT_EQ(CFGetRetainCount(value), 1);
    EXPECT_EQ(CFGetRetainCount(key), 1);
    CFRelease(value);
    CFRelease(key);
}

TEST(CFObject, CopyHandsTheCallerAReference)
{
    CFStringRef s = MakeString("copied");
    CFStringRef copy = CFStringCreateCopy(nullptr, s);
    // Released before the copy is read, so the copy must hold its own reference, whether it is a
    // new object or the same one retained.
    CFRelease(s);
    char text[16];
    ASSERT_TRUE(CFStringGetCString(copy, text, sizeof text, kCFStringEncodingUTF8));
    EXPECT_STREQ(text, "copied");
    CFRelease(copy);
}

TEST(CFObject, AnOwnerReleasesItsOneReferenceOnceWhereverItWasMoved)
{
    CFStringRef string = MakeString("owned");
    CFRetain(string); // the test's own reference, to watch the count
    {
        quarnel::CFOwned<CFStringRef> owner(string);
        // The owner takes over the existing reference without retaining: one for the test and one
        // for the owner make 2.
        EXPECT_EQ(CFGetRetainCount(string), 2);
        // A move passes the pointer on and empties the source. The count stays at 2 because no
        // reference is added or dropped.
        quarnel::CFOwned<CFStringRef> moved(std::move(owner));
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved.get(), string);
        quarnel::CFOwned<CFStringRef> assigned;
        assigned = std::move(moved);
        EXPECT_EQ(CFGetRetainCount(string), 2);
    }
    // Three owners were destroyed at the end of the scope, but just the last one still held the
    // string, so the count fell by one.
    EXPECT_EQ(CFGetRetainCount(string), 1);

    // This owner takes the test's remaining reference. release() empties it and gives the
    // reference back, so the test has to call CFRelease itself.
    quarnel::CFOwned<CFStringRef> handedOn(string);
    EXPECT_EQ(handedOn.release(), string);
    EXPECT_EQ(handedOn.get(), nullptr);
    EXPECT_EQ(CFGetRetainCount(string), 1) << "release hands the reference on without releasing it";
    CFRelease(string);
}

TEST(CFObject, ConstantStringsAreInternedAndSurviveRelease)
{
    CFStringRef a = CFSTR("interned constant");
    EXPECT_EQ(a, CFSTR("interned constant"));
    // Two releases without a retain would destroy an ordinary string with one reference; a
    // constant must ignore them.
    CFRelease(a);
    CFRelease(a);
    // Reading the length shows the string is still alive: 8 + 1 + 8 = 17 characters.
    EXPECT_EQ(CFStringGetLength(a), 17);
    CFStringRef created = MakeString("interned constant");
    EXPECT_NE(created, a) << "created strings are distinct objects";
    EXPECT_TRUE(CFEqual(created, a));
    CFRelease(created);
}

TEST(CFObject, ConstantStringsFromCAreTheSameConstantsAsFromCxx)
{
    CFStringRef fromC = QuarnelFileScopeCFSTR();
    CFStringRef fromCxx = CFSTR("file-scope key");
    EXPECT_EQ(CFGetTypeID(fromC), CFStringGetTypeID());
    // Compared by content in both directions, since the constant from C need not be the same
    // object as the one from C++.
    EXPECT_TRUE(CFEqual(fromC, fromCxx));
    EXPECT_TRUE(CFEqual(fromCxx, fromC));
    EXPECT_EQ(CFHash(fromC), CFHash(fromCxx));
    // One retain against two releases: the constant has to outlive the unbalanced one.
    EXPECT_EQ(CFRetain(fromC), fromC);
    CFRelease(fromC);
    CFRelease(fromC);
    EXPECT_EQ(CFGetRetainCount(fromC), CFGetRetainCount(fromCxx));
    EXPECT_STREQ(CFStringGetCStringPtr(fromC, kCFStringEncodingUTF8), "file-scope key");

    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    // The two keys are equal and hash alike, so the second call replaces the first value. One
    // entry remains, and looking it up with either key gives fromC.
    CFDictionarySetValue(dict, fromC, fromCxx);
    CFDictionarySetValue(dict, fromCxx, fromC);
    EXPECT_EQ(CFDictionaryGetCount(dict), 1);
    EXPECT_EQ(CFDictionaryGetValue(dict, fromC), fromC);
    CFRelease(dict);

    CFStringRef greeting = QuarnelFunctionScopeCFSTR();
    // Length counts UTF-16 units, not bytes: the text has 5 characters but takes 7 bytes in UTF-8.
    EXPECT_EQ(CFStringGetLength(greeting), 5);
    EXPECT_TRUE(CFEqual(greeting, CFSTR("Grüße")));
}

TEST(CFObject, EachTypeHasItsOwnTypeID)
{
    const double d = 1.5;
    const UInt8 bytes[] = {1, 2};
    // A plain C array does not retain, so it holds the references from the Create calls, and the
    // loop below releases each one.
    CFTypeRef objects[] = {MakeString("x"),
                           CFNumberCreate(nullptr, kCFNumberDoubleType, &d),
                           CFDataCreate(nullptr, bytes, 2),
                           CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks),
                           CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr),
                           CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp"), kCFURLPOSIXPathStyle, true)};
    const CFTypeID expected[] = {CFStringGetTypeID(), CFNumberGetTypeID(),     CFDataGetTypeID(),
                                 CFArrayGetTypeID(),  CFDictionaryGetTypeID(), CFURLGetTypeID()};
    std::set<CFTypeID> ids;
    for (std::size_t i = 0; i < std::size(objects); ++i)
    {
        EXPECT_EQ(CFGetTypeID(objects[i]), expected[i]) << i;
        // A set drops duplicates, so two types sharing an ID would make the final size smaller.
        ids.insert(expected[i]);
        CFRelease(objects[i]);
    }
    ids.insert(CFBundleGetTypeID());
    // Six types from the table and the bundle type make 7.
    EXPECT_EQ(ids.size(), 7u);
    // The main bundle comes from a Get function, so it is not released here.
    EXPECT_EQ(CFGetTypeID(CFBundleGetMainBundle()), CFBundleGetTypeID());
}

TEST(CFObject, EqualAndHashFollowContentAcrossNumberTypes)
{
    CFStringRef a = MakeString("Größe");
    CFStringRef b = MakeString("Größe");
    CFStringRef c = MakeString("Grosse");
    EXPECT_TRUE(CFEqual(a, b));
    EXPECT_EQ(CFHash(a), CFHash(b));
    EXPECT_FALSE(CFEqual(a, c));

    const SInt32 one = 1;
    const double oneDouble = 1.0;
    const double half = 0.5;
    CFNumberRef n1 = CFNumberCreate(nullptr, kCFNumberSInt32Type, &one);
    CFNumberRef n2 = CFNumberCreate(nullptr, kCFNumberFloat64Type, &oneDouble);
    CFNumberRef n3 = CFNumberCreate(nullptr, kCFNumberFloat64Type, &half);
    // The integer 1 and the double 1.0 are equal by value. Their hashes must then agree too, or a
    // dictionary could miss a key that compares equal.
    EXPECT_TRUE(CFEqual(n1, n2));
    EXPECT_EQ(CFHash(n1), CFHash(n2));
    EXPECT_FALSE(CFEqual(n1, n3));
    EXPECT_FALSE(CFEqual(n1, a)) << "different types never compare equal";
    EXPECT_FALSE(CFEqual(n1, nullptr));
    // The casts give the list a single element type, which the braced list needs for its type to
    // be deduced.
    for (CFTypeRef object :
         {CFTypeRef(a), CFTypeRef(b), CFTypeRef(c), CFTypeRef(n1), CFTypeRef(n2), CFTypeRef(n3)})
        CFRelease(object);
}

// Eight threads each do 20000 retain and release pairs, 160000 in all. If updates were not atomic,
// some could be lost, and the string would end with a wrong count or be freed early.
TEST(CFObject, ReferenceCountsAreThreadSafe)
{
    CFStringRef shared = MakeString("shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [shared]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    // Retain comes before release, and the test keeps its own reference, so the
                    // count stays above zero throughout.
                    CFRetain(shared);
                    CFRelease(shared);
                }
            });
    // All threads must be finished before the count is read, or it could include a reference still
    // held by one of them.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(CFGetRetainCount(shared), 1);
    CFRelease(shared);
}
} // namespace
