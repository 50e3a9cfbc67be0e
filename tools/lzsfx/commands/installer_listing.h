// How list, test and extract show an installer: its resources, its configuration, its
// entries' attributes, and the whole of it as one JSON object.
#pragma once

#include <cstdint>
#include <string>

#include "read/installer_reader.h"

namespace lzsfx::tool {

// "RHSDA" with '-' for each attribute bit that is not set.
std::string AttributeLetters(std::int32_t attributes);

// The resources and the configuration entry as `list` prints them, a line each.
void PrintResources(const Installer& installer);
void PrintConfiguration(const Installer& installer);

// The catalog or the integrity record is damaged: nothing of the installer can be trusted.
bool IsDamaged(const IntegrityRecord& integrity);

// The installer as one JSON object; its keys are documented in docs/lzsfx.md and stay.
void PrintInstallerJson(const std::string& file, const Installer& installer);

}  // namespace lzsfx::tool
