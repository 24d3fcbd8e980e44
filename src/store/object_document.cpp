/*
 * Turns an object's JSON document into an ObjectDraft after checking it as the object editor
 * would, and writes a draft back out as such a document. A Reader keeps only the first error, and
 * every helper stops once it has failed. The parse reads the parts in a fixed order because each
 * later part checks its references against maps the earlier ones filled: serial to data code,
 * virtual sensor id to type, and the ids of virtual parameters. RenumberVirtualIds later moves the
 * document's own ids above a database's largest ones. The file also holds the name-character
 * checks and the colour conversion shared with the editors.
 */
#include "store/object_document.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <map>
#include <set>
#include <tuple>

#include "core/catalogue.h"
#include "core/codepage.h"
#include "core/numbers.h"
#include "core/translation.h"
#include "store/calibration_file.h"

namespace tv::store {
namespace {

using nlohmann::json;
// Documents are written with their keys in a reading order: name first, details last.
using ojson = nlohmann::ordered_json;

// What the object editor lets through.
constexpr size_t kMaxNameChars = 50;
// Same six-digit bound as the header's kMaxSensorSerial, so serials read here fit the zero-padded
// six-character texts built below.
constexpr int64_t kMaxSerial = kMaxSensorSerial;
constexpr int64_t kMaxPassword = 99999999;    // eight digits
constexpr int64_t kMaxFuelThreshold = 9999;   // four digits
constexpr int64_t kMaxPassengerMinutes = 99;  // two digits

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives the number of
// characters. For example, "Бак" is six bytes and counts as 3.
size_t Utf8Chars(std::string_view s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::optional<int64_t> Decimal(std::string_view text) {
    return core::IntegerFromText(text);
}

// Reads one document and keeps the first thing wrong with it.
class Reader {
  public:
    // A reader has failed once error_ holds a message. Every fail call in this file passes a
    // non-empty text.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Keeps only the first message, so the error reported is the earliest problem found. It
    // returns false so that callers can write `return r.fail(...)`. With where "sensors[0]" and
    // what "\"name\" is empty", the message is "sensors[0]: \"name\" is empty". An empty where
    // gives just the message, as for top-level keys.
    bool fail(const std::string& where, const std::string& what) {
        if (error_.empty()) error_ = where.empty() ? what : where + ": " + what;
        return false;
    }

    // Refuses a value that is not an object, and any key outside `allowed`. It does not check keys
    // that are absent; the field readers report those as missing. A plain json object keeps its
    // keys sorted, so the unknown key named is the first in that order.
    bool keys(const json& j, const std::string& where, std::initializer_list<const char*> allowed) {
        if (!j.is_object()) return fail(where, "an object is expected");
        for (const auto& item : j.items()) {
            const std::string& key = item.key();
            if (std::none_of(allowed.begin(), allowed.end(),
                             [&](const char* a) { return key == a; }))
                return fail(where, "unknown key \"" + key + "\"");
        }
        return true;
    }

    // The value under `key` when it is there and of the wanted type; null after a failure.
    const json* field(const json& j, const std::string& where, const char* key,
                      bool (json::*is)() const noexcept, const char* expected) {
        // The pointer returned points into `j` and stays valid only while `j` lives. `is` is a
        // member-function pointer such as &json::is_string, which lets one routine serve every
        // type.
        if (!j.contains(key)) {
            fail(where, fmt::format("\"{}\" is missing", key));
            return nullptr;
        }
        const json& v = j.at(key);
        // Calls the type predicate through the member pointer on the found value.
        if (!(v.*is)()) {
            fail(where, fmt::format("\"{}\" must be {}", key, expected));
            return nullptr;
        }
        return &v;
    }

    // An integer in [min, max]; `fallback` when the key is absent and one is given.
    std::optional<int64_t> integer(const json& j, const std::string& where, const char* key,
                                   int64_t min, int64_t max, std::optional<int64_t> fallback = {}) {
        // The fallback is used only when the key is absent, and it skips the range check. A key
        // that is present but has the wrong type or is out of range still fails.
        if (!j.contains(key) && fallback) return fallback;
        const json* v = field(j, where, key, &json::is_number_integer, "a whole number");
        if (!v) return std::nullopt;
        // is_number_integer accepts signed and unsigned JSON integers, and both are read here as
        // int64_t before the range check.
        const int64_t n = v->get<int64_t>();
        if (n < min || n > max) {
            fail(where, fmt::format("\"{}\" must be {} to {}", key, min, max));
            return std::nullopt;
        }
        return n;
    }

    // A name of at most 50 characters, all of them printable.
    std::optional<std::string> text(const json& j, const std::string& where, const char* key) {
        // Checks in a fixed order: type, length, then ASCII control bytes, then characters that
        // core::FirstRefusedCharacter refuses. Only the first problem is told.
        const json* v = field(j, where, key, &json::is_string, "a text");
        if (!v) return std::nullopt;
        std::string s = v->get<std::string>();
        // The limit counts characters, not bytes, so fifty Cyrillic letters (100 bytes) pass.
        if (Utf8Chars(s) > kMaxNameChars) {
            fail(where, fmt::format("\"{}\" is longer than {} characters", key, kMaxNameChars));
            return std::nullopt;
        }
        // The control-character check runs before the general refusal, so a line break gets its
        // own message.
        if (const auto control = FirstControlCharacter(s)) {
            // A line break is said as one; any other (a tab, a NUL, DEL) by its code and place.
            if (control->first == '\n' || control->first == '\r')
                fail(where, fmt::format("\"{}\" holds a line break", key));
            else
                fail(where, fmt::format("\"{}\" holds {} at character {}, a control character", key,
                                        core::CodePointText(control->first), control->second));
            return std::nullopt;
        }
        // Reached only when no ASCII control byte was found. The message picks its wording from
        // the kind of problem.
        if (const auto refused = core::FirstRefusedCharacter(s)) {
            fail(where, fmt::format("\"{}\" holds {} at character {}, {}", key,
                                    core::CodePointText(refused->code), refused->position,
                                    refused->problem == core::CharacterProblem::kControl
                                        ? "a control character"
                                    : refused->problem == core::CharacterProblem::kInvisible
                                        ? "an invisible character"
                                        : "which Windows-1251 has not (it would be stored as ?)"));
            return std::nullopt;
        }
        return s;
    }

    // An absent key returns `fallback` unchanged. Every caller here passes a value, so nullopt
    // means a type failure.
    std::optional<bool> boolean(const json& j, const std::string& where, const char* key,
                                std::optional<bool> fallback) {
        if (!j.contains(key)) return fallback;
        if (!j.at(key).is_boolean()) {
            fail(where, fmt::format("\"{}\" must be true or false", key));
            return std::nullopt;
        }
        return j.at(key).get<bool>();
    }

    // The array under `key`; an absent key is an empty list.
    const json* list(const json& j, const std::string& where, const char* key) {
        // A static empty array, so the pointer for an absent key outlives the call and callers
        // simply loop zero times.
        static const json kEmpty = json::array();
        if (!j.contains(key)) return &kEmpty;
        if (!j.at(key).is_array()) {
            fail(where, fmt::format("\"{}\" must be a list", key));
            return nullptr;
        }
        return &j.at(key);
    }

  private:
    std::string error_;
};

// Builds the path of an element for messages, e.g. Where("sensors", 3) gives "sensors[3]".
std::string Where(const char* list, size_t index) {
    return fmt::format("{}[{}]", list, index);
}

// Collects the points, lets CalibrationFault judge the whole table, and only then replaces
// `points` with the copy sorted by raw value. A table given as raw 4095 then 0 is stored as 0,
// 4095. A non-fuel sensor may have an absent or empty table, but never a filled one.
bool ReadCalibration(Reader& r, const json& j, const std::string& where, int code,
                     std::vector<CalibrationPoint>& points) {
    const json* list = r.list(j, where, "calibration");
    if (!list) return false;
    if (!list->empty() && !core::IsFuelCode(code))
        return r.fail(where, "only fuel level sensors have a calibration table");
    // The count is checked before any point is read, so an oversized table fails without being
    // walked.
    if (list->size() > core::kMaxCalibrationPoints)
        return r.fail(where, fmt::format("a calibration table holds at most {} points",
                                         core::kMaxCalibrationPoints));
    for (size_t i = 0; i < list->size(); ++i) {
        const json& p = (*list)[i];
        const std::string pw = where + "." + Where("calibration", i);
        if (!r.keys(p, pw, {"raw", "liter"})) return false;
        // Raw values are limited to 0..65535, so the uint16_t cast below cannot lose bits.
        const auto raw = r.integer(p, pw, "raw", 0, 65535);
        if (!raw) return false;
        // "liter" may be an integer or a fraction; both are read as double.
        if (!p.contains("liter") || !p.at("liter").is_number())
            return r.fail(pw, "\"liter\" must be a number");
        points.push_back({static_cast<uint16_t>(*raw), p.at("liter").get<double>()});
    }
    if (const std::string fault = CalibrationFault(points); !fault.empty())
        return r.fail(where, fault);
    points = SortedByRaw(std::move(points));
    return true;
}

// Fills d.sensors and `codes` (serial to data code). The later parts resolve every serial they
// name through `codes`.
bool ReadSensors(Reader& r, const json& doc, ObjectDraft& d, std::map<uint32_t, int>& codes) {
    const json* list = r.list(doc, "", "sensors");
    if (!list) return false;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& j = (*list)[i];
        const std::string w = Where("sensors", i);
        if (!r.keys(j, w, {"data_code", "serial", "password", "name", "calibration"})) return false;
        const auto code = r.integer(j, w, "data_code", 0, 255);
        if (!code) return false;
        if (!core::IsKnownCode(static_cast<int>(*code)))
            return r.fail(w, fmt::format("unknown data code {}", *code));
        const auto serial = r.integer(j, w, "serial", 1, kMaxSerial);
        // Each read runs only if the one before it succeeded, so one test of `name` covers all
        // three, and the first failure is the one kept.
        const auto password = serial ? r.integer(j, w, "password", 0, kMaxPassword) : std::nullopt;
        const auto name = password ? r.text(j, w, "name") : std::nullopt;
        if (!name) return false;
        if (name->empty()) return r.fail(w, "\"name\" is empty");
        DraftSensor s;
        s.DataCode = static_cast<int>(*code);
        s.Serial = static_cast<uint32_t>(*serial);
        // Zero-padded to six digits, e.g. serial 1234 becomes "001234", the form the member lists
        // below also use.
        s.SerialText = fmt::format("{:06}", *serial);
        s.Password = static_cast<uint32_t>(*password);
        s.Name = *name;
        if (!ReadCalibration(r, j, w, static_cast<int>(*code), s.Calibration)) return false;
        // Every fuel sensor's calibration is marked modified, including an empty table.
        s.CalibrationModified = core::IsFuelCode(static_cast<int>(*code));
        // A repeated serial is found only here, after its calibration has been read. The message
        // is the editor's own catalogue text.
        if (!codes.emplace(static_cast<uint32_t>(*serial), static_cast<int>(*code)).second)
            return r.fail(w, core::TranslateFormat("Датчик номер {} уже существует", s.SerialText));
        d.sensors.push_back(std::move(s));
    }
    return true;
}

// Fills d.virtualSensors and `kinds` (id to type). Members must be serials already in `codes`
// whose data code belongs to that kind.
bool ReadVirtualSensors(Reader& r, const json& doc, ObjectDraft& d,
                        const std::map<uint32_t, int>& codes, std::map<int64_t, int>& kinds) {
    const json* list = r.list(doc, "", "virtual_sensors");
    if (!list) return false;
    std::set<std::string> names;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& j = (*list)[i];
        const std::string w = Where("virtual_sensors", i);
        if (!r.keys(j, w, {"id", "name", "type", "members"})) return false;
        const auto id = r.integer(j, w, "id", 1, UINT32_MAX);
        const auto name = id ? r.text(j, w, "name") : std::nullopt;
        const auto type = name ? r.integer(j, w, "type", 0, 255) : std::nullopt;
        if (!type) return false;
        // Only these three type numbers are accepted; the message says what each one is.
        if (*type != 11 && *type != 19 && *type != 51)
            return r.fail(w,
                          "\"type\" must be 11 (fuel level), 19 (passengers) or 51 "
                          "(temperature)");
        // Names must be unique among virtual sensors only. Parameter aliases are checked against
        // their own set later.
        if (name->empty() || !names.insert(*name).second)
            return r.fail(
                w, core::TranslateFormat("''{}'' уже существует. Задайте другое имя", *name));
        // `kinds` also serves as the set of ids seen. ReadParameters uses it to check
        // "virtual_sensor".
        if (!kinds.emplace(*id, static_cast<int>(*type)).second)
            return r.fail(w, fmt::format("the id {} is used twice", *id));
        const json* members = r.list(j, w, "members");
        if (!members) return false;
        // An absent "members" key reads as an empty list and so fails here too.
        if (members->size() < 2) return r.fail(w, "a virtual sensor needs at least two members");
        DraftVirtualSensor v;
        v.ID = *id;
        v.Alias = *name;
        v.Type = static_cast<int>(*type);
        for (const json& m : *members) {
            if (!m.is_number_integer()) return r.fail(w, "members are serials");
            const int64_t serial = m.get<int64_t>();
            // A negative or too large serial wraps in this cast, but `codes` holds only valid
            // serials, so the combined test below refuses it either way.
            const auto code = codes.find(static_cast<uint32_t>(serial));
            if (serial < 1 || serial > kMaxSerial || code == codes.end())
                return r.fail(w, fmt::format("member {} is not a sensor of the object", serial));
            if (!core::InKind(code->second, static_cast<int>(*type)))
                return r.fail(w, fmt::format("member {} is not of type {}", serial, *type));
            // Members are joined as six-digit texts with no separator, e.g. 100101 and 100104
            // become "100101100104". ObjectDocumentJson cuts the text back into chunks of six.
            v.VirtList += fmt::format("{:06}", serial);
        }
        d.virtualSensors.push_back(std::move(v));
    }
    return true;
}

// The "serial" of a row and the data code of that sensor of the object.
std::optional<std::pair<int64_t, int>> SensorOf(Reader& r, const json& j, const std::string& where,
                                                const std::map<uint32_t, int>& codes) {
    const auto serial = r.integer(j, where, "serial", 1, kMaxSerial);
    if (!serial) return std::nullopt;
    const auto code = codes.find(static_cast<uint32_t>(*serial));
    if (code == codes.end()) {
        r.fail(where, fmt::format("{} is not a sensor of the object", *serial));
        return std::nullopt;
    }
    // Returns the serial together with the data code the sensor was declared with, which the
    // callers use to check parameter and report numbers.
    return std::pair{*serial, code->second};
}

// Each row belongs to exactly one real sensor (by serial) or one virtual sensor (by id). The ids
// of virtual parameters are collected in `virtualIds` so that reports can point at them.
bool ReadParameters(Reader& r, const json& doc, ObjectDraft& d,
                    const std::map<uint32_t, int>& codes, const std::map<int64_t, int>& kinds,
                    std::set<int64_t>& virtualIds) {
    const json* list = r.list(doc, "", "parameters");
    if (!list) return false;
    std::set<std::string> aliases;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& j = (*list)[i];
        const std::string w = Where("parameters", i);
        if (!r.keys(j, w,
                    {"serial", "virtual_sensor", "id", "parameter", "operation", "alias", "graph",
                     "color", "visible"}))
            return false;
        DraftParameter p;
        const bool isVirtual = j.contains("virtual_sensor");
        // True when both keys or neither key are present.
        if (isVirtual == j.contains("serial"))
            return r.fail(w, "give either \"serial\" or \"virtual_sensor\"");
        const auto number = r.integer(j, w, "parameter", 1, 16);
        if (!number) return false;
        if (isVirtual) {
            const auto vs = r.integer(j, w, "virtual_sensor", 1, UINT32_MAX);
            const auto id = vs ? r.integer(j, w, "id", 1, UINT32_MAX) : std::nullopt;
            const auto op = id ? r.integer(j, w, "operation", 1, 2) : std::nullopt;
            if (!op) return false;
            // The virtual sensor must have been read in "virtual_sensors". A parameter cannot
            // refer forward to it.
            if (!kinds.count(*vs))
                return r.fail(w, fmt::format("no virtual sensor with id {}", *vs));
            // Parameter ids must be unique within the document; they are what "virtual_parameter"
            // in reports refers to.
            if (!virtualIds.insert(*id).second)
                return r.fail(w, fmt::format("the id {} is used twice", *id));
            p.ID = *id;
            p.Serial = 0;
            p.VSID = *vs;
            p.OperCode = static_cast<int>(*op);
        } else {
            const auto code = SensorOf(r, j, w, codes);
            if (!code) return false;
            const int64_t* serial = &code->first;
            // The parameter number must have a non-empty name in the data code's catalogue and
            // must lie within the list of its names.
            if (core::ParameterName(code->second, static_cast<int>(*number)).empty() ||
                static_cast<size_t>(*number) > core::ParameterNames(code->second).size())
                return r.fail(
                    w, fmt::format("data code {} has no parameter {}", code->second, *number));
            p.ID = 0;
            p.Serial = static_cast<uint32_t>(*serial);
            p.VSID = 0;
            // Real-sensor rows carry no id and no virtual sensor; their operation is the fixed
            // kRealSensorOperation.
            p.OperCode = kRealSensorOperation;
        }
        // For a parameter, the DataCode field receives the parameter number (1 to 16), not the
        // sensor's data code.
        p.DataCode = static_cast<int>(*number);
        const auto alias = r.text(j, w, "alias");
        if (!alias) return false;
        if (alias->empty()) return r.fail(w, "\"alias\" is empty");
        // Aliases must be unique across all parameters, real and virtual.
        if (!aliases.insert(*alias).second)
            return r.fail(
                w, core::TranslateFormat("''{}'' уже существует. Задайте другое имя", *alias));
        p.Alias = *alias;
        const auto graph = r.boolean(j, w, "graph", true);
        // "graph" defaults to true, and "visible" defaults to whatever "graph" turned out to be.
        // So {"graph": false} alone gives a hidden line.
        const auto visible = graph ? r.boolean(j, w, "visible", *graph) : std::nullopt;
        if (!visible) return false;
        p.Graph = *graph;
        p.Visible = *visible;
        // A colour may be text or an integer. An integer is turned into decimal text so that both
        // forms go through ColorFromDocument's checks. Any other JSON type fails.
        if (j.contains("color")) {
            const json& c = j.at("color");
            std::optional<int64_t> stored;
            if (c.is_string())
                stored = ColorFromDocument(c.get<std::string>());
            else if (c.is_number_integer())
                stored = ColorFromDocument(std::to_string(c.get<int64_t>()));
            if (!stored) return r.fail(w, "\"color\" must be \"#RRGGBB\" or 0 to 16777215");
            p.Color = *stored;
        } else {
            // No "color" stores 0.
            p.Color = 0;
        }
        d.parameters.push_back(std::move(p));
    }
    return true;
}

