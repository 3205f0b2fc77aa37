#include "desktop_launcher.h"

#include "utf8.h"

#include "app/desktop_entry.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// A desktop entry that names an application.
struct Application {
    QString id;
    std::string text;

    std::optional<std::string> value(std::string_view key) const { return app::DesktopEntryValue(text, key); }
    bool is(std::string_view key) const { return value(key) == "true"; }
};

std::optional<Application> ReadEntry(const QString &id, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Application {id, file.read(256 * 1024).toStdString()};
}

// The entry of an application by its desktop file id, where the desktop looks for it.
std::optional<Application> FindEntry(const QString &id)
{
    if (id.isEmpty() || !id.endsWith(u".desktop"_s) || id.contains(u'/'))
        return std::nullopt;
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, u"applications/"_s + id);
    return path.isEmpty() ? std::nullopt : ReadEntry(id, path);
}

bool ProgramPresent(const std::string &program)
{
    const QString name = QString::fromStdString(program);
    if (name.contains(u'/'))
        return QFileInfo(name).isExecutable() && QFileInfo(name).isFile();
    return !QStandardPaths::findExecutable(name).isEmpty();
}

std::optional<std::vector<std::string>> ExecOf(const Application &entry)
{
    const std::optional<std::string> exec = entry.value("Exec");
    if (!exec)
        return std::nullopt;
    std::optional<std::vector<std::string>> arguments = app::ExecArguments(*exec);
    if (!arguments || arguments->empty())
        return std::nullopt;
    return arguments;
}

// An application that opens a window of its own and is there to be started.
bool Graphical(const Application &entry)
{
    if (entry.is("Terminal") || entry.is("Hidden") || entry.value("Type").value_or("Application") != "Application")
        return false;
    const std::optional<std::vector<std::string>> exec = ExecOf(entry);
    if (!exec || !ProgramPresent(app::WithoutFieldCodes(exec->front())))
        return false;
    const std::optional<std::string> tryExec = entry.value("TryExec");
    return !tryExec || tryExec->empty() || ProgramPresent(*tryExec);
}

bool OpensTextFiles(const Application &entry)
{
    const QStringList types = QString::fromStdString(entry.value("MimeType").value_or("")).split(u';');
    return types.contains(u"text/plain"_s);
}

// The first graphical application registered for text files, in the order the desktop's folders come in.
std::optional<Application> TextEditor()
{
    QSet<QString> seen;
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QDir applications(folder + u"/applications"_s);
        const QStringList names = applications.entryList({u"*.desktop"_s}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &name : names) {
            // an entry of an earlier folder hides one of the same name in a later one
            if (seen.contains(name))
                continue;
            seen.insert(name);
            const std::optional<Application> entry = ReadEntry(name, applications.filePath(name));
            if (entry && OpensTextFiles(*entry) && !entry->is("NoDisplay") && Graphical(*entry))
                return entry;
        }
    }
    return std::nullopt;
}

// The command line of an entry's Exec for one file: its field codes made the file (or dropped), the file added
// at the end where the entry has no place for it.
QStringList CommandFor(const std::vector<std::string> &exec, const QString &file)
{
    QStringList command;
    bool placed = false;
    for (const std::string &argument : exec) {
        if (argument == "%f" || argument == "%F") {
            command.append(file);
            placed = true;
        } else if (argument == "%u" || argument == "%U") {
            command.append(QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded()));
            placed = true;
        } else if (argument.size() == 2 && argument.front() == '%') {
            // %i, %c, %k and the deprecated codes: nothing a text file needs
        } else {
            command.append(QString::fromStdString(app::WithoutFieldCodes(argument)));
        }
    }
    if (!placed)
        command.append(file);
    return command;
}

bool StartEditor(const QString &file)
{
    const std::optional<Application> editor = TextEditor();
    if (!editor)
        return false;
    QStringList command = CommandFor(*ExecOf(*editor), file);
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command);
}

} // namespace

