/*
 * Cuts the text it holds into tokens and hands them to a parser through a queue of the current
 * construct's tokens, so tokens can be read ahead, put back and later printed for error messages.
 * BuildNextToken skips blanks and comments, then reads a string, a one-character token or a word,
 * and FinishToken turns a word into a variable, multi-variable, integer, float or atom. Next
 * serves tokens from the queue, filling it from BuildNextToken and emptying it when a new
 * construct starts. PutBack and Peek move the cursor back while keeping the parenthesis depth in
 * step. Token texts point into the input or into a store that lives as long as the tokenizer, and
 * the whitespace before a token is rebuilt from the input on demand by position.
 */
#include "engine/language/Tokenizer.h"

#include <charconv>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>

#include "engine/engine/InferenceEngine.h"

namespace norvale {

// Current takes a token first when none is current; the text and the whitespace before the token
// are copied into the new token object.
IStreamToken TIETokenizerStream::GetCurrentToken() {
  TToken T = Current();
  IStreamToken R = NewRef<TIEStreamToken>(T.DataType, T.LineNumber, std::string(T.Text), T.Number,
                                          WhiteSpaceOf(T));
  return R;
}

namespace {

// The bytes a word stops at: those that end it (whitespace, 0x20 and below, and the characters
// that start the next token) and the backslash, which takes the next byte into it.
struct TWordStops {
  // Indexed by byte value; every entry is false except those the constructor sets.
  bool Stops[256] = {};
  constexpr TWordStops() {
    for (int C = 0; C <= 0x20; ++C) Stops[C] = true;
    // A '<' inside a word ends it and starts the next word there, since ReadWord takes any byte as
    // a word's first character.
    for (unsigned char C : std::string_view("\"&();<[]|~\\")) Stops[C] = true;
  }
};
constexpr TWordStops WordStops;

inline bool StopsWord(unsigned char C) noexcept { return WordStops.Stops[C]; }

// The one-character tokens, as text to point into.
constexpr std::string_view SingleChars = "&()=[]|~";

// The same eight characters as SingleChars, which BuildNextToken relies on so that its find always
// succeeds.
inline bool IsSingleChar(unsigned char C) noexcept {
  return C == '&' || C == '(' || C == ')' || C == '=' || C == '[' || C == ']' || C == '|' ||
         C == '~';
}

inline bool IsDigit(char C) noexcept { return C >= '0' && C <= '9'; }

// An optional sign and digits, in the 32-bit range.
bool ReadInteger(std::string_view W, double& Value) {
  size_t I = 0;
  bool Negative = false;
  // A sign alone, such as "-", is not an integer.
  if (I < W.size() && (W[I] == '+' || W[I] == '-')) Negative = W[I++] == '-';
  if (I == W.size()) return false;
  int64_t V = 0;
  for (; I < W.size(); ++I) {
    if (!IsDigit(W[I])) return false;
    V = V * 10 + (W[I] - '0');
    // Stops once the magnitude passes 2^31, the most the negative end needs, so V cannot overflow
    // however many digits follow; "-2147483648" passes here and then fits the int32 minimum.
    if (V > int64_t{2147483648}) return false;
  }
  if (Negative) V = -V;
  // Positive 2147483648 passes the loop but is rejected here.
  if (V > std::numeric_limits<int32_t>::max() || V < std::numeric_limits<int32_t>::min())
    return false;
  Value = static_cast<double>(V);
  return true;
}

// An optional sign, digits with an optional fraction (or a fraction alone), an optional exponent
// with an optional sign. A value beyond the double range is not a number; one too small for it
// is zero.
bool ReadFloat(std::string_view W, double& Value) {
  size_t I = 0;
  // The sign is noted before it is skipped, for the sign of a zero after underflow.
  const bool Negative = I < W.size() && W[I] == '-';
  if (I < W.size() && (W[I] == '+' || W[I] == '-')) ++I;
  const size_t Mantissa = I;
  size_t IntDigits = 0, FracDigits = 0;
  while (I < W.size() && IsDigit(W[I])) ++I, ++IntDigits;
  if (I < W.size() && W[I] == '.') {
    ++I;
    while (I < W.size() && IsDigit(W[I])) ++I, ++FracDigits;
  }
  // At least one digit is needed before or after the point: "." or "-.e3" is not a number.
  if (IntDigits + FracDigits == 0) return false;
  int64_t Exponent = 0;
  if (I < W.size() && (W[I] == 'e' || W[I] == 'E')) {
    ++I;
    bool ExpNegative = false;
    if (I < W.size() && (W[I] == '+' || W[I] == '-')) ExpNegative = W[I++] == '-';
    // An exponent needs a digit after its optional sign: "1e" and "1e+" are not numbers.
    if (I == W.size() || !IsDigit(W[I])) return false;
    for (; I < W.size() && IsDigit(W[I]); ++I)
      if (Exponent < 100000000) Exponent = Exponent * 10 + (W[I] - '0');
    if (ExpNegative) Exponent = -Exponent;
  }
  // A leftover character, such as a second point or a letter, leaves the word an atom.
  if (I != W.size()) return false;
  // from_chars takes a leading minus but no plus.
  const char* First = W.data() + (W[0] == '+' ? 1 : 0);
  double V = 0;
  auto [Ptr, Ec] = std::from_chars(First, W.data() + W.size(), V);
  // On result_out_of_range from_chars leaves V unchanged, so sign and size come from the text.
  if (Ec == std::errc::result_out_of_range) {
    // The decimal exponent of the first significant digit tells overflow from underflow.
    int64_t Lead = 0;
    size_t J = Mantissa;
    bool Found = false;
    // Position is the decimal exponent of the first significant digit plus one. For "0.001e-400":
    // it starts at 1 and drops by one for each of the three zeros before the 1, giving -2; Lead is
    // then -402, an underflow, so the value is zero. For "1e400" Lead is 401 and the word is no
    // number.
    int64_t Position = static_cast<int64_t>(IntDigits);
    for (; J < W.size() && (IsDigit(W[J]) || W[J] == '.'); ++J) {
      if (W[J] == '.') continue;
      if (W[J] != '0') {
        Found = true;
        break;
      }
      --Position;
    }
    // No non-zero digit: a zero with the word's sign.
    if (!Found) {
      Value = Negative ? -0.0 : 0.0;
      return true;
    }
    Lead = Position + Exponent;
    // Lead above 0 means a magnitude of at least 1, so the range was exceeded upward.
    if (Lead > 0) return false;
    Value = Negative ? -0.0 : 0.0;
    return true;
  }
  // Any other error, or text that from_chars did not consume, is not a number.
  if (Ec != std::errc() || Ptr != W.data() + W.size()) return false;
  Value = V;
  return true;
}

}  // namespace

// --- construction -----------------------------------------------------------------------------

TIEClipsStream::TIEClipsStream(std::string Text, TInferenceEngine* Owner)
    : FOwner(Owner), FInput(std::move(Text)) {}

// Reads the stream to its end into FInput; the stream is not used afterwards.
TIEClipsStream::TIEClipsStream(std::istream& Stream, TInferenceEngine* Owner)
    : FOwner(Owner),
      FInput(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()) {}

// FStore is a deque, so push_back keeps earlier strings in place and views into them stay valid.
std::string_view TIEClipsStream::Store(std::string Text) {
  FStore.push_back(std::move(Text));
  return FStore.back();
}

// Without an engine a local counter, starting at 1, is appended to Prefix.
std::string TIEClipsStream::GenerateName(const char* Prefix) {
  if (FOwner) return FOwner->GenerateSymbol(Prefix);
  return Prefix + std::to_string(++FSymbols);
}

// --- reading tokens -----------------------------------------------------------------------------

void TIEClipsStream::SkipWhiteSpace() {
  const size_t N = FInput.size();
  const char* In = FInput.data();
  while (FPos < N) {
    const unsigned char C = static_cast<unsigned char>(In[FPos]);
    if (C <= 0x20) {
      // A CR or a lone LF counts a line; the LF of a CR LF does not, so that pair counts once.
      if (C == '\r' || (C == '\n' && (FPos == 0 || In[FPos - 1] != '\r'))) ++FLine;
      ++FPos;
    } else if (C == ';') {
      // A comment runs to the end of the line; its line end goes with it.
      while (FPos < N && In[FPos] != '\r' && In[FPos] != '\n') ++FPos;
      // A comment at the end of the text, with no line end, counts no line.
      if (FPos == N) return;
      if (In[FPos] == '\r' && FPos + 1 < N && In[FPos + 1] == '\n') ++FPos;
      ++FPos;
      ++FLine;
    } else {
      return;
    }
  }
}

void TIEClipsStream::ReadWord(TToken& Token) {
  const size_t N = FInput.size();
  const char* In = FInput.data();
  const size_t Start = FPos;
  ++FPos;  // the first character is taken as it is, even a backslash or "<"
  bool Escaped = false;
  while (FPos < N) {
    const unsigned char C = static_cast<unsigned char>(In[FPos]);
    if (!StopsWord(C)) {
      ++FPos;
      continue;
    }
    // Any stop other than a backslash ends the word and stays unread for the next token.
    if (C != '\\') break;
    // A backslash takes the next character into the word, whatever it is.
    Escaped = true;
    // A backslash as the last byte ends the word at the end of the text.
    if (FPos + 1 >= N) {
      FPos = N;
      break;
    }
    // An escaped line end belongs to the word but is still counted; after an escaped CR the
    // following LF ends the word and, coming after a CR, is not counted again.
    if (In[FPos + 1] == '\r' || In[FPos + 1] == '\n') ++FLine;
    FPos += 2;
  }
  Token.DataType = ttAtom;
  // Without escapes the text is a view into the input, with no copy.
  if (!Escaped) {
    Token.Text = std::string_view(In + Start, FPos - Start);
    return;
  }
  std::string Text;
  Text.reserve(FPos - Start);
  Text += In[Start];
  for (size_t I = Start + 1; I < FPos; ++I) {
    if (In[I] == '\\') {
      // A backslash that ends the word is dropped.
      if (++I >= FPos) break;
    }
    Text += In[I];
  }
  Token.Text = Store(std::move(Text));
}

void TIEClipsStream::ReadString(TToken& Token) {
  const size_t N = FInput.size();
  const char* In = FInput.data();
  const size_t Start = ++FPos;  // after the opening quote
  bool Escaped = false;
  auto CountLine = [&](size_t At) {
    if (In[At] == '\r' || (In[At] == '\n' && (At == 0 || In[At - 1] != '\r'))) ++FLine;
  };
  for (;;) {
    // Running out of text before the closing quote throws with the line reached.
    if (FPos >= N) throw EIEParseException(SUnterminatedString, FLine);
    const char C = In[FPos];
    if (C == '"') break;
    if (C == '\\') {
      Escaped = true;
      // An escaped character is kept and cannot close the string; a backslash as the last byte
      // leaves the string open.
      if (++FPos >= N) throw EIEParseException(SUnterminatedString, FLine);
    }
    CountLine(FPos);
    ++FPos;
  }
  const size_t End = FPos++;  // the closing quote
  Token.DataType = ttString;
  if (!Escaped) {
    Token.Text = std::string_view(In + Start, End - Start);
    return;
  }
  std::string Text;
  Text.reserve(End - Start);
  for (size_t I = Start; I < End; ++I) {
    // A backslash is dropped and the byte after it kept as is; no escape letters are translated.
    if (In[I] == '\\') ++I;
    Text += In[I];
  }
  Token.Text = Store(std::move(Text));
}

TToken TIEClipsStream::BuildNextToken() {
  SkipWhiteSpace();
  TToken T;
  // WsBegin may lie before an earlier variable token whose whitespace carried over.
  T.WsBegin = FPendingStart;
  T.Start = FPos;
  if (FPos >= FInput.size()) {
    T.DataType = ttEOF;
    T.Text = "EOF";
    T.LineNumber = FLine;
    // Repeated calls at the end keep returning EOF tokens.
    FPendingStart = FPos;
    return T;
  }
  const unsigned char C = static_cast<unsigned char>(FInput[FPos]);
  if (C == '"') {
    ReadString(T);
  } else if (IsSingleChar(C)) {
    T.DataType = C;
    T.Text = SingleChars.substr(SingleChars.find(static_cast<char>(C)), 1);
    ++FPos;
  } else {
    ReadWord(T);
    // Only words are classified; strings and single characters keep their kind.
    FinishToken(T);
  }
  // Taken after the token is read, so a string over several lines carries its last line.
  T.LineNumber = FLine;
  // Whitespace before a variable or before + - . carries over to the next token as well.
  const bool Carries = T.DataType == ttVariable || T.DataType == ttMultiVariable ||
                       (T.DataType == ttAtom && T.Text.size() == 1 &&
                        (T.Text[0] == '+' || T.Text[0] == '-' || T.Text[0] == '.'));
  // For a carrying token FPendingStart stays put, so the next token's whitespace range spans this
  // token too; WhiteSpaceOf skips its word. In "?x ; note" followed by y on the next line, y gets
  // the whitespace before ?x and the comment.
  if (!Carries) FPendingStart = FPos;
  return T;
}

void TIEClipsStream::FinishToken(TToken& Token) {
  // Only atoms are classified; the fixed kinds pass through, and any other kind is an error naming
  // it.
  switch (Token.DataType) {
    case ttEOF:
    case ttString:
    case ttAmpersand:
    case ttOpen:
    case ttClose:
    case ttEquals:
    case ttOpenBracket:
    case ttCloseBracket:
    case ttBar:
    case ttTilde:
      return;
    case ttAtom:
      break;
    default:
      throw EIEParseException(Format(SInvalidTokenHint, {Token.DataType}), FLine);
  }
  const std::string_view W = Token.Text;
  if (W.empty()) return;
  if (W[0] == '?') {
    Token.DataType = ttVariable;
    // A lone "?" gets a generated name, stored so the view outlives this call.
    Token.Text = W.size() > 1 ? W.substr(1) : Store(GenerateName(SBlankPrefix));
    return;
  }
  if (W.size() >= 2 && W[0] == '$' && W[1] == '?') {
    Token.DataType = ttMultiVariable;
    Token.Text = W.size() > 2 ? W.substr(2) : Store(GenerateName(SBlankMulti));
    return;
  }
  // A lone sign or point stays an atom.
  if (W.size() == 1 && (W[0] == '+' || W[0] == '-' || W[0] == '.')) return;
  if (IsDigit(W[0]) || W[0] == '+' || W[0] == '-' || W[0] == '.') {
    double Value = 0;
    // Integer is tried first, so "12" is an integer while "12.0", "1e3" or "3000000000" are
    // floats.
    if (ReadInteger(W, Value)) {
      Token.DataType = ttInteger;
    } else if (ReadFloat(W, Value)) {
      Token.DataType = ttFloat;
    } else {
      // A word that starts like a number but is neither, such as "1st" or "-x", stays an atom with
      // its text.
      return;
    }
    Token.Number = Value;
    Token.Text = {};
  }
}

// --- the queue -----------------------------------------------------------------------------------

namespace {
// A long construct keeps this many tokens before the cursor when its middle is dropped.
constexpr size_t KeepBehind = 64;
// Compact is tried only once the queue holds more than this many tokens.
constexpr size_t CompactAt = 8192;
// ... and its first tokens up to at least this many characters.
constexpr size_t KeepPrefixChars = 160;
}  // namespace

void TIEClipsStream::Compact() {
  // Too few tokens before the cursor to drop any.
  if (FCursor <= KeepBehind) return;
  // The kept head is fixed on the first call: tokens until their texts, each counted with a blank,
  // reach KeepPrefixChars. Later calls drop from the same place.
  if (FGapAt == 0) {
    size_t Chars = 0, P = 0;
    while (P < FCursor && Chars < KeepPrefixChars) Chars += TokenToString(FExp[P++]).size() + 1;
    FGapAt = P;
  }
  // E.g. FGapAt 20 and a queue of 8193 with FCursor 8192: To is 8128, tokens 20 to 8127 go, and
  // the cursor becomes 84, leaving 64 tokens between the head and it.
  const size_t From = FGapAt, To = FCursor - KeepBehind;
  if (To <= From) return;
  FExp.erase(FExp.begin() + static_cast<std::ptrdiff_t>(From),
             FExp.begin() + static_cast<std::ptrdiff_t>(To));
  FCursor -= To - From;
}

TToken TIEClipsStream::Next() {
  if (FCursor == FExp.size()) {
    // The queue is emptied only when the last construct was complete; inside one it grows so
    // GetToString can show it.
    if (FExpComplete) {
      // A new construct: the text for errors starts again.
      FExp.clear();
      FCursor = 0;
      FReadDepth = 0;
      FGapAt = 0;
    }
    TToken T = BuildNextToken();
    if (T.DataType == ttOpen)
      ++FReadDepth;
    else if (T.DataType == ttClose)
      --FReadDepth;
    // FReadDepth counts parentheses as read from the text, not as handed out. It falls to 0 at the
    // ")" closing the construct, and a token outside any list is a complete construct by itself.
    FExpComplete = FReadDepth <= 0 || T.DataType == ttEOF;
    FExp.push_back(T);
    // Compacting only when the new token is the sole unread one keeps read-ahead tokens intact.
    if (FExp.size() > CompactAt && FExp.size() - FCursor == 1) Compact();
  }
  TToken& T = FExp[FCursor++];
  // Counted records whether this take changed FDepth, so PutBack undoes exactly that; a ")" at
  // depth 0 is not counted.
  T.Counted = false;
  if (T.DataType == ttOpen) {
    ++FDepth;
    T.Counted = true;
  } else if (T.DataType == ttClose && FDepth > 0) {
    --FDepth;
    T.Counted = true;
  }
  FCurrent = T;
  FHasCurrent = true;
  return T;
}

void TIEClipsStream::PutBack() {
  // At the start of the queue there is nothing to put back.
  if (FCursor == 0) return;
  const TToken& T = FExp[--FCursor];
  if (T.Counted) {
    if (T.DataType == ttOpen)
      --FDepth;
    else if (T.DataType == ttClose)
      ++FDepth;
  }
  FCurrent = T;
  FHasCurrent = true;
}

TToken TIEClipsStream::Peek() {
  // Next and PutBack both overwrite FCurrent, so it is restored; the cursor and depth end where
  // they began.
  const TToken Saved = FCurrent;
  const bool Had = FHasCurrent;
  TToken T = Next();
  PutBack();
  FCurrent = Saved;
  FHasCurrent = Had;
  return T;
}

TToken TIEClipsStream::Current() {
  if (!FHasCurrent) Next();
  return FCurrent;
}

std::string TIEClipsStream::Head() {
  // A token other than "(" stays taken.
  TToken T = Next();
  if (T.DataType != ttOpen) return std::string();
  TToken Keyword = Peek();
  // Peek left the keyword unread; this puts back the "(" as well.
  PutBack();
  switch (Keyword.DataType) {
    case ttAtom:
      // An atom with empty text is shown through TokenToString.
      return Keyword.Text.empty() ? TokenToString(Keyword) : std::string(Keyword.Text);
    case ttEquals:
      return "=";
    case ttVariable:
      return std::string(Keyword.Text);
    default:
      return std::string();
  }
}

void TIEClipsStream::MoveToNextConstruct() {
  // Stops at EOF even with lists still open.
  while (FDepth > 0)
    if (Next().DataType == ttEOF) break;
}

void TIEClipsStream::Clear() {
  FExp.clear();
  FCursor = 0;
  FReadDepth = 0;
  // Marking the construct complete makes the next Next start a new one.
  FExpComplete = true;
  FGapAt = 0;
}

void TIEClipsStream::DiscardUntilEOL() { GetLine(); }

// Trailing blanks or comments not yet skipped still count as text left.
bool TIEClipsStream::AtEnd() const { return FCursor >= FExp.size() && FPos >= FInput.size(); }

std::string TIEClipsStream::GetLine() {
  // Tokens read ahead are dropped: the line is read from where the last of them ended.
  if (FCursor < FExp.size()) {
    // FPos already lies past the dropped tokens, so the line starts after the last token read from
    // the text.
    FExp.resize(FCursor);
    FExpComplete = true;
  }
  const size_t N = FInput.size();
  const size_t Start = FPos;
  while (FPos < N && FInput[FPos] != '\r' && FInput[FPos] != '\n') ++FPos;
  std::string Line = FInput.substr(Start, FPos - Start);
  if (FPos < N) {
    if (FInput[FPos] == '\r' && FPos + 1 < N && FInput[FPos + 1] == '\n') ++FPos;
    ++FPos;
    ++FLine;
  }
  // The next token's whitespace starts after this line end.
  FPendingStart = FPos;
  return Line;
}

IStreamToken TIEClipsStream::MakeToken(const TToken& T) const {
  return NewRef<TIEStreamToken>(T.DataType, T.LineNumber, std::string(T.Text), T.Number,
                                WhiteSpaceOf(T));
}

IStreamToken TIEClipsStream::NextToken() { return MakeToken(Next()); }

void TIEClipsStream::PutBackToken(const IStreamToken& Token) {
  if (!Token) return;
  if (FCursor > 0) {
    const TToken& Last = FExp[FCursor - 1];
    // A match with the last token taken by kind, line, number and text just steps the cursor back.
    if (Last.DataType == Token->DataType() && Last.LineNumber == Token->LineNumber() &&
        Last.Number == Token->Number() && Last.Text == Token->Text()) {
      PutBack();
      return;
    }
  }
  // Another token: it goes in front of the tokens still to come.
  TToken T;
  T.DataType = Token->DataType();
  T.LineNumber = Token->LineNumber();
  T.Number = Token->Number();
  T.Text = Store(Token->Text());
  // Its whitespace is kept with it, as it has no position in the input.
  T.OwnWhiteSpace = Store(Token->WhiteSpace());
  T.HasOwnWhiteSpace = true;
  T.Start = T.WsBegin = FPos;
  // Putting back "(" lowers the depth and ")" raises it, so taking it again restores the depth; as
  // in Next, a "(" at depth 0 changes nothing and stays uncounted.
  if (T.DataType == ttOpen && FDepth > 0) {
    --FDepth;
    T.Counted = true;
  } else if (T.DataType == ttClose) {
    ++FDepth;
    T.Counted = true;
  }
  // Inserted at the cursor, it is taken next, before any token read ahead.
  FExp.insert(FExp.begin() + static_cast<std::ptrdiff_t>(FCursor), T);
  FCurrent = T;
  FHasCurrent = true;
}

// --- texts ---------------------------------------------------------------------------------------

std::string TIEClipsStream::WhiteSpaceOf(const TToken& Token) const {
  if (Token.HasOwnWhiteSpace) return std::string(Token.OwnWhiteSpace);
  std::string R;
  const char* In = FInput.data();
  size_t I = Token.WsBegin;
  // A token put back by object has Start at FPos; min keeps the range within the input.
  const size_t End = std::min(Token.Start, FInput.size());
  while (I < End) {
    const unsigned char C = static_cast<unsigned char>(In[I]);
    if (C <= 0x20) {
      R += static_cast<char>(C);
      ++I;
    } else if (C == ';') {
      // A comment line: its text and a CR LF, whatever line end it had.
      size_t J = I;
      while (J < End && In[J] != '\r' && In[J] != '\n') ++J;
      R.append(In + I, J - I);
      R += NewLineString;
      I = J;
      if (I < End && In[I] == '\r') {
        ++I;
        if (I < End && In[I] == '\n') ++I;
      } else if (I < End && In[I] == '\n') {
        ++I;
      }
    } else {
      // The word of a variable (or + - .) between two parts of carried whitespace.
      ++I;
      while (I < End) {
        const unsigned char W = static_cast<unsigned char>(In[I]);
        if (W == '\\')
          I += 2;
        else if (StopsWord(W))
          break;
        else
          ++I;
      }
    }
  }
  return R;
}

std::string TIEClipsStream::CommentOf(const TToken& Token) const {
  if (!Token.HasOwnWhiteSpace) {
    const size_t End = std::min(Token.Start, FInput.size());
    // With no ';' in the range there is no comment, and the whitespace string is not built.
    if (Token.WsBegin >= End ||
        !std::memchr(FInput.data() + Token.WsBegin, ';', End - Token.WsBegin))
      return std::string();
  }
  return Trim(WhiteSpaceOf(Token));
}

std::string TIEClipsStream::GetToString() const {
  std::string R;
  const TToken* Prev = nullptr;
  // Only tokens already taken; after Compact the dropped middle does not appear.
  for (size_t I = 0; I < FCursor; ++I) {
    const TToken& T = FExp[I];
    // A token on a later line starts a new line, after the trailing blank is removed.
    if (Prev && T.LineNumber > Prev->LineNumber) {
      while (!R.empty() && R.back() == ' ') R.pop_back();
      R += NewLineString;
    }
    R += TokenToString(T);
    R += ' ';
    Prev = &T;
  }
  return R;
}

}  // namespace norvale
