/*
 * Loads and saves the main window's placement, panel ratios, legend, chart-point and period
 * settings, and decides whether a close may go ahead. The ratios read back are checked before use,
 * since PanelsFor divides the window size by them. Saving tries every key even after a failed
 * write and reports whether all succeeded.
 */
#include "window/lifecycle.h"

namespace tv::window {

namespace keys = core::keys;

MainWindowSettings LoadMainWindowSettings(const core::SettingsFile& file) {
    MainWindowSettings s;
    s.placement = ReadPlacement(file, places::kMainWindow);
    s.ratios.objects = static_cast<float>(file.read(keys::kMainPa1p));
    s.ratios.period = static_cast<float>(file.read(keys::kMainPa4p));
    s.ratios.upper = static_cast<float>(file.read(keys::kMainPa2p));
    // A ratio of zero or less would divide the window by nothing.
    const LayoutRatios defaults;
    // !(x > 0) also replaces a NaN read from the file, which a plain x <= 0 test would let
    // through.
    if (!(s.ratios.objects > 0)) s.ratios.objects = defaults.objects;
    if (!(s.ratios.period > 0)) s.ratios.period = defaults.period;
    if (!(s.ratios.upper > 0)) s.ratios.upper = defaults.upper;
    s.legendVisible = file.read(keys::kLegendVisible);
    s.showPoints = file.read(keys::kChartPoint);
    s.period = file.read(keys::kPeriod);
    return s;
}

bool SaveMainWindowSettings(core::SettingsFile& file, const MainWindowSettings& s) {
    bool ok = WritePlacement(file, places::kMainWindow, s.placement);
    ok &= file.write(keys::kMainPa1p, s.ratios.objects);
    ok &= file.write(keys::kMainPa2p, s.ratios.upper);
    ok &= file.write(keys::kMainPa4p, s.ratios.period);
    ok &= file.write(keys::kLegendVisible, s.legendVisible);
    ok &= file.write(keys::kChartPoint, s.showPoints);
    ok &= file.write(keys::kPeriod, s.period);
    return ok;
}

bool MayClose(const CloseReason& reason, core::Prompt& prompt) {
    // Any one of these closes without the question; otherwise only a Yes answer lets the window
    // close.
    if (reason.restartPending || reason.countdownOver || reason.trayClose) return true;
    return prompt.ask(core::PromptIcon::kQuestion, core::Translate("Внимание"),
                      core::Translate("Вы действительно хотите выйти из программы?")) ==
           core::PromptAnswer::kYes;
}

}  // namespace tv::window
