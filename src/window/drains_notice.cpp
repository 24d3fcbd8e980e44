/*
 * Keeps the panel's list of pending drains in step with the record that report::PendingDrains
 * reads, and turns drains the panel did not list yet into a balloon shown once. load and
 * readingFinished both read the record again and replace drains_ only when it differs, so their
 * bool tells the window whether to redraw. dismiss clears the list only after the record was
 * written.
 */
#include "window/drains_notice.h"

#include <algorithm>

#include "core/journal.h"
#include "core/translation.h"

namespace tv::window {

bool DrainsNotice::load() {
    std::vector<report::NewDrain> pending = report::PendingDrains(paths_);
    if (pending == drains_) return false;
    drains_ = std::move(pending);
    return true;
}

bool DrainsNotice::readingFinished() {
    std::vector<report::NewDrain> pending = report::PendingDrains(paths_);
    std::vector<const report::NewDrain*> fresh;
    for (const report::NewDrain& d : pending)
        if (std::find(drains_.begin(), drains_.end(), d) == drains_.end()) fresh.push_back(&d);
    if (!fresh.empty()) {
        std::string text = core::TranslateFormat("Найдены новые сливы: {}", fresh.size());
        text += "\n" + report::DrainText(*fresh.front());
        // Only the first fresh drain is written out: with three fresh drains the balloon holds the
        // count 3, that drain's line and an ellipsis.
        if (fresh.size() > 1) text += "\n…";
        balloon_ = std::move(text);
    }
    if (pending == drains_) return false;
    drains_ = std::move(pending);
    return true;
}

std::string DrainsNotice::title() const {
    return core::TranslateFormat("Новые сливы: {}", drains_.size());
}

std::vector<std::string> DrainsNotice::lines() const {
    std::vector<std::string> out;
    for (const report::NewDrain& d : drains_) out.push_back(report::DrainText(d));
    return out;
}

std::optional<std::string> DrainsNotice::dismiss() {
    if (const core::FileError error = report::DismissDrains(paths_)) {
        const std::string line = report::RecordFailedLine(error);
        core::AddJournalEntry(core::kJournalError, line);
        return core::WithFileError(core::Translate(report::kDrainsRecordFailedText), error);
    }
    drains_.clear();
    return std::nullopt;
}

}  // namespace tv::window