// Reports refer to a sensor of the object or to a virtual parameter read in ReadParameters. Each
// (report code, serial, virtual id) combination may appear once.
bool ReadReports(Reader& r, const json& doc, ObjectDraft& d, const std::map<uint32_t, int>& codes,
                 const std::set<int64_t>& virtualIds) {
    // A document that says nothing of reports gets those each of its sensors has by default, as
    // a sensor added in the editor does; an empty list stays empty.
    if (!doc.contains("reports")) {
        // These are the same defaults a sensor added in the editor receives; virtual parameters
        // get none.
        for (const DraftSensor& s : d.sensors)
            for (const int rep : core::DefaultReportCodes(s.DataCode))
                d.reports.push_back({rep, static_cast<uint32_t>(s.Serial), 0});
        return true;
    }
    const json* list = r.list(doc, "", "reports");
    if (!list) return false;
    // Real-sensor reports have VirtID 0 and virtual ones have Serial 0, so one tuple set covers
    // both kinds.
    std::set<std::tuple<int, uint32_t, int64_t>> seen;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& j = (*list)[i];
        const std::string w = Where("reports", i);
        if (!r.keys(j, w, {"rep_code", "serial", "virtual_parameter"})) return false;
        const bool isVirtual = j.contains("virtual_parameter");
        if (isVirtual == j.contains("serial"))
            return r.fail(w, "give either \"serial\" or \"virtual_parameter\"");
        const auto rep = r.integer(j, w, "rep_code", 1, 255);
        if (!rep) return false;
        DraftReport report;
        report.RepCode = static_cast<int>(*rep);
        if (isVirtual) {
            const auto id = r.integer(j, w, "virtual_parameter", 1, UINT32_MAX);
            if (!id) return false;
            // Only ids of parameters that belong to virtual sensors are accepted. A real sensor's
            // parameter has no id.
            if (!virtualIds.count(*id))
                return r.fail(w, fmt::format("no virtual parameter with id {}", *id));
            report.Serial = 0;
            report.VirtID = *id;
        } else {
            const auto code = SensorOf(r, j, w, codes);
            if (!code) return false;
            const int64_t* serial = &code->first;
            // An empty report name means this report code does not exist for the sensor's data
            // code.
            if (core::ReportName(static_cast<int>(*rep), code->second).empty())
                return r.fail(w, fmt::format("data code {} has no report {}", code->second, *rep));
            report.Serial = static_cast<uint32_t>(*serial);
            report.VirtID = 0;
        }
        if (!seen.emplace(report.RepCode, report.Serial, report.VirtID).second)
            return r.fail(w, "the same report twice");
        d.reports.push_back(std::move(report));
    }
    return true;
}

