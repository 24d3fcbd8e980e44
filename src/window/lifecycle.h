#pragma once
// What the main window takes from the settings when it starts and gives back when it closes, and
// whether it may close without asking.
#include "core/prompt.h"
#include "core/settings.h"
#include "core/translation.h"
#include "window/layout.h"

namespace tv::window {

struct MainWindowSettings {
    WindowPlacement placement;
    LayoutRatios ratios;
    bool legendVisible = false;
    bool showPoints = false;
    int period = 1;
    bool operator==(const MainWindowSettings&) const = default;
};

MainWindowSettings LoadMainWindowSettings(const core::SettingsFile& file);

// A maximised window (or one that was maximised before it went to the tray) stores only its
// state, so that the size it has when restored survives from an earlier exit. False when the
// settings file could not be written.
bool SaveMainWindowSettings(core::SettingsFile& file, const MainWindowSettings& s);

// Why the window is closing.
struct CloseReason {
    bool restartPending = false;  // an update waits to be installed
    bool countdownOver = false;   // the automatic close after a reading
    bool trayClose = false;  // the tray menu's "Закрыть", or the system ending the program
};

// The close question, unless the reason needs none; true when the window may close.
bool MayClose(const CloseReason& reason, core::Prompt& prompt);

// The first and the last journal entries of a run.
inline constexpr const char* kStartEntry = core::TranslateLater("Запуск программы");
inline constexpr const char* kExitEntry = core::TranslateLater("Выход из программы");

}  // namespace tv::window
