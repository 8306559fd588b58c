#pragma once

// Special values the tests build their cases from: not-a-number and infinity at each width,
// pi as a real_t, and the ends of the int ranges.

#include "core/math/math_defs.h"
#include "core/math/math_funcs.h"

#include <cstdint>
#include <limits>

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
inline constexpr double INF = std::numeric_limits<double>::infinity();

inline constexpr real_t NANR = std::numeric_limits<real_t>::quiet_NaN();
inline constexpr real_t INFR = std::numeric_limits<real_t>::infinity();
inline constexpr real_t PI_R = real_t(Math::PI);

inline constexpr int64_t INT64_LOWEST = std::numeric_limits<int64_t>::min();
inline constexpr int64_t INT64_HIGHEST = std::numeric_limits<int64_t>::max();
inline constexpr int32_t INT32_LOWEST = std::numeric_limits<int32_t>::min();
