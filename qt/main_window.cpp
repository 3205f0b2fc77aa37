/*
 * Builds the main window from the application's control design table and routes the window's
 * events to app::Application. The constructor makes one widget for each design entry, inside the
 * widget of its container, then names it, places it, and chains the tab order through the tab
 * stops in table order. connectTo then ties each kind of control to the matching application
 * handler, and the event filter adds Enter on push buttons, the folder list's Delete, menu key and
 * double click, and the interval boxes' focus changes. The setters that the application calls
 * block the widgets' signals, so that its own changes are not reported back to it. fitToScreen
 * lays the controls out again from the fitted layout each time the window is shown or moves to
 * another screen. Before connectTo, the filter handles nothing but Enter on buttons.
 */
#include "main_window.h"

#include "design_fonts.h"
#include "history_model.h"
#include "layout.h"
#include "list_views.h"
#include "utf8.h"

#include "app/application.h"
#include "app/window_design.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using app::Control;
using app::ControlKind;

// The design's background. Check boxes and option buttons draw theirs from the button colour, so they get both.
void paintBackground(QWidget *widget, const QColor &colour, bool button)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    if (button)
        palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
    // Without auto-fill the widget leaves its area unpainted and shows its parent's background,
    // not the Window colour.
    widget->setAutoFillBackground(true);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Tarnwick"_s);
    setFixedSize(ClientSize());
    setFont(DesignFont(app::FontRole::Window));
    m_history = new HistoryModel(this);

    QWidget *previousStop = nullptr;
    for (const app::ControlDesign &design : app::kControls) {
        // A container must come before its controls in kControls, since control() reads the
        // container's entry from m_controls.
        QWidget *container = design.container == Control::Form1 ? this : control(design.container);
        QWidget *widget = makeControl(design, container);
        widget->setObjectName(FromUtf8(app::ControlName(design.control)));
        widget->setGeometry(GeometryOf(design.rect));
        if (!design.visible)
            widget->setVisible(false);
        // m_controls is indexed by the Control value, which control() relies on.
        m_controls[static_cast<std::size_t>(design.control)] = widget;
        if (design.tabStop) {
            // Tab order follows the table's order over tab stops only: stops A, B and C, with
            // other controls between them, give A, then B, then C.
            if (previousStop != nullptr)
                setTabOrder(previousStop, widget);
            previousStop = widget;
        }
    }
    control(app::kTooltipControl)->setToolTip(FromUtf8(app::kFolderTooltip));

    m_folderMenu = new QMenu(this);
    m_folderMenu->setObjectName(u"FolderMenu"_s);
    // The menu's only action; connectTo reaches it as actions().front().
    m_folderMenu->addAction(FromUtf8(app::kExclusionsCommand))->setObjectName(u"Exclusions"_s);
    auto *folders = controlAs<QTreeWidget>(Control::ListView1);
    // A right click then emits customContextMenuRequested with a viewport position, which
    // showFolderMenu maps to the screen.
    folders->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(folders, &QWidget::customContextMenuRequested, this, &MainWindow::showFolderMenu);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    // Only the one-second interval is set here; nothing starts the timer in this file.
    m_timer1->setInterval(1000);

    // White until applySkinColours paints the system's button face instead.
    paintBackgrounds(Qt::white);
}

