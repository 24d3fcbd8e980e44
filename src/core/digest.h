#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tv::core {

// 32 lower-case hexadecimal digits of the MD5 of the bytes given.
std::string Md5Hex(std::string_view bytes);
// The same for a file's bytes, read in pieces; nullopt when the file cannot be read.
std::optional<std::string> Md5HexOfFile(const std::filesystem::path& file);
// The administrator password digest: MD5 of the password's Windows-1251 bytes.
std::string PasswordDigest(std::string_view passwordUtf8);

// CRC-16 of calibration files and reader firmware: polynomial 0x1021, initial 0, no reflection,
// no final complement ("123456789" → 0x31C3).
uint16_t Crc16Xmodem(std::span<const uint8_t> bytes, uint16_t crc = 0);
uint16_t Crc16Xmodem(std::string_view bytes);

}  // namespace tv::core
