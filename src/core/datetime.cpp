#include "core/datetime.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "core/translation.h"

namespace tv::core {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Day number 0 of the program's calendar.
constexpr std::chrono::sys_days kEpoch = std::chrono::sys_days{std::chrono::year{1899} / 12 / 30};

int64_t ToMs(DateTime t) {
    return std::llround(t * static_cast<double>(kMsPerDay));
}

bool ParseInt(std::string_view s, int& out) {
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::optional<DateTime> EncodeDateTime(const DateTimeFields& f) {
    using namespace std::chrono;
    const year_month_day ymd{year{f.year}, month{static_cast<unsigned>(f.month)},
                             day{static_cast<unsigned>(f.day)}};
    if (f.year < 1 || f.year > 9999 || !ymd.ok()) return std::nullopt;
    if (f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 || f.second < 0 ||
        f.second > 59 || f.msec < 0 || f.msec > 999)
        return std::nullopt;
    const double days = static_cast<double>((sys_days{ymd} - kEpoch).count());
    const double ms = ((f.hour * 60.0 + f.minute) * 60.0 + f.second) * 1000.0 + f.msec;
    return days + ms / static_cast<double>(kMsPerDay);
}

DateTimeFields DecodeDateTime(DateTime t) {
    using namespace std::chrono;
    const int64_t ms = ToMs(t);
    int64_t dayNo = ms / kMsPerDay;
    int64_t rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --dayNo;
    }
    const year_month_day ymd{kEpoch + days{dayNo}};
    DateTimeFields f;
    f.year = static_cast<int>(ymd.year());
    f.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    f.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    f.msec = static_cast<int>(rest % 1000);
    rest /= 1000;
    f.second = static_cast<int>(rest % 60);
    rest /= 60;
    f.minute = static_cast<int>(rest % 60);
    f.hour = static_cast<int>(rest / 60);
    return f;
}

DateTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    const int ms =
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    DateTimeFields f{local.tm_year + 1900,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     std::min(local.tm_sec, 59),
                     ms};
    return EncodeDateTime(f).value_or(0.0);
}

std::string FormatDateTime(DateTime t) {
    const auto f = DecodeDateTime(t);
    return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}:{:02}", f.day, f.month, f.year, f.hour,
                       f.minute, f.second);
}

std::optional<DateTime> ParseDateTime(std::string_view text) {
    // dd.mm.yyyy[ hh:nn[:ss]]
    DateTimeFields f;
    if (text.size() < 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
    if (!ParseInt(text.substr(0, 2), f.day) || !ParseInt(text.substr(3, 2), f.month) ||
        !ParseInt(text.substr(6, 4), f.year))
        return std::nullopt;
    f.hour = f.minute = f.second = 0;
    std::string_view rest = text.substr(10);
    if (!rest.empty()) {
        if (rest[0] != ' ') return std::nullopt;
        const auto tod = ParseTimeOfDay(rest.substr(1));
        if (!tod) return std::nullopt;
        const auto d = EncodeDateTime(f);
        if (!d) return std::nullopt;
        return *d + *tod;
    }
    return EncodeDateTime(f);
}

std::string DatiText(DateTime t) {
    const auto f = DecodeDateTime(t);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", f.year, f.month, f.day, f.hour,
                       f.minute, f.second);
}

namespace {

bool DatiShape(std::string_view text) {
    return text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' &&
           text[13] == ':' && text[16] == ':';
}

// The day count of the date part of a Dati text of the right shape; 0 when it is no date.
DateTime DatiDay(std::string_view text) {
    DateTimeFields f;
    if (!ParseInt(text.substr(0, 4), f.year) || !ParseInt(text.substr(5, 2), f.month) ||
        !ParseInt(text.substr(8, 2), f.day))
        return 0.0;
    f.hour = f.minute = f.second = 0;
    return EncodeDateTime(f).value_or(0.0);
}

// The two digits at p as a number; -1 when either is no digit. Reports read the time of day of
// every record, at its fixed place.
int TwoDigits(const char* p) {
    const unsigned tens = static_cast<unsigned char>(p[0]) - unsigned{'0'};
    const unsigned ones = static_cast<unsigned char>(p[1]) - unsigned{'0'};
    return tens < 10 && ones < 10 ? static_cast<int>(tens * 10 + ones) : -1;
}

// The time part added to the day, formed exactly as ParseDateTime forms it, so that both give
// the same day count for the same moment; 0 when it is no time of day.
DateTime WithDatiTime(DateTime day, std::string_view text) {
    const int h = TwoDigits(text.data() + 11);
    const int m = TwoDigits(text.data() + 14);
    const int s = TwoDigits(text.data() + 17);
    if (day == 0.0 || h < 0 || m < 0 || s < 0 || h > 23 || m > 59 || s > 59) return 0.0;
    return day + ((h * 60.0 + m) * 60.0 + s) / 86400.0;
}

}  // namespace

