#include "analysis/report_tabs.h"

#include <string>

namespace tv::analysis {
namespace {

using T = ReportTab;

constexpr std::string_view kStart = "Начало";
constexpr std::string_view kEnd = "Конец";
constexpr std::string_view kDuration = "Продолжительность";

std::vector<std::string_view> IntervalHeaders() {
    return {kStart, kEnd, kDuration};
}

std::vector<std::string_view> StateHeaders() {
    return {kStart, kEnd, kDuration, "Состояние"};
}

std::vector<std::string_view> FuelTripHeaders() {
    return {kStart, kEnd, kDuration, "Расход", "Средний расход"};
}

const std::vector<double> kQuarters{0.25, 0.25, 0.25};
const std::vector<double> kTwoFifths{0.4, 0.4};

ReportTabSpec StateSpec(StateTable table) {
    return {StateTableCaption(table), StateHeaders(), kQuarters};
}

std::array<ReportTabSpec, kReportTabCount> BuildSpecs() {
    std::array<ReportTabSpec, kReportTabCount> s;
    const auto set = [&s](ReportTab tab, ReportTabSpec spec) {
        s[static_cast<size_t>(tab)] = std::move(spec);
    };
    set(T::kRoute, {"Информация по маршруту", {"Параметр", "Значение"}, {0.7}});
    set(T::kTrips, {"Поездки", FuelTripHeaders(), {0.3, 0.3, 0.2, 0.1}});
    set(T::kStops, {"Стоянки", FuelTripHeaders(), {0.3, 0.3, 0.2, 0.1}});
    set(T::kRefuels, {"Заправки", {kStart, kEnd, "Объём"}, kTwoFifths});
    set(T::kDrains, {"Сливы", {kStart, kEnd, "Объём"}, {0.35, 0.35}});
    set(T::kConsumption,
        {"Расход топлива", {"Событие", "С учетом сливов", "Без учета сливов"}, {0.6, 0.2}});
    set(T::kDrivingQuality, {"Качество вождения", {"Событие", "Количество"}, {0.5}});
    set(T::kEmergencies, {"Экстренные ситуации", {"Событие", "Время"}, {0.5}});
    set(T::kPassengers, {"Пассажиры", IntervalHeaders(), kTwoFifths});
    set(T::kJammer, {"GPS/ГЛОНАСС подавитель", IntervalHeaders(), kTwoFifths});
    set(T::kTiltOutput1, StateSpec(StateTable::kTiltOutput1));
    set(T::kTiltOutput2, StateSpec(StateTable::kTiltOutput2));
    set(T::kContainers, {"Выгрузка контейнеров", {"Время выгрузки"}, {}});
    set(T::kTemperatureOutput1, StateSpec(StateTable::kTemperatureOutput1));
    set(T::kTemperatureOutput2, StateSpec(StateTable::kTemperatureOutput2));
    set(T::kRotationOutput1, StateSpec(StateTable::kRotationOutput1));
    set(T::kRotationOutput2, StateSpec(StateTable::kRotationOutput2));
    set(T::kEngineHoursOutput, StateSpec(StateTable::kEngineHoursOutput));
    set(T::kTripsWithoutFuel, {"Поездки", IntervalHeaders(), kTwoFifths});
    set(T::kStopsWithoutFuel, {"Стоянки", IntervalHeaders(), kTwoFifths});
    set(T::kDiscreteInput1, StateSpec(StateTable::kDiscreteInput1));
    set(T::kDiscreteInput2, StateSpec(StateTable::kDiscreteInput2));
    set(T::kDiscreteOutput1, StateSpec(StateTable::kDiscreteOutput1));
    set(T::kDiscreteOutput2, StateSpec(StateTable::kDiscreteOutput2));
    return s;
}

}  // namespace

const ReportTabSpec& TabSpec(ReportTab tab) {
    static const std::array<ReportTabSpec, kReportTabCount> specs = BuildSpecs();
    return specs[static_cast<size_t>(tab)];
}

std::vector<double> ColumnShares(ReportTab tab) {
    const ReportTabSpec& spec = TabSpec(tab);
    std::vector<double> shares = spec.widths;
    double used = 0;
    for (double w : shares) used += w;
    shares.push_back(used < 1.0 ? 1.0 - used : 0.0);
    return shares;
}

ReportTab TabOf(StateTable table) {
    switch (table) {
        case StateTable::kTiltOutput1:
            return T::kTiltOutput1;
        case StateTable::kTiltOutput2:
            return T::kTiltOutput2;
        case StateTable::kTemperatureOutput1:
            return T::kTemperatureOutput1;
        case StateTable::kTemperatureOutput2:
            return T::kTemperatureOutput2;
        case StateTable::kRotationOutput1:
            return T::kRotationOutput1;
        case StateTable::kRotationOutput2:
            return T::kRotationOutput2;
        case StateTable::kEngineHoursOutput:
            return T::kEngineHoursOutput;
        case StateTable::kDiscreteInput1:
            return T::kDiscreteInput1;
        case StateTable::kDiscreteInput2:
            return T::kDiscreteInput2;
        case StateTable::kDiscreteOutput1:
            return T::kDiscreteOutput1;
        case StateTable::kDiscreteOutput2:
            return T::kDiscreteOutput2;
    }
    return T::kTiltOutput1;
}

ReportTabs::ReportTabs() {
    tables_.reserve(kReportTabCount);
    for (ReportTab tab : AllReportTabs()) {
        const ReportTabSpec& spec = TabSpec(tab);
        tables_.emplace_back(std::vector<std::string>(spec.headers.begin(), spec.headers.end()));
    }
}

std::vector<ReportTab> ReportTabs::visibleTabs() const {
    std::vector<ReportTab> shown;
    for (ReportTab tab : AllReportTabs())
        if (visible(tab)) shown.push_back(tab);
    return shown;
}

void ReportTabs::activate(std::optional<ReportTab> tab) {
    if (tab && visible(*tab)) {
        active_ = tab;
        return;
    }
    const auto shown = visibleTabs();
    active_ = shown.empty() ? std::nullopt : std::optional<ReportTab>(shown.front());
}

void ReportTabs::clearTables() {
    for (ReportTable& t : tables_) t.clear();
}

}  // namespace tv::analysis
