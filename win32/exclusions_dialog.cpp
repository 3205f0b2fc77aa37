/*
 * Shows the modal exclusions editor without a dialog resource. A DialogTemplate is built word by
 * word in memory, and DialogBoxIndirectParamW runs it with DialogProc. A DialogState on
 * EditExclusions's stack carries the starting text, the pattern check and the accepted result.
 * WM_INITDIALOG stores the state's address in DWLP_USER, and later messages read it back from
 * there. OK goes through Accept, which ends the dialog only when the check finds nothing. Line
 * ends change between LF and the edit control's CR LF on the way in and out.
 */
#include "exclusions_dialog.h"

#include "text.h"

#include "app/exclusion_list.h"

#include <cstdint>
#include <vector>

namespace tarnwick::win32 {

namespace {

// A dialog template made in memory, so that the dialog needs no resource: the header, then each item on a
// DWORD boundary, texts as wide strings.
class DialogTemplate
{
public:
    // Writes the DLGTEMPLATE header followed by its variable parts in the order the dialog manager
    // reads them: menu, class, title, then, because of DS_SETFONT, the point size and the face
    // name.
    DialogTemplate(DWORD style, short width, short height, std::wstring_view title, short points,
                   std::wstring_view font)
    {
        DLGTEMPLATE header {};
        header.style = style | DS_SETFONT;
        header.cx = width;
        header.cy = height;
        add(header);
        m_words.push_back(0); // no menu
        m_words.push_back(0); // the dialog class
        text(title);
        m_words.push_back(static_cast<WORD>(points));
        text(font);
    }

    // classAtom: 0x0080 button, 0x0081 edit, 0x0082 static.
    void item(WORD classAtom, DWORD style, short x, short y, short width, short height, int id,
              std::wstring_view caption = {})
    {
        // Each DLGITEMTEMPLATE must start on a DWORD boundary. m_words holds WORDs, so an even
        // count is a multiple of four bytes from the start of the buffer.
        while (m_words.size() % 2 != 0)
            m_words.push_back(0);
        DLGITEMTEMPLATE item {};
        item.style = style | WS_CHILD | WS_VISIBLE;
        item.x = x;
        item.y = y;
        item.cx = width;
        item.cy = height;
        item.id = static_cast<WORD>(id);
        add(item);
        // 0xFFFF followed by an atom names a predefined class by ordinal instead of by a
        // class-name string.
        m_words.push_back(0xFFFF);
        m_words.push_back(classAtom);
        text(caption);
        m_words.push_back(0); // no creation data
        // The item count lives in the header at the front of the buffer. The pointer is taken
        // again after the pushes because they may have moved the storage.
        auto *header = reinterpret_cast<DLGTEMPLATE *>(m_words.data());
        ++header->cdit;
    }

    const DLGTEMPLATE *get() const { return reinterpret_cast<const DLGTEMPLATE *>(m_words.data()); }

private:
    template<typename Struct>
    void add(const Struct &value)
    {
        // Structs are copied as raw WORDs, so their size must be a whole number of WORDs.
        static_assert(sizeof(Struct) % sizeof(WORD) == 0);
        const auto *words = reinterpret_cast<const WORD *>(&value);
        m_words.insert(m_words.end(), words, words + sizeof(Struct) / sizeof(WORD));
    }
    void text(std::wstring_view value)
    {
        // Each wchar_t goes in as one WORD, which holds because both are 16 bits on Windows.
        m_words.insert(m_words.end(), value.begin(), value.end());
        m_words.push_back(0);
    }

