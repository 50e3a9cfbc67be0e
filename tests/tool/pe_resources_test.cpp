// PE resources in-process: the tree read from and written into synthetic stubs (in place,
// or as a new last section), the icon group, the version information, the manifest's
// execution level, the texts file and the language sets, and the POSIX stub's texts slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "branding/icon_resource.h"
#include "branding/installer_branding.h"
#include "branding/language_sets.h"
#include "branding/texts_file.h"
#include "branding/version_resource.h"
#include "common/stub_layout.h"
#include "common/runtime_text.h"
#include "common/stub_layout.h"
#include "files/tool_files.h"
#include "image/pe_resources.h"
#include "image/resource_replacement.h"
#include "image/stub_image.h"
#include "tool/synthetic_stubs.h"

namespace lzsfx::tool {
namespace {

using testing_stubs::Bytes;
using testing_stubs::MakePe;
using testing_stubs::OptionalHeader;
using testing_stubs::Put;

ResourceTree ReadTree(const Bytes& image) {
  const MemoryByteSource source(image);
  return ReadResourceTree(source, ReadPeHeaders(source));
}

ResourceItem Item(std::uint16_t type, std::uint16_t id, std::vector<std::uint8_t> data) {
  return ResourceItem{{type, false, {}}, {id, false, {}}, LanguageNeutral, 0, std::move(data), 0};
}

// The synthetic stub with a second section after .rsrc, so resources cannot grow in place.
Bytes MakePeWithTrailingSection(bool plus) {
  Bytes b = MakePe(plus);
  const std::size_t optionalSize = plus ? 240 : 224;
  Put(b, OptionalHeader - 24 + 6, 2, 2);             // two sections
  Put(b, OptionalHeader + 32, 0x1000, 4);            // SectionAlignment
  Put(b, OptionalHeader + 36, 0x200, 4);             // FileAlignment
  const std::size_t second = OptionalHeader + optionalSize + 40;
  testing_stubs::PutText(b, second, ".reloc");
  Put(b, second + 8, 0x10, 4);
  Put(b, second + 12, 0x2000, 4);
  Put(b, second + 16, 0x200, 4);
  Put(b, second + 20, 0x400, 4);
  b.resize(0x600, 0);
  return b;
}

// The same with its headers moved up so that they fill their 512 bytes (as the Windows stubs'
// do): a third section header needs the headers widened and every section moved.
Bytes MakePeWithFullHeaders() {
  Bytes b = MakePeWithTrailingSection(false);
  constexpr std::size_t moved = 0xA0, headersEnd = OptionalHeader + 224 + 2 * 40;
  std::memmove(b.data() + moved, b.data() + testing_stubs::PeHeader, headersEnd - testing_stubs::PeHeader);
  std::fill(b.begin() + testing_stubs::PeHeader, b.begin() + moved, 0);
  Put(b, 0x3C, moved, 4);
  return b;
}

Bytes MakePeAligned(bool plus) {
  Bytes b = MakePe(plus);
  Put(b, OptionalHeader + 32, 0x1000, 4);
  Put(b, OptionalHeader + 36, 0x200, 4);
  return b;
}

TEST(PeResources, RewrittenTreeKeepsEveryItemAndStringOne) {
  const struct {
    const char* name;
    Bytes image;
    std::size_t iconSize;
    std::size_t sections;  // afterwards
  } cases[] = {
      {"PE32, in place", MakePeAligned(false), 5000, 1},
      {"PE32+, in place", MakePeAligned(true), 5000, 1},
      {"PE32, new last section", MakePeWithTrailingSection(false), 5000, 3},  // larger than the old section
      {"PE32+, new last section", MakePeWithTrailingSection(true), 5000, 3},
      {"PE32, fits the old section before another", MakePeWithTrailingSection(false), 8, 2},
      {"PE32, new last section behind widened headers", MakePeWithFullHeaders(), 5000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceTree tree = ReadTree(c.image);
    const std::size_t before = tree.Items().size();
    tree.Put(Item(RtIcon, 1, std::vector<std::uint8_t>(c.iconSize, 0xAB)));
    tree.Put(Item(RtManifest, 1, {'<', 'x', '/', '>'}));
    Bytes out = ReplaceResources(c.image, tree);

    const MemoryByteSource source(out);
    const PeHeaders pe = ReadPeHeaders(source);
    EXPECT_EQ(pe.sections.size(), c.sections);
    if (c.sections == 2) {
      EXPECT_EQ(out.size(), c.image.size());  // nothing moved
    }
    const ResourceTree back = ReadResourceTree(source, pe);
    ASSERT_EQ(back.Items().size(), before + 2);
    ASSERT_NE(back.Find(RtIcon, 1), nullptr);
    EXPECT_EQ(back.Find(RtIcon, 1)->data, std::vector<std::uint8_t>(c.iconSize, 0xAB));
    EXPECT_EQ(back.Find(RtString, 1)->data, ReadTree(c.image).Find(RtString, 1)->data);

    const StubImage image = InspectImage(source);
    EXPECT_EQ(image.offsetText, "000000000");
    EXPECT_EQ(image.imageEnd, out.size());
    EXPECT_EQ(out[image.checksumPosition], 0);
    PatchArchiveOffset(out, image, 1234);
    EXPECT_EQ(InspectImage(source).offsetText, "000001234");
  }
}

// Widening the headers moves every section's bytes: refused where a directory holds a file
// position (the debug directory here) rather than left pointing at the wrong bytes.
TEST(PeResources, HeadersThatCannotGrowAreRefused) {
  Bytes image = MakePeWithFullHeaders();
  Put(image, 0xA0 + 24 + 96 + 6 * 8, 0x1000, 4);  // debug directory
  Put(image, 0xA0 + 24 + 96 + 6 * 8 + 4, 0x1C, 4);
  ResourceTree tree = ReadTree(image);
  tree.Put(Item(RtIcon, 1, std::vector<std::uint8_t>(5000, 0xAB)));
  EXPECT_THROW(ReplaceResources(image, tree), ToolError);
}

TEST(PeResources, HostileTreesAreRefused) {
  const std::size_t raw = testing_stubs::RawData;
  const struct {
    const char* name;
    std::size_t at;
    std::uint64_t value;
  } mutations[] = {
      {"language level is a directory", raw + 0x4C, 0x80000000 | 0x38},  // points back: four levels
      {"type directory beyond the section", raw + 28, 0x80000000 | 0x7FFFFFF0},
      {"name string beyond the section", raw + 16, 0x80000000 | 0x7FFFFFF0},
      {"data entry beyond the section", raw + 0x4C, 0x7FFFFFF0},
  };
  for (const auto& m : mutations) {
    Bytes image = MakePe(false);
    Put(image, m.at, m.value, 4);
    EXPECT_THROW(ReadTree(image), ToolError) << m.name;
  }
}

TEST(Branding, IconGroupListsEveryImage) {
  // Two images: 16x16 of 40 bytes, 32x32 of 8 bytes.
  Bytes ico(6 + 2 * 16 + 48, 0);
  Put(ico, 2, 1, 2);
  Put(ico, 4, 2, 2);
  const struct {
    int width, bits, size, offset;
  } images[] = {{16, 32, 40, 38}, {32, 8, 8, 78}};
  for (int i = 0; i < 2; ++i) {
    const std::size_t e = 6 + 16 * i;
    ico[e] = ico[e + 1] = static_cast<std::uint8_t>(images[i].width);
    Put(ico, e + 4, 1, 2);
    Put(ico, e + 6, images[i].bits, 2);
    Put(ico, e + 8, images[i].size, 4);
    Put(ico, e + 12, images[i].offset, 4);
    ico[images[i].offset] = static_cast<std::uint8_t>(0x10 + i);
  }
  ResourceTree tree;
  tree.Put(Item(RtIcon, 7, {1}));  // an icon of the stub's own goes
  PutIcon(tree, ico);
  EXPECT_EQ(tree.Find(RtIcon, 7), nullptr);
  ASSERT_NE(tree.Find(RtIcon, 2), nullptr);
  EXPECT_EQ(tree.Find(RtIcon, 2)->data.size(), 8u);
  EXPECT_EQ(tree.Find(RtIcon, 2)->data[0], 0x11);
  const std::vector<std::uint8_t>& group = tree.Find(RtGroupIcon, 1)->data;
  ASSERT_EQ(group.size(), 6u + 2 * 14);
  EXPECT_EQ(group[4], 2);                      // count
  EXPECT_EQ(group[6 + 14], 32);                // second image's width
  EXPECT_EQ(group[6 + 14 + 12], 2);            // its resource id
  EXPECT_EQ(DescribeResources(tree), std::vector<std::string>{"icon: 2 images (16x16, 32x32)"});

  Bytes outside = ico;
  Put(outside, 6 + 16 + 12, 0xFFFFFFF0, 4);
  Bytes none = ico;
  Put(none, 4, 0, 2);
  for (const Bytes& bad : {outside, none, Bytes{'B', 'M'}}) EXPECT_THROW(PutIcon(tree, bad), ToolError);
  // A PNG is told how to become an icon.
  try {
    PutIcon(tree, Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    ADD_FAILURE() << "a PNG was taken as an icon";
  } catch (const ToolError& error) {
    EXPECT_NE(std::string(error.what()).find("convert it first"), std::string::npos) << error.what();
  }
}

TEST(Branding, VersionNumbersComeFromTheText) {
  const struct {
    const char* text;
    std::array<std::uint16_t, 4> numbers;
  } cases[] = {
      {"1.2.3.4", {1, 2, 3, 4}}, {"2.1 beta", {2, 1, 0, 0}}, {"7", {7, 0, 0, 0}},
      {"v3.0", {0, 0, 0, 0}},    {"1.2.3.4.5", {1, 2, 3, 4}}, {"65535.0", {65535, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionNumbers(c.text), c.numbers) << c.text;
  EXPECT_THROW(VersionNumbers("65536"), ToolError);
}

TEST(Branding, VersionResourceReadsBack) {
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"ProductVersion", "3.1"}, {"CompanyName", "K\xC5\xAF\xC5\x88 s.r.o."}, {"LegalCopyright", ""}};
  const std::vector<std::uint8_t> resource = MakeVersionResource(strings);
  EXPECT_EQ(ReadVersionStrings(resource), strings);
  // wLength of the root covers the whole resource; the fixed part carries 3.1.0.0 twice.
  EXPECT_EQ(resource[0] | (resource[1] << 8), static_cast<int>(resource.size()));
  const std::size_t fixed = 40;  // header, "VS_VERSION_INFO" and its padding
  EXPECT_EQ(resource[fixed] | (resource[fixed + 1] << 8) | (resource[fixed + 2] << 16) | (resource[fixed + 3] << 24),
            static_cast<int>(0xFEEF04BD));
  EXPECT_EQ(resource[fixed + 10], 3);  // dwFileVersionMS high word, low byte
  EXPECT_EQ(resource[fixed + 8], 1);
  EXPECT_EQ(resource[fixed + 18], 3);  // dwProductVersionMS

  EXPECT_EQ(ParseVersionInfoArgument("companyname=A=B"), (std::pair<std::string, std::string>{"CompanyName", "A=B"}));
  EXPECT_THROW(ParseVersionInfoArgument("Comments=x"), ToolError);
  EXPECT_THROW(ParseVersionInfoArgument("FileVersion"), ToolError);
  // A zero would end the value early: a response file line can carry one.
  EXPECT_THROW(MakeVersionResource({{"CompanyName", std::string("A\0B", 3)}}), ToolError);
}

TEST(Branding, FailuresKeepTheirKindAndSayWhatFailedOnce) {
  const struct {
    const char* name;
    Branding branding;
    ExitKind kind;
    const char* message;
  } cases[] = {
      {"a version number too large is a usage mistake", {.versionInfo = {{"FileVersion", "70000"}}}, ExitKind::Usage,
       "the stub's resources cannot be changed: version \"70000\": each number must be at most 65535"},
      {"a missing icon is named once", {.icon = "no-such-dir/app.ico"}, ExitKind::Failure,
       "the stub's resources cannot be changed: icon no-such-dir/app.ico: no such file"},
  };
  for (const auto& c : cases) {
    try {
      BrandStub(MakePeAligned(false), StubImage{}, c.branding);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.Kind(), c.kind) << c.name;
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

TEST(Branding, ExecutionLevelIsRewrittenInTheManifest) {
  const std::string manifest =
      "<trustInfo><requestedPrivileges>\n<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"
      "</requestedPrivileges></trustInfo>";
  const std::string changed = WithExecutionLevel(manifest, ExecutionLevel::RequireAdministrator);
  EXPECT_EQ(RequestedExecutionLevel(changed), "requireAdministrator");
  EXPECT_NE(changed.find("uiAccess=\"false\""), std::string::npos);
  EXPECT_EQ(WithExecutionLevel(changed, ExecutionLevel::AsInvoker), manifest);
  EXPECT_THROW(WithExecutionLevel("<assembly/>", ExecutionLevel::HighestAvailable), ToolError);
  EXPECT_EQ(ParseExecutionLevel("highestAvailable"), ExecutionLevel::HighestAvailable);
  EXPECT_FALSE(ParseExecutionLevel("admin"));
}

// A DLGTEMPLATE with a caption and controls of the given ids and texts; no font. By
// default the progress window's as in the stub: the cancel button (id 3) and a heading
// without id.
struct SmallControl {
  std::uint16_t id;
  std::u16string text;
};
std::vector<std::uint8_t> SmallDialog(const std::u16string& caption = u"Setup",
                                      const std::vector<SmallControl>& controls = {{3, u"Konec"}, {0xFFFF, u"Kopiruje se..."}}) {
  Bytes d(18, 0);
  Put(d, 8, controls.size(), 2);
  auto text = [&](const std::u16string& t) {
    for (char16_t c : t) d.push_back(static_cast<std::uint8_t>(c)), d.push_back(static_cast<std::uint8_t>(c >> 8));
    d.push_back(0), d.push_back(0);
  };
  d.push_back(0), d.push_back(0);  // no menu
  d.push_back(0), d.push_back(0);  // default class
  text(caption);
  for (const SmallControl& control : controls) {
    d.resize((d.size() + 3) / 4 * 4, 0);
    const std::size_t at = d.size();
    d.resize(at + 18, 0);
    Put(d, at + 16, control.id, 2);
    d.push_back(0xFF), d.push_back(0xFF), d.push_back(0x80), d.push_back(0);  // Button
    text(control.text);
    d.push_back(0), d.push_back(0);  // no creation data
  }
  return d;
}

// The stub's two dialogs: the progress window (named) and the overwrite question (numbered).
void PutStubDialogs(ResourceTree& tree) {
  tree.Put(ResourceItem{{RtDialog, false, {}}, {0, true, u"TAVOPROGRESSCLASS"}, LanguageNeutral, 0, SmallDialog(), 0});
  const std::vector<SmallControl> question = {{0x1, u""},
                                              {LZSFX_QUESTION_YES, u"Ano"},
                                              {LZSFX_QUESTION_YES_TO_ALL, u"Ano v\u0161em"},
                                              {LZSFX_QUESTION_NO, u"Ne"},
                                              {LZSFX_QUESTION_NO_TO_ALL, u"Ne v\u0161em"},
                                              {LZSFX_QUESTION_CANCEL, u"Storno"}};
  tree.Put(ResourceItem{{RtDialog, false, {}}, {LZSFX_QUESTION_DIALOG, false, {}}, LanguageNeutral, 0,
                        SmallDialog(u"File Exists", question), 0});
}

void PutTextsFile(ResourceTree& tree, std::string_view file, const std::string& name) {
  InstallerTexts texts;
  ReadTexts(file, name, texts);
  PutTexts(tree, texts);
}

TEST(Branding, TextsReplaceDialogAndStringTexts) {
  ResourceTree tree;
  PutStubDialogs(tree);
  PutTextsFile(tree,
           "\xEF\xBB\xBF# comment\r\nCaption=Instala\xC4\x8Dn\xC3\xAD program\r\n\r\n  CancelButton = Zru\xC5\xA1it\n"
           "FailureReport=Chyba %s v %s na %p.\\n%s%s\nOverwriteQuestion=%s existuje. P\xC5\x99" "epsat?\n"
           "OverwriteCaption=Soubor existuje\nNoToAllButton=Nic\n",
           "cs.txt");
  const std::vector<std::string> lines = DescribeResources(tree);
  // The question's texts go to its own dialog, its caption too; the progress window keeps its own.
  const std::vector<std::string> expected = {
      "text: Caption=\"Instala\xC4\x8Dn\xC3\xAD program\"", "text: Heading=\"Kopiruje se...\"",
      "text: CancelButton=\"Zru\xC5\xA1it\"", "text: OverwriteCaption=\"Soubor existuje\"", "text: YesButton=\"Ano\"",
      "text: YesToAllButton=\"Ano v\xC5\xA1" "em\"", "text: NoButton=\"Ne\"", "text: NoToAllButton=\"Nic\"",
      "text: QuestionCancelButton=\"Storno\"", "text: FailureReport=\"Chyba %s v %s na %p.\\n%s%s\"",
      "text: OverwriteQuestion=\"%s existuje. P\xC5\x99" "epsat?\""};
  EXPECT_EQ(lines, expected);

  const struct {
    const char* name;
    std::string file;
    const char* message;
  } refused[] = {
      {"unknown key", "Caption=a\nTitle=b\n", "cs.txt:2: unknown text \"Title\""},
      {"repeated key", "Caption=a\nCaption=b\n", "cs.txt:2: Caption is given twice"},
      {"fields differ", "FailureCaption=%s\n", "cs.txt:1: FailureCaption must hold the fields \"\""},
      {"fields reordered", "FailureReport=%s %p %s %s %s\n", "cs.txt:1: FailureReport must hold the fields"},
      {"the path left out", "OverwriteQuestion=Existuje. P\xC5\x99" "epsat?\n", "cs.txt:1: OverwriteQuestion must hold the fields \"%s\""},
      {"no equals", "Caption\n", "cs.txt:1: expected KEY=TEXT"},
      {"bad escape", "Caption=a\\q\n", "cs.txt:1: unknown escape \\q"},
      {"too long", "Heading=" + std::string(256, 'x') + "\n", "cs.txt:1: Heading is longer"},
      {"a NUL, which would end the dialog's text", std::string("Caption=a\0b\n", 12), "cs.txt:1: Caption holds a character"},
      {"U+FFFF, an ordinal to the dialog", "CancelButton=\xEF\xBF\xBFx\n", "cs.txt:1: CancelButton holds a character"},
      {"a NUL in a message", std::string("ErrorCaption=\0\n", 15), "cs.txt:1: ErrorCaption holds a character"},
  };
  for (const auto& r : refused) {
    try {
      PutTextsFile(tree, r.file, "cs.txt");
      ADD_FAILURE() << r.name << ": accepted";
    } catch (const ToolError& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << r.name << ": " << e.what();
    }
  }

  // A damaged block of the string table is said, not passed over; the texts that can be read stay.
  tree.Put(Item(RtString, static_cast<std::uint16_t>(static_cast<unsigned>(RuntimeTextId::OverwriteQuestion) / 16 + 1), {0x05}));
  const std::vector<std::string> damaged = DescribeResources(tree);
  EXPECT_NE(std::find(damaged.begin(), damaged.end(), expected[9]), damaged.end());  // FailureReport, another block
  EXPECT_EQ(damaged.back(), "text: the string table cannot be read");
}


// Every built-in set names every text, so that no installer mixes its language with the
// stub's own, and fits both stubs.
TEST(Branding, LanguageSetsAreCompleteAndFitBothStubs) {
  constexpr int PosixOnlyTexts[] = {
#define LZSFX_POSIX_TEXT(key, id, text) 0,
      LZSFX_POSIX_TEXTS(LZSFX_POSIX_TEXT)
#undef LZSFX_POSIX_TEXT
  };
  for (const char* code : {"en", "de", "fr", "es"}) {
    const InstallerTexts texts = LanguageTexts(code);
    EXPECT_EQ(texts.size(), std::size(AllRuntimeTexts)) << code;
    EXPECT_NO_THROW(TextsSlotBytes(texts, TextsSectionSize)) << code;
    ResourceTree tree;
    PutStubDialogs(tree);
    PutTexts(tree, texts);
    EXPECT_EQ(DescribeTexts(tree).size(), std::size(AllRuntimeTexts) - std::size(PosixOnlyTexts)) << code;
  }
  EXPECT_TRUE(LanguageTexts("cs").empty());  // the stub's own texts stay
  try {
    LanguageTexts("nl");
    ADD_FAILURE() << "nl accepted";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.Kind(), ExitKind::Usage);
    EXPECT_STREQ(e.what(), "--language is one of en, de, fr, es, cs, not \"nl\"");
  }
}

// The POSIX stub's slot holds what it shows (not the Windows help), reads back, and is
// refused when the texts do not fit; a damaged slot is said, not read past.
TEST(Branding, PosixTextsSlotReadsBack) {
  const InstallerTexts texts = {{RuntimeTextId::Heading, "\xC3\x9C" "berschrift"},
                                {RuntimeTextId::WindowsHelp, "/S"},
                                {RuntimeTextId::LinuxHelp, std::string(1000, 'h')}};
  const std::vector<std::uint8_t> slot = TextsSlotBytes(texts, 2048);
  ASSERT_EQ(slot.size(), 2048u);
  const std::vector<std::string> expected = {"text: Heading=\"\xC3\x9C" "berschrift\"",
                                             "text: LinuxHelp=\"" + std::string(1000, 'h') + "\""};
  EXPECT_EQ(DescribeTextsSlot(slot), expected);
  EXPECT_TRUE(DescribeTextsSlot(std::vector<std::uint8_t>(64, 0)).empty());  // the bare stub's slot
  EXPECT_THROW(TextsSlotBytes(texts, 1000), ToolError);

  std::vector<std::uint8_t> cut(slot.begin(), slot.begin() + 40);  // the help's record runs past the end
  EXPECT_EQ(DescribeTextsSlot(cut).back(), "text: the texts slot cannot be read");

  // A text only the POSIX stub shows may be longer than LoadStringA's buffer, not longer than its own.
  InstallerTexts read;
  EXPECT_NO_THROW(ReadTexts("LinuxHelp=" + std::string(PosixTextBufferSize - 1, 'x') + "\n", "t.txt", read));
  EXPECT_THROW(ReadTexts("LinuxHelp=" + std::string(PosixTextBufferSize, 'x') + "\n", "t.txt", read), ToolError);
  EXPECT_THROW(ReadTexts("Caption=" + std::string(WindowsTextBufferSize, 'x') + "\n", "t.txt", read), ToolError);
}

}  // namespace
}  // namespace lzsfx::tool
