#pragma once
// The period an object is shown for: the five choices of the main window, where each preset
// starts, and the strict reader of the period texts kept with every object.
#include <array>
#include <optional>
#include <string_view>

#include "core/datetime.h"

namespace tv::window {

enum PeriodChoice : int {
    kPeriodFree = 0,  // the object's own start and end
    kPeriodDay = 1,
    kPeriodWeek = 2,
    kPeriodTwoWeeks = 3,
    kPeriodMonth = 4,
};

inline constexpr std::array<std::string_view, 5> kPeriodTexts = {
    "Произвольный", "Последние сутки", "Последняя неделя", "Последние две недели",
    "Последний месяц"};

// A stored period choice outside 0..4 falls back to the day.
int ValidPeriodChoice(int stored);

// Where a preset period starts when it ends `now`: today's midnight, the Monday of this week,
// a week before that Monday, or the first of this month. The free choice has no start of its own.
std::optional<core::DateTime> PresetStart(int choice, core::DateTime now);

// Monday = 0 … Sunday = 6.
int DayOfWeek(core::DateTime t);

// The period texts of the pickers and the object list: "d.mm.yyyy" or "dd.mm.yyyy", optionally
// followed by " hh:nn" and ":ss". Only a text that reads back exactly as written is accepted, so
// "05.3.2021" and "05.03.2021 7:08" are refused; years outside 1986..2100 too.
std::optional<core::DateTime> ParsePeriodText(std::string_view text);

}  // namespace tv::window
