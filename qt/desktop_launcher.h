#pragma once

#include "app/toolkit.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tarnwick {

// The desktop's programs for the history log and the maker's site. The log opens in the desktop's default
// application for text files (through xdg-open). Where that default is no graphical program (a terminal editor such
// as vim, or none at all), or it ends with an error, the first graphical text editor registered for text files
// shows the log; only when there is none either is the failure told.
class DesktopLauncher final : public QObject, public app::Launcher
{
    Q_OBJECT
public:
    // opener: opens a file or a web address with the desktop's default (xdg-open); query: names that default
    // (xdg-mime).
    explicit DesktopLauncher(QString opener = QStringLiteral("xdg-open"), QString query = QStringLiteral("xdg-mime"),
                             QObject *parent = nullptr);

    void openTextFile(const std::string &path, std::function<void(const std::string &)> failed) override;
    void openUrl(const std::string &url) override;

private:
    using Failed = std::function<void(const std::string &)>;
    void openWith(const QString &file, bool defaultIsGraphical, const Failed &failed);
    void runOpener(const QString &file, bool editorAfter, const Failed &failed);

    QString m_opener;
    QString m_query;
};

} // namespace tarnwick
