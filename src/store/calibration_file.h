#pragma once
// A fuel sensor's calibration table outside the sensor file: the checks every table passes before
// it is stored (the calibration editor's "OK", object documents, the command line's import), and
// the calibration file that carries a table between program folders.
//
// The file, all numbers little-endian: a 16-bit point count N, N records of 16 bytes (raw value as
// a signed 32-bit number, 4 reserved bytes, litres as an IEEE double), then the CRC-16/XMODEM of
// the N records.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_replacement.h"
#include "core/translation.h"
#include "store/sensor_db.h"

namespace tv::store {

inline constexpr const char* kCalibrationFileExtension = ".tankviewtt";

// The most litres a point of a table may give, either side of zero: a thousand cubic metres, more
// than any tank a level sensor is put in (a road tanker holds some 40 000 l). A value beyond it is
// a mistake, and a huge one spoils every figure of the table: next to 1e308 litres a day's
// consumption vanishes in the rounding and shows as 0.0 l.
inline constexpr double kMaxCalibrationLiters = 1'000'000.0;

// Whether a litre value may stand in a table: a number within kMaxCalibrationLiters of zero.
bool IsCalibrationLiters(double liters);
// "Значение ''1e+308'' вне допустимых пределов: от -1000000 до 1000000 л", translated.
std::string CalibrationLitersFault(std::string_view typed);

// The message that refuses the table, or empty when it may be stored: more than 200 points, a raw
// value twice, litres that fall as the raw values rise, litres beyond kMaxCalibrationLiters. A
// negative litre value is allowed.
std::string CalibrationFault(std::span<const CalibrationPoint> points);

// The points sorted by raw value, as the sensor file keeps them.
std::vector<CalibrationPoint> SortedByRaw(std::vector<CalibrationPoint> points);

std::vector<uint8_t> CalibrationFileBytes(std::span<const CalibrationPoint> points);

struct CalibrationFileRead {
    std::optional<std::vector<CalibrationPoint>> points;
    std::string error;  // the program's message when points is empty
};

// A file that is shorter or longer than its count says, carries raw values outside 0..65535 or
// has a wrong check sum is refused as damaged.
CalibrationFileRead ParseCalibrationFile(std::span<const uint8_t> bytes);
CalibrationFileRead ReadCalibrationFile(const std::filesystem::path& file);
// False when the file cannot be written; an older file of the name is then left as it was, and
// `error` (when given) says why. The file is the user's, named in a dialog or on the command line:
// a symbolic link is written through, as an export's is (core/file_replacement.h).
bool WriteCalibrationFile(const std::filesystem::path& file,
                          std::span<const CalibrationPoint> points,
                          core::FileError* error = nullptr);

// Source texts of the catalogue; CalibrationFileRead::error holds them translated.
inline constexpr const char* kCalibrationDamaged = core::TranslateLater("Файл поврежден");
inline constexpr const char* kCalibrationCannotOpen =
    core::TranslateLater("Невозможно открыть файл");

}  // namespace tv::store
