/*
 * Checks the object document as JSON. A draft written by ObjectDocumentJson and read back by
 * ParseObjectDocument must equal the original apart from editor bookkeeping. Every object of the
 * simulator's demo fleet must parse. Every input the editor would refuse must give no draft and an
 * error naming the fault. Further tests pin the name-character messages, the serial range, the
 * defaults for left-out parts and when the fuel-event rules are written. They also cover the
 * colour byte order between document and database, and the renumbering of virtual ids together
 * with the rows that refer to them.
 */
#include "store/object_document.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/catalogue.h"
#include "object_fixture.h"
#include "sim/fleet.h"

namespace tv::store {
namespace {

// Clears the changed flags and each sensor's CalibrationModified so that two drafts compare only
// on what is stored. Parsing marks calibrations differently from how the fixture builds them, so a
// whole-draft comparison would fail on those flags alone. The draft is taken by value, so the
// caller's copy keeps its flags.
ObjectDraft WithoutBookkeeping(ObjectDraft d) {
    d.changed = {};
    for (DraftSensor& s : d.sensors) s.CalibrationModified = false;
    return d;
}

// Round trip of the fixture truck. The first parameter has Visible off while Graph stays on, so
// the document must carry visibility apart from the chart flag for the comparison to hold.
TEST(ObjectDocument, DraftSurvivesTheDocument) {
    ObjectDraft truck = test::FuelTruck();
    truck.parameters[0].Visible = false;  // hidden through the legend while drawn
    const std::string json = ObjectDocumentJson(truck);
    const DocumentParse back = ParseObjectDocument(json);
    ASSERT_TRUE(back.draft) << back.error << "\n" << json;
    EXPECT_EQ(WithoutBookkeeping(*back.draft), WithoutBookkeeping(truck));
    // A parsed draft has every page marked changed, so storing it writes the whole configuration
    // rather than only some pages.
    EXPECT_EQ(back.draft->changed, DraftChanges::all());
    // A document's calibration replaces whatever the sensor had.
    EXPECT_TRUE(back.draft->sensors[0].CalibrationModified);
    // The second tank (code 14) has no calibration points in the fixture yet is marked too, so an
    // empty table from a document also replaces what was stored. The third sensor (code 68) stays
    // unmarked.
    EXPECT_TRUE(back.draft->sensors[1].CalibrationModified);
    EXPECT_FALSE(back.draft->sensors[2].CalibrationModified);
}

// Uses documents written by the simulator's own writer, so the two sides must agree on keys and
// value forms for each fleet object.
TEST(ObjectDocument, SimulatorFleetDocumentsAreRead) {
    for (const sim::ObjectConfig& o : sim::DemoFleet().objects) {
        SCOPED_TRACE(o.name);
        const DocumentParse p = ParseObjectDocument(sim::ObjectDocumentJson(o));
        ASSERT_TRUE(p.draft) << p.error;
        EXPECT_EQ(p.draft->Name, o.name);
        EXPECT_EQ(p.draft->Channel, o.channel);
        ASSERT_EQ(p.draft->sensors.size(), o.sensors.size());
        for (size_t i = 0; i < o.sensors.size(); ++i) {
            const DraftSensor& s = p.draft->sensors[i];
            EXPECT_EQ(s.Serial, o.sensors[i].serial);
            EXPECT_EQ(s.DataCode, o.sensors[i].dataCode);
            EXPECT_EQ(s.Password, o.sensors[i].password);
            ASSERT_EQ(s.Calibration.size(), o.sensors[i].calibration.size());
            // Points are compared in order, so a parse that sorted or merged points would fail
            // here.
            for (size_t k = 0; k < s.Calibration.size(); ++k)
                EXPECT_EQ(s.Calibration[k], (CalibrationPoint{o.sensors[i].calibration[k].raw,
                                                              o.sensors[i].calibration[k].liter}));
        }
        // Each fleet document yields at least one report, whether listed or filled in by default.
        EXPECT_FALSE(p.draft->reports.empty());
        // A vehicle with two tanks also has their sum, drawn and reported.
        const size_t tanks = static_cast<size_t>(
            std::count_if(o.sensors.begin(), o.sensors.end(),
                          [](const sim::SensorConfig& s) { return core::IsFuelCode(s.dataCode); }));
        // One sum sensor is expected exactly when two or more sensors carry a fuel code. For
        // example, two tanks give one virtual sensor and sensors + 1 parameter rows; one tank
        // gives none and exactly one row per sensor.
        const size_t sums = tanks >= 2 ? 1 : 0;
        ASSERT_EQ(p.draft->virtualSensors.size(), sums);
        EXPECT_EQ(p.draft->parameters.size(), o.sensors.size() + sums);
        // With no sum there is no virtual chain to check for this object.
        if (sums == 0) continue;
        EXPECT_EQ(p.draft->virtualSensors[0].Type, 11);
        // VirtList holds six characters per member, as the fixture's zero-padded serials do, so
        // two tanks give 12 characters.
        EXPECT_EQ(p.draft->virtualSensors[0].VirtList.size(), 6 * tanks);
        // The sum's parameter row comes last and points at the virtual sensor by VSID. The last
        // report refers to that row's ID by VirtID, keeping sensor, parameter and report linked.
        EXPECT_EQ(p.draft->parameters.back().VSID, p.draft->virtualSensors[0].ID);
        EXPECT_EQ(p.draft->reports.back().VirtID, p.draft->parameters.back().ID);
    }
}

// Each case is a document the editor would refuse. The parse must give no draft and an error
// holding the expected fragment; a fragment rather than the whole message lets a path prefix such
// as "sensors[1]: " stay unchecked where a case leaves it out.
TEST(ObjectDocument, WhatTheEditorWouldRefuseIsRefused) {
    // A valid code-15 sensor with serial 100101, used once by doc() and twice in the
    // duplicate-serial case.
    const std::string sensor =
        R"({"data_code": 15, "serial": 100101, "password": 1, "name": "Бак"})";
    // doc() puts the extra text after the sensors array and before the closing brace, so each case
    // writes only the part under test, starting with its own comma.
    const auto doc = [&](const std::string& rest) {
        return R"({"name": "Т", "channel": 1, "sensors": [)" + sensor + "]" + rest + "}";
    };
    struct Case {
        std::string json;
        std::string error;  // a part of the message
    } cases[] = {
        {"[1, 2", "not a JSON document"},
        {doc(R"(, "colour": 1)"), "unknown key \"colour\""},
        {R"({"name": "Т", "channel": 17})", "\"channel\" must be 1 to 16"},
        {R"({"name": "Т", "channel": "1"})", "\"channel\" must be a whole number"},
        {R"({"channel": 1})", "\"name\" is missing"},
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 12, "serial": 1, "password": 0, "name": "x"}]})",
         "sensors[0]: unknown data code 12"},
        {R"({"name": "Т", "channel": 1, "sensors": [)" + sensor + "," + sensor + "]}",
         "sensors[1]: Датчик номер 100101 уже существует"},
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 51, "serial": 1, "password": 0, "name": "x", "calibration": [{"raw": 1, "liter": 2}]}]})",
         "only fuel level sensors have a calibration table"},
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 15, "serial": 1, "password": 123456789, "name": "x"}]})",
         "\"password\" must be 0 to 99999999"},
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 15, "serial": 1, "password": 0, "name": "123456789012345678901234567890123456789012345678901"}]})",
         "\"name\" is longer than 50 characters"},
        {doc(R"(, "parameters": [{"serial": 100102, "parameter": 1, "alias": "a"}])"),
         "parameters[0]: 100102 is not a sensor of the object"},
        {doc(R"(, "parameters": [{"serial": 100101, "parameter": 11, "alias": "a"}])"),
         "data code 15 has no parameter 11"},
        {doc(R"(, "parameters": [{"serial": 100101, "parameter": 1, "alias": "a"}, {"serial": 100101, "parameter": 2, "alias": "a"}])"),
         "parameters[1]: ''a'' уже существует. Задайте другое имя"},
        {doc(R"(, "parameters": [{"serial": 100101, "parameter": 1, "alias": "a", "color": "red"}])"),
         "\"color\" must be \"#RRGGBB\" or 0 to 16777215"},
        {doc(R"(, "parameters": [{"serial": 100101, "parameter": 1, "alias": "a", "color": 16777216}])"),
         "\"color\" must be \"#RRGGBB\" or 0 to 16777215"},
        {doc(R"(, "parameters": [{"serial": 100101, "parameter": 1, "alias": "a", "color": -16777201}])"),
         "\"color\" must be \"#RRGGBB\" or 0 to 16777215"},
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 15, "serial": 1, "password": 0, "name": "x", "calibration": [{"raw": 1, "liter": 2}, {"raw": 1, "liter": 3}]}]})",
         "sensors[0]: Значение ''1'' уже есть в таблице"},
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 15, "serial": 1, "password": 0, "name": "x", "calibration": [{"raw": 1, "liter": 5}, {"raw": 2, "liter": 3}]}]})",
         "sensors[0]: Каждое следующее значение должно быть больше предыдущего"},
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 15, "serial": 1, "password": 0, "name": "x", "calibration": [{"raw": 1, "liter": 0}, {"raw": 2, "liter": 1e308}]}]})",
         "sensors[0]: Значение ''1e+308'' вне допустимых пределов: от -1000000 до 1000000 л"},
        // Six digits, as the editor's field takes them.
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 15, "serial": 1000000, "password": 0, "name": "x"}]})",
         "\"serial\" must be 1 to 999999"},
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 15, "serial": 16777215, "password": 0, "name": "x"}]})",
         "\"serial\" must be 1 to 999999"},
        // Names stay on one line and whole; a character nobody sees is named by its code.
        {R"({"name": "Т\nТ", "channel": 1})", "\"name\" holds a line break"},
        {R"({"name": "Т\r", "channel": 1})", "\"name\" holds a line break"},
        {R"({"name": "Т\u0000Т", "channel": 1})",
         "\"name\" holds U+0000 at character 2, a control character"},
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 15, "serial": 1, "password": 0, "name": "Бак\t2"}]})",
         "sensors[0]: \"name\" holds U+0009 at character 4, a control character"},
        {doc(R"(, "parameters": [{"serial": 100101, "parameter": 1, "alias": "a\u007f"}])"),
         "parameters[0]: \"alias\" holds U+007F at character 2, a control character"},
        {doc(R"(, "virtual_sensors": [{"id": 1, "name": "v\n", "type": 11, "members": [100101]}])"),
         "\"name\" holds a line break"},
        // An empty display name is said as empty, not as one that exists already.
        {doc(R"(, "parameters": [{"serial": 100101, "parameter": 1, "alias": ""}])"),
         "parameters[0]: \"alias\" is empty"},
        // Names are stored in Windows-1251: what it cannot hold would come back as "?", so that
        // "Бак 🚌" and "Бак 🚗" would be stored as one "Бак ?".
        {doc(R"(, "parameters": [{"serial": 100101, "parameter": 1, "alias": "Бак 🚌"}, {"serial": 100101, "parameter": 2, "alias": "Бак 🚗"}])"),
         "parameters[0]: \"alias\" holds U+1F68C at character 5, which Windows-1251 has not"},
        {R"({"name": "خزان", "channel": 1})", "\"name\" holds U+062E at character 1"},
        {R"({"name": "油箱", "channel": 1})", "\"name\" holds U+6CB9 at character 1"},
        {R"({"name": "Т\u202Eабак", "channel": 1})", "\"name\" holds U+202E at character 2"},
        {R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 15, "serial": 1, "password": 0, "name": "Бак\u200B"}]})",
         "sensors[0]: \"name\" holds U+200B at character 4"},
        {R"({"name": "Т\u0085", "channel": 1})",
         "\"name\" holds U+0085 at character 2, a control character"},
        {doc(R"(, "virtual_sensors": [{"id": 1, "name": "v\u009b", "type": 11, "members": [100101]}])"),
         "\"name\" holds U+009B at character 2, a control character"},
        {R"({"name": "Бак\u00adБак", "channel": 1})",
         "\"name\" holds U+00AD at character 4, an invisible character"},
        {doc(R"(, "reports": [{"rep_code": 4, "serial": 100101}])"),
         "data code 15 has no report 4"},
        {doc(R"(, "reports": [{"rep_code": 2, "virtual_parameter": 3}])"),
         "no virtual parameter with id 3"},
        {doc(R"(, "virtual_sensors": [{"id": 1, "name": "v", "type": 11, "members": [100101, 7]}])"),
         "member 7 is not a sensor of the object"},
        {doc(R"(, "thresholds": {"fwindow": 16})"), "\"fwindow\" must be 0 to 15"},
        {doc(R"(, "thresholds": {"fuel_events": "прежний"})"),
         R"(thresholds: "fuel_events" must be "tank" or "classic")"},
        {doc(R"(, "thresholds": {"fuel_events": "Classic"})"),
         R"(thresholds: "fuel_events" must be "tank" or "classic")"},
        {doc(R"(, "thresholds": {"fuel_events": 1})"),
         R"(thresholds: "fuel_events" must be "tank" or "classic")"},
    };
    // The JSON is traced so that a failing case shows which document it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const DocumentParse p = ParseObjectDocument(c.json);
        // A refused document yields no partial draft at all, even when only a late part is wrong.
        EXPECT_FALSE(p.draft);
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
}

