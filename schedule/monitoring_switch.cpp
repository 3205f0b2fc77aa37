/*
 * Turns the window's events (the switch button, the manual run, the timer tick, the end of a pass
 * and changes to the schedule controls) into one state machine, and each event returns Actions for
 * the window to apply. switchOn and switchOff are the shared steps of restore and click. tick
 * hands the counting to the Scheduler and decides only whether a due pass starts now or waits.
 * m_running allows one pass at a time, m_waiting keeps a due scheduled pass until passFinished,
 * and m_reportOpen holds ticks back while an error report is open.
 */
#include "monitoring_switch.h"

#include <utility>

namespace tarnwick::schedule {

namespace {

bool timeOfDayMode(Mode mode)
{
    return mode == Mode::Daily || mode == Mode::Weekly;
}

} // namespace

void MonitoringSwitch::switchOn(const TickInputs &inputs, const Now &now, Actions &actions)
{
    m_state = State::On;
    actions.shownState = State::On;
    // The countdown's full length is taken from now first; SwitchedOn then marks now as the
    // previous tick, so occurrences already past are not caught up.
    if (timeOfDayMode(inputs.mode))
        m_scheduler.baseCountdown(inputs, now);
    m_scheduler.SwitchedOn(now);
    actions.timer = true;
}

void MonitoringSwitch::switchOff(Actions &actions)
{
    m_state = State::Off;
    // a pass that came due during the running one is dropped with the rest of the schedule
    m_waiting = false;
    actions.timer = false;
    actions.status = Status {};
    actions.barValue = 0;
    actions.shownState = State::Off;
}

Actions MonitoringSwitch::restore(std::string_view stored, const TickInputs &inputs, const Now &now)
{
    Actions actions;
    if (stored == "Off") {
        switchOff(actions);
    } else if (stored == "On") {
        // When already on, only the caption is set, so the timer and countdown are not restarted;
        // during a manual pass nothing changes.
        if (m_state == State::On)
            actions.shownState = State::On;
        else if (m_running != PassKind::Manual)
            switchOn(inputs, now, actions);
    }
    return actions;
}

Actions MonitoringSwitch::click(const TickInputs &inputs, const Now &now)
{
    Actions actions;
    if (m_state == State::On) {
        switchOff(actions);
        actions.saveState = State::Off;
    } else if (m_running != PassKind::Manual) {
        // A scheduled pass may still run after a switch-off; it goes on, and the next one waits for its end.
        switchOn(inputs, now, actions);
        actions.saveState = State::On;
    }
    return actions;
}

Actions MonitoringSwitch::manualRun()
{
    Actions actions;
    // !m_running holds only when no pass of either kind runs.
    if (m_state == State::Off && !m_running) {
        m_running = PassKind::Manual;
        actions.startPass = PassKind::Manual;
    }
    return actions;
}

Actions MonitoringSwitch::tick(const TickInputs &inputs, const Now &now)
{
    Actions actions;
    // a tick already queued when the timer stopped, or one that arrives while the report of an earlier one is open
    if (m_state == State::Off || m_reportOpen)
        return actions;
    // A running pass holds the interval count, so the next interval counts from the end of that
    // pass.
    TickResult result = m_scheduler.tick(inputs, now, m_running.has_value());
    actions.status = std::move(result.status);
    actions.barMaximum = result.barMaximum;
    actions.barValue = result.barValue;
    actions.repairs = std::move(result.repairs);
    actions.intervalOverflow = result.intervalOverflow;
    if (result.due) {
        if (m_running) {
            // This is a flag, not a count: however many ticks find a pass due during one pass,
            // only one pass starts afterwards.
            m_waiting = true;
        } else {
            m_running = PassKind::Scheduled;
            actions.startPass = PassKind::Scheduled;
        }
    }
    return actions;
}

Actions MonitoringSwitch::passFinished()
{
    Actions actions;
    if (!m_running)
        return actions;
    // The pass is cleared first so that a waiting pass can take its place; m_waiting is cleared in
    // every case, and switchOff has already cleared it if monitoring went off meanwhile.
    m_running.reset();
    if (m_waiting && m_state == State::On) {
        m_running = PassKind::Scheduled;
        actions.startPass = PassKind::Scheduled;
    }
    m_waiting = false;
    return actions;
}

void MonitoringSwitch::optionChosen(const TickInputs &inputs, const Now &now)
{
    if (inputs.mode == Mode::Interval)
        m_scheduler.restartInterval();
    else if (timeOfDayMode(inputs.mode))
        m_scheduler.baseCountdown(inputs, now);
}

std::optional<std::string> MonitoringSwitch::repairOnLeaving(const TickInputs &inputs, int box) const
{
    // The box range check keeps the index within the three interval texts.
    if (m_state != State::On || inputs.mode != Mode::Interval || box < 0 || box > 2)
        return std::nullopt;
    const auto index = static_cast<std::size_t>(box);
    if (IsNumeric(inputs.interval[index], inputs.decimalSeparator))
        return std::nullopt;
    // This is the same text tickInterval writes for that box; box 2, for example, gets "5".
    return std::string(kIntervalRepairs[index]);
}

void MonitoringSwitch::timeChanged(const TickInputs &inputs, const Now &now)
{
    if (timeOfDayMode(inputs.mode))
        m_scheduler.baseCountdown(inputs, now);
}

} // namespace tarnwick::schedule
