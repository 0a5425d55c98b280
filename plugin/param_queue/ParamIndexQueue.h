// Indices of changed parameters on their way to the render thread: a bounded ring of 32-bit slots for
// many producers and one consumer. No push or pop takes a lock, waits or allocates; one slot always stays
// free, so at most kSlots - 1 indices wait.
//
// A push first reserves room (a compare-and-swap on `claimed`, which never goes above the ring's room, so
// a full ring drops at once), then claims the slot at writeIndex (a compare-and-swap that moves it on),
// stores the index and marks the slot ready. The reservation guarantees that the claimed slot has been
// freed by its last pop. The pop takes the slot at readIndex only once it is marked ready; a slot claimed
// but not yet stored ends the drain, and its index is taken by the next one.
//
// A dropped push sets the parameter's bit in `dropped`; the consumer takes those bits after the ring and
// hands those parameters their current values, so no change is lost. Without a buffer (the memory could
// not be obtained) the ring has no room: every push drops and sets its bit.
//
// Every operation is sequentially consistent; the slots are accessed through atomic_ref, so a slot's
// stores and loads order like the rest.
#pragma once

#include "WDL_HeapBuf.h"

#include <array>
#include <atomic>
#include <cstdint>

struct ParamIndexQueue
{
    static constexpr int kSlots = 10;
    static constexpr int kBufferBytes = kSlots * static_cast<int>(sizeof(int32_t));

    WDL_HeapBuf buffer;                            // the slots, int32_t each; sized once by the plug-in
    std::atomic<uint64_t> writeIndex{0};           // slot of the next push
    std::atomic<uint64_t> readIndex{0};            // slot of the next pop
    std::atomic<uint32_t> claimed{0};              // slots reserved or waiting, not yet freed by a pop
    std::array<std::atomic<bool>, kSlots> ready{}; // the slot's index is stored and not yet popped
    std::atomic<uint64_t> dropped{0};              // bit k: a push of index k was dropped

    // Slots of the ring: those the buffer holds, at most kSlots; 0 without a buffer.
    uint64_t slotCount() const
    {
        if (buffer.Get() == nullptr)
            return 0;
        const uint64_t held = static_cast<uint64_t>(buffer.GetSize()) / sizeof(int32_t);
        return held < kSlots ? held : kSlots;
    }

    // False when the ring is full (or has no buffer): the index is dropped and its bit set.
    bool push(int32_t index)
    {
        const uint64_t slots = slotCount();
        uint32_t taken = claimed.load();
        do
        {
            if (taken + 1 >= slots)
            {
                markDropped(index);
                return false;
            }
        } while (!claimed.compare_exchange_weak(taken, taken + 1));

        uint64_t slot = writeIndex.load();
        while (!writeIndex.compare_exchange_weak(slot, (slot + 1) % slots))
        {
        }
        slotAt(slot).store(index);
        ready[slot].store(true);
        return true;
    }

    // False when no stored index waits at readIndex.
    bool pop(int32_t& index)
    {
        const uint64_t slot = readIndex.load();
        if (slot == writeIndex.load() || !ready[slot].load())
            return false;
        index = slotAt(slot).load();
        ready[slot].store(false);
        readIndex.store((slot + 1) % slotCount());
        claimed.fetch_sub(1);
        return true;
    }

    // The bits of the dropped indices since the last call, cleared.
    uint64_t takeDropped() { return dropped.exchange(0); }

private:
    std::atomic_ref<int32_t> slotAt(uint64_t slot) const
    {
        return std::atomic_ref<int32_t>(static_cast<int32_t*>(buffer.Get())[slot]);
    }

    void markDropped(int32_t index)
    {
        if (index >= 0 && index < 64)
            dropped.fetch_or(uint64_t{1} << index);
    }
};
