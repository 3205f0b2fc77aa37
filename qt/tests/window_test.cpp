// The main window: its controls as designed, and every event of a control reaching the application.

#include "harness.h"

#include "qt/exclusions_dialog.h"
#include "qt/layout.h"

#include "qtest_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace tarnwick {

class WindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsFollowTheDesign_data();
    void controlsFollowTheDesign();
    void theWindowIsFixedWithAMinimiseButton();
    void headersFontsAndColours();
    void theSkinFileChangesOnlyTheColours();
    void aCursorFileGivesTheButtonsItsPointer();
    void everyControlReachesTheApplication();
    void theNumericCheckRunsOnlyWhenTheFocusMovesWithinTheWindow();
    void aBoxBeingEditedIsNotRewrittenByTheTick();
    void enterPressesTheFocusedButton();
    void theListsShowTheFocusWhenTabReachesThem_data();
    void theListsShowTheFocusWhenTabReachesThem();
    void theHistoryViewKeepsTheFileNamesInSight();
    void tabLeavesTheHistoryTable();
    void tabGoesThroughEveryControlInDesignOrder();
    void theArrowKeysMoveWithinTheOptionGroupAndSelectAndSaveEachButton();
    void folderRowsFollowTheCommands();
    void theExclusionsDialogFromTheFolderListsMenu();
};

