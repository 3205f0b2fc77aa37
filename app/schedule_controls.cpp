/*
 * Keeps what the schedule controls hold, saves each edit through a Procedure step, and hands the
 * inputs and the current time to the monitoring switch, whose Actions apply carries out in a fixed
 * order: repairs, overflow report, timer, status line, bar, button caption, saved state and
 * finally a pass. A tick's error reports go through TickPrompts, so the switch knows one is open
 * and later ticks return at once. Every pass ends in passFinished, including one that StartMonitor
 * refused, so the switch always hears that the pass is over.
 */
#include "schedule_controls.h"

#include "folder_list.h"
#include "monitor.h"
#include "procedure.h"
#include "settings.h"
#include "toolkit.h"
#include "window_design.h"

#include <algorithm>
#include <stdexcept>

namespace tarnwick::app {

namespace {

using schedule::Mode;
using schedule::SwitchState;

// Reported by apply as step 102 whenever the switch flags the interval as too large.
constexpr std::string_view kIntervalOverflow = "Overflow: the interval does not fit in a count of seconds.";

// Box index 0, 1, 2 picks Text1, Text2, Text3 here, and the same index picks the control from
// kIntervalBoxes.
constexpr std::array<SettingKey, 3> kBoxKeys = {SettingKey::Text1, SettingKey::Text2, SettingKey::Text3};

// Anything but Weekly or Daily, Mode::None included, maps to Option3.
Control optionOf(Mode mode)
{
    return mode == Mode::Weekly ? Control::Option5 : mode == Mode::Daily ? Control::Option4 : Control::Option3;
}

SettingKey keyOf(Mode mode)
{
    return mode == Mode::Weekly ? SettingKey::Option5 : mode == Mode::Daily ? SettingKey::Option4 : SettingKey::Option3;
}

// The handler name used as the error location, the box's control name followed by "_Change".
std::string changeHandler(int box)
{
    return std::string(ControlName(kIntervalBoxes[static_cast<std::size_t>(box)])) + "_Change";
}

// Forwards to the real prompts and tells the switch while an error report of the tick is open, so that ticks
// wait meanwhile.
class TickPrompts : public Prompts
{
public:
    TickPrompts(Prompts &prompts, schedule::MonitoringSwitch &monitoringSwitch)
        : m_prompts(prompts)
        , m_switch(monitoringSwitch)
    {
    }
    void setApplicationTitle(std::string_view title) override { m_prompts.setApplicationTitle(title); }
    void message(std::string_view text) override { m_prompts.message(text); }
    bool askYesNo(std::string_view text) override { return m_prompts.askYesNo(text); }
    // The switch is told before forwarding and told again on both the normal and the throwing
    // path; otherwise a report that threw would leave it believing a report is open, and
    // Timer1_Timer would skip every later tick.
    void errorReport(std::string_view text) override
    {
        m_switch.reportOpened();
        try {
            m_prompts.errorReport(text);
        } catch (...) {
            m_switch.reportClosed();
            throw;
        }
        m_switch.reportClosed();
    }
    std::string browseForFolder(std::string_view title) override { return m_prompts.browseForFolder(title); }
    std::optional<std::string> editExclusions(std::string_view text, const PatternCheck &check) override
    {
        return m_prompts.editExclusions(text, check);
    }

private:
    Prompts &m_prompts;
    schedule::MonitoringSwitch &m_switch;
};

} // namespace

// The magnitude is taken in unsigned arithmetic, so negating the most negative count cannot
// overflow, and % 86400 drops whole days. Example: 90061 % 86400 = 3661, which gives 1 hour, 1
// minute and 1 second, so "01:01:01". Hours stay below 24, so two digits always suffice.
std::string FormatSeconds(std::int64_t seconds)
{
    const std::uint64_t magnitude =
        (seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds)) % 86400;
    const int h = static_cast<int>(magnitude / 3600);
    const int m = static_cast<int>(magnitude / 60 % 60);
    const int s = static_cast<int>(magnitude % 60);
    std::string text = "00:00:00";
    text[0] = static_cast<char>('0' + h / 10);
    text[1] = static_cast<char>('0' + h % 10);
    text[3] = static_cast<char>('0' + m / 10);
    text[4] = static_cast<char>('0' + m % 10);
    text[6] = static_cast<char>('0' + s / 10);
    text[7] = static_cast<char>('0' + s % 10);
    return text;
}

