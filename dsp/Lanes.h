// Two-lane double vector used to compute the left and right lanes of a StereoFrame together.
// Element-wise IEEE arithmetic: each lane rounds exactly as the scalar expression would.
#pragma once

#include "StereoFrame.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using Lanes = double __attribute__((vector_size(16)));
using LaneMask = int64_t __attribute__((vector_size(16)));

static_assert(sizeof(StereoFrame) == sizeof(Lanes));

// Whole 16-byte moves, so that a stored state is forwarded to the next frame's load.
inline Lanes load(const StereoFrame& f)
{
    Lanes v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}
inline void store(StereoFrame& f, Lanes v)
{
    std::memcpy(&f, &v, sizeof v);
}
// Alike to the bit (a NaN matches the same NaN, 0.0 does not match -0.0).
inline bool sameBits(double a, double b)
{
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The bits in which two values differ, lane by lane; the bitsApart of a node's state ORs those of
// its fields, so that a whole state is compared without a branch per field.
inline LaneMask bitsApart(const StereoFrame& a, const StereoFrame& b)
{
    LaneMask x;
    LaneMask y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x ^ y;
}
inline LaneMask bitsApart(int32_t a, int32_t b)
{
    return LaneMask{a ^ b, 0};
}
inline bool noBits(LaneMask m)
{
    return (m[0] | m[1]) == 0;
}

inline bool sameBits(const StereoFrame& a, const StereoFrame& b)
{
    return noBits(bitsApart(a, b));
}
inline Lanes splat(double v)
{
    return Lanes{v, v};
}

// Lane-wise choice: a where the mask is set, b elsewhere.
inline Lanes select(LaneMask m, Lanes a, Lanes b)
{
    return m ? a : b;
}
inline bool anyLane(LaneMask m)
{
#if defined(__SSE2__)
    return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) != 0;
#else
    return (m[0] | m[1]) != 0;
#endif
}

inline bool allLanes(LaneMask m)
{
#if defined(__SSE2__)
    return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) == 3;
#else
    return m[0] != 0 && m[1] != 0;
#endif
}

// Magnitude for comparisons only (the sign of a zero does not matter there).
inline Lanes magnitude(Lanes v)
{
    const LaneMask signBit = {INT64_MIN, INT64_MIN};
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & ~signBit);
}

// v negated where v < 0, else v (keeps -0.0 as -0.0).
inline Lanes negateBelowZero(Lanes v)
{
    return select(v < 0.0, -v, v);
}

inline Lanes sqrtLanes(Lanes v)
{
#if defined(__SSE2__)
    return _mm_sqrt_pd(v);
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}
