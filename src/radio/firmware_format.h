#pragma once
// Reader firmware files (*.bin) are stored scrambled. Both the program, which examines a file
// before sending it, and the reader, which receives the scrambled bytes and restores them itself,
// apply the same byte-wise transformation, so its constant lives here once.
//
// Descrambled layout: 0 device kind, 1 unused, 2 minor version, 3 major version, 4-5 CRC-16/XMODEM
// of the body, 6-9 body length (u32), 10.. body. The program sends the file's bytes from offset 4
// on, as stored, in 128-byte blocks committed page by page.
#include <cstddef>
#include <cstdint>

namespace tv::radio {

inline constexpr uint8_t kFirmwareScrambleConstant = 0x5B;
inline constexpr size_t kFirmwareMaxFileSize = 28672;
inline constexpr size_t kFirmwarePageSize = 2048;
inline constexpr size_t kFirmwareBlockSize = 128;
inline constexpr size_t kFirmwareHeaderSize = 10;  // kind, unused, minor, major, CRC, length
inline constexpr size_t kFirmwareSentFrom = 4;     // CRC, length and body go to the reader

// Bitwise complement, then subtract the constant modulo 256.
inline constexpr uint8_t DescrambleFirmwareByte(uint8_t b) {
    return static_cast<uint8_t>(static_cast<uint8_t>(~b) - kFirmwareScrambleConstant);
}
// The inverse: add the constant, then complement.
inline constexpr uint8_t ScrambleFirmwareByte(uint8_t b) {
    return static_cast<uint8_t>(~static_cast<uint8_t>(b + kFirmwareScrambleConstant));
}
static_assert(DescrambleFirmwareByte(ScrambleFirmwareByte(0x00)) == 0x00);
static_assert(DescrambleFirmwareByte(ScrambleFirmwareByte(0xA7)) == 0xA7);

}  // namespace tv::radio
