/*
 * Builds argument lists for a function's signature from sample values of each kind, and checks
 * values against declared kinds. samplesOf turns one alternative into values, paramSamples joins
 * them per parameter, atSample picks one per parameter, and makeCall trims the omitted tail and
 * writes the call's text. wellTypedCalls and withArgument are built from these. isOfKind checks
 * results through alternativeHolds and kindHolds, while acceptsType and isNumeric compare type
 * letters alone through typeOf.
 */
#include "signature_probes.h"

#include <cmath>
#include <optional>

#include "runtime/compiler/compiler.h"
#include "runtime/core/symbols.h"

namespace probes {

namespace {

using rt::SignatureAlternative;
using rt::SignatureParam;
using rt::Value;
using Form = SignatureAlternative::Form;

Value arrayOf(std::vector<Value> items) {
  return Value::array(std::make_shared<rt::ArrayData>(std::move(items)));
}

// Concatenates the samples of every alternative in declaration order; it is empty only when no
// alternative has samples.
std::vector<Value> paramSamples(const SignatureParam& param, const Samples& samples) {
  std::vector<Value> all;
  for (const SignatureAlternative& alternative : param.alternatives) {
    for (Value& v : samplesOf(alternative, samples)) all.push_back(std::move(v));
  }
  return all;
}

// The arguments of a call: each parameter's chosen sample (NIL for nullopt), cut after
// the last one given.
Call makeCall(const rt::Signature& signature, const std::vector<std::optional<Value>>& chosen) {
  Call call;
  size_t last = 0;
  for (size_t i = 0; i < chosen.size(); ++i) {
    // last is one past the final given argument: for {a, nullopt, b, nullopt} it is 3, so the call
    // is (a, NIL, b).
    if (chosen[i]) last = i + 1;
  }
  for (size_t i = 0; i < last; ++i) {
    // Clamping to the last parameter lets arguments beyond the declared ones, such as a repeating
    // parameter's extra values, take that parameter's by-reference flag.
    const SignatureParam& param = signature.params[std::min(i, signature.params.size() - 1)];
    call.args.push_back(chosen[i].value_or(Value()));
    call.byReference.push_back(param.byReference);
    call.text +=
        (i ? ", " : "") + std::string(param.byReference ? "@" : "") + show(call.args.back());
  }
  call.text = "(" + call.text + ")";
  return call;
}

// Every parameter at sample k of its own (cycling); optional ones omitted when
// `optionals` is false.
std::vector<std::optional<Value>> atSample(const rt::Signature& signature, const Samples& samples,
                                           size_t k, bool optionals) {
  std::vector<std::optional<Value>> chosen;
  for (const SignatureParam& param : signature.params) {
    const std::vector<Value> values = paramSamples(param, samples);
    if (param.optional && !optionals) {
      chosen.emplace_back();
    } else {
      // Needs at least one sample per parameter, which canProbe ensures. With three samples, k = 1
      // and k = 4 both pick the second.
      chosen.emplace_back(values[k % values.size()]);
    }
  }
  return chosen;
}

// A double counts when it has no fraction, so 2.0 passes and 2.5 fails.
bool isWhole(const Value& v) { return v.isInteger() || std::trunc(v.asDouble()) == v.asDouble(); }

bool kindHolds(const Value& v, const rt::SignatureKindInfo& kind) {
  if (kind.type == '*') return true;
  // The type letter must match before any named constraint is tried; a kind with no constraint
  // listed below passes on its type alone.
  if (v.typeLetter() != kind.type) return false;
  const std::string_view name = kind.name;
  if (name == "int") return isWhole(v);
  if (name == "count") return isWhole(v) && v.asDouble() >= 0;
  if (name == "index") return isWhole(v) && v.asDouble() >= 1;
  if (name == "char") return v.asText().size() == 1;
  if (name == "template") return v.asArray()->size() == 12;
  return true;
}

bool alternativeHolds(const Value& v, const SignatureAlternative& a) {
  switch (a.form) {
    case Form::Literal:
      return v.isText() && v.asText() == a.literal;
    case Form::SizedArray:
      return v.isArray() && v.asArray()->size() == a.size;
    case Form::ArrayOf: {
      // Without hasSize, any length is accepted, including an empty array.
      if (!v.isArray() || (a.hasSize && v.asArray()->size() != a.size)) return false;
      for (const Value& element : *v.asArray()) {
        if (!isOfKind(element, a.elements)) return false;
      }
      return true;
    }
    case Form::Base:
    case Form::Range:
      // A range is checked only by its kind; its low and high bounds are not compared here.
      return kindHolds(v, *a.kind);
  }
  return false;
}

char typeOf(const SignatureAlternative& a) {
  // A literal counts as type 'C' and both array forms as 'A'. Every other form takes its kind's
  // letter, so it must have a kind.
  if (a.form == Form::Literal) return 'C';
  if (a.form == Form::SizedArray || a.form == Form::ArrayOf) return 'A';
  return a.kind->type;
}

}  // namespace

std::vector<Value> samplesOf(const SignatureAlternative& a, const Samples& samples) {
  switch (a.form) {
    case Form::Literal:
      return {Value::text(a.literal)};
    case Form::Range:
      // The ends and the middle by integer division: low 1 and high 10 give 1, 10 and 1 + 9/2 = 5.
      return {Value::integer(a.low), Value::integer(a.high),
              Value::integer(a.low + (a.high - a.low) / 2)};
    case Form::SizedArray:
      return {Value::newArray(a.size)};
    case Form::ArrayOf: {
      std::vector<Value> elements;
      for (const SignatureAlternative& e : a.elements) {
        for (Value& v : samplesOf(e, samples)) elements.push_back(std::move(v));
      }
      // An array form whose element kinds have no samples yields none, and canProbe reports it.
      if (elements.empty()) return {};
      std::vector<Value> items;
      const size_t n = a.hasSize ? a.size : 2;
      // The element samples are cycled: samples x and y with size 3 give {x, y, x}.
      for (size_t i = 0; i < n; ++i) items.push_back(elements[i % elements.size()]);
      // An empty array is of every element kind, when its size is free.
      if (a.hasSize) return {arrayOf(std::move(items))};
      return {arrayOf(std::move(items)), Value::newArray()};
    }
    case Form::Base:
      break;
  }
  // A base kind's samples come from the table under its name; a name not in the table yields none.
  const auto it = samples.find(std::string(a.kind->name));
  return it == samples.end() ? std::vector<Value>{} : it->second;
}

bool canProbe(const rt::Signature& signature, const Samples& samples, std::string* missing) {
  for (const SignatureParam& param : signature.params) {
    for (const SignatureAlternative& a : param.alternatives) {
      if (samplesOf(a, samples).empty()) {
        *missing = a.kind ? std::string(a.kind->name) : "?";
        return false;
      }
    }
  }
  return true;
}

std::vector<Call> wellTypedCalls(const rt::Signature& signature, const Samples& samples) {
  std::vector<Call> calls;
  // The first three calls are: required arguments only at sample 0, then every argument at sample
  // 0, then every argument at sample 1.
  calls.push_back(makeCall(signature, atSample(signature, samples, 0, false)));
  calls.push_back(makeCall(signature, atSample(signature, samples, 0, true)));
  calls.push_back(makeCall(signature, atSample(signature, samples, 1, true)));
  // The optional ones NIL, up to the last parameter.
  std::vector<std::optional<Value>> nils = atSample(signature, samples, 0, true);
  for (size_t i = 0; i < nils.size(); ++i) {
    // These NILs are engaged optionals, so makeCall keeps them up to the last parameter instead of
    // cutting them off.
    if (signature.params[i].optional) nils[i] = Value();
  }
  calls.push_back(makeCall(signature, nils));
  for (size_t i = 0; i < signature.params.size(); ++i) {
    for (const Value& v : paramSamples(signature.params[i], samples)) {
      std::vector<std::optional<Value>> chosen = atSample(signature, samples, 0, false);
      // When parameter i is optional, the optional parameters before it stay unset and become NIL
      // through makeCall.
      chosen[i] = v;
      calls.push_back(makeCall(signature, chosen));
    }
  }
  if (signature.lastRepeats) {
    std::vector<std::optional<Value>> chosen = atSample(signature, samples, 0, true);
    const std::vector<Value> last = paramSamples(signature.params.back(), samples);
    // Two arguments beyond the declared parameters: the repeating parameter's last sample, then
    // its first.
    chosen.emplace_back(last.back());
    chosen.emplace_back(last.front());
    calls.push_back(makeCall(signature, chosen));
  }
  return calls;
}

std::vector<Value> wrongKindProbes() {
  // One value per script type: NIL, number, text, logical, date, array and block.
  return {Value(),
          Value::integer(7),
          Value::text("zz"),
          Value::logical(true),
          Value::date(2451545),
          arrayOf({Value::integer(1)}),
          rt::compileBlock("{|| 1}")};
}

bool acceptsType(const SignatureParam& param, const Value& v) {
  // NIL passes an optional parameter whatever its alternatives are.
  if (v.isNil() && param.optional) return true;
  for (const SignatureAlternative& a : param.alternatives) {
    const char type = typeOf(a);
    if (type == '*' || type == v.typeLetter()) return true;
  }
  return false;
}

bool isNumeric(const SignatureParam& param) {
  for (const SignatureAlternative& a : param.alternatives) {
    // A parameter with no alternatives counts as numeric.
    if (typeOf(a) != 'N') return false;
  }
  return true;
}

Call withArgument(const rt::Signature& signature, const Samples& samples, size_t i,
                  const Value& wrong) {
  std::vector<std::optional<Value>> chosen = atSample(signature, samples, 0, false);
  chosen[i] = wrong;
  // An optional parameter before i goes as NIL, one after it is omitted; the probe
  // itself is passed even when it is NIL.
  return makeCall(signature, chosen);
}

bool isOfKind(const Value& v, const std::vector<SignatureAlternative>& alternatives) {
  for (const SignatureAlternative& a : alternatives) {
    if (alternativeHolds(v, a)) return true;
  }
  return false;
}

std::string show(const Value& v) {
  switch (v.type()) {
    case rt::Type::Nil:
      return "NIL";
    case rt::Type::Number:
      // std::to_string prints doubles with six decimals, so 2.5 shows as 2.500000.
      return v.isInteger() ? std::to_string(v.asInteger()) : std::to_string(v.asDouble());
    case rt::Type::Text:
      // Text longer than 16 characters is cut to 16, and "..." is added inside the quotes.
      return "\"" + v.asText().substr(0, 16) + (v.asText().size() > 16 ? "...\"" : "\"");
    case rt::Type::Logical:
      return v.asLogical() ? ".T." : ".F.";
    case rt::Type::Array: {
      std::string out = "{";
      // At most four elements are shown, each through show itself.
      for (size_t i = 0; i < v.asArray()->size() && i < 4; ++i) {
        out += (i ? ", " : "") + show((*v.asArray())[i]);
      }
      return out + (v.asArray()->size() > 4 ? ", ...}" : "}");
    }
    default:
      // Other types, such as dates and blocks, show as their type letter.
      return std::string(1, v.typeLetter());
  }
}

}  // namespace probes
