#pragma once
// What the workbook writers share: the stage a write failed at.
#include <cstdint>

namespace tv::exchange {

enum class WriteFailure : uint8_t {
    kNone,
    kStart,  // the file could not be begun
    kSheet,  // a sheet was refused
    kSave,   // the file could not be completed
};

}  // namespace tv::exchange
