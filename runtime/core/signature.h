// Signatures of public script functions: the text each registration declares beside
// its name, saying which arguments the function reads as what and what a call
// returns that later calls can use. The program's function lister prints them, and
// the session fuzzer builds its calls from them, so the notation is strict: one
// spelling per signature, every kind from the table below.
//
//   SIGNATURE := "(" [PARAM {", " PARAM}] ")" [" -> " RESULT]
//   PARAM     := ["@"] KIND ["?"]   "@": by reference, the function writes a result
//                                   back through it; "?": may be omitted or NIL
//              | "..."              the parameter before it repeats: it may be given
//                                   any number of further times (last only)
//   KIND      := ALT {"|" ALT}      any one of the alternatives
//   ALT       := BASE ["[" LO ".." HI "]"]  a numeric kind and the whole numbers the
//                                           function gives a meaning to; others are
//                                           still accepted, the readers are lenient
//              | "array[" N "]"     an array of exactly N elements, any values
//              | "array<" KIND ">" ["[" N "]"]  an array whose elements are all of
//                                   KIND; with [N], exactly N of them
//              | "\"" TEXT "\""     one literal text (no quote inside)
//   RESULT    := KIND               ("nil": the call always returns NIL)
//
// BASE is a name of signatureKinds(); each has the script type of its values.
// A handle kind (window, dialog, dc, pen, ...) as a result means that a later call
// may pass the value where that kind is asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// One base kind of the notation.
struct SignatureKindInfo {
  std::string_view name;
  // The script type letter of its values (as VALTYPE gives it): 'N', 'C', 'L', 'D',
  // 'A', 'B', 'S', 'P', 'O', 'U' for NIL; '*' for any value; ' ' for a kind that
  // only a result can have (it describes the call, not a value).
  char type;
  bool numeric;  // takes a range [LO..HI]
  std::string_view description;
};

// Every base kind, in the order the lister prints them.
std::span<const SignatureKindInfo> signatureKinds();
// The kind of that name; null when there is none.
const SignatureKindInfo* findSignatureKind(std::string_view name);

// One alternative of a kind.
struct SignatureAlternative {
  enum class Form { Base, Range, SizedArray, ArrayOf, Literal };
  Form form = Form::Base;
  const SignatureKindInfo* kind = nullptr;     // Base and Range; "array" for the arrays
  int64_t low = 0, high = 0;                   // Range
  uint32_t size = 0;                           // SizedArray; ArrayOf when hasSize
  bool hasSize = false;                        // SizedArray, or ArrayOf with [N]
  std::vector<SignatureAlternative> elements;  // ArrayOf: the element's alternatives
  std::string literal;                         // Literal
};

struct SignatureParam {
  std::vector<SignatureAlternative> alternatives;
  bool byReference = false;
  bool optional = false;
};

struct Signature {
  std::vector<SignatureParam> params;
  bool lastRepeats = false;                  // "..." followed the last parameter
  std::vector<SignatureAlternative> result;  // empty when the signature states none
};

struct SignatureParse {
  std::optional<Signature> signature;  // set when the text is a valid signature
  std::string error;                   // otherwise what is wrong, and where
};

// Parses and validates a signature text: the grammar above, known kinds, ranges
// only on numeric kinds and with LO <= HI, result-only kinds only alone in a result,
// "..." only once and last.
SignatureParse parseSignature(std::string_view text);

}  // namespace rt
