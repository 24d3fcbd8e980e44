#pragma once
#include <string>

namespace tv::core {

// The program version: four decimal numbers joined by full stops (major, minor, release, build),
// from the version of the build, missing numbers given as 0: "0.1.0.0".
std::string ProgramVersion();

}  // namespace tv::core
