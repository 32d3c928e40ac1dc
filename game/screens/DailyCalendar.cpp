#include "game/screens/DailyCalendar.h"

bool DailyCalendar::isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DailyCalendar::daysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeapYear(year)) return 29;
    return kMonthLengths[month - 1];
}

int DailyCalendar::dayOfYear(int year, int month, int day) {
    int days = day;
    for (int m = 1; m < month && m <= 12; ++m) days += daysInMonth(year, m);
    return days;
}

int DailyCalendar::weekday(int year, int month, int day) {
    // Days since a Sunday before year 1 of the proleptic Gregorian calendar: 365 ≡ 1 (mod 7) per year
    // plus one per leap day of the years before `year`.
    const long long y = year - 1;
    long long days = y + y / 4 - y / 100 + y / 400 + dayOfYear(year, month, day);
    long long w = days % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

const char* DailyCalendar::monthName(int month) {
    if (month < 1 || month > 12) return "";
    return kMonthNames[month - 1];
}

int DailyCalendar::compareDates(int year1, int month1, int day1, int year2, int month2, int day2) {
    if (year1 != year2) return year1 < year2 ? -1 : 1;
    if (month1 != month2) return month1 < month2 ? -1 : 1;
    if (day1 != day2) return day1 < day2 ? -1 : 1;
    return 0;
}
