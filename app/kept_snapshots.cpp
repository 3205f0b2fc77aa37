/*
 * Ties the keep-snapshots option to a baseline shared with the worker. KeptBaseline hands out
 * numbered turns on the window's thread. A Turn's wait blocks until all earlier numbers have
 * ended, and its destructor ends it. This way operations reach the baseline in the order asked
 * for, whatever thread runs them. KeptPass carries a turn through one pass: begin waits and may
 * load the last run's store, record writes the pass's changes, and end lets the turn go.
 * KeptSnapshots decides whether the next pass loads, queues deletions and emptyings on the worker,
 * and reports each failing write once.
 */
#include "kept_snapshots.h"

#include "procedure.h"
#include "settings.h"
#include "toolkit.h"

namespace tarnwick::app {

KeptBaseline::KeptBaseline(std::unique_ptr<BaselineStorage> storage)
    : m_baseline(std::move(storage))
{
}

KeptBaseline::Turn::Turn(std::shared_ptr<KeptBaseline> kept, std::uint64_t number)
    : m_kept(std::move(kept))
    , m_number(number)
{
}

KeptBaseline::Turn::~Turn()
{
    // Ending in the destructor lets later turns proceed even when this turn's work never ran.
    m_kept->end(m_number);
}

Baseline &KeptBaseline::Turn::wait()
{
    std::unique_lock lock(m_kept->m_mutex);
    m_kept->m_turnEnded.wait(lock, [this] { return m_kept->m_serving == m_number; });
    return m_kept->m_baseline;
}

std::shared_ptr<KeptBaseline::Turn> KeptBaseline::takeTurn()
{
    const std::lock_guard lock(m_mutex);
    // shared_from_this needs this object owned by a shared_ptr, as KeptSnapshots' constructor
    // makes it.
    return std::make_shared<Turn>(shared_from_this(), m_taken++);
}

void KeptBaseline::end(std::uint64_t turn)
{
    {
        const std::lock_guard lock(m_mutex);
        m_endedEarly.insert(turn);
        // Example: turns 0, 1, 2; if 2 ends first, m_serving stays 0. When 0 ends, m_serving
        // becomes 1, and when 1 ends, it skips past 2 to 3.
        while (m_endedEarly.erase(m_serving) != 0)
            ++m_serving;
    }
    // notify_all wakes every waiter, because each waits for its own number.
    m_turnEnded.notify_all();
}

KeptPass::KeptPass(std::shared_ptr<KeptBaseline::Turn> turn, bool load)
    : m_turn(std::move(turn))
    , m_load(load)
{
}

const Baseline *KeptPass::begin(SnapshotStore &store, KeptOutcome &outcome)
{
    // A default pass (option off) has no turn and runs without a baseline.
    if (!m_turn)
        return nullptr;
    m_baseline = &m_turn->wait();
    if (m_load) {
        BaselineLoad load = m_baseline->load();
        // A load problem is reported, but the pass still runs; with no snapshot loaded the store
        // stays as it was and the pass records afresh.
        if (!load.problem.empty())
            outcome.loadProblem = std::move(load.problem);
        if (load.snapshot)
            store = SnapshotStore(std::move(*load.snapshot));
    }
    return m_baseline;
}

void KeptPass::record(const PassResult &result, const SnapshotStore &store, KeptOutcome &outcome)
{
    if (m_baseline == nullptr || !result.baselineChanges)
        return;
    outcome.writeProblem = m_baseline->record(*result.baselineChanges, store.snapshot());
    // Written only when the record gave no problem.
    outcome.written = !outcome.writeProblem;
}

void KeptPass::end()
{
    m_baseline = nullptr;
    // Once no copy of the turn remains, the turn ends and the next may start.
    m_turn.reset();
}

KeptSnapshots::KeptSnapshots(View &view, Prompts &prompts, Settings &settings, Worker &worker,
                             std::unique_ptr<BaselineStorage> storage)
    : m_view(view)
    , m_prompts(prompts)
    , m_settings(settings)
    , m_worker(worker)
    , m_kept(std::make_shared<KeptBaseline>(std::move(storage)))
{
}

void KeptSnapshots::restore()
{
    // As an assignment would, the handler runs only when the box changes: off, nothing is written.
    if (!m_settings.on(SettingKey::KeepSnapshots))
        return;
    m_view.setChecked(Control::chkKeepSnapshots, true);
    chkKeepSnapshots_Click(true);
    // Set after the handler, which leaves it untouched when checked, so the first pass loads.
    m_loadPending = true;
}

void KeptSnapshots::chkKeepSnapshots_Click(bool checked)
{
    m_on = checked;
    Procedure procedure(m_prompts, Form1Location("chkKeepSnapshots_Click"));
    procedure.step(100, [&] { m_settings.saveOnOff(SettingKey::KeepSnapshots, checked); });
    if (!checked) {
        // what the last run kept is not compared with any more: the next time on, the first pass records afresh
        m_loadPending = false;
        m_failingWrite.reset();
        procedure.step(102, [&] { removeBaseline(); });
    }
}

void KeptSnapshots::removeBaseline()
{
    auto outcome = std::make_shared<std::optional<std::string>>();
    // The turn is taken now, on the window's thread, so the deletion falls after every pass
    // already started and before any later one.
    m_worker.run([turn = m_kept->takeTurn(), outcome] { *outcome = turn->wait().remove(); },
                 [outcome, self = std::weak_ptr<KeptSnapshots *>(m_self)] {
                     if (const auto alive = self.lock(); alive && *outcome)
                         (*alive)->m_prompts.message(**outcome);
                 });
}

KeptPass KeptSnapshots::passStarting()
{
    if (!m_on)
        return {};
    // Only the first pass after start-up loads; later ones use the store they share.
    const bool load = m_loadPending;
    m_loadPending = false;
    return KeptPass(m_kept->takeTurn(), load);
}

void KeptSnapshots::passNotStarted(const KeptPass &pass)
{
    // A pass that was to load but never started hands the load to the next pass.
    m_loadPending = m_loadPending || pass.loads();
}

void KeptSnapshots::exclusionsChanged()
{
    if (!m_on)
        return;
    m_loadPending = false;
    removeBaseline();
}

void KeptSnapshots::folderListEmptied(SnapshotStore dropped)
{
    // Nothing is queued while off, or when no load is pending and the dropped store held no
    // directories.
    if (!m_on || (!m_loadPending && dropped.snapshot().directoryCount() == 0))
        return;
    m_loadPending = false;
    auto outcome = std::make_shared<KeptOutcome>();
    // the store goes on the worker, where its memory is given back too
    auto store = std::make_shared<SnapshotStore>(std::move(dropped));
    m_worker.run(
        [turn = m_kept->takeTurn(), store, outcome]() mutable {
            Baseline &baseline = turn->wait();
            const Snapshot none;
            // Recording the change from the dropped snapshot to an empty one removes everything it
            // held from the baseline.
            outcome->writeProblem = baseline.record(baseline.changes(store->snapshot(), none), none);
            outcome->written = !outcome->writeProblem;
            store.reset();
        },
        [outcome, self = std::weak_ptr<KeptSnapshots *>(m_self)] {
            if (const auto alive = self.lock())
                (*alive)->tell(*outcome);
        });
}

void KeptSnapshots::tell(const KeptOutcome &outcome)
{
    if (outcome.loadProblem)
        m_prompts.message(*outcome.loadProblem);
    // A write that succeeded clears the last failure, so a later failure is told again.
    if (outcome.written)
        m_failingWrite.reset();
    // The same failure as the last one told is not repeated.
    if (outcome.writeProblem && outcome.writeProblem != m_failingWrite) {
        m_failingWrite = outcome.writeProblem;
        m_prompts.message(*outcome.writeProblem);
    }
}

} // namespace tarnwick::app
