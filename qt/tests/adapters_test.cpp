// The Qt adapters of app/'s interfaces: the history model, the settings store, the tray icon, the autostart
// entry, the launcher, the folder dialog's result and the one-copy-per-user lock.

#include "qt/desktop_launcher.h"
#include "qt/history_model.h"
#include "qt/ini_settings_store.h"
#include "qt/message_box_prompts.h"
#include "qt/qt_tray_icon.h"
#include "qt/single_instance.h"
#include "qt/xdg_autostart.h"

#include "app/sys_tray.h"

#include "qtest_main.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace Qt::StringLiterals;

namespace tarnwick {

// Each private slot is one test, run by the QTest main at the end. A slot ending in `_data` gives
// rows to the slot of the same name without that ending. Every test that touches files works in a
// QTemporaryDir of its own, so no real settings, lock or autostart file is read or written.
class AdaptersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theHistoryModelTakesAPassInOneInsertion();
    void theHistoryModelHoldsAMillionRows();
    void settingsLiveInTheIniSection();
    void settingsThatCannotBeReadAreLeftAsTheyAre();
    void settingsSpoiltWhileRunningAreLeftAsTheyAre_data();
    void settingsSpoiltWhileRunningAreLeftAsTheyAre();
    void settingsDeletedWhileRunningAreWrittenWhole();
    void aSettingThatCannotBeWrittenThrows();
    void aSettingEditedByHandStaysAsEdited();
    void aDanglingLinkAtTheSettingsPathIsUnreadable();
    void valuesWrittenByHandReadBackAsWritten_data();
    void valuesWrittenByHandReadBackAsWritten();
    void theTrayIconSpeaksInTheControlsMessages();
    void theAutostartEntryStartsThisProgram();
    void anAutostartEntryIsReadAsTheDesktopReadsIt_data();
    void anAutostartEntryIsReadAsTheDesktopReadsIt();
    void anAutostartFolderThatCannotBeMadeIsReported();
    void theLogOpensInAGraphicalViewerOrTheFailureIsTold_data();
    void theLogOpensInAGraphicalViewerOrTheFailureIsTold();
    void aLauncherWithoutItsProgramsTellsIt();
    void aWebAddressOpensThroughTheDesktopsOpener();
    void theFolderDialogsResult_data();
    void theFolderDialogsResult();
    void theFolderDialogOpensInTheHomeFolder();
    void aSecondCopyAsksTheFirstToShowItself_data();
    void aSecondCopyAsksTheFirstToShowItself();
    void aLockBeingWrittenByAStartingCopyIsNeverTakenOver();
};

void AdaptersTest::theHistoryModelTakesAPassInOneInsertion()
{
    HistoryModel model;
    // Counts insertions: three batches are appended, but the third has no changes, so only two
    // rowsInserted signals are expected.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Each change of a batch becomes one row, so this batch fills rows 0 and 1 and the next batch
    // starts at row 2.
    model.appendBatch({"t1", {{ChangeKind::Added, "/w/a"}, {ChangeKind::Removed, "/w/b"}}});
    model.appendBatch({"t2", {{ChangeKind::Modified, "/w/\\nc"}}});
    model.appendBatch({"t3", {}});
    QCOMPARE(inserted.count(), 2);
    // The second signal's arguments are (parent, first, last), so index 1 is the first new row: 2,
    // right after the two rows of t1.
    QCOMPARE(inserted.at(1).at(1).toInt(), 2);
    QCOMPARE(model.rowCount(), 3);
    // Reads the display text of a cell; column 1 holds the kind as words and column 2 the path.
    const auto cell = [&](int row, int column) { return model.data(model.index(row, column)).toString(); };
    QCOMPARE(cell(0, 0), u"t1"_s);
    QCOMPARE(cell(1, 1), u"Removed file"_s);
    QCOMPARE(cell(1, 2), u"/w/b"_s);
    QCOMPARE(cell(2, 0), u"t2"_s);
    QCOMPARE(cell(2, 1), u"Modified file"_s);
    // The backslash and n are two plain characters and must come back unchanged, not as a line
    // break.
    QCOMPARE(cell(2, 2), u"/w/\\nc"_s);
    // The tooltip of the path cell repeats the full path.
    QCOMPARE(model.data(model.index(2, 2), Qt::ToolTipRole).toString(), u"/w/\\nc"_s);
    // Row 3 is past the end, so data() gives an invalid QVariant rather than a value.
    QVERIFY(!model.data(model.index(3, 0)).isValid());

    // clear() is expected to reset the model in one signal, not remove rows one by one.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(reset.count(), 1);
    // After the reset, new rows start again at row 0.
    model.appendBatch({"t4", {{ChangeKind::Added, "/w/d"}}});
    QCOMPARE(cell(0, 0), u"t4"_s);
}

