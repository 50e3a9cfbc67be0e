// What the running installer announces of itself before its archive (string resource 2,
// common/stub_layout.h): that its archive ends in an integrity record, that it carries a
// table of Unicode names, that its command line is read. The builder writes the mask into
// its copy of the stub; a fresh stub, and every installer of an older builder, announces
// nothing and runs as the classic stub did.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/system.h"

namespace lzsfx {

// The announced mask (InstallerFeature bits). nullopt when string resource 2 is missing,
// is not eight hexadecimal digits or names a feature this stub does not know: the
// installer is damaged (ReadCatalog refuses it).
std::optional<std::uint32_t> AnnouncedFeatures();

// Whether the installer announces feature (InstallerFeature) and this stub honours it
// (platform::ReadableFeatures); false when nothing can be read. A stub that cannot write
// the names of a name table runs the installer on its classic names, as an older stub does.
// Inline, so that what a stub cannot honour is no code in it.
inline bool Announces(std::uint32_t feature) {
  if ((platform::ReadableFeatures & feature) == 0) return false;
  const std::optional<std::uint32_t> features = AnnouncedFeatures();
  return features && (*features & feature) != 0;
}

}  // namespace lzsfx
