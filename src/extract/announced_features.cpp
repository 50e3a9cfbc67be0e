/*
 * Reads the installer's feature mask from its string resource and tests feature bits against it; a
 * mask that cannot be read announces nothing.
 */
#include "extract/announced_features.h"

#include "archive/catalog_format.h"
#include "common/stub_layout.h"
#include "platform/system.h"

namespace lzsfx {

std::optional<std::uint32_t> AnnouncedFeatures() {
  return ParseFeatureFlags(platform::LoadStringResource(FeatureFlagsResource, CatalogTextBufferSize));
}

bool Announces(std::uint32_t feature) {
  const std::optional<std::uint32_t> features = AnnouncedFeatures();
  return features && (*features & feature) != 0;
}

}  // namespace lzsfx
