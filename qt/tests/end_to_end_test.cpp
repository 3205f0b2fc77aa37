// Starts the real program, lets it monitor a folder on a 1-second schedule, and reads its history log.

#include "program_environment.h"
#include "qtest_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

// Test class with one slot; QTEST_MAIN-style registration happens through the macro at the end of
// the file, and moc output is included last.
class EndToEndTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportsChangesInTheLogAndClosesOnTerm();

private:
    // Opening with WriteOnly truncates, so each call leaves a one-byte file; a failed open is
    // recorded by QVERIFY, which returns from this helper only, so the caller goes on.
    static void writeFile(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    static QString logText(const QString &path)
    {
        QFile file(path);
        // A log that does not exist yet reads as an empty string, so the contains checks simply
        // fail and the QTRY loops retry.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

void EndToEndTest::reportsChangesInTheLogAndClosesOnTerm()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString temp = qEnvironmentVariable("TEMP");
    QTemporaryDir watched;
    const QString folder = watched.path() + u"/"_s;
    writeFile(folder + u"keep.txt"_s);
    writeFile(folder + u"old.txt"_s);

    QVERIFY(QDir().mkpath(config));
    QFile ini(config + u"/Quelvane.ini"_s);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Tarnwick]\n");
    // The folder already ends in "/", so every log line the test expects is this folder followed
    // directly by the file name.
    ini.write("Folders=" + folder.toUtf8() + "|234SSDEPERATATORZZ|\n");
    ini.write("Option3=True\nOption4=False\nOption5=False\nText1=0\nText2=0\nText3=1\nStartStopState=On\n");
    ini.close();

    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment());
    // The program's stderr appears in the test output, while stdout stays unread.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TARNWICK_EXECUTABLE), {});
    QVERIFY(program.waitForStarted());

    // The first pass only records. A probe file added after it is reported; keep adding probes until one is.
    const QString log = temp + u"/Tarnwick.txt"_s;
    // QTRY re-evaluates the lambda on each attempt, so every retry writes a new probe-N file until
    // one shows up as added.
    int probe = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            writeFile(folder + u"probe-%1.txt"_s.arg(++probe));
            return logText(log).contains(u" Added file "_s + folder + u"probe-"_s);
        }(),
        30000);
    // Only text after this length is examined below, so the probe lines and anything logged before
    // them cannot satisfy the checks.
    const qsizetype before = logText(log).size();

    writeFile(folder + u"new.txt"_s);
    QVERIFY(QFile::remove(folder + u"old.txt"_s));
    struct utimbuf later {
    };
    // Setting the time ten seconds ahead makes keep.txt's last-write time differ from the one
    // recorded, even if the pass runs within the same second.
    later.actime = later.modtime = ::time(nullptr) + 10;
    QCOMPARE(::utime(QFile::encodeName(folder + u"keep.txt"_s).constData(), &later), 0);

    const QString added = u" Added file "_s + folder + u"new.txt\n"_s;
    const QString removed = u" Removed file "_s + folder + u"old.txt\n"_s;
    const QString modified = u" Modified file "_s + folder + u"keep.txt\n"_s;
    // Modified is waited for last; the order check then fails if any line is missing, for example
    // a missing removed line gives indexOf -1, which is below added.
    QTRY_VERIFY_WITH_TIMEOUT(logText(log).mid(before).contains(modified), 30000);
    const QString tail = logText(log).mid(before);
    QVERIFY2(tail.indexOf(added) >= 0 && tail.indexOf(added) < tail.indexOf(removed) &&
                 tail.indexOf(removed) < tail.indexOf(modified),
             qPrintable(tail));

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    // A zero exit code after a normal exit shows the SIGTERM was handled rather than ending the
    // process by the default action.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

} // namespace tarnwick

TARNWICK_QTEST_MAIN(tarnwick::EndToEndTest)
#include "end_to_end_test.moc"
