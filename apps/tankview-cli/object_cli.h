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
