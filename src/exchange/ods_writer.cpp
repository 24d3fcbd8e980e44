/*
 * Builds an OpenDocument spreadsheet in memory from a Workbook. OdsContent writes each sheet as a
 * protected table, naming cell styles through CellStyles as the cells are written. The styles are
 * declared only after every table is built, so each one used is defined. WriteOds then zips the
 * content with a fixed manifest, styles and meta part through libzip, into a growable memory
 * buffer that it reads back into the caller's string. Each sheet's protection key is the Base64 of
 * the password's SHA-256.
 */
#include "exchange/ods_writer.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zip.h>

#include <map>

namespace tv::exchange {
namespace {

constexpr std::string_view kMimeType = "application/vnd.oasis.opendocument.spreadsheet";

constexpr std::string_view kNamespaces =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
    R"( xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0")"
    R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")"
    R"( office:version="1.2")";

// Output is element text only, because tab and newline become ODF elements. Apostrophes stay as
// they are, since every attribute written here is double-quoted. Bytes of 0x80 and above pass
// unchanged, so UTF-8 text survives.
void Escape(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\t':
                out += "<text:tab/>";
                break;
            case '\n':
                out += "<text:line-break/>";
                break;
            default:
                // Control characters have no place in XML.
                if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
}

// A tab or newline becomes a blank first, because the element markup Escape would write cannot sit
// inside an attribute value.
std::string Attribute(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\t' || c == '\n') c = ' ';
        Escape(out, std::string_view(&c, 1));
    }
    return out;
}

// A paragraph's text: XML collapses runs of blanks, so every blank after the first of a run, and
// a leading one, is written as <text:s/>.
std::string ParagraphText(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != ' ') {
            const size_t next = text.find(' ', i);
            // With no blank ahead, the substring takes the rest of the text.
            Escape(out, text.substr(i, next == std::string_view::npos ? next : next - i));
            i = next == std::string_view::npos ? text.size() : next;
            continue;
        }
        size_t run = 0;
        while (i + run < text.size() && text[i + run] == ' ') ++run;
        // A blank inside the text keeps one literal blank and counts the rest. For example, "a
        // b" gives "a <text:s text:c="2"/>b". At the start or end, all blanks are counted: "  x"
        // gives "<text:s text:c="2"/>x".
        size_t literal = (i == 0 || i + run == text.size()) ? 0 : 1;
        if (literal) out += ' ';
        if (run > literal) out += fmt::format("<text:s text:c=\"{}\"/>", run - literal);
        i += run;
    }
    return out;
}

// Two lowercase hex digits per channel: {255, 128, 0} gives "#ff8000".
std::string Hex(const Rgb& c) {
    return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

// A figure's data style: a number with its decimals and its unit after it, or a duration as hours
// (beyond a day's 24) and minutes.
std::string DataStyle(const std::string& name, const analysis::CellNumber& number) {
    if (number.duration)
        return fmt::format(
            R"(<number:time-style style:name="{}" number:truncate-on-overflow="false">)"
            R"(<number:hours/><number:text>:</number:text><number:minutes number:style="long"/>)"
            R"(</number:time-style>)",
            name);
    std::string unit;
    // The unit is escaped and written as literal text after the number.
    if (!number.unit.empty()) {
        unit = "<number:text>";
        Escape(unit, number.unit);
        unit += "</number:text>";
    }
    // The same count is given as decimal and minimum decimal places, so trailing zeros show. With
    // 2 decimals, 3.5 reads "3.50".
    return fmt::format(
        R"(<number:number-style style:name="{}"><number:number number:decimal-places="{}")"
        R"( number:min-decimal-places="{}" number:min-integer-digits="1"/>{}</number:number-style>)",
        name, number.decimals, number.decimals, unit);
}

// Cell style names: "ce0" unfilled, then one per fill and data style in the order met; data style
// names "N1", "N2", ... one per number format.
class CellStyles {
  public:
    // A style is keyed by the fill packed into 24 bits ({1, 2, 3} gives 0x010203, and -1 for none)
    // together with its data style name. The number is the map's size plus one, taken before
    // inserting. A new pair therefore gets the next free index after ce0, and a known pair keeps
    // its own.
    std::string name(const std::optional<Rgb>& fill,
                     const std::optional<analysis::CellNumber>& number = std::nullopt) {
        const int colour = fill ? (fill->r << 16) | (fill->g << 8) | fill->b : -1;
        // Registering the number format here writes its data style even when the cell style
        // already exists. dataStyle itself adds each format only once.
        const std::string data = number ? dataStyle(*number) : std::string();
        if (colour < 0 && data.empty()) return "ce0";
        auto [it, added] = cells_.emplace(std::pair{colour, data}, cells_.size() + 1);
        if (added) order_.push_back({fill, data});
        return fmt::format("ce{}", it->second);
    }
    // Must come after every name() call. Data styles lead, then ce0, then order_[i] as ce(i+1),
    // which is the index name() gave it.
    std::string definitions() const {
        std::string out = dataStyles_ + definition("ce0", {});
        for (size_t i = 0; i < order_.size(); ++i)
            out += definition(fmt::format("ce{}", i + 1), order_[i]);
        return out;
    }

  private:
    struct Style {
        std::optional<Rgb> fill;
        std::string data;
    };

    std::string dataStyle(const analysis::CellNumber& number) {
        // Formats with the same NumberFormatCode share one "N" style, defined only when first met.
        auto [it, added] = formats_.emplace(NumberFormatCode(number), formats_.size() + 1);
        const std::string name = fmt::format("N{}", it->second);
        if (added) dataStyles_ += DataStyle(name, number);
        return name;
    }

    // Every cell is centred, vertically middle and wrapped. Only the fill and the data style
    // differ between styles.
    static std::string definition(const std::string& name, const Style& style) {
        const std::string data = style.data.empty()
                                     ? std::string()
                                     : fmt::format(R"( style:data-style-name="{}")", style.data);
        return fmt::format(
            R"(<style:style style:name="{}" style:family="table-cell"{}>)"
            R"(<style:table-cell-properties style:text-align-source="fix"{})"
            R"( style:vertical-align="middle" fo:wrap-option="wrap"/>)"
            R"(<style:paragraph-properties fo:text-align="center"/></style:style>)",
            name, data,
            style.fill ? R"( fo:background-color=")" + Hex(*style.fill) + "\"" : std::string());
    }

    // Maps a (fill, data style) pair to its "ce" number.
    std::map<std::pair<int, std::string>, size_t> cells_;
    // Entry i is defined as ce(i+1).
    std::vector<Style> order_;
    std::map<std::string, size_t> formats_;
    std::string dataStyles_;
};