QWidget *MainWindow::makeControl(const app::ControlDesign &design, QWidget *container)
{
    const QString caption = FromUtf8(design.caption);
    QWidget *widget = nullptr;
    switch (design.kind) {
    case ControlKind::Frame:
        widget = new QGroupBox(caption, container);
        break;
    case ControlKind::ProgressBar: {
        auto *bar = new QProgressBar(container);
        bar->setTextVisible(false);
        // 0 to 100 until setProgress gives another range.
        bar->setRange(0, 100);
        bar->setValue(0);
        widget = bar;
        break;
    }
    case ControlKind::ListView: {
        auto *list = new FolderListView(container);
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setColumnCount(1);
        // the column keeps its width; the user drags its edge to read long paths
        list->header()->setStretchLastSection(false);
        widget = list;
        break;
    }
    case ControlKind::HistoryView: {
        auto *view = new HistoryView(container);
        view->setFont(DesignFont(design.font)); // before the row height is taken from it
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setWordWrap(false);
        view->setShowGrid(false);
        view->verticalHeader()->setVisible(false);
        // fixed row heights keep the view quick with a million rows
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // The row height is the font's height plus 4 pixels, for every row alike.
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
        view->horizontalHeader()->setHighlightSections(false);
        // Tab moves on to the controls below, as everywhere else in the window, instead of from cell to cell.
        view->setTabKeyNavigation(false);
        view->setModel(m_history);
        widget = view;
        break;
    }
    case ControlKind::PushButton: {
        auto *button = new QPushButton(caption, container);
        // With auto-default off no focused button becomes the default, so Enter reaches the event
        // filter instead.
        button->setAutoDefault(false);
        // Enter presses the focused button, as Space does (and as Enter does on Windows)
        button->installEventFilter(this);
        widget = button;
        break;
    }
    case ControlKind::CheckBox:
        widget = new QCheckBox(caption, container);
        break;
    case ControlKind::OptionButton:
        // the option buttons of one container are one exclusive group, as the design's groups are
        widget = new QRadioButton(caption, container);
        break;
    case ControlKind::TextBox:
        widget = new QLineEdit(container);
        break;
    case ControlKind::Label:
        widget = new QLabel(caption, container);
        break;
    case ControlKind::TimePicker: {
        auto *picker = new QTimeEdit(container);
        QString format = QLocale::system().timeFormat(QLocale::LongFormat);
        // Every 't' in the format goes: "h:mm:ss AP t" becomes "h:mm:ss AP " and then, trimmed,
        // "h:mm:ss AP".
        format.remove(u't'); // the user's long time format, without the time zone
        picker->setDisplayFormat(format.trimmed());
        widget = picker;
        break;
    }
    case ControlKind::DropDownList: {
        auto *list = new QComboBox(container);
        // The items follow the design's order; Qt makes the first added the current one.
        for (const std::string_view item : design.items)
            list->addItem(FromUtf8(item));
        widget = list;
        break;
    }
    }
    // Every control gets its design font after the kind's own setup, so the history view gets it a
    // second time.
    widget->setFont(DesignFont(design.font));
    return widget;
}

void MainWindow::paintBackgrounds(const QColor &colour)
{
    // The window, frames, check boxes and option buttons are painted; labels only when
    // applySkinColours paints them.
    paintBackground(this, colour, false);
    for (const app::ControlDesign &design : app::kControls) {
        switch (design.kind) {
        case ControlKind::Frame:
            paintBackground(control(design.control), colour, false);
            break;
        case ControlKind::CheckBox:
        case ControlKind::OptionButton:
            paintBackground(control(design.control), colour, true);
            break;
        default:
            break;
        }
    }
}

MainWindow::~MainWindow()
{
    // An hourglass set through setPointer is undone here, so the override cursor does not outlast
    // the window.
    if (m_hourglass)
        QApplication::restoreOverrideCursor();
}

QWidget *MainWindow::control(Control which) const
{
    // Form1 stands for the window itself; every other control comes from the table built in the
    // constructor.
    return which == Control::Form1 ? const_cast<MainWindow *>(this) : m_controls[static_cast<std::size_t>(which)];
}

int MainWindow::boxIndex(const QObject *object) const
{
    // The position in kIntervalBoxes is the box number the application is given, and -1 marks any
    // other object.
    for (std::size_t box = 0; box < app::kIntervalBoxes.size(); ++box)
        if (control(app::kIntervalBoxes[box]) == object)
            return static_cast<int>(box);
    return -1;
}

