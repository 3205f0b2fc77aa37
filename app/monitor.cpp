#include "monitor.h"

#include "pass_report.h"
#include "procedure.h"
#include "toolkit.h"

#include "core/log/history_log.h"
#include "core/os/log_file.h"

#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>

namespace tarnwick::app {

namespace {

constexpr long long kWalkEverySeconds = 3600;

// Whole seconds between two dates, so that the hour is met at its exact second whatever the rounding of days.
long long SecondsBetween(Date from, Date to)
{
    return std::llround((to - from) * 86400.0);
}

} // namespace

struct Monitor::Job {
    std::vector<std::string> folders;
    bool silent = false;
    bool walk = false; // every directory is read, whatever the journal says
    std::shared_ptr<const ExclusionPatterns> exclusions;
    Date began = 0;
    std::function<void()> finished;
    SnapshotStore store;
    KeptPass kept;
    KeptOutcome keptOutcome;
    PassResult result;
    std::optional<std::string> failure; // the pass broke off; the store is as it was
    std::string timeText;
    std::optional<std::string> logError;
};

Monitor::Monitor(View &view, Prompts &prompts, Worker &worker, const Clock &clock, DateTextFormat format,
                 KeptSnapshots &kept)
    : m_view(view)
    , m_prompts(prompts)
    , m_worker(worker)
    , m_clock(clock)
    , m_format(std::move(format))
    , m_kept(kept)
{
}

bool Monitor::StartMonitor(const std::vector<std::string> &folders, bool silent, std::function<void()> finished)
{
    if (m_running)
        return false;
    if (folders.empty()) {
        // nothing listed needs a snapshot nor a watch: what the folders of a cleared list took goes now
        m_kept.folderListEmptied(std::move(m_store));
        m_store = SnapshotStore {};
        m_failures.update({});
        if (m_journal)
            m_journal->forget();
        if (!silent)
            m_prompts.message("No folders added.");
        if (finished)
            finished();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->folders = folders;
    job->silent = silent;
    job->began = m_clock.now();
    // A clock set back counts as an hour gone.
    job->walk = !silent || !m_lastWalk || job->began < *m_lastWalk ||
        SecondsBetween(*m_lastWalk, job->began) >= kWalkEverySeconds;
    job->finished = std::move(finished);
    job->exclusions = m_exclusions;
    job->store = std::move(m_store);
    job->kept = m_kept.passStarting();
    m_cancel->store(false);
    m_running = true;
    try {
        m_worker.run(
            [job, cancel = m_cancel, journal = m_journal, &clock = m_clock, format = m_format, log = m_historyLogPath] {
                try {
                    work(*job, cancel.get(), journal.get(), clock, format, log);
                } catch (...) {
                    job->kept.end();
                    throw;
                }
                job->kept.end();
            },
            [job, self = std::weak_ptr<Monitor *>(m_self)] {
                if (const auto alive = self.lock())
                    (*alive)->finish(*job);
            });
    } catch (...) {
        m_store = std::move(job->store);
        m_kept.passNotStarted(job->kept);
        m_running = false;
        throw;
    }
    return true;
}

void Monitor::work(Job &job, const std::atomic<bool> *cancel, ChangeJournal *journal, const Clock &clock,
                   const DateTextFormat &format, const std::string &log)
{
    const Baseline *baseline = job.kept.begin(job.store, job.keptOutcome);
    try {
        job.result =
            RunMonitorPass(job.folders, job.store, cancel, PassOptions {journal, job.walk, baseline, job.exclusions});
    } catch (const std::exception &error) {
        // out of memory and the like: the store is left as it was, so the next pass finds the changes
        job.failure = error.what();
        return;
    }
    if (!job.result.cancelled && !job.result.changes.empty()) {
        job.timeText = DateToText(clock.now(), format);
        job.logError = os::WriteTextFile(HistoryLogText(job.timeText, job.result.changes), log);
    }
    // the log first, then the record: a death between them reports the pass again, never misses it
    job.kept.record(job.result, job.store, job.keptOutcome);
}

void Monitor::cancel()
{
    m_cancel->store(true);
    if (m_journal)
        m_journal->close();
}

void Monitor::finish(Job &job)
{
    m_store = std::move(job.store);
    m_running = false;
    if (job.walk && !job.failure && !job.result.cancelled)
        m_lastWalk = job.began;
    // Cancelled, or it had ended just before the window closed: nothing is shown after the close.
    if (job.result.cancelled || m_cancel->load())
        return;

    Procedure pass(m_prompts, Form1Location("StartMonitor"));
    if (!job.failure) {
        // At a one-second schedule a stale mount would otherwise raise one box after another. A pass run by hand
        // tells all: the user asked to look, and its closing message must not be the only word.
        const std::vector<PassFailure> started = m_failures.update(job.result.failures);
        const std::vector<PassFailure> &told = job.silent ? started : job.result.failures;
        if (const std::optional<std::string> failures = FailureDescription(told)) {
            Procedure enumeration(m_prompts, EnumerationLocation());
            enumeration.report(100, *failures);
        }
    }
    if (job.failure) {
        m_kept.tell(job.keptOutcome);
        // Nothing was compared: the report alone ends such a pass, with no closing message that would say otherwise.
        pass.report(100, *job.failure);
        if (job.finished)
            job.finished();
        return;
    }
    const bool anyChanges = !job.result.changes.empty();
    pass.step(102, [&] {
        if (anyChanges)
            m_view.appendHistory({std::move(job.timeText), std::move(job.result.changes)});
    });
    pass.step(104, [&] {
        if (job.logError)
            throw std::runtime_error(*job.logError);
    });
    m_kept.tell(job.keptOutcome);
    pass.step(106, [&] {
        if (!job.silent)
            m_prompts.message(ClosingMessage(anyChanges));
    });
    if (job.finished)
        job.finished();
}

} // namespace tarnwick::app
