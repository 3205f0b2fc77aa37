#pragma once

#include "app/toolkit.h"

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QPlainTextEdit;

namespace tarnwick {

// The exclusion patterns' dialog: one pattern a line, the common patterns added by a button, OK and Cancel. OK
// asks the check, and what is wrong stays shown in the dialog until it is mended or the dialog cancelled.
// Objects: "Patterns" (the text), "Problems", "CommonPatterns", and the button box's OK and Cancel.
class ExclusionsDialog final : public QDialog
{
    Q_OBJECT
public:
    ExclusionsDialog(std::string_view text, app::PatternCheck check, QWidget *parent = nullptr);

    std::string text() const;

public Q_SLOTS:
    void accept() override;

private:
    void addCommonPatterns();

    app::PatternCheck m_check;
    QPlainTextEdit *m_patterns = nullptr;
    QLabel *m_problems = nullptr;
};

// Runs the dialog modally over the parent; the text accepted, or nothing when cancelled.
std::optional<std::string> EditExclusions(QWidget *parent, std::string_view text, const app::PatternCheck &check);

} // namespace tarnwick
