#pragma once
// tankview-cli info, init, objects and object add/edit/delete/show: the program folder, the
// start-up of the program and the object store, with messages and questions on the standard
// streams.
#include <cstdint>
#include <filesystem>

struct CliContext {
    std::filesystem::path home;        // the program folder
    std::filesystem::path executable;  // the running tankview-cli
    bool yes = false;                  // answer every question with Yes
};

// Exit codes: 0 done; 1 failed or refused (the message has been printed).
// info: the program folder and its settings; needs no folder set up before.
int RunInfo(const CliContext& cli);
int RunInit(const CliContext& cli);
int RunObjects(const CliContext& cli, bool json);
int RunObjectAdd(const CliContext& cli, const std::filesystem::path& document);
int RunObjectEdit(const CliContext& cli, uint32_t id, const std::filesystem::path& document);
int RunObjectDelete(const CliContext& cli, uint32_t id);
int RunObjectShow(const CliContext& cli, uint32_t id, bool json);
// A fuel sensor's calibration table from or into a calibration file (.tankviewtt).
int RunObjectCalibration(const CliContext& cli, uint32_t id, uint32_t serial,
                         const std::filesystem::path& importFile,
                         const std::filesystem::path& exportFile);
// An object's thresholds into or from a settings template (.aft).
int RunObjectTemplate(const CliContext& cli, uint32_t id, const std::filesystem::path& saveFile,
                      const std::filesystem::path& loadFile);
// Sets the administrator password: asked twice on the terminal, or one line of the standard input
// with `fromStdin`. Once one is set, the current password is asked (or read) first.
int RunPasswordSet(const CliContext& cli, bool fromStdin);
