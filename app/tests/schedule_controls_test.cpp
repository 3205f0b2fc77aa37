/*
 * Drives the window's schedule controls through a Harness: the three schedule options, the day
 * list and time picker, the three interval boxes, the on/off button and the timer tick. It also
 * checks the pure wording helpers StatusText, FormatSeconds and DayOfList. Each fixture test
 * stores settings, calls harness.start(), then calls handlers directly. Passes are queued on
 * harness.queuedWorker and stay running until complete() or completeAll() delivers them, so a test
 * can tick or click while a pass is under way. harness.clock is set with At(...) so every
 * countdown has an exact value. The prompts' onMessage and onError hooks re-enter handlers, as
 * happens while a modal box is open.
 */
#include "harness.h"

#include "app/folder_list.h"
#include "app/procedure.h"
#include "app/window_design.h"
#include "schedule/monitoring_switch.h"
#include "schedule/schedule.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::testing {
namespace {

using app::Control;
using app::SettingKey;

// Status text that comes before the countdown; tests compare status() with kPrefix plus the
// expected countdown, e.g. kPrefix + "00:00:04".
const std::string kPrefix(app::kStatusPrefix);

// Seconds since midnight for a clock time, as the time picker and the progress pair use them;
// Hms(7, 8, 9) = 25200 + 480 + 9 = 25689.
constexpr int Hms(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

// A harness whose folder list holds one real, empty folder.
class ScheduleTest : public ::testing::Test
{
protected:
    // Lists one real folder, stored with its trailing separator, so the manual run has something
    // to walk; TheManualRunWithoutFoldersSaysSo clears these values to undo it.
    void SetUp() override
    {
        harness.tree.makeFolder("watched");
        harness.store(SettingKey::Folders, harness.tree.folder("watched") + std::string(app::kStoredFolderSeparator));
    }
    app::Application &app() { return harness.app(); }
    // Frame4 carries the status line that the ticks rewrite.
    std::string status() const { return harness.view.text(Control::Frame4); }
    // True from the moment a pass is handed to the worker until the harness delivers its
    // completion.
    bool passRunning() { return app().monitor().running(); }

    Harness harness;
};

TEST_F(ScheduleTest, OptionsEnableTheirControlsAndSaveAllThree)
{
    // 08:00 with a stored time of 09:00 makes the daily countdown at the end exactly 3600 seconds.
    harness.clock.time = At(2026, 12, 7, 8, 0, 0);
    harness.store(SettingKey::WeeklyTime, "09:00:00");
    harness.start();
    // One click and what must follow it: which option is checked, whether the picker and the day
    // list are enabled, and the three stored options.
    struct Step {
        void (app::Application::*click)();
        Control option;
        bool picker;
        bool day;
        const char *stored; // Option5, Option4, Option3
    };
    // Option3 is clicked twice at the end to show that choosing the option already chosen changes
    // nothing.
    const Step steps[] = {
        {&app::Application::Option4_Click, Control::Option4, true, false, "FTF"},
        {&app::Application::Option5_Click, Control::Option5, true, true, "TFF"},
        {&app::Application::Option3_Click, Control::Option3, false, false, "FFT"},
        {&app::Application::Option3_Click, Control::Option3, false, false, "FFT"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(app::ControlName(step.option));
        (app().*step.click)();
        // Exactly one of the three options is checked after each click.
        for (const Control option : {Control::Option3, Control::Option4, Control::Option5})
            EXPECT_EQ(harness.view.checked.at(option), option == step.option);
        EXPECT_EQ(harness.view.enabled.at(Control::dtpWeekly), step.picker);
        EXPECT_EQ(harness.view.enabled.at(Control::cboWeekly), step.day);
        // Letters map in the order Option5, Option4, Option3, so "FTF" is Option4 alone: the
        // picker enabled, the day list not.
        const std::string expected = step.stored;
        EXPECT_EQ(harness.stored(SettingKey::Option5), expected[0] == 'T' ? "True" : "False");
        EXPECT_EQ(harness.stored(SettingKey::Option4), expected[1] == 'T' ? "True" : "False");
        EXPECT_EQ(harness.stored(SettingKey::Option3), expected[2] == 'T' ? "True" : "False");
    }
    EXPECT_TRUE(harness.prompts.errors.empty());

    // choosing daily bases the countdown on the picker's time; so does moving the picker while daily
    app().Option4_Click();
    // Option4 bases the countdown on 09:00 from 08:00, giving 3600; moving the picker to 10:00
    // gives 7200.
    EXPECT_EQ(app().schedule().monitoringSwitch().scheduler().TotalSeconds, 3600);
    app().dtpWeekly_Change(Hms(10, 0, 0));
    EXPECT_EQ(app().schedule().monitoringSwitch().scheduler().TotalSeconds, 7200);
}

TEST_F(ScheduleTest, TheDayAndTheTimeAreSavedAtOnce)
{
    harness.start();
    app().cboWeekly_Change("Sunday");
    EXPECT_EQ(harness.stored(SettingKey::Weekly), "Sunday");
    EXPECT_EQ(app().schedule().weekday(), "Sunday");
    app().dtpWeekly_Change(Hms(7, 8, 9));
    // Stored as zero-padded HH:MM:SS, so 7, 8 and 9 become "07:08:09".
    EXPECT_EQ(harness.stored(SettingKey::WeeklyTime), "07:08:09");
    EXPECT_EQ(app().schedule().timeOfDay(), Hms(7, 8, 9));

    // a save that fails is reported by its handler, and the control keeps the value
    harness.settings.failWrites = true;
    // Writes now fail: the handler reports the error itself, yet the schedule already holds the
    // new day.
    app().cboWeekly_Change("Tuesday");
    ASSERT_EQ(harness.prompts.errors.size(), 1u);
    EXPECT_EQ(harness.prompts.errors[0],
              app::ErrorReportText("the settings file is read-only", app::Form1Location("cboWeekly_Change"), 100));
    EXPECT_EQ(app().schedule().weekday(), "Tuesday");
}

TEST_F(ScheduleTest, ASaveThatFailsIsReportedUnderItsOwnHandlersName)
{
    harness.start();
    harness.settings.failWrites = true;
    struct Case {
        const char *handler;
        std::function<void()> act;
    };
    // Text_Change's index picks the box, so 0, 1 and 2 report as Text1_Change, Text2_Change and
    // Text3_Change.
    const Case cases[] = {
        {"Option3_Click", [&] { app().Option3_Click(); }},
        {"Option4_Click", [&] { app().Option4_Click(); }},
        {"Option5_Click", [&] { app().Option5_Click(); }},
        {"Text1_Change", [&] { app().Text_Change(0, "1"); }},
        {"Text2_Change", [&] { app().Text_Change(1, "2"); }},
        {"Text3_Change", [&] { app().Text_Change(2, "3"); }},
        {"dtpWeekly_Change", [&] { app().dtpWeekly_Change(Hms(7, 0, 0)); }},
        {"cboWeekly_Change", [&] { app().cboWeekly_Change("Friday"); }},
        {"Check4_Click", [&] { app().Check4_Click(true); }},
        {"Check8_Click", [&] { app().Check8_Click(true); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handler);
        harness.prompts.errors.clear();
        c.act();
        ASSERT_FALSE(harness.prompts.errors.empty());
        // Only the location's prefix is matched, because the line number differs from handler to
        // handler.
        const std::string location = std::string("\nin Tarnwick2021/08/31.Form1.") + c.handler + " at line ";
        for (const std::string &error : harness.prompts.errors)
            EXPECT_NE(error.find(location), std::string::npos) << error;
    }
}

TEST_F(ScheduleTest, EntriesAreSavedAsTypedAndCheckedOnLeaving)
{
    harness.start();
    // Entering a box selects all of its text.
    app().Text_GotFocus(1);
    EXPECT_EQ(harness.view.selectedAll, std::vector<Control> {Control::Text2});

    // the message box takes the focus from the box itself: that is no second leaving
    int reentered = 0;
    // The first message re-enters LostFocus as the box loses focus to the box shown; only one
    // message may follow, so that nested leaving must not check again.
    harness.prompts.onMessage = [&](std::string_view) {
        if (reentered++ == 0)
            app().Text_LostFocus(1);
    };
    // The text is saved as typed, even when it is no number; the check comes only on leaving.
    app().Text_Change(1, "abc");
    EXPECT_EQ(harness.stored(SettingKey::Text2), "abc");
    app().Text_LostFocus(1);
    EXPECT_EQ(harness.prompts.messages, std::vector<std::string> {"Must be a numeric entry."});
    EXPECT_EQ(harness.view.focused, std::vector<Control> {Control::Text2});
    EXPECT_EQ(app().schedule().intervalTexts()[1], "abc");

    // A decimal, a negative value, surrounding spaces and an exponent all pass the check: the
    // message count stays at one.
    for (const char *fine : {"1.5", "-2", " 3 ", "1e2"}) {
        app().Text_Change(0, fine);
        app().Text_LostFocus(0);
    }
    EXPECT_EQ(harness.prompts.messages.size(), 1u);
    EXPECT_EQ(harness.stored(SettingKey::Text1), "1e2");

    // An empty box is saved as empty but fails on leaving: a second message, and the focus goes
    // back to Text3.
    app().Text_Change(2, "");
    EXPECT_EQ(harness.stored(SettingKey::Text3), "");
    app().Text_LostFocus(2);
    EXPECT_EQ(harness.prompts.messages.size(), 2u);
    EXPECT_EQ(harness.view.focused.back(), Control::Text3);
}

TEST_F(ScheduleTest, IntervalTicksCountDownAndRunSilentPasses)
{
    harness.start();
    app().PushButton5_Click();
    EXPECT_EQ(harness.view.text(Control::PushButton5), app::kTurnOffCaption);
    EXPECT_EQ(harness.stored(SettingKey::StartStopState), "On");
    EXPECT_TRUE(harness.timer.running);
    // No interval box is stored, and the countdown below runs from 00:00:04, so the interval here
    // is five seconds.
    EXPECT_EQ(status(), app::kOffStatus) << "until the first tick";

    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        for (const char *countdown : {"00:00:04", "00:00:03", "00:00:02", "00:00:01"}) {
            app().Timer1_Timer();
            EXPECT_EQ(status(), kPrefix + countdown);
            EXPECT_FALSE(passRunning());
        }
        // After four ticks the bar's pair is (5, 4): a five-second interval, four of them gone.
        EXPECT_EQ(harness.view.progress, std::make_pair(5, 4));
        app().Timer1_Timer();
        ASSERT_TRUE(passRunning());
        EXPECT_EQ(harness.queuedWorker.pending(), 1u);
        // ticks go on during the pass; they start nothing
        app().Timer1_Timer();
        app().Timer1_Timer();
        EXPECT_TRUE(harness.timer.running);
        EXPECT_EQ(harness.queuedWorker.pending(), 1u);
        // Once the pass is delivered, the second round counts 4 to 1 again, so the interval starts
        // afresh after each pass.
        harness.queuedWorker.complete();
        EXPECT_FALSE(passRunning());
    }
    EXPECT_TRUE(harness.prompts.messages.empty()) << "scheduled passes are silent";
    EXPECT_TRUE(harness.prompts.errors.empty());

    // a box that is not a number is repaired at the next tick, and the repair is saved
    app().Text_Change(0, "x");
    app().Timer1_Timer();
    EXPECT_EQ(harness.view.text(Control::Text1), "0");
    EXPECT_EQ(harness.stored(SettingKey::Text1), "0");
}

// The user empties the seconds box to type 30: the tick must not write "5" under the caret (which made "530").
TEST_F(ScheduleTest, ABoxBeingEditedIsRepairedOnlyWhenTheFocusLeavesIt)
{
    harness.store(SettingKey::Text3, "10");
    harness.store(SettingKey::StartStopState, "On");
    harness.start();
    // The stored "10" shows as 9 after the first tick.
    app().Timer1_Timer();
    EXPECT_EQ(status(), kPrefix + "00:00:09");

    app().Text_GotFocus(2);
    harness.view.setText(Control::Text3, ""); // as the box shows what the user typed
    app().Text_Change(2, "");
    // Text3 has the focus, so the tick leaves the empty box alone; the countdown uses the last
    // number, 10, with two ticks gone: 8.
    app().Timer1_Timer();
    EXPECT_EQ(harness.view.text(Control::Text3), "") << "repaired while the user types";
    EXPECT_EQ(harness.stored(SettingKey::Text3), "");
    EXPECT_EQ(status(), kPrefix + "00:00:08") << "the countdown goes on with the last number the box held";
    app().Text_Change(2, "3");
    app().Text_Change(2, "30");
    // The new 30 applies to the elapsed count: three ticks gone, 30 - 3 = 27.
    app().Timer1_Timer();
    EXPECT_EQ(status(), kPrefix + "00:00:27");
    EXPECT_EQ(harness.stored(SettingKey::Text3), "30");

    // leaving it with no number: repaired and saved now, then the check's message and the focus back
    app().Text_Change(2, "");
    // Empty again, the countdown keeps 30: four ticks gone, 26.
    app().Timer1_Timer();
    EXPECT_EQ(status(), kPrefix + "00:00:26");
    std::string shownAtMessage;
    // Captures the box at the moment the message shows; "5" proves the repair and the save happen
    // before the message.
    harness.prompts.onMessage = [&](std::string_view) { shownAtMessage = harness.view.text(Control::Text3); };
    app().Text_LostFocus(2);
    EXPECT_EQ(harness.prompts.messages, std::vector<std::string> {"Must be a numeric entry."});
    EXPECT_EQ(shownAtMessage, "5");
    EXPECT_EQ(harness.stored(SettingKey::Text3), "5");
    EXPECT_EQ(harness.view.focused, std::vector<Control> {Control::Text3});

    // a box without the focus is repaired by the tick, as before
    app().Text_Change(0, "x");
    app().Timer1_Timer();
    EXPECT_EQ(harness.view.text(Control::Text1), "0");
    EXPECT_EQ(harness.stored(SettingKey::Text1), "0");

    // with monitoring off nothing repairs: leaving only tells
    app().PushButton5_Click();
    app().Text_GotFocus(1);
    app().Text_Change(1, "");
    app().Text_LostFocus(1);
    EXPECT_EQ(harness.prompts.messages.size(), 2u);
    EXPECT_EQ(harness.stored(SettingKey::Text2), "");
    EXPECT_TRUE(harness.prompts.errors.empty());
}

TEST_F(ScheduleTest, SwitchingOffDuringAPassLeavesTheTimerStopped)
{
    // A one-second interval, so the first tick starts a pass.
    harness.store(SettingKey::Text3, "1");
    harness.store(SettingKey::StartStopState, "On");
    harness.start();
    app().Timer1_Timer();
    ASSERT_TRUE(passRunning());
    app().PushButton5_Click();
    EXPECT_EQ(status(), app::kOffStatus);
    // Switching off resets the bar's elapsed count to zero and stops the timer even with the pass
    // still running.
    EXPECT_EQ(harness.view.progress->second, 0);
    EXPECT_EQ(harness.stored(SettingKey::StartStopState), "Off");
    EXPECT_FALSE(harness.timer.running);
    // This tick arrived after the timer stopped; it must neither start a pass nor restart the
    // timer, so nothing is pending after the completion.
    app().Timer1_Timer(); // already queued when the timer stopped
    harness.queuedWorker.complete();
    EXPECT_FALSE(passRunning());
    EXPECT_FALSE(harness.timer.running);
    EXPECT_EQ(harness.queuedWorker.pending(), 0u);
    EXPECT_EQ(status(), app::kOffStatus);
}

TEST_F(ScheduleTest, SwitchingOffAndOnDuringAPassKeepsTheStatusLineCurrent)
{
    harness.store(SettingKey::StartStopState, "On");
    harness.start();
    // Five ticks of the five-second default start the pass.
    for (int tick = 0; tick < 5; ++tick)
        app().Timer1_Timer();
    ASSERT_TRUE(passRunning());
    // Off and on again while the pass runs: the status reads off until the next tick, and the
    // timer runs.
    app().PushButton5_Click();
    app().PushButton5_Click();
    EXPECT_EQ(status(), app::kOffStatus);
    EXPECT_TRUE(harness.timer.running);
    // Twelve ticks during the pass: each shows a countdown, none queues a second pass.
    for (int tick = 0; tick < 12; ++tick) {
        app().Timer1_Timer();
        EXPECT_EQ(status().rfind(kPrefix, 0), 0u) << status();
        EXPECT_NE(status(), kPrefix) << "the interval mode always shows a countdown";
        EXPECT_EQ(harness.queuedWorker.pending(), 1u) << "no second pass meanwhile";
    }
    harness.queuedWorker.complete();

    // monitoring goes on: the next interval ends in a pass
    int ticks = 0;
    while (!passRunning() && ticks < 5) {
        app().Timer1_Timer();
        ++ticks;
    }
    EXPECT_TRUE(passRunning());
    EXPECT_EQ(ticks, 5);
}

TEST_F(ScheduleTest, APassThatCannotBeHandedToTheWorkerIsReportedAndMonitoringGoesOn)
{
    harness.store(SettingKey::Text3, "2");
    harness.store(SettingKey::StartStopState, "On");
    harness.start();
    // Handing the pass to the worker now fails; the first tick of the two-second interval still
    // shows 00:00:01.
    harness.queuedWorker.refuse = true;
    app().Timer1_Timer();
    EXPECT_EQ(status(), kPrefix + "00:00:01");
    app().Timer1_Timer();
    ASSERT_EQ(harness.prompts.errors.size(), 1u);
    EXPECT_EQ(harness.prompts.errors[0],
              app::ErrorReportText("no thread could be started", app::Form1Location("Timer1_Timer"), 114));
    EXPECT_FALSE(passRunning());
    // After the failed hand-off no pass is recorded as running, and the timer stays on.
    EXPECT_FALSE(app().schedule().monitoringSwitch().runningPass().has_value());
    EXPECT_TRUE(harness.timer.running);

    harness.queuedWorker.refuse = false;
    app().Timer1_Timer();
    // The countdown restarted after the failure, so the next tick shows 00:00:01 again.
    EXPECT_EQ(status(), kPrefix + "00:00:01") << "the next tick still counts down";
    app().Timer1_Timer();
    EXPECT_TRUE(passRunning()) << "and a later pass runs";
    EXPECT_EQ(harness.queuedWorker.pending(), 1u);
    EXPECT_EQ(harness.prompts.errors.size(), 1u);

    // the same for a pass run by hand: reported, and the button works again
    harness.queuedWorker.completeAll();
    // Monitoring off, so that the manual run is not refused.
    app().PushButton5_Click();
    harness.queuedWorker.refuse = true;
    app().PushButton6_Click();
    ASSERT_EQ(harness.prompts.errors.size(), 2u);
    EXPECT_EQ(harness.prompts.errors[1],
              app::ErrorReportText("no thread could be started", app::Form1Location("PushButton6_Click"), 114));
    harness.queuedWorker.refuse = false;
    app().PushButton6_Click();
    harness.queuedWorker.completeAll();
    EXPECT_EQ(harness.prompts.messages, std::vector<std::string> {"No changes since last monitor."});
}

TEST_F(ScheduleTest, TheManualRunIsRefusedWhileMonitoringIsOnOrAPassRuns)
{
    harness.store(SettingKey::Text3, "1");
    harness.store(SettingKey::StartStopState, "On");
    harness.start();
    // Refused while monitoring is on: nothing is queued.
    app().PushButton6_Click();
    EXPECT_EQ(harness.queuedWorker.pending(), 0u);

    // switched off while a scheduled pass runs: the manual run still waits for it
    app().Timer1_Timer();
    ASSERT_EQ(harness.queuedWorker.pending(), 1u);
    app().PushButton5_Click();
    app().PushButton6_Click();
    EXPECT_EQ(harness.queuedWorker.pending(), 1u);
    harness.queuedWorker.complete();
    // A scheduled pass completes with no message.
    EXPECT_TRUE(harness.prompts.messages.empty());

    // now it runs, and switching on is refused until it has finished
    app().PushButton6_Click();
    EXPECT_EQ(harness.queuedWorker.pending(), 1u);
    // While the manual pass runs, a second click is ignored and switching on is refused: the
    // caption stays kTurnOnCaption and the timer stays off.
    app().PushButton6_Click();
    app().PushButton5_Click();
    EXPECT_EQ(harness.view.text(Control::PushButton5), app::kTurnOnCaption);
    EXPECT_FALSE(harness.timer.running);
    EXPECT_EQ(harness.queuedWorker.pending(), 1u);
    harness.queuedWorker.complete();
    EXPECT_EQ(harness.prompts.messages, std::vector<std::string> {"No changes since last monitor."});
    // Once the pass has finished, switching on works.
    app().PushButton5_Click();
    EXPECT_EQ(harness.view.text(Control::PushButton5), app::kTurnOffCaption);
}

TEST_F(ScheduleTest, TheManualRunWithoutFoldersSaysSo)
{
    // Clears the folder list that SetUp stored.
    harness.settings.values.clear();
    harness.start();
    app().PushButton6_Click();
    app().PushButton6_Click();
    EXPECT_EQ(harness.prompts.messages, (std::vector<std::string> {"No folders added.", "No folders added."}));
    EXPECT_EQ(harness.queuedWorker.pending(), 0u);
    // the manual run touches neither the timer nor the status line
    EXPECT_FALSE(harness.timer.running);
    EXPECT_EQ(status(), app::kOffStatus);
    app().PushButton5_Click();
    EXPECT_TRUE(harness.timer.running);
}

// The status line counts down to the pass that will really run, and the bar fills towards it.
TEST_F(ScheduleTest, DailyAfterItsTimeCountsDownToTomorrowsTime)
{
    // 18:00 with a daily time of 09:00: the next pass is tomorrow at 09:00, 15 hours away.
    harness.clock.time = At(2026, 12, 7, 18, 0, 0);
    harness.store(SettingKey::Option4, "True");
    harness.store(SettingKey::Option3, "False");
    harness.store(SettingKey::WeeklyTime, "09:00:00");
    harness.store(SettingKey::StartStopState, "On");
    harness.start();
    app().Timer1_Timer();
    EXPECT_EQ(status(), kPrefix + "15:00:00");
    // The bar's pair is (54000, 0): a 15-hour span with nothing elapsed yet.
    EXPECT_EQ(harness.view.progress, std::make_pair(Hms(15, 0, 0), 0));
    EXPECT_FALSE(passRunning());

    harness.clock.time = At(2026, 12, 8, 0, 0, 0);
    app().Timer1_Timer();
    EXPECT_EQ(status(), kPrefix + "09:00:00");
    // At midnight 9 hours remain, so 6 of the 15 hours are shown as elapsed.
    EXPECT_EQ(harness.view.progress, std::make_pair(Hms(15, 0, 0), Hms(6, 0, 0)));
    harness.clock.time = At(2026, 12, 8, 9, 0, 0);
    app().Timer1_Timer();
    EXPECT_EQ(status(), kPrefix + "00:00:00");
    EXPECT_TRUE(passRunning());
}

// Weekly on Monday, seen on a Sunday: the countdown is a day and more, not the time to Sunday's 09:00.
TEST_F(ScheduleTest, WeeklyCountsDownToItsDayAndRunsOnItsDayOnly)
{
    // Sunday 08:59:41 to Monday 09:00:00 is 86400 + 19 seconds, shown as "1 day 00:00:19".
    harness.clock.time = At(2026, 12, 13, 8, 59, 41); // a Sunday
    harness.store(SettingKey::Option5, "True");
    harness.store(SettingKey::Option3, "False");
    harness.store(SettingKey::WeeklyTime, "09:00:00");
    harness.store(SettingKey::Weekly, "Monday");
    harness.store(SettingKey::StartStopState, "On");
    harness.start();
    app().Timer1_Timer();
    EXPECT_EQ(status(), kPrefix + "1 day 00:00:19 [Monday]");
    harness.clock.time = At(2026, 12, 13, 9, 0, 0);
    // Sunday reaches 09:00, but the day is wrong, so no pass runs; a full day still remains.
    app().Timer1_Timer();
    EXPECT_FALSE(passRunning()) << "not on a Sunday";
    EXPECT_EQ(status(), kPrefix + "1 day 00:00:00 [Monday]");
    harness.clock.time = At(2026, 12, 13, 9, 0, 1);
    app().Timer1_Timer();
    EXPECT_EQ(status(), kPrefix + "23:59:59 [Monday]");

    harness.clock.time = At(2026, 12, 14, 9, 0, 0);
    app().Timer1_Timer();
    EXPECT_TRUE(passRunning());
    harness.queuedWorker.complete();
    harness.clock.time = At(2026, 12, 14, 9, 0, 1);
    app().Timer1_Timer();
    // One second after Monday's pass, the next Monday is 6 days 23:59:59 away.
    EXPECT_EQ(status(), kPrefix + "6 days 23:59:59 [Monday]");
}

TEST(StatusText, WordsWhatTheScheduleReports)
{
    using schedule::Mode;
    // Status is built from on, mode and an optional number of seconds left; a default-built Status
    // reads "Off.".
    struct Case {
        schedule::Status status;
        const char *text;
    };
    // A whole day or more shows as "1 day" or "N days" before the time; weekly adds the given day
    // in brackets; with no seconds, only the prefix is shown.
    const Case cases[] = {
        {{}, "Off."},
        {{true, Mode::Interval, 4}, "On. Next inspection will occur in: 00:00:04"},
        {{true, Mode::Interval, 0}, "On. Next inspection will occur in: 00:00:00"},
        {{true, Mode::Interval, 30 * 3600}, "On. Next inspection will occur in: 1 day 06:00:00"},
        {{true, Mode::Daily, Hms(23, 59, 59)}, "On. Next inspection will occur in: 23:59:59"},
        {{true, Mode::Daily, 86400}, "On. Next inspection will occur in: 1 day 00:00:00"},
        {{true, Mode::Weekly, 1800}, "On. Next inspection will occur in: 00:30:00 [Wednesday]"},
        {{true, Mode::Weekly, 6 * 86400 + Hms(23, 59, 59)},
         "On. Next inspection will occur in: 6 days 23:59:59 [Wednesday]"},
        {{true, Mode::Weekly, std::nullopt}, "On. Next inspection will occur in: "}, // no day named
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::StatusText(c.status, "Wednesday"), c.text) << c.text;
}

TEST(FormatSeconds, ShowsTheMagnitudeWithinOneDay)
{
    // The result is the magnitude modulo one day: 86400 gives 00:00:00, 90061 = 86400 + 3661 gives
    // 01:01:01, -5 gives 00:00:05, and INT32_MIN's magnitude, 2147483648 = 24855 × 86400 + 11648,
    // gives 03:14:08. INT64_MIN's magnitude does not fit in a signed 64-bit value at all.
    const std::pair<std::int64_t, const char *> cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"}, {3600, "01:00:00"},      {86399, "23:59:59"},     {86400, "00:00:00"},
        {90061, "01:01:01"}, {-5, "00:00:05"}, {INT32_MIN, "03:14:08"}, {INT64_MIN, "15:30:08"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(app::FormatSeconds(seconds), text) << seconds;
}

TEST(DayOfList, NamesTheListsDaysByTheirExactText)
{
    // Matching is exact: another case or a trailing space gives no day; Sunday is 0 and Saturday
    // is 6.
    const std::pair<const char *, std::optional<int>> cases[] = {
        {"Sunday", 0},      {"Wednesday", 3}, {"Saturday", 6}, {"wednesday", std::nullopt}, {"Monday ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, day] : cases)
        EXPECT_EQ(app::DayOfList(text), day) << '"' << text << '"';
}

TEST_F(ScheduleTest, ATickShowsOneReportAtATime)
{
    // "1e999" looks like a number but is beyond the range of a double, so the tick reports an
    // error.
    harness.store(SettingKey::Text1, "1e999");
    harness.store(SettingKey::StartStopState, "On");
    harness.start();
    // ticks arrive while the report is open, as the timer's would during a modal box
    int reentered = 0;
    // Each report re-enters the tick up to three times; reentered ending at 1 shows that the ticks
    // nested in the open report raised no further report.
    harness.prompts.onError = [&](std::string_view) {
        if (reentered++ < 3)
            app().Timer1_Timer();
    };
    app().Timer1_Timer();
    ASSERT_EQ(harness.prompts.errors.size(), 1u);
    EXPECT_NE(harness.prompts.errors[0].find("\nin Tarnwick2021/08/31.Form1.Timer1_Timer at line 102\n"),
              std::string::npos)
        << harness.prompts.errors[0];
    EXPECT_EQ(reentered, 1);

    // once it is closed, the next tick reports again
    harness.prompts.onError = nullptr;
    // With the report closed, the next tick reports again.
    app().Timer1_Timer();
    EXPECT_EQ(harness.prompts.errors.size(), 2u);
}

} // namespace
} // namespace tarnwick::testing