// What the editors say of a name: a tab, a NUL or DEL (which nobody sees in the field) by its code
// and place; a line break as before.
TEST(ObjectDocument, AControlCharacterInANameIsNamedByItsCodeAndPlace) {
    // Control characters other than line breaks are named by their code and a 1-based position
    // counted in characters, not bytes. In "Бак\t2" the tab is character 4 though it is the
    // seventh byte in UTF-8. A line break keeps the general message, and an accepted name gives an
    // empty string.
    const std::pair<std::string, std::string> cases[] = {
        {"Бак\t2", "Имя не может содержать управляющий символ U+0009 (позиция 4)"},
        {"Бак\x7f", "Имя не может содержать управляющий символ U+007F (позиция 4)"},
        {std::string("Б\0ак", 4), "Имя не может содержать управляющий символ U+0000 (позиция 2)"},
        {"Бак\n2", "Имя не может содержать переводы строк и другие управляющие символы"},
        {"Бак 2", ""},
    };
    // NameCharacterFault returns the editor's message itself, so the cases compare whole texts
    // rather than fragments.
    for (const auto& [name, fault] : cases) EXPECT_EQ(NameCharacterFault(name), fault) << name;
}

// Both ends of the range the editor's six-digit field takes, 1 and 999999, parse and keep their
// value; 1000000 and above are refused in the cases above.
TEST(ObjectDocument, TakesTheSerialsTheEditorTakes) {
    for (const int64_t serial : {int64_t{1}, int64_t{999999}}) {
        // The JSON's own braces are doubled so that fmt leaves them as literal braces and fills
        // only the serial.
        const DocumentParse p = ParseObjectDocument(fmt::format(
            R"({{"name": "Т", "channel": 1, "sensors": [{{"data_code": 15, "serial": {}, "password": 0, "name": "Бак"}}]}})",
            serial));
        ASSERT_TRUE(p.draft) << p.error;
        EXPECT_EQ(p.draft->sensors[0].Serial, serial);
    }
}

