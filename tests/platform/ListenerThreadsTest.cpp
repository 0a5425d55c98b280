// Listeners from several threads at once: notifications on two threads while a third creates, registers,
// removes and disposes of listeners. Run under the thread sanitizer by scripts/tsan.
#include <AudioToolbox/AudioToolbox.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> gHeard{0};

void Count(void*, void*, const AudioUnitParameter*, AudioUnitParameterValue)
{
    gHeard.fetch_add(1, std::memory_order_relaxed);
}

// No unit: the listeners read no value (0) and hear the notifications all the same.
constexpr AudioUnitParameter kParameter{nullptr, 3, kAudioUnitScope_Global, 0};

TEST(ListenerThreads, NotifyWhileListenersComeAndGo)
{
    AUParameterListenerRef steady = nullptr;
    ASSERT_EQ(AUListenerCreate(Count, nullptr, nullptr, nullptr, 0, &steady), noErr);
    ASSERT_EQ(AUListenerAddParameter(steady, nullptr, &kParameter), noErr);
    std::atomic<bool> done{false};
    std::vector<std::thread> notifiers;
    for (int t = 0; t < 2; ++t)
        notifiers.emplace_back(
            [&]
            {
                while (!done.load())
                    AUParameterListenerNotify(nullptr, nullptr, &kParameter);
            });
    // The notifiers are running before listeners start to come and go.
    while (gHeard.load() == 0)
        std::this_thread::yield();
    for (int i = 0; i < 500; ++i)
    {
        AUParameterListenerRef passing = nullptr;
        ASSERT_EQ(AUListenerCreate(Count, nullptr, nullptr, nullptr, 0, &passing), noErr);
        ASSERT_EQ(AUListenerAddParameter(passing, &i, &kParameter), noErr);
        if (i % 2 == 0)
        {
            ASSERT_EQ(AUListenerRemoveParameter(passing, &i, &kParameter), noErr);
        }
        ASSERT_EQ(AUListenerDispose(passing), noErr);
    }
    done = true;
    for (std::thread& t : notifiers)
        t.join();
    EXPECT_EQ(AUListenerDispose(steady), noErr);
}
} // namespace