// With no "thresholds" object, `t` is left untouched. Inside the object, each key that is absent
// takes the editor's default: up 15, down 15, rdown 50, fwindow 9, psg_int 1.
bool ReadThresholds(Reader& r, const json& doc, DraftThresholds& t) {
    if (!doc.contains("thresholds")) return true;
    const json& j = doc.at("thresholds");
    const std::string w = "thresholds";
    if (!r.keys(j, w, {"up", "down", "rdown", "fwindow", "psg_int", "fuel_events"})) return false;
    const auto up = r.integer(j, w, "up", 0, kMaxFuelThreshold, 15);
    const auto down = up ? r.integer(j, w, "down", 0, kMaxFuelThreshold, 15) : std::nullopt;
    const auto rdown = down ? r.integer(j, w, "rdown", 0, kMaxFuelThreshold, 50) : std::nullopt;
    const auto fwindow = rdown ? r.integer(j, w, "fwindow", 0, 15, 9) : std::nullopt;
    const auto psg =
        fwindow ? r.integer(j, w, "psg_int", 0, kMaxPassengerMinutes, 1) : std::nullopt;
    if (!psg) return false;
    t.Up = static_cast<int>(*up);
    t.Down = static_cast<int>(*down);
    t.RDown = static_cast<int>(*rdown);
    t.FWindow = static_cast<int>(*fwindow);
    t.PsgInt = static_cast<int>(*psg);
    if (!j.contains("fuel_events")) return true;
    const json& rules = j.at("fuel_events");
    // A "fuel_events" value that is not a string becomes empty text, which matches neither name
    // and so is refused.
    const std::string name = rules.is_string() ? rules.get<std::string>() : std::string();
    // "classic" sets the classic rules. "tank" is accepted but leaves t.FuelEvents as it was.
    if (name == kClassicFuelEvents)
        t.FuelEvents = kClassicFuelEvents;
    else if (name != kTankFuelEvents)
        return r.fail(w, fmt::format(R"("fuel_events" must be "{}" or "{}")", kTankFuelEvents,
                                     kClassicFuelEvents));
    return true;
}

