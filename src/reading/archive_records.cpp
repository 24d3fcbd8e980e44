#include "reading/archive_records.h"

#include <algorithm>

namespace tv::reading {

RecordsToRead CountRecordsToRead(const radio::ArchiveStatus& st, const ArchiveSlot& slot) {
    const int writePos = st.writePos, capacity = st.capacity;
    const int lastRead = slot.lastRead, lastReaded = slot.lastReaded;
    int n = 0;
    if (lastRead == 0) {
        n = st.wrapped ? writePos + capacity : writePos + lastReaded;
    } else if (slot.overCnt == 255) {
        n = writePos - lastRead + (st.wrapped ? capacity : lastReaded);
    } else if (slot.overCnt == st.wrapCount) {
        n = writePos - lastRead + lastReaded;
    } else if (((st.wrapCount - slot.overCnt) & 0x0F) >= 2) {
        n = capacity;
    } else {
        n = writePos - lastRead + capacity;
    }
    RecordsToRead r{n, false};
    if (n > capacity) {
        r.count = capacity;
        r.clipped = true;
    }
    return r;
}

std::vector<BlockRequest> PlanBlocks(int n, uint8_t recordSize) {
    std::vector<BlockRequest> blocks;
    if (recordSize == 0 || n <= 0) return blocks;
    const int limit = std::max(1, radio::kMaxBlockBytes / recordSize);
    for (int remaining = n; remaining > 0;) {
        const int count = std::min(limit, remaining);
        remaining -= count;
        blocks.push_back({static_cast<uint16_t>(remaining), static_cast<uint8_t>(count)});
    }
    return blocks;
}

namespace {

bool IsFullFuel(uint8_t c) {
    return c == 11 || c == 13 || c == 15;
}
bool IsShortFuel(uint8_t c) {
    return c == 14 || c == 16 || c == 17;
}
bool IsDriving(uint8_t c) {
    return c == 68 || c == 88;
}
bool In(uint8_t c, std::initializer_list<uint8_t> codes) {
    return std::find(codes.begin(), codes.end(), c) != codes.end();
}

int64_t I8(uint8_t b) {
    return static_cast<int8_t>(b);
}
int64_t U16(std::span<const uint8_t> r, size_t at) {
    return radio::GetU16(r, at);
}

}  // namespace

std::vector<uint8_t> ArchivesOf(uint8_t code) {
    if (IsFullFuel(code)) return {1, 2, 3};
    if (IsDriving(code)) return {2, 3};
    return {1};
}

std::string ArchiveLabel(uint8_t code, uint8_t archive) {
    if (IsFullFuel(code) || IsShortFuel(code) || IsDriving(code)) {
        switch (archive) {
            case 1:
                return "Чтение: архив уровня топлива";
            case 2:
                return "Чтение: архив качества вождения";
            case 3:
                return "Чтение: архив экстренных ситуаций";
        }
    }
    return "Чтение: архив";
}

std::optional<RecordRow> DecodeRecord(uint8_t code, uint8_t archive, std::span<const uint8_t> r) {
    RecordRow row;
    size_t need = 0;
    if ((IsFullFuel(code) || IsShortFuel(code)) && archive == 1) {
        need = 10;
        row.table = "Fuel";
    } else if ((IsFullFuel(code) || IsDriving(code)) && archive == 2) {
        need = 13;
        row.table = "Ride";
    } else if ((IsFullFuel(code) || IsDriving(code)) && archive == 3) {
        need = 6;
        row.table = "Emer";
    } else if (archive == 1 && code == 19) {
        need = 6, row.table = "Passenger";
    } else if (archive == 1 && code == 42) {
        need = 6, row.table = "Detector";
    } else if (archive == 1 && In(code, {53, 63, 83})) {
        need = 6, row.table = "Moto";
    } else if (archive == 1 && In(code, {26, 55, 65, 85})) {
        need = 7, row.table = "Angle";
    } else if (archive == 1 && In(code, {31, 56, 66, 86})) {
        need = 7, row.table = "Excavator";
    } else if (archive == 1 && In(code, {27, 57, 67, 87})) {
        need = 7, row.table = "Trash";
    } else if (archive == 1 && In(code, {28, 51, 61, 81})) {
        need = 7, row.table = "Temper";
    } else if (archive == 1 && code == 29) {
        need = 7, row.table = "Discret";
    } else if (archive == 1 && In(code, {52, 62, 82})) {
        need = 8, row.table = "Rotate";
    } else {
        return std::nullopt;
    }
    if (r.size() < need) return std::nullopt;

    row.time = {2000 + r[4], r[3], r[2], r[1], r[0] & 0x7F, 0, 0};
    row.validTime = core::EncodeDateTime(row.time).has_value();
    const bool flag = (r[0] & 0x80) != 0;
    const std::string_view table = row.table;
    row.usesDuplicateCounter =
        !(table == "Fuel" || table == "Ride" || table == "Emer" || table == "Passenger");

    if (table == "Fuel") {
        // Tenths of the raw value, unless the sensor says the value is whole.
        const double fuel = flag ? static_cast<double>(U16(r, 5)) : U16(r, 5) / 10.0;
        if (IsFullFuel(code))
            row.values = {I8(r[7]), int64_t{r[8]}, int64_t{r[9]}, fuel};
        else
            row.values = {I8(r[7]), fuel};
    } else if (table == "Ride") {
        row.values = {int64_t{flag ? 1 : 0}, U16(r, 5), U16(r, 7), U16(r, 9), U16(r, 11)};
    } else if (table == "Emer" || table == "Passenger" || table == "Detector" || table == "Moto") {
        row.values = {int64_t{r[5]}};
    } else if (table == "Angle" || table == "Excavator") {
        row.values = {I8(r[5]), int64_t{r[6]}};
    } else if (table == "Trash") {
        row.values = {int64_t{r[6]}};
    } else if (table == "Temper" || table == "Discret") {
        row.values = {I8(r[5]), int64_t{r[6]}};
    } else {  // Rotate
        row.values = {int64_t{static_cast<int16_t>(U16(r, 5))}, int64_t{r[7]}};
    }
    return row;
}

int DuplicateCounter::Next(const core::DateTimeFields& f) {
    const int64_t minute =
        ((((int64_t{f.year} * 13 + f.month) * 32 + f.day) * 24 + f.hour) * 60) + f.minute;
    const bool seen = std::find(ring_.begin(), ring_.begin() + static_cast<long>(used_), minute) !=
                      ring_.begin() + static_cast<long>(used_);
    counter_ = seen ? counter_ + 1 : 0;
    ring_[next_] = minute;
    next_ = (next_ + 1) % ring_.size();
    used_ = std::min(used_ + 1, ring_.size());
    // A second beyond 59 would make the row's time invalid; such a flood of records in one
    // minute keeps the last second instead.
    return std::min(counter_, 59);
}

}  // namespace tv::reading
