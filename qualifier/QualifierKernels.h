// The table of the 64 mask kernels, entry i having the switch set i.
#pragma once

#include <array>

#include "qualifier/QualifierSettings.h"

namespace HXFilter {

inline constexpr uint32_t kQualifierKernelCount = 64;

extern const std::array<QualifierKernel, kQualifierKernelCount> kQualifierKernels;

} // namespace HXFilter
