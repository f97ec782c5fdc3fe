/*
 * Runs a three-state scanner (normal text, string, comment) over each character, counting
 * parentheses, noting whether any token has begun, whether an escape is pending, and whether a
 * close came with no open. The header's Complete uses these to decide when the collected lines
 * form whole expressions.
 */
#include "apps/InputBalance.h"

namespace norvale {

void TInputBalance::Add(std::string_view Text) {
  for (const char Ch : Text) {
    const unsigned char C = static_cast<unsigned char>(Ch);
    // A pending escape takes this character whatever the state, so an escaped quote inside a
    // string or an escaped parenthesis inside a word changes nothing.
    if (FEscape) {
      FEscape = false;
      continue;
    }
    switch (FState) {
      case sComment:
        if (C == '\n' || C == '\r') FState = sNormal;
        continue;
      case sString:
        if (C == '\\')
          FEscape = true;
        else if (C == '"')
          FState = sNormal;
        continue;
      case sNormal:
        break;
    }
    if (C <= 0x20) {
      FInWord = false;
      continue;
    }
    if (C == ';') {
      FInWord = false;
      FState = sComment;
      continue;
    }
    FContent = true;
    switch (C) {
      case '"':
        FInWord = false;
        FState = sString;
        break;
      case '(':
        FInWord = false;
        ++FDepth;
        break;
      case ')':
        FInWord = false;
        // A close with no open sets the flag and leaves the depth at zero, so Complete reports the
        // input ready and the parser can reject it.
        if (FDepth == 0)
          FStrayClose = true;
        else
          --FDepth;
        break;
      case '&':
      case '=':
      case '[':
      case ']':
      case '|':
      case '~':
        FInWord = false;
        break;
      case '\\':
        // The first character of a word is taken as it is; later ones escape the next.
        if (FInWord)
          FEscape = true;
        else
          FInWord = true;
        break;
      default:
        // '<' ends a word and begins the next one.
        FInWord = true;
        break;
    }
  }
}

}  // namespace norvale
