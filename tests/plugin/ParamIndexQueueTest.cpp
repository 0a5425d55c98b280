// The parameter index queue on one thread: capacity, order, wrap-around, duplicates, the dropped bits,
// and a queue whose buffer could not be obtained.
#include "ParamIndexQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace
{
// Starts each test with an empty queue whose buffer has its full size; without the Resize there
// would be no slots and every push would drop.
class ParamIndexQueueTest : public ::testing::Test
{
protected:
    ParamIndexQueueTest() { queue.buffer.Resize(ParamIndexQueue::kBufferBytes); }

    std::vector<int32_t> PopAll()
    {
        std::vector<int32_t> popped;
        int32_t index = -1;
        while (queue.pop(index))
            popped.push_back(index);
        return popped;
    }

    ParamIndexQueue queue;
};

// Ten slots hold nine entries: equal read and write indices mean empty, so one slot has to stay
// free.
TEST_F(ParamIndexQueueTest, NineWaitAtMostAndTheTenthIsDropped)
{
    EXPECT_EQ(queue.slotCount(), 10u);
    for (int32_t k = 0; k < 9; ++k)
        EXPECT_TRUE(queue.push(k)) << k;
    // The dropped value 4 is also waiting in the ring, yet its bit is still set. The write index
    // stays at 9, so a failed push claims no slot.
    EXPECT_FALSE(queue.push(4));
    EXPECT_EQ(queue.writeIndex.load(), 9u);
    EXPECT_EQ(queue.readIndex.load(), 0u);

    EXPECT_EQ(PopAll(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(queue.takeDropped(), uint64_t{1} << 4);
    EXPECT_EQ(queue.takeDropped(), 0u) << "taking the bits clears them";
}

TEST_F(ParamIndexQueueTest, AnIndexAlreadyWaitingTakesASecondSlot)
{
    EXPECT_TRUE(queue.push(2));
    EXPECT_TRUE(queue.push(2));
    EXPECT_EQ(PopAll(), (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(queue.takeDropped(), 0u);
}

// The tenth pair uses slot 9, after which both indices step from 9 back to 0. The modulo keeps the
// values within 0 to 8, so the last push is 0 again.
TEST_F(ParamIndexQueueTest, TenPushPopPairsWrapBackToTheFirstSlot)
{
    for (int32_t k = 0; k < 10; ++k)
    {
        ASSERT_TRUE(queue.push(k % 9));
        int32_t index = -1;
        ASSERT_TRUE(queue.pop(index));
        EXPECT_EQ(index, k % 9);
        EXPECT_FALSE(queue.pop(index));
    }
    EXPECT_EQ(queue.writeIndex.load(), 0u);
    EXPECT_EQ(queue.readIndex.load(), 0u);
}

// Random pushes and pops against a plain model: a deque of at most nine and a set of dropped bits.
TEST_F(ParamIndexQueueTest, FollowsABoundedFifoModelAcrossManyWraps)
{
    // The fixed seed repeats the same sequence in each run, so a step number in a failure message
    // can be reproduced.
    std::mt19937 random(7);
    std::deque<int32_t> model;
    uint64_t modelDropped = 0;
    for (int step = 0; step < 5000; ++step)
    {
        // About three steps in five push, so the ring tends to run full and the drop branch is
        // exercised.
        if (random() % 5 < 3)
        {
            const auto k = static_cast<int32_t>(random() % 9);
            const bool room = model.size() < 9;
            ASSERT_EQ(queue.push(k), room) << "step " << step;
            if (room)
                model.push_back(k);
            else
                modelDropped |= uint64_t{1} << k;
        }
        else
        {
            int32_t index = -1;
            ASSERT_EQ(queue.pop(index), !model.empty()) << "step " << step;
            if (!model.empty())
            {
                ASSERT_EQ(index, model.front()) << "step " << step;
                model.pop_front();
            }
        }
        ASSERT_LT(queue.writeIndex.load(), 10u);
        ASSERT_LT(queue.readIndex.load(), 10u);
        // Taking the bits clears them in the queue, so the model's set must be cleared at the same
        // moment. Between checks the drops of up to 97 steps accumulate.
        if (step % 97 == 0)
        {
            ASSERT_EQ(queue.takeDropped(), modelDropped) << "step " << step;
            modelDropped = 0;
        }
    }
}

TEST(ParamIndexQueueWithoutBuffer, EveryPushDropsAndSetsItsBit)
{
    ParamIndexQueue queue; // the plug-in's resize failed: no slots
    EXPECT_EQ(queue.slotCount(), 0u);
    // Index 3 is dropped twice but leaves one bit, so the expected mask is 1 + 8 + 256 = 265.
    for (int32_t k : {0, 3, 8, 3})
        EXPECT_FALSE(queue.push(k));
    int32_t index = -1;
    EXPECT_FALSE(queue.pop(index));
    EXPECT_EQ(queue.takeDropped(), (uint64_t{1} << 0) | (uint64_t{1} << 3) | (uint64_t{1} << 8));
    EXPECT_EQ(queue.writeIndex.load(), 0u);
    EXPECT_EQ(queue.readIndex.load(), 0u);
}
} // namespace
