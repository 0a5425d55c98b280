// The parameter index queue under several producer threads and one consumer; run under the thread
// sanitizer by scripts/tsan. Every index that a push kept is popped exactly once and in its producer's
// order, and a push drops only when the ring is full.
#include "ParamIndexQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
constexpr int kProducers = 4;

TEST(ParamIndexQueueStress, EveryKeptIndexIsPoppedOnceInItsProducersOrder)
{
    constexpr int32_t kPushes = 20000; // per producer; producer p pushes p * kPushes + i
    ParamIndexQueue queue;
    queue.buffer.Resize(ParamIndexQueue::kBufferBytes);

    std::vector<std::vector<char>> kept(kProducers, std::vector<char>(kPushes, 0));
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&, p]
            {
                for (int32_t i = 0; i < kPushes; ++i)
                {
                    kept[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)] =
                        queue.push(p * kPushes + i) ? 1 : 0;
                    if (i % 64 == 0)
                        std::this_thread::yield();
                }
                running.fetch_sub(1);
            });

    std::vector<int32_t> popped;
    for (;;)
    {
        const bool done = running.load() == 0;
        int32_t index = -1;
        bool any = false;
        while (queue.pop(index))
        {
            popped.push_back(index);
            any = true;
        }
        if (done && !any)
            break;
        if (popped.size() % 3 == 0)
            std::this_thread::yield(); // let the ring fill now and then
    }
    for (std::thread& t : producers)
        t.join();

    std::array<int32_t, kProducers> next{};
    std::vector<char> seen(static_cast<std::size_t>(kProducers * kPushes), 0);
    for (int32_t value : popped)
    {
        ASSERT_GE(value, 0);
        ASSERT_LT(value, kProducers * kPushes);
        const int p = value / kPushes;
        const int32_t i = value % kPushes;
        ASSERT_TRUE(kept[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)])
            << "a dropped push popped";
        ASSERT_FALSE(seen[static_cast<std::size_t>(value)]) << "popped twice: " << value;
        seen[static_cast<std::size_t>(value)] = 1;
        ASSERT_GE(i, next[static_cast<std::size_t>(p)]) << "out of its producer's order";
        next[static_cast<std::size_t>(p)] = i + 1;
    }
    std::size_t keptCount = 0;
    for (const std::vector<char>& flags : kept)
        keptCount += static_cast<std::size_t>(std::count(flags.begin(), flags.end(), 1));
    EXPECT_EQ(popped.size(), keptCount) << "a kept push was lost";
    EXPECT_EQ(queue.claimed.load(), 0u);
}

// Rounds in which the consumer waits: the ring holds `waiting` indices (8 each), then every producer
// pushes its own index at once. Exactly as many enter as there is room for, the others are dropped and
// flagged, and the ring then yields the waiting ones followed by each kept index once.
TEST(ParamIndexQueueStress, ConcurrentPushesFillExactlyTheRoomLeft)
{
    constexpr int kRounds = 3000;
    ParamIndexQueue queue;
    queue.buffer.Resize(ParamIndexQueue::kBufferBytes);

    std::barrier sync(kProducers + 1);
    std::array<bool, kProducers> kept{};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&, p]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    sync.arrive_and_wait();
                    kept[static_cast<std::size_t>(p)] = queue.push(p);
                    sync.arrive_and_wait();
                }
            });

    for (int round = 0; round < kRounds; ++round)
    {
        const int waiting = 5 + round % 5; // 5..9: room for 4, 3, 2, 1, 0
        for (int i = 0; i < waiting; ++i)
            ASSERT_TRUE(queue.push(8));
        sync.arrive_and_wait();
        sync.arrive_and_wait();

        int keptCount = 0;
        uint64_t droppedBits = 0;
        for (int p = 0; p < kProducers; ++p)
        {
            if (kept[static_cast<std::size_t>(p)])
                ++keptCount;
            else
                droppedBits |= uint64_t{1} << p;
        }
        ASSERT_EQ(keptCount, std::min(kProducers, 9 - waiting)) << "round " << round;
        ASSERT_EQ(queue.takeDropped(), droppedBits) << "round " << round;

        std::vector<int32_t> popped;
        int32_t index = -1;
        while (queue.pop(index))
            popped.push_back(index);
        ASSERT_EQ(popped.size(), static_cast<std::size_t>(waiting + keptCount)) << "round " << round;
        for (int i = 0; i < waiting; ++i)
            ASSERT_EQ(popped[static_cast<std::size_t>(i)], 8) << "round " << round;
        std::vector<int32_t> entered(popped.begin() + waiting, popped.end());
        std::sort(entered.begin(), entered.end());
        std::vector<int32_t> expected;
        for (int p = 0; p < kProducers; ++p)
            if (kept[static_cast<std::size_t>(p)])
                expected.push_back(p);
        ASSERT_EQ(entered, expected) << "round " << round;
    }
    for (std::thread& t : producers)
        t.join();
}
} // namespace
