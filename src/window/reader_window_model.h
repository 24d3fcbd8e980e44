#pragma once
// The reader window without its controls: the connected reader's serial number and firmware
// version, a firmware file examined when chosen, and its transfer into the reader. While the
// window is open the reader scan rests, so the window has the link to itself; the transfer runs
// on the window's thread, which waits for each exchange.
#include <filesystem>
#include <functional>
#include <string>

#include "core/prompt.h"
#include "core/translation.h"
#include "radio/commands.h"
#include "radio/firmware_update.h"
#include "radio/link.h"
#include "radio/scan.h"

namespace tv::window {

inline constexpr const char* kReaderWindowCaption =
    core::TranslateLater("Информация о радиосчитывателе");
inline constexpr const char* kNotKnownText = core::TranslateLater("н/д");
inline constexpr const char* kFileVersionLabel = core::TranslateLater("Версия файла прошивки:");
inline constexpr const char* kFirmwareFilter = core::TranslateLater("Файлы прошивки (*.bin)");

class ReaderWindowModel {
  public:
    // `scan` may be null (tests that hold the link themselves).
    ReaderWindowModel(radio::RadioLink& link, radio::ReaderScan* scan, std::string port,
                      core::Prompt& prompt);
    // Closing: the scan goes on.
    ~ReaderWindowModel();
    ReaderWindowModel(const ReaderWindowModel&) = delete;
    ReaderWindowModel& operator=(const ReaderWindowModel&) = delete;

    std::string serialText() const { return serial_; }
    std::string versionText() const { return version_; }
    const std::string& filePath() const { return path_; }
    // "Версия файла прошивки: 3.1" once a chosen file passed its checks.
    const std::string& fileVersionText() const { return fileVersion_; }

    // "Обзор файлов": the file goes into the field and is examined; false after its message.
    bool chooseFile(const std::string& path);
    void setFilePath(const std::string& path) { path_ = path; }
    // "Обновить" waits for a file: chosen, or typed into the field.
    bool updateEnabled() const { return path_.find_first_not_of(' ') != std::string::npos; }
    // "Обновить": the file of the field examined and sent; `progress` gets 0..100, and finally
    // 100 when the reader took the file, 0 when it did not.
    // True when the reader took it: after the transfer it answers with another version (or the
    // file's own).
    bool pressUpdate(const std::function<void(int percent)>& progress);

  private:
    // The file of the field, or nullopt after its message.
    std::optional<radio::FirmwareFile> examine();
    void showReader();

    radio::RadioLink& link_;
    radio::ReaderScan* scan_;
    std::string port_;
    core::Prompt& prompt_;
    radio::SensorCommands commands_;
    std::string serial_ = core::Translate(kNotKnownText);
    std::string version_ = core::Translate(kNotKnownText);
    std::string path_;
    std::string fileVersion_ = core::Translate(kFileVersionLabel);
};

}  // namespace tv::window