// Runs what the user does in the exclusions dialog once it is open (it runs modally); a dialog left open then is
// cancelled, so that a failure cannot hang the test. Gives whether it opened.
static std::shared_ptr<bool> WhenExclusionsDialogOpens(std::function<void(ExclusionsDialog &)> work)
{
    // The flag is shared with the timer's lambda, so it outlives this call and the caller can read
    // it once the modal loop has returned; it stays false if no exclusions dialog ever becomes the
    // active modal widget.
    auto opened = std::make_shared<bool>(false);
    // The timer has no parent: it stops and deletes itself through deleteLater, but only after it
    // has found the dialog.
    auto *poll = new QTimer;
    // The timer fires from whatever event loop is running, including the dialog's own modal loop,
    // so the work can run while exec() is still blocking the caller.
    poll->setInterval(10);
    // The lambda owns the work by move, so the caller's std::function may go out of scope before
    // the dialog opens.
    QObject::connect(poll, &QTimer::timeout, [poll, opened, work = std::move(work)] {
        // qobject_cast gives null both when no modal widget is active and when it is some other
        // kind of window; either way the poll simply waits for the next tick.
        auto *dialog = qobject_cast<ExclusionsDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // The timer stops before the work runs because QTRY macros inside the work spin the event
        // loop, and a live timer would find the same dialog again and run the work twice.
        poll->stop();
        poll->deleteLater();
        *opened = true;
        work(*dialog);
        // Rejecting ends the dialog's modal loop, so a check that fails and returns from the work
        // early still lets the caller's key or call come back.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
    return opened;
}

// Each row gives an object name, its caption, its rectangle in twips relative to its parent, its
// font size in points and whether it is shown. Check4's (240, 300), for example, lies inside
// Frame2 and not inside the window.
void WindowTest::controlsFollowTheDesign_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<qreal>("points"); // Arial, bold
    // Check8 is the only row with false here; the design keeps it hidden until Check4 is ticked.
    QTest::addColumn<bool>("shown");
    // Frame4's caption is the status line, and "Off." is what it reads before monitoring starts.
    QTest::newRow("Frame4") << u"Frame4"_s << u"Off."_s << QRect(120, 60, 7800, 855) << 9.0 << true;
    QTest::newRow("ProgressBar2") << u"ProgressBar2"_s << QString() << QRect(240, 270, 7320, 405) << 9.0 << true;
    QTest::newRow("ListView1") << u"ListView1"_s << QString() << QRect(120, 1020, 7800, 1815) << 9.0 << true;
    // Push buttons use 11.25 points; every other row uses 9.0.
    QTest::newRow("PushButton3") << u"PushButton3"_s << u"Add Folder"_s << QRect(120, 2920, 3840, 405) << 11.25 << true;
    QTest::newRow("PushButton4") << u"PushButton4"_s << u"Add All Subfolders In Folder"_s
                                 << QRect(4080, 2920, 3840, 405) << 11.25 << true;
    QTest::newRow("PushButton7") << u"PushButton7"_s << u"Clear List"_s << QRect(120, 3430, 3840, 405) << 11.25 << true;
    QTest::newRow("PushButton8") << u"PushButton8"_s << u"Load Sample/Example Data"_s << QRect(4080, 3430, 3840, 405)
                                 << 11.25 << true;
    QTest::newRow("Frame2") << u"Frame2"_s << u"Startup Options"_s << QRect(120, 3870, 7800, 735) << 9.0 << true;
    QTest::newRow("Check4") << u"Check4"_s << u"Load this software on Windows startup"_s << QRect(240, 300, 3930, 285)
                            << 9.0 << true;
    QTest::newRow("Check8") << u"Check8"_s << u"Minimized to system tray"_s << QRect(4320, 300, 2580, 285) << 9.0
                            << false;
    QTest::newRow("Frame3") << u"Frame3"_s << u"Monitor Schedule Option"_s << QRect(120, 4650, 7800, 1760) << 9.0
                            << true;
    QTest::newRow("Option3") << u"Option3"_s << u"Monitor every:"_s << QRect(240, 345, 1575, 255) << 9.0 << true;
    QTest::newRow("Text1") << u"Text1"_s << QString() << QRect(2040, 300, 500, 345) << 9.0 << true;
    QTest::newRow("Label1") << u"Label1"_s << u"hour/s"_s << QRect(2640, 345, 700, 225) << 9.0 << true;
    QTest::newRow("Text2") << u"Text2"_s << QString() << QRect(3360, 300, 500, 345) << 9.0 << true;
    QTest::newRow("Label2") << u"Label2"_s << u"minute/s"_s << QRect(3960, 345, 900, 225) << 9.0 << true;
    QTest::newRow("Text3") << u"Text3"_s << QString() << QRect(4920, 300, 500, 345) << 9.0 << true;
    QTest::newRow("Label3") << u"Label3"_s << u"second/s"_s << QRect(5520, 345, 900, 225) << 9.0 << true;
    QTest::newRow("Option4") << u"Option4"_s << u"Daily:"_s << QRect(240, 795, 825, 255) << 9.0 << true;
    QTest::newRow("dtpWeekly") << u"dtpWeekly"_s << QString() << QRect(2040, 750, 4335, 375) << 9.0 << true;
    // The leading space in " Weekly:" belongs to the design's caption, so the comparison needs it.
    QTest::newRow("Option5") << u"Option5"_s << u" Weekly:"_s << QRect(240, 1275, 1185, 255) << 9.0 << true;
    QTest::newRow("cboWeekly") << u"cboWeekly"_s << QString() << QRect(2040, 1230, 4335, 345) << 9.0 << true;
    QTest::newRow("ListView2") << u"ListView2"_s << QString() << QRect(8040, 120, 7800, 4365) << 9.0 << true;
    QTest::newRow("chkKeepSnapshots") << u"chkKeepSnapshots"_s << u"Report changes made while closed"_s
                                      << QRect(8040, 4590, 7800, 285) << 9.0 << true;
    QTest::newRow("PushButton5") << u"PushButton5"_s << u"Turn On Automatic Monitoring"_s
                                 << QRect(8040, 4980, 7800, 405) << 11.25 << true;
    QTest::newRow("PushButton1") << u"PushButton1"_s << u"View History Log"_s << QRect(8040, 5490, 3840, 405) << 11.25
                                 << true;
    QTest::newRow("PushButton2") << u"PushButton2"_s << u"Copy History To Clipboard"_s << QRect(12000, 5490, 3840, 405)
                                 << 11.25 << true;
    QTest::newRow("PushButton11") << u"PushButton11"_s << u"Help"_s << QRect(8040, 6000, 3840, 405) << 11.25 << true;
    QTest::newRow("PushButton12") << u"PushButton12"_s << u"Clear History Log"_s << QRect(12000, 6000, 3840, 405)
                                  << 11.25 << true;
    // Its y of 6600 twips lies below the fixed window's client area, which is why other tests
    // treat this button as off the window.
    QTest::newRow("PushButton6") << u"PushButton6"_s << u"Monitor Folder Now (Test)"_s << QRect(8040, 6600, 3840, 405)
                                 << 11.25 << true;
}

// A bare MainWindow is built here, with no harness and no application, so the test sees the
// controls as constructed and before anything is restored from settings.
void WindowTest::controlsFollowTheDesign()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    QFETCH(qreal, points);
    QFETCH(bool, shown);
    MainWindow window;
    auto *widget = window.findChild<QWidget *>(name);
    QVERIFY2(widget != nullptr, qPrintable(name));
    // widget->geometry() is relative to the parent, so each twips value is converted on its own
    // through Twips and the rectangle is rebuilt from the four results.
    QCOMPARE(widget->geometry(),
             QRect(Twips(twips.x()), Twips(twips.y()), Twips(twips.width()), Twips(twips.height())));
    QString text;
    // QCheckBox and QRadioButton are QAbstractButton too, so this branch covers push, check and
    // option buttons. Lists, the bar and the edits fall through with an empty text, which matches
    // the rows that have a null caption.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        text = button->text();
    else if (auto *frame = qobject_cast<QGroupBox *>(widget))
        text = frame->title();
    else if (auto *label = qobject_cast<QLabel *>(widget))
        text = label->text();
    QCOMPARE(text, caption);
    QCOMPARE(widget->font().family(), u"Arial"_s);
    QCOMPARE(widget->font().pointSizeF(), points);
    QVERIFY(widget->font().bold());
    // isHidden is used rather than isVisible because the window is never shown; isVisible would be
    // false for every control, while isHidden reflects only the control's own hide flag.
    QCOMPARE(!widget->isHidden(), shown);
}

