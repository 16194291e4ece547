// Splits expression text into tokens. Any byte sequence is accepted: what is not a
// token of the language ends the scan with an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

namespace rt::detail {

enum class Tok {
  End,
  Number,   // value
  String,   // value
  Logical,  // value
  Name,     // text, upper-cased
  LParen,
  RParen,
  LBrace,
  RBrace,
  LBracket,
  RBracket,
  Comma,
  Pipe,
  Colon,
  At,
  Alias,
  Assign,
  PlusAssign,
  MinusAssign,
  StarAssign,
  SlashAssign,
  PercentAssign,
  PowerAssign,
  Inc,
  Dec,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Power,
  Equal,
  ExactEqual,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Contains,
  Not,
  And,
  Or,
};

struct Token {
  Tok kind = Tok::End;
  size_t offset = 0;
  std::string name;
  Value value;
};

// Returns false with `error` set at the first byte that begins no token.
bool tokenize(std::string_view text, std::vector<Token>& tokens, std::string& error);

}  // namespace rt::detail
