// Environment and file functions: GETENV, FILE, MEMOREAD, FOPEN, FCREATE, FWRITE,
// FSEEK, FCLOSE, FERROR. Handles are small numbers of the runtime's own; -1 is the
// failed open. FERROR() gives the error of the last file function (0: none) in the
// family's DOS numbering (2 not found, 5 access denied, 6 bad handle).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "runtime/core/args.h"
#include "runtime/core/errors.h"
#include "runtime/core/limits.h"
#include "runtime/core/state.h"
#include "runtime/core/symbols.h"
#include "runtime/library/library.h"

namespace rt::library {

namespace {

// The files that FOPEN and FCREATE opened, by handle: a part of the runtime's global
// state (runtime/core/state.h), whose reset closes the files opened since the start.
struct Files final : detail::StatePart {
  std::map<int64_t, std::FILE*> open;
  int64_t next = 5;  // after the five standard handles of the family
  int lastError = 0;
  int64_t startNext = 5;

  void markStart() override { startNext = next; }
  void resetToStart() override {
    for (auto it = open.lower_bound(startNext); it != open.end();) {
      std::fclose(it->second);
      it = open.erase(it);
    }
    next = startNext;
    lastError = 0;
  }
};

Files& files() {
  static Files* instance = [] {
    auto* made = new Files;  // never destroyed, like the machine that resets it
    detail::adoptStatePart(*made);
    return made;
  }();
  return *instance;
}

int dosError(int error) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
    case ENOTDIR:
      return 2;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return 5;
    case EBADF:
      return 6;
    case EEXIST:
      return 80;
    case ENOSPC:
      return 112;
    default:
      return 31;  // general failure
  }
}

std::FILE* handleFile(const Value& handle) {
  if (!handle.isNumber()) return nullptr;
  auto& open = files().open;
  auto it = open.find(handle.asInteger());
  return it == open.end() ? nullptr : it->second;
}

// File positions are 64 bits wide in every build: the C library's long is 32 bits
// on Windows, where fseek would wrap an offset of 2^32 to 0 and ftell fail past 2 GB.
int seekFile(std::FILE* f, int64_t offset, int whence) {
#if defined(_WIN32)
  return _fseeki64(f, offset, whence);
#else
  return fseeko(f, static_cast<off_t>(offset), whence);
#endif
}

int64_t filePosition(std::FILE* f) {
#if defined(_WIN32)
  return _ftelli64(f);
#else
  return ftello(f);
#endif
}

Value registerFile(std::FILE* f) {
  Files& state = files();
  if (!f) {
    state.lastError = dosError(errno);
    return Value::integer(-1);
  }
  // Every write goes straight to the file: others may append between two writes.
  std::setvbuf(f, nullptr, _IONBF, 0);
  state.lastError = 0;
  const int64_t handle = state.next++;
  state.open.emplace(handle, f);
  return Value::integer(handle);
}

Value fnGetEnv(Args& args) {
  Value substitute;
  if (!needText(args, 1, "GETENV", substitute)) return substitute;
  const std::string& name = args[1].asText();
  if (name.empty() || name.find('\0') != std::string::npos) return Value::text("");
  const char* value = std::getenv(name.c_str());
  return Value::text(value ? value : "");
}

bool validName(const std::string& name) {
  return !name.empty() && name.find('\0') == std::string::npos;
}

Value fnFile(Args& args) {
  Value substitute;
  if (!needText(args, 1, "FILE", substitute)) return substitute;
  if (!validName(args[1].asText())) return Value::logical(false);
  std::error_code error;
  return Value::logical(std::filesystem::is_regular_file(args[1].asText(), error));
}

Value fnMemoRead(Args& args) {
  Value substitute;
  if (!needText(args, 1, "MEMOREAD", substitute)) return substitute;
  if (!validName(args[1].asText())) return Value::text("");
  std::FILE* f = std::fopen(args[1].asText().c_str(), "rb");
  if (!f) return Value::text("");
  std::string content;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (content.size() + n > limits().maxTextLength) break;
    content.append(buffer, n);
  }
  std::fclose(f);
  return Value::text(std::move(content));
}