// A stored number for the document; texts that are no number (a hand-edited database) stay texts.
ojson Number(std::string_view text) {
    // Text that reads as a decimal integer is written as a JSON number, e.g. "100101" becomes
    // 100101. Any other text is written as a string.
    if (const auto v = Decimal(text)) return *v;
    return std::string(text);
}

}  // namespace

// Looks only at single bytes below 0x20 and at DEL (0x7F). Bytes of multi-byte UTF-8 characters
// are all 0x80 or above, so they never match.
bool HasControlCharacters(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Positions count lead bytes, starting from 1. For "Бак\t", the letters give positions 1 to 3 and
// the tab is returned as ('\t', 4).
std::optional<std::pair<char, size_t>> FirstControlCharacter(std::string_view name) {
    size_t position = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++position;  // the first byte of a character
        if (byte < 0x20 || byte == 0x7F) return std::pair{c, position};
    }
    return std::nullopt;
}

// An ASCII control byte is reported first. Only a name without one is passed to
// core::FirstRefusedCharacter. The result is empty when neither check finds anything.
std::string NameCharacterFault(std::string_view name) {
    if (const auto control = FirstControlCharacter(name)) {
        // A line break is told as before; a tab, a NUL or DEL, which nobody sees, by its code
        // and place.
        if (control->first == '\n' || control->first == '\r')
            return core::Translate(kControlCharactersInName);
        return core::TranslateFormat(kControlCharacterAt, core::CodePointText(control->first),
                                     control->second);
    }
    const auto refused = core::FirstRefusedCharacter(name);
    if (!refused) return {};
    // Picks the catalogue source text for the kind of problem, then translates it with the
    // character's code and place.
    const char* text = refused->problem == core::CharacterProblem::kControl ? kControlCharacterAt
                       : refused->problem == core::CharacterProblem::kInvisible
                           ? kInvisibleCharacterAt
                           : kUnstorableCharacterAt;
    return core::TranslateFormat(text, core::CodePointText(refused->code), refused->position);
}

