#pragma once
// GameDate: the date of one run of the game. Taken from the local clock when it is made and kept for the
// whole run (a run that passes midnight keeps the date it started on), unless the host or a test sets
// another. The daily challenge, its store keys and the calendar all read it.

#include <ctime>

class GameDate {
  public:
    /// The local time now.
    GameDate();

    /// As in the C library: tm_year is years since 1900, tm_mon 0–11, tm_mday 1–31.
    const std::tm& dateTime() const { return dateTime_; }
    /// Replaces the date (the host's --today, tests). Month 1–12, day 1–31; the time is noon.
    void set(int year, int month, int day);
    /// The date as written in store keys: 4-digit year, month 1–12, day 1–31.
    int year() const { return dateTime_.tm_year + 1900; }
    int month() const { return dateTime_.tm_mon + 1; }
    int day() const { return dateTime_.tm_mday; }

  private:
    std::tm dateTime_{};
};
