// A message catalogue as a broken disk or a careless translator may leave it: it is refused as a
// whole or read with every text inside the file, and a translation whose placeholders do not fit
// never ends the program.
#include <string_view>

#include "core/translation.h"
#include "fuzz_support.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto catalogue = core::MessageCatalogue::parse(bytes);
    if (!catalogue) return 0;
    fuzz::Require(catalogue->size() <= size / 8);
    for (const std::string_view source : {"Ошибка", "Объект {}: {}", "{} точка"}) {
        if (const std::string* t = catalogue->find(source))
            fuzz::Require(t->size() < size && !t->empty());
        for (const std::string_view form : catalogue->pluralForms(source))
            fuzz::Require(form.size() < size);
    }
    // A translation is a format pattern: whatever it holds, the text is filled or the source is.
    const int id = 3;
    const std::string name = "Бак";
    const std::string* pattern = catalogue->find("Объект {}: {}");
    const auto filled = core::detail::FormatChecked(
        pattern ? *pattern : "Объект {}: {}", "Объект {}: {}", fmt::make_format_args(id, name));
    fuzz::Require(!filled.empty());
    return 0;
}
