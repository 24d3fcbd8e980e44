#include "window/reader_window_model.h"

#include "core/journal.h"

namespace tv::window {
namespace {

// A firmware update's result as the user reads it; the journal keeps FirmwareResultMessage's.
std::string ShownResult(const radio::FirmwareResult& r) {
    if (r.outcome == radio::FirmwareOutcome::kRefused)
        return core::Translate(radio::kFirmwareRefusedText) + " " + r.version;
    return core::Translate(radio::FirmwareResultMessage(r));
}

}  // namespace

ReaderWindowModel::ReaderWindowModel(radio::RadioLink& link, radio::ReaderScan* scan,
                                     std::string port, core::Prompt& prompt)
    : link_(link), scan_(scan), port_(std::move(port)), prompt_(prompt), commands_(link) {
    if (scan_) scan_->Pause();
    showReader();
}

ReaderWindowModel::~ReaderWindowModel() {
    if (scan_) scan_->Resume();
}

void ReaderWindowModel::showReader() {
    if (link_.ReaderVersion().empty()) return;  // no identity answer yet
    serial_ = std::to_string(link_.ReaderSerial());
    version_ = link_.ReaderVersion();
}

std::optional<radio::FirmwareFile> ReaderWindowModel::examine() {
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
    fileVersion_ = core::Translate(kFileVersionLabel);
    return examine().has_value();
}

bool ReaderWindowModel::pressUpdate(const std::function<void(int percent)>& progress) {
    const auto file = examine();
    if (!file) return false;
    if (!link_.IsOpen() && !link_.OpenReaderPort(port_)) {
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate(radio::kFirmwareUpdateErrorText));
        return false;
    }
    const std::string before = link_.ReaderVersion();
    const radio::FirmwareResult r =
        radio::UpdateFirmware(radio::StepsOf(commands_, link_, port_), *file, before, progress);
    if (progress) progress(0);
    // The version read back is what the reader has now, whatever came of the update.
    if (!r.version.empty()) showReader();
    const std::string message = radio::FirmwareResultMessage(r);
    if (r.outcome != radio::FirmwareOutcome::kUpdated) {
        core::AddJournalEntry(core::kJournalError, message);
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"), ShownResult(r));
        return false;
    }
    const std::string line = core::Translate(message) + ": " + file->versionText();
    core::AddJournalEntry(core::kJournalInfo, line);
    prompt_.message(core::PromptIcon::kInformation, core::Translate("Сообщение"), ShownResult(r));
    return true;
}

}  // namespace tv::window
