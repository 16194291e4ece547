// Dates: day numbers (Julian day numbers, 2451545 is 1 January 2000; 0 is the
// empty date) and their texts in the SET DATE FORMAT with the SET EPOCH rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

struct CivilDate {
  int year = 0;  // 0 for the empty date
  int month = 0;
  int day = 0;
};

// The day number of a calendar date; 0 (the empty date) when the date is not valid
// (year 1 to 9999, month 1 to 12, day within the month).
int32_t dayNumber(int year, int month, int day);
CivilDate civilDate(int32_t dayNumber);
int dayOfWeek(int32_t dayNumber);  // 1 Sunday .. 7 Saturday; 0 for the empty date

// DTOC: the date in the current date format; the empty date has blanks in place of
// the digits ("  /  /  " for "mm/dd/yy").
std::string dateText(int32_t dayNumber);
std::string dateText(int32_t dayNumber, std::string_view format);
// CTOD: reads a text in the current date format; two-digit years follow SET EPOCH.
// A text that is not a valid date gives the empty date.
int32_t parseDateText(std::string_view text);
int32_t parseDateText(std::string_view text, std::string_view format, int epoch);
// DTOS / STOD: "YYYYMMDD" (eight blanks for the empty date).
std::string dateKey(int32_t dayNumber);
int32_t parseDateKey(std::string_view text);

}  // namespace rt
