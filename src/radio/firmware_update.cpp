/*
 * Checks reader firmware files and sends them through the reader's firmware steps. ExamineFirmware
 * descrambles a copy of the file to check its device kind, header, body length and CRC, while
 * keeping the stored bytes. toSend later hands those bytes out unchanged from offset 4.
 * TransferFirmware pushes them in 128-byte blocks, commits each 2048-byte page and then calls
 * finish. UpdateFirmware runs the transfer through a FirmwareSteps and reads the reader's version
 * back to judge the outcome, and the message functions turn errors and outcomes into texts.
 */
#include "radio/firmware_update.h"

#include <fmt/format.h>

#include <cerrno>

#include "core/file_replacement.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "core/digest.h"
#include "radio/firmware_format.h"
#include "radio/frame.h"

namespace tv::radio {

// kNone gives an empty string; the return after the switch covers values outside the enumeration.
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

// The CRC (2 bytes), the length (4 bytes) and the body: bodyLength + 6 bytes from offset 4, kept
// inside the file by ExamineFirmware's length check. A file with any error gives an empty span.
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
    // An empty file, or one above 28672 bytes, is damaged before anything is descrambled.
    if (f.bytes.size() > kFirmwareMaxFileSize || f.bytes.empty()) {
        f.error = FirmwareFileError::kDamaged;
        return f;
    }
    std::vector<uint8_t> plain(f.bytes.size());
    std::transform(f.bytes.begin(), f.bytes.end(), plain.begin(), DescrambleFirmwareByte);
    // The kind is tested before the header size, so a short file of another kind is reported as
    // another device; plain[0] exists because the file is not empty.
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
    // The length is checked first, so the CRC is only computed over bytes that exist: a 1000-byte
    // file allows a body of at most 990.
    if (f.bodyLength > plain.size() - kFirmwareHeaderSize ||
        core::Crc16Xmodem(std::span<const uint8_t>(plain).subspan(
            kFirmwareHeaderSize, f.bodyLength)) != GetU16(plain, 4)) {
        f.error = FirmwareFileError::kDamaged;
    }
    return f;
}

FirmwareFile ReadFirmwareFile(const std::filesystem::path& file) {
    // Only a regular file is read: a named pipe would block the window's thread for ever.
    std::string read;
    const core::FileError error = core::ReadWholeFile(file, kFirmwareMaxFileSize, read);
    if (error) {
        FirmwareFile f;
        // An EFBIG error is taken as a damaged file, any other error as one that cannot be opened.
        f.error =
            error.error == EFBIG ? FirmwareFileError::kDamaged : FirmwareFileError::kCannotOpen;
        return f;
    }
    return ExamineFirmware(std::vector<uint8_t>(read.begin(), read.end()));
}

FirmwareSteps StepsOf(SensorCommands& commands, RadioLink& link, std::string port) {
    // The lambdas hold commands and link by reference, so both must outlive the returned steps;
    // port is moved into the last one.
    return {[&commands](uint16_t offset, std::span<const uint8_t> block) {
                return commands.firmwareWriteBlock(offset, block);
            },
            [&commands](uint8_t page) { return commands.firmwareCommitPage(page); },
            [&commands] { return commands.firmwareFinish(); },
            [&link, port = std::move(port)]() -> std::string {
                // Up to three attempts at the reader's info; an empty string means the reader
                // never answered.
                for (int attempt = 0; attempt < 3; ++attempt)
                    if (link.readReaderInfo(port)) return link.readerVersion();
                return {};
            }};
}

