#include "core/catalogue.h"

#include <gtest/gtest.h>

namespace tv::core {
namespace {

using K = SensorKind;

struct CodeCase {
    int code;
    const char* model;
    SensorKind kind;
    const char* fileCode;
    int tables;
    int parameters;
    bool passwordRule;
};

// The whole catalogue as the object editor and the reading see it.
const CodeCase kCodeCases[] = {
    {11, "QX-110", K::kFuelLevel, "FS", 3, 10, true},
    {13, "QX-130", K::kFuelLevel, "FS", 3, 10, true},
    {14, "QX-140", K::kFuelLevel, "FS", 1, 2, false},
    {15, "QX-145", K::kFuelLevel, "FS", 3, 10, false},
    {16, "QX-150", K::kFuelLevel, "FS", 1, 2, false},
    {17, "QX-170", K::kFuelLevel, "FS", 1, 2, false},
    {19, "QP-210", K::kPassenger, "AS", 1, 2, true},
    {26, "QN-230", K::kTilt, "DN", 1, 3, true},
    {27, "QC-250", K::kContainer, "VK", 1, 1, true},
    {28, "QT-260", K::kTemperature, "DT", 1, 3, true},
    {29, "QD-270", K::kDiscreteInput, "DI", 1, 5, false},
    {31, "QE-240", K::kExcavator, "ES", 1, 3, true},
    {42, "QR-220", K::kJammerDetector, "RD", 1, 1, true},
    {51, "QU-310 (Датчик температуры)", K::kTemperature, "DT", 1, 3, true},
    {52, "QU-310 (Датчик вращения)", K::kRotation, "DV", 1, 3, true},
    {53, "QU-310 (Датчик контроля моточасов)", K::kEngineHours, "DM", 1, 1, true},
    {55, "QU-310 (Датчик угла наклона)", K::kTilt, "DN", 1, 3, true},
    {56, "QU-310 (Датчик работы экскаватора)", K::kExcavator, "ES", 1, 3, true},
    {57, "QU-310 (Датчик выгрузки контейнеров)", K::kContainer, "VK", 1, 1, true},
    {61, "QU-320 (Датчик температуры)", K::kTemperature, "DT", 1, 3, false},
    {62, "QU-320 (Датчик вращения)", K::kRotation, "DV", 1, 3, false},
    {63, "QU-320 (Датчик контроля моточасов)", K::kEngineHours, "DM", 1, 1, false},
    {65, "QU-320 (Датчик угла наклона)", K::kTilt, "DN", 1, 3, false},
    {66, "QU-320 (Датчик работы экскаватора)", K::kExcavator, "ES", 1, 3, false},
    {67, "QU-320 (Датчик выгрузки контейнеров)", K::kContainer, "VK", 1, 1, false},
    {68, "QU-320 (Датчик качества вождения)", K::kDrivingQuality, "DK", 2, 6, false},
    {81, "QU-325(Датчик температуры)", K::kTemperature, "DT", 1, 3, false},
    {82, "QU-325(Датчик вращения)", K::kRotation, "DV", 1, 3, false},
    {83, "QU-325(Датчик контроля моточасов)", K::kEngineHours, "DM", 1, 1, false},
    {85, "QU-325(Датчик угла наклона)", K::kTilt, "DN", 1, 3, false},
    {86, "QU-325(Датчик работы экскаватора)", K::kExcavator, "ES", 1, 3, false},
    {87, "QU-325(Датчик выгрузки контейнеров)", K::kContainer, "VK", 1, 1, false},
    {88, "QU-325(Датчик качества вождения)", K::kDrivingQuality, "DK", 2, 6, false},
};

TEST(Catalogue, EveryCodeWithItsModelKindFileTablesParametersAndPasswordRule) {
    ASSERT_EQ(AllCodes().size(), std::size(kCodeCases));
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(IsKnownCode(c.code));
        EXPECT_EQ(ModelName(c.code), c.model);
        EXPECT_EQ(CodeFromModelName(c.model), c.code);
        EXPECT_EQ(KindOf(c.code), c.kind);
        EXPECT_EQ(FileCode(c.code), c.fileCode);
        EXPECT_EQ(FileCode(std::to_string(c.code)), c.fileCode);
        EXPECT_EQ(TableCount(std::to_string(c.code)), c.tables);
        EXPECT_EQ(ArchiveTables(c.code).size(), static_cast<size_t>(c.tables));
        EXPECT_EQ(ParameterNames(c.code).size(), static_cast<size_t>(c.parameters));
        EXPECT_EQ(ArchivePasswordIsSettingsPassword(c.code), c.passwordRule);
        EXPECT_EQ(IsFuelCode(c.code), c.kind == K::kFuelLevel);
        EXPECT_EQ(IsTemperatureCode(std::to_string(c.code)), c.kind == K::kTemperature);
        // Every offered parameter is recognised back from its list name.
        const auto names = ParameterNames(c.code);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(ParameterNumberFromName(c.code, names[i]), std::to_string(i + 1));
    }
}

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
    }
    for (const char* text : {"12", "", "1 1", "11 ", "+11", "-11", "abc", "0011"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FileCode(std::string_view(text)), "");
        EXPECT_EQ(TableCount(std::string_view(text)), 1);
        EXPECT_FALSE(IsFuelCode(std::string_view(text)));
    }
    // The blank before the parenthesis matters.
    EXPECT_EQ(CodeFromModelName("QU-325 (Датчик температуры)"), 0);
    EXPECT_EQ(CodeFromModelName("qx-110"), 0);
    EXPECT_EQ(CodeFromModelName(""), 0);
}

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
    EXPECT_EQ(ParameterName("52", 1), "Вращение");
    EXPECT_EQ(ParameterNames(52).front(), "Скорость вращения");
    EXPECT_EQ(ParameterNumberFromName(52, "Скорость вращения"), "1");
    EXPECT_EQ(ParameterNumberFromName(52, "Вращение"), "");
    EXPECT_EQ(ParameterNumberFromName(14, "Угол тангажа"), "");  // not offered by code 14
    EXPECT_EQ(ParameterNumberFromName(11, "Угол тангажа"), "9");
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
    for (const Case& c : cases) EXPECT_EQ(ReportName(c.repCode, c.code), c.name) << c.code;
}

