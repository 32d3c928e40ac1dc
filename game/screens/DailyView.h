#pragma once
// DailyView: the daily challenge calendar. One month as a grid of days with each day's stars, a panel
// with the selected day's stars and progress (its "level_ch" counter, 1 to 5), and a Play button that
// starts today's next challenge puzzle. The layer is the only child of a plain scene; the home screen's
// Daily challenge button and the challenge outcome screen after the day's last puzzle open it.
//
// Today is GMCommon::getDateTime() (the run's start-up date), not the clock. Only today can be played:
// the Play button always starts puzzle "indexchallenge", whichever day is selected, and both values it
// uses are read once when the screen is built. Past days can be selected to look at them; a day after
// today is refused with the "chanllenge_expired" tip. Dates compare by year, month and day, so every
// day of an earlier year is past and every day of a later year is to come.
//
// The day marker ("choice.png", tag 0 in the grid) marks the selected day while its month is shown.
// In today's year it otherwise sits on today's day number (when the shown month is not later than today's
// and has that day); in other years it is hidden.
//
// Grid children of getCalendarPanel(): the seven weekday headers, the marker (tag 0), day labels tagged
// with their day (hidden under a "star%d.png" badge on days with stars). Challenge panel children: the
// date label (tag 0), the stars (tags 1–3), the progress segments (tags 4–8). The Play button is the
// layer's child with tag 3.

#include <string>
#include <vector>

#include "engine/scene/Layer.h"

namespace engine {
class Label;
class Scale9Sprite;
class Sprite;
}  // namespace engine

class GMButtonFrame;

class DailyView : public engine::Layer {
  public:
    /// Tag of the Play button among the layer's children.
    static constexpr int kTagPlayButton = 3;
    /// Tag of the day marker among the grid's children.
    static constexpr int kTagDayMarker = 0;
    /// Opacity of dimmed day labels and of the Play button on a finished day.
    static constexpr uint8_t kDimmedOpacity = 150;

    ENGINE_CREATE_FUNC(DailyView)
    std::string getTypeName() const override { return "DailyView"; }

    /// Builds the screen for today's month; false when the layer fails to initialise.
    bool init() override;
    /// Rebuilds the grid for `month` of the shown year.
    void onDrawDaily(int month);
    /// Fills the challenge panel for `day` of the shown month and year, and makes the Play button on
    /// the first call. `month` is not used (the shown month is).
    void onChallengeDay(int month, int day);
    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    /// Selects a touched day of the grid (or refuses a day to come with a tip).
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

    /// The arrows: the next or previous month (across the year's end), redrawn; the panel is unchanged.
    void showNextMonth();
    void showPreviousMonth();

    int getSelectedDay() const { return selectedDay; }
    int getShownYear() const { return shownYear; }
    int getShownMonth() const { return shownMonth; }
    int getDaysInMonth() const { return daysInMonth; }
    engine::Scale9Sprite* getCalendarPanel() const { return calendarPanel; }
    engine::Scale9Sprite* getChallengePanel() const { return challengePanel; }
    engine::Label* getMonthLabel() const { return monthLabel_; }
    /// The challenge puzzle the Play button starts ("indexchallenge" when the screen was built).
    int getPlayPuzzle() const { return playPuzzle_; }

  protected:
    DailyView() = default;
    ~DailyView() override;

  private:
    /// Whether the date comes after today.
    bool isAfterToday(int year, int month, int day) const;
    /// Adds the Play button (tag 3) with today's counter and puzzle number as they stand now.
    void makePlayButton();
    /// Sets the month label to "<month name> <year>".
    void refreshMonthLabel();
    void showTip(const char* key);
    /// A frame of the daily sheet as a sprite in `parent` at `position`, replacing the child tagged `tag`.
    engine::Sprite* placeFrame(engine::Node* parent, int tag, const std::string& frame, float x, float y);

    int selectedDay = 1;
    int shownYear = 0;
    int shownMonth = 1;
    int daysInMonth = 0;
    engine::Scale9Sprite* calendarPanel = nullptr;
    engine::Scale9Sprite* challengePanel = nullptr;

    // The month and year of selectedDay, so the marker returns to it when its month is shown again.
    int selectedYear_ = 0;
    int selectedMonth_ = 1;
    engine::Label* monthLabel_ = nullptr;
    int playPuzzle_ = 0;
};