void AdaptersTest::theHistoryModelHoldsAMillionRows()
{
    HistoryModel model;
    // All rows are alike but the last, so reading row 999999 back shows both the full count and
    // that order was kept.
    std::vector<Change> changes(1000000, Change {ChangeKind::Added, "/w/file"});
    changes.back().path = "/w/last";
    // One batch of a million changes still counts as one append.
    model.appendBatch({"now", std::move(changes)});
    QCOMPARE(model.rowCount(), 1000000);
    QCOMPARE(model.data(model.index(999999, 2)).toString(), u"/w/last"_s);
}

void AdaptersTest::settingsLiveInTheIniSection()
{
    QTemporaryDir dir;
    // The store is pointed at a file in the temporary folder, so the test never reaches the user's
    // own settings.
    const QString path = dir.filePath(u"Quelvane.ini"_s);
    IniSettingsStore store(path);
    // A file that does not exist yet is no read problem: the store starts empty.
    QVERIFY(!store.readProblem());
    QCOMPARE(store.read("Weekly Time"), std::nullopt);
    store.write("Weekly Time", "09:30:00");
    // The value holds a comma and a blank; reading it back through a new store checks it is kept
    // as one string and not split into a list.
    store.write("Folders", "/a, b/|234SSDEPERATATORZZ|");
    // written at once, under the section, readable by a new store
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The values sit under the [Tarnwick] section, which comes first in the file.
    QVERIFY(file.readAll().startsWith("[Tarnwick]"));
    IniSettingsStore again(path);
    QCOMPARE(again.read("Weekly Time"), std::optional<std::string>("09:30:00"));
    QCOMPARE(again.read("Folders"), std::optional<std::string>("/a, b/|234SSDEPERATATORZZ|"));

    // the user's own file is Quelvane.ini in the configuration folder (a temporary one in tests)
    QCOMPARE(IniSettingsStore().fileName(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Quelvane.ini"_s);
}

void AdaptersTest::settingsThatCannotBeReadAreLeftAsTheyAre()
{
    QTemporaryDir dir;
    // Something at the path that is no readable file (root reads any file, so a folder stands for it here).
    const QString path = dir.filePath(u"Quelvane.ini"_s);
    // mkpath makes the settings path a folder with an entry inside, so it is neither a readable
    // file nor an empty folder.
    QVERIFY(QDir().mkpath(path + u"/keep"_s));
    IniSettingsStore store(path);
    const std::optional<std::string> problem = store.readProblem();
    QVERIFY(problem.has_value());
    // The problem text must name the path, so the user can find it.
    QVERIFY2(QString::fromStdString(*problem).contains(path), problem->c_str());
    // Writing does not throw; the value is kept in memory and the folder stays as it was, with its
    // entry.
    store.write("Text3", "9");
    QCOMPARE(store.read("Text3"), std::optional<std::string>("9"));
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(QFileInfo::exists(path + u"/keep"_s));
}

void AdaptersTest::settingsSpoiltWhileRunningAreLeftAsTheyAre_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<QByteArray>("spoiler");
    // Each row: whether the bytes are added after the settings or replace them.
    QTest::newRow("a broken line added by hand") << true << QByteArray("a line that is no setting\n");
    // the start of a binary file, a NUL byte among the rest
    static constexpr char kJunk[] = "\x7f"
                                    "ELF\x02\x01\x01\0\xff\xfe[\x80\n\x01\x02";
    // sizeof minus one drops only the closing NUL; the NUL inside stays, which the one-argument
    // QByteArray constructor would cut at.
    QTest::newRow("replaced by junk") << false << QByteArray(kJunk, sizeof kJunk - 1);
}

void AdaptersTest::settingsSpoiltWhileRunningAreLeftAsTheyAre()
{
    QFETCH(bool, append);
    QFETCH(QByteArray, spoiler);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quelvane.ini"_s);
    IniSettingsStore store(path);
    // This first write creates the file that the rows then spoil.
    store.write("Folders", "/a/|234SSDEPERATATORZZ|");
    {
        QFile file(path);
        // Append keeps the written setting and adds a bad line; WriteOnly with Truncate replaces
        // the whole file.
        QVERIFY(file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(spoiler);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A copy of the spoilt bytes, to show at the end that nothing wrote over them.
    const QByteArray spoilt = file.readAll();
    file.close();

    // told once, with where and why; nothing claims a save failed when none was tried
    try {
        // The next write finds that the file no longer reads and reports it by throwing.
        store.write("StartStopState", "On");
        QFAIL("the spoilt file was not reported");
    } catch (const std::runtime_error &error) {
        const QString message = QString::fromStdString(error.what());
        QVERIFY2(message.contains(path) && message.contains(u"can no longer be read"_s), error.what());
        QVERIFY2(!message.contains(u"could not be saved"_s), error.what());
    }
    // Outside any try: a second throw would fail the test, so the problem must be reported only
    // once.
    store.write("Text1", "5");
    // the run goes on in memory and the file is never written over
    QCOMPARE(store.read("StartStopState"), std::optional<std::string>("On"));
    QCOMPARE(store.read("Text1"), std::optional<std::string>("5"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file's bytes are still exactly those left by the spoiling.
    QCOMPARE(file.readAll(), spoilt);
}

void AdaptersTest::settingsDeletedWhileRunningAreWrittenWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quelvane.ini"_s);
    {
        // A first run writes two settings and closes, so the next store loads them from the file.
        IniSettingsStore earlier(path);
        earlier.write("Folders", "/a, b/|234SSDEPERATATORZZ|");
        earlier.write("Text3", "30");
    }
    IniSettingsStore store(path);
    store.write("Weekly", "Monday");
    // The file is deleted after the store has already written once.
    QVERIFY(QFile::remove(path));
    // This write must bring back a file with every setting the store holds, those loaded at start
    // included.
    store.write("StartStopState", "On");
    // the next start finds every setting, not only the last one written
    IniSettingsStore next(path);
    QCOMPARE(next.read("Folders"), std::optional<std::string>("/a, b/|234SSDEPERATATORZZ|"));
    QCOMPARE(next.read("Text3"), std::optional<std::string>("30"));
    QCOMPARE(next.read("Weekly"), std::optional<std::string>("Monday"));
    QCOMPARE(next.read("StartStopState"), std::optional<std::string>("On"));
}

void AdaptersTest::aSettingThatCannotBeWrittenThrows()
{
    QTemporaryDir dir;
    // the file's folder is a file: nothing can be written there
    QFile blocker(dir.filePath(u"blocked"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IniSettingsStore store(dir.filePath(u"blocked/Quelvane.ini"_s));
    // Reading finds no file and reports nothing; the failure shows only when a write is tried.
    QVERIFY(!store.readProblem());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.write("Text1", "3"));
}

// What the user changes in the file while the program runs stays, unless the program itself changes that key.
void AdaptersTest::aSettingEditedByHandStaysAsEdited()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quelvane.ini"_s);
    IniSettingsStore store(path);
    store.write("Text1", "1");
    store.write("Text2", "2");
    {
        // The QSettings goes out of scope at the closing brace, which writes its changes before
        // the store writes again.
        QSettings byHand(path, QSettings::IniFormat);
        byHand.setValue(u"Tarnwick/Text2"_s, u"7"_s);
        byHand.setValue(u"Tarnwick/Weekly"_s, u"Friday"_s);
    }
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("Folders=/a,b/|234SSDEPERATATORZZ|\n"); // without quotes: QSettings reads a list
    }
    // The store's own writes must merge with the edits made on disk: Text2 and Weekly by
    // QSettings, Folders by a raw line.
    store.write("Text3", "3");
    store.write("Text1", "4");
    IniSettingsStore next(path);
    // Text1 was changed by the program after the edits, so its value wins; Text2 keeps the
    // hand-written 7.
    QCOMPARE(next.read("Text1"), std::optional<std::string>("4"));
    QCOMPARE(next.read("Text2"), std::optional<std::string>("7"));
    QCOMPARE(next.read("Text3"), std::optional<std::string>("3"));
    QCOMPARE(next.read("Weekly"), std::optional<std::string>("Friday"));
    // The raw line, read back through the store, still gives one string with its comma.
    QCOMPARE(next.read("Folders"), std::optional<std::string>("/a,b/|234SSDEPERATATORZZ|"));
}

// A link to nothing at the settings path: reading finds nothing there, and writing would make a file wherever the
// link points.
void AdaptersTest::aDanglingLinkAtTheSettingsPathIsUnreadable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quelvane.ini"_s);
    const QString target = dir.filePath(u"elsewhere/Quelvane.ini"_s);
    QVERIFY(QDir(dir.path()).mkdir(u"elsewhere"_s));
    // QFile::link makes path a symbolic link to target; the target's folder exists but the file
    // itself does not.
    QVERIFY(QFile::link(target, path));
    IniSettingsStore store(path);
    const std::optional<std::string> problem = store.readProblem();
    QVERIFY(problem.has_value());
    // The problem names the link's path, not where it points.
    QVERIFY2(QString::fromStdString(*problem).contains(path), problem->c_str());
    store.write("Text1", "3");
    // The write must not create the file the link points to, and the link must stay a link.
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(QFileInfo(path).isSymLink());
}

void AdaptersTest::valuesWrittenByHandReadBackAsWritten_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // Each row: a raw line, the key it sets and the text it must read back as.
    QTest::newRow("a comma and a blank") << QByteArray("Folders=/a, b/|234SSDEPERATATORZZ|") << u"Folders"_s
                                         << u"/a, b/|234SSDEPERATATORZZ|"_s;
    QTest::newRow("a comma alone") << QByteArray("Folders=/a,b/|234SSDEPERATATORZZ|") << u"Folders"_s
                                   << u"/a,b/|234SSDEPERATATORZZ|"_s;
    QTest::newRow("blanks after a comma")
        << QByteArray("Folders=/a/,  /b/|234SSDEPERATATORZZ|") << u"Folders"_s << u"/a/,  /b/|234SSDEPERATATORZZ|"_s;
    // Unquoted, the comma would make QSettings read a list; the store must still return the text
    // as written.
    QTest::newRow("a decimal comma") << QByteArray("Text1=1,5") << u"Text1"_s << u"1,5"_s;
    QTest::newRow("quoted") << QByteArray("Text1=\"1,5\"") << u"Text1"_s << u"1,5"_s;
    // The key is percent-escaped and blanks stand around the equals sign; the key reads as Weekly
    // Time and the value without the leading blank.
    QTest::newRow("an escaped key") << QByteArray("Weekly%20Time = 9:30,5") << u"Weekly Time"_s << u"9:30,5"_s;
    QTest::newRow("no comma") << QByteArray("Weekly=Friday") << u"Weekly"_s << u"Friday"_s;
}

void AdaptersTest::valuesWrittenByHandReadBackAsWritten()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Quelvane.ini"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The same line, with ",x" added, also sits in another section; the expected value shows only
    // the [Tarnwick] section is read. For the last row, Other has Weekly=Friday,x and the store
    // must still give Friday.
    file.write("[Other]\n" + line + ",x\n[Tarnwick]\n" + line + "\n");
    file.close();
    IniSettingsStore store(path);
    QVERIFY(!store.readProblem());
    QCOMPARE(store.read(key.toStdString()), std::optional<std::string>(text.toStdString()));
}

