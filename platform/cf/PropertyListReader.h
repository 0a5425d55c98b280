// Property-list bytes parsed with libplist within limits that every reader in the process keeps: libplist
// parses and frees recursively, so a size cap and a nesting cap keep its stack and memory bounded.
#pragma once

#include <plist/plist.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarnel::cf
{
inline constexpr std::size_t kMaxPropertyListBytes = std::size_t{1} << 20;
// Levels of arrays and dictionaries (sets in binary lists), the outermost counting as one.
inline constexpr int kMaxPropertyListNesting = 64;
// Objects of a binary list once libplist has copied each shared object for every reference to it: one per
// byte of the size limit, which no list without shared objects can exceed.
inline constexpr uint64_t kMaxPropertyListObjects = kMaxPropertyListBytes;

enum class PlistProblem
{
    kNone,
    kTooLarge,       // more than kMaxPropertyListBytes
    kTooDeep,        // nested deeper than kMaxPropertyListNesting
    kTooManyObjects, // a binary list whose shared objects expand beyond kMaxPropertyListObjects
    kMalformed,      // neither XML nor binary property-list bytes, or bytes libplist could not parse
};

// The tree of XML or binary ("bplist00") property-list bytes, which the caller frees with plist_free; null
// with the problem otherwise. The nesting is measured before libplist sees the bytes.
plist_t ReadPlistBytes(std::string_view bytes, PlistProblem& problem);
} // namespace quarnel::cf
