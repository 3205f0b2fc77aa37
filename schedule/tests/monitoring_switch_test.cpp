/*
 * Tests for MonitoringSwitch, which turns clicks, restores, timer ticks, manual runs and pass ends
 * into an Actions value for the caller to carry out, and which tracks whether monitoring is on,
 * which pass is running and whether one is waiting. Prepared puts a fresh machine into a named
 * starting state by replaying a short sequence of calls. Apply then sends one event, and the table
 * test compares the returned Actions, the state and the running pass. The later tests replay
 * longer sequences with explicit clock moments, so they depend on the order of the calls.
 */
#include "schedule/monitoring_switch.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tarnwick::schedule {

// Failures show the actions by name rather than as bytes.
void PrintTo(const Actions &actions, std::ostream *os)
{
    // Prints a name and value only when the optional is engaged, so a failure message lists only
    // the actions that were set.
    auto field = [os](const char *name, const auto &value) {
        if (value)
            *os << ' ' << name << '=' << *value;
    };
    // SwitchState has no stream operator here, so it is printed as on or off.
    auto state = [os](const char *name, const std::optional<SwitchState> &value) {
        if (value)
            *os << ' ' << name << '=' << (*value == SwitchState::On ? "on" : "off");
    };
    *os << '{';
    state("shownState", actions.shownState);
    state("saveState", actions.saveState);
    if (actions.timer)
        *os << " timer=" << (*actions.timer ? "start" : "stop");
    // The mode is printed as its underlying integer. The seconds left follow after a slash only
    // when they are known.
    if (actions.status) {
        *os << " status=" << (actions.status->on ? "on" : "off") << '/' << static_cast<int>(actions.status->mode);
        field("/left", actions.status->secondsLeft);
    }
    field("barMaximum", actions.barMaximum);
    field("barValue", actions.barValue);
    // Each entry in repairs is itself optional: only the fields that were repaired are printed.
    for (const auto &repair : actions.repairs)
        field("repair", repair);
    if (actions.intervalOverflow)
        *os << " intervalOverflow";
    if (actions.startPass)
        *os << " startPass=" << (*actions.startPass == PassKind::Scheduled ? "scheduled" : "manual");
    *os << " }";
}

