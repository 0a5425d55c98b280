// Rendering and the setters never touch the heap: the global operator new of this test program
// counts every allocation while a window is open.
#include "ProcessorHarness.h"
#include "VariedProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

// Both atomics are constant-initialised, so operator new can use them even while other globals are
// still being constructed.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
    {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would look like exhausted memory, so an empty request takes
    // one byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
    {
        throw std::bad_alloc();
    }
    return p;
}

// Resets the count, then counts until the end of its scope. Windows share the two globals and must
// not overlap: an inner one would zero the count and stop the outer. Copying is barred because a
// copy's destructor would end the counting early.
class AllocationWindow
{
public:
    AllocationWindow()
    {
        allocations = 0;
        counting = true;
    }
    ~AllocationWindow() { counting = false; }
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;
    long count() const { return allocations.load(); }
};

} // namespace

// Takes effect for the whole test program. The memory comes from malloc, so the delete forms below
// must give it back with free.
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(RealTimeSafety, TheCounterSeesAnAllocation)
{
    // Shows that the replaced operators are in use; without that, a count of 0 in the next test
    // would mean nothing.
    AllocationWindow window;
    auto* p = new int(3);
    delete p;
    EXPECT_EQ(window.count(), 1);
}

TEST(RealTimeSafety, RendersAndSettersAllocateNothing)
{
    for (const double fs : {44100.0, 96000.0})
    {
        auto p = makeProcessor(fs);
        const ParamBindingList bindings = p->createParameterList();
        const std::vector<StereoFrame> input = varied::signal(fs, 1.0, 3);
        // Opened last in the setup, because building the processor and the input vector allocates.
        AllocationWindow window;
        size_t done = 0;
        int block = 0;
        // Leaves room for the largest block, as n can reach 1024.
        while (done + 1024 <= input.size())
        {
            const double t = static_cast<double>(done) / fs;
            varied::applyParameters(*p, t);
            for (int k = 0; k < kParamCount; ++k)
            {
                bindings[static_cast<size_t>(k)].setter(ParamSpecTable[static_cast<size_t>(k)].defaultValue +
                                                        static_cast<float>(block % 3));
            }
            // The sizes run 1, 398, 795, 168 and so on, within 1 to 1024.
            const int32_t n = 1 + (block * 397) % 1024;
            for (int32_t i = 0; i < n; ++i)
            {
                p->inputFrames[static_cast<size_t>(i)] = input[done + static_cast<size_t>(i)];
            }
            p->renderFrames(n);
            done += static_cast<size_t>(n);
            ++block;
        }
        EXPECT_EQ(window.count(), 0) << fs;
    }
}
