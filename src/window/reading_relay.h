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

    void OnReadingStart() override { relay(&ReadingObserver::OnReadingStart); }
    void OnAllObjectsWaiting() override { relay(&ReadingObserver::OnAllObjectsWaiting); }
    void OnAllSensorBars(const reading::SensorBar& bar) override {
        relay(&ReadingObserver::OnAllSensorBars, bar);
    }
    void OnSearchAnimation(bool running) override {
        relay(&ReadingObserver::OnSearchAnimation, running);
    }
    void OnObjectStatusText(size_t object, const std::string& text) override {
        relay(&ReadingObserver::OnObjectStatusText, object, text);
    }
    void OnSearchResults(const std::vector<reading::SearchOutcome>& results) override {
        relay(&ReadingObserver::OnSearchResults, results);
    }
    void OnSignalLevel(size_t sensor, uint8_t level) override {
        relay(&ReadingObserver::OnSignalLevel, sensor, level);
    }
    void OnSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) override {
        relay(&ReadingObserver::OnSensorBar, sensor, bar);
    }
    void OnAliasRestored(size_t sensor, const std::string& alias) override {
        relay(&ReadingObserver::OnAliasRestored, sensor, alias);
    }
    void OnObjectState(size_t object, uint8_t state) override {
        relay(&ReadingObserver::OnObjectState, object, state);
    }
    void OnLastDataTime(size_t object, core::DateTime t) override {
        relay(&ReadingObserver::OnLastDataTime, object, t);
    }
    void OnSensorStored(size_t sensor, uint8_t archive, int records) override {
        relay(&ReadingObserver::OnSensorStored, sensor, archive, records);
    }

  private:
    // The arguments are copied: a call the closing window drops may outlive the caller's.
    template <class... P, class... A>
    void relay(void (reading::ReadingObserver::*notify)(P...), A&&... args) {
        thread_.RunAndWait([this, notify, copied = std::make_tuple(std::decay_t<A>(args)...)] {
            std::apply([&](const auto&... a) { (target_.*notify)(a...); }, copied);
            shown_();
        });
    }

    reading::ReadingObserver& target_;
    WindowThread& thread_;
    std::function<void()> shown_;
};

}  // namespace tv::window
