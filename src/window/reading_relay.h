#pragma once
// The one place where a reading's notifications cross from the reading thread to the window's:
// each one is run on the window's thread against the window model, and the window is told what
// it changed before the reading goes on.
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "reading/controller.h"
#include "window/window_thread.h"

namespace tv::window {

class ReadingRelay : public reading::ReadingObserver {
  public:
    // `shown` runs on the window's thread after every notification.
    ReadingRelay(reading::ReadingObserver& target, WindowThread& thread,
                 std::function<void()> shown)
        : target_(target), thread_(thread), shown_(std::move(shown)) {}

    void onReadingStart() override { relay(&ReadingObserver::onReadingStart); }
    void onAllObjectsWaiting() override { relay(&ReadingObserver::onAllObjectsWaiting); }
    void onAllSensorBars(const reading::SensorBar& bar) override {
        relay(&ReadingObserver::onAllSensorBars, bar);
    }
    void onSearchAnimation(bool running) override {
        relay(&ReadingObserver::onSearchAnimation, running);
    }
    void onObjectStatusText(size_t object, const std::string& text) override {
        relay(&ReadingObserver::onObjectStatusText, object, text);
    }
    void onSearchResults(const std::vector<reading::SearchOutcome>& results) override {
        relay(&ReadingObserver::onSearchResults, results);
    }
    void onSignalLevel(size_t sensor, uint8_t level) override {
        relay(&ReadingObserver::onSignalLevel, sensor, level);
    }
    void onSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) override {
        relay(&ReadingObserver::onSensorBar, sensor, bar);
    }
    void onAliasRestored(size_t sensor, const std::string& alias) override {
        relay(&ReadingObserver::onAliasRestored, sensor, alias);
    }
    void onObjectState(size_t object, uint8_t state) override {
        relay(&ReadingObserver::onObjectState, object, state);
    }
    void onLastDataTime(size_t object, core::DateTime t) override {
        relay(&ReadingObserver::onLastDataTime, object, t);
    }
    void onSensorStored(size_t sensor, uint8_t archive, int records) override {
        relay(&ReadingObserver::onSensorStored, sensor, archive, records);
    }

  private:
    // The arguments are copied: a call the closing window drops may outlive the caller's.
    template <class... P, class... A>
    void relay(void (reading::ReadingObserver::*notify)(P...), A&&... args) {
        thread_.runAndWait([this, notify, copied = std::make_tuple(std::decay_t<A>(args)...)] {
            std::apply([&](const auto&... a) { (target_.*notify)(a...); }, copied);
            shown_();
        });
    }

    reading::ReadingObserver& target_;
    WindowThread& thread_;
    std::function<void()> shown_;
};

}  // namespace tv::window
