#pragma once
// The workbook as an Office Open XML file (.xlsx).
#include <filesystem>
#include <string_view>

#include "exchange/workbook.h"
#include "exchange/workbook_writing.h"

namespace tv::exchange {

// Writes the workbook to `path`, every sheet protected with the password (the legacy hash of the
// worksheet protection; formatting of cells, columns and rows stays allowed). What failed is
// returned; the file may then be partly written and is the caller's to remove.
WriteFailure WriteXlsx(const Workbook& book, const std::filesystem::path& path,
                       std::string_view password);

}  // namespace tv::exchange
