#pragma once
// The period an object is shown for: the five choices of the main window, where each preset
// starts, and the strict reader of the period texts kept with every object.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/datetime.h"
#include "core/prompt.h"
#include "core/translation.h"
#include "store/objects.h"

namespace tv::window {

enum PeriodChoice : int {
    kPeriodFree = 0,  // the object's own start and end
    kPeriodDay = 1,
    kPeriodWeek = 2,
    kPeriodTwoWeeks = 3,
    kPeriodMonth = 4,
};

inline constexpr std::array<std::string_view, 5> kPeriodTexts = {
    core::TranslateLater("Произвольный"), core::TranslateLater("Сегодня"),
    core::TranslateLater("Текущая неделя"), core::TranslateLater("Текущая и прошлая неделя"),
    core::TranslateLater("Текущий месяц")};

// A stored period choice outside 0..4 falls back to the day.
int ValidPeriodChoice(int stored);

// A choice as the drop-down shows it, in the user's language. The presets are named for what they
// cover (PresetStart): "Сегодня", "Текущая неделя", "Текущая и прошлая неделя", "Текущий месяц";
// a name such as "the last week" would promise seven days where a Monday shows one.
std::string PeriodChoiceName(int choice);

// Where a preset period starts when it ends `now`: today's midnight, the Monday of this week,
// a week before that Monday, or the first of this month. The free choice has no start of its own.
std::optional<core::DateTime> PresetStart(int choice, core::DateTime now);

// Monday = 0 … Sunday = 6.
int DayOfWeek(core::DateTime t);

// The period texts of the pickers and the object list: "d.mm.yyyy" or "dd.mm.yyyy", optionally
// followed by " hh:nn" and ":ss". Only a text that reads back exactly as written is accepted, so
// "05.3.2021" and "05.03.2021 7:08" are refused; years outside 1986..2100 too.
std::optional<core::DateTime> ParsePeriodText(std::string_view text);

// The period choice and the two pickers of the main window. The free choice shows each object
// over its own start and end; a preset ends now. The pickers' values are written back into the
// shown object's period columns, which are saved when the program ends.
class PeriodModel {
  public:
    explicit PeriodModel(core::Prompt& prompt) : prompt_(prompt) {}

    int choice() const { return choice_; }
    core::DateTime start() const { return start_; }
    core::DateTime end() const { return end_; }
    bool pickersEnabled() const { return choice_ == kPeriodFree; }

    // At start-up, from the settings.
    void setInitialChoice(int choice, core::DateTime now);
    // Another choice: a preset sets the pickers to its period ending now.
    void setChoice(int choice, core::DateTime now);
    // The period of an object about to be shown: its own for the free choice (a text that does
    // not read is replaced by the picker's value), else the preset's ending now.
    void takeFromObject(store::ObjectEntry& object, core::DateTime now);
    // The pickers into the object's period columns.
    void writeToObject(store::ObjectEntry& object) const;
    // The user set a picker: the choice becomes the free one. A value past the other picker is
    // refused with a warning (false) and the picker goes back to the object's remembered value,
    // or a day from the other picker. The picker's value goes into the object's column.
    bool setPicker(bool startPicker, core::DateTime value, store::ObjectEntry* object);
    // The drop-down calendar of a picker closed: a correction made while it was open is made
    // once more (the calendar may have set its value again).
    void calendarClosed(bool startPicker);
    // A reading moved the shown object's end.
    void setEnd(core::DateTime end) { end_ = end; }

  private:
    void applyChoice(core::DateTime now);

    core::Prompt& prompt_;
    int choice_ = kPeriodDay;
    core::DateTime start_ = 0, end_ = 0;
    // A picker put back after a refused value, to be put back again when its calendar closes.
    std::optional<core::DateTime> startCorrection_, endCorrection_;
};

}  // namespace tv::window
