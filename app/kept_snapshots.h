#pragma once

// "Report changes made while Tarnwick was closed" (chkKeepSnapshots, the setting "KeepSnapshots"): while it is on,
// the snapshot store outlives the program in a file of the user's state folder, so that the first pass after a
// start reports what changed while the program was not running. Off, the program keeps nothing on disk.

#include "core/baseline/baseline.h"
#include "core/pass/monitor_pass.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace tarnwick::app {

class Prompts;
class Settings;
class View;
class Worker;

// The baseline as the workers use it. Whatever thread runs an operation and whenever it starts, operations take
// their turns in the order the window's thread asked for them: a pass's record never lands after a deletion the
// user asked for later, nor a deletion after a pass asked for later.
class KeptBaseline : public std::enable_shared_from_this<KeptBaseline>
{
public:
    explicit KeptBaseline(std::unique_ptr<BaselineStorage> storage);

    // A place in the line. It ends when its last copy goes, whether its work ran or not (a worker that could not
    // start it).
    class Turn
    {
    public:
        Turn(std::shared_ptr<KeptBaseline> kept, std::uint64_t number);
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

        // Waits until every turn taken before has ended; the baseline is then this turn's alone until it ends.
        Baseline &wait();

    private:
        std::shared_ptr<KeptBaseline> m_kept;
        std::uint64_t m_number;
    };

    // On the window's thread.
    std::shared_ptr<Turn> takeTurn();

private:
    void end(std::uint64_t turn);

    std::mutex m_mutex;
    std::condition_variable m_turnEnded;
    std::uint64_t m_taken = 0;
    std::uint64_t m_serving = 0; // every turn before it has ended
    std::set<std::uint64_t> m_endedEarly; // ended before an earlier one
    Baseline m_baseline;
};

// What a pass's work did with the baseline, told on the window's thread.
struct KeptOutcome {
    std::optional<std::string> loadProblem;
    std::optional<std::string> writeProblem;
    bool written = false; // recorded, or nothing was to be written
};

// A pass's part in keeping the baseline, taken on the window's thread as the pass starts and used on the worker.
class KeptPass
{
public:
    KeptPass() = default;
    KeptPass(std::shared_ptr<KeptBaseline::Turn> turn, bool load);

    explicit operator bool() const { return m_turn != nullptr; }
    // The pass compares with what the last run recorded.
    bool loads() const { return m_load; }

    // Before the pass, in its turn: the baseline the pass hands its changes to, and, at the first pass after a
    // start with the option on, what the last run recorded in the store (a store that cannot be read: a problem,
    // and the pass records afresh).
    const Baseline *begin(SnapshotStore &store, KeptOutcome &outcome);
    // Once the pass's log lines are written: the pass recorded. A duplicate is better than a miss: a program that
    // dies between the two reports the pass's changes again at its next start.
    void record(const PassResult &result, const SnapshotStore &store, KeptOutcome &outcome);
    // At the end of the work, whatever became of the pass: the next turn may begin.
    void end();

private:
    std::shared_ptr<KeptBaseline::Turn> m_turn;
    Baseline *m_baseline = nullptr;
    bool m_load = false;
};

// The option on the window's thread: the box and its setting, what the next pass does with the baseline, the
// deletion when it goes off, and the reports, each once (a write that keeps failing, as on a full disk, is told
// when it starts failing and again only after a write succeeded).
class KeptSnapshots
{
public:
    // storage: where the baseline lives (the file "baseline" of the user's state folder).
    KeptSnapshots(View &view, Prompts &prompts, Settings &settings, Worker &worker,
                  std::unique_ptr<BaselineStorage> storage);

    // Start-up: the box from its setting ("On" checks it, anything else not); on, the first pass compares with what
    // the last run recorded.
    void restore();
    // Unchecked, the baseline is deleted: it names every file of the user's folders.
    void chkKeepSnapshots_Click(bool checked);
    bool on() const { return m_on; }

    // A pass starts: its part (none while the option is off).
    KeptPass passStarting();
    // The pass could not be handed to the worker: the next one loads in its place.
    void passNotStarted(const KeptPass &pass);
    // Other exclusion patterns are in use: the baseline, recorded under the old ones, is deleted, so that a start
    // before the next pass cannot take it for one recorded under the new ones; that pass writes it anew.
    void exclusionsChanged();
    // The folder list is empty: what the store held (dropped) goes from the baseline too.
    void folderListEmptied(SnapshotStore dropped);
    // On the window's thread, when a work has ended.
    void tell(const KeptOutcome &outcome);

private:
    void removeBaseline();

    View &m_view;
    Prompts &m_prompts;
    Settings &m_settings;
    Worker &m_worker;
    std::shared_ptr<KeptBaseline> m_kept;
    bool m_on = false;
    bool m_loadPending = false; // on since the start, and no pass has run yet
    std::optional<std::string> m_failingWrite; // told, and not yet followed by a write that succeeded
    std::shared_ptr<KeptSnapshots *> m_self = std::make_shared<KeptSnapshots *>(this);
};

} // namespace tarnwick::app
