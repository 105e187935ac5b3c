// Raw SMBIOS tables for tests (the builders of SmbiosBytes.h), and their
// installation as the fake WMI's "MSSMBios_RawSMBiosTables" instance.
#pragma once

#include "FakeOs.h"
#include "SmbiosBytes.h"

namespace fake {

// Installs the table (with versions 3.4) as the only instance of
// "MSSMBios_RawSMBiosTables" in "ROOT\WMI".
void AddSmbiosTable(FakeOs& os, const Bytes& table);

} // namespace fake