void MainWindow::connectTo(app::Application &application)
{
    m_application = &application;
    // The lambdas hold this pointer, so the application must stay alive while the window can emit
    // these signals.
    app::Application *a = &application;
    for (const app::ControlDesign &design : app::kControls) {
        const Control which = design.control;
        QWidget *widget = control(which);
        switch (design.kind) {
        case ControlKind::PushButton:
        case ControlKind::OptionButton:
            // Qt emits clicked for the user's clicks and for click(), not for setChecked, so
            // setChecked does not reach these handlers.
            connect(static_cast<QAbstractButton *>(widget), &QAbstractButton::clicked, this,
                    [a, which] { a->Click(which); });
            break;
        case ControlKind::CheckBox:
            connect(static_cast<QAbstractButton *>(widget), &QAbstractButton::clicked, this,
                    [a, which](bool checked) { a->CheckClick(which, checked); });
            break;
        case ControlKind::TextBox: {
            const int box = boxIndex(widget);
            // textEdited comes only from the user's typing, not from setText, so the application's
            // own texts do not come back as changes.
            connect(static_cast<QLineEdit *>(widget), &QLineEdit::textEdited, this,
                    [a, box](const QString &value) { a->Text_Change(box, value.toStdString()); });
            // The filter reports the box's focus changes to the application.
            widget->installEventFilter(this);
            break;
        }
        case ControlKind::TimePicker:
            connect(static_cast<QTimeEdit *>(widget), &QTimeEdit::timeChanged, this,
                    [a](QTime time) { a->dtpWeekly_Change(time.msecsSinceStartOfDay() / 1000); });
            break;
        case ControlKind::DropDownList:
            // currentTextChanged fires for setCurrentIndex as well, which is why setText blocks
            // the list's signals.
            connect(static_cast<QComboBox *>(widget), &QComboBox::currentTextChanged, this,
                    [a](const QString &value) { a->cboWeekly_Change(value.toStdString()); });
            break;
        case ControlKind::ListView:
            widget->installEventFilter(this);
            // Double clicks arrive at the viewport and key presses at the tree widget itself, so
            // both are watched.
            static_cast<QTreeWidget *>(widget)->viewport()->installEventFilter(this);
            break;
        default:
            break;
        }
    }
    connect(m_timer1, &QTimer::timeout, this, [a] { a->Timer1_Timer(); });
    connect(m_folderMenu->actions().front(), &QAction::triggered, this, [a] { a->editExclusions(); });
}

void MainWindow::showFolderMenu(const QPoint &at)
{
    // the menu key may come as a key and as a context menu request: one menu
    if (m_folderMenu->isVisible())
        return;
    auto *folders = controlAs<QTreeWidget>(Control::ListView1);
    m_folderMenu->popup(folders->viewport()->mapToGlobal(at));
    // The first action is made active, so that Enter picks it at once.
    m_folderMenu->setActiveAction(m_folderMenu->actions().front());
}

std::optional<std::size_t> MainWindow::selectedFolderRow() const
{
    const auto *folders = controlAs<QTreeWidget>(Control::ListView1);
    const QList<QTreeWidgetItem *> selected = folders->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // The list allows one selection at most; its top-level index is the row the application
    // counts.
    return static_cast<std::size_t>(folders->indexOfTopLevelItem(selected.front()));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Runs for every push button from the constructor on, before the application is connected.
    if (auto *button = qobject_cast<QPushButton *>(watched); button != nullptr && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad modifier is ignored so that keypad Enter counts too; any other modifier lets
        // the key through to the button.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // a key held down presses the button once
            if (!key->isAutoRepeat())
                button->click();
            // An auto-repeated Enter is swallowed as well, so the button never sees it.
            return true;
        }
    }
    if (m_application == nullptr)
        return QWidget::eventFilter(watched, event);
    auto *folders = controlAs<QTreeWidget>(Control::ListView1);
    if (watched == folders && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete) {
            // The selected row, or nullopt when none is selected, goes with the Delete key.
            m_application->ListView1_KeyDown(app::kDeleteKey, selectedFolderRow());
            return true;
        }
        // the menu key, and Shift+F10 as elsewhere: at the current row, or at the top of an empty list
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            // With no current item the rectangle is invalid, and the menu opens at the viewport's
            // top left.
            const QRect row = folders->visualItemRect(folders->currentItem());
            showFolderMenu(row.isValid() ? row.bottomLeft() : QPoint(0, 0));
            return true;
        }
    }
    if (watched == folders->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        m_application->ListView1_DblClick(selectedFolderRow());
        // Swallowed, so the tree's own double-click handling does not run as well.
        return true;
    }
    if (const int box = boxIndex(watched); box >= 0) {
        if (event->type() == QEvent::FocusIn) {
            // The focus event still goes on to the box.
            m_application->Text_GotFocus(box);
        } else if (event->type() == QEvent::FocusOut) {
            // Only a move to another control of this window checks the entry: not the window losing the
            // activation (another program, minimising) nor a popup such as the box's own context menu.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            const QWidget *next = QApplication::focusWidget();
            // A hidden window, such as one sent to the tray, checks nothing; focus passing to no
            // widget or to another window does not either.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next != nullptr &&
                next != watched && next->window() == this && isVisible())
                m_application->Text_LostFocus(box);
        }
    }
    // Events not handled above go to the base class and on to the watched widget.
    return QWidget::eventFilter(watched, event);
}

