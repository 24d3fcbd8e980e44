// Journal lines however a crash, another program or a broken disk left them.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include "core/journal_reader.h"
#include "fuzz_support.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::map<std::string, std::string> names = {{"1", "Автобус"}, {"7", "КамАЗ"}};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = core::ParseJournal(text, names);
    fuzz::Require(entries.size() <=
                  static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    return 0;
}
