#pragma once
// What a sensor's archive holds and how its records become rows of the sensor's database, and
// how many records a reading has to fetch from an archive ring.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/catalogue.h"
#include "core/datetime.h"
#include "radio/commands.h"

namespace tv::reading {

// Where the previous reading of one archive stopped, as kept in ArcStatus.
// An archive without an ArcStatus row has never been read: lastRead 0 with overCnt 255. A stored
// row always carries a wrap count of 0 to 15, and its lastRead may well be 0: the write position
// right after the ring came round.
struct ArchiveSlot {
    uint16_t lastRead = 0;    // WritePos seen at the last reading
    uint16_t lastReaded = 0;  // records still unread when the last reading stopped
    uint8_t overCnt = 255;    // WrapCount seen at the last reading; 255 = none yet
};

struct RecordsToRead {
    int count = 0;         // 0 or less: nothing to read
    bool clipped = false;  // more than the ring holds was asked for ("Debug: Warning 521")
    bool reset = false;    // the ring went back behind the last reading: erased or reset
    // Two or more wraps since the last reading as far as the counts tell, so the whole ring is
    // read. A stored state ahead of the sensor (one taken from another file) looks the same: part
    // of the ring may then be stored already.
    bool lapped = false;
    // The stored state holds a position or an unread count the ring cannot have (taken from
    // elsewhere): the whole ring is read as by a first reading.
    bool unknown = false;
};

RecordsToRead CountRecordsToRead(const radio::ArchiveStatus& status, const ArchiveSlot& slot);

// The label shown while an archive is read.
std::string ArchiveLabel(uint8_t dataCode, uint8_t archive);
// The archives a sensor of this data code keeps, in reading order.
std::vector<uint8_t> ArchivesOf(uint8_t dataCode);

using RowValue = std::variant<int64_t, double>;

// One record turned into a row: its table, its time and its values in the table's column order
// after Dati.
struct RecordRow {
    core::ArchiveTable kind = core::ArchiveTable::kFuel;
    const char* table = nullptr;  // its name
    core::DateTimeFields time;    // second filled in by the duplicate counter where it applies
    bool validTime = false;
    bool usesDuplicateCounter = false;
    std::vector<RowValue> values;
};

// Decodes one record of an archive; nullopt when the data code and archive have no layout or the
// record is shorter than its layout.
std::optional<RecordRow> DecodeRecord(uint8_t dataCode, uint8_t archive,
                                      std::span<const uint8_t> record);

// Keeps records that fall into the same minute apart: the counter becomes the second of Dati.
class DuplicateCounter {
  public:
    int next(const core::DateTimeFields& minute);

  private:
    std::array<int64_t, 20> ring_{};
    size_t used_ = 0;
    size_t next_ = 0;
    int counter_ = 0;
};

}  // namespace tv::reading
