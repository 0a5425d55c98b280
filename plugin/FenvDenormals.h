// The floating-point environment a block runs in: the default environment with denormal results flushed
// to zero (FTZ) and denormal operands read as zero (DAZ). macOS names it FE_DFL_DISABLE_SSE_DENORMS_ENV;
// glibc has no such environment, so for x86-64 it is made here: the default x87 control word and an
// MXCSR with every exception masked, round to nearest, FTZ and DAZ.
#pragma once

#include <cfenv>

#ifndef FE_DFL_DISABLE_SSE_DENORMS_ENV
#if defined(__x86_64__) && defined(__GLIBC__)
namespace quarnel::fenv
{
inline constexpr unsigned int kMxcsrDefault = 0x1F80;          // exceptions masked, round to nearest
inline constexpr unsigned int kMxcsrFlushToZero = 0x8000;      // FTZ
inline constexpr unsigned int kMxcsrDenormalsAreZero = 0x0040; // DAZ

inline constexpr fenv_t kDisableDenormsEnv = []
{
    fenv_t env{};
    env.__control_word = 0x037F; // x87 default: exceptions masked, double extended, round to nearest
    env.__tags = 0xFFFF;         // x87 registers empty
    env.__mxcsr = kMxcsrDefault | kMxcsrFlushToZero | kMxcsrDenormalsAreZero;
    return env;
}();
} // namespace quarnel::fenv
#define FE_DFL_DISABLE_SSE_DENORMS_ENV (&quarnel::fenv::kDisableDenormsEnv)
#else
// No SSE unit to set: the default environment.
#define FE_DFL_DISABLE_SSE_DENORMS_ENV FE_DFL_ENV
#endif
#endif