// A figure's value: a number, or a duration as hours and minutes.
std::string ValueAttributes(const analysis::CellNumber& number) {
    // A duration's value is in minutes, truncated to whole minutes. For example, 1500.7 gives 1500
    // and "PT25H00M00S", so hours run past 24.
    if (!number.duration)
        return fmt::format(R"( office:value-type="float" office:value="{}")", number.value);
    const auto minutes = static_cast<int64_t>(number.value);
    return fmt::format(R"( office:value-type="time" office:time-value="PT{}H{:02}M00S")",
                       minutes / 60, minutes % 60);
}

std::string Cell(const SheetCell& cell, CellStyles& styles, size_t span) {
    // The style is named even for an empty cell, so an empty cell still carries its fill.
    std::string out = fmt::format(R"(<table:table-cell table:style-name="{}")",
                                  styles.name(cell.fill, cell.number));
    if (span > 1)
        out += fmt::format(R"( table:number-columns-spanned="{}" table:number-rows-spanned="1")",
                           span);
    // With neither text nor number the cell is closed at once, with no value type.
    if (cell.text.empty() && !cell.number) return out + "/>";
    // A number cell still writes its text as the paragraph shown, next to the typed value.
    out += cell.number ? ValueAttributes(*cell.number) : R"( office:value-type="string")";
    out += "><text:p>";
    out += ParagraphText(cell.text);
    return out + "</text:p></table:table-cell>";
}

// The manifest's root entry carries the spreadsheet's media type. The mimetype file itself is not
// listed.
std::string Manifest() {
    return fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        "\n"
        R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">)"
        R"(<manifest:file-entry manifest:full-path="/" manifest:version="1.2" manifest:media-type="{}"/>)"
        R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
        R"(<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>)"
        R"(<manifest:file-entry manifest:full-path="meta.xml" manifest:media-type="text/xml"/>)"
        R"(</manifest:manifest>)",
        kMimeType);
}

std::string Styles() {
    return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       "\n<office:document-styles{}><office:styles/></office:document-styles>",
                       kNamespaces);
}

std::string Meta() {
    return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       "\n<office:document-meta{}><office:meta>"
                       "<meta:generator>Tankview</meta:generator></office:meta>"
                       "</office:document-meta>",
                       kNamespaces);
}

}  // namespace

// SHA-256 gives 32 bytes, and Base64 turns them into 44 characters. The buffer holds 4 × 11 + 1 =
// 45, room for the NUL that EVP_EncodeBlock adds, and n is 44 without it.
std::string OdsProtectionKey(std::string_view password) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), digest);
    unsigned char text[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(text, digest, SHA256_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(n));
}