// Negative counts are below 86400 and show as a plain magnitude. Example: 90061 gives days 1 and
// remainder 3661, so "1 day 01:01:01".
std::string CountdownText(std::int64_t seconds)
{
    if (seconds < 86400)
        return FormatSeconds(seconds);
    const std::int64_t days = seconds / 86400;
    return std::to_string(days) + (days == 1 ? " day " : " days ") + FormatSeconds(seconds % 86400);
}

// Off shows kOffStatus; on with no seconds left shows the prefix alone.
std::string StatusText(const schedule::Status &status, std::string_view dayText)
{
    if (!status.on)
        return std::string(kOffStatus);
    std::string text(kStatusPrefix);
    // a weekly schedule that names no day has nothing to count down to
    if (status.secondsLeft) {
        text += CountdownText(*status.secondsLeft);
        if (status.mode == Mode::Weekly)
            text.append(" [").append(dayText).append("]");
    }
    return text;
}

ScheduleControls::ScheduleControls(View &view, Prompts &prompts, Settings &settings, Timer &timer, const Clock &clock,
                                   Monitor &monitor, FolderList &folders)
    : m_view(view)
    , m_prompts(prompts)
    , m_settings(settings)
    , m_timer(timer)
    , m_clock(clock)
    , m_monitor(monitor)
    , m_folders(folders)
{
    // as designed: the interval mode, with the picker and the day list unavailable
    m_view.setChecked(Control::Option3, true);
    m_view.setEnabled(Control::dtpWeekly, false);
    m_view.setEnabled(Control::cboWeekly, false);
}

schedule::Now ScheduleControls::now() const
{
    return schedule::NowOf(m_clock.now());
}

// An unset mode reaches the switch as Mode::None, and the weekday goes through DayOfList, which
// can yield nothing for a text outside the list.
schedule::TickInputs ScheduleControls::inputs() const
{
    schedule::TickInputs in;
    in.mode = m_mode.value_or(Mode::None);
    in.interval = m_interval;
    // A box being edited is not repaired under the user's fingers: until the focus leaves it, an entry that is
    // no number yet counts as the last number it held.
    if (m_editing) {
        // Example: the seconds box last held "5" and the user has just typed a non-numeric text;
        // until the focus leaves, the tick counts down with "5".
        const auto box = static_cast<std::size_t>(*m_editing);
        if (!schedule::IsNumeric(m_interval[box], m_settings.decimalSeparator()))
            in.interval[box] = m_lastNumber[box];
    }
    in.decimalSeparator = m_settings.decimalSeparator();
    in.timeOfDay = m_timeOfDay;
    in.weekday = DayOfList(m_weekday);
    return in;
}

// The mode is stored before optionClicked so that the switch and the three saves see the new
// choice, and the other two options are unchecked.
void ScheduleControls::select(Mode mode)
{
    m_mode = mode;
    for (const Mode option : {Mode::Weekly, Mode::Daily, Mode::Interval})
        m_view.setChecked(optionOf(option), option == mode);
    optionClicked(mode);
}

void ScheduleControls::Option3_Click()
{
    select(Mode::Interval);
}

void ScheduleControls::Option4_Click()
{
    select(Mode::Daily);
}

void ScheduleControls::Option5_Click()
{
    select(Mode::Weekly);
}

void ScheduleControls::optionClicked(Mode mode)
{
    // The switch hears of the choice before anything is saved, so a failing save does not keep it
    // on the old mode.
    m_switch.optionChosen(inputs(), now());
    // The time picker serves Daily and Weekly; the day list serves only Weekly.
    m_view.setEnabled(Control::dtpWeekly, mode != Mode::Interval);
    m_view.setEnabled(Control::cboWeekly, mode == Mode::Weekly);
    Procedure procedure(m_prompts, Form1Location(std::string(ControlName(optionOf(mode))) + "_Click"));
    // Exactly one of the three keys is saved as True, matching m_mode.
    procedure.step(100, [&] { m_settings.saveTruth(SettingKey::Option5, m_mode == Mode::Weekly); });
    procedure.step(102, [&] { m_settings.saveTruth(SettingKey::Option4, m_mode == Mode::Daily); });
    procedure.step(104, [&] { m_settings.saveTruth(SettingKey::Option3, m_mode == Mode::Interval); });
}

