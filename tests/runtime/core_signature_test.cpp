// The signature notation: what the parser reads from good texts, and where it stops
// on bad ones.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/core/signature.h"

namespace rt {
namespace {

using Form = SignatureAlternative::Form;

// An alternative written back in the notation, to compare parses as text.
std::string spell(const std::vector<SignatureAlternative>& alternatives);

// Writes one alternative back as text. A null kind prints as "?". Ranges print as name{low,high},
// sized arrays as array#size, literals in single quotes.
std::string spell(const SignatureAlternative& a) {
  const std::string name(a.kind ? a.kind->name : "?");
  switch (a.form) {
    case Form::Base:
      return name;
    case Form::Range:
      return name + "{" + std::to_string(a.low) + "," + std::to_string(a.high) + "}";
    case Form::SizedArray:
      return "array#" + std::to_string(a.size);
    case Form::ArrayOf:
      // Recurses into the element alternatives. The "#size" part appears only when hasSize is set;
      // e.g. array<rgb>[16] spells "array#16 of (rgb)".
      return "array" + (a.hasSize ? "#" + std::to_string(a.size) : std::string()) + " of (" +
             spell(a.elements) + ")";
    case Form::Literal:
      return "'" + a.literal + "'";
  }
  // Reached only if form holds a value outside the five listed cases.
  return "";
}

std::string spell(const std::vector<SignatureAlternative>& alternatives) {
  std::string out;
  // The " or " goes only between alternatives: one alternative gives just its spelling, and an
  // empty list gives "".
  for (const SignatureAlternative& a : alternatives) out += (out.empty() ? "" : " or ") + spell(a);
  return out;
}

// The parse in a plain form: each parameter as "ref " / kinds / " opt", then
// " repeats", then "=> result".
std::string describe(const Signature& s) {
  std::string out;
  for (const SignatureParam& p : s.params) {
    out += "[" + std::string(p.byReference ? "ref " : "") + spell(p.alternatives) +
           (p.optional ? " opt" : "") + "]";
  }
  // "..." adds no parameter of its own; it only marks the last one as repeating, so "(count, ...)"
  // gives "[count] repeats".
  if (s.lastRepeats) out += " repeats";
  // An empty result means the text had no "->" part: "()" describes as "" but "() -> nil" as " =>
  // nil".
  if (!s.result.empty()) out += " => " + spell(s.result);
  return out;
}

// Ranges take signed 64-bit bounds, including the full int64 range. A low equal to high is
// accepted, and so is an array size of 0. Literals may hold spaces, commas, "->" and "|" without
// ending the parameter.
TEST(SignatureTest, GoodTextsParseToTheirParts) {
  struct Case {
    const char* text;
    const char* parsed;
  } cases[] = {
      {"()", ""},
      {"() -> nil", " => nil"},
      {"(text) -> count", "[text] => count"},
      {"(text|array) -> count", "[text or array] => count"},
      {"(text, int, count?) -> text", "[text][int][count opt] => text"},
      {"(@any?)", "[ref any opt]"},
      {"(@number, @text?) -> logical", "[ref number][ref text opt] => logical"},
      {"(count, ...) -> array", "[count] repeats => array"},
      {"(block, any?, ...) -> any", "[block][any opt] repeats => any"},
      {"(int[0..24], int[-80..80]) -> nil", "[int{0,24}][int{-80,80}] => nil"},
      {"(int[-9223372036854775808..9223372036854775807])",
       "[int{-9223372036854775808,9223372036854775807}]"},
      {"(key[5..5])", "[key{5,5}]"},
      {"(array[12]) -> template", "[array#12] => template"},
      {"(array[0])", "[array#0]"},
      {"(array<number>?)", "[array of (number) opt]"},
      {"(array<text|nil>) -> array<array<int[0..9]>>",
       "[array of (text or nil)] => array of (array of (int{0,9}))"},
      {"(array<number>|text) -> array[2]|nil", "[array of (number) or text] => array#2 or nil"},
      {"(array<array<text>[2]>?) -> array<rgb>[16]",
       "[array of (array#2 of (text)) opt] => array#16 of (rgb)"},
      {"(\"title\"|\"font\", any)", "['title' or 'font'][any]"},
      {"(\"\")", "['']"},
      {"(\"a b, c->d|e\")", "['a b, c->d|e']"},
      {"() -> noreturn", " => noreturn"},
      {"(dlgbytes|text|int, logical?, funcname|block?, int[0..2]) -> dialog",
       "[dlgbytes or text or int][logical opt][funcname or block opt][int{0,2}] => dialog"},
      {"(connection) -> text|nil", "[connection] => text or nil"},
      {"(form) -> text", "[form] => text"},
      {"(template|text|int, callback|block?) -> int[-1..2]",
       "[template or text or int][callback or block opt] => int{-1,2}"},
  };
  for (const Case& c : cases) {
    const SignatureParse parse = parseSignature(c.text);
    // ASSERT stops the case before *parse.signature could be read from an empty parse.
    ASSERT_TRUE(parse.signature) << c.text << ": " << parse.error;
    EXPECT_EQ(describe(*parse.signature), c.parsed) << c.text;
    EXPECT_TRUE(parse.error.empty()) << c.text;
  }
}

TEST(SignatureTest, BadTextsAreRefusedWithWhatAndWhere) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "expected \"(\" at character 1"},
      {"text", "expected \"(\" at character 1"},
      {"(text", "expected \")\" at character 6"},
      {"(text) ", "unexpected text at character 7"},
      {"(text)->text", "unexpected text at character 7"},
      {"(text) -> ", "expected a kind at character 11"},
      {"(text,int)", "expected \")\" at character 6"},
      {"(text , int)", "expected \")\" at character 6"},
      {"( text)", "expected a kind at character 2"},
      {"(Text)", "expected a kind at character 2"},
      {"(string)", "unknown kind \"string\" at character 2"},
      {"(text|)", "expected a kind at character 7"},
      {"(|text)", "expected a kind at character 2"},
      {"(text?"
       "?)",
       "expected \")\" at character 7"},
      {"(text?@)", "expected \")\" at character 7"},
      {"(@@text)", "expected a kind at character 3"},
      {"(...)", "\"...\" repeats nothing at character 5"},
      {"(text, ..., int)", "\"...\" must be the last parameter at character 13"},
      {"(text, ..., ...)", "\"...\" must be the last parameter at character 13"},
      {"(text...)", "expected \")\" at character 6"},
      {"(text[1..2])", "\"text\" takes no range at character 6"},
      {"(int[2..1])", "range ends below its start at character 10"},
      {"(int[1..])", "expected a number at character 9"},
      {"(int[..1])", "expected a number at character 6"},
      {"(int[+1..2])", "expected a number at character 6"},
      {"(int[1-2])", "expected \"..\" at character 7"},
      {"(int[1..2)", "expected \"]\" at character 10"},
      {"(int[1..99999999999999999999])", "expected a number at character 9"},
      {"(array[-1])", "array size out of range at character 10"},
      {"(array[2147483648])", "array size out of range at character 18"},
      {"(array[1..3])", "expected \"]\" at character 9"},
      {"(array[])", "expected a number at character 8"},
      {"(array<>)", "expected a kind at character 8"},
      {"(array<text)", "expected \">\" at character 12"},
      {"(array<text>[])", "expected a number at character 14"},
      {"(array<text>[2)", "expected \"]\" at character 15"},
      {"(array<text>[-2])", "array size out of range at character 16"},
      {"(array<noreturn>)", "\"noreturn\" can only be a result at character 8"},
      {"(\"open)", "unterminated literal at character 3"},
      {"(noreturn)", "\"noreturn\" can only be a result at character 2"},
      {"() -> noreturn|nil", "\"noreturn\" takes no alternatives at character 7"},
      {"() -> nil|noreturn", "\"noreturn\" takes no alternatives at character 7"},
      {"() -> text?", "unexpected text at character 11"},
  };
  for (const Case& c : cases) {
    const SignatureParse parse = parseSignature(c.text);
    // Every bad text must yield no signature at all and exactly this message, so a parse that
    // fails elsewhere or with other words fails the test.
    EXPECT_FALSE(parse.signature) << c.text;
    EXPECT_EQ(parse.error, c.error) << c.text;
  }
}

