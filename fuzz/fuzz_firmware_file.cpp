// Reader firmware files: cut short, for another device or damaged, they are refused; an accepted
// file never sends more than it holds.
#include <vector>

#include "fuzz_support.h"
#include "radio/firmware_update.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = radio::ExamineFirmware(std::vector<uint8_t>(data, data + size));
    if (file.error != radio::FirmwareFileError::kNone) {
        fuzz::Require(!radio::FirmwareFileMessage(file.error).empty());
        return 0;
    }
    const auto send = file.toSend();
    fuzz::Require(send.size() == size_t{file.bodyLength} + 6);
    fuzz::Require(send.data() >= file.bytes.data() &&
                  send.data() + send.size() <= file.bytes.data() + file.bytes.size());
    file.versionText();
    return 0;
}
