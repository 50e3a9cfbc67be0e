// Reading and patching the archive offset slot of PE and ELF stubs: small synthetic images
// built here field by field, every truncation and a set of hostile header values, and the
// real stub of this build when there is one.
#include "image/pe_checksum.h"
#include "image/stub_image.h"

#include "platform/system.h"
#include "tool/synthetic_stubs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lzsfx {
namespace {

using namespace testing_stubs;

StubImage Inspect(const Bytes& b) { return InspectImage(MemoryByteSource(b)); }

struct ImageCase {
  const char* name;
  Bytes image;
  ImageFormat format;
  std::uint64_t imageEnd;
};

std::vector<ImageCase> ImageCases() {
  return {{"pe32", MakePe(false), ImageFormat::Pe32, 0x400},
          {"pe32plus", MakePe(true), ImageFormat::Pe32Plus, 0x400},
          {"elf32", MakeElf(false), ImageFormat::Elf32, ElfProgramHeader(false) + 32},
          {"elf64", MakeElf(true), ImageFormat::Elf64, ElfProgramHeader(true) + 56}};
}

class StubImageFormats : public testing::TestWithParam<ImageCase> {};

TEST_P(StubImageFormats, FindsSlotAndPatchesIt) {
  Bytes image = GetParam().image;
  const StubImage stub = Inspect(image);
  EXPECT_EQ(stub.format, GetParam().format);
  EXPECT_EQ(stub.imageEnd, GetParam().imageEnd);
  EXPECT_EQ(stub.offsetText, "000000000");
  EXPECT_EQ(stub.offsetSlotLength, 9u);
  EXPECT_NO_THROW(CheckFreshStub(stub, image.size()));

  PatchArchiveOffset(image, stub, 46592);
  const StubImage patched = Inspect(image);
  EXPECT_EQ(patched.offsetText, "000046592");
  EXPECT_EQ(StoredArchiveOffset(patched), 46592);
  EXPECT_EQ(patched.offsetSlot, stub.offsetSlot);
  if (stub.IsPe()) {
    EXPECT_EQ(image[StringBlock + 4 + 2 * 4], '4');  // UTF-16LE: digit, zero byte
    EXPECT_EQ(image[StringBlock + 4 + 2 * 4 + 1], 0);
    EXPECT_EQ(image[OptionalHeader + 64], 0);        // stale CheckSum cleared for recomputation
  }

  // Appending anything makes it a stub that already carries an archive.
  EXPECT_THROW(CheckFreshStub(Inspect(image), image.size()), ToolError);
  image.push_back(1);
  EXPECT_THROW(CheckFreshStub(stub, image.size()), ToolError);
}

// Every prefix of a valid image is refused with ToolError (or, where the cut falls
// after everything the reader needs, still read correctly): never a read outside the buffer.
TEST_P(StubImageFormats, EveryTruncationIsRefusedCleanly) {
  const Bytes& image = GetParam().image;
  for (std::size_t length = 0; length < image.size(); ++length) {
    const Bytes prefix(image.begin(), image.begin() + length);
    try {
      const StubImage stub = Inspect(prefix);
      EXPECT_EQ(stub.offsetText, "000000000") << "length " << length;
      EXPECT_GT(stub.imageEnd, length) << "an image cut short must show an end past the file";
    } catch (const ToolError&) {
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, StubImageFormats, testing::ValuesIn(ImageCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Hostile header values: each one is refused with a ToolError.
TEST(StubImage, RefusesHostileHeaders) {
  const std::size_t section = OptionalHeader + 224;
  struct Mutation {
    const char* name;
    std::size_t at;
    std::uint64_t value;
    int width;
  };
  const Mutation mutations[] = {
      {"e_lfanew far outside", 0x3C, 0xFFFFFFF0, 4},
      {"no PE signature", PeHeader, 0x4550FFFF, 4},
      {"unknown optional magic", OptionalHeader, 0x107, 2},
      {"optional header too short", PeHeader + 20, 40, 2},
      {"65535 sections", PeHeader + 6, 0xFFFF, 2},
      {"no resource directory", OptionalHeader + 92 + 4 + 16, 0, 4},
      {"resource RVA outside sections", OptionalHeader + 92 + 4 + 16, 0x9000, 4},
      {"section raw data beyond file", section + 20, 0xFFFFFF00, 4},
      {"no RT_STRING id", RawData + 24, 7, 4},
      {"type entry not a directory", RawData + 28, 0x20, 4},
      {"65535 named entries", RawData + 12, 0xFFFF, 2},
      {"no block 1", RawData + 0x30, 2, 4},
      {"string data RVA outside", RawData + 0x50, 0x7FFFFFFF, 4},
      {"string block size huge", RawData + 0x54, 0xFFFFFFFF, 4},
      {"string 1 longer than its block", StringBlock + 2, 0x7FFF, 2},
  };
  for (const Mutation& m : mutations) {
    Bytes image = MakePe(false);
    Put(image, m.at, m.value, m.width);
    EXPECT_THROW(Inspect(image), ToolError) << m.name;
  }

  Bytes elfHeaderOnly = MakeElf(true);
  elfHeaderOnly.resize(64);
  const struct {
    const char* name;
    Bytes image;
  } others[] = {
      {"empty", {}},
      {"text file", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
      {"MZ only", Bytes{'M', 'Z'}},
      {"ELF header only", elfHeaderOnly},
  };
  for (const auto& o : others) EXPECT_THROW(Inspect(o.image), ToolError) << o.name;

  Bytes elf = MakeElf(true);
  Put(elf, 64 + 48 + 2 * 64 + 24, 0xFFFFFFFFFFFF0000ull, 8);  // .lzsfx_offset beyond the file
  EXPECT_THROW(Inspect(elf), ToolError);
  elf = MakeElf(true);
  Put(elf, 64 + 48 + 2 * 64, 1, 4);  // renamed to .shstrtab: no slot
  EXPECT_THROW(Inspect(elf), ToolError);
}

// Files that would show the tools one archive offset while the stub reads another are
// refused: where the loader's lookup (a binary search over sorted ids; the language by the
// user's settings) or the loaded segment could give another slot than the headers name.
// Free room of the synthetic PE's resource section, for the directories added here.
constexpr std::size_t ExtraDirectory = RawData + 0x100, ExtraEntry = RawData + 0x120, DecoyBlock = RawData + 0x140;

// A second language (0x407) for string block 1, whose string 1 names another offset.
Bytes WithSecondLanguage(std::uint32_t firstLanguage, std::uint32_t secondLanguage) {
  Bytes b = MakePe(false);
  Put(b, ExtraDirectory + 14, 2, 2);
  Put(b, ExtraDirectory + 16, firstLanguage, 4);
  Put(b, ExtraDirectory + 20, ExtraEntry - RawData, 4);
  Put(b, ExtraDirectory + 24, secondLanguage, 4);
  Put(b, ExtraDirectory + 28, 0x50, 4);  // the block of MakePe
  Put(b, ExtraEntry, SectionRva + (DecoyBlock - RawData), 4);
  Put(b, ExtraEntry + 4, 2 + 2 + 18 + 28, 4);
  Put(b, DecoyBlock + 2, 9, 2);
  PutText(b, DecoyBlock + 4, std::string("0\0" "0\0" "0\0" "0\0" "0\0" "0\0" "9\0" "9\0" "9\0", 18));
  Put(b, RawData + 0x34, 0x80000000 | (ExtraDirectory - RawData), 4);  // block 1's languages
  return b;
}

// The type directory of RT_STRING replaced by one with the given block ids, each leading
// to a language directory of its own (the second to a copy of MakePe's).
Bytes WithBlocks(std::uint32_t firstId, std::uint32_t secondId, bool shareLanguages = false) {
  Bytes b = MakePe(false);
  Put(b, ExtraDirectory + 14, 2, 2);
  Put(b, ExtraDirectory + 16, firstId, 4);
  Put(b, ExtraDirectory + 20, 0x80000000 | (shareLanguages ? 0x38 : ExtraEntry - RawData), 4);
  Put(b, ExtraDirectory + 24, secondId, 4);
  Put(b, ExtraDirectory + 28, 0x80000000 | 0x38, 4);
  Put(b, ExtraEntry + 14, 1, 2);
  Put(b, ExtraEntry + 16, 0x409, 4);
  Put(b, ExtraEntry + 20, 0x50, 4);
  Put(b, RawData + 28, 0x80000000 | (ExtraDirectory - RawData), 4);  // RT_STRING's blocks
  return b;
}

TEST(StubImage, AmbiguousSlotsAreRefused) {
  EXPECT_NO_THROW(Inspect(WithBlocks(1, 2)));  // the constructions themselves are sound
  const std::size_t elfSlotHeader = 64 + 48 + 2 * 64;
  Bytes elfDecoy = MakeElf(true);  // the section header points at a decoy; the stub reads its address
  const std::size_t decoyAt = elfDecoy.size();
  PutText(elfDecoy, decoyAt, std::string("000000999\0", 10));
  Put(elfDecoy, ElfProgramHeader(true) + 32, elfDecoy.size(), 8);
  Put(elfDecoy, ElfProgramHeader(true) + 40, elfDecoy.size(), 8);
  Put(elfDecoy, elfSlotHeader + 24, decoyAt, 8);
  Bytes elfSecondSlot = MakeElf(true);  // the null section named .lzsfx_offset too
  Put(elfSecondSlot, 64 + 48, 11, 4);
  Put(elfSecondSlot, 64 + 48 + 4, 1, 4);
  Put(elfSecondSlot, 64 + 48 + 16, ElfLoadAddress + 64 + 32, 8);
  Put(elfSecondSlot, 64 + 48 + 24, 64 + 32, 8);
  Put(elfSecondSlot, 64 + 48 + 32, 10, 8);
  Bytes elfUnloaded = MakeElf(true);
  Put(elfUnloaded, 0x38, 0, 2);  // no program headers: nothing maps the slot
  Bytes peUnaligned = MakePe(false);
  Put(peUnaligned, OptionalHeader + 224 + 20, RawData + 1, 4);  // Windows reads from RawData
  Bytes peHugeSection = MakePe(false);
  Put(peHugeSection, OptionalHeader + 224 + 16, 0x7FFF0000, 4);  // claims 2 GiB of raw data
  const struct {
    const char* name;
    Bytes image;
  } cases[] = {
      {"two languages of block 1", WithSecondLanguage(0x407, 0x409)},
      {"languages unsorted", WithSecondLanguage(0x409, 0x407)},
      {"block ids unsorted", WithBlocks(2, 1)},
      {"block id twice", WithBlocks(1, 1)},
      {"a language directory shared", WithBlocks(1, 2, true)},
      {"ELF slot header off its segment", elfDecoy},
      {"ELF slot section twice", elfSecondSlot},
      {"ELF slot not loaded", elfUnloaded},
      {"PE raw data off Windows' boundary", peUnaligned},
      {"PE section larger than the file", peHugeSection},
      {"PE slot not ASCII: the user's code page converts it", MakePe(false, u"00000000\u00e9")},
      {"PE slot longer than the stub reads", MakePe(false, std::u16string(300, u'0'))},
      {"ELF slot longer than the stub's array", MakeElf(true, "0000000000")},
  };
  for (const auto& c : cases) EXPECT_THROW(Inspect(c.image), ToolError) << c.name;
}

TEST(StubImage, SlotTextsThatAreNoFreshPlaceholder) {
  const struct {
    const char* name;
    Bytes image;
    const char* text;
  } cases[] = {
      {"eight digits", MakePe(false, u"00000000"), "00000000"},
      {"already patched", MakePe(true, u"000046592"), "000046592"},
  };
  for (const auto& c : cases) {
    const StubImage stub = Inspect(c.image);
    EXPECT_EQ(stub.offsetText, c.text) << c.name;
    EXPECT_THROW(CheckFreshStub(stub, c.image.size()), ToolError) << c.name;
  }
  Bytes image = MakePe(false, u"00000000");
  EXPECT_THROW(PatchArchiveOffset(image, Inspect(image), 1), ToolError);
}

TEST(StubImage, StoredOffsetFollowsTheStubsConversion) {
  const struct {
    std::string text;
    std::int32_t value;  // -1: refused
  } cases[] = {{"000046592", 46592}, {"  46592", 46592}, {"$0000B600", 46592}, {"", -1},
               {"46592 ", -1},       {"-00000001", -1},  {"abc", -1}};
  for (const auto& c : cases) {
    StubImage stub;
    stub.offsetText = c.text;
    if (c.value < 0) {
      EXPECT_THROW(StoredArchiveOffset(stub), ToolError) << c.text;
    } else {
      EXPECT_EQ(StoredArchiveOffset(stub), c.value) << c.text;
    }
  }
}

TEST(StubImage, FormatsNineDigits) {
  EXPECT_EQ(FormatArchiveOffset(0), "000000000");
  EXPECT_EQ(FormatArchiveOffset(46592), "000046592");
  EXPECT_EQ(FormatArchiveOffset(999999999), "999999999");
  EXPECT_THROW(FormatArchiveOffset(1000000000), ToolError);
}

TEST(StubImage, SignedFileEndsItsArchiveAtTheCertificateTable) {
  Bytes image = MakePe(false);
  const std::size_t certificateEntry = OptionalHeader + 92 + 4 + 4 * 8;
  Put(image, certificateEntry, 0x800, 4);
  Put(image, certificateEntry + 4, 0x100, 4);
  image.resize(0x900);
  const StubImage stub = Inspect(image);
  EXPECT_EQ(stub.certificateTable.offset, 0x800u);
  EXPECT_EQ(ArchiveRegionEnd(stub, image.size()), 0x800u);
  EXPECT_THROW(CheckFreshStub(stub, 0x400), ToolError);  // a signed stub is refused
  EXPECT_EQ(ArchiveRegionEnd(Inspect(MakePe(false)), 0x900), 0x900u);
}

TEST(PeChecksum, SumsWordsAndLengthWhateverThePieces) {
  // Words 0x0201 + 0x0403 + 0x0005 = 0x0609, plus the length 5.
  const Bytes bytes{1, 2, 3, 4, 5};
  PeChecksum whole;
  whole.Add(bytes);
  EXPECT_EQ(whole.Finish(), 0x0609u + 5);

  // Carries fold back into 16 bits: 0xFFFF + 0x0002 = 0x10001 -> 0x0002.
  PeChecksum carry;
  carry.Add(Bytes{0xFF, 0xFF, 0x02, 0x00});
  EXPECT_EQ(carry.Finish(), 0x0002u + 4);

  Bytes large(100001);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  PeChecksum reference;
  reference.Add(large);
  for (std::size_t piece : {1u, 3u, 4096u, 4097u}) {
    PeChecksum split;
    for (std::size_t at = 0; at < large.size(); at += piece) {
      split.Add(std::span(large).subspan(at, std::min(piece, large.size() - at)));
    }
    EXPECT_EQ(split.Finish(), reference.Finish()) << "pieces of " << piece;
  }
}

#ifdef LZSFX_STUB_PATH
// The stub of this build has a fresh slot, nothing after its image, and patches cleanly.
TEST(StubImage, RealStubOfThisBuild) {
  std::ifstream in(LZSFX_STUB_PATH, std::ios::binary);
  ASSERT_TRUE(in) << LZSFX_STUB_PATH;
  Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const StubImage stub = Inspect(image);
  EXPECT_NO_THROW(CheckFreshStub(stub, image.size()));
  EXPECT_EQ(stub.imageEnd, image.size());
  PatchArchiveOffset(image, stub, static_cast<std::uint32_t>(image.size()));
  EXPECT_EQ(StoredArchiveOffset(Inspect(image)), static_cast<std::int32_t>(image.size()));

  // Its announcement slot: fresh, then patched beside the offset without touching it.
  EXPECT_EQ(stub.featureSlotLength, 8u);
  EXPECT_EQ(AnnouncedFeatures(stub), 0u);
  PatchFeatureFlags(image, stub, FeatureIntegrityRecord | FeatureCommandLine);
  const StubImage announced = Inspect(image);
  EXPECT_EQ(announced.featureText, "00000005");
  EXPECT_EQ(AnnouncedFeatures(announced), FeatureIntegrityRecord | FeatureCommandLine);
  EXPECT_EQ(StoredArchiveOffset(announced), static_cast<std::int32_t>(image.size()));
  EXPECT_EQ(FeatureNames(AnnouncedFeatures(announced)), (std::vector<std::string>{"integrityRecord", "commandLine"}));

  // What it honours is what the builder reads of it: the name table only where the system's
  // stub writes its names.
  EXPECT_EQ(ReadableFeatures(stub), platform::ReadableFeatures);
  EXPECT_EQ((ReadableFeatures(stub) & FeatureUnicodeNames) != 0, platform::WritesNameTable);
}
#endif

// A stub of an older builder has no announcement slot: it announces nothing and cannot be
// made to announce anything.
TEST_P(StubImageFormats, OlderStubAnnouncesNothing) {
  Bytes image = GetParam().image;
  const StubImage stub = Inspect(image);
  EXPECT_EQ(stub.featureSlotLength, 0u);
  EXPECT_EQ(AnnouncedFeatures(stub), 0u);
  EXPECT_EQ(ReadableFeatures(stub), 0u);
  const Bytes before = image;
  PatchFeatureFlags(image, stub, 0);
  EXPECT_EQ(image, before);
  EXPECT_THROW(PatchFeatureFlags(image, stub, FeatureUnicodeNames), ToolError);
}

TEST(StubImage, AnnouncementTexts) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> features;
  } cases[] = {
      {"00000000", 0u}, {"00000007", 7u},
      {"00000008", std::nullopt}, {"0000000a", std::nullopt},  // bit 3: a feature nobody knows
 {"0000001", std::nullopt}, {"000000001", std::nullopt},
      {"0000000G", std::nullopt}, {" 0000001", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseFeatureFlags(c.text), c.features) << c.text;
    StubImage stub;
    stub.featureSlotLength = 8;
    stub.featureText = c.text;
    stub.readableText = c.text;  // what a stub honours is written the same way
    if (c.features) {
      EXPECT_EQ(AnnouncedFeatures(stub), *c.features) << c.text;
      EXPECT_EQ(ReadableFeatures(stub), *c.features) << c.text;
    } else {
      EXPECT_THROW(AnnouncedFeatures(stub), ToolError) << c.text;
      // An empty string 3 is no string 3: the stub honours the record its slot implies.
      if (*c.text == '\0') EXPECT_EQ(ReadableFeatures(stub), FeatureIntegrityRecord);
      else EXPECT_THROW(ReadableFeatures(stub), ToolError) << c.text;
    }
  }
}

}  // namespace
}  // namespace lzsfx
