#pragma once
// The workbook as an OpenDocument spreadsheet (.ods): its XML parts zipped, the `mimetype` entry
// first and stored uncompressed so that the file's type shows at a fixed offset.
#include <string>
#include <string_view>

#include "exchange/workbook.h"
#include "exchange/workbook_writing.h"

namespace tv::exchange {

// The digest algorithm named beside a sheet's protection key.
inline constexpr std::string_view kOdsKeyAlgorithm = "http://www.w3.org/2000/09/xmldsig#sha256";

// The protection key of a sheet: the SHA-256 of the password's UTF-8 bytes in base64.
std::string OdsProtectionKey(std::string_view password);

// The document's content part: styles of the columns and cells, and the sheets.
std::string OdsContent(const Workbook& book, std::string_view password);

// The workbook's file as `bytes`, every sheet protected with the password. What failed is
// returned, `bytes` then empty.
WriteFailure WriteOds(const Workbook& book, std::string& bytes, std::string_view password);

}  // namespace tv::exchange
