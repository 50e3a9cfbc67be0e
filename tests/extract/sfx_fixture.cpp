/*
 * Builds and edits self-extracting program files in memory for the end-to-end tests. Compress
 * returns the parts so that a test can alter them. Assemble then writes the stub's own size into
 * its offset slot before appending the archive bytes, so the archive starts right after the image.
 * OverwriteOffsetText rewrites that slot in place, and the whole-file helpers move the bytes to
 * and from disk, throwing runtime_error on failure.
 */
#include "extract/sfx_fixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "image/stub_image.h"

namespace lzsfx::test_fixture {

std::string ConfigText(const std::vector<std::string>& lines) {
  std::string text = "[VESK Configuration]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  // The final CR LF adds a blank line: {"Executable=A.TXT"} gives the header line, that line, and
  // then an empty line.
  return text + "\r\n";
}

ArchiveParts Compress(const Fixture& fixture) {
  return test_support::CompressArchive(fixture.Files, fixture.ConfigText, fixture.ConfigName);
}

ByteBuffer Assemble(const ByteBuffer& stubImage, const ArchiveParts& parts, WithRecord record) {
  ByteBuffer file = stubImage;
  const StubImage image = InspectImage(MemoryByteSource(file));
  // The offset is the stub's size, taken before the archive is appended.
  PatchArchiveOffset(file, image, static_cast<std::uint32_t>(file.size()));
  const ByteBuffer archive = test_support::ArchiveBytes(parts, record);
  file.insert(file.end(), archive.begin(), archive.end());
  return file;
}

ByteBuffer BuildSelfExtractor(const ByteBuffer& stubImage, const Fixture& fixture) {
  return Assemble(stubImage, Compress(fixture));
}

void OverwriteOffsetText(ByteBuffer& program, const std::string& text) {
  const StubImage image = InspectImage(MemoryByteSource(program));
  // Writes min(slot length, text size) characters; a shorter text leaves the slot's remaining
  // characters as they were, and each PE character gets a zero high byte.
  const std::size_t characterSize = image.IsPe() ? 2 : 1;  // UTF-16LE in PE resources, ASCII in ELF
  for (std::size_t i = 0; i < image.offsetSlotLength && i < text.size(); ++i) {
    const std::size_t position = image.offsetSlot + i * characterSize;
    program.at(position) = static_cast<std::uint8_t>(text[i]);
    if (characterSize == 2) program.at(position + 1) = 0;
  }
}

ByteBuffer ReadWholeFile(const std::string& nativePath) {
  std::ifstream in(nativePath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + nativePath);
  return ByteBuffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& nativePath, const ByteBuffer& bytes) {
  std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a failed open and a short write both throw.
  if (!out) throw std::runtime_error("cannot write " + nativePath);
}

}  // namespace lzsfx::test_fixture
