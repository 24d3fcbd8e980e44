#include "core/version.h"

#include <algorithm>

namespace tv::core {

std::string ProgramVersion() {
    std::string v = TANKVIEW_VERSION;
    for (auto parts = std::count(v.begin(), v.end(), '.') + 1; parts < 4; ++parts) v += ".0";
    return v;
}

}  // namespace tv::core