// A minimal document. Thresholds left out equal a default DraftThresholds, and a parameter with
// "graph": false also gets Visible false. A real sensor's row gets OperCode 255, and SerialText is
// zero-padded to six digits (5 becomes "000005").
TEST(ObjectDocument, LeftOutPartsTakeTheEditorsDefaults) {
    const DocumentParse p = ParseObjectDocument(
        R"({"name": "Т", "channel": 2, "sensors": [{"data_code": 19, "serial": 5, "password": 0, "name": "П"}],
            "parameters": [{"serial": 5, "parameter": 2, "alias": "Пассажиры", "graph": false}]})");
    ASSERT_TRUE(p.draft) << p.error;
    // Compares with a value-initialised DraftThresholds, so any default the draft type itself
    // gives is what a document without thresholds gets.
    EXPECT_EQ(p.draft->thresholds, DraftThresholds{});
    EXPECT_EQ(p.draft->parameters[0].Visible, false);
    EXPECT_EQ(p.draft->parameters[0].OperCode, 255);
    EXPECT_EQ(p.draft->sensors[0].SerialText, "000005");
    // Reports left out: each sensor's by default, as the editor gives a sensor added.
    EXPECT_EQ(p.draft->reports, (std::vector<DraftReport>{{1, 5, 0}}));
}