// "#RRGGBB" is read as hex and its outer bytes swapped into the stored order. "#1F77B4" gives
// 0x1F77B4, which is stored as 0xB4771F. Decimal text is taken as the stored value itself, with no
// swap.
std::optional<int64_t> ColorFromDocument(std::string_view text) {
    if (text.size() == 7 && text[0] == '#') {
        uint32_t rgb = 0;
        const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
        // from_chars stops at the first non-hex character, so "#12G456" ends early and is refused;
        // a sign is refused as well.
        if (ec != std::errc() || end != text.data() + 7) return std::nullopt;
        // The stored value has red in its low byte.
        const uint32_t value = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
        return value;
    }
    // The editor's colour choice gives plain RGB only; so does a document.
    const auto v = Decimal(text);
    // Anything outside 0 to 0xFFFFFF, or text that is not a whole decimal number, is refused.
    if (!v || *v < 0 || *v > 0xFFFFFF) return std::nullopt;
    return *v;
}

// The inverse of ColorFromDocument for plain RGB: stored 0xB4771F prints its low byte first,
// giving "#1F77B4". Values outside 24 bits come back as their decimal text.
std::string ColorToDocument(int64_t stored) {
    if (stored < 0 || stored > 0xFFFFFF) return std::to_string(stored);
    const auto value = static_cast<uint32_t>(stored);
    return fmt::format("#{:02X}{:02X}{:02X}", value & 0xFF, (value >> 8) & 0xFF,
                       (value >> 16) & 0xFF);
}

