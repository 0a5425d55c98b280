// Binary property lists made for tests: chains of arrays, deep, shared or holding themselves.
#pragma once

#include <cstdint>
#include <string>

namespace quarnel_test
{
// `levels` arrays, each holding the next `refs` times (the same object each time), the last empty; with
// `selfContaining` one array that holds itself. Object references and offsets are four bytes. Two refs
// make a few hundred bytes that a reader copying shared objects expands to 2^levels objects.
inline std::string BinaryArrayChain(uint32_t levels, int refs = 1, bool selfContaining = false)
{
    auto be = [](uint64_t value, int bytes)
    {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    std::string data = "bplist00";
    std::string offsets;
    for (uint32_t i = 0; i < levels; ++i)
    {
        offsets += be(data.size(), 4);
        const bool holds = selfContaining || i + 1 < levels;
        data += static_cast<char>(0xA0 + (holds ? refs : 0));
        for (int r = 0; holds && r < refs; ++r)
            data += be(selfContaining ? i : i + 1, 4);
    }
    const std::size_t table = data.size();
    data += offsets;
    data.append(6, '\0');
    for (const std::string& field : {be(4, 1), be(4, 1), be(levels, 8), be(0, 8), be(table, 8)})
        data += field;
    return data;
}
} // namespace quarnel_test
