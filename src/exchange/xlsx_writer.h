#pragma once
// The workbook as an Office Open XML file (.xlsx).
#include <string>
#include <string_view>

#include "exchange/workbook.h"
#include "exchange/workbook_writing.h"

namespace tv::exchange {

// The workbook's file as `bytes`, every sheet protected with the password (the legacy hash of
// the worksheet protection; drawing objects and scenarios locked, formatting of cells, columns
// and rows allowed). What failed is returned, `bytes` then empty.
WriteFailure WriteXlsx(const Workbook& book, std::string& bytes, std::string_view password);

}  // namespace tv::exchange
