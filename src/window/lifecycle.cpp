#include "window/lifecycle.h"

namespace tv::window {

namespace keys = core::keys;

MainWindowSettings LoadMainWindowSettings(const core::SettingsFile& file) {
    MainWindowSettings s;
    s.placement.maximized = file.Read(keys::kMainState) == "wsMaximized";
    s.placement.remembered =
        file.ReadRaw(keys::kMainState.section, keys::kMainState.key).has_value();
    s.placement.width = file.Read(keys::kMainWidth);
    s.placement.height = file.Read(keys::kMainHeight);
    s.placement.top = file.Read(keys::kMainTop);
    s.placement.left = file.Read(keys::kMainLeft);
    s.ratios.objects = static_cast<float>(file.Read(keys::kMainPa1p));
    s.ratios.period = static_cast<float>(file.Read(keys::kMainPa4p));
    s.ratios.upper = static_cast<float>(file.Read(keys::kMainPa2p));
    // A ratio of zero or less would divide the window by nothing.
    const LayoutRatios defaults;
    if (!(s.ratios.objects > 0)) s.ratios.objects = defaults.objects;
    if (!(s.ratios.period > 0)) s.ratios.period = defaults.period;
    if (!(s.ratios.upper > 0)) s.ratios.upper = defaults.upper;
    s.legendVisible = file.Read(keys::kLegendVisible);
    s.showPoints = file.Read(keys::kChartPoint);
    s.period = file.Read(keys::kPeriod);
    return s;
}

bool SaveMainWindowSettings(core::SettingsFile& file, const MainWindowSettings& s) {
    bool ok = true;
    if (s.placement.maximized) {
        ok &= file.Write(keys::kMainState, "wsMaximized");
    } else {
        ok &= file.Write(keys::kMainState, "wsNormal");
        ok &= file.Write(keys::kMainWidth, s.placement.width);
        ok &= file.Write(keys::kMainHeight, s.placement.height);
        ok &= file.Write(keys::kMainTop, s.placement.top);
        ok &= file.Write(keys::kMainLeft, s.placement.left);
    }
    ok &= file.Write(keys::kMainPa1p, s.ratios.objects);
    ok &= file.Write(keys::kMainPa2p, s.ratios.upper);
    ok &= file.Write(keys::kMainPa4p, s.ratios.period);
    ok &= file.Write(keys::kLegendVisible, s.legendVisible);
    ok &= file.Write(keys::kChartPoint, s.showPoints);
    ok &= file.Write(keys::kPeriod, s.period);
    return ok;
}

bool MayClose(const CloseReason& reason, core::Prompt& prompt) {
    if (reason.restartPending || reason.countdownOver || reason.trayClose) return true;
    return prompt.Ask(core::PromptIcon::kQuestion, "Внимание",
                      "Вы действительно хотите выйти из программы") == core::PromptAnswer::kYes;
}

}  // namespace tv::window