namespace {

// Seconds since midnight, for example Hms(8, 59, 40) is 32380.
constexpr int Hms(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

// The weekly case in the last test relies on this day being weekday 1: a weekly time of 09:00 on
// weekday 1, seen at 08:45 on this day, gives 900 seconds rather than days more.
constexpr std::int64_t kMonday = 46363; // 7 December 2026

// A Now on kMonday at the given second of the day.
constexpr Now Monday(int secondOfDay)
{
    return {kMonday, secondOfDay};
}

// An interval of one second: every tick finds the pass due unless one runs.
TickInputs EverySecond()
{
    TickInputs inputs;
    // Hours, minutes and seconds as text, parsed at every tick. The mode keeps its default, which
    // the On/Tick case expects to count down in Mode::Interval.
    inputs.interval = {"0", "0", "1"};
    return inputs;
}

TickInputs Daily(int time)
{
    TickInputs inputs;
    // The time is seconds since midnight, for example Hms(9, 0, 0).
    inputs.mode = Mode::Daily;
    inputs.timeOfDay = time;
    return inputs;
}

// Expected result of switching on: the caption shows On and the timer starts. Only a click saves
// the state; a restore passes false because the state came from storage.
Actions SwitchedOn(bool saved)
{
    Actions actions;
    actions.shownState = SwitchState::On;
    actions.timer = true;
    if (saved)
        actions.saveState = SwitchState::On;
    return actions;
}

// Expected result of switching off: the timer stops, the status returns to a default Status, the
// bar empties and the caption shows Off.
Actions SwitchedOff(bool saved)
{
    Actions actions;
    actions.timer = false;
    actions.status = Status {};
    actions.barValue = 0;
    actions.shownState = SwitchState::Off;
    if (saved)
        actions.saveState = SwitchState::Off;
    return actions;
}

Actions Started(PassKind kind)
{
    Actions actions;
    actions.startPass = kind;
    return actions;
}

// The interval mode's countdown: monitoring on, so many seconds left.
Status IntervalLeft(std::int64_t seconds)
{
    return {true, Mode::Interval, seconds};
}

// Expected result of a tick while on in interval mode: the countdown, the bar, and whether a pass
// starts (nullopt for none).
Actions Shown(std::int64_t secondsLeft, std::int32_t maximum, std::int32_t value, std::optional<PassKind> start)
{
    Actions actions;
    actions.status = IntervalLeft(secondsLeft);
    actions.barMaximum = maximum;
    actions.barValue = value;
    actions.startPass = start;
    return actions;
}

// Expected result of restoring the state that is already in force: only the caption is set again.
Actions CaptionOnly(SwitchState shown)
{
    Actions actions;
    actions.shownState = shown;
    return actions;
}

// Starting states that Prepared can build. Their integer values appear in the SCOPED_TRACE output.
enum class From { New, Off, On, ManualPass, ScheduledPass, ScheduledPassSwitchedOff, ReportOpen };
enum class Event { Click, ManualRun, Tick, PassFinished, RestoreOn, RestoreOff, RestoreOther };

// Every call below uses the one-second interval, so the first tick after switching on is always
// due.
MonitoringSwitch Prepared(From from)
{
    MonitoringSwitch machine;
    switch (from) {
    case From::New:
        break;
    case From::Off:
        machine.restore("Off", EverySecond(), {});
        break;
    case From::On:
        machine.click(EverySecond(), {});
        break;
    case From::ManualPass:
        // Run from a new machine: a manual pass runs while monitoring stays off.
        machine.manualRun();
        break;
    case From::ScheduledPass:
        machine.click(EverySecond(), {});
        // This tick is due at once and starts a scheduled pass, which stays running because
        // passFinished is never called.
        machine.tick(EverySecond(), {});
        break;
    case From::ScheduledPassSwitchedOff:
        machine.click(EverySecond(), {});
        machine.tick(EverySecond(), {});
        // Switches off while the scheduled pass is still running.
        machine.click(EverySecond(), {});
        break;
    case From::ReportOpen:
        machine.click(EverySecond(), {});
        // With a report open, the table expects ticks to do nothing.
        machine.reportOpened();
        break;
    }
    return machine;
}

// Sends one event with the same one-second inputs and a default Now, and returns the machine's
// Actions.
Actions Apply(MonitoringSwitch &machine, Event event)
{
    switch (event) {
    case Event::Click:
        return machine.click(EverySecond(), {});
    case Event::ManualRun:
        return machine.manualRun();
    case Event::Tick:
        return machine.tick(EverySecond(), {});
    case Event::PassFinished:
        return machine.passFinished();
    case Event::RestoreOn:
        return machine.restore("On", EverySecond(), {});
    case Event::RestoreOff:
        return machine.restore("Off", EverySecond(), {});
    case Event::RestoreOther:
        // A lowercase spelling. The table expects it to match neither On nor Off, so it gives no
        // actions and leaves a new machine off.
        return machine.restore("on", EverySecond(), {});
    }
    // Reached only for a value outside the enumerators.
    return {};
}

using State = MonitoringSwitch::State;
// An empty optional: no pass is running.
constexpr std::optional<PassKind> kIdle;
constexpr std::optional<PassKind> kManual = PassKind::Manual;
constexpr std::optional<PassKind> kScheduled = PassKind::Scheduled;

TEST(MonitoringSwitch, EachStateAnswersEachEvent)
{
    struct Case {
        From from;
        Event event;
        Actions actions;
        State state;
        std::optional<PassKind> running;
    };
    // Notable rules in this table: a manual run is refused while monitoring is on or a pass is
    // running; a click is ignored during a manual pass; switching off does not stop a scheduled
    // pass. In Shown(1, 1, 0, nullopt), the one-second interval shows 1 left and an empty bar
    // while the pass runs.
    const Case cases[] = {
        {From::New, Event::Click, SwitchedOn(true), State::On, kIdle},
        {From::New, Event::RestoreOn, SwitchedOn(false), State::On, kIdle},
        {From::New, Event::RestoreOff, SwitchedOff(false), State::Off, kIdle},
        {From::New, Event::RestoreOther, {}, State::Off, kIdle},
        {From::New, Event::Tick, {}, State::Off, kIdle},
        {From::Off, Event::Click, SwitchedOn(true), State::On, kIdle},
        {From::Off, Event::ManualRun, Started(PassKind::Manual), State::Off, kManual},
        {From::Off, Event::PassFinished, {}, State::Off, kIdle},
        {From::On, Event::Click, SwitchedOff(true), State::Off, kIdle},
        {From::On, Event::ManualRun, {}, State::On, kIdle},
        {From::On, Event::Tick, Shown(0, 1, 1, PassKind::Scheduled), State::On, kScheduled},
        {From::On, Event::RestoreOn, CaptionOnly(SwitchState::On), State::On, kIdle},
        {From::On, Event::RestoreOff, SwitchedOff(false), State::Off, kIdle},
        {From::ManualPass, Event::Click, {}, State::Off, kManual},
        {From::ManualPass, Event::RestoreOn, {}, State::Off, kManual},
        {From::ManualPass, Event::ManualRun, {}, State::Off, kManual},
        {From::ManualPass, Event::Tick, {}, State::Off, kManual},
        {From::ManualPass, Event::PassFinished, {}, State::Off, kIdle},
        {From::ScheduledPass, Event::Click, SwitchedOff(true), State::Off, kScheduled},
        {From::ScheduledPass, Event::ManualRun, {}, State::On, kScheduled},
        // the status line stays current; the count waits for the end of the pass
        {From::ScheduledPass, Event::Tick, Shown(1, 1, 0, std::nullopt), State::On, kScheduled},
        {From::ScheduledPass, Event::PassFinished, {}, State::On, kIdle},
        {From::ScheduledPassSwitchedOff, Event::Click, SwitchedOn(true), State::On, kScheduled},
        {From::ScheduledPassSwitchedOff, Event::ManualRun, {}, State::Off, kScheduled},
        {From::ScheduledPassSwitchedOff, Event::Tick, {}, State::Off, kScheduled},
        {From::ScheduledPassSwitchedOff, Event::PassFinished, {}, State::Off, kIdle},
        {From::ReportOpen, Event::Tick, {}, State::On, kIdle},
        {From::ReportOpen, Event::Click, SwitchedOff(true), State::Off, kIdle},
    };
    // Each case builds a fresh machine, so the order of the cases does not matter.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << static_cast<int>(c.from) << ", event "
                                        << static_cast<int>(c.event));
        // Copying the prepared machine out by value must keep its state, running pass and timer
        // flags.
        MonitoringSwitch machine = Prepared(c.from);
        EXPECT_EQ(Apply(machine, c.event), c.actions);
        EXPECT_EQ(machine.state(), c.state);
        EXPECT_EQ(machine.runningPass(), c.running);
    }
}