DocumentParse ParseObjectDocument(std::string_view text) {
    // Parses without exceptions; malformed JSON yields a discarded value instead of a throw.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return {std::nullopt, "not a JSON document"};
    Reader r;
    ObjectDraft d;
    // serial to data code, filled by ReadSensors and used by every later part.
    std::map<uint32_t, int> codes;  // serial → data code
    std::map<int64_t, int> kinds;   // virtual sensor id → member kind
    std::set<int64_t> virtualIds;   // ids of the virtual sensors' parameters
    // A lambda run at once, so every early `return false` leads to the single error return below.
    const auto ok = [&] {
        if (!r.keys(doc, "document",
                    {"name", "channel", "sensors", "virtual_sensors", "parameters", "reports",
                     "thresholds"}))
            return false;
        const auto name = r.text(doc, "", "name");
        const auto channel = name ? r.integer(doc, "", "channel", 1, 16) : std::nullopt;
        if (!channel) return false;
        d.Name = *name;
        d.Channel = static_cast<int>(*channel);
        // The order matters: each reader checks references against the maps filled by the ones
        // before it, and && stops at the first failure.
        return ReadSensors(r, doc, d, codes) && ReadVirtualSensors(r, doc, d, codes, kinds) &&
               ReadParameters(r, doc, d, codes, kinds, virtualIds) &&
               ReadReports(r, doc, d, codes, virtualIds) && ReadThresholds(r, doc, d.thresholds);
    }();
    if (!ok) return {std::nullopt, r.error()};
    // Every page of the draft is marked changed, so storing the draft writes all of them.
    d.changed = DraftChanges::all();
    return {std::move(d), {}};
}

