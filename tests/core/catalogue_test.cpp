/*
 * Checks the static catalogue of sensor type codes. For each code it covers the model name, kind,
 * file code, archive tables and record sizes, parameter lists and names, readouts, reports and the
 * editor's report menu, clock parameters, the archive-password rule and the virtual-sensor kinds.
 * kCodeCases holds the expected row of every code AllCodes returns, and the first test walks it
 * code by code, including the round trips from model name and from decimal text back to the code.
 * Codes outside the table fall back to an unknown model name, an empty file code, a table count of
 * 1 and empty lists.
 */
#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <vector>

namespace tv::core {
namespace {

using K = SensorKind;

// Expected catalogue row of one code. tables is checked against both TableCount and the number of
// ArchiveTables, parameters against the length of ParameterNames, and passwordRule against
// ArchivePasswordIsSettingsPassword.
struct CodeCase {
    int code;
    const char* model;
    SensorKind kind;
    const char* fileCode;
    int tables;
    int parameters;
    bool passwordRule;
    SensorClock clock;  // read parameter, write parameter, set directly
};

// The whole catalogue as the object editor, the reading and the radio see it.
const CodeCase kCodeCases[] = {
    {11, "QX-110", K::kFuelLevel, "FS", 3, 10, true, {28, 13, false}},
    {13, "QX-130", K::kFuelLevel, "FS", 3, 10, true, {28, 13, false}},
    {14, "QX-140", K::kFuelLevel, "FS", 1, 2, false, {6, 8, true}},
    {15, "QX-145", K::kFuelLevel, "FS", 3, 10, false, {27, 12, true}},
    {16, "QX-150", K::kFuelLevel, "FS", 1, 2, false, {6, 8, true}},
    {17, "QX-170", K::kFuelLevel, "FS", 1, 2, false, {7, 8, true}},
    {19, "QP-210", K::kPassenger, "AS", 1, 2, true, {5, 6, false}},
    {26, "QN-230", K::kTilt, "DN", 1, 3, true, {15, 6, false}},
    {27, "QC-250", K::kContainer, "VK", 1, 1, true, {10, 11, false}},
    {28, "QT-260", K::kTemperature, "DT", 1, 3, true, {14, 15, false}},
    {29, "QD-270", K::kDiscreteInput, "DI", 1, 5, false, {21, 20, true}},
    {31, "QE-240", K::kExcavator, "ES", 1, 3, true, {17, 6, false}},
    {42, "QR-220", K::kJammerDetector, "RD", 1, 1, true, {5, 6, false}},
    {51, "QU-310 (Датчик температуры)", K::kTemperature, "DT", 1, 3, true, {14, 15, false}},
    {52, "QU-310 (Датчик вращения)", K::kRotation, "DV", 1, 3, true, {17, 17, false}},
    {53, "QU-310 (Датчик контроля моточасов)", K::kEngineHours, "DM", 1, 1, true, {8, 8, false}},
    {55, "QU-310 (Датчик угла наклона)", K::kTilt, "DN", 1, 3, true, {16, 16, false}},
    {56, "QU-310 (Датчик работы экскаватора)", K::kExcavator, "ES", 1, 3, true, {18, 14, false}},
    {57, "QU-310 (Датчик выгрузки контейнеров)", K::kContainer, "VK", 1, 1, true, {11, 11, false}},
    {61, "QU-320 (Датчик температуры)", K::kTemperature, "DT", 1, 3, false, {15, 15, true}},
    {62, "QU-320 (Датчик вращения)", K::kRotation, "DV", 1, 3, false, {17, 17, true}},
    {63, "QU-320 (Датчик контроля моточасов)", K::kEngineHours, "DM", 1, 1, false, {8, 8, true}},
    {65, "QU-320 (Датчик угла наклона)", K::kTilt, "DN", 1, 3, false, {16, 16, true}},
    {66, "QU-320 (Датчик работы экскаватора)", K::kExcavator, "ES", 1, 3, false, {18, 14, true}},
    {67, "QU-320 (Датчик выгрузки контейнеров)", K::kContainer, "VK", 1, 1, false, {11, 11, true}},
    {68, "QU-320 (Датчик качества вождения)", K::kDrivingQuality, "DK", 2, 6, false, {8, 9, true}},
    {81, "QU-325(Датчик температуры)", K::kTemperature, "DT", 1, 3, false, {16, 16, true}},
    {82, "QU-325(Датчик вращения)", K::kRotation, "DV", 1, 3, false, {18, 18, true}},
    {83, "QU-325(Датчик контроля моточасов)", K::kEngineHours, "DM", 1, 1, false, {9, 9, true}},
    {85, "QU-325(Датчик угла наклона)", K::kTilt, "DN", 1, 3, false, {17, 17, true}},
    {86, "QU-325(Датчик работы экскаватора)", K::kExcavator, "ES", 1, 3, false, {19, 15, true}},
    {87, "QU-325(Датчик выгрузки контейнеров)", K::kContainer, "VK", 1, 1, false, {12, 12, true}},
    {88, "QU-325(Датчик качества вождения)", K::kDrivingQuality, "DK", 2, 6, false, {9, 10, true}},
};

TEST(Catalogue, EveryCodeWithItsModelKindFileTablesParametersPasswordRuleAndClock) {
    // The sizes are asserted first, so a code added to the catalogue without a row here fails at
    // once instead of going unchecked.
    ASSERT_EQ(AllCodes().size(), std::size(kCodeCases));
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(IsKnownCode(c.code));
        EXPECT_EQ(ModelName(c.code), c.model);
        EXPECT_EQ(CodeFromModelName(c.model), c.code);
        EXPECT_EQ(KindOf(c.code), c.kind);
        EXPECT_EQ(FileCode(c.code), c.fileCode);
        // The code must also survive as decimal text through CodeFromText.
        EXPECT_EQ(FileCode(CodeFromText(std::to_string(c.code))), c.fileCode);
        EXPECT_EQ(TableCount(c.code), c.tables);
        EXPECT_EQ(ArchiveTables(c.code).size(), static_cast<size_t>(c.tables));
        EXPECT_EQ(ParameterNames(c.code).size(), static_cast<size_t>(c.parameters));
        EXPECT_EQ(ArchivePasswordIsSettingsPassword(c.code), c.passwordRule);
        EXPECT_EQ(ClockOf(c.code), c.clock);
        EXPECT_EQ(IsFuelCode(c.code), c.kind == K::kFuelLevel);
        EXPECT_EQ(IsTemperatureCode(c.code), c.kind == K::kTemperature);
        // Every offered parameter is recognised back from its list name.
        const auto names = ParameterNames(c.code);
        // Parameter numbers are one-based and returned as text, so the first name maps to "1".
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(ParameterNumberFromName(c.code, names[i]), std::to_string(i + 1));
    }
}

// For these codes TableCount is 1 while ArchiveTables is empty.
TEST(Catalogue, CodesOutsideTheTable) {
    for (int code : {0, 12, 18, 54, 89, 255, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ModelName(code), "Неизвестный тип");
        EXPECT_EQ(FileCode(code), "");
        EXPECT_EQ(TableCount(code), 1);
        EXPECT_TRUE(ArchiveTables(code).empty());
        EXPECT_TRUE(ParameterNames(code).empty());
        EXPECT_EQ(ParameterName(code, 1), "");
        EXPECT_EQ(ReportName(1, code), "");
        EXPECT_FALSE(ArchivePasswordIsSettingsPassword(code));
        EXPECT_EQ(ClockOf(code), std::nullopt);
    }
    // CodeFromText takes only exact decimal text. A sign, a blank, letters or leading zeros
    // ("0011") do not give code 11, and "12" parses to a code the table lacks.
    for (const char* text : {"12", "", "1 1", "11 ", "+11", "-11", "abc", "0011"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FileCode(CodeFromText(text)), "");
        EXPECT_EQ(TableCount(CodeFromText(text)), 1);
        EXPECT_FALSE(IsFuelCode(CodeFromText(text)));
    }
    // The blank before the parenthesis matters.
    EXPECT_EQ(CodeFromModelName("QU-325 (Датчик температуры)"), 0);
    // Model names are matched exactly, letter case included.
    EXPECT_EQ(CodeFromModelName("qx-110"), 0);
    EXPECT_EQ(CodeFromModelName(""), 0);
}

// Numbers are one-based; 0 and numbers past the list give an empty name. The counted form falls
// back to the display name for codes 29 and 68, but it is empty for code 11 numbers 3, 8 and 10
// and for code 81 number 2, so callers must allow an empty name.
TEST(Catalogue, ParameterNamesDisplayNamesAndCountedForms) {
    struct Case {
        int code;
        int number;
        bool counted;
        const char* name;
    } cases[] = {
        {11, 1, false, "Уровень топлива"},
        {11, 10, false, "Угол крена"},
        {11, 11, false, ""},
        {11, 0, false, ""},
        {14, 9, false, "Угол тангажа"},  // the fuel kinds share one list
        {52, 1, false, "Вращение"},
        {52, 2, false, "Состояние выхода 1"},
        {11, 1, true, "уровней топлива"},
        {11, 2, true, "температур"},
        {11, 3, true, ""},
        {11, 4, true, "попаданий в ямы"},
        {11, 5, true, "резких ускорений"},
        {11, 6, true, "резкий торможений"},
        {11, 7, true, "резких поворотов"},
        {11, 8, true, ""},
        {11, 10, true, ""},
        {51, 1, true, "температур"},
        {81, 2, true, ""},
        {19, 1, true, "Сумма присутствующих пассажиров"},
        {19, 2, true, "Общее количество пассажиров"},
        {19, 1, false, "Присутствие пассажира"},
        {29, 1, true, "Температура"},  // no counted form: the display name
        {68, 6, true, "Опрокидывание"},
        {29, 5, false, "Состояние входа 2"},
        {42, 1, false, "Обнаружение сигнала"},
        {53, 1, false, "Состояние выхода"},
        {27, 1, false, "Опрокидывание контейнера"},
        {26, 1, false, "Угол наклона"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParameterName(c.code, c.number, c.counted), c.name)
            << c.code << "/" << c.number << (c.counted ? " counted" : "");
    // Display names and list names can differ: code 52 parameter 1 shows as "Вращение" but is
    // listed, and looked up, as "Скорость вращения". The reverse lookup covers only the parameters
    // a code offers, so code 14 with two parameters cannot find number 9 of the shared fuel list.
    EXPECT_EQ(ParameterName(52, 1), "Вращение");
    EXPECT_EQ(ParameterNames(52).front(), "Скорость вращения");
    EXPECT_EQ(ParameterNumberFromName(52, "Скорость вращения"), "1");
    EXPECT_EQ(ParameterNumberFromName(52, "Вращение"), "");
    EXPECT_EQ(ParameterNumberFromName(14, "Угол тангажа"), "");  // not offered by code 14
    EXPECT_EQ(ParameterNumberFromName(11, "Угол тангажа"), "9");
}

// Each table's archive number and record size. Code 68 has tables 2 and 3 only, and unknown code
// 12 has none.
TEST(Catalogue, ArchivesTheirNumbersAndRecordSizes) {
    struct Archive {
        int number;
        int recordSize;
        bool operator==(const Archive&) const = default;
    };
    const struct Case {
        int code;
        std::vector<Archive> archives;
    } cases[] = {
        {11, {{1, 10}, {2, 13}, {3, 6}}},
        {14, {{1, 10}}},
        {68, {{2, 13}, {3, 6}}},  // no level archive
        {19, {{1, 6}}},
        {26, {{1, 7}}},
        {27, {{1, 7}}},
        {29, {{1, 7}}},
        {42, {{1, 6}}},
        {51, {{1, 7}}},
        {52, {{1, 8}}},
        {53, {{1, 6}}},
        {86, {{1, 7}}},
        {12, {}},
    };
    for (const Case& c : cases) {
        std::vector<Archive> archives;
        for (ArchiveTable t : ArchiveTables(c.code))
            archives.push_back({ArchiveNumber(t), RecordSize(t)});
        EXPECT_EQ(archives, c.archives) << c.code;
    }
}

// Identification 0 is expected for every code but 11 and 15. A new sensor gets a subset of the
// offered reports: codes 11 and 15 offer 1, 2 and 3 but default to 1 and 2.
TEST(Catalogue, IdentificationParameterAndReportsOffered) {
    const struct Case {
        int code;
        int identification;
        std::vector<int> reports;
        std::vector<int> defaults;  // what a new sensor gets
    } cases[] = {
        {11, 18, {1, 2, 3}, {1, 2}},
        {15, 18, {1, 2, 3}, {1, 2}},
        {14, 0, {2}, {2}},
        {88, 0, {1, 3}, {1, 3}},
        {19, 0, {1}, {1}},
        {87, 0, {1}, {1}},
        {12, 0, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IdentificationParameter(c.code), c.identification) << c.code;
        const auto reports = ReportCodes(c.code);
        EXPECT_EQ(std::vector<int>(reports.begin(), reports.end()), c.reports) << c.code;
        EXPECT_EQ(DefaultReportCodes(c.code), c.defaults) << c.code;
    }
}

// A new sensor draws what a user reads first; every known code draws something, and nothing
// it does not offer.
TEST(Catalogue, ChartLinesOfANewSensor) {
    // Scans numbers 0 to 11, one past the longest list of ten, so out-of-range numbers are checked
    // too.
    const auto charted = [](int code) {
        std::vector<int> out;
        for (int n = 0; n <= 11; ++n)
            if (ChartedByDefault(code, n)) out.push_back(n);
        return out;
    };
    const struct Case {
        int code;
        std::vector<int> numbers;
    } cases[] = {
        {11, {1}}, {14, {1}}, {15, {1}}, {19, {1}}, {29, {4, 5}}, {52, {1}}, {68, {1}}, {12, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(charted(c.code), c.numbers) << c.code;
    // Every code in AllCodes charts at least one parameter.
    for (const int code : AllCodes()) EXPECT_FALSE(charted(code).empty()) << code;
}

TEST(Catalogue, ReadoutsOfParameters) {
    using R = Readout;
    const struct Case {
        int code;
        int number;
        Readout readout;
    } cases[] = {
        {15, 1, R::kFuel},    {13, 3, R::kMoving},  {15, 8, R::kNone},    {14, 2, R::kInteger},
        {11, 9, R::kInteger}, {68, 1, R::kMoving},  {68, 6, R::kNone},    {88, 3, R::kInteger},
        {19, 1, R::kPresent}, {19, 2, R::kInteger}, {42, 1, R::kPresent}, {26, 1, R::kInteger},
        {26, 2, R::kOnOff},   {29, 5, R::kOnOff},   {53, 1, R::kOnOff},   {27, 1, R::kNone},
        {11, 11, R::kNone},   {52, 0, R::kNone},    {12, 1, R::kNone},
    };
    // kNone covers both numbers outside a list (11/11, 52/0, unknown 12) and listed parameters
    // without a readout, such as 15/8, 68/6 and 27/1.
    for (const Case& c : cases)
        EXPECT_EQ(ReadoutOf(c.code, c.number), c.readout) << c.code << "/" << c.number;
}

// The fuel kinds share one parameter list, movement among it: only the codes that offer it
// record it.
TEST(Catalogue, SensorsThatRecordMovement) {
    // The vector is compared as a whole, so AllCodes must yield these codes in this order. Besides
    // fuel codes 11, 13 and 15, the driving-quality codes 68 and 88 record movement, while fuel
    // codes 14, 16 and 17 do not.
    std::vector<int> moving;
    for (const int code : AllCodes())
        if (RecordsMovement(code)) moving.push_back(code);
    EXPECT_EQ(moving, (std::vector<int>{11, 13, 15, 68, 88}));
    EXPECT_FALSE(RecordsMovement(0));
}

TEST(Catalogue, ReportNames) {
    struct Case {
        int repCode;
        int code;
        const char* name;
    } cases[] = {
        {1, 11, "По маршруту"},
        {2, 16, "По топливу"},
        {3, 13, "По качеству вождения"},
        {4, 11, ""},
        {1, 68, "По маршруту"},
        {2, 68, ""},
        {3, 88, "По качеству вождения"},
        {7, 19, "По пассажирам"},
        {1, 26, "По датчику угла наклона"},
        {1, 87, "По выгрузке контейнера"},
        {1, 28, "По датчику температуры"},
        {1, 29, "По датчику дискретного ввода"},
        {1, 66, "По работе экскаватора"},
        {1, 42, "По работе GPS/ГОНАСС подавителя"},
        {1, 82, "По датчику вращения"},
        {0, 53, "По датчику контроля моточасов"},
    };
    // For codes 19 and 53 the report number is not matched: 7 and 0 still name their one report.
    // For fuel and driving-quality codes, an unknown number (4) or one the code does not offer (2
    // for 68) gives an empty name.
    for (const Case& c : cases) EXPECT_EQ(ReportName(c.repCode, c.code), c.name) << c.code;
}

// The object editor's "Добавить отчет" menu, every code of every kind: its names and the report
// codes they are stored with.
TEST(Catalogue, ReportMenuOfTheObjectEditor) {
    using Menu = std::vector<std::pair<std::string, int>>;
    const Menu fuel{{"По маршруту", 1}, {"По топливу", 2}, {"По качеству вождения", 3}};
    // Codes sharing a menu are grouped. Single-report kinds store their report as 1, codes 14, 16
    // and 17 store fuel as 2, and 68 and 88 skip 2; codes 12 and 0 get an empty menu.
    const std::vector<std::pair<std::vector<int>, Menu>> table = {
        {{11, 13, 15}, fuel},
        {{14, 16, 17}, {{"По топливу", 2}}},
        {{19}, {{"По пассажирам", 1}}},
        {{26, 55, 65, 85}, {{"По датчику угла наклона", 1}}},
        {{27, 57, 67, 87}, {{"По выгрузке контейнеров", 1}}},
        {{28, 51, 61, 81}, {{"По датчику температуры", 1}}},
        {{29}, {{"По датчику дискретного ввода", 1}}},
        {{31, 56, 66, 86}, {{"По работе экскаватора", 1}}},
        {{42}, {{"По работе GPS/ГЛОНАСС подавителя", 1}}},
        {{52, 62, 82}, {{"По датчику вращения", 1}}},
        {{53, 63, 83}, {{"По датчику контроля моточасов", 1}}},
        {{68, 88}, {{"По маршруту", 1}, {"По качеству вождения", 3}}},
        {{12, 0}, {}},
    };
    for (const auto& [codes, expected] : table)
        for (const int code : codes) {
            Menu menu;
            // Items are compared as (name, repCode) pairs in menu order.
            for (const auto& item : ReportMenu(code)) menu.emplace_back(item.name, item.repCode);
            EXPECT_EQ(menu, expected) << code;
        }
}

TEST(Catalogue, VirtualSensorNames) {
    // Operations 1 and 2 are sum and mean; any other number, including whatever CodeFromText makes
    // of "x", has no name.
    EXPECT_EQ(VirtualOperationName(1), "Сумма");
    EXPECT_EQ(VirtualOperationName(2), "Среднее значение");
    EXPECT_EQ(VirtualOperationName(3), "");
    EXPECT_EQ(VirtualOperationName(CodeFromText("x")), "");
    EXPECT_EQ(MemberKindName(11), "ДУТ");
    EXPECT_EQ(MemberKindName(19), "QP-210");
    EXPECT_EQ(MemberKindName(51), "Датчик температуры");
    // MemberKindName names only the base code of each virtual member kind (11, 51, 19). Code 13 is
    // a fuel code but not a base, so it reads as unknown.
    EXPECT_EQ(MemberKindName(13), "Неизвестный тип");
    // The kinds a virtual sensor combines, in the editor's order, and their members.
    EXPECT_EQ(std::vector<int>(VirtualMemberKinds().begin(), VirtualMemberKinds().end()),
              (std::vector<int>{11, 51, 19}));
    // The first argument is the sensor code, the second the kind. 16 and 81 join the fuel and
    // temperature kinds. 68 records movement like a fuel code but is not a fuel member, and 19
    // joins only its own kind.
    EXPECT_TRUE(IsVirtualMember(16, 11));
    EXPECT_TRUE(IsVirtualMember(81, 51));
    EXPECT_TRUE(IsVirtualMember(19, 19));
    EXPECT_FALSE(IsVirtualMember(68, 11));
    EXPECT_FALSE(IsVirtualMember(19, 51));
    EXPECT_FALSE(IsVirtualMember(11, 26));
    // What a virtual sensor of each kind makes and feeds: the reports by the editor's menu names.
    EXPECT_EQ(VirtualReportKinds(11), (std::vector<std::string>{"По топливу"}));
    EXPECT_EQ(VirtualReportKinds(51), (std::vector<std::string>{"По датчику температуры"}));
    EXPECT_TRUE(VirtualReportKinds(19).empty());
    // Each kind makes two lines. Fuel and temperature sum and average parameter 1. Passengers sum
    // parameter 1 and parameter 2, both with operation 1.
    const struct {
        int kind;
        std::vector<std::string> titles;
        std::vector<int> parameters, operations;
    } lines[] = {
        {11, {"Сумма уровней топлива", "Среднее значение уровней топлива"}, {1, 1}, {1, 2}},
        {51, {"Сумма температур", "Среднее значение температур"}, {1, 1}, {1, 2}},
        {19, {"Сумма присутствующих пассажиров", "Общее количество пассажиров"}, {1, 2}, {1, 1}},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> titles;
        std::vector<int> parameters, operations;
        for (const VirtualLine& l : VirtualLines(c.kind)) {
            titles.push_back(l.title);
            parameters.push_back(l.parameter);
            operations.push_back(l.operation);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(parameters, c.parameters);
        EXPECT_EQ(operations, c.operations);
    }
}

// InKind compares against the base code of a kind: 85 is in tilt kind 26 but not in 55, and
// temperature codes 28 and 81 both belong to 51.
TEST(Catalogue, KindMembershipAndReportSubstitutes) {
    EXPECT_TRUE(InKind(85, 26));
    EXPECT_TRUE(InKind(28, 51));
    EXPECT_TRUE(InKind(81, 51));
    EXPECT_FALSE(InKind(52, 51));
    EXPECT_TRUE(InKind(88, 68));
    EXPECT_FALSE(InKind(85, 55));  // not the base code of its kind
    EXPECT_FALSE(InKind(12, 26));

    // ReportCanUse depends on the report as well as on the two codes. 68 with 13 is allowed for
    // report 3 but not for report 2, and unknown 12 is allowed nothing.
    EXPECT_TRUE(ReportCanUse(31, 56, 1));
    EXPECT_FALSE(ReportCanUse(68, 13, 2));
    EXPECT_TRUE(ReportCanUse(68, 13, 3));
    EXPECT_TRUE(ReportCanUse(14, 88, 1));
    EXPECT_TRUE(ReportCanUse(11, 16, 2));
    EXPECT_FALSE(ReportCanUse(51, 52, 1));
    EXPECT_FALSE(ReportCanUse(12, 12, 1));
}

// The hint names each distinct model whose archive password is the settings password, in
// first-seen order. In several, 51 and 11 appear twice but once in the text, and 14 adds nothing.
// Codes without the rule (14, 68, unknown 12) give an empty hint, and a single model takes the
// singular wording.
TEST(Catalogue, PasswordRuleHint) {
    const std::vector<int> none{14, 68, 12};
    EXPECT_EQ(PasswordRuleHint(none), "");
    const std::vector<int> one{14, 11, 11};
    EXPECT_EQ(
        PasswordRuleHint(one),
        "Датчики типа QX-110: в столбце «Пароль на считывание архива» введите пароль настроек "
        "датчика, у них это один пароль");
    const std::vector<int> several{51, 14, 19, 51, 11};
    EXPECT_EQ(PasswordRuleHint(several),
              "Датчики типов QU-310 (Датчик температуры), QP-210, QX-110: в столбце «Пароль на "
              "считывание архива» введите пароль настроек датчика, у них это один пароль");
}

}  // namespace
}  // namespace tv::core
