// Every answer decoder of the sensor commands on any frame that passed the receiver's checks: a
// short or odd answer is no answer, never bytes from beyond it.
#include <algorithm>
#include <vector>

#include "fuzz_support.h"
#include "radio/commands.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bytes in(data, size);
    const uint8_t count = in.u8();
    const uint8_t recordSize = in.u8();
    const auto bytes = in.take(radio::kMaxFrame);
    radio::Frame a;
    std::copy(bytes.begin(), bytes.end(), a.bytes.begin());
    a.size = bytes.size();

    const auto search = radio::DecodeSearchAnswer(a);
    fuzz::Require(search.notFound.size() * 4 <= a.payload().size());
    radio::DecodeSensorInfo(a);
    radio::DecodeSensorClock(a);
    if (const auto st = radio::DecodeArchiveStatus(a)) fuzz::Require(st->wrapCount <= 15);
    std::vector<uint8_t> records;
    if (radio::DecodeArchiveBlock(a, count, recordSize, records)) {
        fuzz::Require(!records.empty() && records.size() % recordSize == 0);
        fuzz::Require(records.size() <= size_t{count} * recordSize);
        fuzz::Require(records.size() + radio::kRelayDataAt + radio::kRelayTrailer <= a.size);
    }
    return 0;
}
