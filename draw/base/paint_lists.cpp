#include "draw/base/paint_lists.h"

#include "console/console_script.h"
#include "draw/base/arguments.h"
#include "draw/base/registration.h"
#include "runtime/compiler/compiler.h"
#include "runtime/compiler/operators.h"
#include "runtime/core/args.h"
#include "runtime/core/calls.h"
#include "runtime/core/errors.h"
#include "runtime/core/object.h"
#include "runtime/core/symbols.h"

namespace {

using rt::Value;

Value number(int64_t n) { return Value::integer(n); }

Value pair(const Value& a, const Value& b) {
  Value v = Value::newArray(2);
  (*v.asArray())[0] = a;
  (*v.asArray())[1] = b;
  return v;
}

// Element i (1-based) as script code reads it: a value that is no array, or an index
// past its end, raises the runtime's argument or bound error and gives NIL.
Value element(const Value& base, int64_t i) { return rt::opIndex(base, number(i)); }

// Writes element i of an array that the read above finds; nothing otherwise (the
// read has raised the error then).
void setElement(const Value& base, int64_t i, const Value& v) {
  element(base, i);
  const rt::ArrayRef items = base.asArray();
  if (items && i >= 1 && static_cast<size_t>(i) <= items->size()) (*items)[i - 1] = v;
}

void append(const Value& base, const Value& v) {
  if (const rt::ArrayRef items = base.asArray()) {
    items->push_back(v);
  } else {
    element(base, 1);  // the argument error of an array access
  }
}

bool isTrue(const Value& v) { return v.asLogical(); }

// The position of the first element whose element 1 is exactly equal to id, 0 when
// none. The length is read again at each step: an error handler may run script code.
int64_t findById(const Value& items, const Value& id) {
  const rt::ArrayRef array = items.asArray();
  if (!array) {
    element(items, 1);
    return 0;
  }
  for (size_t i = 0; i < array->size(); ++i) {
    const Value entry = (*array)[i];
    if (isTrue(rt::opExactEqual(element(entry, 1), id))) return static_cast<int64_t>(i + 1);
  }
  return 0;
}

struct PaintState {
  Value registry;  // array of {list id, objects}, changed only in place
  Value current;   // the current list: an objects array, shared
};

PaintState freshState() {
  PaintState s;
  s.registry = Value::newArray(1);
  (*s.registry.asArray())[0] = pair(Value::text(""), Value::newArray());
  s.current = Value::newArray();
  return s;
}

PaintState& initialState() {
  static PaintState initial = freshState();
  return initial;
}

// The calling thread's state: the same initial objects as every other thread until
// it replaces one of them.
PaintState& state() {
  thread_local PaintState mine = initialState();
  return mine;
}

Value& registry() { return state().registry; }
Value& current() { return state().current; }

// The objects array of the registry entry at position n.
Value objectsOf(int64_t n) { return element(element(registry(), n), 2); }

// Element i of base into out; false once the read raised its error (no array, or
// the index past the end), so that a test stops at its first error.
bool read(const Value& base, int64_t i, Value& out) {
  out = element(base, i);
  const rt::ArrayRef items = base.asArray();
  return items && i >= 1 && static_cast<size_t>(i) <= items->size();
}

// One step of the due test: `compare(ours, theirs())`, where theirs() reads the
// object's edge and answers false once a read or a sum raised its error. True only
// when the operator answered true (an operand error answers the handler's
// substitute, which ends the test).
template <typename Edge>
bool holds(Value (*compare)(const Value&, const Value&), const Value& ours, Edge theirs) {
  Value edge;
  return theirs(edge) && isTrue(compare(ours, edge));
}

// Whether the object with attributes a is due for the repaint rectangle. The four
// comparisons run in order and stop at the first that fails; an element is read
// only when its comparison is reached. Any error (the runtime's own, raised as
// script code raises it) makes the object not due.
bool isDue(const Value& a, const Value& top, const Value& left, const Value& bottom,
           const Value& right) {
  if (a.isNil()) return true;
  if (a.isArray() && a.asArray()->empty()) return true;
  auto at = [&a](int64_t i) { return [&a, i](Value& out) { return read(a, i, out); }; };
  Value type;
  if (!read(a, 1, type)) return false;
  auto rows = [&] {
    return holds(rt::opLessEqual, top, at(4)) && holds(rt::opGreaterEqual, bottom, at(2));
  };
  if (!isTrue(rt::opExactEqual(type, number(4)))) {
    return rows() && holds(rt::opLessEqual, left, at(5)) && holds(rt::opGreaterEqual, right, at(3));
  }
  // A browse: its horizontal extent runs from two columns before its first column
  // separator to one column after its last.
  Value browse;
  if (!read(a, 6, browse)) return false;
  const bool answers = browse.isObject() && browse.asObject()->objectClass().answers("ACOLUMNSSEP");
  const Value separators = rt::send(browse, "ACOLUMNSSEP");
  if (!answers) return false;
  if (separators.isArray() && separators.asArray()->empty()) return false;
  Value first, last;
  if (!read(separators, 1, first)) return false;
  if (!read(separators, static_cast<int64_t>(separators.asArray()->size()), last)) return false;
  auto shifted = [](const Value& edge, int64_t by) {
    return [&edge, by](Value& out) {
      out = by > 0 ? rt::opAdd(edge, number(by)) : rt::opSubtract(edge, number(-by));
      return out.isNumber();
    };
  };
  return rows() && holds(rt::opLessEqual, left, shifted(last, 1)) &&
         holds(rt::opGreaterEqual, right, shifted(first, -2));
}

}  // namespace

