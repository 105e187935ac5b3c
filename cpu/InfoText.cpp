// Pieces of the identification texts shared by every model.
#include "cpu/InfoText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include "platform/Os.h"

namespace infotext {

namespace {

// Must stay equal to CPUInfoItem::L3Cache, the highest item number.
constexpr int LAST_ITEM = 12;
constexpr size_t BRAND_BUFFER_SIZE = 260;
constexpr size_t BRAND_BYTES = 48;

// Fills from the right, lowest four bits first, so leading zeros remain: 0x1F gives 0000001F.
std::wstring HexDigits(uint32_t value) {
    static constexpr wchar_t DIGITS[] = L"0123456789ABCDEF";
    std::wstring text(8, L'0');
    for (int i = 7; i >= 0; --i) {
        text[static_cast<size_t>(i)] = DIGITS[value & 0xF];
        value >>= 4;
    }
    return text;
}

} // namespace

bool InRange(int item) {
    return item >= 0 && item <= LAST_ITEM;
}

std::wstring CpuidLeaf1Text() {
    const platform::CpuidRegs regs = platform::GetOs().Cpuid(1, 0);
    // Both halves have a fixed width of eight digits, so the text is 16 characters long and can be
    // split without a separator.
    return HexDigits(regs.edx) + HexDigits(regs.eax);
}

std::wstring BrandText() {
    char buffer[BRAND_BUFFER_SIZE] = {};
    platform::Os& os = platform::GetOs();
    for (uint32_t i = 0; i < 3; ++i) {
        // Each leaf yields 16 characters of the brand string in the order EAX, EBX, ECX, EDX;
        // another order would scramble the text.
        const platform::CpuidRegs regs = os.Cpuid(0x80000002 + i, 0);
        const uint32_t words[4] = {regs.eax, regs.ebx, regs.ecx, regs.edx};
        std::memcpy(buffer + 16 * i, words, sizeof words);
    }
    // The buffer beyond the 48 brand bytes stays zero, so the text always ends.
    const std::string narrow(buffer, strnlen(buffer, BRAND_BYTES));
    std::wstring text =
        narrow.empty() ? std::wstring() : os.AnsiToWide(narrow, platform::CodePage::Thread);
    // The end is trimmed first and then bounds the scan from the front, so a text of white space
    // alone comes out empty.
    size_t end = text.size();
    while (end > 0 && std::iswspace(static_cast<wint_t>(text[end - 1]))) {
        --end;
    }
    size_t begin = 0;
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin]))) {
        ++begin;
    }
    return text.substr(begin, end - begin);
}

// Substitutes text instead of calling printf, so other percent signs are left as they are, and a
// format without %d comes back unchanged.
std::wstring CountText(const wchar_t* format, int count) {
    std::wstring text(format);
    const size_t at = text.find(L"%d");
    if (at != std::wstring::npos) {
        text.replace(at, 2, std::to_wstring(count));
    }
    return text;
}

std::wstring CountText(const wchar_t* format, int first, int second) {
    std::wstring text(format);
    const size_t at = text.find(L"%d");
    if (at == std::wstring::npos) {
        return text;
    }
    const std::wstring head = text.substr(0, at) + std::to_wstring(first);
    // Only the part after the first %d is searched for the second count. If it has no further %d,
    // the second count is dropped.
    return head + CountText(text.c_str() + at + 2, second);
}

// Collects the characters a decimal number can contain, then lets from_chars take the longest
// valid start: " 1.5 MB" gives 1.5 and "12,5" gives 12. Letters such as those of "inf" end the
// collection, leaving nothing to parse and hence 0.
double LeadingNumber(const std::wstring& text) {
    size_t begin = 0;
    while (begin < text.size() && std::iswspace(static_cast<wint_t>(text[begin]))) {
        ++begin;
    }
    std::string narrow;
    for (size_t i = begin; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const bool numeric = (c >= L'0' && c <= L'9') || c == L'.' || c == L'e' || c == L'E' ||
                             c == L'+' || c == L'-';
        if (!numeric) {
            break;
        }
        narrow += static_cast<char>(c);
    }
    size_t skip = 0;
    if (!narrow.empty() && narrow[0] == '+') {
        skip = 1; // from_chars takes no plus sign
        // from_chars accepts a minus sign, so without this test "+-5" would be read as -5.
        if (narrow.size() > 1 && narrow[1] == '-') {
            return 0.0; // one sign only
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(narrow.data() + skip, narrow.data() + narrow.size(), value);
    // A number too large for a double, such as 1e999, is reported as an error here and also gives
    // 0.
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return 0.0;
    }
    return value;
}

std::wstring MegabytesText(double megabytes) {
    // "%.0f" prints no decimal separator and no grouping, so the locale has no say.
    char buffer[400];
    // The largest finite double prints 309 digits, so with sign and unit it still fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%.0f MBytes", megabytes);
    return std::wstring(buffer, buffer + std::strlen(buffer));
}

bool Contains(std::wstring_view text, const wchar_t* word) {
    return text.find(word) != std::wstring_view::npos;
}

} // namespace infotext
