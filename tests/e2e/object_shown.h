#pragma once
// An object as `object show --json` prints it, in a form two program folders can compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "store/object_commands.h"
#include "store/object_document.h"
#include "support/scripted_prompt.h"

namespace tv::test {

// The object's document as `object show --json` prints it, without the chart lines the user
// left unticked (the editor keeps a row for every parameter of a sensor) and with the ids of the
// virtual sensors and their lines numbered from 1 in their order, the lines in one order.
inline nlohmann::json ShownObject(const store::DataPaths& paths, size_t row = 0) {
    store::ObjectList objects;
    EXPECT_EQ(store::LoadObjects(paths, objects), store::ObjectsResult::kOk);
    store::ObjectDraft draft;
    ScriptedPrompt prompt;
    EXPECT_EQ(store::ShowObject(paths, objects, row, draft, prompt), store::CommandResult::kDone);
    auto doc = nlohmann::json::parse(store::ObjectDocumentJson(draft));
    auto& params = doc["parameters"];
    for (auto it = params.begin(); it != params.end();)
        it = (*it)["graph"] == false ? params.erase(it) : it + 1;
    std::map<uint64_t, uint64_t> vs, ids;
    for (auto& v : doc["virtual_sensors"]) v["id"] = vs[v["id"]] = vs.size() + 1;
    for (auto& p : params)
        if (p.contains("virtual_sensor")) {
            p["virtual_sensor"] = vs.at(p["virtual_sensor"]);
            p["id"] = ids[p["id"]] = ids.size() + 1;
        }
    for (auto& r : doc["reports"])
        if (r.contains("virtual_parameter"))
            r["virtual_parameter"] = ids.at(r["virtual_parameter"]);
    // The editor lists the lines of virtual sensors first; the order of rows is not the object's.
    std::sort(params.begin(), params.end(),
              [](const auto& a, const auto& b) { return a.dump() < b.dump(); });
    return doc;
}

}  // namespace tv::test
