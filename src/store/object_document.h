#pragma once
// An object's whole configuration as one JSON document: name, channel, sensors with calibration
// tables, virtual sensors, chart parameters, reports and thresholds. A fleet is set up from such
// files, and objects are copied between program folders with them.
//
//   {"name": "КамАЗ", "channel": 2,
//    "sensors": [{"data_code": 15, "serial": 100101, "password": 1111, "name": "Бак",
//                 "calibration": [{"raw": 0, "liter": 0.0}, {"raw": 4095, "liter": 350.0}]}],
//    "virtual_sensors": [{"id": 1, "name": "Баки", "type": 11, "members": [100101, 100104]}],
//    "parameters": [{"serial": 100101, "parameter": 1, "alias": "Бак", "graph": true,
//                    "color": "#1F77B4", "visible": true},
//                   {"virtual_sensor": 1, "id": 7, "parameter": 1, "operation": 1,
//                    "alias": "Сумма уровней топлива", "graph": true, "color": "#D62728"}],
//    "reports": [{"rep_code": 2, "serial": 100101}, {"rep_code": 2, "virtual_parameter": 7}],
//    "thresholds": {"up": 15, "down": 15, "rdown": 50, "fwindow": 9, "psg_int": 1,
//                   "fuel_events": "classic"}}
//
// "virtual_sensors", "parameters", "reports", "thresholds", "calibration" and "visible" may be left
// out; thresholds then take the editor's defaults and "visible" follows "graph". "fuel_events"
// "classic" keeps the rules of earlier reports for refuellings and drains; left out (or "tank"),
// the default rules. The ids of virtual sensors and of their parameters are the document's own:
// they only link its parts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/translation.h"
#include "store/objects.h"

namespace tv::store {

// The largest object document read. A whole fleet's object with every calibration table written
// out is some hundred kilobytes; the bound is far above that and keeps a wrong file (a log, a
// device) from costing memory, a parsed document taking about ten times its bytes.
inline constexpr size_t kMaxObjectDocumentBytes = 4u << 20;

struct DocumentParse {
    std::optional<ObjectDraft> draft;
    std::string error;  // where and what, when draft is empty
};

// The serials a sensor may have, as the object editor's field takes them: six digits at the most,
// as the sensor files' names and the member lists of virtual sensors keep them.
inline constexpr int64_t kMaxSensorSerial = 999999;

// Whether a name holds a line break, a carriage return, a NUL or another control character: names
// go into one-line places (list rows, journal lines, report titles, file names) and into
// Windows-1251 texts, where such a character would split or cut them.
bool HasControlCharacters(std::string_view name);
// The first such character and its place (counted in characters from 1); none when there is none.
std::optional<std::pair<char, size_t>> FirstControlCharacter(std::string_view name);
// What the editors say when they refuse such a name (a source text of the catalogue, translated
// where it is shown).
inline constexpr std::string_view kControlCharactersInName =
    core::TranslateLater("Имя не может содержать переводы строк и другие управляющие символы");

// Why a name cannot be stored as typed, in the user's language, empty when it can: a control
// character (kControlCharactersInName for a line break, as before; kControlCharacterAt with its
// code and place for a tab, a NUL, DEL and the like), or a character
// that Windows-1251, in which the main database keeps names, has no byte for and would store as
// '?' (so that "Бак 🚌" and "Бак 🚗" would become one "Бак ?"), or an invisible one. The message
// names the character by its code and its place.
std::string NameCharacterFault(std::string_view name);
inline constexpr const char* kControlCharacterAt =
    core::TranslateLater("Имя не может содержать управляющий символ {} (позиция {})");
inline constexpr const char* kInvisibleCharacterAt =
    core::TranslateLater("Имя не может содержать невидимый символ {} (позиция {})");
inline constexpr const char* kUnstorableCharacterAt = core::TranslateLater(
    "Имя не может содержать символ {} (позиция {}): его нет в кодировке Windows-1251");

// Reads and checks a document the way the object editor checks its pages: known data codes,
// channels 1 to 16, no serial twice, parameters and reports that name sensors of the object, unique
// display names, at most 200 calibration points. Every page of the draft is marked changed.
DocumentParse ParseObjectDocument(std::string_view json);

// The document of a draft as LoadObjectForEditor fills it.
std::string ObjectDocumentJson(const ObjectDraft& draft);

// Gives the virtual sensors and their parameters new ids above the largest ones a main database
// holds (ids are unique over the whole table), and makes the references follow.
void RenumberVirtualIds(ObjectDraft& draft, int64_t maxVirtualSensorId, int64_t maxParameterId);

// Colours: SensData keeps the decimal text of a 32-bit colour value whose low byte is red; a
// document writes "#RRGGBB" (or the number itself for values that are not plain RGB).
std::optional<int64_t> ColorFromDocument(std::string_view hexOrDecimal);
std::string ColorToDocument(int64_t stored);

}  // namespace tv::store
