/*
 * Chooses the language of the process and serves its texts from a GNU .mo catalogue. The language
 * comes from a --lang value, the settings file or the locale variables. UseLanguage loads the
 * first readable catalogue for it through MessageCatalogue, which uses MoReader to turn the file
 * into a map from source text to translation. It then installs the language and the catalogue
 * together as one shared CurrentTexts. Translate, TranslateIn and PluralText read that object and
 * fall back to the Russian source whenever there is no non-empty translation.
 */
#include "core/translation.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <memory>

#include "core/language_choice.h"
#include "core/program_folder.h"

namespace tv::core {

namespace fs = std::filesystem;

namespace {

// Each byte goes through unsigned char first, because std::tolower is undefined for negative char
// values such as UTF-8 bytes above 0x7F.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The language part of a locale name: "en_US.UTF-8" -> "en", "ru" -> "ru", "C.UTF-8" -> "c".
std::string LanguagePart(std::string_view locale) {
    // With none of the separators present, find gives npos and substr keeps the whole name.
    const size_t end = locale.find_first_of("_.@");
    return Lower(locale.substr(0, end));
}

std::optional<Language> LanguageOfLocale(std::string_view locale) {
    return ParseLanguage(LanguagePart(locale));
}

}  // namespace

// The position in kLanguageCodes is the enum value, so both must list languages in the same order:
// "EN" lowers to "en", found at index 1, gives kEnglish.
std::optional<Language> ParseLanguage(std::string_view code) {
    const std::string lower = Lower(code);
    for (size_t i = 0; i < kLanguageCodes.size(); ++i)
        if (lower == kLanguageCodes[i]) return static_cast<Language>(i);
    return std::nullopt;
}

const char* LanguageCode(Language language) {
    return kLanguageCodes[static_cast<size_t>(language)];
}

// A null lookup function makes every variable read as unset, which gives Russian.
Language LanguageFromEnvironment(const EnvironmentLookup& variable) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = variable ? variable(name) : nullptr;
        if (!value || !*value) continue;
        const std::string_view text(value);
        // A single-locale variable decides at once, and only English counts: "de_DE.UTF-8" or "C"
        // both give Russian.
        if (std::string_view(name) != "LANGUAGE")
            return LanguageOfLocale(text) == Language::kEnglish ? Language::kEnglish
                                                                : Language::kRussian;
        // Walks the colon list of LANGUAGE: for "de:en_GB:ru", "de" matches nothing and "en_GB"
        // gives English. Empty entries, such as the last one of "ru:", parse to nothing, and the
        // loop ends once start passes the end.
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = std::min(text.find(':', start), text.size());
            if (const auto l = LanguageOfLocale(text.substr(start, end - start))) return *l;
            start = end + 1;
        }
        // A set LANGUAGE with no known entry still decides, so LC_ALL and the later variables are
        // not read.
        return Language::kRussian;
    }
    return Language::kRussian;
}

std::optional<Language> LanguageSetting(const SettingsFile& file) {
    return ParseLanguage(file.read(keys::kLanguage));
}

// An explicit choice always beats the environment.
Language ProgramLanguage(std::optional<Language> chosen, const EnvironmentLookup& variable) {
    return chosen ? *chosen : LanguageFromEnvironment(variable);
}

Language ProgramLanguage(const SettingsFile& file, const EnvironmentLookup& variable) {
    return ProgramLanguage(LanguageSetting(file), variable);
}

// Every argument is scanned, so the last option wins: "--lang en --lang=ru" gives "ru". A bare
// --lang as the final argument is ignored. The value is returned unchecked.
std::optional<std::string> LanguageOptionValue(int argc, const char* const* argv) {
    constexpr std::string_view kOption = "--lang", kJoined = "--lang=";
    std::optional<std::string> value;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == kOption && i + 1 < argc)
            value = argv[++i];
        else if (arg.starts_with(kJoined))
            value = std::string(arg.substr(kJoined.size()));
    }
    return value;
}

// ---- .mo files ----

