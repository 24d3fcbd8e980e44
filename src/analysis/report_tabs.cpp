/*
 * Builds, once, the fixed layout of every report tab: its caption and headers as untranslated
 * source texts, and width shares for all columns but the last, looked up by the tab's enum value.
 * ColumnShares completes the widths. ReportRowBackground decides per tab which row colours reach
 * the window, the print and the export. TabOf maps a state table to its tab. ReportTabs owns one
 * ReportTable per tab in enum order, with headers translated at construction, together with which
 * tabs are shown and which one is active.
 */
#include "analysis/report_tabs.h"

#include <string>

#include "core/translation.h"

namespace tv::analysis {
namespace {

using T = ReportTab;

constexpr std::string_view kStart = core::TranslateLater("Начало");
constexpr std::string_view kEnd = core::TranslateLater("Конец");
constexpr std::string_view kDuration = core::TranslateLater("Продолжительность");

std::vector<std::string_view> IntervalHeaders() {
    return {kStart, kEnd, kDuration};
}

std::vector<std::string_view> StateHeaders() {
    return {kStart, kEnd, kDuration, core::TranslateLater("Состояние")};
}

std::vector<std::string_view> FuelTripHeaders() {
    return {kStart, kEnd, kDuration, core::TranslateLater("Расход"),
            core::TranslateLater("Средний расход")};
}

// The last column notes an event found across missing records; it is empty for most events, but
// its note is as long as the two times together.
std::vector<std::string_view> FuelEventHeaders() {
    return {kStart, kEnd, core::TranslateLater("Объём"), core::TranslateLater("Примечание")};
}

// Width lists hold one share fewer than the headers, and the last column gets what is left
// (ColumnShares). For the fuel events 0.22 + 0.22 + 0.14 = 0.58, so the note column takes 0.42.
// The state tables' quarters leave 0.25 for the state, and two fifths leave 0.2 for the duration.
const std::vector<double> kFuelEventWidths{0.22, 0.22, 0.14};
const std::vector<double> kQuarters{0.25, 0.25, 0.25};
const std::vector<double> kTwoFifths{0.4, 0.4};

ReportTabLayout StateLayout(StateTable table) {
    return {StateTableCaption(table), StateHeaders(), kQuarters};
}

// Each of the 24 tabs is set exactly once, by index, so the array follows ReportTab's order
// whatever order the calls come in; a tab left out would keep an empty caption and no headers.
std::array<ReportTabLayout, kReportTabCount> BuildLayouts() {
    std::array<ReportTabLayout, kReportTabCount> s;
    const auto set = [&s](ReportTab tab, ReportTabLayout layout) {
        s[static_cast<size_t>(tab)] = std::move(layout);
    };
    set(T::kRoute, {core::TranslateLater("Информация по маршруту"),
                    {core::TranslateLater("Параметр"), core::TranslateLater("Значение")},
                    {0.7}});
    set(T::kTrips, {core::TranslateLater("Поездки"), FuelTripHeaders(), {0.3, 0.3, 0.2, 0.1}});
    set(T::kStops, {core::TranslateLater("Стоянки"), FuelTripHeaders(), {0.3, 0.3, 0.2, 0.1}});
    set(T::kRefuels, {core::TranslateLater("Заправки"), FuelEventHeaders(), kFuelEventWidths});
    set(T::kDrains, {core::TranslateLater("Сливы"), FuelEventHeaders(), kFuelEventWidths});
    set(T::kConsumption, {core::TranslateLater("Расход топлива"),
                          {core::TranslateLater("Событие"), core::TranslateLater("С учетом сливов"),
                           core::TranslateLater("Без учета сливов")},
                          {0.6, 0.2}});
    set(T::kDrivingQuality, {core::TranslateLater("Качество вождения"),
                             {core::TranslateLater("Событие"), core::TranslateLater("Количество")},
                             {0.5}});
    set(T::kEmergencies, {core::TranslateLater("Экстренные ситуации"),
                          {core::TranslateLater("Событие"), core::TranslateLater("Время")},
                          {0.5}});
    set(T::kPassengers, {core::TranslateLater("Пассажиры"), IntervalHeaders(), kTwoFifths});
    set(T::kJammer,
        {core::TranslateLater("GPS/ГЛОНАСС подавитель"), IntervalHeaders(), kTwoFifths});
    set(T::kTiltOutput1, StateLayout(StateTable::kTiltOutput1));
    set(T::kTiltOutput2, StateLayout(StateTable::kTiltOutput2));
    set(T::kContainers, {core::TranslateLater("Выгрузка контейнеров"),
                         {core::TranslateLater("Время выгрузки")},
                         {}});
    set(T::kTemperatureOutput1, StateLayout(StateTable::kTemperatureOutput1));
    set(T::kTemperatureOutput2, StateLayout(StateTable::kTemperatureOutput2));
    set(T::kRotationOutput1, StateLayout(StateTable::kRotationOutput1));
    set(T::kRotationOutput2, StateLayout(StateTable::kRotationOutput2));
    set(T::kEngineHoursOutput, StateLayout(StateTable::kEngineHoursOutput));
    // A driving-quality sensor's trips and stops, shown beside a fuel sensor's: named apart, so
    // that each tab, its printed table and its sheet have a name of their own.
    set(T::kTripsWithoutFuel,
        {core::TranslateLater("Поездки без данных о топливе"), IntervalHeaders(), kTwoFifths});
    set(T::kStopsWithoutFuel,
        {core::TranslateLater("Стоянки без данных о топливе"), IntervalHeaders(), kTwoFifths});
    set(T::kDiscreteInput1, StateLayout(StateTable::kDiscreteInput1));
    set(T::kDiscreteInput2, StateLayout(StateTable::kDiscreteInput2));
    set(T::kDiscreteOutput1, StateLayout(StateTable::kDiscreteOutput1));
    set(T::kDiscreteOutput2, StateLayout(StateTable::kDiscreteOutput2));
    return s;
}

}  // namespace

const ReportTabLayout& TabLayout(ReportTab tab) {
    // A function-local static is built on first use and then shared, so the returned references
    // stay valid for the rest of the program.
    static const std::array<ReportTabLayout, kReportTabCount> layouts = BuildLayouts();
    return layouts[static_cast<size_t>(tab)];
}

std::string TabCaption(ReportTab tab) {
    // Translated on each call, so the caption follows the language that is current at that moment.
    return core::Translate(TabLayout(tab).caption);
}

// The report's own colour counts only where a case says so. On the trips tab a row with
// kSandHeader gives nullopt, while row 1 is green whatever it carries. The state tabs in the
// default branch pass the report's colour through unchanged.
std::optional<Rgb> ReportRowBackground(ReportTab tab, size_t row, const std::optional<Rgb>& own) {
    switch (tab) {
        case ReportTab::kTrips:
        case ReportTab::kStops:
        case ReportTab::kPassengers:
        case ReportTab::kJammer:
        case ReportTab::kTripsWithoutFuel:
        case ReportTab::kStopsWithoutFuel:
            // Every sensor's heading row, the second's as the first's.
            if (row == 1 || own == kGreenHeader) return kGreenHeader;
            return std::nullopt;
        case ReportTab::kRefuels:
        case ReportTab::kDrains:
        case ReportTab::kConsumption:
        case ReportTab::kTiltOutput1:
        case ReportTab::kTiltOutput2:
        case ReportTab::kContainers:
            if (own == kGreenHeader) return own;
            return std::nullopt;
        case ReportTab::kRoute:
        case ReportTab::kDrivingQuality:
        case ReportTab::kEmergencies:
            return std::nullopt;
        default:
            return own;
    }
}

std::vector<double> ColumnShares(ReportTab tab) {
    const ReportTabLayout& layout = TabLayout(tab);
    std::vector<double> shares = layout.widths;
    double used = 0;
    for (double w : shares) used += w;
    // When the listed widths reach or pass 1, the last column gets 0. The route tab's {0.7}
    // becomes {0.7, 0.3}; the containers tab lists no widths, so its only column gets 1.
    shares.push_back(used < 1.0 ? 1.0 - used : 0.0);
    return shares;
}

ReportTab TabOf(StateTable table) {
    // In the order of StateTable.
    static constexpr ReportTab kTabs[] = {
        T::kTiltOutput1,     T::kTiltOutput2,     T::kTemperatureOutput1, T::kTemperatureOutput2,
        T::kRotationOutput1, T::kRotationOutput2, T::kEngineHoursOutput,  T::kDiscreteInput1,
        T::kDiscreteInput2,  T::kDiscreteOutput1, T::kDiscreteOutput2,
    };
    // kTabs has one entry for each of the 11 StateTable values and is indexed by the enum's value,
    // so its order must follow StateTable.
    return kTabs[static_cast<size_t>(table)];
}

ReportTabs::ReportTabs() {
    // Tables are added in AllReportTabs order, so tables_[index(tab)] is that tab's table. Headers
    // are translated here only once, so a later change of language does not reach them, while
    // TabCaption translates anew on each call.
    tables_.reserve(kReportTabCount);
    for (ReportTab tab : AllReportTabs()) {
        const ReportTabLayout& layout = TabLayout(tab);
        std::vector<std::string> headers;
        for (std::string_view h : layout.headers) headers.push_back(core::Translate(h));
        tables_.emplace_back(std::move(headers));
    }
}

std::vector<ReportTab> ReportTabs::visibleTabs() const {
    std::vector<ReportTab> shown;
    for (ReportTab tab : AllReportTabs())
        if (visible(tab)) shown.push_back(tab);
    return shown;
}

void ReportTabs::activate(std::optional<ReportTab> tab) {
    // An empty optional or a hidden tab falls back to the first shown tab, or to none when no tab
    // is shown.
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
