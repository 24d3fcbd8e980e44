#pragma once
// The few conversions between the program's own values and Qt's that every widget needs.
#include <QColor>
#include <QDateTime>
#include <QString>

#include <string_view>

#include "core/datetime.h"
#include "core/translation.h"

namespace tv::ui {

inline QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A text of the program in the chosen language (core::Translate), for a widget. Marks its
// argument for the catalogue like Translate.
inline QString QTranslate(std::string_view source) {
    return Q(core::Translate(source));
}

// "Отмена" of a button (Cancel), apart from the "Отмена" (Cancelled) that a reading shows as a
// sensor's state.
inline QString CancelButtonText() {
    return Q(core::TranslateIn("button", "Отмена"));
}

inline QDateTime ToQt(core::DateTime t) {
    const auto f = core::DecodeDateTime(t);
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
}

inline core::DateTime FromQt(const QDateTime& q) {
    const QDate d = q.date();
    const QTime t = q.time();
    return core::EncodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0})
        .value_or(0.0);
}

template <class Rgb>
QColor ToQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

}  // namespace tv::ui