    std::vector<WORD> m_words;
};

constexpr WORD kButton = 0x0080;
constexpr WORD kEdit = 0x0081;
constexpr WORD kStatic = 0x0082;

// Shared by EditExclusions and DialogProc. accepted stays empty unless Accept found the text free
// of problems.
struct DialogState {
    std::wstring text;
    const app::PatternCheck *check = nullptr;
    std::optional<std::string> accepted;
};

// The edit control's line ends are CR LF; app/'s are LF.
std::wstring WithCrLf(std::string_view text)
{
    std::wstring wide;
    // "a\nb" becomes L"a\r\nb". A CR is inserted before each LF.
    for (const wchar_t c : Wide(text)) {
        if (c == L'\n')
            wide.push_back(L'\r');
        wide.push_back(c);
    }
    return wide;
}

// Drops every CR, not only those before an LF, so a lone CR disappears as well.
std::string WithLf(std::wstring_view text)
{
    std::wstring plain;
    for (const wchar_t c : text)
        if (c != L'\r')
            plain.push_back(c);
    return Narrow(plain);
}

std::wstring ItemText(HWND dialog, int id)
{
    const HWND item = ::GetDlgItem(dialog, id);
    // The extra character leaves room for the terminator GetWindowTextW writes. The string is then
    // cut to the length actually copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Reads the patterns as LF text and asks the check. A returned message goes into the problems box,
// and the dialog stays open with the focus back on the patterns. Only text without problems is
// stored, and only then does the dialog end with IDOK.
void Accept(HWND dialog, DialogState &state)
{
    const std::string text = WithLf(ItemText(dialog, kPatternsId));
    // A null pointer or an empty std::function accepts any text.
    if (state.check != nullptr && *state.check) {
        if (const std::optional<std::string> problems = (*state.check)(text)) {
            ::SetDlgItemTextW(dialog, kProblemsId, WithCrLf(*problems).c_str());
            ::SetFocus(::GetDlgItem(dialog, kPatternsId));
            return;
        }
    }
    state.accepted = text;
    ::EndDialog(dialog, IDOK);
}

void AddCommonPatterns(HWND dialog)
{
    const HWND patterns = ::GetDlgItem(dialog, kPatternsId);
    // The current patterns go through app::WithCommonPatterns in LF form and come back as CR LF
    // for the control.
    const std::wstring text = WithCrLf(app::WithCommonPatterns(WithLf(ItemText(dialog, kPatternsId))));
    // replaced as a selection, so that Undo takes it back
    ::SendMessageW(patterns, EM_SETSEL, 0, -1);
    ::SendMessageW(patterns, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    ::SetFocus(patterns);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until WM_INITDIALOG stores the pointer, the slot is zero. That is why WM_COMMAND checks
    // state for null.
    auto *state = reinterpret_cast<DialogState *>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        state = reinterpret_cast<DialogState *>(lParam);
        ::SetDlgItemTextW(dialog, kPatternsId, state->text.c_str());
        ::SetFocus(::GetDlgItem(dialog, kPatternsId));
        return FALSE; // the focus is set
    case WM_COMMAND:
        if (state == nullptr)
            break;
        switch (LOWORD(wParam)) {
        case IDOK:
            Accept(dialog, *state);
            return TRUE;
        case IDCANCEL:
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        case kCommonPatternsId:
            // Only a click adds the patterns, but every notification from this button is reported
            // as handled.
            if (HIWORD(wParam) == BN_CLICKED)
                AddCommonPatterns(dialog);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_CTLCOLORSTATIC:
        // what is wrong in dark red, on the dialog's face (a read-only edit asks as a static does)
        if (reinterpret_cast<HWND>(lParam) == ::GetDlgItem(dialog, kProblemsId)) {
            const auto dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, RGB(160, 0, 0));
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            // The returned brush paints the read-only box's background, so it matches the face
            // colour given to SetBkColor.
            return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

// The template and state both live on this stack frame. DialogBoxIndirectParamW returns only after
// the dialog has ended, so the address DialogProc keeps stays valid throughout.
std::optional<std::string> EditExclusions(HWND owner, std::string_view text, const app::PatternCheck &check)
{
    // In dialog units of the dialog's font, so that it scales with it and with the DPI.
    DialogTemplate dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 320, 226,
                          Wide(app::kExclusionsTitle), 8, L"MS Shell Dlg");
    // An id of -1 is stored as 0xFFFF by the WORD cast in item.
    dialog.item(kStatic, SS_LEFT | SS_NOPREFIX, 7, 7, 306, 40, -1, Wide(app::kExclusionsPrompt));
    dialog.item(kEdit,
                ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL | WS_BORDER |
                    WS_TABSTOP | WS_GROUP,
                7, 50, 306, 118, kPatternsId);
    dialog.item(kEdit, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, 7, 172, 306, 28, kProblemsId);
    dialog.item(kButton, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 7, 205, 110, 14, kCommonPatternsId,
                Wide(app::kCommonPatternsCaption));
    dialog.item(kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 209, 205, 50, 14, IDOK, L"OK");
    dialog.item(kButton, BS_PUSHBUTTON | WS_TABSTOP, 263, 205, 50, 14, IDCANCEL, L"Cancel");

    DialogState state;
    state.text = WithCrLf(text);
    state.check = &check;
    ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialog.get(), owner, &DialogProc,
                              reinterpret_cast<LPARAM>(&state));
    // Empty when the dialog was cancelled or ended without Accept storing a text.
    return state.accepted;
}

} // namespace tarnwick::win32