TEST(MonitoringSwitch, SwitchingOffAndOnDuringAPassNeverStartsASecondOne)
{
    MonitoringSwitch machine;
    machine.click(EverySecond(), {});
    ASSERT_EQ(machine.tick(EverySecond(), {}).startPass, PassKind::Scheduled);
    // Off and on again while the pass from the previous tick is still running.
    machine.click(EverySecond(), {});
    machine.click(EverySecond(), {});
    // Each of these ticks is due under the one-second interval, yet none starts a pass while one
    // runs.
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_FALSE(machine.tick(EverySecond(), {}).startPass.has_value()) << tick;
    // Ending the pass returns nothing to do because no pass was waiting.
    EXPECT_EQ(machine.passFinished(), Actions {});

    // the pass ended (or could not start): monitoring goes on and the next interval starts the next pass
    EXPECT_EQ(machine.state(), State::On);
    // The first tick after the pass is due again and starts the next one.
    EXPECT_EQ(machine.tick(EverySecond(), {}).startPass, PassKind::Scheduled);
}

TEST(MonitoringSwitch, ADailyPassDueDuringARunningPassStartsWhenItEnds)
{
    const int nine = Hms(9, 0, 0);
    MonitoringSwitch machine;
    // Switched on at 08:59:40. The nine ticks that follow are all due, but only the first one
    // starts a pass.
    machine.click(EverySecond(), Monday(Hms(8, 59, 40)));
    for (int second = Hms(8, 59, 41); second < Hms(8, 59, 50); ++second)
        machine.tick(EverySecond(), Monday(second));
    ASSERT_EQ(machine.runningPass(), PassKind::Scheduled);

    // the user moves to the daily mode while that pass runs long past nine
    machine.optionChosen(Daily(nine), Monday(Hms(8, 59, 55)));
    // Nine o'clock falls while the earlier pass runs. The tick records a waiting pass instead of
    // starting a second one.
    const Actions atNine = machine.tick(Daily(nine), Monday(nine));
    EXPECT_EQ(atNine.status, (Status {true, Mode::Daily, 0})) << "the status line stays current";
    EXPECT_FALSE(atNine.startPass.has_value());
    // Set by the tick at nine.
    EXPECT_TRUE(machine.passWaiting());
    EXPECT_FALSE(machine.tick(Daily(nine), Monday(nine + 1)).startPass.has_value());

    // The end of the running pass starts the waiting one.
    EXPECT_EQ(machine.passFinished(), Started(PassKind::Scheduled));
    EXPECT_EQ(machine.runningPass(), PassKind::Scheduled);
    // The waiting flag is used up: the end of the second pass starts nothing more.
    EXPECT_EQ(machine.passFinished(), Actions {}) << "once";
    // Today's nine o'clock has already been counted, so a later tick that day finds nothing due.
    EXPECT_FALSE(machine.tick(Daily(nine), Monday(nine + 40)).startPass.has_value());

    // switched off meanwhile: the waiting pass is dropped
    MonitoringSwitch other;
    // Switched on two seconds before nine, so the tick at nine starts a pass.
    other.click(Daily(nine), Monday(nine - 2));
    ASSERT_EQ(other.tick(Daily(nine), Monday(nine)).startPass, PassKind::Scheduled);
    // The next day at nine, while the first pass still runs, becomes a waiting pass.
    other.tick(Daily(nine), {kMonday + 1, nine});
    ASSERT_TRUE(other.passWaiting());
    // Off and on again: the test expects switching off to drop the waiting pass, and switching on
    // not to bring it back.
    other.click(Daily(nine), {kMonday + 1, nine + 5});
    other.click(Daily(nine), {kMonday + 1, nine + 6});
    EXPECT_EQ(other.passFinished(), Actions {});
}

