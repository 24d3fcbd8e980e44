#pragma once
// Windows-1251 at every file and database boundary: strings are UTF-8 in memory.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tv::core {

// UTF-8 → Windows-1251. A character that Windows-1251 has no byte for, and a byte sequence that is
// not UTF-8, becomes '?': the text stays readable and its length stays predictable.
std::string ToCp1251(std::string_view utf8);
// Windows-1251 → UTF-8. The one unassigned byte (0x98) becomes '?'.
std::string FromCp1251(std::string_view cp1251);

// Why a character may not be in a name that is stored in Windows-1251.
enum class CharacterProblem {
    kControl,          // C0 and C1 control characters and DEL: they split or garble a line
    kInvisible,        // the soft hyphen: Windows-1251 holds it, but it makes two names that
                       // look the same differ, as the zero-width characters would
    kOutsideCodePage,  // no byte of Windows-1251 (Arabic, CJK, emoji, bidi and zero-width
                       // marks...), or bytes that are no UTF-8: it would be stored as '?'
};
struct RefusedCharacter {
    char32_t code = 0;    // U+FFFD for bytes that are no UTF-8
    size_t position = 0;  // in characters, 1 for the first
    CharacterProblem problem = CharacterProblem::kOutsideCodePage;
};
// The first character of a name that ToCp1251 would not keep as it is, or that must not be in a
// name; nullopt when the name is stored exactly as typed.
std::optional<RefusedCharacter> FirstRefusedCharacter(std::string_view utf8);
// The name without every character FirstRefusedCharacter would find.
std::string WithoutRefusedCharacters(std::string_view utf8);
// "U+202E", "U+1F68C".
std::string CodePointText(char32_t code);

}  // namespace tv::core