// Reports left out are filled per sensor, in sensor order, from each data code's default set. Code
// 15 gives reports 1 and 2, code 14 gives 2, and code 68 gives 1 and 3, each with no virtual id.
// An explicit empty list means no reports at all, not the defaults.
TEST(ObjectDocument, ReportsLeftOutAreEachSensorsDefaultsAndAnEmptyListStaysEmpty) {
    const std::string sensors =
        R"("sensors": [{"data_code": 15, "serial": 7, "password": 0, "name": "Бак"},
                       {"data_code": 14, "serial": 8, "password": 0, "name": "Бак 2"},
                       {"data_code": 68, "serial": 9, "password": 0, "name": "Качество"}])";
    const DocumentParse left =
        ParseObjectDocument(R"({"name": "Т", "channel": 1, )" + sensors + "}");
    ASSERT_TRUE(left.draft) << left.error;
    EXPECT_EQ(left.draft->reports,
              (std::vector<DraftReport>{{1, 7, 0}, {2, 7, 0}, {2, 8, 0}, {1, 9, 0}, {3, 9, 0}}));
    // The presence of the "reports" key, not its content, decides whether defaults are filled in.
    const DocumentParse empty =
        ParseObjectDocument(R"({"name": "Т", "channel": 1, "reports": [], )" + sensors + "}");
    ASSERT_TRUE(empty.draft) << empty.error;
    EXPECT_TRUE(empty.draft->reports.empty());
}

