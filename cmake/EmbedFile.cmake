# Writes a C++ source that holds a file's bytes, for the stubs and language sets built into lzsfx.
# Usage: cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DSYMBOL=name -P EmbedFile.cmake
# The source defines lzsfx::tool::embedded::SYMBOL, a std::span over the bytes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Lines of 32 bytes keep the source readable for the compiler's diagnostics.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT} by cmake/EmbedFile.cmake; do not edit.\n"
  "#include <cstdint>\n#include <span>\n\n"
  "namespace lzsfx::tool::embedded {\n"
  "namespace {\nconst std::uint8_t bytes[${size} + 1] = {\n${bytes}0};\n}  // namespace\n"
  "extern const std::span<const std::uint8_t> ${SYMBOL}(bytes, ${size});\n"
  "}  // namespace lzsfx::tool::embedded\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
