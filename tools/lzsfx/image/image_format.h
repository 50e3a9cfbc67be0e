// The kinds of program file a stub can be.
#pragma once

namespace lzsfx {

enum class ImageFormat { Pe32, Pe32Plus, Elf32, Elf64 };

constexpr const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Pe32: return "PE32";
    case ImageFormat::Pe32Plus: return "PE32+";
    case ImageFormat::Elf32: return "ELF32";
    case ImageFormat::Elf64: return "ELF64";
  }
  return "?";
}

}  // namespace lzsfx