TEST(MonitoringSwitch, TicksWaitWhileAReportIsOpenAndThenCatchUp)
{
    const int nine = Hms(9, 0, 0);
    MonitoringSwitch machine;
    TickInputs tenSeconds;
    tenSeconds.interval = {"0", "0", "10"};
    TickInputs overflowing;
    // The hours text converts to infinity, so the interval cannot be stored.
    overflowing.interval = {"1e999", "0", "0"};
    machine.click(tenSeconds, Monday(Hms(8, 0, 0)));
    machine.tick(tenSeconds, Monday(Hms(8, 0, 1)));
    // The previous tick counted 1 of 10 seconds. This one counts 2, so 8 are left under the kept
    // 10-second length.
    const Actions failed = machine.tick(overflowing, Monday(Hms(8, 0, 2)));
    ASSERT_TRUE(failed.intervalOverflow);
    EXPECT_EQ(failed.status, IntervalLeft(8)) << "the previous length is kept";

    machine.reportOpened();
    // With a report open, even the overflowing inputs give no actions, not even the overflow flag.
    EXPECT_EQ(machine.tick(overflowing, Monday(Hms(8, 0, 3))), Actions {});
    machine.optionChosen(Daily(nine), Monday(Hms(8, 59, 0)));
    // This tick does not move the previous moment. Otherwise the tick at nine + 30 would find nine
    // already behind it and start nothing.
    EXPECT_EQ(machine.tick(Daily(nine), Monday(nine)), Actions {}) << "the due second passes under the report";
    machine.reportClosed();
    // The occurrence at nine lies between the previous moment (08:59, when the mode was chosen)
    // and nine + 30, so the missed time is caught up.
    EXPECT_EQ(machine.tick(Daily(nine), Monday(nine + 30)).startPass, PassKind::Scheduled);
}

