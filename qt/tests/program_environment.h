#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// The environment the built program runs in under a test: offscreen, and with a desktop opener that opens nothing.
// Once in a hundred starts the program visits its maker's site; offscreen that goes through xdg-open, which must
// neither start a browser on a developer's desktop nor fail and leave a report waiting for a user.
inline QProcessEnvironment ProgramEnvironment()
{
    static QTemporaryDir bin;
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    if (!QFile::exists(opener)) {
        QFile file(opener);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\nexit 0\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                            QFileDevice::ExeOther);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PATH"),
                       bin.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    return environment;
}