std::string OdsContent(const Workbook& book, std::string_view password) {
    CellStyles styles;
    const std::string key = OdsProtectionKey(password);
    std::string tables;
    for (const Sheet& sheet : book.sheets) {
        // Every sheet is protected with the same key.
        tables += fmt::format(
            R"(<table:table table:name="{}" table:protected="true" table:protection-key="{}")"
            R"( table:protection-key-digest-algorithm="{}">)",
            Attribute(sheet.name), key, kOdsKeyAlgorithm);
        // One column style, co1, is repeated over all the sheet's columns. Its width is
        // kOdsColumnWidth divided by 100, in millimetres.
        tables += fmt::format(
            R"(<table:table-column table:style-name="co1" table:number-columns-repeated="{}")"
            R"( table:default-cell-style-name="ce0"/>)",
            sheet.columnCount);
        for (const SheetRow& row : sheet.rows) {
            tables += "<table:table-row>";
            // In a merged row only the first cell is written, spanning all columns, and its other
            // cells are not used. A merged row in a one-column sheet is written like any other.
            if (row.merged && sheet.columnCount > 1) {
                tables += Cell(row.cells.front(), styles, sheet.columnCount);
                // The cells a merged one covers keep its fill, as the spreadsheet shows them.
                const std::string covered =
                    fmt::format(R"(<table:covered-table-cell table:style-name="{}")",
                                styles.name(row.cells.front().fill));
                // One covered cell, repeated, stands for the remaining columnCount - 1.
                tables += covered + fmt::format(R"( table:number-columns-repeated="{}"/>)",
                                                sheet.columnCount - 1);
            } else {
                for (const SheetCell& cell : row.cells) tables += Cell(cell, styles, 1);
            }
            tables += "</table:table-row>";
        }
        tables += "</table:table>";
    }
    // styles.definitions() is evaluated here, after the loop, so it includes every style the cells
    // named.
    return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       "\n<office:document-content{}><office:automatic-styles>"
                       R"(<style:style style:name="co1" style:family="table-column">)"
                       R"(<style:table-column-properties style:column-width="{}mm"/></style:style>)"
                       "{}</office:automatic-styles><office:body><office:spreadsheet>{}"
                       "</office:spreadsheet></office:body></office:document-content>",
                       kNamespaces, kOdsColumnWidth / 100.0, styles.definitions(), tables);
}

WriteFailure WriteOds(const Workbook& book, std::string& bytes, std::string_view password) {
    // Cleared first, so every failure returns with `bytes` empty.
    bytes.clear();
    // libzip reads these buffers only when the archive is closed: they live until then.
    const std::string mimetype(kMimeType);
    const std::string manifest = Manifest();
    const std::string styles = Styles();
    const std::string meta = Meta();
    const std::string content = OdsContent(book, password);

    // The archive is made in memory; the caller writes it to the disk, checked.
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source, which grows as libzip writes the archive into it.
    zip_source_t* archive = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!archive) return WriteFailure::kStart;
    zip_t* zip = zip_open_from_source(archive, ZIP_TRUNCATE, nullptr);
    if (!zip) {
        // zip_open_from_source did not take the source, so it is freed here.
        zip_source_free(archive);
        return WriteFailure::kStart;
    }
    // Kept past zip_close, which would free it, to read the archive back.
    zip_source_keep(archive);
    const auto add = [zip](const char* name, const std::string& data, bool stored) {
        // A freep of 0: libzip does not free the string's data, which the locals above own.
        zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
        if (!source) return false;
        const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
        // A source not taken by zip_file_add is still ours to free.
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        const auto method = stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        return zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), method, 0) == 0;
    };
    // The mimetype first and stored, so that the file's type can be read at a fixed offset.
    const bool added = add("mimetype", mimetype, true) &&
                       add("META-INF/manifest.xml", manifest, false) &&
                       add("styles.xml", styles, false) && add("meta.xml", meta, false) &&
                       add("content.xml", content, false);
    if (!added) {
        // Discarding drops the archive. Freeing releases the reference kept for reading back.
        zip_discard(zip);
        zip_source_free(archive);
        return WriteFailure::kSheet;
    }
    if (zip_close(zip) != 0) {
        // After a failed close the archive is still open and must be discarded.
        zip_discard(zip);
        zip_source_free(archive);
        return WriteFailure::kSave;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The archive is read back only when its size is known and the source opens. A short read
    // fails the whole write.
    bool read = zip_source_stat(archive, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
                zip_source_open(archive) == 0;
    if (read) {
        bytes.resize(st.size);
        read = zip_source_read(archive, bytes.data(), st.size) == static_cast<zip_int64_t>(st.size);
        zip_source_close(archive);
    }
    // Freed on both paths, which releases the kept reference.
    zip_source_free(archive);
    if (!read) {
        bytes.clear();
        return WriteFailure::kSave;
    }
    return WriteFailure::kNone;
}

}  // namespace tv::exchange
