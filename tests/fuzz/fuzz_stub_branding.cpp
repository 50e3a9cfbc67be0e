// Fuzz target of the builder's stub reader and branding writer: any bytes as the stub of a
// build that sets an icon, version information, the execution level and texts, so that
// its resource tree is read, laid out anew and written back. The seeds are real stubs,
// large enough for the fuzzer to reach their nested resource directories.
#include "branding_round_trip.h"

namespace {

// The smallest icon: one 1x1 image of a few bytes.
constexpr std::uint8_t Icon[] = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 4, 0, 0, 0, 22, 0, 0, 0, 1, 2, 3, 4};
constexpr char Texts[] = "Caption=Fuzz\nCancelButton=Stop\nErrorCaption=Oops\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const lzsfx::tool::Branding branding = [] {
    lzsfx::tool::Branding made;
    made.icon = lzsfx::fuzzing::ScratchInput("fixed.ico", Icon);
    made.texts = lzsfx::fuzzing::ScratchInput(
        "fixed.txt", std::span(reinterpret_cast<const std::uint8_t*>(Texts), sizeof Texts - 1));
    made.versionInfo = {{"FileVersion", "1.2.3.4"}, {"ProductName", "fuzz"}};
    made.executionLevel = lzsfx::tool::ExecutionLevel::HighestAvailable;
    return made;
  }();
  lzsfx::fuzzing::BuildAndReadBack(std::span(data, size), branding);
  return 0;
}