DateTime ParseDati(std::string_view text) {
    // Read in place, without the detour through the display form: reports read a great many.
    if (!DatiShape(text)) return 0.0;
    return WithDatiTime(DatiDay(text), text);
}

namespace {

// The fraction of the day of each whole minute, formed as WithDatiTime forms it: the records of
// most tables fall on whole minutes, and a report reads millions.
const std::array<double, 24 * 60>& MinuteFractions() {
    static const std::array<double, 24 * 60> fractions = [] {
        std::array<double, 24 * 60> f{};
        for (int h = 0; h < 24; ++h)
            for (int m = 0; m < 60; ++m)
                f[static_cast<size_t>(h * 60 + m)] = ((h * 60.0 + m) * 60.0 + 0) / 86400.0;
        return f;
    }();
    return fractions;
}

}  // namespace

DatiParser::DatiParser() : minutes_(MinuteFractions().data()) {}

DateTime DatiParser::parse(std::string_view text) {
    if (!DatiShape(text)) return 0.0;
    // The text has its 19 characters: the day part is compared in place.
    if (dayStart_ == 0.0 || std::memcmp(text.data(), day_, sizeof day_) != 0) {
        dayStart_ = DatiDay(text);
        text.copy(day_, sizeof day_);
    }
    if (unsigned minute = 0; dayStart_ != 0.0 && wholeMinute(text.data(), minute))
        return dayStart_ + minutes_[minute];
    return WithDatiTime(dayStart_, text);
}

std::string DatiToDisplay(std::string_view dati) {
    if (dati.size() < 10) return std::string(dati);
    std::string out;
    out.reserve(dati.size());
    out.append(dati.substr(8, 2)).append(".").append(dati.substr(5, 2)).append(".");
    out.append(dati.substr(0, 4)).append(dati.substr(10));
    return out;
}

int64_t WholeMinutesBetween(DateTime a, DateTime b) {
    const int64_t d = ToMs(a) - ToMs(b);
    return (d < 0 ? -d : d) / 60'000;
}

std::string FormatDuration(int64_t minutes) {
    const int64_t hours = minutes / 60;
    if (hours != 0) return TranslateFormat("{} ч {:02} мин", hours, minutes % 60);
    return TranslateFormat("{:02} мин", minutes);
}

double RoundedQuantity(double value) {
    if (!std::isfinite(value)) return 0.0;
    // Halves round away from zero, as the reports always have (7.25 → "7.3"); printf rounds them
    // to even.
    return std::round(value * 10.0) / 10.0;
}

std::string FormatQuantity(double value, std::string_view unit) {
    std::string s = fmt::format("{:.1f}", RoundedQuantity(value));
    if (s == "-0.0") s = "0.0";
    s.append(unit);
    return s;
}

std::string FormatTimeOfDay(double fraction) {
    const auto f = DecodeDateTime(fraction - std::floor(fraction));
    return fmt::format("{:02}:{:02}:{:02}", f.hour, f.minute, f.second);
}

std::optional<double> ParseTimeOfDay(std::string_view text) {
    int h = 0, m = 0, s = 0;
    const auto c1 = text.find(':');
    if (c1 == std::string_view::npos) return std::nullopt;
    const auto c2 = text.find(':', c1 + 1);
    const auto minutes =
        text.substr(c1 + 1, c2 == std::string_view::npos ? text.npos : c2 - c1 - 1);
    if (!ParseInt(text.substr(0, c1), h) || minutes.size() != 2 || !ParseInt(minutes, m))
        return std::nullopt;
    if (c2 != std::string_view::npos) {
        const auto secs = text.substr(c2 + 1);
        if (secs.size() != 2 || !ParseInt(secs, s)) return std::nullopt;
    }
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    return ((h * 60.0 + m) * 60.0 + s) / 86400.0;
}

}  // namespace tv::core
