#pragma once
// DailyCalendar: the calendar arithmetic and texts of the daily challenge screen — weekday headers,
// month names, month lengths with the Gregorian leap rule, and the weekday of a date.
//
// Months are 1–12, days 1–31, years four-digit. Out-of-range months give 0 days and an empty name.

class DailyCalendar {
  public:
    /// Column headers, Sunday first.
    static constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                                    "May",       "June",     "July",     "August",
                                                    "September", "October",  "November", "December"};
    /// Month lengths of a common year.
    static constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    /// Divisible by 4, except centuries not divisible by 400 (2000 and 2024 are leap years, 2100 not).
    static bool isLeapYear(int year);
    /// 28 to 31; 0 for a month outside 1–12.
    static int daysInMonth(int year, int month);
    /// 1-based day number within the year (1 January is 1).
    static int dayOfYear(int year, int month, int day);
    /// 0 = Sunday … 6 = Saturday.
    static int weekday(int year, int month, int day);
    /// "January" … "December"; "" outside 1–12.
    static const char* monthName(int month);
    /// Negative, zero or positive as the first date is before, equal to or after the second.
    static int compareDates(int year1, int month1, int day1, int year2, int month2, int day2);
};
