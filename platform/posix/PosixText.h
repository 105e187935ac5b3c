// Text conversions of the posix backend. Wide text is UTF-32 (wchar_t holds
// one code point); narrow text is the C locale's byte encoding, taken as
// UTF-8 where the bytes form valid UTF-8 and as Latin-1 otherwise. None of
// these functions throws on malformed input.
#pragma once

#include <string>

namespace platform {

// Valid UTF-8 is decoded; any other byte string maps each byte to the code
// point of the same value (Latin-1), so that no byte is ever lost.
std::wstring NarrowToWide(const std::string& text);

// UTF-8; a value that is no Unicode scalar value (a surrogate, or above
// U+10FFFF) becomes '?', as an unmappable character does on Windows.
std::string WideToNarrow(const std::wstring& text);

// UTF-16 code units of the text: code points above U+FFFF become surrogate
// pairs; a value above U+10FFFF becomes U+FFFD.
std::u16string WideToUtf16(const wchar_t* text, size_t length);

} // namespace platform
