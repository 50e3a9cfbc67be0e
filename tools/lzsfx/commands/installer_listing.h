// How list and test show an installer: its resources, its configuration, its entries'
// attributes and names, and the whole of it as one JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/json_text.h"
#include "read/installer_reader.h"

namespace lzsfx::tool {

// "RHSDA" with '-' for each attribute bit that is not set.
std::string AttributeLetters(std::int32_t attributes);

// The resources and the configuration entry as `list` prints them, a line each.
void PrintResources(const Installer& installer);
void PrintConfiguration(const Installer& installer);


// A stored name in JSON: its text, and its bytes beside it when the text cannot give them
// back (a byte the code page does not decode), so that distinct names stay distinct.
JsonWriter& StoredName(JsonWriter& json, std::string_view key, const Installer& installer, std::string_view stored);

// The FILE argument in JSON: as text, and as bytes when it is not UTF-8.
JsonWriter& FileArgument(JsonWriter& json, const std::string& file);

// The installer as one JSON object; its keys are documented in docs/lzsfx.md and stay.
void PrintInstallerJson(const std::string& file, const Installer& installer);

}  // namespace lzsfx::tool
