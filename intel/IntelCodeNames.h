// The code names of the Intel models (GetCPUInfo item 2) and the words that
// operations search them for. These texts choose behaviour: an operation that
// serves several generations asks its object for the code name and picks its
// path by a case-sensitive substring test. Every spelling of a code name or a
// searched word in the code is one of these constants.
#pragma once

namespace intel::codename {

// --- Code-name texts ---
inline constexpr wchar_t kSandyBridge[] = L"Intel Sandy Bridge";
inline constexpr wchar_t kSandyBridgeE[] = L"Intel Sandy Bridge-E";
inline constexpr wchar_t kIvyBridge[] = L"Intel Ivy Bridge";
inline constexpr wchar_t kIvyBridgeE[] = L"Intel Ivy Bridge-E";
inline constexpr wchar_t kHaswell[] = L"Intel Haswell";
inline constexpr wchar_t kHaswellE[] = L"Intel Haswell-E/EP";
inline constexpr wchar_t kBroadwellE[] = L"Intel Broadwell-E/EP";
inline constexpr wchar_t kSkyLake[] = L"Intel SkyLake";
inline constexpr wchar_t kKabyLake[] = L"Intel KabyLake";
inline constexpr wchar_t kCoffeeLake[] = L"Intel Coffee Lake";
inline constexpr wchar_t kCometLake[] = L"Intel Comet Lake";
inline constexpr wchar_t kRocketLake[] = L"Intel Rocket Lake";
inline constexpr wchar_t kTigerLake[] = L"Intel Tiger Lake";
inline constexpr wchar_t kSkyLakeX[] = L"Intel SkyLake-X";
inline constexpr wchar_t kCascadeLakeX[] = L"Intel Cascade Lake-X";
inline constexpr wchar_t kKabyLakeX[] = L"Intel KabyLake-X";
inline constexpr wchar_t kAlderLake[] = L"Intel Alder Lake";
inline constexpr wchar_t kRaptorLake[] = L"Intel Raptor Lake";
inline constexpr wchar_t kRaptorLakeRefresh[] = L"Intel Raptor Lake Refresh";
inline constexpr wchar_t kMeteorLake[] = L"Intel Meteor Lake";
inline constexpr wchar_t kArrowLake[] = L"Intel Arrow Lake";

// --- Words searched in a code-name text ---
inline constexpr wchar_t kWordBroadwellE[] = L"Broadwell-E";
inline constexpr wchar_t kWordCoffee[] = L"Coffee";
inline constexpr wchar_t kWordComet[] = L"Comet";
inline constexpr wchar_t kWordRocket[] = L"Rocket";
inline constexpr wchar_t kWordCometLake[] = L"Comet Lake";
inline constexpr wchar_t kWordRocketLake[] = L"Rocket Lake";
inline constexpr wchar_t kWordTigerLake[] = L"Tiger Lake";
inline constexpr wchar_t kWordSkyLakeX[] = L"SkyLake-X";
inline constexpr wchar_t kWordCascadeLake[] = L"Cascade Lake";
inline constexpr wchar_t kWordRaptorLake[] = L"Raptor Lake";
inline constexpr wchar_t kWordMeteorLake[] = L"Meteor Lake";

} // namespace intel::codename
