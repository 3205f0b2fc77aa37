/*
 * Builds and runs the modal dialog in which the exclusion patterns are edited as plain text. The
 * constructor lays out a prompt, a fixed-width editor holding the given text, a problem label
 * hidden until needed, and a row with the common-patterns button beside OK and Cancel. accept
 * hands the editor's current text to the pattern check and keeps the dialog open, showing the
 * problems, for as long as the check returns any. EditExclusions runs the dialog on the stack and
 * gives back the text only on OK.
 */
#include "exclusions_dialog.h"

#include "utf8.h"

#include "app/exclusion_list.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

// m_check may be empty, and then OK closes the dialog without any check.
ExclusionsDialog::ExclusionsDialog(std::string_view text, app::PatternCheck check, QWidget *parent)
    : QDialog(parent)
    , m_check(std::move(check))
{
    setObjectName(u"ExclusionsDialog"_s);
    setWindowTitle(FromUtf8(app::kExclusionsTitle));

    auto *prompt = new QLabel(FromUtf8(app::kExclusionsPrompt), this);
    prompt->setWordWrap(true);

    m_patterns = new QPlainTextEdit(this);
    m_patterns->setObjectName(u"Patterns"_s);
    m_patterns->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_patterns->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab goes on to the buttons, as everywhere else; a pattern holds no tab worth typing
    m_patterns->setTabChangesFocus(true);
    m_patterns->setPlainText(FromUtf8(text));
    prompt->setBuddy(m_patterns);

    m_problems = new QLabel(this);
    m_problems->setObjectName(u"Problems"_s);
    m_problems->setWordWrap(true);
    // Plain text format, so that a problem text is shown as written and never read as markup;
    // selectable by mouse so that it can be copied.
    m_problems->setTextFormat(Qt::PlainText);
    m_problems->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette palette = m_problems->palette();
    palette.setColor(QPalette::WindowText, Qt::darkRed);
    m_problems->setPalette(palette);
    m_problems->hide();

    auto *common = new QPushButton(FromUtf8(app::kCommonPatternsCaption), this);
    common->setObjectName(u"CommonPatterns"_s);
    // Not auto-default: the button never becomes the default when it has the focus, so Enter still
    // goes to OK.
    common->setAutoDefault(false);
    connect(common, &QPushButton::clicked, this, &ExclusionsDialog::addCommonPatterns);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ExclusionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExclusionsDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(common);
    row->addStretch();
    row->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    // Stretch 1: the editor takes all the height the dialog gains when it is enlarged.
    layout->addWidget(m_patterns, 1);
    layout->addWidget(m_problems);
    layout->addLayout(row);
    resize(560, 420);
    m_patterns->setFocus();
}

std::string ExclusionsDialog::text() const
{
    return m_patterns->toPlainText().toStdString();
}

void ExclusionsDialog::accept()
{
    if (m_check) {
        // A returned text means the patterns are refused, and OK does nothing more than show it;
        // nullopt lets the dialog close as accepted.
        if (const std::optional<std::string> problems = m_check(text())) {
            m_problems->setText(FromUtf8(*problems));
            m_problems->show();
            m_patterns->setFocus();
            return;
        }
    }
    QDialog::accept();
}

void ExclusionsDialog::addCommonPatterns()
{
    // through a cursor, so that one undo takes them back
    QTextCursor cursor(m_patterns->document());
    cursor.select(QTextCursor::Document);
    // The whole document is replaced by what WithCommonPatterns makes of the current text.
    cursor.insertText(FromUtf8(app::WithCommonPatterns(text())));
    m_patterns->setFocus();
}

std::optional<std::string> EditExclusions(QWidget *parent, std::string_view text, const app::PatternCheck &check)
{
    ExclusionsDialog dialog(text, check, parent);
    // exec blocks until OK or Cancel; the text is read before the dialog on the stack is
    // destroyed.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

} // namespace tarnwick
