// The code names of the AMD models (GetCPUInfo item 2) and the words that
// operations search them for. These texts choose behaviour: an operation that
// serves several generations asks its object for the code name (or its brand
// or revision text) and picks its path by a case-sensitive substring test.
// Every spelling of a code name or a searched word in the code is one of
// these constants.
#pragma once

namespace amd::codename {

// --- Code-name texts ---
inline constexpr wchar_t kBristolRidge[] = L"Bristol Ridge";
inline constexpr wchar_t kSummitRidge[] = L"Summit Ridge";
inline constexpr wchar_t kPinnacleRidge[] = L"Pinnacle Ridge";
inline constexpr wchar_t kRavenRidge[] = L"Raven Ridge";
inline constexpr wchar_t kPicasso[] = L"Picasso";
inline constexpr wchar_t kRenoir[] = L"Renoir";
inline constexpr wchar_t kMatisse[] = L"Matisse";
inline constexpr wchar_t kVermeer[] = L"Vermeer";
inline constexpr wchar_t kCezanne[] = L"Cezanne";
inline constexpr wchar_t kRaphael[] = L"Raphael";
inline constexpr wchar_t kPhoenix[] = L"Phoenix";
inline constexpr wchar_t kGranite[] = L"Granite";
inline constexpr wchar_t kThreadripper[] = L"Threadripper";
inline constexpr wchar_t kCastlePeak[] = L"Castle Peak";
// The code name of a signature that no row names.
inline constexpr wchar_t kUnknown[] = L"Unknow";
// Family 15h on AM3+ when the brand text does not name an FX part; also the
// word searched in that brand text.
inline constexpr wchar_t kFX[] = L"FX";
// FM2/FM2+ when the brand text names neither the APU nor its graphics.
inline constexpr wchar_t kAmdK15[] = L"AMD K15";

// --- Words searched in a code-name text (a full code name where the word is
// the whole name: kPicasso, kMatisse, kVermeer, kGranite) ---
inline constexpr wchar_t kWordBristol[] = L"Bristol";
inline constexpr wchar_t kWordRaven[] = L"Raven";

// --- Words searched in a brand text ---
// An engineering sample.
inline constexpr wchar_t kWordSample[] = L"Sample";
// The brand text's trademark mark and closing word, cut from AM3/AM3+ code names.
inline constexpr wchar_t kWordTrademark[] = L"(tm)";
inline constexpr wchar_t kWordProcessor[] = L"Processor";
// The words before which an FM2/FM2+ brand text names its model.
inline constexpr wchar_t kWordAPU[] = L"APU";
inline constexpr wchar_t kWordRadeon[] = L"Radeon";
// Picasso desktop parts by the end of their model number: 65 W and 35 W.
inline constexpr wchar_t kWord65WattModel[] = L"0G ";
inline constexpr wchar_t kWord35WattModel[] = L"0H ";

// --- Words searched in a family 10h/15h revision text ---
// A revision with a core prefix ("RB-C3", "OR-C0").
inline constexpr wchar_t kWordRevisionPrefix[] = L"-";
// The B and C revisions without a prefix.
inline constexpr wchar_t kWordRevisionB[] = L"B";
inline constexpr wchar_t kWordRevisionC[] = L"C";

} // namespace amd::codename
