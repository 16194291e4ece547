// Calendar arithmetic and date texts.
#include "runtime/library/dates.h"

#include "runtime/core/settings.h"

namespace rt {

namespace {

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // kDays is indexed by m - 1, so m must be 1 to 12; dayNumber checks the month before it calls
  // here.
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Writes the lowest `count` decimal digits, most significant first, with leading zeros: 7 with
// count 2 gives "07". Higher digits are dropped. With blank set, it writes `count` blanks instead.
void appendDigits(std::string& out, int value, int count, bool blank) {
  std::string digits(count, ' ');
  if (!blank) {
    for (int i = count - 1; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  }
  out += digits;
}

// The order in which day, month and year appear in a format: "mdy" for "mm/dd/yy".
std::string fieldOrder(std::string_view format) {
  // Only the first appearance of each letter counts, ignoring case: "dd.mm.yyyy" gives "dmy". A
  // format missing one of the letters gives fewer than three, and parseDateText then returns 0.
  std::string order;
  for (char c : format) {
    const char l = lower(c);
    if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
  }
  return order;
}

}  // namespace

int32_t dayNumber(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return 0;
  if (day < 1 || day > daysInMonth(year, month)) return 0;
  // a is 1 for January and February, which moves them to the end of a year that starts in March,
  // so the leap day falls last. For 2000-01-01: a=1, y=6799, m=10, and the sum is
  // 1+306+2481635+1699-67+16-32045 = 2451545.
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

CivilDate civilDate(int32_t n) {
  // A day number of 0 or below gives all fields 0, which is the empty date.
  if (n <= 0) return {};
  const int64_t a = int64_t{n} + 32044;
  const int64_t b = (4 * a + 3) / 146097;
  const int64_t c = a - 146097 * b / 4;
  const int64_t d = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * d / 4;
  const int64_t m = (5 * e + 2) / 153;
  CivilDate out;
  out.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  out.month = static_cast<int>(m + 3 - 12 * (m / 10));
  out.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return out;
}

// 2451545 (a Saturday) gives (2451546 % 7) + 1 = 7.
int dayOfWeek(int32_t n) { return n <= 0 ? 0 : static_cast<int>((int64_t{n} + 1) % 7) + 1; }

std::string dateText(int32_t n) { return dateText(n, settings().dateFormat); }

std::string dateText(int32_t n, std::string_view format) {
  const CivilDate date = civilDate(n);
  const bool blank = date.year == 0;
  bool usedDay = false, usedMonth = false, usedYear = false;
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    const char l = lower(format[i]);
    size_t run = 1;
    while (i + run < format.size() && lower(format[i + run]) == l) ++run;
    // Each field is written only once; any later "dd" is copied as literal text. "yyy" takes the
    // two-digit branch and copies the third y as a letter: "24y".
    if (l == 'd' && !usedDay && run >= 2) {
      appendDigits(out, date.day, 2, blank);
      usedDay = true;
      i += 2;
    } else if (l == 'm' && !usedMonth && run >= 2) {
      appendDigits(out, date.month, 2, blank);
      usedMonth = true;
      i += 2;
    } else if (l == 'y' && !usedYear && run >= 4) {
      appendDigits(out, date.year, 4, blank);
      usedYear = true;
      i += 4;
    } else if (l == 'y' && !usedYear && run >= 2) {
      appendDigits(out, date.year % 100, 2, blank);
      usedYear = true;
      i += 2;
    } else {
      out += format[i];
      ++i;
    }
  }
  return out;
}

int32_t parseDateText(std::string_view text) {
  return parseDateText(text, settings().dateFormat, settings().epoch);
}

int32_t parseDateText(std::string_view text, std::string_view format, int epoch) {
  const std::string order = fieldOrder(format);
  if (order.size() != 3) return 0;
  int values[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  size_t pos = 0;
  for (int field = 0; field < 3; ++field) {
    while (pos < text.size() && !(text[pos] >= '0' && text[pos] <= '9')) ++pos;
    if (pos >= text.size()) return 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Values stop growing once they reach 100000, which keeps int from overflowing. dayNumber
      // rejects such values anyway, while the digits are still counted.
      if (values[field] < 100000) values[field] = values[field] * 10 + (text[pos] - '0');
      ++digits[field];
      ++pos;
    }
  }
  int day = 0, month = 0, year = 0, yearDigits = 0;
  for (int field = 0; field < 3; ++field) {
    switch (order[field]) {
      case 'd':
        day = values[field];
        break;
      case 'm':
        month = values[field];
        break;
      default:
        year = values[field];
        yearDigits = digits[field];
        break;
    }
  }
  // Only years written with at most two digits are moved. With epoch 1950, 49 becomes 1949 and,
  // being below the epoch, 2049; 50 becomes 1950. "0049" stays year 49.
  if (yearDigits <= 2 && year < 100) {
    year += epoch / 100 * 100;
    if (year < epoch) year += 100;
  }
  return dayNumber(year, month, day);
}

std::string dateKey(int32_t n) {
  const CivilDate date = civilDate(n);
  if (date.year == 0) return std::string(8, ' ');
  std::string out;
  appendDigits(out, date.year, 4, false);
  appendDigits(out, date.month, 2, false);
  appendDigits(out, date.day, 2, false);
  return out;
}

int32_t parseDateKey(std::string_view text) {
  // Only the first eight characters are read, and anything after them is ignored. A non-digit
  // among them gives the empty date.
  if (text.size() < 8) return 0;
  int parts[3] = {0, 0, 0};
  static constexpr int kWidths[] = {4, 2, 2};
  size_t pos = 0;
  for (int p = 0; p < 3; ++p) {
    for (int k = 0; k < kWidths[p]; ++k, ++pos) {
      const char c = text[pos];
      if (c < '0' || c > '9') return 0;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  return dayNumber(parts[0], parts[1], parts[2]);
}

}  // namespace rt