// Documents of objects with the default rules read and write as they did before there was a
// choice; only the earlier rules are named.
TEST(ObjectDocument, TheRulesOfFindingRefuellingsAreNamedOnlyWhenTheEarlierOnesAreChosen) {
    // Table of how "fuel_events" is read into the draft and whether writing the draft back names
    // it.
    struct Case {
        const char* key;  // the thresholds' "fuel_events", or nullptr for none
        // The FuelEvents value expected in the parsed draft.
        const char* draft;
        // Whether the written document holds a "fuel_events" key.
        bool written;
    } cases[] = {
        {nullptr, "", false},
        {"tank", "", false},
        {"classic", "classic", true},
    };
    // "tank" and a missing key both become the empty default in the draft and are left out when
    // written; only "classic" survives both ways.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "no key");
        // The key is added after "up": 20 inside the thresholds object, hence its leading comma.
        const std::string rules = c.key ? fmt::format(R"(, "fuel_events": "{}")", c.key) : "";
        const DocumentParse p = ParseObjectDocument(
            R"({"name": "Т", "channel": 1, "sensors": [{"data_code": 15, "serial": 1, "password": 0, "name": "Бак"}],
                "thresholds": {"up": 20)" +
            rules + "}}");
        ASSERT_TRUE(p.draft) << p.error;
        EXPECT_EQ(p.draft->thresholds.FuelEvents, c.draft);
        // Up is checked too, so naming the rules does not disturb the numbers around it.
        EXPECT_EQ(p.draft->thresholds.Up, 20);
        // The draft is written back and read as plain JSON, so the check looks at the document's
        // keys rather than at another parse.
        const auto back = nlohmann::json::parse(ObjectDocumentJson(*p.draft));
        EXPECT_EQ(back["thresholds"].contains("fuel_events"), c.written);
        if (c.written) {
            EXPECT_EQ(back["thresholds"]["fuel_events"], c.key);
        }
    }
}

// The document gives colours as #RRGGBB, while the stored number holds red in the low byte. So
// #FF0000 is stored as 255 and #0000FF as 16711680. #1F77B4 reverses to 0xB4771F = 180*65536 +
// 119*256 + 31 = 11826975.
TEST(ObjectDocument, ColoursAreRgbInTheDocumentAndRedLowInTheDatabase) {
    struct Case {
        std::string document;
        int64_t stored;
    } cases[] = {{"#1F77B4", 11826975}, {"#FF0000", 255}, {"#000000", 0}, {"#0000ff", 16711680}};
    for (const Case& c : cases) {
        EXPECT_EQ(ColorFromDocument(c.document), c.stored) << c.document;
        // ColorToDocument writes upper-case hex digits, so the expected text is upper-cased; a
        // lower-case document such as #0000ff comes back as #0000FF.
        std::string upper = c.document;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(ColorToDocument(c.stored), upper);
    }
    // A system colour a database may hold is shown as its number, and a document does not take it.
    EXPECT_FALSE(ColorFromDocument("-16777201"));
    EXPECT_EQ(ColorToDocument(-16777201), "-16777201");
    // Five hex digits, or a non-hex digit, are refused rather than padded or partly read.
    EXPECT_FALSE(ColorFromDocument("#12345"));
    EXPECT_FALSE(ColorFromDocument("#12345G"));
}

// RenumberVirtualIds numbers virtual sensors from the first base plus one and virtual parameter
// rows from the second base plus one, rewriting every reference. With 40 and 70 the fixture's
// virtual sensor 5 becomes 41 and its sum row 9 becomes 71. The sum row's VSID and the report's
// VirtID follow.
TEST(ObjectDocument, RenumberingMovesIdsAndTheirReferencesTogether) {
    ObjectDraft d = test::FuelTruck();
    RenumberVirtualIds(d, 40, 70);
    EXPECT_EQ(d.virtualSensors[0].ID, 41);
    // parameters[4] is the fixture's sum row, pushed after the four real sensors' rows.
    EXPECT_EQ(d.parameters[4].VSID, 41);
    EXPECT_EQ(d.parameters[4].ID, 71);
    // reports[2] is the fixture's report on the sum, the one with VirtID 9 and serial 0.
    EXPECT_EQ(d.reports[2].VirtID, 71);
    // Real sensors' rows keep ID 0 and refer to no virtual sensor.
    EXPECT_EQ(d.parameters[0].ID, 0);
    EXPECT_EQ(d.parameters[0].VSID, 0);
    EXPECT_EQ(d.reports[0].VirtID, 0);
}

}  // namespace
}  // namespace tv::store
