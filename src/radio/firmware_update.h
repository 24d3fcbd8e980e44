#pragma once
// The reader's firmware update: a firmware file examined (size, device kind, CRC of its body)
// before anything is sent, then sent in 128-byte blocks, each page of 2048 bytes committed when
// full and the last one at the end, every step retried until six failures in a row abort the
// transfer. The reader empties its page buffer on a commit, so a commit without an answer is
// retried by sending the page's blocks again. Only a transfer that went through ends with the
// finish request, so a reader that stops answering half-way keeps the firmware it had; after it
// the reader's version is read back, and a reader that still has its old version refused the
// image.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/translation.h"
#include "radio/commands.h"
#include "radio/link.h"

namespace tv::radio {

// The messages below are Russian, as the journal keeps them; shown, they go through Translate.

inline constexpr const char* kFirmwareOpenErrorText =
    core::TranslateLater("Ошибка открытия файла прошивки");
inline constexpr const char* kFirmwareDamagedText = core::TranslateLater("Файл прошивки поврежден");
inline constexpr const char* kFirmwareOtherDeviceText =
    core::TranslateLater("Файл прошивки не для этого устройства");
inline constexpr const char* kFirmwareUpdateErrorText =
    core::TranslateLater("Ошибка обновления прошивки");
inline constexpr const char* kFirmwareUpdatedText =
    core::TranslateLater("Обновление прошивки выполнено успешно");
inline constexpr const char* kFirmwareRefusedText = core::TranslateLater(
    "Ошибка обновления прошивки: радиосчитыватель не принял файл прошивки, его версия осталась");
inline constexpr const char* kFirmwareSameVersionText = core::TranslateLater(
    "Радиосчитыватель сохранил версию прошивки {}: у файла прошивки та же версия, поэтому "
    "проверить, принял ли радиосчитыватель файл, невозможно");
inline constexpr const char* kFirmwareSilentText = core::TranslateLater(
    "Ошибка обновления прошивки: радиосчитыватель не ответил после обновления");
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

// The reader's three firmware requests and the question for its version; SensorCommands and the
// link give them, tests may script them.
struct FirmwareSteps {
    std::function<bool(uint16_t pageOffset, std::span<const uint8_t> block)> writeBlock;
    std::function<bool(uint8_t page)> commitPage;
    std::function<bool()> finish;
    // "major.minor", empty when the reader does not answer.
    std::function<std::string()> readVersion;
};
// The version is asked on `port` (a reader starting its new firmware may miss a question or two).
FirmwareSteps StepsOf(SensorCommands& commands, RadioLink& link, std::string port);

// Sends `data` (FirmwareFile::toSend); `progress` gets the percentage after every step, never
// going back. True when every block and page went through (the finish request is then sent, its
// answer not examined).
bool TransferFirmware(const FirmwareSteps& steps, std::span<const uint8_t> data,
                      const std::function<void(int percent)>& progress = {});

enum class FirmwareOutcome {
    kUpdated,
    kTransferFailed,  // six failures in a row: nothing was finished
    kRefused,         // the reader answered with the version it had before
    kSilent,          // the reader did not answer after the finish request
    // The file carries the version the reader had, and the reader answers with it: whether it
    // took the image or refused it cannot be told by the version, so it is no success.
    kSameVersion,
};
struct FirmwareResult {
    FirmwareOutcome outcome = FirmwareOutcome::kTransferFailed;
    std::string version;  // what the reader says after the update
};
// The transfer, then the reader's version read back. The version it had before (`readerVersion`)
// still there is a refusal, or kSameVersion when the file carries that very version.
FirmwareResult UpdateFirmware(const FirmwareSteps& steps, const FirmwareFile& file,
                              const std::string& readerVersion,
                              const std::function<void(int percent)>& progress = {});
// The user's words for it, Russian (the source texts of the catalogue).
std::string FirmwareResultMessage(const FirmwareResult& result);
// The same in the user's language, as the window, the command line and the journal say it.
std::string FirmwareResultText(const FirmwareResult& result);

}  // namespace tv::radio
