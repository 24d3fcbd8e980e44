#include "radio/firmware_update.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "core/digest.h"
#include "radio/firmware_format.h"
#include "radio/frame.h"

namespace tv::radio {

std::string FirmwareFileMessage(FirmwareFileError e) {
    switch (e) {
        case FirmwareFileError::kNone:
            return {};
        case FirmwareFileError::kCannotOpen:
            return kFirmwareOpenErrorText;
        case FirmwareFileError::kDamaged:
            return kFirmwareDamagedText;
        case FirmwareFileError::kOtherDevice:
            return kFirmwareOtherDeviceText;
    }
    return {};
}

std::span<const uint8_t> FirmwareFile::toSend() const {
    if (error != FirmwareFileError::kNone) return {};
    return std::span<const uint8_t>(bytes).subspan(kFirmwareSentFrom, size_t{bodyLength} + 6);
}

std::string FirmwareFile::versionText() const {
    return std::to_string(major) + "." + std::to_string(minor);
}

FirmwareFile ExamineFirmware(std::vector<uint8_t> bytes) {
    FirmwareFile f;
    f.bytes = std::move(bytes);
    if (f.bytes.size() > kFirmwareMaxFileSize || f.bytes.empty()) {
        f.error = FirmwareFileError::kDamaged;
        return f;
    }
    std::vector<uint8_t> plain(f.bytes.size());
    std::transform(f.bytes.begin(), f.bytes.end(), plain.begin(), DescrambleFirmwareByte);
    if (plain[0] != kReaderDeviceKind) {
        f.error = FirmwareFileError::kOtherDevice;
        return f;
    }
    if (plain.size() < kFirmwareHeaderSize) {
        f.error = FirmwareFileError::kDamaged;
        return f;
    }
    f.minor = plain[2];
    f.major = plain[3];
    f.bodyLength = GetU32(plain, 6);
    if (f.bodyLength > plain.size() - kFirmwareHeaderSize ||
        core::Crc16Xmodem(std::span<const uint8_t>(plain).subspan(
            kFirmwareHeaderSize, f.bodyLength)) != GetU16(plain, 4)) {
        f.error = FirmwareFileError::kDamaged;
    }
    return f;
}

FirmwareFile ReadFirmwareFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        FirmwareFile f;
        f.error = FirmwareFileError::kCannotOpen;
        return f;
    }
    // One byte more than a firmware file may hold is enough to know it is too long.
    std::vector<uint8_t> bytes(kFirmwareMaxFileSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return ExamineFirmware(std::move(bytes));
}

FirmwareSteps StepsOf(SensorCommands& commands) {
    return {[&commands](uint16_t offset, std::span<const uint8_t> block) {
                return commands.FirmwareWriteBlock(offset, block);
            },
            [&commands](uint8_t page) { return commands.FirmwareCommitPage(page); },
            [&commands] { return commands.FirmwareFinish(); }};
}

bool TransferFirmware(const FirmwareSteps& steps, std::span<const uint8_t> data,
                      const std::function<void(int percent)>& progress) {
    const size_t total = data.size();
    size_t sent = 0, inPage = 0;
    int failures = 0;
    std::array<uint8_t, kFirmwareBlockSize> block{};
    while (sent < total) {
        // The last block is filled up with 0xFF, as erased flash reads; the reader knows the
        // body's length from the image header.
        block.fill(0xFF);
        const size_t n = std::min(kFirmwareBlockSize, total - sent);
        std::copy_n(data.begin() + static_cast<ptrdiff_t>(sent), n, block.begin());
        if (!steps.writeBlock(static_cast<uint16_t>(inPage), block)) {
            if (++failures > kFirmwareMaxFailures) return false;
            continue;
        }
        sent += kFirmwareBlockSize;
        inPage += kFirmwareBlockSize;
        failures = 0;
        if (inPage >= kFirmwarePageSize || sent >= total) {
            const auto page = static_cast<uint8_t>((sent - 1) / kFirmwarePageSize);
            while (!steps.commitPage(page))
                if (++failures > kFirmwareMaxFailures) return false;
            inPage = 0;
            failures = 0;
        }
        if (progress) progress(static_cast<int>(std::min(sent, total) * 100 / total));
    }
    steps.finish();
    return true;
}

}  // namespace tv::radio