void AdaptersTest::theTrayIconSpeaksInTheControlsMessages()
{
    // The callable tells the icon whether a tray exists; here it says yes.
    QtTrayIcon icon([] { return true; });
    QList<int> messages;
    icon.setNotify([&](int message) { messages.append(message); });
    QVERIFY(icon.available());
    // No QSystemTrayIcon exists before show(); show creates one as a child of the adapter.
    QVERIFY(icon.findChild<QSystemTrayIcon *>() == nullptr);
    icon.show("Tarnwick");
    auto *shownIcon = icon.findChild<QSystemTrayIcon *>();
    QVERIFY(shownIcon != nullptr);
    QVERIFY(shownIcon->isVisible());
    QCOMPARE(shownIcon->toolTip(), u"Tarnwick"_s);
    QVERIFY(!shownIcon->icon().isNull());
    icon.setTip("Other");
    QCOMPARE(shownIcon->toolTip(), u"Other"_s);

    // what the desktop reports about the icon
    const auto activate = [&](QSystemTrayIcon::ActivationReason reason) { Q_EMIT shownIcon->activated(reason); };
    activate(QSystemTrayIcon::Trigger);
    activate(QSystemTrayIcon::Context);
    activate(QSystemTrayIcon::DoubleClick);
    activate(QSystemTrayIcon::MiddleClick);
    // The expected list is what the four activations produce, in order: five messages for four
    // reasons.
    QCOMPARE(messages,
             (QList<int> {app::cSysTray::LeftButtonDown, app::cSysTray::LeftButtonUp, app::cSysTray::RightButtonDown,
                          app::cSysTray::RightButtonUp, app::cSysTray::LeftDoubleClick}));

    messages.clear();
    QSignalSpy shown(&icon, &QtTrayIcon::balloonShown);
    // The balloon times out after 50 ms; balloonShown fires at once, with the message as its
    // second argument.
    icon.showBalloon("Tarnwick", "hidden", 50);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(1).toString(), u"hidden"_s);
    // QTRY_COMPARE waits for the timeout to arrive as BalloonTimedOut.
    QTRY_COMPARE(messages, QList<int> {app::cSysTray::BalloonTimedOut});
    icon.hide();
    // hide() removes the child icon again.
    QVERIFY(icon.findChild<QSystemTrayIcon *>() == nullptr);
    // With the callable saying no, the icon reports itself unavailable.
    QVERIFY(!QtTrayIcon([] { return false; }).available());
}

