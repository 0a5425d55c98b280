/*
 * Keeps a process-wide map from class names to maker functions, guarded by one mutex. A
 * registration object adds its entry when constructed and takes it out when destroyed, and
 * creation by name looks the maker up and calls it. A name can be created only while the
 * registration that owns it is alive.
 */
#include <AudioUnit/AUCocoaUIView.h>

#include <map>
#include <mutex>

namespace
{
struct ClassRegistry
{
    std::mutex mutex;
    std::map<std::string, AUCocoaUIClassMaker> classes;
};

ClassRegistry& Registry()
{
    // Built on first use, so static registrations elsewhere can run in any order. It is complete
    // before the first registration's constructor ends, and is therefore destroyed after that
    // object.
    static ClassRegistry registry;
    return registry;
}
} // namespace

NSClassRegistration::NSClassRegistration(const char* className, AUCocoaUIClassMaker maker)
    : mName(className ? className : "")
{
    if (mName.empty() || !maker)
        return;
    ClassRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // emplace leaves an existing entry alone and reports false. The destructor relies on that flag
    // so that a duplicate does not erase the first owner's class.
    mRegistered = registry.classes.emplace(mName, maker).second;
}

NSClassRegistration::~NSClassRegistration()
{
    if (!mRegistered)
        return;
    ClassRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.classes.erase(mName);
}

bool NSClassIsRegistered(const char* className)
{
    if (!className)
        return false;
    ClassRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    return registry.classes.count(className) != 0;
}

std::unique_ptr<AUCocoaUIBase> NSCreateObjectOfClass(const char* className)
{
    if (!className)
        return nullptr;
    AUCocoaUIClassMaker maker = nullptr;
    {
        ClassRegistry& registry = Registry();
        std::lock_guard lock(registry.mutex);
        auto it = registry.classes.find(className);
        if (it == registry.classes.end())
            return nullptr;
        // Only the pointer is taken under the lock. The maker runs after it is released, so a
        // maker that uses the registry itself does not deadlock.
        maker = it->second;
    }
    return std::unique_ptr<AUCocoaUIBase>(maker());
}
