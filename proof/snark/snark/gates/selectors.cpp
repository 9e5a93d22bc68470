#include "proof/snark/snark/gates/selectors.h"

namespace snark::gates {

std::string to_string(const SelectorsInfo& info) {
  std::string text = "SelectorsInfo { selector_indices: [";
  for (size_t i = 0; i < info.selector_indices.size(); ++i) {
    text += (i ? ", " : "") + std::to_string(info.selector_indices[i]);
  }
  text += "], groups: [";
  for (size_t i = 0; i < info.groups.size(); ++i) text += (i ? ", " : "") + ::snark::util::to_string(info.groups[i]);
  return text + "] }";
}

}  // namespace snark::gates
