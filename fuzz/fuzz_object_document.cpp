// Object documents (JSON) from anywhere: refused with a message, or accepted and then written
// back as a document that reads the same.
#include <string_view>

#include "fuzz_support.h"
#include "store/object_document.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parsed =
        store::ParseObjectDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed.draft) {
        fuzz::Require(!parsed.error.empty());
        return 0;
    }
    const std::string written = store::ObjectDocumentJson(*parsed.draft);
    const auto again = store::ParseObjectDocument(written);
    fuzz::Require(again.draft.has_value());
    fuzz::Require(store::ObjectDocumentJson(*again.draft) == written);
    return 0;
}