// Writes keys in a fixed reading order through ordered_json. Sensors, parameters, reports and
// thresholds are always written; virtual sensors only when there are any.
std::string ObjectDocumentJson(const ObjectDraft& d) {
    ojson doc;
    doc["name"] = d.Name;
    doc["channel"] = d.Channel;
    ojson& sensors = doc["sensors"] = ojson::array();
    for (const DraftSensor& s : d.sensors) {
        ojson j = {{"data_code", s.DataCode},
                   {"serial", s.Serial},
                   {"password", s.Password},
                   {"name", s.Name}};
        // Only fuel sensors get a "calibration" key, which is the only kind the parse lets carry a
        // table.
        if (core::IsFuelCode(s.DataCode)) {
            ojson points = ojson::array();
            for (const CalibrationPoint& p : s.Calibration)
                points.push_back({{"raw", p.raw}, {"liter", p.liter}});
            j["calibration"] = std::move(points);
        }
        sensors.push_back(std::move(j));
    }
    // What a document may leave out is left out: an object shown reads as the document it was
    // added from.
    ojson virtuals = ojson::array();
    for (const DraftVirtualSensor& v : d.virtualSensors) {
        ojson members = ojson::array();
        // Cuts the member text into six-character serials. A trailing piece shorter than six is
        // dropped.
        for (size_t i = 0; i + 6 <= v.VirtList.size(); i += 6)
            members.push_back(Number(std::string_view(v.VirtList).substr(i, 6)));
        virtuals.push_back(
            {{"id", v.ID}, {"name", v.Alias}, {"type", v.Type}, {"members", std::move(members)}});
    }
    if (!virtuals.empty()) doc["virtual_sensors"] = std::move(virtuals);
    ojson& parameters = doc["parameters"] = ojson::array();
    for (const DraftParameter& p : d.parameters) {
        ojson j;
        if (p.VSID != 0) {
            j["virtual_sensor"] = p.VSID;
            j["id"] = p.ID;
            j["operation"] = p.OperCode;
        } else {
            j["serial"] = p.Serial;
        }
        j["parameter"] = p.DataCode;
        j["alias"] = p.Alias;
        j["graph"] = p.Graph;
        // A line without a colour yet keeps its empty text.
        const std::string colour = p.Color ? ColorToDocument(*p.Color) : std::string();
        j["color"] = !p.Color || colour.starts_with('#') ? ojson(colour) : ojson(*p.Color);
        // "visible" is written only when it differs from "graph". A missing Visible counts as
        // equal to graph.
        if (p.Visible.value_or(p.Graph) != p.Graph) j["visible"] = *p.Visible;
        parameters.push_back(std::move(j));
    }
    ojson& reports = doc["reports"] = ojson::array();
    for (const DraftReport& r : d.reports) {
        ojson j = {{"rep_code", r.RepCode}};
        if (r.VirtID != 0)
            j["virtual_parameter"] = r.VirtID;
        else
            j["serial"] = r.Serial;
        reports.push_back(std::move(j));
    }
    const DraftThresholds& t = d.thresholds;
    doc["thresholds"] = {{"up", t.Up},
                         {"down", t.Down},
                         {"rdown", t.RDown},
                         {"fwindow", t.FWindow},
                         {"psg_int", t.PsgInt}};
    // Only the earlier rules are named: the document of an object with the default ones reads as
    // it did before there was a choice.
    if (t.FuelEvents == kClassicFuelEvents)
        doc["thresholds"]["fuel_events"] = std::string(kClassicFuelEvents);
    // Pretty-printed with an indent of two spaces.
    return doc.dump(2);
}

