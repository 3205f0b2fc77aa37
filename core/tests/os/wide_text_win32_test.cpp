// Names between UTF-16 and the engine's UTF-8.

#include "core/os/wide_text.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tarnwick::os {
namespace {

TEST(WideText, NamesWithALoneSurrogateGoThroughUtf8AndBack)
{
    // The names cover a lone high surrogate inside a name, a lone low surrogate at the start and a
    // proper pair; each must come back from the 8-bit form unchanged.
    const std::wstring names[] = {L"plain.txt", L"caf\u00e9 \u6587", std::wstring(L"lone") + wchar_t(0xD800) + L".txt",
                                  std::wstring(1, wchar_t(0xDC00)) + L"x", L"pair\U0001F600"};
    for (const std::wstring &name : names) {
        const std::string text = Wtf8FromWide(name);
        EXPECT_EQ(WideFromWtf8(text), name) << text;
    }
    // A lone surrogate is kept as three bytes of its own instead of being replaced; a proper pair
    // becomes one four-byte sequence.
    EXPECT_EQ(Wtf8FromWide(std::wstring(L"lone") + wchar_t(0xD800)), "lone\xed\xa0\x80");
    EXPECT_EQ(Wtf8FromWide(L"pair\U0001F600"), "pair\xf0\x9f\x98\x80");
}

} // namespace
} // namespace tarnwick::os
