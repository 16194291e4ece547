// Dialog controls: list and combo boxes, control texts, buttons, messages to windows
// and controls, and the message box.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "draw/base/context.h"
#include "draw/base/helpers.h"
#include "runtime/core/args.h"
#include "runtime/core/limits.h"

namespace {

HWND dialogArg(const rt::Args& args) { return draw_HandleArg<HWND>(args, 1); }
int idArg(const rt::Args& args) { return draw_ArgInt(args, 2); }

// A 32-bit argument at message width, sign-extended like the system's own handling of
// negative indexes (-1 clears a selection).
WPARAM wordArg(const rt::Args& args, int i) {
  return static_cast<WPARAM>(static_cast<intptr_t>(draw_ArgInt(args, i)));
}

LRESULT sendToControl(const rt::Args& args, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageA(dialogArg(args), idArg(args), message, wParam, lParam);
}

rt::Value result(LRESULT value) { return rt::Value::integer(static_cast<int64_t>(value)); }

// Messages that only read a text from lParam, up to its zero byte.
constexpr UINT kTextReaders[] = {
    WM_SETTEXT,         EM_REPLACESEL,      LB_ADDSTRING,    LB_INSERTSTRING,
    LB_FINDSTRING,      LB_FINDSTRINGEXACT, LB_SELECTSTRING, LB_DIR,
    LB_ADDFILE,         CB_ADDSTRING,       CB_INSERTSTRING, CB_FINDSTRING,
    CB_FINDSTRINGEXACT, CB_SELECTSTRING,    CB_DIR,
};

// The bytes a message may write into a text lParam, as the window itself answers its
// length query: WM_GETTEXT writes the window text, LB_GETTEXT and CB_GETLBTEXT an
// item, each with a zero byte, and EM_GETLINE as many characters as the buffer's
// first word says; 0 for a message that only reads the text. Empty for every other
// message: what it would write there is not known, so it gets no text at all.
std::optional<size_t> writtenBytes(HWND window, UINT message, WPARAM wParam,
                                   const std::string& text) {
  auto answer = [](LRESULT length) { return length < 0 ? 0 : static_cast<size_t>(length) + 1; };
  switch (message) {
    case WM_GETTEXT:
      return answer(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
    case LB_GETTEXT:
      return answer(SendMessageA(window, LB_GETTEXTLEN, wParam, 0));
    case CB_GETLBTEXT:
      return answer(SendMessageA(window, CB_GETLBTEXTLEN, wParam, 0));
    case EM_GETLINE: {
      const auto low = text.size() > 0 ? static_cast<unsigned char>(text[0]) : 0u;
      const auto high = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0u;
      return std::max<size_t>(size_t{low} | size_t{high} << 8, 2);
    }
    default:
      if (std::find(std::begin(kTextReaders), std::end(kTextReaders), message) !=
          std::end(kTextReaders)) {
        return 0;
      }
      return std::nullopt;
  }
}

// The lParam of a message from a script argument. A text goes as a writable copy of
// its bytes and a zero byte, so no message can write into a runtime string; the copy
// holds at least wParam + 1 bytes as well, since messages that fill a buffer take the
// buffer's size in wParam, and at least what the message may write whatever wParam
// says. A text for a message that is not known to use one is refused. NIL gives 0
// and anything else is read as an integer.
class MessageParameter {
 public:
  MessageParameter(const rt::Value& v, HWND window, UINT message, WPARAM wParam) {
    if (!v.isText()) {
      value_ = static_cast<LPARAM>(static_cast<intptr_t>(draw_Integer(v)));
      return;
    }
    const std::string& text = v.asText();
    const std::optional<size_t> written = writtenBytes(window, message, wParam, text);
    if (!written) {
      refused_ = true;
      return;
    }
    size_t room = std::max(text.size() + 1, *written);
    const auto requested = static_cast<uint32_t>(wParam);
    if (requested < rt::limits().maxTextLength && requested + size_t{1} > room) {
      room = requested + size_t{1};
    }
    copy_.assign(room, '\0');
    std::memcpy(copy_.data(), text.data(), text.size());
    textLength_ = text.size();
    value_ = reinterpret_cast<LPARAM>(copy_.data());
  }
  LPARAM value() const { return value_; }
  bool isText() const { return !copy_.empty(); }
  // A text the message cannot be given: it is not sent, and answers 0.
  bool refused() const { return refused_; }
  // The copy up to its first zero byte.
  std::string toZero() const {
    return std::string(copy_.data(), strnlen(copy_.data(), copy_.size()));
  }
  // The first bytes of the copy, as many as the text had, zero bytes included.
  std::string asLong() const { return std::string(copy_.data(), textLength_); }

 private:
  std::vector<char> copy_;
  size_t textLength_ = 0;
  LPARAM value_ = 0;
  bool refused_ = false;
};

}  // namespace

rt::Value draw_ListBoxAddString(rt::Args& args) {
  sendToControl(args, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(draw_ArgText(args, 3).c_str()));
  return rt::Value();
}

rt::Value draw_ListBoxGetCount(rt::Args& args) {
  return result(sendToControl(args, LB_GETCOUNT, 0, 0));
}

rt::Value draw_ListBoxDeleteString(rt::Args& args) {
  sendToControl(args, LB_DELETESTRING, wordArg(args, 3), 0);
  return rt::Value();
}

rt::Value draw_ListBoxSetCurSel(rt::Args& args) {
  sendToControl(args, LB_SETCURSEL, wordArg(args, 3), 0);
  return rt::Value();
}

rt::Value draw_ComboBoxAddString(rt::Args& args) {
  sendToControl(args, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(draw_ArgText(args, 3).c_str()));
  return rt::Value();
}

rt::Value draw_ComboBoxSetCurSel(rt::Args& args) {
  sendToControl(args, CB_SETCURSEL, wordArg(args, 3), 0);
  return rt::Value();
}

rt::Value draw_SendWindowMessage(rt::Args& args) {
  const HWND window = draw_HandleArg<HWND>(args, 1);
  const auto message = static_cast<UINT>(draw_ArgInt(args, 2));
  const WPARAM wParam = wordArg(args, 3);
  const MessageParameter lParam(args[4], window, message, wParam);
  if (lParam.refused()) return result(0);
  const LRESULT answer = SendMessageA(window, message, wParam, lParam.value());
  if (lParam.isText() && args.byRef(4)) args.setRef(4, rt::Value::text(lParam.toZero()));
  return result(answer);
}

rt::Value draw_SendControlMessage(rt::Args& args) {
  const auto message = static_cast<UINT>(draw_ArgInt(args, 3));
  const WPARAM wParam = wordArg(args, 4);
  const MessageParameter lParam(args[5], GetDlgItem(dialogArg(args), idArg(args)), message, wParam);
  if (lParam.refused()) return result(0);
  const LRESULT answer = sendToControl(args, message, wParam, lParam.value());
  if (lParam.isText() && args.byRef(5)) args.setRef(5, rt::Value::text(lParam.asLong()));
  return result(answer);
}

rt::Value draw_SetControlText(rt::Args& args) {
  SetDlgItemTextA(dialogArg(args), idArg(args), draw_ArgText(args, 3).c_str());
  return rt::Value();
}

rt::Value draw_GetControlText(rt::Args& args) {
  // The buffer size is counted in 32 bits or more, so a text of 65535 characters
  // gets its 65536 bytes.
  const LRESULT reported = sendToControl(args, WM_GETTEXTLENGTH, 0, 0);
  if (reported <= 0) return rt::Value::text("");
  const size_t length = std::min<size_t>(static_cast<size_t>(reported), rt::limits().maxTextLength);
  std::string buffer(length + 1, '\0');
  const UINT read =
      GetDlgItemTextA(dialogArg(args), idArg(args), buffer.data(), static_cast<int>(buffer.size()));
  buffer.resize(std::min<size_t>(read, length));
  return rt::Value::text(std::move(buffer));
}

rt::Value draw_CheckButton(rt::Args& args) {
  const rt::Value& state = args[3];
  const UINT check = state.isLogical() ? (state.asLogical() ? BST_CHECKED : BST_UNCHECKED)
                                       : static_cast<UINT>(draw_Integer(state));
  return rt::Value::logical(CheckDlgButton(dialogArg(args), idArg(args), check) != FALSE);
}

rt::Value draw_IsButtonChecked(rt::Args& args) {
  return rt::Value::integer(IsDlgButtonChecked(dialogArg(args), idArg(args)));
}

rt::Value draw_CheckRadioGroup(rt::Args& args) {
  return rt::Value::logical(CheckRadioButton(dialogArg(args), draw_ArgInt(args, 2),
                                             draw_ArgInt(args, 3), draw_ArgInt(args, 4)) != FALSE);
}

rt::Value draw_GetControlHandle(rt::Args& args) {
  return draw_HandleValue(GetDlgItem(dialogArg(args), idArg(args)));
}

rt::Value draw_ShowMessageBox(rt::Args& args) {
  const int pressed =
      MessageBoxA(draw_HandleArg<HWND>(args, 1), draw_ArgText(args, 2).c_str(),
                  draw_ArgText(args, 3).c_str(), static_cast<UINT>(draw_ArgInt(args, 4, 0)));
  return rt::Value::integer(pressed);
}