// New ids count up from the given maxima in list order. With maxVirtualSensorId 40, sensors 1 and
// 5 become 41 and 42; with maxParameterId 100, the first virtual parameter, id 7, becomes 101.
void RenumberVirtualIds(ObjectDraft& d, int64_t maxVirtualSensorId, int64_t maxParameterId) {
    std::map<int64_t, int64_t> sensorIds, parameterIds;
    for (DraftVirtualSensor& v : d.virtualSensors) {
        const int64_t id = ++maxVirtualSensorId;
        sensorIds[v.ID] = id;
        v.ID = id;
    }
    for (DraftParameter& p : d.parameters) {
        // Only parameters of a renumbered virtual sensor get new ids. Real-sensor parameters, with
        // VSID 0, keep theirs.
        if (const auto vs = sensorIds.find(p.VSID); vs != sensorIds.end() && p.VSID != 0) {
            p.VSID = vs->second;
            const int64_t id = ++maxParameterId;
            parameterIds[p.ID] = id;
            p.ID = id;
        }
    }
    // Reports follow their parameter's new id, e.g. virtual_parameter 7 becomes 101. Reports on
    // real sensors have VirtID 0, which is never a key of the map.
    for (DraftReport& r : d.reports)
        if (const auto id = parameterIds.find(r.VirtID); id != parameterIds.end())
            r.VirtID = id->second;
}

}  // namespace tv::store
