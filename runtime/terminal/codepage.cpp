// Code pages by name: the letters of each, upper and lower case at the same
// positions, so that a driver can translate between two of them letter by letter.
#include "runtime/terminal/codepage.h"

#include <array>

#include "runtime/terminal/driver.h"
#include "runtime/terminal/terminal.h"
#include "runtime/terminal/terminal_internal.h"
#include "runtime/terminal/terminal_state.h"

namespace rt {
namespace {

const std::array<CodePage, 3>& codePages() {
  static const std::array<CodePage, 3> pages{{
      // English: the 26 plain letters.
      {"EN", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"},
      // German in the OEM code page 437: umlauts after their base letters.
      {"DE",
       "A\x8E"
       "BCDEFGHIJKLMNO\x99"
       "PQRSTU\x9A"
       "VWXYZ",
       "a\x84"
       "bcdefghijklmno\x94"
       "pqrstu\x81"
       "vwxyz"},
      // German in the Windows ANSI code page 1252, letter for letter like "DE".
      {"DEWIN",
       "A\xC4"
       "BCDEFGHIJKLMNO\xD6"
       "PQRSTU\xDC"
       "VWXYZ",
       "a\xE4"
       "bcdefghijklmno\xF6"
       "pqrstu\xFC"
       "vwxyz"},
  }};
  return pages;
}

const CodePage* selected() {
  const CodePage* page = detail::terminalLayer().codePage;
  return page != nullptr ? page : &codePages()[0];
}

}  // namespace

const CodePage* findCodePage(std::string_view name) {
  for (const CodePage& page : codePages())
    if (detail::equalsIgnoringCase(page.name, name)) return &page;
  return nullptr;
}

const CodePage* currentCodePage() { return selected(); }

bool selectCodePage(std::string_view name) {
  const CodePage* page = findCodePage(name);
  if (page == nullptr) return false;
  detail::terminalLayer().codePage = page;
  return true;
}

void setTerminalCodePage(std::string_view termName, std::string_view hostName, bool boxDrawing) {
  detail::TerminalLock lock(currentTerminal());
  if (!lock) return;
  Terminal* t = lock.terminal();
  std::string term(termName);
  std::string host(hostName);
  const char* termArg = term.empty() ? nullptr : term.c_str();
  const char* hostArg = host.empty() ? nullptr : host.c_str();
  t->ops.SetScreenCodePage(t, termArg, hostArg, boxDrawing);
  t->ops.SetInputCodePage(t, termArg, hostArg);
}

}  // namespace rt