void AdaptersTest::theAutostartEntryStartsThisProgram()
{
    // The program's path holds a blank, which tests the quoting in the entry.
    XdgAutostart autostart(u"/opt/my apps/tarnwick"_s);
    QCOMPARE(autostart.entryPath(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 u"/autostart/tarnwick.desktop"_s);
    QVERIFY(!autostart.registered());
    autostart.add();
    QVERIFY(autostart.registered());
    // an entry that starts the program from where it used to be is not this program's
    QVERIFY(!XdgAutostart(u"/opt/my apps/tarnwick-old"_s).registered());
    QVERIFY(!XdgAutostart(u"/opt/my"_s).registered());
    QFile entry(autostart.entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // The whole path stands quoted in Exec, on a line of its own.
    QVERIFY2(text.contains("\nExec=\"/opt/my apps/tarnwick\"\n"), text.constData());
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    entry.close();
    // the desktop's own validator accepts it (desktop-file-utils is installed by scripts/deps)
    QProcess validate;
    validate.start(u"desktop-file-validate"_s, {autostart.entryPath()});
    // waitForFinished returns false when the validator could not start, which the message
    // explains.
    QVERIFY2(validate.waitForFinished(30000), "desktop-file-validate did not run: install desktop-file-utils");
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0,
             validate.readAllStandardOutput().constData());
    autostart.remove();
    QVERIFY(!QFileInfo::exists(autostart.entryPath()));
    QVERIFY(!autostart.registered());
    // A second remove finds nothing and must not throw.
    autostart.remove(); // nothing to remove: no failure
}

void AdaptersTest::anAutostartEntryIsReadAsTheDesktopReadsIt_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("ours");
    // The path with a blank, used by most rows.
    const QString blank = u"/opt/my apps/tarnwick"_s;
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Tarnwick\n";
    QTest::newRow("as written") << blank << head + "Exec=\"/opt/my apps/tarnwick\"\n" << true;
    QTest::newRow("TryExec before Exec") << blank
                                         << head + "TryExec=/opt/my apps/tarnwick\nExec=\"/opt/my apps/tarnwick\"\n"
                                         << true;
    QTest::newRow("blanks around =") << blank << head + "Exec = \"/opt/my apps/tarnwick\"\n" << true;
    // An unquoted path followed by a field code: only the first argument is compared.
    QTest::newRow("unquoted, with a field code") << u"/usr/bin/tarnwick"_s << head + "Exec=/usr/bin/tarnwick %U\n"
                                                 << true;
    QTest::newRow("an argument after it") << blank << head + "Exec=\"/opt/my apps/tarnwick\" --hidden\n" << true;
    // Line ends of CR LF must not leave a CR in the path.
    QTest::newRow("CR LF line ends") << blank << QByteArray("[Desktop Entry]\r\nExec=\"/opt/my apps/tarnwick\"\r\n")
                                     << true;
    // a string's \s is undone before the arguments are parted: it parts them
    QTest::newRow("an escaped blank") << blank << head + "Exec=/opt/my\\sapps/tarnwick\n" << false;
    QTest::newRow("another program") << blank << head + "Exec=\"/opt/my apps/tarnwick-old\"\n" << false;
    // A TryExec naming another program makes the entry not this program's, even with a matching
    // Exec.
    QTest::newRow("a TryExec of another program")
        << blank << head + "TryExec=/opt/gone/tarnwick\nExec=\"/opt/my apps/tarnwick\"\n"
        << false;
    // Exec counts only in the [Desktop Entry] group.
    QTest::newRow("only in another group")
        << blank << head + "\n[Desktop Action hide]\nExec=\"/opt/my apps/tarnwick\"\n"
        << false;
    // A localised key is another key, not Exec.
    QTest::newRow("only localised") << blank << head + "Exec[de]=\"/opt/my apps/tarnwick\"\n" << false;
    QTest::newRow("only in a comment") << blank << head + "#Exec=\"/opt/my apps/tarnwick\"\n" << false;
    // An unclosed quote makes the line unreadable, so it does not match.
    QTest::newRow("a quote left open") << blank << head + "Exec=\"/opt/my apps/tarnwick\n" << false;
}

