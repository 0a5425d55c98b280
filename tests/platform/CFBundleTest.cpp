// File URLs and the bundle registry.
#include <CoreFoundation/CoreFoundation.h>
#include <QuarnelPlatform/CFBundleRegistry.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// Gives a URL's path as a string for comparison. On failure it returns a marker that matches no
// expected path, so the unfilled buffer is not read.
std::string PathOf(CFURLRef url)
{
    char buffer[1024];
    if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer))
        return "<none>";
    return buffer;
}

TEST(CFURL, FileSystemPathsRoundTrip)
{
    CFURLRef url =
        CFURLCreateWithFileSystemPath(nullptr, CFSTR("/opt/Quarnel.component/"), kCFURLPOSIXPathStyle, true);
    // The trailing slash is dropped from the path, yet the URL still knows it names a directory.
    EXPECT_EQ(PathOf(url), "/opt/Quarnel.component");
    EXPECT_TRUE(CFURLHasDirectoryPath(url));
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    EXPECT_STREQ(CFStringGetCStringPtr(path, kCFStringEncodingUTF8), "/opt/Quarnel.component");

    // The path has 22 characters and needs 23 bytes with its terminator, so 8 must give false, not
    // a cut path.
    UInt8 small[8];
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url, true, small, sizeof small));
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, CFSTR("C:\\x"), kCFURLWindowsPathStyle, false), nullptr);
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, CFSTR(""), kCFURLPOSIXPathStyle, false), nullptr);

    const char root[] = "/";
    // The length 1 leaves out the terminator. Here the slash is the whole path, so it must survive
    // the trimming that trailing slashes otherwise get.
    CFURLRef rootURL =
        CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(root), 1, true);
    EXPECT_EQ(PathOf(rootURL), "/");
    for (CFTypeRef object : {CFTypeRef(url), CFTypeRef(path), CFTypeRef(rootURL)})
        CFRelease(object);
}

TEST(CFBundle, RegisteredBundleIsFoundByIdentifierWithItsFolders)
{
    // The bundle is not released by the test, and the identifier is used by no other test here, so
    // lookups cannot meet another test's entry.
    CFBundleRef bundle = QuarnelCFBundleRegister("com.quarnel.tests.registry", "/opt/R.component",
                                                 "/opt/R.component/Contents/Resources");
    ASSERT_NE(bundle, nullptr);
    CFStringRef id = CFStringCreateWithCString(nullptr, "com.quarnel.tests.registry", kCFStringEncodingUTF8);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(id), bundle);
    EXPECT_TRUE(CFEqual(CFBundleGetIdentifier(bundle), id));
    CFRelease(id);

    CFURLRef url = CFBundleCopyBundleURL(bundle);
    CFURLRef resources = CFBundleCopyResourcesDirectoryURL(bundle);
    EXPECT_EQ(PathOf(url), "/opt/R.component");
    EXPECT_EQ(PathOf(resources), "/opt/R.component/Contents/Resources");
    // A count of 1 means the caller is the sole owner, which is why both URLs are released below.
    EXPECT_EQ(CFGetRetainCount(url), 1) << "Copy hands over a reference";
    CFRelease(url);
    CFRelease(resources);
}

TEST(CFBundle, RegisteringAgainKeepsTheFirstBundle)
{
    // The same identifier and path give the same bundle back. Another path gives a separate
    // bundle, but lookup by identifier still answers with the one registered first.
    CFBundleRef first = QuarnelCFBundleRegister("com.quarnel.tests.twice", "/opt/A.component", "/opt/A/Res");
    EXPECT_EQ(QuarnelCFBundleRegister("com.quarnel.tests.twice", "/opt/A.component", "/opt/A/Res"), first);
    CFBundleRef other = QuarnelCFBundleRegister("com.quarnel.tests.twice", "/opt/B.component", "/opt/B/Res");
    EXPECT_NE(other, first);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.quarnel.tests.twice")), first);
    EXPECT_EQ(QuarnelCFBundleRegister("x", nullptr, "/r"), nullptr);
}

TEST(CFBundle, UnknownIdentifiersAndBundlesWithoutOneFindNothing)
{
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.quarnel.tests.unknown")), nullptr);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(nullptr), nullptr);
    // An identifier is optional, unlike the bundle path, whose absence makes registration return
    // null in the test above.
    CFBundleRef anonymous = QuarnelCFBundleRegister(nullptr, "/opt/Anon.component", "/opt/Anon/Res");
    EXPECT_EQ(CFBundleGetIdentifier(anonymous), nullptr);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("")), nullptr);
}

TEST(CFBundle, MainBundleIsTheProgramsFolderWithoutIdentifier)
{
    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(CFBundleGetMainBundle(), main);
    EXPECT_EQ(CFBundleGetIdentifier(main), nullptr);
    CFURLRef url = CFBundleCopyBundleURL(main);
    // The link /proc/self/exe leads to the running executable, so its parent is the folder
    // expected as the main bundle. This ties the test to systems with that /proc entry.
    EXPECT_EQ(PathOf(url), std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
    CFRelease(url);
}
} // namespace
