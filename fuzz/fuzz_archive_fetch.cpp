// One archive's download driven by any answers a sensor might give: blocks of any length, moving
// or shrinking rings, failures. It must end, and never hold more than it was asked for.
#include "fuzz_support.h"
#include "reading/archive_fetch.h"

using namespace tv;

namespace {

radio::ArchiveStatus Status(fuzz::Bytes& in, uint8_t recordSize) {
    radio::ArchiveStatus s;
    s.writePos = in.u16() % 4096;
    s.capacity = static_cast<uint16_t>(2 + in.u16() % 4096);
    s.recordSize = recordSize;
    s.wrapped = in.u8() & 1;
    s.wrapCount = in.u8() & 0x0F;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bytes in(data, size);
    const uint8_t recordSize = static_cast<uint8_t>(1 + in.u8() % 40);
    const radio::ArchiveStatus snapshot = Status(in, recordSize);
    const int count = in.u16() % (snapshot.capacity + 1);
    const auto convention =
        in.u8() & 1 ? reading::BlockStart::kWritePos : reading::BlockStart::kNewest;
    reading::ArchiveFetch fetch(snapshot, count, convention);
    // Every answer takes at least one byte of the input, and a spent input fails every request:
    // the download ends one way or the other.
    for (int step = 0; !fetch.done(); ++step) {
        fuzz::Require(step < 100000);
        const auto request = fetch.next();
        if (in.empty()) {
            fetch.onFailure();
            continue;
        }
        const uint8_t what = in.u8();
        if (what % 8 == 0) {
            fetch.onFailure();
        } else if (request.kind == reading::ArchiveFetch::Request::Kind::kStatus) {
            fetch.onStatus(Status(in, what % 16 == 1 ? recordSize + 1 : recordSize));
        } else {
            // Whole records mostly, sometimes a cut one or more than asked for.
            size_t records = request.count;
            if (what % 4 == 1) records = in.u8() % (request.count + 2);
            size_t bytes = records * recordSize;
            if (what % 16 == 3 && bytes > 0) --bytes;
            fetch.onBlock(in.take(bytes));
        }
        fuzz::Require(fetch.count() <= fetch.total());
        fuzz::Require(fetch.records().size() == static_cast<size_t>(fetch.count()) * recordSize);
    }
    fuzz::Require(fetch.unread() >= 0 && fetch.overwritten() >= 0);
    return 0;
}
