// Code pages known by name, the host code page the program selects, and the
// terminal's code pages.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// A code page known by name ("EN" and at least one more).
struct CodePage {
  std::string name;
  std::string upperLetters;  // letter i of the upper-case set
  std::string lowerLetters;  // letter i of the lower-case set, same length
};
const CodePage* findCodePage(std::string_view name);
const CodePage* currentCodePage();  // the host code page selected by the program

// Code pages: the host code page the program selects (BS_CDPSELECT); returns false
// for an unknown name. The terminal's code pages go through SetScreenCodePage and
// SetInputCodePage of the running driver.
bool selectCodePage(std::string_view name);
void setTerminalCodePage(std::string_view termName, std::string_view hostName, bool boxDrawing);

}  // namespace rt
