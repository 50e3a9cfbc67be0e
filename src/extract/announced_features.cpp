#include "extract/announced_features.h"

#include "archive/catalog_format.h"
#include "common/stub_layout.h"
#include "platform/system.h"

namespace lzsfx {

std::optional<std::uint32_t> AnnouncedFeatures() {
  return ParseFeatureFlags(platform::LoadStringResource(FeatureFlagsResource, CatalogTextBufferSize));
}

}  // namespace lzsfx
