// Calls built from a function's signature, for the tests that hold each signature to
// its function: sample values of each kind, the calls a signature calls well-typed,
// the calls that break one declared kind, and whether a value is of a declared kind.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/core/signature.h"
#include "runtime/core/value.h"

namespace probes {

// Sample values by kind name. A kind without samples cannot be probed: the functions
// asking for it are left out (the test names them).
using Samples = std::map<std::string, std::vector<rt::Value>>;

// One call: its arguments, and which of them go by reference.
struct Call {
  std::vector<rt::Value> args;
  std::vector<bool> byReference;
  std::string text;  // the arguments as the test reports them
};

// The samples of one alternative: its kind's, a range's ends and middle, an array of
// the asked shape, the literal. Empty when the kind has none.
std::vector<rt::Value> samplesOf(const rt::SignatureAlternative& alternative,
                                 const Samples& samples);

// Whether every parameter of the signature has samples.
bool canProbe(const rt::Signature& signature, const Samples& samples, std::string* missing);

// Well-typed calls: the required arguments alone (optional ones before them NIL), every
// argument given, the optional ones NIL, and each sample of each parameter in turn
// with the others at their first sample; a repeating parameter given twice more.
std::vector<Call> wellTypedCalls(const rt::Signature& signature, const Samples& samples);

// Values of each script type, one per type: what a parameter's kinds do not accept.
std::vector<rt::Value> wrongKindProbes();

// Whether a value is one that a parameter of those alternatives accepts, by script
// type alone (ranges are lenient; NIL is accepted by an optional parameter).
bool acceptsType(const rt::SignatureParam& param, const rt::Value& v);

// Whether every alternative of the parameter is a number's.
bool isNumeric(const rt::SignatureParam& param);

// The first well-typed call with argument i replaced by `wrong`.
Call withArgument(const rt::Signature& signature, const Samples& samples, size_t i,
                  const rt::Value& wrong);

// Whether a value is of one of the alternatives (a result check): the script type,
// whole numbers for int, count (>= 0) and index (>= 1), one character for char, twelve
// elements for a template, an array's size and elements as declared, the literal.
bool isOfKind(const rt::Value& v, const std::vector<rt::SignatureAlternative>& alternatives);

// A value as the test reports it.
std::string show(const rt::Value& v);

}  // namespace probes
