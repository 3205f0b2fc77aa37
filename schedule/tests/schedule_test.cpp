/*
 * Tests for the scheduling functions. IsNumeric and ToNumber parse interval fields with a given
 * decimal separator, RoundHalfEven turns the summed seconds into a 32-bit count or refuses it, and
 * NowOf splits a fractional day count into a day and a second. Scheduler keeps the interval
 * length, the elapsed count and the previous moment across calls. Each tick reports the status,
 * the bar, any repairs and whether a pass is due, while SwitchedOn and baseCountdown reset the
 * previous moment and the countdown's base. Most tests build a fresh Scheduler and feed it a
 * sequence of ticks, so both the call order and the moments given matter.
 */
#include "schedule/schedule.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace tarnwick::schedule {
namespace {

// Seconds since midnight, for example Hms(9, 0, 0) is 32400.
constexpr int Hms(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

// 6 December 2026, a Sunday; kSunday + n falls on the weekday n.
constexpr std::int64_t kSunday = 46362;

// At(3, x) is kSunday + 3, which is weekday 3. Values above 6 reach into the following week, so
// At(9, x) is weekday 2 of the next week.
constexpr Now At(int weekday, int secondOfDay)
{
    return {kSunday + weekday, secondOfDay};
}

// Monitoring on, the mode's countdown at so many seconds.
Status Left(std::int64_t seconds, Mode mode = Mode::Interval)
{
    // The Status that a tick reports while on, with a known countdown.
    return {true, mode, seconds};
}

// Weekday numbers count from 0 for Sunday, matching the At helper.
constexpr int kWednesday = 3;

// Interval fields are passed as text, exactly as typed, and converted at each tick.
TickInputs Interval(std::string h, std::string m, std::string s)
{
    TickInputs inputs;
    inputs.mode = Mode::Interval;
    inputs.interval = {std::move(h), std::move(m), std::move(s)};
    return inputs;
}

// The weekday defaults to 1 and is also passed in daily mode. An empty weekday means no day was
// chosen.
TickInputs TimeOfDay(Mode mode, int time, std::optional<int> weekday = 1)
{
    TickInputs inputs;
    inputs.mode = mode;
    inputs.timeOfDay = time;
    inputs.weekday = weekday;
    return inputs;
}

TEST(Numeric, FollowsTheRuleAndTheConversionAgrees)
{
    struct Case {
        const char *text;
        const char *separator;
        std::optional<double> value;
    };
    // The separator is a whole string. A comma fails under a dot and a dot fails under a comma,
    // and there is no grouping, so 1,000 and 1 000 are rejected. Surrounding spaces are allowed,
    // but a blank field is not a number. A separator may be longer than one byte: on its own it is
    // not a number, and between digits it acts as the decimal point. That literal is split before
    // the 5 because a hex escape would otherwise take the following hex digit into the escape.
    const Case cases[] = {
        {"1.5", ".", 1.5},
        {"-2", ".", -2.0},
        {"+3", ".", 3.0},
        {"1e3", ".", 1000.0},
        {"1,5", ",", 1.5},
        {" 7 ", ".", 7.0},
        {".5", ".", 0.5},
        {"5.", ".", 5.0},
        {"2E-1", ".", 0.2},
        {"1.5", ",", {}},
        {"", ".", {}},
        {" ", ".", {}},
        {"abc", ".", {}},
        {"1.2.3", ".", {}},
        {"e5", ".", {}},
        {"1e", ".", {}},
        {".", ".", {}},
        {"--1", ".", {}},
        {"1 000", ".", {}},
        {"0x10", ".", {}},
        {"1,000", ".", {}},
        {"\xd9\xab", "\xd9\xab", {}},
        {"3\xd9\xab"
         "5",
         "\xd9\xab", 3.5},
    };
    // Both functions must agree: a text is numeric exactly when ToNumber gives a value.
    for (const Case &c : cases) {
        EXPECT_EQ(IsNumeric(c.text, c.separator), c.value.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(ToNumber(c.text, c.separator), c.value) << '"' << c.text << '"';
    }
    // Out-of-range exponents are accepted and give an infinity or zero. The overflow is caught
    // later by RoundHalfEven.
    EXPECT_EQ(ToNumber("1e999", "."), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ToNumber("-1e999", "."), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ToNumber("1e-999", "."), 0.0);
}

TEST(RoundHalfEven, RoundsHalvesToEvenAndRefusesOverflow)
{
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
    // INT32_MAX is the largest count accepted.
    EXPECT_EQ(RoundHalfEven(2147483647.0), INT32_MAX);
    // One more than INT32_MAX, and below it one less than INT32_MIN, is refused rather than
    // wrapped.
    EXPECT_EQ(RoundHalfEven(2147483648.0), std::nullopt);
    EXPECT_EQ(RoundHalfEven(-2147483649.0), std::nullopt);
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(RoundHalfEven(std::nan("")), std::nullopt);
}

TEST(IntervalTick, CountsDownAndComesDueEveryFifthTick)
{
    Scheduler scheduler;
    const TickInputs inputs = Interval("0", "0", "5");
    // Three rounds show that the count restarts after each due tick.
    for (int round = 0; round < 3; ++round) {
        for (const int left : {4, 3, 2, 1}) {
            const TickResult result = scheduler.tick(inputs, {});
            EXPECT_EQ(result.status, Left(left));
            EXPECT_FALSE(result.due);
            // The bar's maximum is the interval length, 5.
            EXPECT_EQ(result.barMaximum, 5);
        }
        const TickResult fifth = scheduler.tick(inputs, {});
        EXPECT_EQ(fifth.status, Left(0));
        // On the due tick the bar is full.
        EXPECT_EQ(fifth.barValue, 5);
        EXPECT_TRUE(fifth.due);
        // ElapsedSeconds returns to 0 on the due tick, so the next round again shows 4, 3, 2, 1.
        EXPECT_EQ(scheduler.ElapsedSeconds, 0) << "the next interval counts from the pass";
    }
}

TEST(IntervalTick, RoundsTheSumHalfToEven)
{
    // Halves go to the even neighbour: 2.5 gives 2 and 1.5 gives 2.
    const std::pair<const char *, int> cases[] = {{"2.5", 2}, {"1.5", 2}, {"0.4", 0}};
    for (const auto &[seconds, total] : cases) {
        Scheduler scheduler;
        scheduler.tick(Interval("0", "0", seconds), {});
        EXPECT_EQ(scheduler.TotalSeconds, total) << seconds;
    }
    Scheduler scheduler;
    // The fields are summed before rounding and may be fractional or negative: 0.5 h plus -1.5 min
    // is 1800 - 90 = 1710 seconds.
    scheduler.tick(Interval("0.5", "-1.5", "0"), {});
    EXPECT_EQ(scheduler.TotalSeconds, 1710);
}

TEST(IntervalTick, RepairsWhatIsNotANumber)
{
    Scheduler scheduler;
    // Fields that are not numbers are repaired to defaults: hours and minutes to 0, seconds to 5.
    // The repaired values are also used for this tick.
    const TickResult result = scheduler.tick(Interval("", "abc", "x"), {});
    EXPECT_EQ(result.repairs[0], "0");
    EXPECT_EQ(result.repairs[1], "0");
    EXPECT_EQ(result.repairs[2], "5");
    EXPECT_EQ(scheduler.TotalSeconds, 5);

    // Valid fields produce no repair entries.
    const TickResult fine = scheduler.tick(Interval("1", "2", "3"), {});
    for (const auto &repair : fine.repairs)
        EXPECT_FALSE(repair.has_value());
}

TEST(IntervalTick, AnIntervalThatOverflowsIsReportedAndTheOldOneKept)
{
    Scheduler scheduler;
    // Stores a length of 10 and counts 1.
    scheduler.tick(Interval("0", "0", "10"), {});
    const TickResult result = scheduler.tick(Interval("1e999", "0", "0"), {});
    EXPECT_TRUE(result.intervalOverflow);
    EXPECT_EQ(scheduler.TotalSeconds, 10);
    // The kept length of 10 with 2 counted leaves 8.
    EXPECT_EQ(result.status, Left(8));
    // 596524 hours is 2147486400 seconds, above INT32_MAX (2147483647). 596523 hours is 2147482800
    // seconds, which fits.
    EXPECT_TRUE(scheduler.tick(Interval("596524", "0", "0"), {}).intervalOverflow) << "hours beyond 32 bits";
    EXPECT_FALSE(scheduler.tick(Interval("596523", "0", "0"), {}).intervalOverflow);
}

TEST(IntervalTick, ALoweredIntervalComesDueAtTheNextTick)
{
    Scheduler scheduler;
    // Eight ticks count 8 of 30.
    for (int i = 0; i < 8; ++i)
        scheduler.tick(Interval("0", "0", "30"), {});
    const TickResult result = scheduler.tick(Interval("0", "0", "5"), {});
    EXPECT_EQ(result.status, Left(0)) << "shorter than the time counted: the pass starts now";
    // A tick that does not set barValue leaves the bar as it was.
    EXPECT_FALSE(result.barValue.has_value()) << "the bar keeps its value";
    EXPECT_TRUE(result.due);
}

TEST(IntervalTick, LongIntervalsComeDue)
{
    Scheduler scheduler;
    const TickInputs twoHours = Interval("2", "0", "0");
    // 7200 seconds need 7200 ticks: ticks 1 to 7199 are not due.
    for (int tick = 1; tick < 7200; ++tick)
        ASSERT_FALSE(scheduler.tick(twoHours, {}).due) << tick;
    EXPECT_TRUE(scheduler.tick(twoHours, {}).due);

    // zero or less: due at every tick, so at most one pass a second
    Scheduler zero;
    // With a length of 0 or less, the first tick is already due.
    EXPECT_TRUE(zero.tick(Interval("0", "0", "0"), {}).due);
    EXPECT_TRUE(zero.tick(Interval("0", "0", "-3"), {}).due);
}

TEST(DailyTick, IsDueOnceAtItsSecondAndThenCountsDownToTomorrow)
{
    Scheduler scheduler;
    const int nine = Hms(9, 0, 0);
    const TickInputs daily = TimeOfDay(Mode::Daily, nine);
    // Basing at 08:59:50 sets the countdown length to the 10 seconds until nine.
    scheduler.baseCountdown(daily, At(1, Hms(8, 59, 50)));
    EXPECT_EQ(scheduler.TotalSeconds, 10);

    TickResult before = scheduler.tick(daily, At(1, Hms(8, 59, 58)));
    EXPECT_EQ(before.status, Left(2, Mode::Daily));
    // The bar shows the seconds gone since the base: 10 - 2 = 8.
    EXPECT_EQ(before.barValue, 8);
    EXPECT_FALSE(before.due);
    TickResult at = scheduler.tick(daily, At(1, nine));
    EXPECT_EQ(at.status, Left(0, Mode::Daily));
    EXPECT_EQ(at.barValue, 10);
    EXPECT_TRUE(at.due);
    // from the next second on, the countdown runs to tomorrow's time, with the bar filling towards it again
    TickResult after = scheduler.tick(daily, At(1, nine + 1));
    EXPECT_FALSE(after.due);
    // Re-based at nine + 1: tomorrow's nine is 86399 seconds away, which also becomes the new bar
    // maximum.
    EXPECT_EQ(after.status, Left(86399, Mode::Daily));
    EXPECT_EQ(after.barMaximum, 86399);
    EXPECT_EQ(after.barValue, 0);
    TickResult later = scheduler.tick(daily, At(1, Hms(21, 0, 0)));
    EXPECT_EQ(later.status, Left(Hms(12, 0, 0), Mode::Daily));
    // 86399 - 43200 = 43199 seconds have passed since the re-base.
    EXPECT_EQ(later.barValue, 86399 - Hms(12, 0, 0));
    EXPECT_TRUE(scheduler.tick(daily, At(2, nine)).due);
}

TEST(DailyTick, SwitchedOnAfterItsTimeCountsDownToTomorrow)
{
    Scheduler scheduler;
    const TickInputs daily = TimeOfDay(Mode::Daily, Hms(9, 0, 0));
    // From 18:00 to tomorrow's 09:00 is 15 hours, 54000 seconds.
    scheduler.baseCountdown(daily, At(1, Hms(18, 0, 0)));
    EXPECT_EQ(scheduler.TotalSeconds, Hms(15, 0, 0));
    const TickResult evening = scheduler.tick(daily, At(1, Hms(23, 59, 59)));
    // 23:59:59 to 09:00 tomorrow is 9 hours and 1 second, 32401.
    EXPECT_EQ(evening.status, Left(Hms(9, 0, 1), Mode::Daily));
    EXPECT_EQ(evening.barMaximum, Hms(15, 0, 0));
    // 21599 seconds since the base at 18:00. The maximum stays 54000 until the next due tick
    // re-bases it.
    EXPECT_EQ(evening.barValue, Hms(5, 59, 59));
    EXPECT_FALSE(evening.due);
    EXPECT_EQ(scheduler.tick(daily, At(2, 0)).status, Left(Hms(9, 0, 0), Mode::Daily));
    EXPECT_TRUE(scheduler.tick(daily, At(2, Hms(9, 0, 0))).due);
}

// Weekly at 09:00 on Wednesday, seen at 08:30 on each day of the week: the countdown runs to the next Wednesday.
TEST(WeeklyTick, CountsDownToItsDayAndIsDueOnlyThen)
{
    const int nine = Hms(9, 0, 0);
    const TickInputs weekly = TimeOfDay(Mode::Weekly, nine, kWednesday);
    // Days from each weekday to Wednesday. Wednesday itself is 0 because 09:00 is still ahead at
    // 08:30.
    const std::int64_t daysAhead[7] = {3, 2, 1, 0, 6, 5, 4}; // from Sunday to Saturday
    for (int weekday = 0; weekday < 7; ++weekday) {
        SCOPED_TRACE(weekday);
        Scheduler scheduler;
        scheduler.baseCountdown(weekly, At(weekday, Hms(8, 0, 0)));
        // On Monday, for example, 2 * 86400 + 1800 = 174600 seconds are left.
        const std::int64_t left = daysAhead[weekday] * 86400 + 1800;
        const TickResult before = scheduler.tick(weekly, At(weekday, Hms(8, 30, 0)));
        EXPECT_EQ(before.status, Left(left, Mode::Weekly));
        // The base was 30 minutes earlier, at 08:00, so the maximum is 1800 more than the seconds
        // left and 1800 is the bar value.
        EXPECT_EQ(before.barMaximum, left + 1800);
        EXPECT_EQ(before.barValue, 1800);
        // A tick at nine is due only on weekday 3.
        EXPECT_EQ(scheduler.tick(weekly, At(weekday, nine)).due, weekday == kWednesday);
    }
    // once it has run, a week to go
    Scheduler scheduler;
    scheduler.baseCountdown(weekly, At(kWednesday, nine - 1));
    EXPECT_TRUE(scheduler.tick(weekly, At(kWednesday, nine)).due);
    // Re-based just after the run: a week less one second, 604799.
    EXPECT_EQ(scheduler.tick(weekly, At(kWednesday, nine + 1)).status, Left(7 * 86400 - 1, Mode::Weekly));
    // a time or day changed meanwhile: the countdown and the bar follow it
    const TickResult thursday = scheduler.tick(TimeOfDay(Mode::Weekly, nine, 4), At(kWednesday, nine + 2));
    EXPECT_EQ(thursday.status, Left(86400 - 2, Mode::Weekly));
    // A changed day re-bases both the maximum and the bar at this moment, so the value is 0.
    EXPECT_EQ(thursday.barMaximum, 86400 - 2);
    EXPECT_EQ(thursday.barValue, 0);

    Scheduler noDay;
    // With no weekday chosen, the tick is never due and the seconds left are unknown.
    const TickResult none = noDay.tick(TimeOfDay(Mode::Weekly, nine, std::nullopt), At(3, nine));
    EXPECT_FALSE(none.due) << "no day chosen";
    EXPECT_EQ(none.status, (Status {true, Mode::Weekly, std::nullopt}));
}

TEST(NowOf, TakesTheDayAndTheSecondOfALocalDate)
{
    struct Case {
        Date date;
        std::int64_t day;
        int secondOfDay;
        int weekday;
    };
    // Every expected weekday fits (day + 6) mod 7 taken as non-negative, so day -8 gives -2, which
    // becomes 5. The whole days are taken toward zero and the fraction is measured from midnight,
    // so -1.25 is day -1 at 06:00, not day -2.
    const Case cases[] = {
        {0.0, 0, 0, 6}, // 30 December 1899, a Saturday
        {1.5, 1, Hms(12, 0, 0), 0},
        {46363.75, 46363, Hms(18, 0, 0), 1}, // 7 December 2026, a Monday
        {46363 + 0.999999999, 46364, 0, 2}, // rounds into the next day
        {-1.25, -1, Hms(6, 0, 0), 5}, // before day 0 the fraction still counts from midnight
        {-8.0, -8, 0, 5},
        {-7.0, -7, 0, 6},
    };
    for (const Case &c : cases) {
        // 0.999999999 of a day is 86399.9999 seconds, which rounds to 86400 and carries into the
        // next day at second 0.
        const Now now = NowOf(c.date);
        EXPECT_EQ(now.day, c.day) << c.date;
        EXPECT_EQ(now.secondOfDay, c.secondOfDay) << c.date;
        EXPECT_EQ(now.weekday(), c.weekday) << c.date;
    }
}

// When the previous tick (or the switch-on) was at one moment and the next tick comes at another, is the daily
// or weekly pass due? Daily at 09:00 on Monday unless a case says otherwise.
TEST(TimeOfDayTick, ADueTimeBetweenTwoTicksIsNeverSkipped)
{
    // Across the cases, a pass is due when an occurrence lies after the previous moment and at or
    // before the current one. A previous moment in the due second itself does not count, while a
    // late tick and a gap of days do.
    const int nine = Hms(9, 0, 0);
    struct Case {
        const char *name;
        Mode mode;
        int time;
        Now previous;
        Now now;
        bool due;
        // Used only in weekly mode. Daily cases ignore it.
        std::optional<int> day = kWednesday;
    };
    // At(9, …) is Tuesday of the next week, so Thursday to Tuesday misses Wednesday. At(12, …) is
    // the next Friday, which crosses it.
    const Case cases[] = {
        {"tick in the very second", Mode::Daily, nine, At(1, nine - 1), At(1, nine), true},
        {"late tick", Mode::Daily, nine, At(1, nine - 1), At(1, nine + 7), true},
        {"not yet", Mode::Daily, nine, At(1, Hms(8, 0, 0)), At(1, nine - 1), false},
        {"previous tick in the second itself", Mode::Daily, nine, At(1, nine), At(1, nine + 1), false},
        {"suspend of hours", Mode::Daily, nine, At(1, Hms(2, 0, 0)), At(1, Hms(14, 0, 0)), true},
        {"suspend over midnight", Mode::Daily, Hms(23, 30, 0), At(1, Hms(22, 0, 0)), At(2, Hms(1, 0, 0)), true},
        {"a time of midnight", Mode::Daily, 0, At(1, Hms(23, 59, 59)), At(2, 0), true},
        {"several days missed", Mode::Daily, nine, At(1, Hms(8, 0, 0)), At(4, Hms(10, 0, 0)), true},
        {"over midnight, not reaching the time", Mode::Daily, nine, At(1, Hms(10, 0, 0)), At(2, Hms(8, 0, 0)), false},
        {"weekly on another day", Mode::Weekly, nine, At(2, Hms(8, 0, 0)), At(2, Hms(10, 0, 0)), false},
        {"weekly on its day", Mode::Weekly, nine, At(3, nine - 1), At(3, nine), true},
        {"weekly, suspended over its day", Mode::Weekly, nine, At(2, Hms(8, 0, 0)), At(4, Hms(8, 0, 0)), true},
        {"weekly, suspended over other days only", Mode::Weekly, nine, At(4, Hms(10, 0, 0)), At(9, Hms(10, 0, 0)),
         false},
        {"weekly, suspended over a week", Mode::Weekly, nine, At(4, Hms(10, 0, 0)), At(12, Hms(10, 0, 0)), true},
        {"weekly, a day the list does not name", Mode::Weekly, nine, At(3, Hms(8, 0, 0)), At(3, Hms(10, 0, 0)), false,
         std::nullopt},
    };
    for (const Case &c : cases) {
        Scheduler scheduler;
        // Sets only the previous moment, without basing a countdown.
        scheduler.SwitchedOn(c.previous);
        EXPECT_EQ(scheduler.tick(TimeOfDay(c.mode, c.time, c.day), c.now).due, c.due) << c.name;

        // a tick and basing the countdown count as the previous moment just as switching on does
        Scheduler ticked;
        // A one-minute interval is not due on its first tick, but the tick still records
        // c.previous.
        ticked.tick(Interval("0", "1", "0"), c.previous);
        EXPECT_EQ(ticked.tick(TimeOfDay(c.mode, c.time, c.day), c.now).due, c.due) << c.name << ", after a tick";
        Scheduler based;
        // basing the countdown records c.previous too.
        based.baseCountdown(TimeOfDay(c.mode, c.time, c.day), c.previous);
        EXPECT_EQ(based.tick(TimeOfDay(c.mode, c.time, c.day), c.now).due, c.due) << c.name << ", after basing";
    }
}

TEST(TimeOfDayTick, MissedOccurrencesRunOnce)
{
    const int nine = Hms(9, 0, 0);
    const TickInputs daily = TimeOfDay(Mode::Daily, nine);
    Scheduler scheduler;
    scheduler.SwitchedOn(At(1, Hms(8, 0, 0)));
    // The three missed days between day 1 and day 4 give a single due tick.
    EXPECT_TRUE(scheduler.tick(daily, At(4, Hms(10, 0, 0))).due) << "three missed days";
    // The window since the due tick holds no new occurrence.
    EXPECT_FALSE(scheduler.tick(daily, At(4, Hms(10, 0, 1))).due);
    EXPECT_FALSE(scheduler.tick(daily, At(5, nine - 1)).due);
    // Today's occurrence is new, so the next day runs as usual.
    EXPECT_TRUE(scheduler.tick(daily, At(5, nine)).due) << "the next day as usual";

    // a fast timer may tick twice within the second of the time
    EXPECT_FALSE(scheduler.tick(daily, At(5, nine)).due);
}

TEST(TimeOfDayTick, AClockSetBackNeverRunsAnOccurrenceTwice)
{
    // the end of summer time: the clock goes from 03:00 back to 02:00, past a daily time of 02:30
    const int time = Hms(2, 30, 0);
    const TickInputs daily = TimeOfDay(Mode::Daily, time);
    Scheduler scheduler;
    // Switched on at 02:00, before the 02:30 occurrence.
    scheduler.SwitchedOn(At(1, Hms(2, 0, 0)));
    EXPECT_TRUE(scheduler.tick(daily, At(1, time)).due);
    EXPECT_FALSE(scheduler.tick(daily, At(1, Hms(2, 59, 59))).due);
    // After the clock moves back, these moments lie before the previous one. The test expects
    // today's 02:30 to be remembered as done, not due again.
    for (int second : {Hms(2, 0, 0), time - 1, time, time + 1})
        EXPECT_FALSE(scheduler.tick(daily, At(1, second)).due) << second;
    // nor does switching off and on again in the repeated hour
    scheduler.SwitchedOn(At(1, Hms(2, 10, 0)));
    // Switching on again at 02:10 does not forget that today's occurrence has run.
    EXPECT_FALSE(scheduler.tick(daily, At(1, Hms(2, 40, 0))).due);

    EXPECT_FALSE(scheduler.tick(daily, At(2, time - 1)).due);
    // Once the day changes, a new occurrence is due.
    EXPECT_TRUE(scheduler.tick(daily, At(2, time)).due) << "the next day's occurrence is a new one";
}

TEST(IntervalTick, TheCountHoldsWhileAPassRuns)
{
    Scheduler scheduler;
    const TickInputs inputs = Interval("0", "0", "5");
    for (int tick = 1; tick < 5; ++tick)
        scheduler.tick(inputs, {});
    ASSERT_TRUE(scheduler.tick(inputs, {}).due);
    for (int tick = 0; tick < 3; ++tick) {
        // The third argument is true while a pass runs. The count holds at 0, so the status shows
        // the full length of 5.
        const TickResult during = scheduler.tick(inputs, {}, true);
        EXPECT_EQ(during.status, Left(5)) << "the next interval counts from the end of the pass";
        EXPECT_EQ(during.barValue, 0);
        EXPECT_FALSE(during.due);
    }
    // A length of 0 would be due at every tick, but not while a pass runs.
    EXPECT_FALSE(scheduler.tick(Interval("0", "0", "0"), {}, true).due) << "even an interval of zero waits";
    // Counting resumes from 0 once ticks arrive without a running pass.
    for (const int left : {4, 3, 2, 1})
        EXPECT_EQ(scheduler.tick(inputs, {}).status, Left(left));
    EXPECT_TRUE(scheduler.tick(inputs, {}).due);
}

TEST(Tick, DoesNothingWithoutAMode)
{
    Scheduler scheduler;
    // With Mode::None, no status is reported and nothing is due.
    const TickResult result = scheduler.tick(TimeOfDay(Mode::None, 0), At(0, 0));
    EXPECT_FALSE(result.status.has_value());
    EXPECT_FALSE(result.due);
}

} // namespace
} // namespace tarnwick::schedule