void AdaptersTest::anAutostartEntryIsReadAsTheDesktopReadsIt()
{
    QFETCH(QString, executable);
    QFETCH(QByteArray, entry);
    QFETCH(bool, ours);
    XdgAutostart autostart(executable);
    // The autostart folder may not exist yet.
    QVERIFY(QDir().mkpath(QFileInfo(autostart.entryPath()).absolutePath()));
    QFile file(autostart.entryPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(entry);
    file.close();
    // registered() alone decides from the file's text written by this row.
    QCOMPARE(autostart.registered(), ours);
    // Removing the entry keeps each row from seeing the last row's file.
    QVERIFY(file.remove());
}

void AdaptersTest::anAutostartFolderThatCannotBeMadeIsReported()
{
    XdgAutostart autostart(u"/usr/bin/tarnwick"_s);
    const QString folder = QFileInfo(autostart.entryPath()).absolutePath();
    // The autostart folder is removed and a plain file put at its path, so add() cannot create it.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        autostart.add();
        QFAIL("the failure was not reported");
    } catch (const std::runtime_error &error) {
        // The error must name the folder that could not be made.
        QVERIFY2(QString::fromUtf8(error.what()).contains(folder), error.what());
    }
    // Removes the blocker so later tests can make the autostart folder.
    QFile::remove(folder);
}

