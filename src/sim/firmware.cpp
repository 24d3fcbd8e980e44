/*
 * Builds a firmware file that the reader should accept. The body is filled from a seeded stream,
 * and its first two bytes carry the version. The header gets the device kind, the version, and the
 * body's CRC and length. Then every byte, header included, is scrambled.
 */
#include "sim/firmware.h"

#include <algorithm>

#include "core/digest.h"
#include "radio/firmware_format.h"
#include "radio/frame.h"
#include "sim/generator.h"

namespace tv::sim {

std::vector<uint8_t> BuildFirmwareFile(uint8_t major, uint8_t minor, size_t bodySize, uint64_t seed,
                                       uint8_t deviceKind) {
    std::vector<uint8_t> plain(radio::kFirmwareHeaderSize + bodySize);
    Rng rng(seed);
    for (size_t i = radio::kFirmwareHeaderSize; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(rng.next());
    // A body shorter than two bytes gets only the version bytes that fit.
    if (bodySize >= 1) plain[radio::kFirmwareHeaderSize] = minor;
    if (bodySize >= 2) plain[radio::kFirmwareHeaderSize + 1] = major;
    plain[0] = deviceKind;
    plain[1] = 0;
    plain[2] = minor;
    plain[3] = major;
    const std::span<const uint8_t> body(plain.data() + radio::kFirmwareHeaderSize, bodySize);
    radio::PutU16(&plain[4], core::Crc16Xmodem(body));
    radio::PutU32(&plain[6], static_cast<uint32_t>(bodySize));
    std::transform(plain.begin(), plain.end(), plain.begin(), radio::ScrambleFirmwareByte);
    return plain;
}

}  // namespace tv::sim
