/*
 * Implements the history commands, each running its work as numbered steps of a Procedure named
 * after its handler. Viewing probes the log and either opens it in a text viewer or says there is
 * no history yet. Copying reads the whole log onto the clipboard. Clearing asks first, then
 * deletes the log file and empties the view.
 */
#include "history_commands.h"

#include "procedure.h"
#include "toolkit.h"

#include "core/log/history_log.h"
#include "core/os/log_file.h"

#include <stdexcept>

namespace tarnwick::app {

HistoryCommands::HistoryCommands(View &view, Prompts &prompts, Launcher &launcher, Clipboard &clipboard)
    : m_view(view)
    , m_prompts(prompts)
    , m_launcher(launcher)
    , m_clipboard(clipboard)
{
}

void HistoryCommands::PushButton1_Click()
{
    Procedure procedure(m_prompts, Form1Location("PushButton1_Click"));
    procedure.step(100, [&] {
        const os::LogReading log = ProbeHistoryLog(m_path);
        switch (log.state) {
        case os::LogReading::State::Present:
            // a viewer that could not show the log is reported as one that could not be started
            m_launcher.openTextFile(m_path, [self = std::weak_ptr<HistoryCommands *>(m_self)](const std::string &why) {
                if (const auto alive = self.lock())
                    Procedure((*alive)->m_prompts, Form1Location("PushButton1_Click")).report(100, why);
            });
            break;
        case os::LogReading::State::Absent:
            m_prompts.message("There isn't a history to view because actions have not been performed yet.");
            break;
        case os::LogReading::State::Refused:
            // A log that exists but cannot be opened is raised as an exception inside step 100,
            // not opened or reported as absent.
            throw std::runtime_error(log.error);
        }
    });
}

void HistoryCommands::PushButton2_Click()
{
    Procedure procedure(m_prompts, Form1Location("PushButton2_Click"));
    procedure.step(100, [&] {
        const os::LogReading log = ReadHistoryLog(m_path);
        if (log.state == os::LogReading::State::Refused)
            throw std::runtime_error(log.error);
        // An absent log leaves the clipboard as it was.
        if (log.state == os::LogReading::State::Present)
            m_clipboard.setText(log.text);
    });
}

void HistoryCommands::PushButton12_Click()
{
    Procedure procedure(m_prompts, Form1Location("PushButton12_Click"));
    bool confirmed = false;
    procedure.step(100, [&] {
        confirmed = m_prompts.askYesNo("Are you sure you want to delete the history log and start over?");
    });
    // A "no" answer skips steps 102 and 104.
    if (!confirmed)
        return;
    // The file is deleted before the view is emptied.
    procedure.step(102, [&] { os::DeleteFileForced(m_path); });
    procedure.step(104, [&] { m_view.clearHistory(); });
}

void HistoryCommands::PushButton11_Click()
{
    Procedure procedure(m_prompts, Form1Location("PushButton11_Click"));
    procedure.step(100, [&] {
        m_prompts.message(std::string("Questions? Please contact Team Quelvane at ") + std::string(kContactPage));
    });
}

} // namespace tarnwick::app
