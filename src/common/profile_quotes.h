// The quote rule of profile files, which the configuration entry is: the reader takes one
// pair of matching quotes (' or ") around a value away, as the Windows profile reader does,
// and the builder writes a value that has such a pair itself inside one more pair of '"',
// so that every stub reads it back as it was given. The Linux stub's profile reader
// (platform/posix/posix_profile.cpp) keeps its own copy of the test, so that its bytes stay.
#pragma once

#include <string_view>

namespace lzsfx {

constexpr bool IsEnclosedInQuotes(std::string_view value) {
  return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

}  // namespace lzsfx
