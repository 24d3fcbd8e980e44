#pragma once
// The report tabs of the main window as data: their fixed order, captions, column headers and
// column width shares, and per tab its report table and whether it is shown. The assembly fills
// them; the window, printing, export and the command line read them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/report_table.h"
#include "analysis/state_reports.h"

namespace tv::analysis {

// In the order the tabs stand in the window.
enum class ReportTab : uint8_t {
    kRoute,
    kTrips,  // with fuel
    kStops,  // with fuel
    kRefuels,
    kDrains,
    kConsumption,
    kDrivingQuality,
    kEmergencies,
    kPassengers,
    kJammer,
    kTiltOutput1,
    kTiltOutput2,
    kContainers,
    kTemperatureOutput1,
    kTemperatureOutput2,
    kRotationOutput1,
    kRotationOutput2,
    kEngineHoursOutput,
    kTripsWithoutFuel,  // of a driving-quality sensor
    kStopsWithoutFuel,
    kDiscreteInput1,
    kDiscreteInput2,
    kDiscreteOutput1,
    kDiscreteOutput2,
};

inline constexpr size_t kReportTabCount = 24;

struct ReportTabLayout {
    std::string_view caption;
    std::vector<std::string_view> headers;
    // Shares of the client width of every column but the last, which takes the rest.
    std::vector<double> widths;
};

// The layout keeps the Russian source texts; TabCaption is the caption in the user's language, the
// one name of a tab wherever it is shown (the window, the printed pages, the exported sheet), and
// the tables of ReportTabs carry their headers translated.
const ReportTabLayout& TabLayout(ReportTab tab);
std::string TabCaption(ReportTab tab);
// The share of the client width of every column, the last one's being what the others leave.
std::vector<double> ColumnShares(ReportTab tab);
// The background of data row `row` (1-based; row 0 is the header) of a tab as the window, the
// print and the export show it; nullopt is the window's colour. Trips, stops, passengers and the
// jammer mark their first row and every green heading row; fuel events, consumption, tilt outputs
// and containers keep only their green section rows; route, driving quality and emergencies are
// plain; the state tabs show the colours their report gave.
std::optional<Rgb> ReportRowBackground(ReportTab tab, size_t row, const std::optional<Rgb>& own);
// The captions of the state tables' tabs, in the order of StateTable.
inline constexpr std::array<std::string_view, 11> kStateTableCaptions = {
    // tilt, temperature, rotation
    core::TranslateLater("Состояние выхода 1"),
    core::TranslateLater("Состояние выхода 2"),
    core::TranslateLater("Состояние выхода 1"),
    core::TranslateLater("Состояние выхода 2"),
    core::TranslateLater("Состояние выхода 1"),
    core::TranslateLater("Состояние выхода 2"),
    // engine hours
    core::TranslateLater("Состояние выхода"),
    // discrete inputs, discrete outputs
    core::TranslateLater("Состояние входа 1"),
    core::TranslateLater("Состояние входа 2"),
    core::TranslateLater("Состояние выхода 1"),
    core::TranslateLater("Состояние выхода 2"),
};
static_assert(kStateTableCaptions.size() == static_cast<size_t>(StateTable::kDiscreteOutput2) + 1);
constexpr std::string_view StateTableCaption(StateTable table) {
    return kStateTableCaptions[static_cast<size_t>(table)];
}
// The tab that lists the intervals of a state table.
ReportTab TabOf(StateTable table);

inline constexpr std::array<ReportTab, kReportTabCount> AllReportTabs() {
    std::array<ReportTab, kReportTabCount> tabs{};
    for (size_t i = 0; i < kReportTabCount; ++i) tabs[i] = static_cast<ReportTab>(i);
    return tabs;
}

class ReportTabs {
  public:
    // Every table holds only its header; every tab is hidden; none is active.
    ReportTabs();

    ReportTable& table(ReportTab tab) { return tables_[index(tab)]; }
    const ReportTable& table(ReportTab tab) const { return tables_[index(tab)]; }

    bool visible(ReportTab tab) const { return visible_[index(tab)]; }
    void show(ReportTab tab) { visible_[index(tab)] = true; }
    void hideAll() { visible_.fill(false); }
    // The shown tabs in window order.
    std::vector<ReportTab> visibleTabs() const;

    std::optional<ReportTab> active() const { return active_; }
    // A hidden tab cannot be active: the first shown tab (or none) becomes active instead.
    void activate(std::optional<ReportTab> tab);

    // Every table back to its header row; the shown tabs and the active tab stay as they are.
    void clearTables();

  private:
    static size_t index(ReportTab tab) { return static_cast<size_t>(tab); }

    std::vector<ReportTable> tables_;
    std::array<bool, kReportTabCount> visible_{};
    std::optional<ReportTab> active_;
};

}  // namespace tv::analysis