void WindowTest::theWindowIsFixedWithAMinimiseButton()
{
    MainWindow window;
    QCOMPARE(window.objectName(), u"Form1"_s);
    // 1064 by 434 is the fixed client size; equal minimum and maximum sizes are what keep the user
    // from resizing it.
    QCOMPARE(window.size(), QSize(1064, 434));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    // "Monitor Folder Now (Test)" lies below the window's bottom edge, as designed
    QVERIFY(window.findChild<QPushButton *>(u"PushButton6"_s)->geometry().top() >= window.height());
    auto *timer = window.findChild<QTimer *>(u"Timer1"_s);
    QVERIFY(timer != nullptr);
    // The timer exists from construction but only runs once automatic monitoring is turned on.
    QVERIFY(!timer->isActive());
    auto *days = window.findChild<QComboBox *>(u"cboWeekly"_s);
    // Seven days, from Sunday at index 0 to Saturday at index 6; the test that picks index 3
    // relies on this order to get "Wednesday".
    QCOMPARE(days->count(), 7);
    QCOMPARE(days->itemText(0), u"Sunday"_s);
    QCOMPARE(days->itemText(6), u"Saturday"_s);
    QCOMPARE(window.findChild<QTreeWidget *>(u"ListView1"_s)->toolTip(),
             u"Double-click item to remove it. Move | line to right and out of window to reveal full names."_s);
}

// With the harness started, this checks the header texts and widths, that bold applies to the
// controls but not to the window's own font, and then what is actually painted.
void WindowTest::headersFontsAndColours()
{
    testing::Harness harness;
    harness.start();
    MainWindow &w = *harness.window;
    QCOMPARE(w.windowTitle(), u"Tarnwick"_s);
    auto *folders = harness.find<QTreeWidget>(u"ListView1"_s);
    QCOMPARE(folders->headerItem()->text(0), u"Folder(s)"_s);
    // The column widths are compared in pixels, after the twips values from the design are
    // converted through Twips.
    QCOMPARE(folders->columnWidth(0), Twips(7000));
    auto *history = harness.find<QTableView>(u"ListView2"_s);
    QCOMPARE(history->model()->headerData(0, Qt::Horizontal).toString(), u"Time"_s);
    QCOMPARE(history->model()->headerData(1, Qt::Horizontal).toString(), u"Action"_s);
    QCOMPARE(history->model()->headerData(2, Qt::Horizontal).toString(), u"File"_s);
    QCOMPARE(history->horizontalHeader()->sectionSize(0), Twips(2200));
    QCOMPARE(history->horizontalHeader()->sectionSize(1), Twips(2200));
    QCOMPARE(history->horizontalHeader()->sectionSize(2), Twips(3100));

    QCOMPARE(w.font().family(), u"Arial"_s);
    // The window's own font is not bold, so the bold checks that follow show that each control
    // sets its font itself rather than inheriting it.
    QVERIFY(!w.font().bold());
    auto *button = harness.find<QPushButton>(u"PushButton3"_s);
    QCOMPARE(button->font().pointSizeF(), 11.25);
    QVERIFY(button->font().bold());
    auto *option = harness.find<QRadioButton>(u"Option3"_s);
    QCOMPARE(option->font().pointSizeF(), 9.0);
    QVERIFY(option->font().bold());
    QVERIFY(history->font().bold());
    // What is drawn, not only the palette: the design's white behind the option buttons and check boxes (the
    // style shades a frame's panel on its own).
    harness.application->showWindow();
    // The window is shown first so that grab() paints each control with its final palette and
    // style.
    for (const QString &name : {u"Option5"_s, u"Check4"_s, u"Option3"_s, u"Option4"_s, u"chkKeepSnapshots"_s}) {
        auto *widget = harness.find<QWidget>(name);
        const QImage picture = widget->grab().toImage();
        // The pixel at (width - 2, 1) lies near the top-right corner, away from the indicator and
        // the caption at the left, so it samples the background.
        QCOMPARE(picture.pixelColor(picture.width() - 2, 1), QColor(Qt::white));
    }
    // no cursor file: the platform's hand over push buttons, the default pointer elsewhere
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(history->cursor().shape(), Qt::ArrowCursor);
}

// The skin file is created empty and before start(), so whatever start() does with a skin file's
// presence has happened by the time the palettes are read.
void WindowTest::theSkinFileChangesOnlyTheColours()
{
    testing::Harness harness;
    QVERIFY(QDir(harness.programFolder()).mkpath(u"x"_s));
    QFile skin(harness.programFolder() + u"/x/o.cjs"_s);
    QVERIFY(skin.open(QIODevice::WriteOnly));
    skin.close();
    harness.start();
    MainWindow &w = *harness.window;
    const QColor face = QApplication::palette().color(QPalette::Button);
    // This guard makes sure the compares below can tell the style's button face apart from the
    // design's white; if the two were equal, they would prove nothing.
    QVERIFY(face != QColor(Qt::white));
    for (const QString &name : {u"Frame2"_s, u"Option4"_s, u"Check8"_s, u"Label2"_s})
        QCOMPARE(harness.find<QWidget>(name)->palette().color(QPalette::Window), face);
    QCOMPARE(w.palette().color(QPalette::Window), face);
    // Any error the program raised while reading the skin file would show up in prompts.errors,
    // and the test requires there to be none.
    QVERIFY(harness.prompts.errors.isEmpty());
}

