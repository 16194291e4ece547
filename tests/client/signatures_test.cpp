// The signatures of the program's public functions: every one is declared and valid,
// and where it is cheap to call a function without a window, the function keeps to
// its signature. A call with arguments of the declared kinds raises no argument error
// and returns a value of the declared result kind; at a position where some value
// of a wrong kind is refused, every value of a wrong kind is refused (a signature
// that declares too narrow a kind shows as a wrong kind taken there).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "draw/base/paint_lists.h"
#include "runtime/compiler/compiler.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/requests.h"
#include "runtime/core/signature.h"
#include "runtime/core/state.h"
#include "runtime/core/symbols.h"
#include "runtime/headless/headless_driver.h"
#include "signature_probes.h"

namespace {

using probes::Call;
using probes::Samples;
using rt::Value;

// Names that the registration must have produced, so that the checks below see the
// program's functions and not an empty table.
constexpr const char* kExpectedNames[] = {
    "MAIN",
    "LEN",
    "SUBSTR",
    "SETPOS",
    "BS_GTINFO",
    "WVT_MAKEDLGTEMPLATE",
    "SETPAINT",
    "WVT_DIALOGBOX",
#ifdef _WIN32
    "INETCONNECT",
    "WVT_SETTITLE",
    "BS_GT_WVG_DEFAULT",
    "WVT_CREATEDIALOGDYNAMIC",
    "WIN_SETTIMER",
    "WVT_GETFONTINFO",
#endif
};

// Functions the probes leave alone, and why.
struct NotProbed {
  const char* name;
  const char* why;
};
constexpr NotProbed kNotProbed[] = {
    {"INKEY", "INKEY(0) waits for a key"},
    {"ALERT", "waits for a person"},
    {"GETFORM", "waits for a person"},
    {"TONE", "holds the caller for its duration"},
    {"PLAYMUSIC", "holds the caller for its tones"},
    {"MAIN", "runs the program"},
    {"TRMSERVESERVER", "runs a session"},
    {"RESOLVEPARAMS", "may show an alert"},
    {"DBGTRACELOG", "opens a trace file for the rest of the process"},
    {"INETCONNECT", "resolves names and connects"},
    {"WVT_CREATEDIALOG", "opens a dialog"},
    {"WVT_CREATEDIALOGDYNAMIC", "opens a dialog"},
    {"WVT_CREATEDIALOGMODAL", "runs a dialog"},
    {"WVT_DIALOGBOX", "runs a dialog"},
    {"WVT_GETOPENFILENAME", "runs a file dialog"},
    {"WVT_GETSAVEFILENAME", "runs a file dialog"},
    {"WVT__GETOPENFILENAME", "runs a file dialog"},
    {"WVT__GETSAVEFILENAME", "runs a file dialog"},
    {"WIN_SETTIMER", "starts timers that outlive the call"},
};

// The console window's wrappers hand their arguments to the property interface of a
// console window, which a test without windows does not have.
constexpr const char* kConsoleWrappers[] = {
    "WVT_CORE",
    "WVT_UTILS",
    "WVT_SETTITLE",
    "WVT_GETTITLE",
    "WVT_SETICON",
    "WVT_SETFONT",
    "WVT_SETCODEPAGE",
    "WVT_GETPALETTE",
    "WVT_SETPALETTE",
    "WVT_GETRGBCOLOR",
    "WVT_SETALTF4CLOSE",
    "WVT_GETSCREENWIDTH",
    "WVT_GETSCREENHEIGHT",
    "WVT_GETWINDOWHANDLE",
    "WVT_CENTERWINDOW",
    "WVT_WINDOWCENTRE",
    "WVT_PROCESSMESSAGES",
    "WVT_KEYBOARD",
    "WVT_GETCLIPBOARD",
    "WVT_SETCLIPBOARD",
    "WVT_PASTEFROMCLIPBOARD",
    "WVT_RESETWINDOW",
    "WVT_SETTIMER",
    "WVT_KILLTIMER",
    "WVT_SETONTOP",
    "WVT_SETASNORMAL",
    "WVT_MINIMIZE",
    "WVT_MAXIMIZE",
    "WVT_HIDE",
    "WVT_SHOW",
    "WVT_SETWINDOWPOS",
    "WVT_SHOWWINDOW",
    "WVT_UPDATE",
};

// Functions that call another public function by name: probed where that one is
// registered (the native build has no geometry functions).
constexpr std::pair<const char*, const char*> kNeeds[] = {
    {"WVT_MAKEDLGTEMPLATE", "WVT_GETFONTINFO"},
    {"WVT_ADDDLGITEM", "WVT_GETXYFROMROWCOL"},
    {"WVTPAINTOBJECTS", "WVT_GETPAINTRECT"},
};

// Functions the probes must have called, in each build.
constexpr const char* kMustProbe[] = {
    "LEN",
    "SUBSTR",
    "PADL",
    "ARRAY",
    "AEVAL",
    "FWRITE",
    "DTOC",
    "SAVESCREEN",
    "RESTSCREEN",
    "BS_GTINFO",
    "STR2A",
    "SETPAINT",
    "INSERTPAINT",
    "SETCLOCKINFO",
#ifdef _WIN32
    "WVT_MAKEDLGTEMPLATE",
    "WVT_ADDDLGITEM",
    "WVT__MAKEDLGTEMPLATE",
    "WVTPAINTOBJECTS",
    "INETSEND",
    "INETRECVENDBLOCK",
    "WIN_LOWORD",
    "WVT_DLGSETICON",
#endif
};

bool isArgumentError(const rt::ErrorInfo& e) {
  return e.genCode == rt::kGenArgument || e.genCode == rt::kGenNoMethod;
}

rt::Signature signatureOf(const rt::Function* f) {
  return *rt::parseSignature(f->signature).signature;
}

TEST(ProgramSignatures, EveryPublicFunctionDeclaresOneThatParses) {
  std::set<std::string> names;
  for (const rt::Function* f : rt::publicFunctions()) {
    names.insert(f->name);
    ASSERT_NE(f->signature, nullptr) << f->name << " declares no signature";
    const rt::SignatureParse parse = rt::parseSignature(f->signature);
    ASSERT_TRUE(parse.signature) << f->name << " " << f->signature << ": " << parse.error;
    EXPECT_FALSE(parse.signature->result.empty()) << f->name << " states no result";
  }
  for (const char* name : kExpectedNames) EXPECT_TRUE(names.count(name)) << name;
}

// One native function registered under two names (DEVPOS and SETPOS, ...) reads its
// arguments one way.
TEST(ProgramSignatures, NamesOfOneFunctionShareItsSignature) {
  std::map<rt::NativeFunction, const rt::Function*> first;
  int shared = 0;
  for (const rt::Function* f : rt::publicFunctions()) {
    const auto [it, isNew] = first.emplace(f->native, f);
    if (isNew) continue;
    ++shared;
    EXPECT_STREQ(f->signature, it->second->signature) << f->name << " and " << it->second->name;
  }
  EXPECT_GE(shared, 3);  // DEVPOS, QUIT, __KEYBOARD at least
}

class SignatureProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::resetToStartState();
    rt::setErrorHandler([this](const rt::ErrorInfo& e) {
      errors_.push_back(e);
      return rt::ErrorOutcome{};
    });
    rt::setErrorOutput([](std::string_view) {});
    rt::setExitHook([](int code) { throw code; });
    previousFolder_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() /
              ("zemra_signature_probes_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);  // the file functions' names land here
    session_ = std::make_unique<rt::headless::Session>(25, 80);
    samples_ = makeSamples();
  }
  void TearDown() override {
    samples_.clear();
    session_.reset();
    rt::resetToStartState();  // closes the files the probes opened
    draw_ResetPaintLists();
    std::filesystem::current_path(previousFolder_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  Samples makeSamples() {
    auto text = [](const char* s) { return Value::text(s); };
    auto n = [](int64_t v) { return Value::integer(v); };
    auto array = [](std::vector<Value> items) {
      return Value::array(std::make_shared<rt::ArrayData>(std::move(items)));
    };
    Samples s;
    s["any"] = {Value(), n(7), text("abc"), Value::logical(true), array({})};
    s["nil"] = {Value()};
    s["logical"] = {Value::logical(true), Value::logical(false)};
    s["number"] = {n(0), Value::number(2.5, 1), n(-3)};
    s["int"] = {n(0), n(7), n(-2)};
    s["count"] = {n(0), n(3)};
    s["index"] = {n(1), n(2)};
    s["text"] = {text(""), text("abc")};
    s["char"] = {text("x")};
    s["colour"] = {text("W+/B"), text("N/W,GR+/B")};
    s["date"] = {Value::date(2451545)};
    s["array"] = {array({}), array({n(1), text("a")})};
    s["block"] = {rt::compileBlock("{|a, b| a}")};
    s["symbol"] = {Value::symbol(rt::findFunction("UPPER"))};
    s["funcname"] = {text("UPPER"), text("len")};
    s["screen"] = {text(""), rt::callByName("SAVESCREEN", {n(0), n(0), n(1), n(3)})};
    s["key"] = {n(13), n(27)};
    s["property"] = {n(1), n(26)};
    s["message"] = {n(16)};
    s["rgb"] = {n(0), n(0xFFFFFF)};
    s["timer"] = {n(1001), n(5010)};
    s["file"] = {n(-1), rt::callByName("FCREATE", {text("probe.txt")})};
    for (const char* handle : {"window", "dialog", "dc", "pen", "brush", "font", "bitmap", "region",
                               "gdi", "icon", "menu", "cursor", "picture", "imagelist"}) {
      s[handle] = {n(0)};
    }
    s["paintlist"] = {array({})};
    s["paintentry"] = {array({text("x"), array({})})};
    if (rt::findFunction("WVT_GETFONTINFO")) {
      s["template"] = {rt::callByName("WVT_MAKEDLGTEMPLATE", {n(1), n(2), n(5), n(10)})};
    }
    if (rt::findFunction("INETCONNECT")) {
      // Refused at once: nothing listens on port 1 of the loopback.
      rt::callByName("INETINIT");
      s["connection"] = {rt::callByName("INETCONNECT", {text("127.0.0.1"), n(1)})};
    }
    errors_.clear();
    return s;
  }

  struct Probed {
    const rt::Function* function;
    rt::Signature signature;
  };

  // The public functions the probes call, in the order of registration.
  std::vector<Probed> probed() {
    std::set<std::string_view> skipped;
    for (const NotProbed& n : kNotProbed) skipped.insert(n.name);
    for (const char* name : kConsoleWrappers) skipped.insert(name);
    for (const auto& [name, needed] : kNeeds) {
      if (!rt::findFunction(needed)) skipped.insert(name);
    }
    std::vector<Probed> list;
    for (const rt::Function* f : rt::publicFunctions()) {
      if (skipped.count(f->name) || f->module == "WVG") continue;
      rt::Signature signature = signatureOf(f);
      if (signature.result.front().kind && signature.result.front().kind->name == "noreturn") {
        continue;
      }
      std::string missing;
      EXPECT_TRUE(probes::canProbe(signature, samples_, &missing))
          << f->name << ": no samples of " << missing;
      if (missing.empty()) list.push_back({f, std::move(signature)});
    }
    return list;
  }

  // Calls f as the call says, from a fresh paint list registry and with no error seen.
  Value run(const rt::Function* f, const Call& call) {
    draw_ResetPaintLists();
    errors_.clear();
    std::vector<Value> variables = call.args;
    std::vector<rt::CallArg> args;
    for (size_t i = 0; i < variables.size(); ++i) {
      args.push_back(call.byReference[i] ? rt::CallArg::byRef(variables[i])
                                         : rt::CallArg(variables[i]));
    }
    try {
      return rt::call(f, args);
    } catch (...) {
      ADD_FAILURE() << f->name << call.text << " threw";
      return Value();
    }
  }

  bool argumentErrorSeen() const {
    for (const rt::ErrorInfo& e : errors_) {
      if (isArgumentError(e)) return true;
    }
    return false;
  }

  std::vector<rt::ErrorInfo> errors_;
  Samples samples_;

 private:
  std::filesystem::path previousFolder_, folder_;
  std::unique_ptr<rt::headless::Session> session_;
};

TEST_F(SignatureProbeTest, WellTypedCallsRaiseNoArgumentErrorAndReturnTheDeclaredKind) {
  std::set<std::string> called;
  size_t calls = 0;
  for (const Probed& p : probed()) {
    called.insert(p.function->name);
    for (const Call& call : probes::wellTypedCalls(p.signature, samples_)) {
      ++calls;
      const Value result = run(p.function, call);
      for (const rt::ErrorInfo& e : errors_) {
        EXPECT_FALSE(isArgumentError(e)) << p.function->name << call.text << " under "
                                         << p.function->signature << ": " << rt::errorLine(e);
      }
      // Another error (a zero divide, a bound) answers the handler's substitute.
      if (errors_.empty()) {
        EXPECT_TRUE(probes::isOfKind(result, p.signature.result))
            << p.function->name << call.text << " returned " << probes::show(result)
            << ", not as in " << p.function->signature;
      }
    }
  }
  for (const char* name : kMustProbe) EXPECT_TRUE(called.count(name)) << name << " not probed";
  RecordProperty("functions", static_cast<int>(called.size()));
  RecordProperty("calls", static_cast<int>(calls));
}

TEST_F(SignatureProbeTest, AWrongKindIsRefusedAtEveryPositionThatChecksItsKind) {
  std::set<std::string> checking;
  for (const Probed& p : probed()) {
    for (size_t i = 0; i < p.signature.params.size(); ++i) {
      const rt::SignatureParam& param = p.signature.params[i];
      std::string refused, taken;
      for (const Value& wrong : probes::wrongKindProbes()) {
        if (probes::acceptsType(param, wrong)) continue;
        const Call call = probes::withArgument(p.signature, samples_, i, wrong);
        run(p.function, call);
        const bool wasRefused = argumentErrorSeen();
        // A date where a number is asked: a function that computes with the
        // language's operators takes it as date arithmetic (date + n) without the
        // date meaning anything there.
        if (!wasRefused && wrong.isDate() && probes::isNumeric(param)) continue;
        (wasRefused ? refused : taken) += " " + probes::show(wrong);
      }
      if (!refused.empty()) checking.insert(p.function->name);
      EXPECT_TRUE(refused.empty() || taken.empty())
          << p.function->name << " argument " << i + 1 << " of " << p.function->signature
          << " refuses" << refused << " but takes" << taken;
    }
  }
  // The functions of the runtime library that check their arguments' types.
  for (const char* name : {"LEN", "SUBSTR", "DTOC", "AADD", "FWRITE", "BS_GTINFO", "EVAL"}) {
    EXPECT_TRUE(checking.count(name)) << name;
  }
}

}  // namespace
