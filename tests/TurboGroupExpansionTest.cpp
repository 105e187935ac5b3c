// Group expansion of grouped turbo-ratio registers into the 32-entry table.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "intel/TurboGroupExpansion.h"

namespace {

using Table = std::array<uint8_t, 32>;

// Entry i of ratios and entry i of counts describe group i. The counts are running end positions,
// not group sizes: 2, 4, 6 means three groups of two entries. The expected table spells out all 32
// entries, so an entry that should have been left alone is compared as well.
struct ExpansionCase {
    std::string name;
    std::array<uint8_t, 8> ratios;
    std::array<uint8_t, 8> counts;
    Table expected; // starting from a table filled with 0xEE
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExpansionCase. Without it a failing case would be shown as a dump of its bytes.
void PrintTo(const ExpansionCase& c, std::ostream* os) {
    *os << c.name;
}

// None of the ratios in the cases equals this value, so an entry that was not written cannot be
// mistaken for one that was. Keep it out of the ratios of new cases.
constexpr uint8_t kOld = 0xEE;

// A table of old entries with the listed ranges [from, to) set to a value.
struct Fill {
    // The range is half open, so {14, 32, 43} sets entries 14 to 31 and equal ends set nothing.
    int from, to;
    uint8_t value;
};
// Fills are applied in list order and a later one overwrites an earlier one: {0, 4, 40} followed
// by {2, 6, 42} leaves 40 in entries 0 and 1 and 42 in entries 2 to 5. The index is not checked,
// so a range must stay within 0 to 32.
Table Build(std::initializer_list<Fill> fills) {
    Table t;
    t.fill(kOld);
    for (const Fill& f : fills) {
        for (int i = f.from; i < f.to; ++i) {
            t[i] = f.value;
        }
    }
    return t;
}

class TurboGroupExpansion : public ::testing::TestWithParam<ExpansionCase> {};

TEST_P(TurboGroupExpansion, FillsTheTableAsTheGroupsSay) {
    const ExpansionCase& c = GetParam();
    Table t;
    // The same filler as in Build, set before the call because the function leaves some entries
    // unwritten and a local std::array of bytes starts out indeterminate.
    t.fill(kOld);
    intel::ExpandTurboGroups(c.ratios.data(), c.counts.data(), t.data());
    EXPECT_EQ(t, c.expected);
}

// In these cases group i runs from the count before it up to its own count, and ratio 7 then fills
// from the last count to entry 31. The tail is absent when the last count is 0 or is 32 or more.
// CountsOutOfOrder traced: group 0 fills 0 to 3, group 1 (count 2) is skipped, group 2 fills 2 to
// 5, groups 3 to 7 are empty, and the tail starts at 6.
INSTANTIATE_TEST_SUITE_P(Cases, TurboGroupExpansion,
                         ::testing::Values(
                             // Groups of two, then the last ratio to the end.
                             ExpansionCase{"PairsAndTail",
                                           {50, 49, 48, 47, 46, 45, 44, 43},
                                           {2, 4, 6, 8, 10, 12, 14, 16},
                                           Build({{0, 2, 50},
                                                  {2, 4, 49},
                                                  {4, 6, 48},
                                                  {6, 8, 47},
                                                  {8, 10, 46},
                                                  {10, 12, 45},
                                                  {12, 14, 44},
                                                  {14, 32, 43}})},
                             ExpansionCase{"GroupsOfFourNoTail",
                                           {1, 2, 3, 4, 5, 6, 7, 8},
                                           {4, 8, 12, 16, 20, 24, 28, 32},
                                           Build({{0, 4, 1},
                                                  {4, 8, 2},
                                                  {8, 12, 3},
                                                  {12, 16, 4},
                                                  {16, 20, 5},
                                                  {20, 24, 6},
                                                  {24, 28, 7},
                                                  {28, 32, 8}})},
                             ExpansionCase{"GroupsOfOneThenTail",
                                           {60, 59, 58, 57, 56, 55, 54, 53},
                                           {1, 2, 3, 4, 5, 6, 7, 8},
                                           Build({{0, 1, 60},
                                                  {1, 2, 59},
                                                  {2, 3, 58},
                                                  {3, 4, 57},
                                                  {4, 5, 56},
                                                  {5, 6, 55},
                                                  {6, 7, 54},
                                                  {7, 32, 53}})},
                             // A group whose count is not above its predecessor's is skipped; the
                             // next begins at that predecessor's count and overwrites group 0.
                             ExpansionCase{"CountsOutOfOrder",
                                           {40, 41, 42, 43, 44, 45, 46, 47},
                                           {4, 2, 6, 6, 6, 6, 6, 6},
                                           Build({{0, 4, 40}, {2, 6, 42}, {6, 32, 47}})},
                             // Group 1 would begin at entry 0: nothing; entry 0 stays old.
                             ExpansionCase{"GroupAtEntryZero",
                                           {40, 41, 42, 43, 44, 45, 46, 47},
                                           {0, 4, 4, 4, 4, 4, 4, 4},
                                           Build({{4, 32, 47}})},
                             // A group ends just before its count: with no later group and no
                             // tail, entry 4 stays old.
                             ExpansionCase{"GroupEndsBeforeItsCount",
                                           {40, 41, 42, 43, 44, 45, 46, 47},
                                           {2, 4, 0, 0, 0, 0, 0, 0},
                                           Build({{0, 2, 40}, {2, 4, 41}})},
                             // Counts above 32 stop at the table's end and leave no tail.
                             ExpansionCase{"CountsOverrunTheTable",
                                           {30, 31, 32, 33, 34, 35, 36, 37},
                                           {20, 200, 255, 255, 255, 255, 255, 255},
                                           Build({{0, 20, 30}, {20, 32, 31}})},
                             ExpansionCase{"FirstCountOverruns",
                                           {30, 31, 32, 33, 34, 35, 36, 37},
                                           {255, 0, 0, 0, 0, 0, 0, 0},
                                           Build({{0, 32, 30}})},
                             ExpansionCase{"AllCountsZeroWriteNothing",
                                           {30, 31, 32, 33, 34, 35, 36, 37},
                                           {0, 0, 0, 0, 0, 0, 0, 0},
                                           Build({})},
                             // A last count of exactly 31 leaves a one-entry tail.
                             ExpansionCase{"OneEntryTail",
                                           {30, 31, 32, 33, 34, 35, 36, 37},
                                           {31, 31, 31, 31, 31, 31, 31, 31},
                                           Build({{0, 31, 30}, {31, 32, 37}})}),
                         [](const ::testing::TestParamInfo<ExpansionCase>& info) {
                             // The name becomes the suffix of the test's name, so it must be
                             // unique in the list and hold only letters, digits and underscores.
                             return info.param.name;
                         });

// The first argument supplies bytes 0 to 3 and the second bytes 4 to 7, lowest byte first. All
// eight bytes differ, so swapped halves or a reversed order would fail.
TEST(SplitRegisterBytes, ByteKIsBits8kOfTheValue) {
    const intel::RegisterBytes b = intel::SplitRegisterBytes(0x44332211, 0x88776655);
    const std::array<uint8_t, 8> expected{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    for (int k = 0; k < 8; ++k) {
        // The index goes into the message because EXPECT_EQ carries on after a mismatch and
        // several bytes may be reported.
        EXPECT_EQ(b.byte[k], expected[k]) << "byte " << k;
    }
}

} // namespace