// A desktop of scripts: xdg-mime names the default for text files, xdg-open and a graphical editor note what they
// were given (xdg-open ends with the status asked for), and the entries of a terminal editor, a graphical viewer and
// the editor lie in the data folder, which alone the desktop searches.
class ScriptedDesktop
{
public:
    // PATH and XDG_DATA_DIRS are saved before the body changes them; the destructor restores both.
    ScriptedDesktop(const QByteArray &defaultEntry, int openerStatus, bool editorRegistered)
        : m_path(qgetenv("PATH"))
        , m_dataDirs(qgetenv("XDG_DATA_DIRS"))
    {
        // xdg-mime prints the given entry name, whatever arguments it gets.
        script(u"xdg-mime"_s, "echo '" + defaultEntry + "'");
        // The opener appends each argument on a line of its own to its notes file, then exits with
        // the chosen status.
        script(u"xdg-open"_s,
               "printf '%s\\n' \"$@\" >>'" + notes("opener") + "'\nexit " + QByteArray::number(openerStatus));
        script(u"viewer"_s, "exit 0");
        script(u"editor"_s, "printf '%s\\n' \"$@\" >>'" + notes("editor") + "'");
        QDir(m_dir.path()).mkpath(u"data/applications"_s);
        // The terminal entry for text/plain; its program is not among the scripts.
        entry(u"vim.desktop"_s, "Exec=vim %F\nTerminal=true\nMimeType=text/plain;\n");
        // The viewer opens only text/html, so it can be a graphical default but is no editor for
        // text.
        entry(u"viewer.desktop"_s, "Exec=" + bin("viewer") + " %f\nMimeType=text/html;\n");
        if (editorRegistered)
            entry(u"xeditor.desktop"_s,
                  "Exec=\"" + bin("editor") + "\" --new-window %U\nMimeType=text/x-c;text/plain;\n");
        // The script folder goes before the old PATH so the scripts shadow any real tools;
        // XDG_DATA_DIRS is replaced, not extended.
        qputenv("PATH", QFile::encodeName(m_dir.filePath(u"bin"_s)) + ':' + m_path);
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath(u"data"_s)));
    }
    ~ScriptedDesktop()
    {
        qputenv("PATH", m_path);
        qputenv("XDG_DATA_DIRS", m_dataDirs);
    }
    // A copy would restore the environment twice from two destructors.
    ScriptedDesktop(const ScriptedDesktop &) = delete;
    ScriptedDesktop &operator=(const ScriptedDesktop &) = delete;

    // The arguments a program was given, one a line; empty when it did not run.
    QByteArray given(const char *program) const
    {
        QFile file(QString::fromUtf8(notes(program)));
        // An absent notes file means the program never ran: an empty result.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString folder() const { return m_dir.path(); }

private:
    QByteArray notes(const char *program) const
    {
        return QFile::encodeName(m_dir.filePath(QString::fromUtf8(program) + u".notes"_s));
    }
    QByteArray bin(const char *program) const
    {
        return QFile::encodeName(m_dir.filePath(u"bin/"_s + QString::fromUtf8(program)));
    }
    void script(const QString &name, const QByteArray &body)
    {
        QDir(m_dir.path()).mkpath(u"bin"_s);
        QFile file(m_dir.filePath(u"bin/"_s + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        // The owner must be able to execute the script for the shell line to run it.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    void entry(const QString &name, const QByteArray &keys)
    {
        QFile file(m_dir.filePath(u"data/applications/"_s + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed, and so written out, when QFile leaves scope.
        file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\n" + keys);
    }

    // Holds the scripts, the notes and the data folder; it is removed when the object goes.
    QTemporaryDir m_dir;
    QByteArray m_path;
    QByteArray m_dataDirs;
};

void AdaptersTest::theLogOpensInAGraphicalViewerOrTheFailureIsTold_data()
{
    QTest::addColumn<QByteArray>("defaultEntry");
    QTest::addColumn<int>("openerStatus");
    QTest::addColumn<bool>("editorRegistered");
    QTest::addColumn<QString>("shownBy"); // opener, editor or nothing
    // Each row: the default xdg-mime reports, the opener's exit status, whether the editor entry
    // exists, and who should show the file.
    QTest::newRow("a graphical default") << QByteArray("viewer.desktop") << 0 << true << u"opener"_s;
    // the desktop's default is vim, which needs a terminal: the editor rather than nothing
    QTest::newRow("a terminal editor as default") << QByteArray("vim.desktop") << 4 << true << u"editor"_s;
    // With no default, the editor is used.
    QTest::newRow("no default") << QByteArray() << 4 << true << u"editor"_s;
    QTest::newRow("a default whose entry is gone") << QByteArray("gone.desktop") << 4 << true << u"editor"_s;
    // The default is graphical but the opener fails with status 4, so the editor takes over.
    QTest::newRow("the default fails") << QByteArray("viewer.desktop") << 4 << true << u"editor"_s;
    // no editor: the opener has its try (it may find a terminal for vim), and its failure is told
    QTest::newRow("a terminal default, no editor") << QByteArray("vim.desktop") << 0 << false << u"opener"_s;
    // Terminal default, a failing opener and no editor: one failure must be reported.
    QTest::newRow("nothing at all") << QByteArray("vim.desktop") << 4 << false << QString();
}

void AdaptersTest::theLogOpensInAGraphicalViewerOrTheFailureIsTold()
{
    QFETCH(QByteArray, defaultEntry);
    QFETCH(int, openerStatus);
    QFETCH(bool, editorRegistered);
    QFETCH(QString, shownBy);
    ScriptedDesktop desktop(defaultEntry, openerStatus, editorRegistered);
    // a path with blanks arrives as one argument
    QVERIFY(QDir(desktop.folder()).mkdir(u"my temp"_s));
    const QString log = desktop.folder() + u"/my temp/Tarnwick log.txt"_s;
    QStringList failures;
    DesktopLauncher launcher;
    // The result comes later through the event loop, hence the QTRY checks below; the callback is
    // the only way a failure is told.
    launcher.openTextFile(log.toStdString(),
                          [&](const std::string &why) { failures.append(QString::fromStdString(why)); });

    if (shownBy == u"opener"_s) {
        QTRY_COMPARE(desktop.given("opener"), QFile::encodeName(log) + '\n');
    } else if (shownBy == u"editor"_s) {
        // The editor gets --new-window and the file's URL, in which the blanks are escaped.
        QTRY_COMPARE(desktop.given("editor"), "--new-window\n" + QUrl::fromLocalFile(log).toEncoded() + '\n');
    } else {
        QTRY_COMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(log) && failures[0].contains(u"xdg-open ended with status 4"_s),
                 qPrintable(failures[0]));
    }
    // Waits 200 ms so any late launch or second failure would show up.
    QTest::qWait(200); // nothing more comes
    // A failure is reported exactly when nothing was expected to show the file.
    QCOMPARE(failures.isEmpty(), !shownBy.isEmpty());
    // When the editor shows the file and the opener would have succeeded, the opener must not have
    // run at all.
    if (shownBy == u"editor"_s && openerStatus == 0)
        QCOMPARE(desktop.given("opener"), QByteArray());
    if (shownBy == u"opener"_s)
        QCOMPARE(desktop.given("editor"), QByteArray());
}

void AdaptersTest::aLauncherWithoutItsProgramsTellsIt()
{
    QTemporaryDir dir;
    const QString opener = dir.filePath(u"no-such-opener"_s);
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // An empty data folder, so no editor entry is found; the old value is put back right after the
    // call.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.path())); // and no editor anywhere
    QStringList failures;
    // Both the opener and the query program are paths that do not exist.
    DesktopLauncher launcher(opener, dir.filePath(u"no-such-query"_s));
    launcher.openTextFile(dir.filePath(u"Tarnwick.txt"_s).toStdString(),
                          [&](const std::string &why) { failures.append(QString::fromStdString(why)); });
    qputenv("XDG_DATA_DIRS", dataDirs);
    QTRY_COMPARE(failures.size(), 1);
    // The failure names the opener that could not be run.
    QVERIFY2(failures[0].contains(opener), qPrintable(failures[0]));
    // An empty address and one with a blank in the host and a non-numeric port both throw.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DesktopLauncher().openUrl(""));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DesktopLauncher().openUrl("http://exa mple.com:port"));
    // where the platform opens no address (offscreen), only the opener could
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DesktopLauncher(opener).openUrl("https://www.example.com/"));
}

void AdaptersTest::aWebAddressOpensThroughTheDesktopsOpener()
{
    // offscreen the platform opens no address itself: the desktop's opener gets it, as the browser would
    ScriptedDesktop desktop("viewer.desktop", 0, false);
    // A blank in the path reaches the opener escaped as %20.
    DesktopLauncher().openUrl("https://www.example.com/a page?q=1");
    QTRY_COMPARE(desktop.given("opener"), QByteArray("https://www.example.com/a%20page?q=1\n"));
}

void AdaptersTest::theFolderDialogsResult_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("folder");
    // A cancelled dialog gives an empty result, which stays empty.
    QTest::newRow("cancelled") << QString() << QString();
    QTest::newRow("root") << u"/"_s << u"/"_s;
    QTest::newRow("folder") << u"/home/u/Photos"_s << u"/home/u/Photos"_s;
    // A trailing separator is dropped, but root keeps its single slash.
    QTest::newRow("trailing separator") << u"/home/u/Photos/"_s << u"/home/u/Photos"_s;
}

void AdaptersTest::theFolderDialogsResult()
{
    QFETCH(QString, result);
    QFETCH(QString, folder);
    QCOMPARE(FolderFromDialogResult(result), folder);
}

void AdaptersTest::theFolderDialogOpensInTheHomeFolder()
{
    // If the current folder were home, the test could not tell which of them the dialog opened in.
    QVERIFY(QDir::currentPath() != QDir::homePath());
    MessageBoxPrompts prompts(nullptr);
    QString opened;
    QTimer look;
    // browseForFolder blocks in the dialog's event loop; this timer runs inside that loop, notes
    // where the visible dialog opened and rejects it.
    connect(&look, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog != nullptr && dialog->isVisible()) {
                opened = dialog->directory().absolutePath();
                dialog->reject();
            }
        }
    });
    look.start(20);
    // A rejected dialog gives an empty string.
    QCOMPARE(prompts.browseForFolder("Select Folder"), std::string());
    QCOMPARE(opened, QDir::homePath());
}