TEST(MonitoringSwitch, SwitchingOnAndTheScheduleControlsBaseTheCountdown)
{
    const int nine = Hms(9, 0, 0);
    MonitoringSwitch machine;
    // Restoring On bases the countdown: from 08:00 to 09:30 is 5400 seconds.
    machine.restore("On", Daily(Hms(9, 30, 0)), Monday(Hms(8, 0, 0)));
    EXPECT_EQ(machine.scheduler().TotalSeconds, 5400);

    // A new time re-bases the countdown at the moment of the change: 08:30 to 09:00 is 1800.
    machine.timeChanged(Daily(nine), Monday(Hms(8, 30, 0)));
    EXPECT_EQ(machine.scheduler().TotalSeconds, 1800);
    TickInputs weekly = Daily(nine);
    weekly.mode = Mode::Weekly;
    weekly.weekday = 1; // Monday
    // Weekly on weekday 1, seen on that day at 08:45, is 900 seconds ahead, not a week.
    machine.optionChosen(weekly, Monday(Hms(8, 45, 0)));
    EXPECT_EQ(machine.scheduler().TotalSeconds, 900);
    weekly.timeOfDay = Hms(10, 0, 0);
    // 08:50 to 10:00 on the same day is 4200.
    machine.timeChanged(weekly, Monday(Hms(8, 50, 0)));
    EXPECT_EQ(machine.scheduler().TotalSeconds, 4200) << "the weekly length follows the new time";

    // a time that passed while monitoring was off is not caught up when it is switched on again
    MonitoringSwitch offMeanwhile;
    // On at 08:00:00. The tick at 08:00:01 starts a pass, it finishes, and monitoring goes off at
    // 08:00:02.
    offMeanwhile.click(EverySecond(), Monday(Hms(8, 0, 0)));
    offMeanwhile.tick(EverySecond(), Monday(Hms(8, 0, 1)));
    offMeanwhile.passFinished();
    offMeanwhile.click(EverySecond(), Monday(Hms(8, 0, 2)));
    // Switching on at 10:00 makes that the previous moment, so 09:00 is not between it and the
    // next tick.
    offMeanwhile.click(EverySecond(), Monday(Hms(10, 0, 0)));
    EXPECT_FALSE(offMeanwhile.tick(Daily(nine), Monday(Hms(10, 0, 1))).startPass.has_value());

    // the interval count goes on across a switch-off and on, and starts over when its mode is chosen
    MonitoringSwitch interval;
    TickInputs tenSeconds;
    tenSeconds.interval = {"0", "0", "10"};
    // Under a default Now, the interval mode counts ticks, not clock time.
    interval.click(tenSeconds, {});
    interval.tick(tenSeconds, {});
    interval.tick(tenSeconds, {});
    interval.click(tenSeconds, {});
    // Two ticks counted 2 of 10. Off and on again keeps that count.
    interval.click(tenSeconds, {});
    // The third tick makes 3 of 10, so 7 are left.
    EXPECT_EQ(interval.tick(tenSeconds, {}).status, IntervalLeft(7));
    // Choosing the mode again resets the count, so the next tick leaves 9.
    interval.optionChosen(tenSeconds, {});
    EXPECT_EQ(interval.tick(tenSeconds, {}).status, IntervalLeft(9));
}

} // namespace
} // namespace tarnwick::schedule