// FOPEN(name [, mode]): opens an existing file; mode 0 reads, 1 writes, 2 both.
Value fnFOpen(Args& args) {
  Value substitute;
  if (!needText(args, 1, "FOPEN", substitute)) return substitute;
  if (!validName(args[1].asText())) {
    files().lastError = 2;
    return Value::integer(-1);
  }
  const int mode = args.integer(2) & 3;
  errno = 0;
  return registerFile(std::fopen(args[1].asText().c_str(), mode == 0 ? "rb" : "r+b"));
}

// FCREATE(name [, attribute]): creates the file, or empties an existing one.
Value fnFCreate(Args& args) {
  Value substitute;
  if (!needText(args, 1, "FCREATE", substitute)) return substitute;
  if (!validName(args[1].asText())) {
    files().lastError = 2;
    return Value::integer(-1);
  }
  errno = 0;
  return registerFile(std::fopen(args[1].asText().c_str(), "w+b"));
}

// FWRITE(handle, text [, count]): the number of bytes written.
Value fnFWrite(Args& args) {
  if (!args[1].isNumber() || !args[2].isText()) return argumentError("FWRITE", args);
  std::FILE* f = handleFile(args[1]);
  if (!f) {
    files().lastError = 6;
    return Value::integer(0);
  }
  const std::string& text = args[2].asText();
  // A negative count writes the whole text, as no count does.
  const size_t count = args.partCount(3, text.size());
  errno = 0;
  const size_t written = std::fwrite(text.data(), 1, count, f);
  files().lastError = written == count ? 0 : dosError(errno ? errno : ENOSPC);
  return Value::integer(static_cast<int64_t>(written));
}

// FSEEK(handle, offset [, origin]): origin 0 from the start, 1 from the current
// position, 2 from the end; the new position.
Value fnFSeek(Args& args) {
  if (!args[1].isNumber() || !args[2].isNumber()) return argumentError("FSEEK", args);
  std::FILE* f = handleFile(args[1]);
  if (!f) {
    files().lastError = 6;
    return Value::integer(0);
  }
  static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const int origin = args.integer(3);
  const int whence = origin >= 0 && origin <= 2 ? kOrigins[origin] : SEEK_SET;
  files().lastError = seekFile(f, args[2].asInteger(), whence) == 0 ? 0 : dosError(errno);
  return Value::integer(filePosition(f));
}

Value fnFClose(Args& args) {
  Files& state = files();
  auto it = args[1].isNumber() ? state.open.find(args[1].asInteger()) : state.open.end();
  if (it == state.open.end()) {
    state.lastError = 6;
    return Value::logical(false);
  }
  const bool ok = std::fclose(it->second) == 0;
  state.open.erase(it);
  state.lastError = ok ? 0 : dosError(errno);
  return Value::logical(ok);
}

Value fnFError(Args&) { return Value::integer(files().lastError); }

constexpr FunctionDef kFunctions[] = {
    {"GETENV", fnGetEnv, "(text) -> text"},
    {"FILE", fnFile, "(text) -> logical"},
    {"MEMOREAD", fnMemoRead, "(text) -> text"},
    {"FOPEN", fnFOpen, "(text, int[0..2]?) -> file"},
    {"FCREATE", fnFCreate, "(text, int?) -> file"},
    {"FWRITE", fnFWrite, "(file, text, count?) -> count"},
    {"FSEEK", fnFSeek, "(file, int, int[0..2]?) -> int"},
    {"FCLOSE", fnFClose, "(file) -> logical"},
    {"FERROR", fnFError, "() -> int"},
};

}  // namespace

std::span<const FunctionDef> fileFunctions() { return kFunctions; }

}  // namespace rt::library
