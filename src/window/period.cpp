/*
 * Works out the main window's period from a choice. A preset starts at a computed midnight and
 * ends now. The free choice takes the shown object's own period texts through a strict parser that
 * accepts only text that reads back exactly as written. PeriodModel holds the choice and both
 * picker values. A picker edit switches to the free choice and refuses a start not before the end.
 * It also remembers the put-back value, so calendarClosed can apply it again.
 */
#include "window/period.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

namespace tv::window {
namespace {

// A digit as the pickers read it: its low four bits, whatever the character.
int Digit(char c) {
    return static_cast<unsigned char>(c) & 0x0F;
}

int Number(std::string_view text, size_t at, size_t digits) {
    int v = 0;
    // For example, "12" read as two digits gives 1*10+2 = 12. A non-digit still yields a value,
    // which the read-back check of ParsePeriodText then refuses.
    for (size_t i = 0; i < digits; ++i) v = v * 10 + Digit(text[at + i]);
    return v;
}

}  // namespace

int ValidPeriodChoice(int stored) {
    return stored >= kPeriodFree && stored <= kPeriodMonth ? stored : kPeriodDay;
}

std::string PeriodChoiceName(int choice) {
    return core::Translate(kPeriodTexts[static_cast<size_t>(ValidPeriodChoice(choice))]);
}

int DayOfWeek(core::DateTime t) {
    // Day 0, 30 December 1899, was a Saturday.
    const auto day = static_cast<long long>(std::floor(t));
    // The +5 maps day 0, a Saturday, to 5 (Monday = 0). The outer +7 and % keep days before day 0
    // non-negative, so day -1 gives 4, a Friday.
    return static_cast<int>(((day + 5) % 7 + 7) % 7);
}

std::optional<core::DateTime> PresetStart(int choice, core::DateTime now) {
    const core::DateTime today = std::floor(now);
    const core::DateTime monday = today - DayOfWeek(today);
    switch (choice) {
        case kPeriodDay:
            return today;
        case kPeriodWeek:
            return monday;
        case kPeriodTwoWeeks:
            // This week plus the whole previous one, so on a Monday the period covers last week
            // and today.
            return monday - 7;
        case kPeriodMonth: {
            auto f = core::DecodeDateTime(today);
            f.day = 1;
            return core::EncodeDateTime(f);
        }
        default:
            return std::nullopt;
    }
}

std::optional<core::DateTime> ParsePeriodText(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    // The second character decides the day's width. In "5.03.2021" the day has one digit, dateEnd
    // is 9, and month and year are read at 2 and 5. In "05.03.2021" the day has two digits and
    // dateEnd is 10.
    const size_t dayDigits = text[1] == '.' ? 1 : 2;
    const size_t dateEnd = dayDigits + 8;  // day part "dd." + "mm.yyyy"
    if (text.size() < dateEnd) return std::nullopt;
    core::DateTimeFields f;
    f.day = Number(text, 0, dayDigits);
    f.month = Number(text, dayDigits + 1, 2);
    f.year = Number(text, dayDigits + 4, 4);
    f.hour = f.minute = f.second = 0;
    if (f.day >= 32 || f.month >= 13 || f.year < 1986 || f.year > 2100) return std::nullopt;

    enum { kDate, kMinutes, kSeconds } pattern = kDate;
    // Anything past the date must be a full " hh:nn" of six characters, and anything past that a
    // full ":ss" of three. A shorter tail is refused.
    if (text.size() > dateEnd) {
        if (text.size() < dateEnd + 6) return std::nullopt;
        f.hour = Number(text, dateEnd + 1, 2);
        f.minute = Number(text, dateEnd + 4, 2);
        if (f.hour >= 24 || f.minute >= 60) return std::nullopt;
        pattern = kMinutes;
        if (text.size() > dateEnd + 6) {
            if (text.size() < dateEnd + 9) return std::nullopt;
            f.second = Number(text, dateEnd + 7, 2);
            if (f.second >= 60) return std::nullopt;
            pattern = kSeconds;
        }
    }
    const auto moment = core::EncodeDateTime(f);
    if (!moment) return std::nullopt;

    // The text is rebuilt in the same widths and compared with the input. This refuses whatever
    // the digit reader let through: other separators, non-digits, a one-digit month, or extra
    // trailing characters.
    std::string formatted =
        dayDigits == 1 ? fmt::format("{}.", f.day) : fmt::format("{:02}.", f.day);
    formatted += fmt::format("{:02}.{:04}", f.month, f.year);
    if (pattern != kDate) formatted += fmt::format(" {:02}:{:02}", f.hour, f.minute);
    if (pattern == kSeconds) formatted += fmt::format(":{:02}", f.second);
    if (formatted != text) return std::nullopt;
    return moment;
}

void PeriodModel::applyChoice(core::DateTime now) {
    if (const auto start = PresetStart(choice_, now)) {
        start_ = *start;
        end_ = now;
    }
}

void PeriodModel::setInitialChoice(int choice, core::DateTime now) {
    choice_ = ValidPeriodChoice(choice);
    // Only while both pickers still hold their initial zero, so a later call keeps values already
    // set.
    if (start_ == 0 && end_ == 0) {
        // The free period starts as the last seven days until an object brings its own.
        end_ = now;
        start_ = now - 7;
    }
    applyChoice(now);
}

void PeriodModel::setChoice(int choice, core::DateTime now) {
    choice_ = ValidPeriodChoice(choice);
    applyChoice(now);
}

void PeriodModel::takeFromObject(store::ObjectEntry& object, core::DateTime now) {
    // A preset ignores the object's texts and leaves its columns untouched.
    if (choice_ != kPeriodFree) {
        applyChoice(now);
        return;
    }
    if (const auto t = ParsePeriodText(object.PeriodStartText))
        start_ = *t;
    else
        object.PeriodStartText = core::FormatDateTime(start_);
    if (const auto t = ParsePeriodText(object.PeriodEndText))
        end_ = *t;
    else
        object.PeriodEndText = core::FormatDateTime(end_);
}

void PeriodModel::writeToObject(store::ObjectEntry& object) const {
    object.PeriodStart = start_;
    object.PeriodEnd = end_;
    object.PeriodStartText = core::FormatDateTime(start_);
    object.PeriodEndText = core::FormatDateTime(end_);
}

bool PeriodModel::setPicker(bool startPicker, core::DateTime value, store::ObjectEntry* object) {
    choice_ = kPeriodFree;
    (startPicker ? start_ : end_) = value;
    // Equal values are refused too: the start must be strictly earlier.
    const bool accepted = start_ < end_;
    // An accepted value ends a correction still waiting for the calendar: put back later, the
    // old value would stand in the picker while the report shows the new one.
    if (accepted) (startPicker ? startCorrection_ : endCorrection_).reset();
    if (!accepted) {
        prompt_.message(core::PromptIcon::kWarning, core::Translate("Внимание"),
                        startPicker
                            ? core::Translate("Начальная дата должна быть меньше конечной")
                            : core::Translate("Конечная дата должна быть больше начальной"));
        std::optional<core::DateTime> remembered;
        if (object)
            remembered =
                ParsePeriodText(startPicker ? object->PeriodStartText : object->PeriodEndText);
        if (startPicker) {
            // Without a readable remembered text, the picker is put one day away from the other
            // picker.
            start_ = remembered.value_or(end_ - 1);
            startCorrection_ = start_;
        } else {
            end_ = remembered.value_or(start_ + 1);
            endCorrection_ = end_;
        }
    }
    // The object's column gets the picker's final value, whether accepted or put back.
    if (object && startPicker) {
        object->PeriodStart = start_;
        object->PeriodStartText = core::FormatDateTime(start_);
    } else if (object) {
        object->PeriodEnd = end_;
        object->PeriodEndText = core::FormatDateTime(end_);
    }
    return accepted;
}

void PeriodModel::calendarClosed(bool startPicker) {
    auto& correction = startPicker ? startCorrection_ : endCorrection_;
    if (correction) {
        (startPicker ? start_ : end_) = *correction;
        correction.reset();
    }
}

}  // namespace tv::window
