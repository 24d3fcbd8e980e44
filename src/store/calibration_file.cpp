/*
 * Checks calibration tables and converts them to and from the little-endian calibration file.
 * CalibrationFault validates a table's point count and litre range, then sorts a copy by raw value
 * and walks neighbours to find repeated raw values or falling litres. CalibrationFileBytes lays
 * out the count, the records and a CRC over the records. ParseCalibrationFile reverses that
 * layout, checking the length, the CRC and each record before it builds any point.
 * ReadCalibrationFile bounds the read and hands the bytes to the parser, and WriteCalibrationFile
 * replaces the file through core::FileReplacement.
 */
#include "store/calibration_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/digest.h"
#include "core/file_replacement.h"
#include "core/translation.h"

namespace tv::store {
namespace {

constexpr size_t kRecordSize = 16;

// Appends the low `bytes` bytes of value, least significant first: 0x1234 with 2 gives 0x34 then
// 0x12.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Walks from the highest byte down, shifting each one in, so the bytes 0x34, 0x12 give back
// 0x1234.
uint64_t GetLe(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

bool IsCalibrationLiters(double liters) {
    return std::isfinite(liters) && std::fabs(liters) <= kMaxCalibrationLiters;
}

std::string CalibrationLitersFault(std::string_view typed) {
    return core::TranslateFormat("Значение ''{}'' вне допустимых пределов: от {} до {} л", typed,
                                 -static_cast<long long>(kMaxCalibrationLiters),
                                 static_cast<long long>(kMaxCalibrationLiters));
}

std::string CalibrationFault(std::span<const CalibrationPoint> points) {
    if (points.size() > core::kMaxCalibrationPoints)
        return core::TranslateFormat("Тарировочная таблица может содержать не более {} точек",
                                     core::kMaxCalibrationPoints);
    for (const CalibrationPoint& p : points)
        if (!IsCalibrationLiters(p.liter))
            return CalibrationLitersFault(fmt::format("{}", p.liter));
    // Sorting a copy puts equal raw values and falling litres next to each other, so one pass over
    // neighbours finds both; stable_sort keeps equal raw values in their input order.
    const std::vector<CalibrationPoint> sorted = SortedByRaw({points.begin(), points.end()});
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].raw == sorted[i - 1].raw)
            return core::TranslateFormat("Значение ''{}'' уже есть в таблице", sorted[i].raw);
        // Only a strict fall is refused: raw 10 → 5 l followed by raw 20 → 5 l passes this check.
        if (sorted[i].liter < sorted[i - 1].liter)
            return core::Translate("Каждое следующее значение должно быть больше предыдущего");
    }
    return {};
}

std::vector<CalibrationPoint> SortedByRaw(std::vector<CalibrationPoint> points) {
    std::stable_sort(
        points.begin(), points.end(),
        [](const CalibrationPoint& a, const CalibrationPoint& b) { return a.raw < b.raw; });
    return points;
}

std::vector<uint8_t> CalibrationFileBytes(std::span<const CalibrationPoint> points) {
    std::vector<uint8_t> out;
    PutLe(out, points.size(), 2);
    for (const CalibrationPoint& p : points) {
        PutLe(out, p.raw, 4);
        PutLe(out, 0, 4);  // reserved
        PutLe(out, std::bit_cast<uint64_t>(p.liter), 8);
    }
    // The CRC skips the 2-byte count: for one point it covers 16 bytes, and the file is 2 + 16 + 2
    // = 20 bytes.
    const uint16_t crc = core::Crc16Xmodem(std::span(out).subspan(2));
    PutLe(out, crc, 2);
    return out;
}

CalibrationFileRead ParseCalibrationFile(std::span<const uint8_t> bytes) {
    // Four bytes are the count plus the CRC, which is what a table of no points takes; anything
    // shorter cannot hold even that.
    if (bytes.size() < 4) return {std::nullopt, core::Translate(kCalibrationDamaged)};
    const size_t count = GetLe(bytes.data(), 2);
    // The length must match the count exactly: a count of 3 needs 2 + 48 + 2 = 52 bytes.
    if (bytes.size() != 2 + kRecordSize * count + 2)
        return {std::nullopt, core::Translate(kCalibrationDamaged)};
    const auto records = bytes.subspan(2, kRecordSize * count);
    if (core::Crc16Xmodem(records) != GetLe(bytes.data() + 2 + records.size(), 2))
        return {std::nullopt, core::Translate(kCalibrationDamaged)};
    std::vector<CalibrationPoint> points;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = records.data() + kRecordSize * i;
        // The raw value is read unsigned and then taken as signed, so 0xFFFFFFFF becomes -1 and is
        // refused by the range check below.
        const auto raw = static_cast<int32_t>(static_cast<uint32_t>(GetLe(r, 4)));
        if (raw < 0 || raw > 65535) return {std::nullopt, core::Translate(kCalibrationDamaged)};
        const double liter = std::bit_cast<double>(GetLe(r + 8, 8));
        // A litre value that is no number would spoil every level the table converts.
        if (!std::isfinite(liter)) return {std::nullopt, core::Translate(kCalibrationDamaged)};
        // A finite value beyond the limit gets the range message showing the value, while a
        // non-finite one above counts as damage.
        if (!IsCalibrationLiters(liter))
            return {std::nullopt, CalibrationLitersFault(fmt::format("{}", liter))};
        points.push_back({static_cast<uint16_t>(raw), liter});
    }
    return {std::move(points), {}};
}

CalibrationFileRead ReadCalibrationFile(const std::filesystem::path& file) {
    // The largest file a 16-bit point count can describe; a longer one is damaged whatever it
    // holds, and a device or a pipe is no calibration file.
    constexpr size_t kMaxFileBytes = 2 + kRecordSize * 0xFFFF + 2;
    std::string bytes;
    // EFBIG means the file is longer than kMaxFileBytes (2 + 16 × 65535 + 2 = 1 048 564), so it is
    // reported as damaged; any other read error is reported as a file that cannot be opened.
    if (const core::FileError error = core::ReadWholeFile(file, kMaxFileBytes, bytes))
        return {std::nullopt, error.error == EFBIG ? core::Translate(kCalibrationDamaged)
                                                   : core::Translate(kCalibrationCannotOpen)};
    return ParseCalibrationFile(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool WriteCalibrationFile(const std::filesystem::path& file,
                          std::span<const CalibrationPoint> points, core::FileError* error) {
    const std::vector<uint8_t> bytes = CalibrationFileBytes(points);
    core::FileReplacement replacement(file);
    const bool written = replacement.write(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The error is copied out whether or not the write succeeded.
    if (error) *error = replacement.error();
    return written;
}

}  // namespace tv::store
