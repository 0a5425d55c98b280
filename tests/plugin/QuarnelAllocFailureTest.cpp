// Construction under injected allocation failures: every failing allocation must leave nothing behind.
// Replaces the global operator new of this test program only.
#include "Quarnel.h"

#include <AudioToolbox/AudioComponent.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

extern "C" AudioComponentPlugInInterface* Quarnel_Factory(const AudioComponentDescription*);

namespace
{
long gLive = 0;    // allocations not yet released
long gCount = 0;   // allocations since the counter was armed
long gFailAt = -1; // allocation number that throws; -1: none
bool gArmed = false;

void Arm(long failAt)
{
    gCount = 0;
    gFailAt = failAt;
    gArmed = true;
}

void Disarm()
{
    gArmed = false;
}
} // namespace

void* operator new(std::size_t size)
{
    if (gArmed && gCount++ == gFailAt)
        throw std::bad_alloc();
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    ++gLive;
    return p;
}

// The replacement pair above and below uses malloc and free; GCC does not see that they belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    --gLive;
    std::free(p);
}
#pragma GCC diagnostic pop

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace
{
TEST(QuarnelAllocFailure, EveryFailingAllocationReleasesWhatWasMade)
{
    const iplug::InstanceInfo info{WDL_String("Quarnel_View")};

    // A full construction and destruction, to count the allocations and see them all released.
    const long liveBefore = gLive;
    Arm(-1);
    Quarnel* plug = new Quarnel(info);
    Disarm();
    const long allocations = gCount;
    delete plug;
    ASSERT_EQ(gLive, liveBefore);
    ASSERT_GT(allocations, 20); // the parameter set-up alone allocates per parameter

    for (long failAt = 0; failAt < allocations; ++failAt)
    {
        const long live = gLive;
        bool threw = false;
        Arm(failAt);
        try
        {
            plug = new Quarnel(info);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        Disarm();
        ASSERT_TRUE(threw) << "allocation " << failAt;
        EXPECT_EQ(gLive, live) << "allocation " << failAt;
    }
}
// The factory road: an open whose construction fails answers an error status instead of letting the
// exception reach the host, and the close that follows releases the block without ending an object.
TEST(QuarnelAllocFailure, AFailedFactoryOpenReportsAndTheCloseReleasesEverything)
{
    const long liveBefore = gLive;
    AudioComponentPlugInInterface* block = Quarnel_Factory(nullptr);
    ASSERT_NE(block, nullptr);
    Arm(-1);
    ASSERT_EQ(block->Open(block, nullptr), noErr);
    Disarm();
    const long allocations = gCount;
    EXPECT_EQ(block->Close(block), noErr);
    ASSERT_EQ(gLive, liveBefore);

    for (long failAt = 0; failAt < allocations; ++failAt)
    {
        block = Quarnel_Factory(nullptr);
        ASSERT_NE(block, nullptr);
        Arm(failAt);
        const OSStatus status = block->Open(block, nullptr);
        Disarm();
        EXPECT_EQ(status, kAudioUnitErr_FailedInitialization) << "allocation " << failAt;
        EXPECT_EQ(block->Close(block), noErr);
        EXPECT_EQ(gLive, liveBefore) << "allocation " << failAt;
    }
}
} // namespace
