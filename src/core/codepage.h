#pragma once
// Windows-1251 at every file and database boundary: strings are UTF-8 in memory.
#include <string>
#include <string_view>

namespace tv::core {

// UTF-8 → Windows-1251. A character that Windows-1251 has no byte for, and a byte sequence that is
// not UTF-8, becomes '?': the text stays readable and its length stays predictable.
std::string ToCp1251(std::string_view utf8);
// Windows-1251 → UTF-8. The one unassigned byte (0x98) becomes '?'.
std::string FromCp1251(std::string_view cp1251);

}  // namespace tv::core
