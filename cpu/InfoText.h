// Pieces of the identification texts (GetCPUInfo) that every model builds
// the same way: the item range, item 0, the brand string, the cache texts and
// the word test on a code name. Numbers are printed and read with '.' as the
// decimal separator and no grouping, whatever the process locale.
#pragma once

#include <string>
#include <string_view>

namespace infotext {

// Whether `item` is one of the thirteen items 0..12.
bool InRange(int item);

// Item 0: CPUID leaf 1 as "%.8X%.8X" of EDX, then EAX.
std::wstring CpuidLeaf1Text();

// The processor brand string: CPUID 0x80000002..0x80000004 stored at offsets
// 0, 16 and 32 of a zeroed 260-byte buffer, taken up to its first zero byte,
// converted through the calling thread's ANSI code page, then trimmed of
// trailing and then leading white space. Suffixes are the caller's.
std::wstring BrandText();

// A cache text such as "%d x 32 KBytes": the first "%d" of `format` replaced
// by `count` as a signed decimal number.
std::wstring CountText(const wchar_t* format, int count);
// The same with two counts: the first "%d" printed with `first`, the
// second with `second`.
std::wstring CountText(const wchar_t* format, int first, int second);

// The number at the start of `text` (after leading white space), read as a
// decimal number; 0 when the text does not begin with one.
double LeadingNumber(const std::wstring& text);

// "%.0f MBytes" of a size in megabytes.
std::wstring MegabytesText(double megabytes);

// Case-sensitive substring test. The text may be a constant code-name text,
// which the test does not copy.
bool Contains(std::wstring_view text, const wchar_t* word);

} // namespace infotext