void WindowTest::aCursorFileGivesTheButtonsItsPointer()
{
    testing::Harness harness;
    // ARGB32 with an opaque red fill makes a plain 32 by 32 image; only its size is checked later,
    // through the cursor's pixmap.
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // Qt reads Windows cursor files through its ico reader
    QVERIFY(picture.save(harness.programFolder() + u"/HAND-M.CUR"_s, "cur"));
    harness.start();
    auto *button = harness.find<QPushButton>(u"PushButton5"_s);
    // BitmapCursor shows that the pointer came from the file; without the file the button keeps
    // PointingHandCursor, as the earlier test checks.
    QCOMPARE(button->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(button->cursor().pixmap().size(), QSize(32, 32));
}

// Each prompt the application raises is recorded in order, so the indexes into messages, questions
// and titles count up across the clicks.
void WindowTest::everyControlReachesTheApplication()
{
    testing::Harness harness;
    harness.start();
    auto click = [&](const QString &name) { QTest::mouseClick(harness.find<QAbstractButton>(name), Qt::LeftButton); };

    click(u"PushButton11"_s);
    QCOMPARE(harness.prompts.messages.value(0),
             u"Questions? Please contact Team Quelvane at https://www.quelvane.example/contact"_s);
    click(u"PushButton1"_s);
    QCOMPARE(harness.prompts.messages.value(1),
             u"There isn't a history to view because actions have not been performed yet."_s);
    click(u"PushButton12"_s);
    QCOMPARE(harness.prompts.questions.value(0), u"Are you sure you want to delete the history log and start over?"_s);
    click(u"PushButton6"_s);
    QCOMPARE(harness.prompts.messages.value(2), u"No folders added."_s);

    // Loading the sample data needs the harness's desktop folder to exist; once it does, the click
    // adds exactly one folder row.
    QVERIFY(QDir().mkpath(harness.desktop));
    click(u"PushButton8"_s);
    auto *folders = harness.find<QTreeWidget>(u"ListView1"_s);
    QCOMPARE(folders->topLevelItemCount(), 1);
    click(u"PushButton3"_s);
    // Titles 0 and 1 come from the two folder pickers, which shows that each of the two buttons
    // reached its own handler.
    QCOMPARE(harness.prompts.titles.value(0), u"Select Folder"_s);
    click(u"PushButton4"_s);
    QCOMPARE(harness.prompts.titles.value(1), u"Please select folder:"_s);
    click(u"PushButton7"_s);
    QCOMPARE(folders->topLevelItemCount(), 0);

    // Choosing the daily mode enables the time picker and disables the day list; choosing weekly
    // afterwards enables the day list.
    click(u"Option4"_s);
    QCOMPARE(harness.stored("Option4"), u"True"_s);
    QVERIFY(harness.find<QTimeEdit>(u"dtpWeekly"_s)->isEnabled());
    QVERIFY(!harness.find<QComboBox>(u"cboWeekly"_s)->isEnabled());
    click(u"Option5"_s);
    QCOMPARE(harness.stored("Option5"), u"True"_s);
    QVERIFY(harness.find<QComboBox>(u"cboWeekly"_s)->isEnabled());
    // Index 3 counts from Sunday at 0, so the stored value is "Wednesday".
    harness.find<QComboBox>(u"cboWeekly"_s)->setCurrentIndex(3);
    QCOMPARE(harness.stored("Weekly"), u"Wednesday"_s);
    harness.find<QTimeEdit>(u"dtpWeekly"_s)->setTime(QTime(9, 30, 15));
    // timeOfDay is counted in seconds since midnight: 9 × 3600 + 30 × 60 + 15 = 34215.
    QCOMPARE(harness.application->schedule().timeOfDay(), 9 * 3600 + 30 * 60 + 15);
    click(u"Option3"_s);
    QCOMPARE(harness.stored("Option3"), u"True"_s);

    auto *minutes = harness.find<QLineEdit>(u"Text2"_s);
    minutes->setFocus();
    QTest::keyClicks(minutes, u"7"_s);
    // The stored value is compared with whatever the box now holds, because the box may already
    // have held text before the 7 was typed.
    QCOMPARE(harness.stored("Text2"), minutes->text());

    click(u"Check4"_s);
    // Ticking Check4 makes exactly one "add" call on the autostart stand and also makes Check8
    // visible.
    QCOMPARE(harness.autostart.calls, QStringList {u"add"_s});
    QVERIFY(harness.find<QCheckBox>(u"Check8"_s)->isVisibleTo(harness.window.get()));
    click(u"Check8"_s);
    QCOMPARE(harness.stored("Minimized"), u"On"_s);
    // on its caption: the box spans the history view's width, and Qt's check boxes take clicks on their caption
    auto *keep = harness.find<QCheckBox>(u"chkKeepSnapshots"_s);
    // The point is 10 pixels from the left edge and at half the box's height.
    QTest::mouseClick(keep, Qt::LeftButton, {}, QPoint(10, keep->height() / 2));
    QCOMPARE(harness.stored("KeepSnapshots"), u"On"_s);
    // Beyond the stored setting, the application's own kept-snapshots state has to change too.
    QVERIFY(harness.application->keptSnapshots().on());

    click(u"PushButton5"_s);
    auto *timer = harness.window->findChild<QTimer *>(u"Timer1"_s);
    QVERIFY(timer->isActive());
    // The tick runs every 1000 ms.
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(harness.find<QPushButton>(u"PushButton5"_s)->text(), u"Turn Off Automatic Monitoring"_s);
    // The first tick rewrites Frame4's title; the test waits up to 3000 ms for it, which allows
    // for a few ticks.
    QTRY_VERIFY_WITH_TIMEOUT(harness.find<QGroupBox>(u"Frame4"_s)->title() != u"Off."_s, 3000);
    QVERIFY2(harness.find<QGroupBox>(u"Frame4"_s)->title().startsWith(u"On. Next inspection will occur in: "_s),
             qPrintable(harness.find<QGroupBox>(u"Frame4"_s)->title()));
    QVERIFY(harness.prompts.errors.isEmpty());
}

// Text2 is left holding non-numeric text, and then the focus leaves in three different ways; only
// the move to another control in the window is allowed to complain.
void WindowTest::theNumericCheckRunsOnlyWhenTheFocusMovesWithinTheWindow()
{
    testing::Harness harness;
    harness.start();
    harness.application->showWindow();
    // qWaitForWindowActive is needed here because focus changes only take effect inside the active
    // window.
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    auto *minutes = harness.find<QLineEdit>(u"Text2"_s);
    minutes->setFocus();
    QCoreApplication::processEvents(); // entering the box selects its text: typing replaces it
    QTest::keyClicks(minutes, u"abc"_s);

    // Another program taking the activation, or the box's own context menu, must not trap the user.
    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        // The FocusOut event is sent straight to the box, with the reason a deactivation or a
        // popup would give, so no other window or menu has to open.
        QFocusEvent away(QEvent::FocusOut, reason);
        QApplication::sendEvent(minutes, &away);
    }
    QVERIFY(harness.prompts.messages.isEmpty());

    // A Tab-reason move to Text3 is a move within the window, so it raises the check exactly once.
    harness.find<QLineEdit>(u"Text3"_s)->setFocus(Qt::TabFocusReason);
    QCOMPARE(harness.prompts.messages, QStringList {u"Must be a numeric entry."_s});
    // QTRY_COMPARE is used because the focus may go back to Text2 only once queued events have
    // run.
    QTRY_COMPARE(QApplication::focusWidget(), minutes);
    QCOMPARE(minutes->text(), u"abc"_s);
    // The text is not cleared, and it is stored as typed: the check only warns the user and pulls
    // the focus back.
    QCOMPARE(harness.stored("Text2"), u"abc"_s);
}

