// Config.ini as a user's editor or a broken disk may leave it: every setting still has a value.
#include "core/settings.h"
#include "fuzz_support.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const core::SettingsFile file(fuzz::InputFile(data, size, "Config.ini"));
    const core::Settings s = core::LoadSettings(file);
    fuzz::Require(s.cycle <= 2);
    file.read(core::keys::kMainWidth);
    file.read(core::keys::kPrinterName);
    file.read(core::keys::kAddFormLeft);
    return 0;
}
