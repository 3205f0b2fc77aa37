// The real program with "Report changes made while closed": started, ended, the folder changed, started again, it
// reports exactly those changes, once; with the option off, nothing, and it writes no file. Killed (SIGKILL) at
// random moments, during passes and while it writes its baseline, each next start reports every change not yet
// logged, and nothing already logged but in the one moment between a pass's log lines and its record: the log is
// compared with walks of the tree made while the program was not running.

#include "program_environment.h"
#include "qtest_main.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <random>

#include <sys/stat.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// A walk of the tree: every file with its last-write second.
using Tree = QMap<QString, qint64>;

Tree walk(const QString &root)
{
    Tree tree;
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        struct stat status {
        };
        if (::stat(QFile::encodeName(path).constData(), &status) == 0)
            tree.insert(path, status.st_mtime);
    }
    return tree;
}

// What a pass reports between two walks, as log lines without their time, sorted.
QStringList reported(const Tree &before, const Tree &after)
{
    QStringList lines;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            lines.append(u"Added file "_s + it.key());
        else if (before.value(it.key()) < it.value())
            lines.append(u"Modified file "_s + it.key());
    }
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            lines.append(u"Removed file "_s + it.key());
    lines.sort();
    return lines;
}

// The log's lines from a byte on, without their time, sorted; a line cut short by a death in the middle of the
// append is left out and counted.
QStringList logLinesFrom(const QString &log, qint64 from, int *cut = nullptr)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(from);
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines;
    const QStringList pieces = text.split(u'\n');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &line = pieces[i];
        if (i + 1 == pieces.size()) {
            if (!line.isEmpty() && cut != nullptr)
                ++*cut;
            break;
        }
        for (const QString &action : {u" Added file "_s, u" Removed file "_s, u" Modified file "_s}) {
            const qsizetype at = line.indexOf(action);
            if (at >= 0) {
                lines.append(line.mid(at + 1));
                break;
            }
        }
    }
    lines.sort();
    return lines;
}

// How the lines logged differ from those expected, a few of each.
QString differenceOf(const QStringList &logged, const QStringList &expected)
{
    QStringList extra;
    QStringList missing;
    std::set_difference(logged.begin(), logged.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), logged.begin(), logged.end(), std::back_inserter(missing));
    return u"%1 logged, %2 expected; not expected (%3):\n  %4\nnot logged (%5):\n  %6"_s.arg(logged.size())
        .arg(expected.size())
        .arg(extra.size())
        .arg(extra.mid(0, 8).join(u"\n  "_s))
        .arg(missing.size())
        .arg(missing.mid(0, 8).join(u"\n  "_s));
}

// Of several sets of lines expected, the one that differs least from those logged.
QStringList closest(const QStringList &logged, const QList<QStringList> &expected)
{
    const auto distance = [&](const QStringList &lines) {
        QStringList apart;
        std::set_symmetric_difference(logged.begin(), logged.end(), lines.begin(), lines.end(),
                                      std::back_inserter(apart));
        return apart.size();
    };
    return *std::min_element(expected.begin(), expected.end(),
                             [&](const QStringList &a, const QStringList &b) { return distance(a) < distance(b); });
}

// The lines without those of the probe files.
QStringList withoutProbes(QStringList lines)
{
    lines.removeIf([](const QString &line) { return line.contains(u"/probe-"_s); });
    return lines;
}

qint64 sizeOf(const QString &path)
{
    return QFileInfo(path).size();
}

void writeFile(const QString &path, qint64 second)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
    file.close();
    struct utimbuf times {
    };
    times.actime = times.modtime = static_cast<time_t>(second);
    ::utime(QFile::encodeName(path).constData(), &times);
}

} // namespace

class KeptSnapshotsProgramTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void aStartReportsWhatChangedWhileItWasClosed_data();
    void aStartReportsWhatChangedWhileItWasClosed();
    void killedAtAnyMomentItMissesNothing();