void draw_ResetPaintLists() {
  initialState() = freshState();
  state() = initialState();
}

Value draw_PaintRegistry() { return registry(); }

Value WVTSETPAINT(rt::Args& args) {
  Value previous = current();
  if (args.given(1)) current() = args[1];
  return previous;
}

Value SETPAINT(rt::Args& args) {
  const Value& block = args[3];
  if (block.isNil()) return Value();
  int64_t n = findById(registry(), args[1]);
  if (n == 0) {
    append(registry(), pair(args[1], Value::newArray()));
    n = static_cast<int64_t>(registry().asArray()->size());
  }
  const Value objects = objectsOf(n);
  const int64_t m = findById(objects, args[2]);
  if (m == 0) {
    Value object = Value::newArray(3);
    rt::ArrayData& items = *object.asArray();
    items[0] = args[2];
    items[1] = block;
    items[2] = args[4];
    append(objects, object);
    return Value();
  }
  const Value object = element(objects, m);
  Value old = element(object, 2);
  setElement(object, 2, block);
  setElement(object, 3, args[4]);
  return old;
}

Value GETPAINT(rt::Args& args) {
  const int64_t n = findById(registry(), args[1]);
  return n ? objectsOf(n) : Value::newArray();
}

Value DELPAINT(rt::Args& args) {
  const int64_t n = findById(registry(), args[1]);
  if (n == 0) return Value();
  const Value objects = objectsOf(n);
  const int64_t m = findById(objects, args[2]);
  if (m == 0) return Value();
  const Value object = element(objects, m);
  Value old = element(object, 2);
  // The object keeps its place, id and attributes; only its block stops drawing.
  setElement(object, 2, rt::compileBlock("{|| .T.}"));
  return old;
}

Value PURGEPAINT(rt::Args& args) {
  const int64_t n = findById(registry(), args[1]);
  Value entry;
  if (n) {
    rt::ArrayData& entries = *registry().asArray();
    entry = entries[n - 1];
    entries.erase(entries.begin() + (n - 1));
  }
  if (draw_ArgFlag(args, 2)) current() = Value::newArray();
  return entry;
}

// Whether a value can stand in the registry: {list id, objects array}. Every lookup
// reads element 1 of each entry, and the lists' functions walk element 2.
bool isPaintEntry(const Value& entry) {
  const rt::ArrayRef items = entry.asArray();
  return items && items->size() >= 2 && (*items)[1].isArray();
}

Value INSERTPAINT(rt::Args& args) {
  const Value& entry = args[2];
  // NIL is what PURGEPAINT answers for a list it did not find: there is nothing to put
  // back. Anything else that is no entry is refused before it is stored: in the
  // registry it would break every later lookup of every list for the rest of the run.
  if (entry.isNil()) return Value();
  if (!isPaintEntry(entry)) return rt::argumentError("INSERTPAINT", args);
  const int64_t n = findById(registry(), args[1]);
  if (n) {
    setElement(registry(), n, entry);
  } else {
    append(registry(), entry);
  }
  if (draw_ArgFlag(args, 3)) current() = element(entry, 2);
  return Value();
}

Value WVTPAINTOBJECTS(rt::Args&) {
  // A reference of our own: a block may replace the current list while we run.
  const Value list = current();
  if (!list.isArray()) {
    element(list, 1);
    return number(0);
  }
  const size_t n = list.asArray()->size();
  if (n == 0) return number(0);
  const Value rect = rt::callByName("WVT_GETPAINTRECT");
  const Value top = element(rect, 1);
  const Value left = element(rect, 2);
  const Value bottom = element(rect, 3);
  const Value right = element(rect, 4);
  for (size_t i = 1; i <= n; ++i) {
    // A block may have shrunk the list: reading past its end is the runtime's bound
    // error, and the walk ends there.
    if (i > list.asArray()->size()) {
      element(list, static_cast<int64_t>(i));
      break;
    }
    const Value object = element(list, static_cast<int64_t>(i));
    // The stored block runs as EVAL runs it: anything that is no block (a function's
    // name or symbol among them) is EVAL's argument error, not a call by name.
    if (isDue(element(object, 3), top, left, bottom, right)) {
      rt::callByName("EVAL", {element(object, 2)});
    }
  }
  return number(0);
}

namespace {

// The ids of lists and of objects compare with "==", which refuses two values of
// different types: the registry's first list has the id "", so list ids are texts
// (or NIL), and the objects of one list keep one type of id.
constexpr rt::FunctionDef kFunctions[] = {
    {"WVTSETPAINT", WVTSETPAINT, "(paintlist?) -> paintlist"},
    {"SETPAINT", SETPAINT, "(text?, text, block, array<int>?) -> block|nil"},
    {"GETPAINT", GETPAINT, "(text?) -> paintlist"},
    {"DELPAINT", DELPAINT, "(text?, text) -> block|nil"},
    {"PURGEPAINT", PURGEPAINT, "(text?, logical?) -> paintentry|nil"},
    {"INSERTPAINT", INSERTPAINT, "(text?, paintentry|nil, logical?) -> nil"},
    {"WVTPAINTOBJECTS", WVTPAINTOBJECTS, "() -> int"},
};

}  // namespace

void draw_RegisterPaintLists() { rt::registerModule(WVT_SCRIPT_MODULE, kFunctions); }
