// Whether typed input holds whole expressions: the console collects lines until the parentheses
// balance and then hands them to the engine in one piece.
#pragma once

#include <string_view>

namespace norvale {

// Reads input the way the knowledge language's tokenizer splits it, as far as nesting goes:
// parentheses count outside strings and comments, a string runs to its closing quote (a
// backslash takes the next character into it), a ';' starts a comment that runs to the end of
// the line, and a backslash inside a word takes the next character into the word (so "a\(" is no
// parenthesis). Text may come in any pieces; the state carries over.
class TInputBalance {
 public:
  void Add(std::string_view Text);
  void Reset() { *this = TInputBalance(); }

  // The input can go to the engine: something was typed and every parenthesis, string and
  // escape is closed, or a closing parenthesis had no opening one (the parser reports it).
  bool Complete() const noexcept {
    return FStrayClose || (FDepth == 0 && FState == sNormal && !FEscape && FContent);
  }
  // Nothing but blanks and comments so far.
  bool Blank() const noexcept { return !FContent; }
  int Depth() const noexcept { return FDepth; }
  bool InString() const noexcept { return FState == sString; }

 private:
  enum TState { sNormal, sString, sComment };
  TState FState = sNormal;
  int FDepth = 0;
  bool FInWord = false;   // inside a word, past its first character
  bool FEscape = false;   // the next character is taken as it is
  bool FContent = false;  // a token has begun
  bool FStrayClose = false;
};

}  // namespace norvale
