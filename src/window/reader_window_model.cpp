/*
 * Drives the reader window. The constructor pauses the scan and shows whatever identity the link
 * already holds, and the destructor resumes the scan. A chosen path is examined when it is chosen
 * and again when Update is pressed, so a file typed in or changed since is checked anew.
 * pressUpdate opens the port if needed, runs UpdateFirmware through the sensor commands, re-reads
 * the reader's identity, and writes the journal and a prompt according to the outcome.
 */
#include "window/reader_window_model.h"

#include "core/journal.h"

namespace tv::window {
ReaderWindowModel::ReaderWindowModel(radio::RadioLink& link, radio::ReaderScan* scan,
                                     std::string port, core::Prompt& prompt)
    : link_(link), scan_(scan), port_(std::move(port)), prompt_(prompt), commands_(link) {
    // Pausing here and resuming in the destructor ties the scan's rest to the model's lifetime.
    if (scan_) scan_->pause();
    showReader();
}

ReaderWindowModel::~ReaderWindowModel() {
    if (scan_) scan_->resume();
}

void ReaderWindowModel::showReader() {
    // Until the link has a version, the serial and version keep their not-known text.
    if (link_.readerVersion().empty()) return;  // no identity answer yet
    serial_ = std::to_string(link_.readerSerial());
    version_ = link_.readerVersion();
}

std::optional<radio::FirmwareFile> ReaderWindowModel::examine() {
    // Each file error shows its message and yields nullopt. Only a file that passes gets its
    // version appended to the label.
    radio::FirmwareFile f = radio::ReadFirmwareFile(path_);
    if (f.error != radio::FirmwareFileError::kNone) {
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate(radio::FirmwareFileMessage(f.error)));
        return std::nullopt;
    }
    fileVersion_ = core::Translate(kFileVersionLabel) + " " + f.versionText();
    return f;
}

bool ReaderWindowModel::chooseFile(const std::string& path) {
    path_ = path;
    // The label is reset first, so a rejected file leaves the bare label rather than the previous
    // file's version.
    fileVersion_ = core::Translate(kFileVersionLabel);
    return examine().has_value();
}

bool ReaderWindowModel::pressUpdate(const std::function<void(int percent)>& progress) {
    // The field may have been edited after choosing, so the file is examined again here.
    const auto file = examine();
    if (!file) return false;
    // The port is opened only when the link is closed. A failed open stops the update with the
    // generic update error.
    if (!link_.isOpen() && !link_.openReaderPort(port_)) {
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate(radio::kFirmwareUpdateErrorText));
        return false;
    }
    // The version from before the transfer is passed in so UpdateFirmware can compare it with the
    // one read back.
    const std::string before = link_.readerVersion();
    const radio::FirmwareResult r =
        radio::UpdateFirmware(radio::StepsOf(commands_, link_, port_), *file, before, progress);
    // A full bar beside "выполнено успешно"; an update that did not take leaves it empty.
    if (progress) progress(r.outcome == radio::FirmwareOutcome::kUpdated ? 100 : 0);
    // The version read back is what the reader has now, whatever came of the update.
    if (!r.version.empty()) showReader();
    // The journal is written in the language in use, as the message is shown.
    const std::string message = radio::FirmwareResultText(r);
    // The same version counts as not updated: a warning, and false.
    if (r.outcome == radio::FirmwareOutcome::kSameVersion) {
        core::AddJournalEntry(core::kJournalWarning, message);
        prompt_.message(core::PromptIcon::kWarning, core::Translate("Внимание"), message);
        return false;
    }
    if (r.outcome != radio::FirmwareOutcome::kUpdated) {
        core::AddJournalEntry(core::kJournalError, message);
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"), message);
        return false;
    }
    // Only the journal line carries the file's version. The prompt shows the result message alone.
    const std::string line = message + ": " + file->versionText();
    core::AddJournalEntry(core::kJournalInfo, line);
    prompt_.message(core::PromptIcon::kInformation, core::Translate("Сообщение"), message);
    return true;
}

}  // namespace tv::window