// Each kind in the table needs a unique name, a non-empty one-line description and a type letter
// from the listed set. findSignatureKind must return the table entry itself, compared by address.
TEST(SignatureTest, KindsAreNamedOnceAndDescribed) {
  std::set<std::string_view> names;
  for (const SignatureKindInfo& kind : signatureKinds()) {
    EXPECT_TRUE(names.insert(kind.name).second) << kind.name;
    EXPECT_EQ(findSignatureKind(kind.name), &kind) << kind.name;
    EXPECT_FALSE(kind.description.empty()) << kind.name;
    EXPECT_EQ(kind.description.find('\n'), std::string_view::npos) << kind.name;
    // The set includes a space and '*' besides the letters, so those two also count as valid
    // types.
    EXPECT_NE(std::string_view("NCLDABSPOU* ").find(kind.type), std::string_view::npos)
        << kind.name;
    // A range is a number's: a numeric kind holds numbers.
    if (kind.numeric) {
      EXPECT_EQ(kind.type, 'N') << kind.name;
    }
  }
  // A name not in the table, and the empty name, both look up as nullptr.
  EXPECT_EQ(findSignatureKind("strings"), nullptr);
  EXPECT_EQ(findSignatureKind(""), nullptr);
}

}  // namespace
}  // namespace rt
