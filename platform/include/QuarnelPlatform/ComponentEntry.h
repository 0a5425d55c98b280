/* Stand-in extension: the Component Manager road into a component bundle, for hosts and tests that call a
   bundle's `<Name>_Entry` function instead of its factory. */
#ifndef QUARNEL_COMPONENTENTRY_H
#define QUARNEL_COMPONENTENTRY_H

#include <AudioToolbox/AudioComponent.h>
#include <CoreServices/CoreServices.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef ComponentResult (*QuarnelComponentEntryProc)(ComponentParameters* params, void* storage);

    /* Loads the component's executable if needed and returns the named symbol, or null. */
    void* QuarnelAudioComponentGetSymbol(AudioComponent inComponent, const char* symbolName);

    /* Makes an instance served by the entry function entrySymbol: sends it the open selector (the instance is
       its only argument, storage null); the storage the component sets with SetComponentInstanceStorage comes
       with every later call. Every AudioUnit call then goes through the entry, and
       AudioComponentInstanceDispose sends the close selector. */
    OSStatus QuarnelAudioComponentInstanceNewWithEntry(AudioComponent inComponent, const char* entrySymbol,
                                                       AudioComponentInstance* outInstance);

#ifdef __cplusplus
}

#include <cstring>
#include <type_traits>

namespace quarnel
{
// Stores one argument in its long slot: integers and enumerations widened by value, pointers by address,
// floating-point values as their bits in the slot's first bytes (the rest zero).
template <typename T> long ComponentSlot(T value)
{
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return reinterpret_cast<long>(value);
    else if constexpr (std::is_floating_point_v<T>)
    {
        static_assert(sizeof(T) <= sizeof(long));
        long slot = 0;
        std::memcpy(&slot, &value, sizeof(T));
        return slot;
    }
    else
    {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>);
        return static_cast<long>(value);
    }
}

// Reads argument i of a call with n arguments from the slots of its parameter block (argument i stands in
// slot n - 1 - i): the inverse of ComponentSlot.
template <typename T> T ComponentArg(const long* slots, std::size_t n, std::size_t i)
{
    const long slot = slots[n - 1 - i];
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(slot);
    else if constexpr (std::is_floating_point_v<T>)
    {
        T value;
        std::memcpy(&value, &slot, sizeof value);
        return value;
    }
    else
        return static_cast<T>(slot);
}

// Builds the parameter block of one Component Manager call and sends it to entry.
template <typename... Args>
ComponentResult CallComponentEntry(QuarnelComponentEntryProc entry, void* storage, SInt16 what,
                                   ComponentInstance instance, Args... args)
{
    constexpr std::size_t count = sizeof...(Args);
    static_assert(count * sizeof(long) <= 255, "paramSize is one byte");
    struct Block
    {
        UInt8 flags;
        UInt8 paramSize;
        SInt16 what;
        UInt32 padding;
        long params[count + 1];
    } block{};
    static_assert(offsetof(Block, params) == offsetof(ComponentParameters, params));
    block.paramSize = static_cast<UInt8>(count * sizeof(long));
    block.what = what;
    const long slots[count + 1] = {ComponentSlot(args)..., 0};
    for (std::size_t i = 0; i < count; ++i)
        block.params[count - 1 - i] = slots[i];
    block.params[count] = reinterpret_cast<long>(instance);
    return entry(reinterpret_cast<ComponentParameters*>(&block), storage);
}
} // namespace quarnel
#endif

#endif