void AdaptersTest::aSecondCopyAsksTheFirstToShowItself_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("leftOver");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("held"); // the first copy holds the lock afterwards
    // Each row: what is left at the lock path, whether it is a file or folder, and whether the
    // first copy ends up holding the lock.
    QTest::newRow("nothing left over") << QByteArray() << false << false << true;
    // left by a copy that died: nothing answers, so the first start takes it over and runs
    QTest::newRow("an empty lock") << QByteArray() << true << false << true;
    QTest::newRow("a lock with no process number") << QByteArray("garbage\n") << true << false << true;
    // An empty folder at the lock path can be removed, so the lock is still taken.
    QTest::newRow("a folder at the lock's path") << QByteArray() << true << true << true;
    // what is in a folder is not the program's to delete: it runs without the lock, at once
    QTest::newRow("a folder with something in it") << QByteArray("keep") << true << true << false;
}

void AdaptersTest::aSecondCopyAsksTheFirstToShowItself()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, leftOver);
    QFETCH(bool, folder);
    QFETCH(bool, held);
    QTemporaryDir dir;
    // The lock's name carries the user's id, so each user has a lock of its own.
    const QString lock = dir.filePath(u"tarnwick-%1.lock"_s.arg(::getuid()));
    if (leftOver && folder) {
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(lock).fileName()));
        if (!content.isEmpty())
            QVERIFY(QFile(lock + u"/"_s + QString::fromUtf8(content)).open(QIODevice::WriteOnly));
    } else if (leftOver) {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // left a while ago, not being written by a copy that is starting right now
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    SingleInstance first(dir.path());
    // The first copy runs in every row, with or without the lock.
    QVERIFY(first.claim());
    // a copy that took a left-over lock over really holds it: the lock names this process
    qint64 pid = 0;
    QString host;
    QString application;
    // getLockInfo succeeds only when the lock file holds readable details, so it matches held.
    QCOMPARE(QLockFile(lock).getLockInfo(&pid, &host, &application), held);
    if (held)
        QCOMPARE(pid, QCoreApplication::applicationPid());
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    {
        // The second copy fails to claim, asks the first to show itself and is destroyed at the
        // closing brace.
        SingleInstance second(dir.path());
        QVERIFY(!second.claim());
    }
    // The request arrives through the event loop, once.
    QTRY_COMPARE(shown.count(), 1);
    // another user's copy (another folder) is no concern of this one
    QTemporaryDir other;
    // A different folder means a different lock, so this claim succeeds while the first copy still
    // holds its own.
    SingleInstance elsewhere(other.path());
    QVERIFY(elsewhere.claim());
}