private:
    QString log() const { return qEnvironmentVariable("TEMP") + u"/Tarnwick.txt"_s; }
    QString stateFolder() const { return qEnvironmentVariable("XDG_STATE_HOME") + u"/tarnwick"_s; }
    QString baseline() const { return stateFolder() + u"/baseline"_s; }
    // Monitoring on, every second, of the one folder.
    void writeSettings(const QString &folder, bool keep) const
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QDir().mkpath(config));
        QFile ini(config + u"/Quelvane.ini"_s);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Tarnwick]\nFolders=" + folder.toUtf8() + "|234SSDEPERATATORZZ|\n");
        ini.write("Option3=True\nOption4=False\nOption5=False\nText1=0\nText2=0\nText3=1\nStartStopState=On\n");
        if (keep)
            ini.write("KeepSnapshots=On\n");
    }
    void start(QProcess &program) const
    {
        program.setProcessEnvironment(ProgramEnvironment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(TARNWICK_EXECUTABLE), {});
    }
    static void end(QProcess &program, int signal)
    {
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY(program.waitForFinished(30000));
    }
    // While the program runs: probe files a second apart until one is reported, so that its first pass is past;
    // then until the last one is, so that what it recorded last is the tree as it is.
    void waitPastTheFirstPass(const QString &folder)
    {
        const QString prefix = u"probe-%1-"_s.arg(++m_probes);
        int probe = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                writeFile(folder + prefix + QString::number(++probe), 1'700'000'000);
                return logLinesFrom(log(), 0).join(u'\n').contains(u"Added file "_s + folder + prefix);
            }(),
            60000);
        const QString last = u"Added file "_s + folder + prefix + QString::number(probe);
        QTRY_VERIFY_WITH_TIMEOUT(logLinesFrom(log(), 0).contains(last), 60000);
    }
    // Started, its first pass past, ended.
    void runOnce(const QString &folder)
    {
        QProcess program;
        start(program);
        QVERIFY(program.waitForStarted());
        waitPastTheFirstPass(folder);
        end(program, SIGTERM);
    }

    int m_probes = 0;
};

void KeptSnapshotsProgramTest::init()
{
    QFile::remove(log());
    QDir(stateFolder()).removeRecursively();
}

