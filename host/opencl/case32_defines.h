// The -D build options that hand the case32 tile constants in force to the
// kernels (each kernel file keeps an #ifndef default for every one of them).
// Main thread only, like the constants it reads.
#pragma once

#include <initializer_list>
#include <string>

namespace case32 {

enum class Define { kMR, kNR, kHashNR, kKR, kMacroM, kMacroN, kRank, kMilestones };

// " -DMR=8 -DNR=16 ..." for the given defines in the given order.
std::string defines(std::initializer_list<Define> which);

}  // namespace case32
