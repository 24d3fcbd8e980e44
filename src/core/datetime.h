#pragma once
// The program's date-time: a double counting days since 30 December 1899 in local time, the
// fraction being the time of day. Every conversion to and from texts lives here.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace tv::core {

using DateTime = double;

// Later than any real time; closes the loaded series of a report.
inline constexpr DateTime kEndMark = 109500.0;

struct DateTimeFields {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

// Fields of a valid calendar date and time; nullopt for 31.02, 25:00 and the like.
std::optional<DateTime> EncodeDateTime(const DateTimeFields& f);
// Rounded to the whole millisecond first, so that 0.99999999 of a second never shows as 59.
DateTimeFields DecodeDateTime(DateTime t);

DateTime Now();

// "dd.mm.yyyy hh:nn:ss"
std::string FormatDateTime(DateTime t);
// Accepts "dd.mm.yyyy hh:nn:ss", "dd.mm.yyyy hh:nn" and "dd.mm.yyyy"; nullopt otherwise.
std::optional<DateTime> ParseDateTime(std::string_view text);

// The record time of the sensor databases: "yyyy-mm-dd hh:nn:ss"; its text order is its time order.
std::string DatiText(DateTime t);
// Dati text → date-time; 0 when the text is not a valid Dati.
DateTime ParseDati(std::string_view text);
// ParseDati for the rows of a table read in time order: the day part repeats from row to row and
// is converted once per day. Gives exactly what ParseDati gives.
class DatiParser {
  public:
    DatiParser();

    // Inline for the common row, on a whole minute of the day before it; the others are read out
    // of line.
    DateTime operator()(std::string_view text) {
        unsigned minute = 0;
        if (text.size() == 19 && dayStart_ != 0.0 &&
            std::memcmp(text.data(), day_, sizeof day_) == 0 && wholeMinute(text.data(), minute))
            return dayStart_ + minutes_[minute];
        return parse(text);
    }

  private:
    DateTime parse(std::string_view text);
    // The minute of the day of a 19-character Dati text whose seconds are "00"; false for any
    // other text.
    static bool wholeMinute(const char* p, unsigned& minute) {
        if (p[10] != ' ' || p[13] != ':' || p[16] != ':' || p[17] != '0' || p[18] != '0')
            return false;
        const unsigned h1 = static_cast<unsigned char>(p[11]) - unsigned{'0'};
        const unsigned h0 = static_cast<unsigned char>(p[12]) - unsigned{'0'};
        const unsigned m1 = static_cast<unsigned char>(p[14]) - unsigned{'0'};
        const unsigned m0 = static_cast<unsigned char>(p[15]) - unsigned{'0'};
        const unsigned h = h1 * 10 + h0;
        const unsigned m = m1 * 10 + m0;
        if (h1 >= 10 || h0 >= 10 || m1 >= 10 || m0 >= 10 || h > 23 || m > 59) return false;
        minute = h * 60 + m;
        return true;
    }

    const double* minutes_;  // the fraction of the day of each whole minute
    char day_[10] = {};
    DateTime dayStart_ = 0;  // 0: no day read yet
};

// "yyyy-mm-dd hh:nn:ss" → "dd.mm.yyyy hh:nn:ss" (the order of the parts moved, nothing parsed).
std::string DatiToDisplay(std::string_view dati);

// Both times rounded to whole milliseconds, the absolute difference integer-divided by a minute.
int64_t WholeMinutesBetween(DateTime a, DateTime b);

// "5 ч 07 мин" for 307, "05 мин" for 5.
std::string FormatDuration(int64_t minutes);

// A number with one decimal and a full stop, whatever the locale ("0.0" pattern); "12.3 л".
std::string FormatQuantity(double value, std::string_view unit = {});
// The value FormatQuantity shows: to the tenth, halves away from zero, 0 for what is no number.
double RoundedQuantity(double value);

// Time of day as "hh:nn:ss" and back (settings); the parser also accepts "h:nn".
std::string FormatTimeOfDay(double fraction);
std::optional<double> ParseTimeOfDay(std::string_view text);

}  // namespace tv::core