namespace {

// The magic is read in the reader's default little-endian order; seeing the swapped value means
// every word of the file must be read big-endian.
constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;
// A catalogue of the program is some hundred kilobytes; anything far larger is not one.
constexpr uintmax_t kMaxCatalogueBytes = 16u << 20;

// Keeps only a view of the bytes, so they must outlive the reader and every view it returns.
class MoReader {
  public:
    explicit MoReader(std::string_view bytes) : bytes_(bytes) {}

    bool word(uint64_t at, uint32_t& out) const {
        // Written as size - at < 4 after checking at <= size, so an offset from the file near the
        // top of the range cannot wrap at + 4.
        if (at > bytes_.size() || bytes_.size() - at < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at);
        out = swapped_ ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                       : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        return true;
    }
    void setSwapped(bool swapped) { swapped_ = swapped; }

    // String `index` of the table at `table`: a length and an offset, the text NUL-terminated.
    std::optional<std::string_view> string(uint64_t table, uint32_t index) const {
        uint32_t length = 0, offset = 0;
        // The 64-bit product keeps index * 8 from wrapping for any 32-bit index; each table entry
        // is a length word followed by an offset word.
        const uint64_t at = table + uint64_t(index) * 8;
        if (!word(at, length) || !word(at + 4, offset)) return std::nullopt;
        // The terminator at offset + length must lie inside the buffer before it is checked.
        if (uint64_t(offset) + length >= bytes_.size()) return std::nullopt;
        if (bytes_[uint64_t(offset) + length] != '\0') return std::nullopt;
        return bytes_.substr(offset, length);
    }

  private:
    std::string_view bytes_;
    bool swapped_ = false;
};

}  // namespace

std::optional<MessageCatalogue> MessageCatalogue::parse(std::string_view bytes) {
    MoReader mo(bytes);
    uint32_t magic = 0;
    if (!mo.word(0, magic)) return std::nullopt;
    if (magic == kMagicSwapped)
        mo.setSwapped(true);
    else if (magic != kMagic)
        return std::nullopt;
    uint32_t revision = 0, count = 0, sources = 0, translations = 0;
    if (!mo.word(4, revision) || !mo.word(8, count) || !mo.word(12, sources) ||
        !mo.word(16, translations))
        return std::nullopt;
    // Major revisions 0 and 1 share the layout read here.
    if ((revision >> 16) > 1) return std::nullopt;
    // Each entry takes at least 8 bytes of table, so a count that cannot fit is refused before
    // reserve allocates for it.
    if (uint64_t(count) * 8 > bytes.size()) return std::nullopt;
    MessageCatalogue catalogue;
    catalogue.entries_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const auto source = mo.string(sources, i);
        const auto translation = mo.string(translations, i);
        if (!source || !translation) return std::nullopt;
        // A plural entry's source is "one\0few": it is found by its first form.
        const std::string_view key = source->substr(0, source->find('\0'));
        if (key.empty()) continue;  // the header
        // A later entry with the same key replaces the earlier one. Plural translations keep their
        // NUL separators for pluralForms.
        catalogue.entries_.insert_or_assign(std::string(key), std::string(*translation));
    }
    return catalogue;
}

std::optional<MessageCatalogue> MessageCatalogue::load(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    const uintmax_t size = fs::file_size(file, ec);
    // The size is checked before the buffer is allocated; a failing file_size sets ec.
    if (ec || size > kMaxCatalogueBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return parse(bytes);
}

const std::string* MessageCatalogue::find(std::string_view source) const {
    const auto it = entries_.find(std::string(source));
    // An empty translation counts as missing, so callers show the source text.
    if (it == entries_.end() || it->second.empty()) return nullptr;
    return &it->second;
}

std::vector<std::string_view> MessageCatalogue::pluralForms(std::string_view one) const {
    std::vector<std::string_view> forms;
    const std::string* all = find(one);
    if (!all) return forms;
    std::string_view rest(*all);
    // Splits at NUL bytes: "day\0days" gives {"day", "days"}, and a translation without NUL gives
    // one form.
    while (true) {
        const size_t end = rest.find('\0');
        forms.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return forms;
}

// Russian traces: 1 and 21 give 0; 11 gives 2 because n % 100 is 11; 3 and 22 give 1; 13, 5 and 0
// give 2. English gives 0 only for 1.
size_t PluralForm(Language language, unsigned long long n) {
    if (language == Language::kEnglish) return n == 1 ? 0 : 1;
    if (n % 10 == 1 && n % 100 != 11) return 0;
    if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20)) return 1;
    return 2;
}

