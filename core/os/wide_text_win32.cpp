/*
 * Converts text between the UTF-16 of the wide Windows calls and UTF-8, prepares paths for those
 * calls and turns error codes into text. Wtf8FromWide and WideFromWtf8 are hand-written inverses
 * that carry lone surrogates through unchanged. Utf8FromWide instead uses WideCharToMultiByte in
 * strict mode and gives nothing for such text. Win32Path builds on WideFromWtf8, and ErrorText
 * builds on Utf8FromWide.
 */
#include "core/os/wide_text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace tarnwick::os {

std::string Wtf8FromWide(std::wstring_view text)
{
    std::string result;
    // Reserves one byte per unit, which is exact for ASCII; longer encodings grow the string.
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Casting through unsigned short takes the 16-bit unit without sign extension.
        unsigned long code = static_cast<unsigned short>(text[i]);
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate falls through and is encoded
        // in three bytes like any code point below 0x10000.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
            const unsigned long low = static_cast<unsigned short>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (code < 0x80) {
            result += static_cast<char>(code);
        } else if (code < 0x800) {
            result += static_cast<char>(0xC0 | (code >> 6));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            result += static_cast<char>(0xE0 | (code >> 12));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (code >> 18));
            result += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return result;
}

std::wstring WideFromWtf8(std::string_view text)
{
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the sequence length; a continuation byte, or a byte
        // from 0xF8 up, gives 0 and is treated as invalid.
        const int length = lead < 0x80 ? 1
            : (lead & 0xE0) == 0xC0    ? 2
            : (lead & 0xF0) == 0xE0    ? 3
            : (lead & 0xF8) == 0xF0    ? 4
                                       : 0;
        unsigned long code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // A sequence cut off by the end of the text is invalid.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // An invalid lead becomes U+FFFD and decoding resumes at the next byte, so the bytes after
        // it are read again as possible leads.
        if (!valid) {
            result += L'\xFFFD';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(length);
        // Code points past 0xFFFF become a surrogate pair, undoing the join in Wtf8FromWide; a
        // three-byte lone surrogate decodes back to the same single unit.
        if (code >= 0x10000) {
            result += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            result += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            result += static_cast<wchar_t>(code);
        }
    }
    return result;
}

std::optional<std::string> Utf8FromWide(std::wstring_view text)
{
    // The empty case is answered before the size call, whose 0 result would otherwise read as
    // failure.
    if (text.empty())
        return std::string();
    // The first call, with no buffer, asks only for the byte count; WC_ERR_INVALID_CHARS makes it
    // fail on a lone surrogate, which gives nullopt.
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), result.data(),
                          length, nullptr, nullptr);
    return result;
}

// A path for the wide calls: WTF-8 (which every UTF-8 path is), so that a name the walk listed with a lone
// surrogate opens as it was listed; past the classic limit, the \\?\ form.
std::wstring Win32Path(const std::string &path)
{
    std::wstring result = WideFromWtf8(path);
    if (result.size() < MAX_PATH - 12 || result.rfind(L"\\\\?\\", 0) == 0)
        return result;
    // A UNC path such as \\server\share becomes \\?\UNC\server\share, dropping its two leading
    // backslashes.
    if (result.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + result.substr(2);
    // A drive path such as C:\... takes the plain prefix; any other long path, such as a relative
    // one, is returned unchanged.
    if (result.size() >= 3 && result[1] == L':' && result[2] == L'\\')
        return L"\\\\?\\" + result;
    return result;
}

std::string ErrorText(unsigned long code)
{
    wchar_t *buffer = nullptr;
    // With the ALLOCATE flag, FormatMessageW allocates the buffer itself and writes its address
    // through the pointer passed; LocalFree below releases it.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr)
        text = Utf8FromWide(std::wstring_view(buffer, length)).value_or(std::string());
    if (buffer != nullptr)
        ::LocalFree(buffer);
    // System messages end in a full stop and CR LF, so 'Access is denied.\r\n' becomes 'Access is
    // denied'.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // An unknown code or a failed conversion leaves the text empty, so the fallback names the
    // number instead.
    if (text.empty())
        text = "Windows error " + std::to_string(code);
    return text;
}

} // namespace tarnwick::os
