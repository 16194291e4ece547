// The signature notation: its kinds and a strict parser of the grammar in the header.
#include "runtime/core/signature.h"

#include <charconv>
#include <limits>

namespace rt {

namespace {

// The order is the lister's order, and lookups take the first exact, case-sensitive name. Only
// numeric kinds take a range, so "int[1..5]" parses but "file[1..5]" does not, although file
// values are numbers; the ' ' type, held only by noreturn, is refused outside a result.
constexpr SignatureKindInfo kKinds[] = {
    // Plain values.
    {"any", '*', false, "any value"},
    {"nil", 'U', false, "NIL"},
    {"logical", 'L', false, "a logical, .T. or .F."},
    {"number", 'N', true, "a number, fraction allowed"},
    {"int", 'N', true, "a whole number"},
    {"count", 'N', true, "a whole number, 0 or more"},
    {"index", 'N', true, "a whole number, 1 or more (a position counted from 1)"},
    {"text", 'C', false, "a text of any bytes"},
    {"char", 'C', false, "a text of one character"},
    {"colour", 'C', false, "a colour string, pairs like \"W+/B,N/W\""},
    {"date", 'D', false, "a date"},
    {"array", 'A', false, "an array of any elements"},
    {"block", 'B', false, "a code block; the function evaluates it"},
    {"symbol", 'S', false, "a function symbol"},
    {"pointer", 'P', false, "an opaque pointer value"},
    {"object", 'O', false, "an object"},
    // Texts and numbers with a meaning to the program.
    {"funcname", 'C', false, "a text naming a public function (any case)"},
    {"callback", 'C', false,
     "a text naming a public function that a dialog calls with four numbers: its window "
     "handle, the message, wParam and lParam (any case)"},
    {"form", 'C', false,
     "a field-spec text as GETFORM takes it: fields joined by \"^\", each of nine "
     "positions joined by \",\""},
    {"screen", 'C', false, "a saved screen region, as SAVESCREEN returns it"},
    {"dlgbytes", 'C', false, "a compiled dialog template, as WVT__MAKEDLGTEMPLATE returns it"},
    {"key", 'N', true, "a console key code"},
    {"property", 'N', true, "a property code of the console window (WVTPROP_*)"},
    {"message", 'N', true, "a window message number"},
    {"rgb", 'N', true, "a colour as a number: red + green * 256 + blue * 65536"},
    {"timer", 'N', true, "a timer id"},
    {"file", 'N', false, "a file handle, as FOPEN and FCREATE return it"},
    // Handles of the platform, passed as numbers.
    {"window", 'N', false, "a window handle of this process"},
    {"dialog", 'N', false, "a dialog window handle, as the dialog functions return it"},
    {"dc", 'N', false, "a device context handle"},
    {"pen", 'N', false, "a pen handle"},
    {"brush", 'N', false, "a brush handle"},
    {"font", 'N', false, "a font handle"},
    {"bitmap", 'N', false, "a bitmap handle"},
    {"region", 'N', false, "a region handle"},
    {"gdi", 'N', false, "any GDI object handle (pen, brush, font, bitmap, region)"},
    {"icon", 'N', false, "an icon handle"},
    {"menu", 'N', false, "a menu handle"},
    {"cursor", 'N', false, "a mouse cursor handle"},
    {"picture", 'N', false, "a picture handle"},
    {"imagelist", 'N', false, "an image list handle"},
    // Values of the program's own making.
    {"connection", 'P', false, "a connection, as INETCONNECT returns it"},
    {"template", 'A', false, "a dialog template array of 12 elements, as the builders return it"},
    {"paintlist", 'A', false, "the objects of a paint list, as GETPAINT returns them"},
    {"paintentry", 'A', false, "a paint list's entry {id, objects}, as PURGEPAINT returns it"},
    // What a call does rather than a value (results only).
    {"noreturn", ' ', false, "the call does not return: it ends the program or leaves the block"},
};

// A recursive descent over the text; every failure records what was expected and
// where, and the first failure stands.
class Parser {
 public:
  // Keeps a view of the text, which must outlive the parser.
  explicit Parser(std::string_view text) : text_(text) {}

  SignatureParse run() {
    Signature signature;
    // Each step short-circuits on the first failure, and atEnd turns trailing text into an error:
    // "(int)x" fails with "unexpected text at character 6".
    if (expect("(") && params(signature) && expect(")") && result(signature) && atEnd()) {
      return {std::move(signature), std::string()};
    }
    return {std::nullopt, error_};
  }

 private:
  // Only the first failure is kept, with its position counted from 1; the result is always false
  // so that callers can write return fail(...).
  bool fail(std::string what) {
    if (error_.empty()) error_ = what + " at character " + std::to_string(position_ + 1);
    return false;
  }
  // position_ only advances by matched lengths, so it never passes the end and substr stays in
  // range.
  bool peek(std::string_view token) const { return text_.substr(position_).starts_with(token); }
  bool accept(std::string_view token) {
    if (!peek(token)) return false;
    position_ += token.size();
    return true;
  }
  bool expect(std::string_view token) {
    return accept(token) || fail("expected \"" + std::string(token) + "\"");
  }
  bool atEnd() { return position_ == text_.size() || fail("unexpected text"); }

