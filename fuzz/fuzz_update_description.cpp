// The update description as any server (or anyone between it and us) may send it: what is shown
// and downloaded always comes from an entry newer than the running program, and a file name
// taken from its address never leaves the program folder.
#include <algorithm>

#include "fuzz_support.h"
#include "update/description.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const update::Version running{1, 2, 0, 0};
    const auto d =
        update::ReadUpdateDescription(fuzz::InputFile(data, size, "update.ini"), running);
    for (const auto& e : d.newer) fuzz::Require(running < e.version);
    if (d.found()) {
        const auto top =
            std::max_element(d.newer.begin(), d.newer.end(), [](const auto& a, const auto& b) {
                return a.version < b.version;
            })->version;
        fuzz::Require(std::any_of(d.newer.begin(), d.newer.end(), [&](const auto& e) {
            return e.version == top && e.url == d.url && e.hash == d.hash;
        }));
        const std::string name = update::DownloadFileName(d.url);
        if (update::CheckDownloadName(name, "tankview") == update::NameVerdict::kOk)
            fuzz::Require(name.find('/') == std::string::npos &&
                          name.find("..") == std::string::npos && !name.starts_with("."));
    }
    update::ChangeLines({reinterpret_cast<const char*>(data), size});
    return 0;
}