// Every text is kept and saved, numeric or not; only a numeric one becomes the box's fallback in
// m_lastNumber.
void ScheduleControls::Text_Change(int box, std::string text)
{
    const auto index = static_cast<std::size_t>(box);
    m_interval[index] = std::move(text);
    if (schedule::IsNumeric(m_interval[index], m_settings.decimalSeparator()))
        m_lastNumber[index] = m_interval[index];
    Procedure procedure(m_prompts, Form1Location(changeHandler(box)));
    procedure.step(100, [&] { m_settings.save(kBoxKeys[index], m_interval[index]); });
}

// Sets the control, then runs the change handler, so a repaired or restored value is remembered
// and saved like a typed one.
void ScheduleControls::setIntervalText(int box, std::string text)
{
    m_view.setText(kIntervalBoxes[static_cast<std::size_t>(box)], text);
    Text_Change(box, std::move(text));
}

void ScheduleControls::Text_GotFocus(int box)
{
    m_editing = box;
    m_view.selectAllText(kIntervalBoxes[static_cast<std::size_t>(box)]);
}

// m_editing is cleared before inputs() is read, so repairOnLeaving sees the actual text rather
// than the last number. m_checkingEntry is raised before the message box so that the focus loss it
// causes returns early, and the focus is then put back into the box.
void ScheduleControls::Text_LostFocus(int box)
{
    const auto index = static_cast<std::size_t>(box);
    // the message box itself takes the focus away: that is no second leaving
    if (m_checkingEntry)
        return;
    if (m_editing == box)
        m_editing.reset();
    if (schedule::IsNumeric(m_interval[index], m_settings.decimalSeparator()))
        return;
    m_checkingEntry = true;
    // the repair that the tick held back while the user typed, and its save
    if (const auto repair = m_switch.repairOnLeaving(inputs(), box))
        setIntervalText(box, *repair);
    m_prompts.message("Must be a numeric entry.");
    m_view.setFocus(kIntervalBoxes[index]);
    m_checkingEntry = false;
}

// The time is saved before the switch is told, and the switch then reads it through inputs().
void ScheduleControls::dtpWeekly_Change(int secondOfDay)
{
    m_timeOfDay = secondOfDay;
    Procedure procedure(m_prompts, Form1Location("dtpWeekly_Change"));
    procedure.step(100, [&] { m_settings.saveTimeOfDay(SettingKey::WeeklyTime, secondOfDay); });
    m_switch.timeChanged(inputs(), now());
}

// The switch is not told; the next tick reads the new day through inputs().
void ScheduleControls::cboWeekly_Change(std::string text)
{
    m_weekday = std::move(text);
    Procedure procedure(m_prompts, Form1Location("cboWeekly_Change"));
    procedure.step(100, [&] { m_settings.save(SettingKey::Weekly, m_weekday); });
}

// A stored truth that cannot be read throws from truth() before anything changes. A stored False
// clears the option only when it is the one selected, which can leave no mode at all.
void ScheduleControls::restoreOption(Mode mode)
{
    if (m_settings.truth(keyOf(mode))) {
        // selecting the one already selected still runs its handler, as a click would
        select(mode);
    } else if (m_mode == mode) {
        m_mode.reset();
        m_view.setChecked(optionOf(mode), false);
    }
}

void ScheduleControls::restoreWeeklyTime()
{
    const int secondOfDay = m_settings.timeOfDay(SettingKey::WeeklyTime);
    m_view.setTimeOfDay(secondOfDay);
    dtpWeekly_Change(secondOfDay);
}

// The stored day is checked before the list is touched, so an unknown text leaves the control as
// it was.
void ScheduleControls::restoreWeekday()
{
    std::string text = m_settings.text(SettingKey::Weekly);
    if (!DayOfList(text))
        throw std::runtime_error("Invalid property value: \"" + text + "\" is not a day of the list.");
    m_view.setText(Control::cboWeekly, text);
    cboWeekly_Change(std::move(text));
}

