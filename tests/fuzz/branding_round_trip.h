// What the branding fuzz targets share: `lzsfx create` with a stub and branding made from
// the fuzzer's bytes, and then what `list` and `test` do with the result. A build that
// create refuses (a ToolError) is an expected outcome; a build it accepts must open again,
// find its archive where create put it, read its resources, and decode every entry against
// a valid integrity record. Anything else aborts the process, so the fuzzer reports it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "branding/installer_branding.h"

namespace lzsfx::fuzzing {

// The Windows stub the icon and texts targets brand: the saved seed of the stub target.
std::vector<std::uint8_t> SeedStub();

// A file of the process's own scratch folder holding bytes, for a branding option.
std::filesystem::path ScratchInput(const std::string& name, std::span<const std::uint8_t> bytes);

void BuildAndReadBack(std::span<const std::uint8_t> stub, const tool::Branding& branding);

}  // namespace lzsfx::fuzzing
