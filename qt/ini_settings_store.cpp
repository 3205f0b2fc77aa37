#include "ini_settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString kSection = u"Tarnwick"_s;

QString UserSettingsPath()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, u"Quelvane"_s).fileName();
}

// Why the settings file cannot be read, or nothing when it can (or does not exist yet).
QString ReadProblem(const QString &path, const QSettings &settings)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isDir())
        return u"it is a folder"_s;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    settings.allKeys(); // QSettings reads the file, and so knows its status, only when asked for something
    if (settings.status() == QSettings::FormatError)
        return u"it is not a settings file"_s;
    return {};
}

// A key of the file as QSettings reads it: %XX stands for the byte XX.
QString UnescapedKey(QByteArrayView key)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < key.size(); ++i) {
        bool ok = false;
        const int byte = i + 2 < key.size() && key[i] == '%' ? key.sliced(i + 1, 2).toInt(&ok, 16) : -1;
        if (ok) {
            bytes += static_cast<char>(byte);
            i += 2;
        } else {
            bytes += key[i];
        }
    }
    return QString::fromUtf8(bytes);
}

// A value of the file read as QSettings reads a text (escapes, quotes), except that a comma outside quotes is
// kept: a value written by hand without quotes, "/a, b/", is one text, not a list.
QString UnescapedValue(QByteArrayView raw)
{
    QByteArray out;
    bool quoted = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < raw.size()) {
            const char next = raw[++i];
            switch (next) {
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'v':
                out += '\v';
                break;
            default:
                out += next; // \\, \", \', \; and \, stand for themselves
                break;
            }
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

// The text of a key of the section as the file holds it, or nothing.
std::optional<std::string> HandWrittenText(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inSection = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QByteArrayView trimmed = QByteArrayView(line).trimmed();
        if (trimmed.startsWith('[')) {
            inSection = trimmed == "[Tarnwick]";
            continue;
        }
        const qsizetype equals = trimmed.indexOf('=');
        if (inSection && equals > 0 && UnescapedKey(trimmed.first(equals).trimmed()) == key)
            return UnescapedValue(trimmed.sliced(equals + 1).trimmed()).toStdString();
    }
    return std::nullopt;
}

std::string TextOf(const QVariant &value, const QString &path, const QString &key)
{
    // QSettings reads a value with a comma outside quotes as a list: the text as it was written is the setting.
    if (value.typeId() == QMetaType::QStringList) {
        if (std::optional<std::string> text = HandWrittenText(path, key))
            return *text;
        return value.toStringList().join(u", "_s).toStdString();
    }
    return value.toString().toStdString();
}

} // namespace

IniSettingsStore::IniSettingsStore()
    : IniSettingsStore(UserSettingsPath())
{
}

IniSettingsStore::IniSettingsStore(const QString &iniPath)
    : m_path(iniPath)
{
    QSettings settings(m_path, QSettings::IniFormat);
    if (const QString reason = ReadProblem(m_path, settings); !reason.isEmpty()) {
        m_problem = (u"Your settings could not be read from %1 (%2). Tarnwick starts with its defaults and leaves "
                     u"that file as it is; changes made now last until Tarnwick ends."_s)
                        .arg(m_path, reason)
                        .toStdString();
        m_memoryOnly = true;
        return;
    }
    settings.beginGroup(kSection);
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys)
        m_held.insert_or_assign(key.toStdString(), TextOf(settings.value(key), m_path, key));
}

IniSettingsStore::~IniSettingsStore() = default;

std::optional<std::string> IniSettingsStore::read(std::string_view key) const
{
    const auto it = m_held.find(key);
    return it == m_held.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void IniSettingsStore::write(std::string_view key, std::string_view text)
{
    m_held.insert_or_assign(std::string(key), std::string(text));
    if (m_memoryOnly)
        return;
    // The file as it is now: it may have been edited, replaced or deleted since the program read it.
    QSettings settings(m_path, QSettings::IniFormat);
    if (const QString reason = ReadProblem(m_path, settings); !reason.isEmpty()) {
        // As at start-up: never written over, told once, and this run's settings go on in memory.
        m_memoryOnly = true;
        throw std::runtime_error((u"Your settings can no longer be read from %1 (%2). Tarnwick leaves that file as "
                                  u"it is; changes made from now on last until Tarnwick ends."_s)
                                     .arg(m_path, reason)
                                     .toStdString());
    }
    settings.beginGroup(kSection);
    // QSettings writes the whole file back: a value written by hand that it read as a list would come back joined
    // its own way ("/a,b/" as "/a, b/"). It goes back as the text it is.
    const QStringList present = settings.childKeys();
    for (const QString &name : present) {
        if (name.toStdString() != key && settings.value(name).typeId() == QMetaType::QStringList)
            settings.setValue(name, QString::fromStdString(TextOf(settings.value(name), m_path, name)));
    }
    // Every setting the program holds goes back where it is missing (a deleted file, a key removed by hand); what
    // is there and was not changed now stays as the file has it.
    for (const auto &[heldKey, heldText] : m_held) {
        const QString name = QString::fromStdString(heldKey);
        if (heldKey == key || !settings.contains(name))
            settings.setValue(name, QString::fromStdString(heldText));
    }
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("The setting \"" + std::string(key) + "\" could not be saved in " +
                                 m_path.toStdString() + ".");
}

QString IniSettingsStore::fileName() const
{
    return m_path;
}

} // namespace tarnwick
