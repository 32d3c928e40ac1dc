#include "game/core/GameDate.h"

GameDate::GameDate() {
    std::time_t now = std::time(nullptr);
    localtime_r(&now, &dateTime_);
}

void GameDate::set(int year, int month, int day) {
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = 12;
    date.tm_isdst = -1;
    std::mktime(&date);  // fills the weekday and day of the year
    dateTime_ = date;
}