void WindowTest::aBoxBeingEditedIsNotRewrittenByTheTick()
{
    testing::Harness harness;
    // Seconds set to 10 with monitoring on makes the countdown follow Text3, and start() reads
    // these settings.
    harness.prepareSettings("Text3=10\nStartStopState=On\n");
    harness.start();
    // With the timer stopped, ticks happen only through the direct Timer1_Timer calls, so the
    // countdown does not move between the test's steps.
    harness.window->timer1().stop(); // the test ticks
    harness.application->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    auto *seconds = harness.find<QLineEdit>(u"Text3"_s);
    seconds->setFocus(Qt::TabFocusReason);
    // Entering by Tab selects all of the box's text, so a single Backspace empties it.
    QTRY_COMPARE(seconds->selectedText(), u"10"_s);
    QTest::keyClick(seconds, Qt::Key_Backspace);
    // A tick while the box is empty and focused must leave it empty, or it would put back the
    // value the user just erased.
    harness.application->Timer1_Timer();
    QCOMPARE(seconds->text(), QString());
    QTest::keyClicks(seconds, u"30"_s);
    QCOMPARE(seconds->text(), u"30"_s);
    QCOMPARE(harness.stored("Text3"), u"30"_s);
    harness.application->Timer1_Timer();
    // The title now counts down from the 30 seconds just typed, not from the 10 in the settings.
    QCOMPARE(harness.find<QGroupBox>(u"Frame4"_s)->title(), u"On. Next inspection will occur in: 00:00:28"_s);
}

