#pragma once
// The reader's firmware update: a firmware file examined (size, device kind, CRC of its body)
// before anything is sent, then sent in 128-byte blocks, each page of 2048 bytes committed when
// full and the last one at the end, every step retried until six failures in a row abort the
// transfer. Only a transfer that went through ends with the finish request, so a reader that stops
// answering half-way keeps the firmware it had.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "radio/commands.h"

namespace tv::radio {

inline constexpr const char* kFirmwareOpenErrorText = "Ошибка открытия файла прошивки";
inline constexpr const char* kFirmwareDamagedText = "Файл прошивки поврежден";
inline constexpr const char* kFirmwareOtherDeviceText = "Файл прошивки не для этого устройства";
inline constexpr const char* kFirmwareUpdateErrorText = "Ошибка обновления прошивки";
inline constexpr const char* kFirmwareUpdatedText = "Обновление прошивки выполнено успешно";
// Failures in a row after which the transfer gives up.
inline constexpr int kFirmwareMaxFailures = 5;

enum class FirmwareFileError { kNone, kCannotOpen, kDamaged, kOtherDevice };
// The message of a file error; empty for kNone.
std::string FirmwareFileMessage(FirmwareFileError e);

struct FirmwareFile {
    FirmwareFileError error = FirmwareFileError::kNone;
    std::vector<uint8_t> bytes;  // as stored (scrambled)
    uint8_t major = 0, minor = 0;
    uint32_t bodyLength = 0;
    // What the reader receives: the stored bytes from the CRC on, body length + 6 of them.
    std::span<const uint8_t> toSend() const;
    // "major.minor"
    std::string versionText() const;
};

// The checks in their order: size, device kind, the CRC of the body. A file shorter than its
// header says is damaged.
FirmwareFile ExamineFirmware(std::vector<uint8_t> bytes);
FirmwareFile ReadFirmwareFile(const std::filesystem::path& file);

// The reader's three firmware requests; SensorCommands gives them, tests may script them.
struct FirmwareSteps {
    std::function<bool(uint16_t pageOffset, std::span<const uint8_t> block)> writeBlock;
    std::function<bool(uint8_t page)> commitPage;
    std::function<bool()> finish;
};
FirmwareSteps StepsOf(SensorCommands& commands);

// Sends `data` (FirmwareFile::toSend); `progress` gets the percentage after every step. True when
// every block and page went through (the finish request is then sent, its answer not examined).
bool TransferFirmware(const FirmwareSteps& steps, std::span<const uint8_t> data,
                      const std::function<void(int percent)>& progress = {});

}  // namespace tv::radio
