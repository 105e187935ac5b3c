/*
 * Wraps raw table bytes in a WMI instance and registers it with the fake OS, beside the version
 * properties 3 and 4.
 */
#include "SmbiosTables.h"

namespace fake {

void AddSmbiosTable(FakeOs& os, const Bytes& table) {
    WmiInstance instance;
    instance.properties[L"SmbiosMajorVersion"] = UI1Variant(3);
    instance.properties[L"SmbiosMinorVersion"] = UI1Variant(4);
    instance.properties[L"SMBiosData"] = ByteArrayVariant(table);
    os.AddWmiInstance(L"ROOT\\WMI", L"MSSMBios_RawSMBiosTables", std::move(instance));
}

} // namespace fake