bool TransferFirmware(const FirmwareSteps& steps, std::span<const uint8_t> data,
                      const std::function<void(int percent)>& progress) {
    const size_t total = data.size();
    size_t sent = 0, inPage = 0;
    // Counted apart: the blocks that go again after a failed commit go through, and must not
    // make that commit's failures start again from nothing.
    int blockFailures = 0, commitFailures = 0;
    int shown = 0;
    std::array<uint8_t, kFirmwareBlockSize> block{};
    while (sent < total) {
        // The last block is filled up with 0xFF, as erased flash reads; the reader knows the
        // body's length from the image header.
        block.fill(0xFF);
        // The last block may be partial: with 3000 bytes the 24th block carries 56 bytes and 72 of
        // 0xFF.
        const size_t n = std::min(kFirmwareBlockSize, total - sent);
        std::copy_n(data.begin() + static_cast<ptrdiff_t>(sent), n, block.begin());
        // A failed write resends the same block at the same offset; more than kFirmwareMaxFailures
        // failures in a row abandon the transfer.
        if (!steps.writeBlock(static_cast<uint16_t>(inPage), block)) {
            if (++blockFailures > kFirmwareMaxFailures) return false;
            continue;
        }
        // A whole block is counted even for the padded last one, so sent may pass total; the
        // progress uses min(sent, total).
        sent += kFirmwareBlockSize;
        inPage += kFirmwareBlockSize;
        blockFailures = 0;
        if (inPage >= kFirmwarePageSize || sent >= total) {
            // The page of the last byte sent: with 3000 bytes the first commit comes at sent 2048,
            // page 0, and the second at sent 3072, page 1.
            const auto page = static_cast<uint8_t>((sent - 1) / kFirmwarePageSize);
            if (!steps.commitPage(page)) {
                if (++commitFailures > kFirmwareMaxFailures) return false;
                // The reader may have made the commit and lost only its answer: its page buffer
                // is then empty, and committing again would write an empty page. The page goes
                // again from its first block.
                sent -= inPage;
                inPage = 0;
                continue;
            }
            inPage = 0;
            commitFailures = 0;
        }
        const int percent = static_cast<int>(std::min(sent, total) * 100 / total);
        // shown never decreases, so a page resent after a failed commit does not move the progress
        // back.
        if (percent > shown) shown = percent;
        if (progress) progress(shown);
    }
    steps.finish();
    return true;
}

FirmwareResult UpdateFirmware(const FirmwareSteps& steps, const FirmwareFile& file,
                              const std::string& readerVersion,
                              const std::function<void(int percent)>& progress) {
    FirmwareResult r;
    // A failed transfer returns the result as default-constructed, without reading the version.
    if (!TransferFirmware(steps, file.toSend(), progress)) return r;
    r.version = steps.readVersion ? steps.readVersion() : std::string();
    // Judged by the version read after the transfer. None at all is kSilent. A version unchanged
    // from readerVersion is kSameVersion if it already equals the file's and kRefused otherwise,
    // and any change is kUpdated. Example: reader 2.3, file 2.4, read back 2.3 gives kRefused.
    if (r.version.empty())
        r.outcome = FirmwareOutcome::kSilent;
    else if (r.version == readerVersion)
        r.outcome = r.version == file.versionText() ? FirmwareOutcome::kSameVersion
                                                    : FirmwareOutcome::kRefused;
    else
        r.outcome = FirmwareOutcome::kUpdated;
    return r;
}

std::string FirmwareResultMessage(const FirmwareResult& result) {
    switch (result.outcome) {
        case FirmwareOutcome::kUpdated:
            return kFirmwareUpdatedText;
        case FirmwareOutcome::kTransferFailed:
            return kFirmwareUpdateErrorText;
        case FirmwareOutcome::kRefused:
            // Refused appends the version the reader reported; same version fills it into the
            // text's format placeholder.
            return std::string(kFirmwareRefusedText) + " " + result.version;
        case FirmwareOutcome::kSilent:
            return kFirmwareSilentText;
        case FirmwareOutcome::kSameVersion:
            return fmt::format(fmt::runtime(kFirmwareSameVersionText), result.version);
    }
    return kFirmwareUpdateErrorText;
}

std::string FirmwareResultText(const FirmwareResult& result) {
    // The version is no part of the catalogue's texts: each is translated before it is added.
    switch (result.outcome) {
        case FirmwareOutcome::kRefused:
            return core::Translate(kFirmwareRefusedText) + " " + result.version;
        case FirmwareOutcome::kSameVersion:
            return core::TranslateFormat(kFirmwareSameVersionText, result.version);
        default:
            // The other outcomes carry no version, so the whole message is translated as it
            // stands.
            return core::Translate(FirmwareResultMessage(result));
    }
}

}  // namespace tv::radio
