// Pieces of GetCPUInfo that the six AMD models build the same way: the items
// common to all of them, the sample revision, and the L2 and L3 cache texts.
// Each class's GetCPUInfo delegates the shared items here.
#pragma once

#include <string>

#include "cpu/CPU.h"

namespace amd {

// Whether the brand text (item 1) marks an engineering sample with " (ES)".
enum class SampleMark { Append, Omit };

// The items every AMD class answers alike: an item outside 0..12 (empty),
// item 0, item 1, item 3 (empty) and item 7 (item 1 asked anew through the
// object's own GetCPUInfo). Returns true and sets `text` for those; false for
// the items the class answers itself.
bool CommonInfoText(CPU& cpu, int item, SampleMark mark, std::wstring& text);

// The columns of the L3 table, looked up by the unit count (512 KB each) of
// CPUID 0x80000006 EDX bits 31:18.
enum class L3Column {
    Short,   // AM4APU, extended family 8 and extended model 1
    Desktop, // AM4APU (other processors), AM5APU
    SP3r2,
    SP3r3,
};

// The items SP3r2 and SP3r3 answer alike: the common items (with the sample
// mark), item 6 (empty), the instruction sets, items 9 to 11 and item 12 from
// the class's own L3 column. Returns true and sets `text` for those; false for
// the code name, socket and process node.
bool ThreadripperInfoText(CPU& cpu, int item, L3Column column, std::wstring& text);

// Item 6 of FM2APU, AM4APU and AM5APU: "KV-A1" when the object's brand text
// (item 7) contains "Sample", else "A1".
std::wstring SampleRevisionText(CPU& cpu);

// The core count of the cache texts, and half of it (truncated).
int CacheCount(const CPU& cpu);
int HalfCacheCount(const CPU& cpu);

// Item 11 by the L2 size per core of CPUID 0x80000006 ECX bits 31:16:
// "%d x 1024 KBytes", "%d x 2048 KBytes", else "%d x 512 KBytes".
std::wstring L2CacheText(int count);

// Item 12 by the L3 table's column.
std::wstring L3CacheText(L3Column column);

// Items 9 to 11 of AM3PlusCPU and FM2APU (item 10 of an FM2+ part aside), by
// family: 15h "%d x 16 KBytes", "%d x 64 KBytes" of half the count, the L2
// rule of half the count; 10h "%d x 64 KBytes", "%d x 64 KBytes",
// "%d x 512 KBytes" of the count.
std::wstring FamilyCacheText(CPU& cpu, int item);

// Item 12 of AM3PlusCPU and FM2APU: "N/A" without a WMI L3 text, else
// "%.0f MBytes" of the number it begins with (0 when none).
std::wstring WmiL3CacheText(CPU& cpu);

} // namespace amd
