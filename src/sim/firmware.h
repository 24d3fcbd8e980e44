#pragma once
// Firmware files as the reader's maker ships them, made up for the simulator: a scrambled header
// and body that the reader accepts, or not, exactly as it would a real one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tv::sim {

// A scrambled firmware file: device kind, version, CRC and length, then a body of `bodySize`
// bytes whose first two are the new version (minor, major), the rest drawn from `seed`.
std::vector<uint8_t> BuildFirmwareFile(uint8_t major, uint8_t minor, size_t bodySize, uint64_t seed,
                                       uint8_t deviceKind = 5);

}  // namespace tv::sim