DesktopLauncher::DesktopLauncher(QString opener, QString query, QObject *parent)
    : QObject(parent)
    , m_opener(std::move(opener))
    , m_query(std::move(query))
{
}

void DesktopLauncher::openTextFile(const std::string &path, std::function<void(const std::string &)> failed)
{
    const QString file = QString::fromStdString(path);
    // The desktop's default first, when it is a program with a window of its own: what it is, the desktop says.
    auto *query = new QProcess(this);
    query->setProcessChannelMode(QProcess::SeparateChannels);
    connect(query, &QProcess::finished, this, [this, query, file, failed](int code, QProcess::ExitStatus status) {
        query->deleteLater();
        const QString id = QString::fromUtf8(query->readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
        const std::optional<Application> entry =
            status == QProcess::NormalExit && code == 0 ? FindEntry(id) : std::nullopt;
        openWith(file, entry && Graphical(*entry), failed);
    });
    connect(query, &QProcess::errorOccurred, this, [this, query, file, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        query->deleteLater();
        openWith(file, false, failed);
    });
    query->start(m_query, {u"query"_s, u"default"_s, u"text/plain"_s});
}

void DesktopLauncher::openWith(const QString &file, bool defaultIsGraphical, const Failed &failed)
{
    if (defaultIsGraphical)
        runOpener(file, true, failed);
    else if (!StartEditor(file))
        runOpener(file, false, failed); // it may still find a way (a terminal for a terminal editor)
}

void DesktopLauncher::runOpener(const QString &file, bool editorAfter, const Failed &failed)
{
    auto *opener = new QProcess(this);
    // Without a terminal of its own: a viewer that needs one gets a terminal window rather than the one the program
    // may have been started from.
    opener->setChildProcessModifier([] { ::setsid(); });
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    // what it says last on its standard error, without keeping all that a long-lived viewer may say there
    auto said = std::make_shared<QByteArray>();
    connect(opener, &QProcess::readyReadStandardError, this,
            [opener, said] { *said = (*said + opener->readAllStandardError()).right(4096); });
    const auto giveUp = [this, file, editorAfter, failed](const QString &why) {
        if (editorAfter && StartEditor(file))
            return;
        if (failed)
            failed(u"No program could show %1: %2. No graphical text editor is registered for text files either."_s
                       .arg(file, why)
                       .toStdString());
    };
    connect(opener, &QProcess::finished, this, [opener, said, giveUp](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status == QProcess::NormalExit && code == 0)
            return;
        *said += opener->readAllStandardError();
        const QString lastLine = QString::fromLocal8Bit(*said).trimmed().section(u'\n', -1).trimmed();
        QString why = status == QProcess::NormalExit ? u"%1 ended with status %2"_s.arg(opener->program()).arg(code)
                                                     : u"%1 ended abnormally"_s.arg(opener->program());
        if (!lastLine.isEmpty())
            why += u" (%1)"_s.arg(lastLine);
        giveUp(why);
    });
    connect(opener, &QProcess::errorOccurred, this, [opener, giveUp](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        giveUp(u"%1 could not be started (%2)"_s.arg(opener->program(), opener->errorString()));
    });
    opener->start(m_opener, {file});
}

void DesktopLauncher::openUrl(const std::string &address)
{
    const QUrl url(QString::fromStdString(address));
    if (!url.isValid() || url.isEmpty())
        throw std::runtime_error("Cannot open the web address \"" + address + "\": it is not valid.");
    if (QDesktopServices::openUrl(url))
        return;
    // A platform without the desktop's services (offscreen, a bare X session): the desktop's opener directly.
    QProcess opener;
    opener.setProgram(m_opener);
    opener.setArguments({url.toString(QUrl::FullyEncoded)});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    if (!opener.startDetached())
        throw std::runtime_error("Cannot open " + address + " in the web browser.");
}

} // namespace tarnwick