void ScheduleControls::restoreIntervalBox(int box)
{
    setIntervalText(box, m_settings.text(kBoxKeys[static_cast<std::size_t>(box)]));
}

// The saved on/off text, together with the current inputs, lets the switch decide whether
// monitoring resumes.
void ScheduleControls::restoreMonitoringState()
{
    apply(m_switch.restore(m_settings.text(SettingKey::StartStopState), inputs(), now()), m_prompts, "Form_Load");
}

void ScheduleControls::PushButton5_Click()
{
    apply(m_switch.click(inputs(), now()), m_prompts, "PushButton5_Click");
}

void ScheduleControls::PushButton6_Click()
{
    apply(m_switch.manualRun(), m_prompts, "PushButton6_Click");
}

void ScheduleControls::Timer1_Timer()
{
    // at most one report of the tick open at a time: ticks wait meanwhile
    if (m_switch.reportOpen())
        return;
    // Only a tick's reports hold back later ticks; clicks report through the plain prompts.
    TickPrompts prompts(m_prompts, m_switch);
    apply(m_switch.tick(inputs(), now()), prompts, "Timer1_Timer");
}

// Each action is optional and gets its own numbered step. Repairs go through setIntervalText, so
// they are shown and saved, and the pass starts last, once everything else has been applied.
void ScheduleControls::apply(const schedule::Actions &actions, Prompts &prompts, std::string_view procedureName)
{
    Procedure procedure(prompts, Form1Location(procedureName));
    for (int box = 0; box < 3; ++box) {
        if (const auto &repair = actions.repairs[static_cast<std::size_t>(box)])
            procedure.step(100, [&] { setIntervalText(box, *repair); });
    }
    if (actions.intervalOverflow)
        procedure.report(102, kIntervalOverflow);
    if (actions.timer)
        procedure.step(104, [&] {
            if (*actions.timer)
                m_timer.start();
            else
                m_timer.stop();
        });
    if (actions.status)
        procedure.step(106, [&] { m_view.setText(Control::Frame4, StatusText(*actions.status, m_weekday)); });
    if (actions.barMaximum || actions.barValue) {
        // m_barValue persists between actions, so a new value alone is clamped against the earlier
        // maximum. Example: maximum 0 becomes 1; then a value of 5 shows as 1 and a value of -2
        // shows as 0.
        procedure.step(108, [&] {
            // The countdown's length can be zero or negative and its value outside it: the bar shows it clamped.
            if (actions.barMaximum)
                m_barMaximum = std::max<std::int32_t>(*actions.barMaximum, 1);
            if (actions.barValue)
                m_barValue = *actions.barValue;
            m_barValue = std::clamp(m_barValue, 0, m_barMaximum);
            m_view.setProgress(m_barMaximum, m_barValue);
        });
    }
    if (actions.shownState)
        procedure.step(110, [&] {
            m_view.setText(Control::PushButton5,
                           *actions.shownState == SwitchState::On ? kTurnOffCaption : kTurnOnCaption);
        });
    if (actions.saveState)
        procedure.step(
            112, [&] { m_settings.saveOnOff(SettingKey::StartStopState, *actions.saveState == SwitchState::On); });
    if (actions.startPass)
        startPass(*actions.startPass, prompts, procedureName);
}

// A scheduled pass runs silent and a pass run by hand does not. With an empty folder list,
// StartMonitor calls passFinished at once and returns true, so it is not called twice.
void ScheduleControls::startPass(schedule::PassKind kind, Prompts &prompts, std::string_view procedureName)
{
    Procedure procedure(prompts, Form1Location(procedureName));
    bool started = false;
    // started stays false unless StartMonitor returns true; it returns false while a pass is
    // already running.
    procedure.step(114, [&] {
        started =
            m_monitor.StartMonitor(m_folders.rows(), kind == schedule::PassKind::Scheduled, [this] { passFinished(); });
    });
    // A pass that could not start is over: monitoring goes on.
    if (!started)
        passFinished();
}

// The end of every pass, a pass run by hand included, is reported under "Timer1_Timer" and through
// the plain prompts.
void ScheduleControls::passFinished()
{
    apply(m_switch.passFinished(), m_prompts, "Timer1_Timer");
}

} // namespace tarnwick::app
