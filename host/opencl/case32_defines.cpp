#include "host/opencl/case32_defines.h"

#include "host/lx_target.h"
#include "host/opencl/case32_layout.h"

namespace case32 {

namespace {

std::string one_define(Define d) {
  switch (d) {
    case Define::kMR: return " -DMR=" + std::to_string(kMR);
    case Define::kNR: return " -DNR=" + std::to_string(kNR);
    case Define::kHashNR: return " -DHASH_NR=" + std::to_string(hash_tile_nr());
    case Define::kKR: return " -DKR=" + std::to_string(kKR);
    case Define::kMacroM: return " -DMACRO_M=" + std::to_string(kMacroM);
    case Define::kMacroN: return " -DMACRO_N=" + std::to_string(kMacroN);
    case Define::kRank: return " -DR_RANK=" + std::to_string(kNoiseRank);
    case Define::kMilestones: return " -DPP_MAX_MILESTONES=" + std::to_string(kNumMilestones);
  }
  return "";
}

}  // namespace

std::string defines(std::initializer_list<Define> which) {
  std::string out;
  for (Define d : which) out += one_define(d);
  return out;
}

}  // namespace case32
