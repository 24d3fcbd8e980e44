#include "window/report_view.h"

namespace tv::window {

using analysis::ReportTab;

std::optional<analysis::Rgb> ReportRowBackground(ReportTab tab, size_t row,
                                                 const std::optional<analysis::Rgb>& own) {
    switch (tab) {
        case ReportTab::kTrips:
        case ReportTab::kStops:
        case ReportTab::kPassengers:
        case ReportTab::kJammer:
        case ReportTab::kTripsWithoutFuel:
        case ReportTab::kStopsWithoutFuel:
            if (row == 1) return analysis::kGreenHeader;
            return std::nullopt;
        case ReportTab::kRefuels:
        case ReportTab::kDrains:
        case ReportTab::kConsumption:
        case ReportTab::kTiltOutput1:
        case ReportTab::kTiltOutput2:
        case ReportTab::kContainers:
            if (own == analysis::kGreenHeader) return own;
            return std::nullopt;
        case ReportTab::kRoute:
        case ReportTab::kDrivingQuality:
        case ReportTab::kEmergencies:
            return std::nullopt;
        default:
            return own;
    }
}

bool IsMomentCell(ReportTab tab, size_t row, size_t column) {
    if (row == 0) return false;
    return tab != ReportTab::kJammer || column < 2;
}

}  // namespace tv::window
