/*
 * Builds a temporary program folder for the window tests: the directory, its sensors folder, a new
 * main database and one small object for each name given. SmallObject makes a draft with one fuel
 * sensor and every part marked changed, so AddObject writes all of it.
 */
#pragma once
// A program folder with a main database and a few small objects, for the window's tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "store/main_db.h"
#include "store/objects.h"
#include "support/temp_dir.h"

namespace tv::test {

inline store::ObjectDraft SmallObject(std::string name, int chan, uint32_t serial) {
    store::ObjectDraft d;
    d.Name = std::move(name);
    d.Channel = chan;
    store::DraftSensor s;
    s.DataCode = 15;
    s.Serial = serial;
    char text[16];
    // The serial is written with six digits: 100100 as "100100", 7 as "000007".
    std::snprintf(text, sizeof text, "%06u", serial);
    s.SerialText = text;
    s.Password = 1111;
    s.Name = "Бак";
    d.sensors.push_back(s);
    d.changed = store::DraftChanges::all();
    return d;
}

// `names.size()` objects on channels 1, 2, … with one fuel sensor each.
struct WindowFolder {
    explicit WindowFolder(std::vector<std::string> names = {}) {
        paths.programFolder = dir.path();
        std::filesystem::create_directories(paths.sensors());
        EXPECT_EQ(store::CreateMainDatabase(paths.mainDatabase()),
                  store::CreateDatabaseResult::kOk);
        store::ObjectList list;
        // Object i goes on channel i+1 with serial 100100+i.
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(store::AddObject(paths, list,
                                       SmallObject(names[i], static_cast<int>(i) + 1,
                                                   100100 + static_cast<uint32_t>(i))),
                      store::AddObjectResult::kOk);
    }
    // dir is built before the constructor body runs, so its path is ready for programFolder.
    TempDir dir;
    store::DataPaths paths;
};

}  // namespace tv::test