TEST(Catalogue, VirtualSensorNames) {
    EXPECT_EQ(VirtualOperationName(1), "Сумма");
    EXPECT_EQ(VirtualOperationName("2"), "Среднее значение");
    EXPECT_EQ(VirtualOperationName(3), "");
    EXPECT_EQ(VirtualOperationName("x"), "");
    EXPECT_EQ(MemberKindName(11), "ДУТ");
    EXPECT_EQ(MemberKindName(19), "QP-210");
    EXPECT_EQ(MemberKindName(51), "Датчик температуры");
    EXPECT_EQ(MemberKindName(13), "Неизвестный тип");
}

TEST(Catalogue, KindMembershipAndReportSubstitutes) {
    EXPECT_TRUE(InKind("85", 26));
    EXPECT_TRUE(InKind("28", 51));
    EXPECT_TRUE(InKind("81", 51));
    EXPECT_FALSE(InKind("52", 51));
    EXPECT_TRUE(InKind("88", 68));
    EXPECT_FALSE(InKind("85", 55));  // not the base code of its kind
    EXPECT_FALSE(InKind("12", 26));

    EXPECT_TRUE(ReportCanUse("31", "56", "1"));
    EXPECT_FALSE(ReportCanUse("68", "13", "2"));
    EXPECT_TRUE(ReportCanUse("68", "13", "3"));
    EXPECT_TRUE(ReportCanUse("14", "88", "1"));
    EXPECT_TRUE(ReportCanUse("11", "16", "2"));
    EXPECT_FALSE(ReportCanUse("51", "52", "1"));
    EXPECT_FALSE(ReportCanUse("12", "12", "1"));
}

TEST(Catalogue, PasswordRuleHint) {
    const std::vector<int> none{14, 68, 12};
    EXPECT_EQ(PasswordRuleHint(none), "");
    const std::vector<int> one{14, 11, 11};
    EXPECT_EQ(PasswordRuleHint(one),
              "Для датчиков типа QX-110 пароль на считывание архива должен совпадать с паролем "
              "настроек");
    const std::vector<int> several{51, 14, 19, 51, 11};
    EXPECT_EQ(PasswordRuleHint(several),
              "Для датчиков типов QU-310 (Датчик температуры), QP-210, QX-110 пароль на "
              "считывание архива должен совпадать с паролем настроек");
}

}  // namespace
}  // namespace tv::core
