// Bundles: the registry of component bundles the host side has loaded, and the host program's own bundle.
#include "CFRuntime.h"
#include "CFURLInternal.h"

#include <QuarnelPlatform/CFBundleRegistry.h>

#include <filesystem>
#include <mutex>
#include <vector>

using quarnel::cf::Cast;

// Keeps one process-wide list of bundles, filled by QuarnelCFBundleRegister and searched by
// identifier, plus a separately held bundle for the running program, created on first request.
// Bundles are immortal, so CFRelease doesn't delete them and the pointers handed out stay valid
// without a retain. The registry's mutex guards the list and the main pointer; a bundle's own
// strings are const after construction, so the getters read them without locking.
struct __CFBundle : quarnel::cf::Object
{
    static constexpr CFTypeID kTypeID = quarnel::cf::kBundleTypeID;
    // An empty id is stored as a null identifier, which the lookup by identifier skips.
    __CFBundle(std::string id, std::string bundle, std::string resources)
        : Object(kTypeID), identifier(id.empty() ? nullptr : quarnel::cf::MakeString(std::move(id))),
          bundlePath(std::move(bundle)), resourcesPath(std::move(resources))
    {
        immortal = true;
    }
    ~__CFBundle() override
    {
        if (identifier != nullptr)
            CFRelease(identifier);
    }

    const CFStringRef identifier;
    const std::string bundlePath;
    const std::string resourcesPath;
};

namespace
{
struct Registry
{
    std::mutex mutex;
    std::vector<__CFBundle*> bundles;
    // Held apart from the list, so a search by identifier never returns it.
    __CFBundle* main = nullptr;
};

Registry& Bundles()
{
    // Never destroyed: bundle code may look itself up during static destruction.
    static Registry* registry = new Registry;
    return *registry;
}

std::string ExecutableFolder()
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing. For a link to /opt/app/bin/tool
    // the result is /opt/app/bin; if the link can't be read, the working directory is used.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error).string();
    return exe.parent_path().string();
}
} // namespace

extern "C"
{
    CFTypeID CFBundleGetTypeID(void)
    {
        return quarnel::cf::kBundleTypeID;
    }

    CFBundleRef QuarnelCFBundleRegister(const char* identifier, const char* bundlePath,
                                        const char* resourcesPath)
    {
        if (bundlePath == nullptr || resourcesPath == nullptr)
            return nullptr;
        Registry& registry = Bundles();
        std::lock_guard lock(registry.mutex);
        // The path is the key: registering a known path again returns the first bundle and ignores
        // the new identifier and resources path.
        for (__CFBundle* bundle : registry.bundles)
            if (bundle->bundlePath == bundlePath)
                return bundle;
        registry.bundles.push_back(
            new __CFBundle(identifier != nullptr ? identifier : "", bundlePath, resourcesPath));
        return registry.bundles.back();
    }

    CFBundleRef CFBundleGetMainBundle(void)
    {
        Registry& registry = Bundles();
        std::lock_guard lock(registry.mutex);
        if (registry.main == nullptr)
        {
            const std::string folder = ExecutableFolder();
            registry.main = new __CFBundle("", folder, folder);
        }
        return registry.main;
    }

    CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID)
    {
        if (Cast<__CFString>(bundleID) == nullptr)
            return nullptr;
        Registry& registry = Bundles();
        std::lock_guard lock(registry.mutex);
        // When two bundles share an identifier, the one registered first wins.
        for (__CFBundle* bundle : registry.bundles)
            if (bundle->identifier != nullptr && CFEqual(bundle->identifier, bundleID))
                return bundle;
        return nullptr;
    }

    CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
    {
        const __CFBundle* b = Cast<__CFBundle>(bundle);
        return b != nullptr ? b->identifier : nullptr;
    }

    // As the Copy in the name signals in CoreFoundation, the caller owns the URL and must release
    // it.
    CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
    {
        const __CFBundle* b = Cast<__CFBundle>(bundle);
        return b != nullptr ? quarnel::cf::MakeFileURL(b->bundlePath, true) : nullptr;
    }

    CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle)
    {
        const __CFBundle* b = Cast<__CFBundle>(bundle);
        return b != nullptr ? quarnel::cf::MakeFileURL(b->resourcesPath, true) : nullptr;
    }
}