void WindowTest::enterPressesTheFocusedButton()
{
    testing::Harness harness;
    harness.start();
    harness.application->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    auto *help = harness.find<QPushButton>(u"PushButton11"_s);
    help->setFocus(Qt::TabFocusReason);
    // Both Return and keypad Enter press the focused button, which makes two help messages.
    QTest::keyClick(help, Qt::Key_Return);
    QTest::keyClick(help, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(harness.prompts.messages.size(), 2);
    QVERIFY(harness.prompts.messages.value(1).startsWith(u"Questions?"_s));
    // With Ctrl held, Return does not press the button, so the count stays at 2.
    QTest::keyClick(help, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(harness.prompts.messages.size(), 2);
}

void WindowTest::theListsShowTheFocusWhenTabReachesThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rows");
    // Each list is tried both empty and with rows, because with no rows there is no item to draw a
    // focus mark on.
    QTest::newRow("folders, empty") << u"ListView1"_s << false;
    QTest::newRow("folders") << u"ListView1"_s << true;
    QTest::newRow("history, empty") << u"ListView2"_s << false;
    QTest::newRow("history") << u"ListView2"_s << true;
}

void WindowTest::theListsShowTheFocusWhenTabReachesThem()
{
    QFETCH(QString, name);
    QFETCH(bool, rows);
    testing::Harness harness;
    harness.start();
    if (rows) {
        harness.window->appendFolderRows({"/a/", "/b/"});
        harness.window->appendHistory({"now", {{ChangeKind::Added, "/w/a"}, {ChangeKind::Added, "/w/b"}}});
    }
    harness.application->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    auto *list = harness.find<QAbstractItemView>(name);
    // Giving the focus to PushButton3 first means the list starts without the focus, so the
    // "without" picture really lacks it.
    harness.find<QWidget>(u"PushButton3"_s)->setFocus(Qt::TabFocusReason);
    // Pending focus and paint events are handled before grabbing, so the picture matches the
    // current focus.
    QCoreApplication::processEvents();
    const QImage without = list->grab().toImage();
    list->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QVERIFY(list->hasFocus());
    // The check only needs the two pictures to differ; it does not ask how the focus is drawn.
    QVERIFY2(list->grab().toImage() != without, "nothing shows that the list has the focus");
    // reaching it selects nothing: a Delete right after Tab removes no folder the user did not choose
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
}

// Notes the texts of the File column's cells as it draws them, with the room each has for its text.
class CellTexts final : public QProxyStyle
{
public:
    // Only item cells in column 2 are recorded, in drawing order; every element is still drawn
    // through the base style, so the view looks the same.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ItemViewItem) {
            const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
            if (item->index.column() == 2) {
                texts.append(item->text);
                // The room is the text rectangle the style gives the cell, which is narrower than
                // the cell itself.
                room.append(subElementRect(SE_ItemViewItemText, item, widget).width());
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // mutable is needed because drawControl is const, and the lists grow with every paint, so
    // value(0) is the first cell drawn.
    mutable QStringList texts;
    mutable QList<int> room;
};

void WindowTest::theHistoryViewKeepsTheFileNamesInSight()
{
    testing::Harness harness;
    harness.start();
    const QString deep = u"/srv/projects/alpha/beta/gamma/delta/epsilon/zeta/eta/theta/iota/kappa/watch/report.txt"_s;
    // A single history row whose path is far wider than the File column.
    harness.window->appendHistory({"now", {{ChangeKind::Added, deep.toStdString()}}});
    harness.application->showWindow();
    auto *history = harness.find<QTableView>(u"ListView2"_s);
    auto *style = new CellTexts;
    // setStyle does not take ownership, so parenting the style to the view deletes it together
    // with the view.
    style->setParent(history);
    history->setStyle(style);

    // the last column takes the free width, whatever the others take; in a window fitted to a small screen there is
    // none, and the view scrolls to it
    QHeaderView *header = history->horizontalHeader();
    const auto end = [&] { return header->sectionPosition(2) + header->sectionSize(2); };
    // When the window has its full design width, the File column must end exactly at the
    // viewport's edge, and it must still do so after column 0 shrinks by 40 px. When the window is
    // narrower, the view only has to be able to scroll the File cell into sight.
    if (harness.window->width() == Twips(app::kClientWidth)) {
        QTRY_COMPARE(end(), history->viewport()->width());
        header->resizeSection(0, header->sectionSize(0) - 40);
        QCOMPARE(end(), history->viewport()->width());
    } else {
        const QModelIndex file = history->model()->index(0, 2);
        history->scrollTo(file);
        // The cell's left edge must lie between 0 and the viewport's width once scrolled, so at
        // least part of it is visible.
        QTRY_VERIFY(history->visualRect(file).left() >= 0);
        QVERIFY(history->visualRect(file).left() < history->viewport()->width());
    }

    // grab() paints the view, and painting is what fills the style's lists.
    history->grab();
    const QString shown = style->texts.value(0);
    // The path is elided in the middle, with U+2026 in place of the gap, keeping both "/srv/" at
    // the start and "/watch/report.txt" at the end.
    QVERIFY2(shown.endsWith(u"/watch/report.txt"_s) && shown.startsWith(u"/srv/"_s) && shown.contains(u'\u2026'),
             qPrintable(shown));
    QVERIFY(QFontMetrics(history->font()).horizontalAdvance(shown) <= style->room.value(0));
    // The tooltip keeps the full path, so the elided part can still be read.
    QCOMPARE(history->model()->data(history->model()->index(0, 2), Qt::ToolTipRole).toString(), deep);
}

void WindowTest::tabLeavesTheHistoryTable()
{
    testing::Harness harness;
    harness.start();
    harness.window->appendHistory({"now", {{ChangeKind::Added, "/w/a"}, {ChangeKind::Added, "/w/b"}}});
    harness.application->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    auto *history = harness.find<QTableView>(u"ListView2"_s);
    history->setFocus();
    // With a current cell in column 0, Tab could move to the next cell within the table; the check
    // requires it to leave the table instead.
    history->setCurrentIndex(history->model()->index(0, 0));
    QTest::keyClick(history, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != history);
}

// The object names of the controls Tab moves the focus to, one after the other. Within the time picker Tab first
// goes from field to field, as Qt's time edits do, before it leaves.
QStringList tabRound(int controls)
{
    // Each entry is the control reached after one move; a null focus widget is recorded as an
    // empty name.
    QStringList names;
    for (int control = 0; control < controls; ++control) {
        QWidget *from = QApplication::focusWidget();
        // The Tab key is pressed until the focus changes, but at most five times; a control that
        // never gives the focus up ends the round with its own name.
        for (int field = 0; field < 5 && QApplication::focusWidget() == from; ++field)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names.append(QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName() : QString());
    }
    return names;
}

void WindowTest::tabGoesThroughEveryControlInDesignOrder()
{
    testing::Harness harness;
    harness.start();
    harness.application->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    // Starting from PushButton6, the last control, the next Tab wraps round to ListView1.
    harness.find<QWidget>(u"PushButton6"_s)->setFocus(Qt::TabFocusReason);

    // As started: the interval mode, so the picker and the day list are unavailable; Check8 hidden. Frames, labels
    // and the bar take no focus; the button below the window's edge is still reached.
    const QStringList started = {u"ListView1"_s,    u"PushButton3"_s, u"PushButton4"_s, u"PushButton7"_s,
                                 u"PushButton8"_s,  u"Check4"_s,      u"Option3"_s,     u"Text1"_s,
                                 u"Text2"_s,        u"Text3"_s,       u"ListView2"_s,   u"chkKeepSnapshots"_s,
                                 u"PushButton5"_s,  u"PushButton1"_s, u"PushButton2"_s, u"PushButton11"_s,
                                 u"PushButton12"_s, u"PushButton6"_s};
    // Eighteen controls are expected: Check8 is hidden, Option4 and Option5 are unchecked members
    // of the option group, and the picker and day list are disabled.
    QCOMPARE(tabRound(static_cast<int>(started.size())), started);

    // Check4 shows Check8; the weekly mode makes the picker and the day list available and is where Tab enters
    // the option group.
    QTest::mouseClick(harness.find<QCheckBox>(u"Check4"_s), Qt::LeftButton);
    QTest::mouseClick(harness.find<QRadioButton>(u"Option5"_s), Qt::LeftButton);
    // Focusing PushButton6 again restarts the round from the end, now with Check8 shown and the
    // weekly mode chosen.
    harness.find<QWidget>(u"PushButton6"_s)->setFocus(Qt::TabFocusReason);
    const QStringList weekly = {u"ListView1"_s, u"PushButton3"_s, u"PushButton4"_s, u"PushButton7"_s, u"PushButton8"_s,
                                u"Check4"_s,    u"Check8"_s,      u"Option5"_s,     u"Text1"_s,       u"Text2"_s,
                                u"Text3"_s,     u"dtpWeekly"_s,   u"cboWeekly"_s,   u"ListView2"_s};
    QCOMPARE(tabRound(static_cast<int>(weekly.size())), weekly);

    // with none of the option buttons checked (as a stored schedule can leave them) the group is still reached
    harness.window->setChecked(app::Control::Option5, false);
    // Starting from Check8 puts the option group next in the round.
    harness.find<QWidget>(u"Check8"_s)->setFocus(Qt::TabFocusReason);
    const QStringList reached = tabRound(2);
    // Any option button will do here, since which one receives the focus is not fixed while none
    // is checked.
    QVERIFY2(reached.value(0).startsWith(u"Option"_s), qPrintable(reached.join(u", "_s)));
    QCOMPARE(reached.value(1), u"Text1"_s);
}

void WindowTest::theArrowKeysMoveWithinTheOptionGroupAndSelectAndSaveEachButton()
{
    testing::Harness harness;
    harness.start();
    harness.application->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(harness.window.get()));
    auto *interval = harness.find<QRadioButton>(u"Option3"_s);
    auto *daily = harness.find<QRadioButton>(u"Option4"_s);
    auto *weekly = harness.find<QRadioButton>(u"Option5"_s);
    interval->setFocus(Qt::TabFocusReason);

    // Down moves the focus to the next button and checks it, and the change is stored at once as
    // "True" for the new button and "False" for the old one.
    QTest::keyClick(interval, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), daily);
    QVERIFY(daily->isChecked());
    QVERIFY(!interval->isChecked());
    QCOMPARE(harness.stored("Option4"), u"True"_s);
    QCOMPARE(harness.stored("Option3"), u"False"_s);
    QVERIFY(harness.find<QTimeEdit>(u"dtpWeekly"_s)->isEnabled());

    // Right moves the same way as Down.
    QTest::keyClick(daily, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), weekly);
    QVERIFY(weekly->isChecked());
    QCOMPARE(harness.stored("Option5"), u"True"_s);
    QCOMPARE(harness.stored("Option4"), u"False"_s);
    QVERIFY(harness.find<QComboBox>(u"cboWeekly"_s)->isEnabled());

    // Up goes back one button, checking it and storing it.
    QTest::keyClick(weekly, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), daily);
    QVERIFY(daily->isChecked());
    QCOMPARE(harness.stored("Option4"), u"True"_s);

    // Tab leaves the group in one step
    QCOMPARE(tabRound(1), QStringList {u"Text1"_s});
}