fs::path CataloguePath(const fs::path& folder, Language language) {
    return folder / LanguageCode(language) / "LC_MESSAGES" /
           (std::string(kCatalogueDomain) + ".mo");
}

// Order matters: UseLanguage takes the first folder with a readable catalogue, so a locale folder
// beside the executable overrides the installed one.
std::vector<fs::path> CatalogueFolders(const fs::path& executable) {
    return {executable.parent_path() / "locale",
            (InstalledDataFolder(executable).parent_path() / "locale").lexically_normal()};
}

// ---- the language of the process ----

namespace {

struct CurrentTexts {
    Language language = Language::kRussian;
    std::optional<MessageCatalogue> catalogue;
};

// Replaced only by UseLanguage, which a program calls before its threads start.
std::unique_ptr<const CurrentTexts>& Current() {
    // Starts as Russian with no catalogue, so texts are their sources until UseLanguage runs.
    static std::unique_ptr<const CurrentTexts> current = std::make_unique<CurrentTexts>();
    return current;
}

}  // namespace

bool UseLanguage(Language language, const std::vector<fs::path>& folders) {
    auto next = std::make_unique<CurrentTexts>();
    next->language = language;
    // Russian counts as found without any catalogue, and none is loaded for it.
    bool found = language == Language::kRussian;
    if (!found)
        for (const fs::path& folder : folders)
            if ((next->catalogue = MessageCatalogue::load(CataloguePath(folder, language)))) {
                found = true;
                break;
            }
    // Without its catalogue the program speaks Russian through and through, numbers and units
    // included, rather than a mix.
    if (!found) next->language = Language::kRussian;
    // Replacing the object destroys the old catalogue, so views returned earlier by PluralText
    // into it no longer point to valid text.
    Current() = std::move(next);
    return found;
}

Language CurrentLanguage() {
    return Current()->language;
}

std::string Translate(std::string_view source) {
    const CurrentTexts& c = *Current();
    if (c.catalogue)
        if (const std::string* t = c.catalogue->find(source)) return *t;
    return std::string(source);
}

std::string TranslateIn(std::string_view context, std::string_view source) {
    const CurrentTexts& c = *Current();
    if (c.catalogue) {
        // msgfmt keys an entry with a context as the context, EOT, the source.
        std::string key(context);
        key += '\x04';
        key += source;
        // The key is, for example, "button", EOT, "Отмена".
        if (const std::string* t = c.catalogue->find(key)) return *t;
    }
    return std::string(source);
}

namespace detail {

std::string FormatChecked(std::string_view translated, std::string_view source,
                          fmt::format_args args) {
    // A translated pattern whose placeholders do not fit the arguments throws format_error; then
    // the source pattern is tried, and if that fails too, the unfilled source is returned.
    try {
        return fmt::vformat(translated, args);
    } catch (const fmt::format_error&) {
    }
    try {
        return fmt::vformat(source, args);
    } catch (const fmt::format_error&) {
        return std::string(source);
    }
}

std::string_view PluralText(unsigned long long n, const char* one, const char* few,
                            const char* many) {
    const CurrentTexts& c = *Current();
    // The form index follows the target language's rules: for English and n = 5 it is 1, so
    // forms[1] is returned. A missing or empty form falls back to the Russian forms chosen by
    // Russian rules.
    if (c.catalogue && c.language != Language::kRussian) {
        const auto forms = c.catalogue->pluralForms(one);
        const size_t form = PluralForm(c.language, n);
        if (form < forms.size() && !forms[form].empty()) return forms[form];
    }
    const size_t form = PluralForm(Language::kRussian, n);
    return form == 0 ? one : form == 1 ? few : many;
}

}  // namespace detail

}  // namespace tv::core
