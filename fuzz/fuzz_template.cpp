// Settings templates (.aft): another program's file, an empty one or one with odd values is
// refused; one that is taken writes back as the same thresholds.
#include "fuzz_support.h"
#include "store/object_template.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::InputFile(data, size, "template.aft");
    const auto t = store::LoadThresholdTemplate(file);
    if (!t) return 0;
    fuzz::Require(store::SaveThresholdTemplate(file, *t));
    const auto again = store::LoadThresholdTemplate(file);
    fuzz::Require(again && *again == *t);
    return 0;
}