void WindowTest::folderRowsFollowTheCommands()
{
    testing::Harness harness;
    // Three folders, each followed by the separator "|234SSDEPERATATORZZ|", including after the
    // last one.
    harness.prepareSettings("Folders=/a/|234SSDEPERATATORZZ|/b/|234SSDEPERATATORZZ|/c/|234SSDEPERATATORZZ|\n");
    harness.start();
    auto *folders = harness.find<QTreeWidget>(u"ListView1"_s);
    QCOMPARE(folders->topLevelItemCount(), 3);
    QCOMPARE(folders->topLevelItem(2)->text(0), u"/c/"_s);

    folders->setCurrentItem(folders->topLevelItem(1));
    // Delete removes the current row, "/b/", so "/c/" moves from index 2 to index 1.
    QTest::keyClick(folders, Qt::Key_Delete);
    QCOMPARE(folders->topLevelItemCount(), 2);
    QCOMPARE(folders->topLevelItem(1)->text(0), u"/c/"_s);
    QCOMPARE(harness.application->folderList().rows(), (std::vector<std::string> {"/a/", "/c/"}));
    // stored at once, so that a restart does not bring the row back
    QCOMPARE(harness.stored("Folders"), u"/a/|234SSDEPERATATORZZ|/c/|234SSDEPERATATORZZ|"_s);

    folders->setCurrentItem(folders->topLevelItem(0));
    // The double-click lands at the centre of row 0's rectangle in viewport coordinates, which
    // removes "/a/".
    QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {},
                       folders->visualItemRect(folders->topLevelItem(0)).center());
    QCOMPARE(folders->topLevelItemCount(), 1);
    QCOMPARE(harness.stored("Folders"), u"/c/|234SSDEPERATATORZZ|"_s);

    QTest::mouseClick(harness.find<QPushButton>(u"PushButton7"_s), Qt::LeftButton);
    QCOMPARE(folders->topLevelItemCount(), 0);
    // Once the list is cleared, the stored value is the empty string, with no trailing separator.
    QCOMPARE(harness.stored("Folders"), QString());
}