  bool params(Signature& signature) {
    // Separators must be exactly ", ": for "(int,int)" the loop stops after the first int, and the
    // caller's expect reports "expected ")" at character 5".
    if (peek(")")) return true;
    do {
      if (signature.lastRepeats) return fail("\"...\" must be the last parameter");
      // The continue goes to the separator test, so "(int, ...)" ends here, while "(int, ...,
      // int)" meets the lastRepeats check on the next pass.
      if (accept("...")) {
        if (signature.params.empty()) return fail("\"...\" repeats nothing");
        signature.lastRepeats = true;
        continue;
      }
      SignatureParam param;
      param.byReference = accept("@");
      if (!kind(param.alternatives, false)) return false;
      param.optional = accept("?");
      signature.params.push_back(std::move(param));
    } while (accept(", "));
    return true;
  }

  bool result(Signature& signature) {
    // No result is accepted; the arrow needs its spaces on both sides.
    if (!accept(" -> ")) return true;
    const size_t start = position_;
    if (!kind(signature.result, true)) return false;
    for (const SignatureAlternative& alternative : signature.result) {
      // For a noreturn mixed with other alternatives, the error position goes back to the result's
      // start: "() -> noreturn|nil" reports character 7.
      if (alternative.kind && alternative.kind->type == ' ' && signature.result.size() > 1) {
        position_ = start;
        return fail("\"" + std::string(alternative.kind->name) + "\" takes no alternatives");
      }
    }
    return true;
  }

  bool kind(std::vector<SignatureAlternative>& alternatives, bool isResult) {
    do {
      SignatureAlternative alternative;
      if (!alternativeOf(alternative, isResult)) return false;
      alternatives.push_back(std::move(alternative));
    } while (accept("|"));
    return true;
  }

  bool alternativeOf(SignatureAlternative& alternative, bool isResult) {
    if (accept("\"")) return literal(alternative);
    const size_t start = position_;
    // A name is the longest run of lowercase ASCII letters, so "Int" fails as "expected a kind".
    while (position_ < text_.size() && text_[position_] >= 'a' && text_[position_] <= 'z') {
      ++position_;
    }
    const std::string_view name = text_.substr(start, position_ - start);
    if (name.empty()) return fail("expected a kind");
    alternative.kind = findSignatureKind(name);
    if (!alternative.kind) {
      // Errors about the name point back at its first character.
      position_ = start;
      return fail("unknown kind \"" + std::string(name) + "\"");
    }
    if (alternative.kind->type == ' ' && !isResult) {
      position_ = start;
      return fail("\"" + std::string(name) + "\" can only be a result");
    }
    // Element kinds are parsed as parameter kinds, so noreturn cannot be an element, and arrays
    // may nest: "array<array<int>>[2]" is an array of two arrays of whole numbers.
    if (name == "array" && accept("<")) {
      alternative.form = SignatureAlternative::Form::ArrayOf;
      if (!kind(alternative.elements, false) || !expect(">")) return false;
      return !accept("[") || arraySize(alternative);
    }
    if (!accept("[")) return true;
    // "array" with "[" but no "<" is the sized form; array is not numeric, so this test must come
    // before the range check.
    if (name == "array") {
      alternative.form = SignatureAlternative::Form::SizedArray;
      return arraySize(alternative);
    }
    if (!alternative.kind->numeric) {
      // Steps back so that the error points at the "[": "(text[1..2])" reports character 6.
      --position_;
      return fail("\"" + std::string(name) + "\" takes no range");
    }
    alternative.form = SignatureAlternative::Form::Range;
    if (!number(alternative.low) || !expect("..") || !number(alternative.high)) return false;
    // Equal ends are allowed; the check runs after the high number, so "(int[5..1])" reports
    // character 10, at the "]".
    if (alternative.low > alternative.high) return fail("range ends below its start");
    return expect("]");
  }

  // The N of "[N]", after the "[".
  bool arraySize(SignatureAlternative& alternative) {
    // Negative numbers parse and are then refused here, so "array[-1]" fails as out of range
    // rather than as no number; the upper bound keeps the size within int32.
    int64_t size = 0;
    if (!number(size)) return false;
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) {
      return fail("array size out of range");
    }
    alternative.size = static_cast<uint32_t>(size);
    alternative.hasSize = true;
    return expect("]");
  }

  bool literal(SignatureAlternative& alternative) {
    // The text runs to the next quote with no escapes, and a Literal alternative carries the text
    // kind, so its script type is 'C'.
    const size_t end = text_.find('"', position_);
    if (end == std::string_view::npos) return fail("unterminated literal");
    alternative.form = SignatureAlternative::Form::Literal;
    alternative.kind = findSignatureKind("text");
    alternative.literal = std::string(text_.substr(position_, end - position_));
    position_ = end + 1;
    return true;
  }

  // A whole number in decimal, an optional minus sign first.
  bool number(int64_t& out) {
    // On failure position_ is unchanged, so the error points where the number should start; values
    // beyond int64 fail in from_chars as out of range.
    const char* first = text_.data() + position_;
    const char* last = text_.data() + text_.size();
    if (first != last && *first == '+') return fail("expected a number");
    const auto [end, error] = std::from_chars(first, last, out);
    if (error != std::errc()) return fail("expected a number");
    position_ += static_cast<size_t>(end - first);
    return true;
  }

  std::string_view text_;
  size_t position_ = 0;
  std::string error_;
};

}  // namespace

std::span<const SignatureKindInfo> signatureKinds() { return kKinds; }

// A linear, exact comparison: names are case-sensitive, and all names in the table are lowercase.
const SignatureKindInfo* findSignatureKind(std::string_view name) {
  for (const SignatureKindInfo& kind : kKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

// A fresh parser for each call, so no error or position carries over between texts.
SignatureParse parseSignature(std::string_view text) { return Parser(text).run(); }

}  // namespace rt
