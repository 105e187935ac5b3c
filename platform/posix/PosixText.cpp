/*
 * Converts between byte strings, UTF-32 wide text and UTF-16 by arithmetic on code points, without
 * consulting the process locale. Narrow input is tried as UTF-8 in full and, if that fails
 * anywhere, read again in full as Latin-1, so one result never mixes the two. The functions share
 * no state, and encoding puts a replacement where a value cannot be expressed instead of failing.
 */
#include "platform/posix/PosixText.h"

#include <cstdint>
#include <optional>

namespace platform {

namespace {

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF); nothing when the bytes are not UTF-8.
std::optional<std::wstring> DecodeUtf8(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            wide.push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        // The smallest code point that needs this sequence length; a decoded value below it is an
        // overlong form.
        uint32_t minimum;
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            cp = b0 & 0x1F;
            minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            cp = b0 & 0x0F;
            minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            cp = b0 & 0x07;
            minimum = 0x10000;
        } else {
            // A stray continuation byte (0x80 to 0xBF) or a lead byte from 0xF8 up.
            return std::nullopt;
        }
        // Rejects a sequence cut off by the end of the text, which keeps text[i + k] below in
        // range.
        if (n - i <= extra) {
            return std::nullopt;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        // C0 80 decodes to 0, below its minimum of 0x80, and is refused here.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        wide.push_back(static_cast<wchar_t>(cp));
        i += extra + 1;
    }
    return wide;
}

} // namespace

std::wstring NarrowToWide(const std::string& text) {
    if (auto utf8 = DecodeUtf8(text)) {
        return std::move(*utf8);
    }
    // A single bad byte brings the whole text here: C3 A9 FF gives three characters, not U+00E9
    // and one more.
    std::wstring wide;
    wide.reserve(text.size());
    for (unsigned char c : text) {
        wide.push_back(static_cast<wchar_t>(c));
    }
    return wide;
}

std::string WideToNarrow(const std::wstring& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t wc : text) {
        const auto cp = static_cast<uint32_t>(wc);
        if (cp < 0x80) {
            narrow.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            narrow.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            narrow.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            narrow.push_back('?');
        } else if (cp < 0x10000) {
            narrow.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            narrow.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp <= 0x10FFFF) {
            narrow.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            narrow.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            narrow.push_back('?');
        }
    }
    return narrow;
}

std::u16string WideToUtf16(const wchar_t* text, size_t length) {
    std::u16string units;
    units.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto cp = static_cast<uint32_t>(text[i]);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // For U+1F600, v is 0xF600, which gives the pair D83D DE00.
            const uint32_t v = cp - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            // A lone surrogate value passes through unchanged here, whereas WideToNarrow replaces
            // it.
            units.push_back(static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    return units;
}

} // namespace platform