void MainWindow::setText(Control which, std::string_view value)
{
    QWidget *widget = control(which);
    // The blocker silences the widget's signals until the function returns, so the handlers from
    // connectTo are not called for this change.
    const QSignalBlocker blocker(widget);
    if (which == Control::Form1)
        setWindowTitle(FromUtf8(value));
    else if (auto *frame = qobject_cast<QGroupBox *>(widget))
        frame->setTitle(FromUtf8(value));
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(FromUtf8(value));
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(FromUtf8(value));
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(FromUtf8(value));
    else if (auto *list = qobject_cast<QComboBox *>(widget))
        list->setCurrentIndex(list->findText(FromUtf8(value), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void MainWindow::setChecked(Control which, bool checked)
{
    auto *button = qobject_cast<QAbstractButton *>(control(which));
    // Anything not a button, or a button already in the wanted state, is left as it is.
    if (button == nullptr || button->isChecked() == checked)
        return;
    const QSignalBlocker blocker(button);
    // an option button of a group can only be cleared with the group's rule off
    const bool exclusive = button->autoExclusive();
    // With the group's rule on, Qt refuses to clear the checked option button of a group, so the
    // rule is lifted for the change and put back.
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

void MainWindow::setEnabled(Control which, bool enabled)
{
    control(which)->setEnabled(enabled);
}

void MainWindow::setVisible(Control which, bool visible)
{
    control(which)->setVisible(visible);
}

void MainWindow::setTimeOfDay(int secondOfDay)
{
    const QSignalBlocker blocker(control(Control::dtpWeekly));
    // Seconds to milliseconds: 27000 shows as 07:30:00.
    controlAs<QTimeEdit>(Control::dtpWeekly)->setTime(QTime::fromMSecsSinceStartOfDay(secondOfDay * 1000));
}

void MainWindow::setProgress(int maximum, int value)
{
    auto *bar = controlAs<QProgressBar>(Control::ProgressBar2);
    // A maximum of 0 makes the range 0 to 0, which Qt shows as a busy bar.
    bar->setRange(0, maximum);
    bar->setValue(value);
}

void MainWindow::selectAllText(Control box)
{
    // after the click that gave the focus has placed the cursor
    if (auto *edit = qobject_cast<QLineEdit *>(control(box)))
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
}

void MainWindow::setFocus(Control which)
{
    // once the message box that asked for it has given the focus back
    QTimer::singleShot(0, control(which), [widget = control(which)] { widget->setFocus(Qt::OtherFocusReason); });
}

void MainWindow::setColumns(Control listView, const std::vector<app::Column> &columns)
{
    QStringList headers;
    for (const app::Column &column : columns)
        headers.append(FromUtf8(column.header));
    if (listView == Control::ListView1) {
        auto *folders = controlAs<QTreeWidget>(Control::ListView1);
        folders->setHeaderLabels(headers);
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            folders->setColumnWidth(i, Twips(columns[static_cast<std::size_t>(i)].twips));
    } else if (listView == Control::ListView2) {
        // The history's headers live in the model, its column widths in the view's header
        // sections.
        m_history->setHeaders(headers);
        auto *history = controlAs<QTableView>(Control::ListView2);
        for (int i = 0; i < static_cast<int>(columns.size()); ++i)
            history->horizontalHeader()->resizeSection(i, Twips(columns[static_cast<std::size_t>(i)].twips));
    }
}

void MainWindow::appendFolderRows(const std::vector<std::string> &rows)
{
    QList<QTreeWidgetItem *> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const std::string &row : rows)
        items.append(new QTreeWidgetItem(QStringList {QString::fromStdString(row)}));
    controlAs<QTreeWidget>(Control::ListView1)->addTopLevelItems(items);
}

void MainWindow::removeFolderRow(std::size_t row)
{
    // takeTopLevelItem hands the item over and delete frees it; a row out of range gives nullptr
    // and nothing is deleted.
    delete controlAs<QTreeWidget>(Control::ListView1)->takeTopLevelItem(static_cast<int>(row));
}

void MainWindow::clearFolderRows()
{
    controlAs<QTreeWidget>(Control::ListView1)->clear();
}

void MainWindow::appendHistory(app::HistoryBatch batch)
{
    m_history->appendBatch(std::move(batch));
}

void MainWindow::clearHistory()
{
    m_history->clear();
}

void MainWindow::setPointer(app::Pointer pointer)
{
    const bool hourglass = pointer == app::Pointer::Hourglass;
    // m_hourglass keeps the override cursor set at most once, so each restore matches one set.
    if (hourglass == m_hourglass)
        return;
    m_hourglass = hourglass;
    if (hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MainWindow::setButtonPointer(const std::string &cursorFile)
{
    QCursor cursor(Qt::PointingHandCursor);
    if (!cursorFile.empty()) {
        const QPixmap picture(QString::fromStdString(cursorFile));
        // A file that cannot be read as a picture leaves the pointing hand; a picture cursor's hot
        // spot is its centre.
        if (!picture.isNull())
            cursor = QCursor(picture);
    }
    for (const app::ControlDesign &design : app::kControls)
        if (design.kind == ControlKind::PushButton)
            control(design.control)->setCursor(cursor);
}

void MainWindow::applySkinColours()
{
    // the system's button face, as the desktop's style has it
    const QColor face = QApplication::palette().color(QPalette::Button);
    // Unlike the constructor's white, the face colour reaches the labels as well.
    paintBackgrounds(face);
    for (const app::ControlDesign &design : app::kControls)
        if (design.kind == ControlKind::Label)
            paintBackground(control(design.control), face, false);
}

void MainWindow::centre()
{
    // The fit comes first, so that the centring uses the window's final size.
    fitToScreen();
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        // The frame geometry includes the window manager's decoration, so the whole window is
        // centred in the work area.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::showNormal()
{
    QWidget::showNormal();
}

void MainWindow::showMinimized()
{
    QWidget::showMinimized();
}

void MainWindow::hideWindow()
{
    // After the state change has been handled. The minimised state stays until the window comes back: clearing
    // it now would map the window again on X11.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked when the queued call runs: the window stays shown if the application no
            // longer keeps it in the tray.
            if (m_application != nullptr && m_application->hiddenInTray())
                hide();
        },
        Qt::QueuedConnection);
}

void MainWindow::bringToFront()
{
    // showNormal also brings the window back from the minimised state before it is raised and
    // activated.
    QWidget::showNormal();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The application is told first; the close itself always goes ahead.
    if (m_application != nullptr)
        m_application->Form_QueryUnload();
    event->accept();
    // With quit on last window closed turned off in main, this signal is what ends the event loop.
    Q_EMIT closed();
}

void MainWindow::fitToScreen()
{
    const QScreen *screen = this->screen();
    if (screen == nullptr)
        return;
    // what the window manager's frame takes of the work area, once it is known
    const QRect area = screen->availableGeometry();
    // The frame's size is the frame geometry less the client size; before the window manager
    // reports a frame this is 0, and it never goes below 0.
    const QSize frame = (frameGeometry().size() - size()).expandedTo({0, 0});
    // The room for the client area is the work area less the frame.
    const app::WindowLayout layout = LayoutFor(area.size() - frame);
    for (const app::ControlDesign &design : app::kControls)
        control(design.control)->setGeometry(GeometryOf(layout.rect(design.control)));
    // The fixed size follows the layout's client size, which is the design's own where it fits.
    setFixedSize(Twips(layout.clientWidth()), Twips(layout.clientHeight()));
    // and within the work area, where it fits
    const QRect placed = frameGeometry();
    // Each edge is clamped into the work area, the left and top edges winning when the window is
    // larger: a work area 1920 wide from 0 with an 800-wide window at 1500 gives min(1500, 1120) =
    // 1120.
    const int left = std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width()));
    const int top = std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height()));
    if (left != placed.left() || top != placed.top())
        move(left, top);
}

void MainWindow::showEvent(QShowEvent *event)
{
    fitToScreen();
    // The window handle exists only once the window is shown; the flag keeps the connection to
    // one.
    if (!m_watchingScreen && windowHandle() != nullptr) {
        // on another screen the window fits that one
        m_watchingScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::fitToScreen);
    }
    QWidget::showEvent(event);
    // Told after the base class has handled the show.
    if (m_application != nullptr)
        m_application->windowShown();
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Reported for any state change that leaves the window minimised, not only for entering that
    // state.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && m_application != nullptr)
        m_application->Form_Resize();
}

} // namespace tarnwick
