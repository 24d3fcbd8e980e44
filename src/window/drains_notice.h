#pragma once
// The new drains as the main window tells them: a balloon after the reading that found them, and
// a panel that lists every drain announced and not dismissed, also after the program starts
// again, until the user closes it. Neither waits for an answer: an unattended reading goes on.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/new_drains.h"
#include "store/paths.h"

namespace tv::window {

class DrainsNotice {
  public:
    explicit DrainsNotice(store::DataPaths paths) : paths_(std::move(paths)) {}

    // The drains waiting in the record (at start). True when the panel changed.
    bool load();
    // After a reading: the drains waiting in the record afresh; those the panel did not list
    // yet make the balloon. True when the panel changed.
    bool readingFinished();
    // The balloon to show once: how many drains the reading found, and the first of them.
    std::optional<std::string> takeBalloon() { return std::exchange(balloon_, std::nullopt); }

    bool shown() const { return !drains_.empty(); }
    // "Новые сливы: 2"
    std::string title() const;
    // A line per drain, oldest first.
    std::vector<std::string> lines() const;

    // The user closed the panel: its drains are dismissed for good. The error's message when the
    // record could not be written (the panel then stays).
    std::optional<std::string> dismiss();

  private:
    store::DataPaths paths_;
    std::vector<report::NewDrain> drains_;
    std::optional<std::string> balloon_;
};

}  // namespace tv::window
