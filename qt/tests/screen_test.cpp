// The main window on the screen it is shown on, whose size and scale the test's offscreen configuration sets (a
// desktop at 96, 120 and 192 dpi, a 1280 by 800 screen at 144 dpi): no caption is clipped, and a window larger than
// the screen's work area is fitted to it.

#include "harness.h"

#include "app/window_design.h"

#include "qtest_main.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

using namespace Qt::StringLiterals;

namespace tarnwick {

class ScreenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noCaptionIsClipped();
    void theWindowFitsTheWorkArea();
};

namespace {

// The room a control has for a caption, as its style lays the caption out: a label's width, a check box's or option
// button's width less its box and the gap, a push button's contents, a frame's width less the title's indent.
int CaptionRoom(QWidget *widget, const QString &caption)
{
    const QStyle *style = widget->style();
    if (qobject_cast<QCheckBox *>(widget) != nullptr || qobject_cast<QRadioButton *>(widget) != nullptr ||
        qobject_cast<QPushButton *>(widget) != nullptr) {
        QStyleOptionButton option;
        option.initFrom(widget);
        option.text = caption;
        const QStyle::SubElement contents = qobject_cast<QCheckBox *>(widget) != nullptr ? QStyle::SE_CheckBoxContents
            : qobject_cast<QRadioButton *>(widget) != nullptr ? QStyle::SE_RadioButtonContents
                                                              : QStyle::SE_PushButtonContents;
        return style->subElementRect(contents, &option, widget).width();
    }
    if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = caption;
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        // the title starts where the style puts it and may go on to the frame's far edge
        return frame->width() - label.left();
    }
    return widget->contentsRect().width();
}

} // namespace

void ScreenTest::noCaptionIsClipped()
{
    testing::Harness harness;
    harness.start();
    harness.application->showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(harness.window.get()));
    for (const app::ControlDesign &design : app::kControls) {
        std::vector<std::string_view> captions = {design.caption};
        if (design.control == app::Control::PushButton5)
            captions = {app::kTurnOnCaption, app::kTurnOffCaption};
        if (design.control == app::Control::Frame4)
            captions = {app::kOffStatus, "On. Next inspection will occur in: 6 days 23:59:59 [Wednesday]"};
        auto *widget = harness.find<QWidget>(QString::fromUtf8(app::ControlName(design.control)));
        for (const std::string_view text : captions) {
            const QString caption = QString::fromUtf8(text);
            if (caption.isEmpty())
                continue;
            const int needed = QFontMetrics(widget->font()).horizontalAdvance(caption);
            QVERIFY2(needed <= CaptionRoom(widget, caption),
                     qPrintable(u"\"%1\" of %2 needs %3, has %4"_s.arg(caption, widget->objectName())
                                    .arg(needed)
                                    .arg(CaptionRoom(widget, caption))));
        }
    }
}

void ScreenTest::theWindowFitsTheWorkArea()
{
    testing::Harness harness;
    harness.start();
    harness.application->showWindow();
    MainWindow &window = *harness.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    QVERIFY2(area.contains(window.frameGeometry()),
             qPrintable(u"%1 x %2 in %3 x %4"_s.arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(area.width())
                            .arg(area.height())));
    for (const app::ControlDesign &design : app::kControls) {
        if (design.control == app::Control::PushButton6 || design.container != app::Control::Form1)
            continue; // the manual run lies below the client area, as designed
        const auto *widget = harness.find<QWidget>(QString::fromUtf8(app::ControlName(design.control)));
        QVERIFY2(window.rect().contains(widget->geometry()), qPrintable(widget->objectName()));
    }
    // where the design is wider than the room, the history view narrows and its buttons go one a row
    const bool designFits = area.width() >= window.frameGeometry().width() - window.width() + 1064;
    const auto *view = harness.find<QWidget>(u"PushButton1"_s);
    const auto *copy = harness.find<QWidget>(u"PushButton2"_s);
    QCOMPARE(copy->y() > view->y(), !designFits);
    QCOMPARE(window.width() == 1064, designFits);
}

} // namespace tarnwick

TARNWICK_QTEST_MAIN(tarnwick::ScreenTest)
#include "screen_test.moc"
