// Archive records as the sensors send them, turned into rows, and the count of records a reading
// asks for from any archive status and stored reading state.
#include <algorithm>

#include "fuzz_support.h"
#include "reading/archive_fetch.h"
#include "reading/archive_records.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bytes in(data, size);
    radio::ArchiveStatus status;
    status.writePos = in.u16();
    status.capacity = in.u16();
    status.recordSize = in.u8();
    status.wrapped = in.u8() & 1;
    status.wrapCount = in.u8() & 0x0F;
    reading::ArchiveSlot slot;
    slot.lastRead = in.u16();
    slot.lastReaded = in.u16();
    slot.overCnt = in.u8();
    const auto count = reading::CountRecordsToRead(status, slot);
    fuzz::Require(count.count <= static_cast<int>(status.capacity) || count.count <= 0);

    radio::ArchiveStatus later = status;
    later.writePos = in.u16();
    later.wrapCount = in.u8() & 0x0F;
    if (const auto n = reading::RecordsWrittenSince(status, later)) fuzz::Require(*n >= 0);

    const uint8_t code = in.u8();
    const uint8_t archive = in.u8();
    const auto rest = in.rest();
    // Only erased flash decides for certain; in a ring that came round, two alike records (both
    // erased, or both holding the same time) decide nothing.
    const auto evidence = reading::BlockStartFromProbe(rest, status.recordSize, status.wrapped);
    if (status.wrapped && status.recordSize > 0 && rest.size() >= 2u * status.recordSize &&
        std::equal(rest.begin(), rest.begin() + status.recordSize,
                   rest.begin() + status.recordSize))
        fuzz::Require(!evidence.certain);
    reading::DuplicateCounter dup;
    for (uint8_t a : reading::ArchivesOf(code))
        if (const auto row = reading::DecodeRecord(code, a, rest); row && row->validTime)
            if (row->usesDuplicateCounter) dup.next(row->time);
    reading::DecodeRecord(code, archive, rest);
    return 0;
}
