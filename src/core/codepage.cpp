/*
 * Converts text between UTF-8 in memory and the one-byte Windows-1251 code page, and finds the
 * characters of a name that would not survive that conversion. One table, built on first use by
 * asking iconv about each of the 256 bytes, serves both directions. FromCp1251 indexes it by byte,
 * and ToCp1251 decodes UTF-8 and looks each code point up in its reverse map. The name checks run
 * the same decoder through ForEachCharacter and judge each character with ProblemOf, which reads
 * that reverse map too.
 */
#include "core/codepage.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

namespace tv::core {
namespace {

// The code page is one byte per character, so iconv is asked once for the whole table and the
// conversions themselves are table look-ups.
struct Cp1251Table {
    std::array<char32_t, 256> toUnicode{};
    // Holds ASCII and every byte that converted; a byte that failed is left out, so U+003F still
    // maps back to 0x3F alone.
    std::unordered_map<char32_t, char> fromUnicode;

    Cp1251Table() {
        iconv_t cd = iconv_open("UTF-32LE", "CP1251");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            uint8_t out[8] = {};
            char* inp = &in;
            char* outp = reinterpret_cast<char*>(out);
            size_t inLeft = 1, outLeft = sizeof out;
            char32_t cp = U'?';
            // Success means exactly one 4-byte little-endian code point out of the 8 available; an
            // unusable descriptor or any other outcome takes the fallback.
            if (cd != reinterpret_cast<iconv_t>(-1) &&
                iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) &&
                outLeft == 4)
                cp =
                    out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
            else if (b < 0x80)
                cp = static_cast<char32_t>(b);
            toUnicode[b] = cp;
            // emplace keeps the first byte stored for a code point, so if two bytes convert to the
            // same one, the lower byte wins.
            if (b < 0x80 || cp != U'?') fromUnicode.emplace(cp, static_cast<char>(b));
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
};

// The static is initialised once, even when the first calls come at the same time.
const Cp1251Table& Table() {
    static const Cp1251Table table;
    return table;
}

// Encodes by range of the code point: for U+0410, 0x410 >> 6 = 0x10 and 0x410 & 0x3F = 0x10, which
// gives the bytes 0xD0 0x90.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 character at s[i]; advances i. Returns nullopt-like 0xFFFFFFFF when malformed.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    int len = b0 < 0x80           ? 1
              : (b0 >> 5) == 0x6  ? 2
              : (b0 >> 4) == 0xE  ? 3
              : (b0 >> 3) == 0x1E ? 4
                                  : 0;
    // An invalid lead byte, or a sequence cut off by the end of the text, uses up just that one
    // byte.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFFFFFF;
    }
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Skips only the bytes already checked, so the byte that broke the sequence is read
            // again as a lead byte.
            i += k;
            return 0xFFFFFFFF;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return cp;
}

}  // namespace

std::string ToCp1251(std::string_view utf8) {
    const auto& t = Table();
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        // ASCII is the same byte in both encodings, so it skips the decoder and the map.
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const char32_t cp = NextCodePoint(utf8, i);
        const auto it = t.fromUnicode.find(cp);
        // Malformed input decodes to 0xFFFFFFFF, which no entry holds, so it also becomes '?'.
        out.push_back(it == t.fromUnicode.end() ? '?' : it->second);
    }
    return out;
}

namespace {

// Why the character may not be in a name; nullopt when it may.
std::optional<CharacterProblem> ProblemOf(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return CharacterProblem::kControl;
    if (cp == 0xAD) return CharacterProblem::kInvisible;
    // A character only counts as held when it comes back as itself.
    if (cp >= 0x80 && (cp == 0xFFFD || !Table().fromUnicode.contains(cp)))
        return CharacterProblem::kOutsideCodePage;
    return std::nullopt;
}

// Calls `each` (code point, its bytes) for every character; bytes that are no UTF-8 are U+FFFD.
template <typename Each>
void ForEachCharacter(std::string_view utf8, Each&& each) {
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        char32_t cp = NextCodePoint(utf8, i);
        // ProblemOf refuses U+FFFD as outside the code page, so malformed bytes are reported with
        // that code.
        if (cp == 0xFFFFFFFF) cp = 0xFFFD;
        if (!each(cp, utf8.substr(start, i - start))) return;
    }
}

}  // namespace

std::optional<RefusedCharacter> FirstRefusedCharacter(std::string_view utf8) {
    std::optional<RefusedCharacter> found;
    size_t position = 0;
    ForEachCharacter(utf8, [&](char32_t cp, std::string_view) {
        ++position;
        if (const auto problem = ProblemOf(cp)) found = RefusedCharacter{cp, position, *problem};
        return !found;
    });
    return found;
}

std::string WithoutRefusedCharacters(std::string_view utf8) {
    std::string out;
    ForEachCharacter(utf8, [&](char32_t cp, std::string_view bytes) {
        // Copies the character's original bytes, not a re-encoding, so accepted text stays exactly
        // as given.
        if (!ProblemOf(cp)) out += bytes;
        return true;
    });
    return out;
}

std::string CodePointText(char32_t code) {
    char text[16];
    // At least four upper-case hex digits: 0x41 gives "U+0041".
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

std::string FromCp1251(std::string_view cp1251) {
    const auto& t = Table();
    std::string out;
    out.reserve(cp1251.size() * 2);
    // Writes exactly one UTF-8 character for each input byte.
    for (char c : cp1251) AppendUtf8(out, t.toUnicode[static_cast<uint8_t>(c)]);
    return out;
}

}  // namespace tv::core
