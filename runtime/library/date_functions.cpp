// Date and time functions: DATE, TIME, SECONDS, CTOD, DTOC, DTOS, STOD, DAY, MONTH,
// YEAR.
#include <cstdio>

#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/platform.h"
#include "runtime/core/symbols.h"
#include "runtime/library/dates.h"
#include "runtime/library/library.h"

namespace rt::library {

namespace {

Value fnDate(Args&) { return Value::date(platform().today()); }

// TIME(): "hh:mm:ss" of the local time of day.
Value fnTime(Args&) {
  const int32_t milliseconds = platform().millisecondsOfDay();
  const int whole = milliseconds > 0 ? milliseconds / 1000 % 86400 : 0;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
  return Value::text(text);
}

// SECONDS(): seconds since midnight, with hundredths: the whole hundredths of the
// whole milliseconds, so that 0.290 s reads 0.29 (a binary 0.29 times 100 is a hair
// below 29, and its floor would read 0.28).
Value fnSeconds(Args&) {
  const int32_t hundredths = platform().millisecondsOfDay() / 10;
  return Value::number(hundredths / 100.0, 2);
}

Value fnCtod(Args& args) {
  Value substitute;
  if (!needText(args, 1, "CTOD", substitute)) return substitute;
  return Value::date(parseDateText(args[1].asText()));
}

Value fnDtoc(Args& args) {
  if (!args[1].isDate()) return argumentError("DTOC", args);
  return Value::text(dateText(args[1].asDate()));
}

Value fnDtos(Args& args) {
  if (!args[1].isDate()) return argumentError("DTOS", args);
  return Value::text(dateKey(args[1].asDate()));
}

Value fnStod(Args& args) {
  if (!args[1].isText() && !args[1].isNil()) return argumentError("STOD", args);
  return Value::date(parseDateKey(args[1].asText()));
}

Value datePart(Args& args, const char* function, int CivilDate::*part) {
  if (!args[1].isDate()) return argumentError(function, args);
  return Value::integer(civilDate(args[1].asDate()).*part);
}
Value fnDay(Args& args) { return datePart(args, "DAY", &CivilDate::day); }
Value fnMonth(Args& args) { return datePart(args, "MONTH", &CivilDate::month); }
Value fnYear(Args& args) { return datePart(args, "YEAR", &CivilDate::year); }

constexpr FunctionDef kFunctions[] = {
    {"DATE", fnDate, "() -> date"},         {"TIME", fnTime, "() -> text"},
    {"SECONDS", fnSeconds, "() -> number"}, {"CTOD", fnCtod, "(text) -> date"},
    {"DTOC", fnDtoc, "(date) -> text"},     {"DTOS", fnDtos, "(date) -> text"},
    {"STOD", fnStod, "(text?) -> date"},    {"DAY", fnDay, "(date) -> count"},
    {"MONTH", fnMonth, "(date) -> count"},  {"YEAR", fnYear, "(date) -> count"},
};

}  // namespace

std::span<const FunctionDef> dateFunctions() { return kFunctions; }

}  // namespace rt::library