void KeptSnapshotsProgramTest::aStartReportsWhatChangedWhileItWasClosed_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void KeptSnapshotsProgramTest::aStartReportsWhatChangedWhileItWasClosed()
{
    QFETCH(bool, keep);
    QTemporaryDir work;
    const QString folder = work.path() + u"/watched/"_s;
    for (const char *name : {"keep.txt", "old.txt", "sub/inner.txt", "away/a.txt", "away/deeper/b.txt"})
        writeFile(folder + QString::fromUtf8(name), 1'700'000'000);
    QVERIFY(QDir().mkpath(work.path() + u"/outside"_s));
    writeSettings(folder, keep);
    runOnce(folder);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QFileInfo::exists(baseline()), keep);

    // while it is not running: added, removed, modified, renamed, and a whole folder moved away
    const Tree before = walk(folder);
    writeFile(folder + u"new.txt"_s, 1'700'000'000);
    QVERIFY(QFile::remove(folder + u"old.txt"_s));
    writeFile(folder + u"keep.txt"_s, 1'700'000'060);
    QVERIFY(QDir().rename(folder + u"sub/inner.txt"_s, folder + u"sub/renamed.txt"_s));
    QVERIFY(QDir().rename(folder + u"away"_s, work.path() + u"/outside/away"_s));
    const QStringList expected = reported(before, walk(folder));
    QCOMPARE(expected.size(), 7);

    const qint64 logged = sizeOf(log());
    QProcess program;
    start(program);
    QVERIFY(program.waitForStarted());
    // passes after the first report new files, and nothing more
    waitPastTheFirstPass(folder);
    const QStringList lines = logLinesFrom(log(), logged);
    QCOMPARE(withoutProbes(lines), keep ? expected : QStringList());
    QVERIFY(lines.size() > withoutProbes(lines).size());
    end(program, SIGTERM);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(keep || !QFileInfo::exists(stateFolder()), "off, nothing is kept");
}

// Each round changes the tree while the program is not running, starts it and kills it: after a random time, as
// soon as it writes its baseline whole, as soon as its log grows, or as soon as its baseline grows. What the round
// logged must be what a pass reports between the tree now and a tree the log described before: the last one, or one
// that a round logged and may not have recorded (it died after its log lines); a death in the middle of the append
// leaves part of those lines, and no record. Every sixth round ends the program cleanly after its first pass: what
// it recorded is then known.
void KeptSnapshotsProgramTest::killedAtAnyMomentItMissesNothing()
{
    QTemporaryDir work;
    const QString folder = work.path() + u"/watched/"_s;
    const QString aside = work.path() + u"/aside/"_s;
    qint64 second = 1'700'000'000;
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 50; ++f)
            writeFile(folder + u"d%1/f%2.txt"_s.arg(d).arg(f), second);
    // moved in and out: the record of its coming is too large, so the baseline is written whole
    for (int f = 0; f < 12000; ++f)
        writeFile(aside + u"bulk/file-number-%1.dat"_s.arg(f), second);
    writeSettings(folder, true);

    // a seed of its own at every run, told so that a failure can be run again with TARNWICK_TEST_SEED
    const unsigned seed = qEnvironmentVariableIsSet("TARNWICK_TEST_SEED")
        ? qEnvironmentVariableIntValue("TARNWICK_TEST_SEED")
        : std::random_device()();
    qInfo("seed %u", seed);
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto change = [&] {
        // the probes stay as they are: their lines are told apart by their names
        const QStringList files = withoutProbes(walk(folder).keys());
        const QString file = files[between(0, static_cast<int>(files.size()) - 1)];
        const bool bulk = file.contains(u"/bulk/"_s);
        switch (between(0, 6)) {
        case 0:
            ++second;
            writeFile(folder + u"d%1/new-%2.txt"_s.arg(between(0, 39)).arg(second), second);
            break;
        case 1:
            if (!bulk)
                QFile::remove(file);
            break;
        case 2:
        case 3:
            writeFile(file, ++second);
            break;
        case 4:
            if (!bulk)
                QDir().rename(file, file + u"-renamed"_s);
            break;
        case 5:
            // a whole folder moved away, or back
            if (QFileInfo::exists(folder + u"bulk"_s))
                QDir().rename(folder + u"bulk"_s, aside + u"bulk"_s);
            else
                QDir().rename(aside + u"bulk"_s, folder + u"bulk"_s);
            break;
        default:
            QDir().rename(folder + u"d%1"_s.arg(between(0, 39)), folder + u"moved-%1"_s.arg(++second));
            break;
        }
    };
    const auto reportedFrom = [](const QList<Tree> &trees, const Tree &now) {
        QList<QStringList> all;
        for (const Tree &tree : trees)
            all.append(reported(tree, now));
        return all;
    };

    // the first start records the tree, silently
    runOnce(folder);
    if (QTest::currentTestFailed())
        return;
    QList<Tree> described = {walk(folder)}; // trees the log described, the last first; one of them was recorded
    int killedWhileWritingWhole = 0, killedAfterTheLog = 0, reportedAgain = 0, cutShort = 0;
    const QString replacement = baseline() + u".new"_s;
    for (int round = 0; round < 36; ++round) {
        // In every cycle of six rounds the bulk goes away and, a round later, comes back, that round made to die
        // while the baseline is written whole: the random changes alone may not bring it back at all.
        const bool bringBack = round % 6 == 2;
        if (round % 6 == 1 && QFileInfo::exists(folder + u"bulk"_s))
            QVERIFY(QDir().rename(folder + u"bulk"_s, aside + u"bulk"_s));
        const bool bulkBefore = QFileInfo::exists(folder + u"bulk"_s);
        if (bringBack && !bulkBefore)
            QVERIFY(QDir().rename(aside + u"bulk"_s, folder + u"bulk"_s));
        for (int i = between(1, 4); i > 0; --i)
            change();
        const Tree now = walk(folder);
        const QList<QStringList> expected = reportedFrom(described, now);
        const qint64 logged = sizeOf(log());
        const qint64 kept = sizeOf(baseline());
        const QDateTime leftBefore = QFileInfo(replacement).lastModified(); // of a replacement cut short
        const bool clean = round % 6 == 5;
        // the bulk come back: the baseline is written whole, and the round is made to die while it is
        int trigger = between(0, 3);
        if (!bulkBefore && QFileInfo::exists(folder + u"bulk"_s) && (bringBack || between(0, 2) > 0))
            trigger = 1;
        else if (round % 6 == 4)
            trigger = 2; // and once a cycle right after its log lines, before it records them
        QProcess program;
        start(program);
        QVERIFY(program.waitForStarted());
        QElapsedTimer since;
        since.start();
        const int delay = between(0, 3000);
        bool writingWhole = false;
        bool afterTheLog = false;
        while (!clean && since.elapsed() < 6000) {
            if (trigger == 0 && since.elapsed() >= delay)
                break;
            if (trigger == 1 && QFileInfo::exists(replacement) && QFileInfo(replacement).lastModified() != leftBefore) {
                writingWhole = true;
                break;
            }
            if (trigger == 2 && sizeOf(log()) != logged) {
                afterTheLog = true;
                break;
            }
            if (trigger == 3 && sizeOf(baseline()) != kept)
                break;
            QThread::usleep(200);
        }
        if (clean) {
            waitPastTheFirstPass(folder);
            end(program, SIGTERM);
        } else {
            end(program, SIGKILL);
        }

        int cut = 0;
        const QStringList lines = withoutProbes(logLinesFrom(log(), logged, &cut));
        const auto from = std::find(expected.begin(), expected.end(), lines) - expected.begin();
        const bool whole = from < expected.size() && cut == 0;
        // else part of what a pass reports from one of them: a death while the lines were being appended
        const bool part =
            !whole && !clean && std::any_of(expected.begin(), expected.end(), [&](const QStringList &all) {
                return lines.size() < all.size() && std::includes(all.begin(), all.end(), lines.begin(), lines.end());
            });
        QVERIFY2(whole || part,
                 qPrintable(u"round %1 (%2 cut short): not what a pass reports from any tree the log described; "
                            "against the closest: %3"_s.arg(round)
                                .arg(cut)
                                .arg(differenceOf(lines, closest(lines, expected)))));
        if (part) {
            cutShort += cut > 0 || !lines.isEmpty();
            continue; // nothing recorded
        }
        reportedAgain += from > 0 && !lines.isEmpty();
        killedWhileWritingWhole += writingWhole;
        killedAfterTheLog += afterTheLog;
        if (clean) {
            described = {walk(folder)}; // probes included
        } else if (!lines.isEmpty()) {
            described.prepend(now); // recorded, or killed in the moment between the log and the record
        }
    }
    qInfo("killed while writing the baseline whole %d times, right after the log grew %d times; changes reported "
          "again %d times; an append cut short %d times",
          killedWhileWritingWhole, killedAfterTheLog, reportedAgain, cutShort);
    QVERIFY2(killedWhileWritingWhole > 0, "no death while the baseline was written whole");
    QVERIFY2(killedAfterTheLog > 0, "no death right after the log lines");

    // a last start, ended cleanly, reports what is left to report
    const Tree now = walk(folder);
    const QList<QStringList> expected = reportedFrom(described, now);
    const qint64 logged = sizeOf(log());
    QProcess program;
    start(program);
    QVERIFY(program.waitForStarted());
    waitPastTheFirstPass(folder);
    end(program, SIGTERM);
    const QStringList lines = withoutProbes(logLinesFrom(log(), logged));
    QVERIFY2(expected.contains(lines), qPrintable(differenceOf(lines, closest(lines, expected))));
}

} // namespace tarnwick

TARNWICK_QTEST_MAIN(tarnwick::KeptSnapshotsProgramTest)
#include "kept_snapshots_program_test.moc"
