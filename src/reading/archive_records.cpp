/*
 * Turns a sensor's archive status and the stored stop point into a count of records to fetch, and
 * turns fetched records into database rows. CountRecordsToRead compares the status's write
 * position and four-bit wrap count with the slot's. DecodeRecord finds the record's layout among
 * the catalogue tables of the data code, then reads the time from bytes 0 to 4 and the values
 * after them. DuplicateCounter keeps state across calls, so one counter follows one run of records
 * in order and gives records that share a minute distinct seconds.
 */
#include "reading/archive_records.h"

#include <algorithm>

#include "core/catalogue.h"
#include "core/translation.h"
#include "store/sensor_db.h"

namespace tv::reading {

RecordsToRead CountRecordsToRead(const radio::ArchiveStatus& st, const ArchiveSlot& slot) {
    const int writePos = st.writePos, capacity = st.capacity;
    const int lastRead = slot.lastRead, lastReaded = slot.lastReaded;
    RecordsToRead r;
    int n = 0;
    // A position or an unread count the ring cannot have tells nothing of where a reading stopped.
    r.unknown = capacity > 0 && (lastRead >= capacity || lastReaded > capacity);
    // The whole ring when it came round, else everything up to the write position: capacity 1000,
    // not wrapped, writePos 40 gives 40.
    if (r.unknown) {
        n = st.wrapped ? capacity : writePos;
    } else if (slot.overCnt == 255 && lastRead == 0) {
        // Never read.
        n = st.wrapped ? writePos + capacity : writePos + lastReaded;
    } else if (slot.overCnt == 255) {
        // A position but no wrap count: the records since lastRead plus the rest of the ring, e.g.
        // writePos 300, lastRead 250, not wrapped, lastReaded 10 gives 60.
        n = writePos - lastRead + (st.wrapped ? capacity : lastReaded);
    } else if ((!st.wrapped && (st.wrapCount != slot.overCnt || writePos < lastRead)) ||
               (st.wrapCount == slot.overCnt && writePos < lastRead)) {
        // The write position went back without a wrap: the sensor was erased or reset and
        // numbers its records anew. Everything it holds now is new.
        r.reset = true;
        n = st.wrapped ? capacity : writePos;
    } else if (slot.overCnt == st.wrapCount) {
        // Same lap: the records since lastRead plus those left unread then; lastRead 100,
        // lastReaded 5, writePos 150 gives 55.
        n = writePos - lastRead + lastReaded;
    } else if (((st.wrapCount - slot.overCnt) & 0x0F) >= 2) {
        n = capacity;
        r.lapped = true;
    } else {
        // Exactly one wrap: capacity 1000, lastRead 900, writePos 50 gives 150.
        n = writePos - lastRead + capacity;
    }
    r.count = n;
    // Several cases can exceed the ring, e.g. a never-read wrapped ring: writePos 300 plus
    // capacity 1000 is 1300, cut to 1000 with clipped set.
    if (n > capacity) {
        r.count = capacity;
        r.clipped = true;
    }
    return r;
}

namespace {

// Reads the byte as two's complement: 0xFF gives -1, 0x7F gives 127.
int64_t I8(uint8_t b) {
    return static_cast<int8_t>(b);
}
int64_t U16(std::span<const uint8_t> r, size_t at) {
    return radio::GetU16(r, at);
}

// The first table of the data code whose archive number matches; nullopt when none does.
std::optional<core::ArchiveTable> TableOf(uint8_t code, uint8_t archive) {
    for (const core::ArchiveTable table : core::ArchiveTables(code))
        if (core::ArchiveNumber(table) == archive) return table;
    return std::nullopt;
}

}  // namespace

std::vector<uint8_t> ArchivesOf(uint8_t code) {
    std::vector<uint8_t> archives;
    for (const core::ArchiveTable table : core::ArchiveTables(code))
        archives.push_back(core::ArchiveNumber(table));
    // A data code with no tables still has archive 1 to read.
    if (archives.empty()) archives.push_back(1);
    return archives;
}

std::string ArchiveLabel(uint8_t code, uint8_t archive) {
    const auto kind = core::KindOf(code);
    // Named labels exist only for archives 1 to 3 of these two kinds; every other pair gets the
    // plain label.
    if (kind == core::SensorKind::kFuelLevel || kind == core::SensorKind::kDrivingQuality) {
        switch (archive) {
            case 1:
                return core::TranslateLater("Чтение: архив уровня топлива");
            case 2:
                return core::TranslateLater("Чтение: архив качества вождения");
            case 3:
                return core::TranslateLater("Чтение: архив экстренных ситуаций");
        }
    }
    return core::TranslateLater("Чтение: архив");
}

std::optional<RecordRow> DecodeRecord(uint8_t code, uint8_t archive, std::span<const uint8_t> r) {
    using core::ArchiveTable;
    const auto table = TableOf(code, archive);
    if (!table) return std::nullopt;
    RecordRow row;
    row.kind = *table;
    row.table = core::ArchiveTableName(*table).data();
    // The length is known only once the layout is, so the size is checked here; a short record
    // yields nothing.
    if (r.size() < core::RecordSize(*table)) return std::nullopt;

    // Bytes 4 down to 0 give the time, the year counted from 2000; byte 0 gives only its low seven
    // bits, its top bit being the flag below, and the trailing fields stay 0.
    row.time = {2000 + r[4], r[3], r[2], r[1], r[0] & 0x7F, 0, 0};
    row.validTime = core::EncodeDateTime(row.time).has_value();
    const bool flag = (r[0] & 0x80) != 0;
    // Only tables outside this list take their second from a DuplicateCounter.
    row.usesDuplicateCounter =
        !(*table == ArchiveTable::kFuel || *table == ArchiveTable::kFuelShort ||
          *table == ArchiveTable::kRide || *table == ArchiveTable::kEmer ||
          *table == ArchiveTable::kPassenger);
    // Tenths of the raw value, unless the sensor says the value is whole.
    auto fuel = [&] { return flag ? static_cast<double>(U16(r, 5)) : U16(r, 5) / 10.0; };
    switch (*table) {
        // Raw 1234 gives 123.4, or 1234.0 with the flag set.
        case ArchiveTable::kFuel:
            row.values = {I8(r[7]), int64_t{r[8]}, int64_t{r[9]}, fuel()};
            break;
        case ArchiveTable::kFuelShort:
            row.values = {I8(r[7]), fuel()};
            break;
        case ArchiveTable::kRide:
            // The flag becomes the first column as 0 or 1.
            row.values = {int64_t{flag ? 1 : 0}, U16(r, 5), U16(r, 7), U16(r, 9), U16(r, 11)};
            break;
        case ArchiveTable::kEmer:
        case ArchiveTable::kPassenger:
        case ArchiveTable::kDetector:
        case ArchiveTable::kMoto:
            row.values = {int64_t{r[5]}};
            break;
        case ArchiveTable::kTrash:
            row.values = {int64_t{r[6]}};
            break;
        case ArchiveTable::kRotate:
            // The 16-bit value is read as signed: 0xFFFE gives -2.
            row.values = {int64_t{static_cast<int16_t>(U16(r, 5))}, int64_t{r[7]}};
            break;
        default:  // Angle, Excavator, Temper, Discret: a signed byte and the states
            row.values = {I8(r[5]), int64_t{r[6]}};
    }
    return row;
}

int DuplicateCounter::next(const core::DateTimeFields& f) {
    // Packs the fields into one number per minute; while month, day, hour and minute stay below
    // 13, 32, 24 and 60, different minutes give different numbers.
    const int64_t minute =
        ((((int64_t{f.year} * 13 + f.month) * 32 + f.day) * 24 + f.hour) * 60) + f.minute;
    // Searches only the last minutes seen, up to 20 of them.
    const bool seen = std::find(ring_.begin(), ring_.begin() + static_cast<long>(used_), minute) !=
                      ring_.begin() + static_cast<long>(used_);
    // A minute seen in the ring continues from the current counter, a new one restarts at 0:
    // minutes A, A, B, A give 0, 1, 0, 1.
    counter_ = seen ? counter_ + 1 : 0;
    ring_[next_] = minute;
    next_ = (next_ + 1) % ring_.size();
    // Once full, the ring is overwritten oldest first and used_ stays at its size.
    used_ = std::min(used_ + 1, ring_.size());
    // A second beyond 59 would make the row's time invalid; such a flood of records in one
    // minute keeps the last second instead.
    return std::min(counter_, 59);
}

}  // namespace tv::reading
