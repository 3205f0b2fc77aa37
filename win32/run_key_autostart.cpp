#include "run_key_autostart.h"

#include "text.h"

#include <stdexcept>

namespace tarnwick::win32 {

namespace {

// The program a Run value's command starts: the quoted first word, or the whole command when it is not quoted.
std::wstring ProgramOf(const std::wstring &command)
{
    if (!command.empty() && command.front() == L'"') {
        const std::size_t end = command.find(L'"', 1);
        return command.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    }
    return command;
}

} // namespace

RunKeyAutostart::RunKeyAutostart(std::wstring executable, HKEY root, std::wstring subkey)
    : m_executable(std::move(executable))
    , m_root(root)
    , m_subkey(std::move(subkey))
{
}

std::wstring RunKeyAutostart::valueName() const
{
    const std::size_t slash = m_executable.find_last_of(L"\\/");
    return slash == std::wstring::npos ? m_executable : m_executable.substr(slash + 1);
}

bool RunKeyAutostart::namesThisProgram(const std::wstring &command) const
{
    // paths name the same file whatever their letter case
    const std::wstring program = ProgramOf(command);
    return ::CompareStringOrdinal(program.data(), static_cast<int>(program.size()), m_executable.data(),
                                  static_cast<int>(m_executable.size()), TRUE) == CSTR_EQUAL;
}

bool RunKeyAutostart::registered() const
{
    const std::optional<std::wstring> command = RegistryText(m_root, m_subkey.c_str(), valueName().c_str());
    return command && namesThisProgram(*command);
}

std::vector<std::wstring> RunKeyAutostart::valuesStartingThisProgram(HKEY key) const
{
    std::vector<std::wstring> ours;
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD length = static_cast<DWORD>(std::size(name));
        if (::RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (const std::optional<std::wstring> command = RegistryText(key, nullptr, name);
            command && namesThisProgram(*command))
            ours.emplace_back(name, length);
    }
    return ours;
}

void RunKeyAutostart::add()
{
    const std::wstring name = valueName();
    const std::wstring data = L"\"" + m_executable + L"\"";
    HKEY key = nullptr;
    LSTATUS status = ::RegCreateKeyExW(m_root, m_subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        status = ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                                  static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        // A value of this program's under the name an earlier version gave it would start it a second time.
        if (status == ERROR_SUCCESS) {
            for (const std::wstring &other : valuesStartingThisProgram(key)) {
                if (::CompareStringOrdinal(other.data(), static_cast<int>(other.size()), name.data(),
                                           static_cast<int>(name.size()), TRUE) != CSTR_EQUAL)
                    ::RegDeleteValueW(key, other.c_str());
            }
        }
        ::RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS)
        throw std::runtime_error(
            "The Run key of the registry cannot be written: " + ErrorText(static_cast<unsigned long>(status)) + ".");
}

void RunKeyAutostart::remove()
{
    HKEY key = nullptr;
    LSTATUS status = ::RegOpenKeyExW(m_root, m_subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return; // no Run key: nothing registered
    if (status == ERROR_SUCCESS) {
        // Every value that starts this very program goes, whatever its name (an earlier version named it after
        // another program file of its folder); a value that starts anything else is another program's.
        for (const std::wstring &name : valuesStartingThisProgram(key)) {
            const LSTATUS deleted = ::RegDeleteValueW(key, name.c_str());
            if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
                status = deleted;
        }
        ::RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS)
        throw std::runtime_error(
            "The Run key of the registry cannot be changed: " + ErrorText(static_cast<unsigned long>(status)) + ".");
}

} // namespace tarnwick::win32
