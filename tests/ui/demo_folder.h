#pragma once
// A program folder with the objects of a simulated fleet, added the way `tankview-cli object add`
// adds the simulator's object documents.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/fleet.h"
#include "store/main_db.h"
#include "store/object_commands.h"
#include "store/object_document.h"
#include "support/scripted_prompt.h"

namespace tv::test {

// A program folder with its sensor folder and an empty main database; false when the database
// cannot be created.
inline bool MakeDataFolder(const std::filesystem::path& home) {
    const store::DataPaths paths{home};
    std::filesystem::create_directories(paths.sensors());
    return store::CreateMainDatabase(paths.mainDatabase()) == store::CreateDatabaseResult::kOk;
}

inline void AddFleetObjects(const std::filesystem::path& home, const sim::Fleet& fleet) {
    const store::DataPaths paths{home};
    ASSERT_TRUE(MakeDataFolder(home));
    store::ObjectList list;
    ScriptedPrompt prompt;
    for (const auto& object : fleet.objects) {
        auto parsed = store::ParseObjectDocument(sim::ObjectDocumentJson(object));
        ASSERT_TRUE(parsed.draft) << parsed.error;
        ASSERT_EQ(store::AddObjectFromDraft(paths, list, *parsed.draft, prompt),
                  store::CommandResult::kDone);
    }
    EXPECT_TRUE(prompt.shown.empty());
}

}  // namespace tv::test
