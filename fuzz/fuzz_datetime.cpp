// Date-time texts as users type them (periods, --from/--to), Dati texts of the sensor files and
// times of day of the settings.
#include <string_view>

#include "core/datetime.h"
#include "fuzz_support.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto t = core::ParseDateTime(text)) {
        // What was accepted prints as a text that reads back as the same moment.
        const auto again = core::ParseDateTime(core::FormatDateTime(*t));
        fuzz::Require(again.has_value());
        fuzz::Require(core::FormatDateTime(*again) == core::FormatDateTime(*t));
    }
    if (const core::DateTime dati = core::ParseDati(text); dati != 0)
        fuzz::Require(core::ParseDati(core::DatiText(dati)) == dati);
    core::DatiToDisplay(text);
    if (const auto f = core::ParseTimeOfDay(text)) fuzz::Require(*f >= 0.0 && *f < 1.0);
    return 0;
}
