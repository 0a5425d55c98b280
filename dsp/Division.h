// The four divisions of the input, in the order of modeIn's values and value texts.
#pragma once

#include "ParamTable.h"

#include <array>
#include <cstdint>

enum class Division : int32_t
{
    CentreSide,    // C&S: centre and side
    LowHigh,       // L&H: low and high band
    AttackSustain, // A&S: attack and sustain
    LoudSoft,      // L&S: loud and soft
};

// Every division, in order.
inline constexpr std::array<Division, 4> kDivisions{Division::CentreSide, Division::LowHigh,
                                                    Division::AttackSustain, Division::LoudSoft};

// The division a working mode value selects: its low two bits.
constexpr Division divisionOf(int32_t mode)
{
    return static_cast<Division>(mode & 3);
}

// The modeIn value that selects d.
constexpr float modeValue(Division d)
{
    return static_cast<float>(d);
}

// The range of modeIn spans the divisions.
static_assert(ParamSpecTable[kModeIn].rangeMin == modeValue(kDivisions.front()));
static_assert(ParamSpecTable[kModeIn].rangeMax == modeValue(kDivisions.back()));