// Plays a copy that started a moment ago: its lock file is there but still empty; after a while it writes the
// lock (naming a live process: this one, under its name) and listens for later starts.
class StartingCopy
{
public:
    // The thread waits 600 ms, writes the pid, name and host to the lock, then listens on the
    // socket for 3 s before closing it.
    StartingCopy(const QString &lock, const QString &socket)
        : m_thread([lock, socket] {
            ::usleep(600 * 1000);
            QFile file(lock);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                           QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() +
                           '\n');
            file.close();
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(socket);
            // At most the size minus one is copied, so the zeroed last byte of sun_path keeps the
            // path terminated.
            std::memcpy(address.sun_path, path.constData(),
                        std::min<std::size_t>(path.size(), sizeof address.sun_path - 1));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
            ::listen(fd, 4);
            ::usleep(3000 * 1000); // answers while the start asks
            ::close(fd);
        })
    {
    }
    // Joining waits for the thread; declared after the folder in the test, this object goes first,
    // so the thread ends before the folder is removed.
    ~StartingCopy() { m_thread.join(); }
    StartingCopy(const StartingCopy &) = delete;
    StartingCopy &operator=(const StartingCopy &) = delete;

private:
    std::thread m_thread;
};

void AdaptersTest::aLockBeingWrittenByAStartingCopyIsNeverTakenOver()
{
    QTemporaryDir dir;
    const QString lock = dir.filePath(u"tarnwick-%1.lock"_s.arg(::getuid()));
    // An empty lock with a fresh time, unlike the left-over lock set 60 seconds back in the test
    // above.
    QFile fresh(lock);
    QVERIFY(fresh.open(QIODevice::WriteOnly));
    fresh.close();
    const StartingCopy starting(lock, dir.filePath(u"tarnwick-%1.socket"_s.arg(::getuid())));
    SingleInstance later(dir.path());
    // The later start must wait for the starting copy and then give way, not take the empty lock
    // over.
    QVERIFY2(!later.claim(), "the later start took the lock of the copy that was starting");
    qint64 pid = 0;
    QString host;
    QString application;
    // The lock now holds what the starting copy wrote: this process's pid.
    QVERIFY(QLockFile(lock).getLockInfo(&pid, &host, &application));
    QCOMPARE(pid, QCoreApplication::applicationPid());
}

} // namespace tarnwick

// Builds main() for this test class.
TARNWICK_QTEST_MAIN(tarnwick::AdaptersTest)
#include "adapters_test.moc"
