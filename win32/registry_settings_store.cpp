/*
 * Keeps the program's settings as text values of one registry key, copied into memory at
 * construction and written back on change. The constructor first checks that the key and each
 * defined setting's value can be read as text; on failure it records a problem message, loads
 * nothing, and every later write changes only the in-memory copy. Otherwise each defined setting
 * found is held, and each write stores the changed value plus any held value now missing from the
 * registry.
 */
#include "registry_settings_store.h"

#include "text.h"

#include "app/settings.h"

#include <stdexcept>

namespace tarnwick::win32 {

namespace {

// Closes its handle on leaving scope, so every return or throw in checkReadable and write releases
// the key; copying is deleted so the handle is closed only once.
class Key
{
public:
    Key() = default;
    ~Key()
    {
        if (handle != nullptr)
            ::RegCloseKey(handle);
    }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;
    HKEY handle = nullptr;
};

} // namespace

RegistrySettingsStore::RegistrySettingsStore(HKEY root, std::wstring subkey)
    : m_root(root)
    , m_subkey(std::move(subkey))
{
    checkReadable();
    // With a problem nothing is loaded, so read finds no value and the run starts from the
    // defaults.
    if (m_problem)
        return;
    for (const app::SettingDefinition &definition : app::SettingDefinitions()) {
        if (const std::optional<std::wstring> value =
                RegistryText(m_root, m_subkey.c_str(), Wide(definition.name).c_str()))
            m_held.insert_or_assign(std::string(definition.name), Narrow(*value));
    }
}

std::string RegistrySettingsStore::where() const
{
    const std::string root = m_root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER"
        : m_root == HKEY_LOCAL_MACHINE                   ? "HKEY_LOCAL_MACHINE"
                                                         : "the registry";
    return root + "\\" + Narrow(m_subkey);
}

void RegistrySettingsStore::checkReadable()
{
    Key key;
    const LSTATUS opened = ::RegOpenKeyExW(m_root, m_subkey.c_str(), 0, KEY_QUERY_VALUE, &key.handle);
    // A missing key leaves m_problem empty, so the constructor loads nothing and writes create the
    // key.
    if (opened == ERROR_FILE_NOT_FOUND)
        return; // a first run: nothing to read yet
    std::string reason;
    if (opened != ERROR_SUCCESS) {
        reason = ErrorText(static_cast<unsigned long>(opened));
    } else {
        for (const app::SettingDefinition &definition : app::SettingDefinitions()) {
            DWORD type = 0;
            const LSTATUS queried =
                ::RegQueryValueExW(key.handle, Wide(definition.name).c_str(), nullptr, &type, nullptr, nullptr);
            // An absent value is no problem; only the first failing or non-text value is reported,
            // as the loop breaks once reason is set.
            if (queried == ERROR_FILE_NOT_FOUND)
                continue;
            if (queried != ERROR_SUCCESS)
                reason = "\"" + std::string(definition.name) + "\": " + ErrorText(static_cast<unsigned long>(queried));
            else if (type != REG_SZ && type != REG_EXPAND_SZ)
                reason = "\"" + std::string(definition.name) + "\" is not a text value";
            if (!reason.empty())
                break;
        }
    }
    if (reason.empty())
        return;
    m_problem = "Your settings could not be read from " + where() + " (" + reason +
        "). Tarnwick starts with its defaults and leaves them as they are; changes made now last until Tarnwick ends.";
}

std::optional<std::string> RegistrySettingsStore::read(std::string_view key) const
{
    const auto it = m_held.find(key);
    return it == m_held.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void RegistrySettingsStore::write(std::string_view key, std::string_view text)
{
    // Held before the registry is touched, so the change lasts for this run even when the write
    // below is skipped or throws.
    m_held.insert_or_assign(std::string(key), std::string(text));
    if (m_problem)
        return;
    Key opened;
    LSTATUS status = ::RegCreateKeyExW(m_root, m_subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &opened.handle, nullptr);
    // Every setting the program holds goes back where it is missing (the key or a value deleted behind the
    // program's back); what is there and was not changed now stays as it is.
    for (auto it = m_held.begin(); status == ERROR_SUCCESS && it != m_held.end(); ++it) {
        const std::wstring name = Wide(it->first);
        // Example: holding Folders and Text3 while writing Weekly, Weekly is always set, and
        // Folders or Text3 only where querying it reports ERROR_FILE_NOT_FOUND; any other query
        // result counts as present.
        if (it->first != key &&
            ::RegQueryValueExW(opened.handle, name.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND)
            continue;
        const std::wstring value = Wide(it->second);
        // The byte count includes the terminating null: "On" takes (2 + 1) * 2 = 6 bytes.
        status = ::RegSetValueExW(opened.handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    // Reached also when RegCreateKeyExW failed; the loop stops at the first failed set, so later
    // missing values stay unwritten.
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("The setting \"" + std::string(key) + "\" could not be saved in " + where() + ": " +
                                 ErrorText(static_cast<unsigned long>(status)) + ".");
}

} // namespace tarnwick::win32
