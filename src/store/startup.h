#pragma once
// The first half of a program run: the program folder's layout, one running copy per program
// folder, and the main database made ready (created, checked, repaired, or upgraded after a
// backup). Questions and messages go through the prompt, journal entries into the journal's queue.
#include <filesystem>
#include <string>

#include "core/datetime.h"
#include "core/journal.h"
#include "core/program_folder.h"
#include "core/prompt.h"

namespace tv::store {

struct StartupOptions {
    std::filesystem::path programFolder;
    // The running executable: a copy of it left with ".bak" by an update is deleted. Empty: none.
    std::filesystem::path executable;
};

enum class StartupResult {
    kReady,       // the main database is at the current version; the run goes on
    kSecondCopy,  // another copy runs on this program folder: end silently, nothing was touched
    kEnded,       // the run ends; the user has been told why
};

// The start-up sequence. `lock` holds the program folder for this process from then on (also when
// the run ends, until the caller lets it go).
StartupResult StartUp(const StartupOptions& options, core::Prompt& prompt, core::Journal& journal,
                      core::InstanceLock& lock);

// "Backup_dd_mm_yyyy_hh_nn_ss": the name of the backup taken before an upgrade.
std::string UpgradeBackupName(core::DateTime now);

}  // namespace tv::store