// The folder list's menu opens the dialog from the keyboard; a line that cannot be understood is named and
// nothing is saved; the mended list, with the common patterns added, is saved and read back at the next start.
void WindowTest::theExclusionsDialogFromTheFolderListsMenu()
{
    testing::Harness harness;
    harness.start();
    harness.application->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(harness.window.get()));
    auto *folders = harness.find<QTreeWidget>(u"ListView1"_s);
    folders->setFocus();
    auto *menu = harness.find<QMenu>(u"FolderMenu"_s);
    // Shift+F10 opens the folder list's menu from the keyboard.
    QTest::keyClick(folders, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().value(0)->text(), u"&Exclusions..."_s);

    QString named;
    bool savedWhileOpen = true;
    // The poll has to be set up before Return triggers the action, because the dialog runs modally
    // and the keyClick below does not return until it closes.
    const auto opened = WhenExclusionsDialogOpens([&](ExclusionsDialog &dialog) {
        QCOMPARE(dialog.windowTitle(), u"Exclusions"_s);
        // not qWaitForWindowActive: a dialog counts as active while its owner still is
        QTRY_VERIFY(dialog.isActiveWindow());
        auto *patterns = dialog.findChild<QPlainTextEdit *>(u"Patterns"_s);
        auto *problems = dialog.findChild<QLabel *>(u"Problems"_s);
        QPushButton *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QVERIFY(patterns->hasFocus());
        QVERIFY(patterns->toPlainText().isEmpty());
        QTest::keyClicks(patterns, u"*.log"_s);
        QTest::keyClick(patterns, Qt::Key_Return);
        QTest::keyClicks(patterns, u"[oops"_s);
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(problems->isVisible());
        named = problems->text();
        // Results are copied out to locals and checked after the modal loop ends; a failed
        // QCOMPARE inside this lambda would only return from the lambda.
        savedWhileOpen = harness.stored("Exclude") != u"<absent>"_s;

        // Five Backspaces erase the five characters of "[oops", leaving "*.log" and an empty
        // second line for "build/".
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(patterns, Qt::Key_Backspace);
        QTest::keyClicks(patterns, u"build/"_s);
        // Tab leaves the text for "Insert Common Patterns", Space presses it
        QTest::keyClick(patterns, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.findChild<QPushButton *>(u"CommonPatterns"_s));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // This OK is accepted, so the dialog closes and the code that opened it saves the list.
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QTest::keyClick(menu, Qt::Key_Return);
    // The poll ran inside the dialog's modal loop, within keyClick, so by now the flag has already
    // been set.
    QVERIFY(*opened);
    QCOMPARE(named,
             u"These lines cannot be understood; nothing is saved until they are mended:\n"
             u"Line 2: a [ is never closed by a ]"_s);
    QVERIFY2(!savedWhileOpen, "nothing is saved while a line cannot be understood");
    const QString separator = u"|234SSDEPERATATORZZ|"_s;
    // The two typed lines come first, followed by nine entries added by "Insert Common Patterns",
    // eleven in all.
    const QStringList saved = {u"*.log"_s, u"build/"_s, u".git/"_s,     u"~$*"_s,         u".~lock.*#"_s, u"*.tmp"_s,
                               u"*.swp"_s, u"*~"_s,     u"Thumbs.db"_s, u"desktop.ini"_s, u".DS_Store"_s};
    // As with folders, each entry is followed by the separator, including the last.
    QCOMPARE(harness.stored("Exclude"), saved.join(separator) + separator);

    testing::Harness next;
    // The second harness starts from a copy of the first one's settings file, as a restart would.
    QVERIFY(QFile::copy(harness.settingsPath(), next.settingsPath()));
    next.start();
    QString shown;
    const auto reopened = WhenExclusionsDialogOpens([&](ExclusionsDialog &dialog) {
        shown = dialog.findChild<QPlainTextEdit *>(u"Patterns"_s)->toPlainText();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // editExclusions opens the dialog directly; the Escape inside the work closes it without
    // saving anything.
    next.application->editExclusions();
    QVERIFY(*reopened);
    // The dialog shows one pattern per line, in the same order as they were saved.
    QCOMPARE(shown, saved.join(u'\n'));
    QCOMPARE(next.stored("Exclude"), saved.join(separator) + separator);
}

} // namespace tarnwick

// WindowTest declares Q_OBJECT in this .cpp file, so the moc output for it is included right
// after.
TARNWICK_QTEST_MAIN(tarnwick::WindowTest)
#include "window_test.moc"
