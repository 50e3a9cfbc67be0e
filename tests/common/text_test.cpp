/*
 * Checks that Text agrees with std::string: every edit applied to both must leave equal contents,
 * equal sizes and a terminating zero byte. Search, concatenation, comparison, copy and move
 * ownership, and the refusal of sizes beyond memory follow. Self-referential edits are included
 * because their source bytes lie in the buffer being changed. These are appending itself,
 * appending its own tail, and assigning from a view of itself.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/failure.h"

namespace lzsfx {
namespace {

TEST(Text, EditsAsStdStringDoes) {
  // Each row applies one edit to "abcdef" in both types; the results must agree.
  const struct {
    const char* name;
    // Captureless lambdas convert to these plain function pointers, which lets the table be a
    // const array of aggregates.
    void (*onText)(Text&);
    void (*onString)(std::string&);
  } rows[] = {
      {"append", [](Text& t) { t.append("xyz"); }, [](std::string& s) { s.append("xyz"); }},
      {"append bytes", [](Text& t) { t.append(3, '-'); }, [](std::string& s) { s.append(3, '-'); }},
      {"append itself", [](Text& t) { t += t; }, [](std::string& s) { s += s; }},
      {"append its own tail", [](Text& t) { t.append(t.view().substr(3)); }, [](std::string& s) { s.append(s.substr(3)); }},
      {"insert at front", [](Text& t) { t.insert(0, "12"); }, [](std::string& s) { s.insert(0, "12"); }},
      {"insert bytes", [](Text& t) { t.insert(2, 2, '.'); }, [](std::string& s) { s.insert(2, 2, '.'); }},
      {"erase middle", [](Text& t) { t.erase(1, 2); }, [](std::string& s) { s.erase(1, 2); }},
      {"erase to end", [](Text& t) { t.erase(4); }, [](std::string& s) { s.erase(4); }},
      {"replace longer", [](Text& t) { t.replace(1, 1, "BBBB"); }, [](std::string& s) { s.replace(1, 1, "BBBB"); }},
      {"replace shorter", [](Text& t) { t.replace(0, 5, "Z"); }, [](std::string& s) { s.replace(0, 5, "Z"); }},
      {"resize up", [](Text& t) { t.resize(9, '!'); }, [](std::string& s) { s.resize(9, '!'); }},
      {"resize down", [](Text& t) { t.resize(2); }, [](std::string& s) { s.resize(2); }},
      {"pop and push", [](Text& t) { t.pop_back(); t.push_back('Q'); }, [](std::string& s) { s.pop_back(); s.push_back('Q'); }},
      {"clear", [](Text& t) { t.clear(); }, [](std::string& s) { s.clear(); }},
      {"grow a lot", [](Text& t) { for (int i = 0; i < 100; ++i) t += 'x'; },
       [](std::string& s) { for (int i = 0; i < 100; ++i) s += 'x'; }},
  };
  for (const auto& row : rows) {
    Text text("abcdef");
    std::string expected("abcdef");
    row.onText(text);
    row.onString(expected);
    EXPECT_EQ(text, expected) << row.name;
    EXPECT_EQ(text.size(), expected.size()) << row.name;
    // c_str must stay zero-terminated after every edit, clearing and shrinking included.
    EXPECT_EQ(text.c_str()[text.size()], '\0') << row.name;
  }
}

TEST(Text, SearchesConcatenatesAndCompares) {
  const Text path("C:\\TEMP\\A.TXT");
  // The last backslash is at index 7, just before A.TXT, which substr(8) then returns.
  EXPECT_EQ(path.rfind('\\'), 7u);
  EXPECT_EQ(path.find("TEMP"), 3u);
  EXPECT_EQ(path.find('?'), Text::npos);
  EXPECT_EQ(path.substr(8), "A.TXT");
  EXPECT_EQ("[" + path.substr(0, 2) + ']', "[C:]");
  EXPECT_EQ(Text("ab") + Text("cd"), "abcd");
  EXPECT_LT(Text("ab"), "ac");
  EXPECT_NE(Text("ab"), Text("abc"));
  const Text empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_STREQ(empty.c_str(), "");
  // Built from a view with an explicit length, so the embedded zero is kept instead of ending the
  // text at one byte.
  Text withNul(std::string_view("a\0b", 3));
  EXPECT_EQ(withNul.size(), 3u);
}

TEST(Text, CopiesAndMovesOwnTheirBytes) {
  Text original("shared?");
  Text copy = original;
  copy[6] = '!';
  EXPECT_EQ(original, "shared?");
  // The moved-from Text is left empty, which the next check relies on.
  Text moved = static_cast<Text&&>(copy);
  EXPECT_EQ(moved, "shared!");
  EXPECT_TRUE(copy.empty());
  // The view points into moved's own buffer, so its bytes must be read before they are replaced;
  // the result is the text without its first byte.
  moved = moved.view().substr(1);  // assigned from a view into itself
  EXPECT_EQ(moved, "hared!");
}

TEST(Text, SizeBeyondMemoryIsRefusedOrRaised) {
  Text text("kept");
  // npos / 2 + 1 is beyond any allocation. TryResize reports it with false and leaves the contents
  // as they were, while resize raises EOutOfMemory for the same size.
  EXPECT_FALSE(text.TryResize(Text::npos / 2 + 1));
  EXPECT_EQ(text, "kept");
  EXPECT_THROW(text.resize(Text::npos / 2 + 1), EOutOfMemory);
}

}  // namespace
}  // namespace lzsfx
