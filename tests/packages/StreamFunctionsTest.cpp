// The stream and file functions of the standard package, end to end through knowledge-language
// text: printout, format, read, readline, open, close, dribble-on, dribble-off, remove, rename,
// and the file check in front of every function that names a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "language/LanguageFixture.h"

namespace norvale {
namespace {

namespace fs = std::filesystem;

class StreamFunctionsTest : public test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Dir = fs::temp_directory_path() /
          ("norvale-streams-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    EngineFixture::TearDown();
    fs::remove_all(Dir);
  }

  // A file of the test's folder, as a string literal of the language.
  std::string Name(const std::string& File) const { return "\"" + Path(File) + "\""; }
  std::string Path(const std::string& File) const { return (Dir / File).string(); }
  void WriteFile(const std::string& File, const std::string& Text) const {
    std::ofstream(Path(File), std::ios::binary) << Text;
  }
  std::string ReadFile(const std::string& File) const {
    std::ifstream In(Path(File), std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  bool Exists(const std::string& File) const { return fs::exists(Path(File)); }
  // What Text prints on the console when it is evaluated.
  std::string Printed(const std::string& Text) {
    Console.clear();
    Eval(Text);
    return TakeConsole();
  }

  fs::path Dir;
};

TEST_F(StreamFunctionsTest, TheCatalogueDescribesEachFunction) {
  struct {
    const char* Class;
    const char* Name;
    const char* Synopsis;
    int Min, Max;
    const char* Comment;
  } Rows[] = {
      {"TPrintOutFunction", "printout", " <logical-name> <expression>*", 0,
       TIEUserFunction::NoArgumentLimit,
       "Creates a string and outputs it to the device specified by logical name.  The subsequent "
       "arguments are evaluated and concatenated into one string"},
      {"TFormatFunction", "format", " <logical-name> <string-expression> <expression>*", 2,
       TIEUserFunction::NoArgumentLimit,
       "Creates a string and outputs it to the device specified by logical name.  The second "
       "argument specifies a control string for formatting the evaluated following arguments"},
      {"TReadFunction", "read", " [<logical-name>]", 0, 1,
       "Reads and returns a single field or token from the device specified by the logical name"},
      {"TReadLineFunction", "readline", " [<logical-name>]", 0, 1,
       "Reads and returns an entire line from the device specified by the logical name.  If no "
       "input is available, the function returns EOF"},
      {"TOpenFunction", "open", " <filename> <logical-name> [a|r|w|r+]", 2, 3,
       "Opens the filename and associates the logical name with the file.  The optional third "
       "argument specifies the mode to open the file in:\r\n         r     read only "
       "(default)\r\n         w     write only\r\n         a     append\r\n         r+    read "
       "and write"},
      {"TCloseFunction", "close", " [<logical-name>+]", 0, TIEUserFunction::NoArgumentLimit,
       "Closes the files associated with the logical name arguments.  If no logical name is "
       "specified, all files are closed"},
      {"TDribbleOnFunction", "dribble-on", " <filename>", 1, 1,
       "Starts capturing of all standard output to the capture file specified by <filename>.  "
       "Returns TRUE if the capture file was successfully opened, FALSE otherwise"},
      {"TDribbleOffFunction", "dribble-off", "", 0, 0,
       "Stops capture of standard output started with the \"dribble-on\" command"},
      {"TRemoveFunction", "remove", " [<file-name>]", 1, 1,
       "Deletes the specified file.  Returns TRUE if the file was deleted, FALSE if the file "
       "couldn't be deleted or does not exist"},
      {"TRenameFunction", "rename", " [<old-file-name> <new-file-name>]", 2, 2,
       "Renames the file <old-file-name> to <new-file-name>.   If the operation succeeds, it "
       "returns TRUE.  If it cannot rename the file (for example, if a file called "
       "<new-file-name> already exists), it returns FALSE"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    IUserFunction F = Engine->GetUserFunction(Row.Name);
    ASSERT_TRUE(F);
    EXPECT_EQ(F->ClassName(), Row.Class);
    EXPECT_EQ(F->ArgumentString(), Row.Synopsis);
    EXPECT_EQ(F->MinArgumentCount(), Row.Min);
    EXPECT_EQ(F->MaxArgumentCount(), Row.Max);
    EXPECT_EQ(F->Comment(), Row.Comment);
  }
}

// --- printout ----------------------------------------------------------------------------------

TEST_F(StreamFunctionsTest, PrintoutJoinsItsPiecesByType) {
  Engine->Parse("(deftemplate p (slot x))", true);
  struct {
    const char* Call;
    const char* Text;
  } Cases[] = {
      {"(printout t \"a\" crlf 1 \" \" 2.5)", "a\r\n1 2.5000"},
      {"(printout t (create$ a b))", "(a b)"},
      {"(printout t (create$ \"s\" 1.5 x) (create$))", "(\"s\" 1.5000 x)()"},
      // Only crlf is special: tab and t are letters like any other.
      {"(printout t tab t crlf)", "tabt\r\n"},
      {"(printout t \"crlf\")", "crlf"},
      {"(printout t (assert (p (x 1))))", "<Fact-1>"},
      {"(printout)", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(Printed(C.Call), C.Text) << C.Call;
}

TEST_F(StreamFunctionsTest, PrintoutEvaluatesTheLogicalNameAfterThePieces) {
  std::vector<std::string> IDs;
  Engine->OnPrintOut = [&](TObject*, const std::string& ID, const std::string& Text) {
    IDs.push_back(ID);
    Console += Text;
  };
  Eval("(printout (gensym*) x (gensym*))");
  Eval("(printout)");
  EXPECT_EQ(IDs, (std::vector<std::string>{"gen2", ""}));
  EXPECT_EQ(TakeConsole(), "xgen1");
  // A name that is neither the console nor open goes to the host; without one it is an error,
  // while the console simply prints nowhere.
  Engine->OnPrintOut = nullptr;
  EXPECT_EQ(EvalError("(printout t x)"), "<no exception>");
  EXPECT_EQ(EvalError("(printout nosuch x)"), "Function is unimplemented or unassigned: printout");
  EXPECT_EQ(EvalError("(format nosuch \"x\")"),
            "Function is unimplemented or unassigned: printout");
}

// --- format ------------------------------------------------------------------------------------

TEST_F(StreamFunctionsTest, FormatFillsItsConversionsInOnePass) {
  Engine->Parse("(defglobal ?*f* = \"%d\")", true);
  struct {
    const char* Call;
    const char* Text;
  } Cases[] = {
      {"(format t \"x=%5.2f\" 3.14159)", "x= 3.14"},
      {"(format t \"%s\" \"abc\")", "\"abc\""},
      {"(format t \"%s|%s\" abc 2.5)", "abc|2.5000"},
      {"(format t \"%d %d\" 7)", "7 %d"},
      {"(format t \"%d items%n\" 3)", "3 items\r\n"},
      {"(format t \"total:\" 5 \"units\")", "total: 5 units"},
      {"(format t \"%d:\" 1 (create$ a b) 2.5)", "1: (a b) 2.5000"},
      {"(format t \"%f|%.0f|%.3f\" 2 2.5 -1)", "2.00|2|-1.000"},
      {"(format t \"[%-5d][%5d][%.3d][%-6.3d]\" 42 42 7 -7)", "[42   ][   42][007][-007  ]"},
      {"(format t \"%u %x %.4x\" -1 255 10)", "4294967295 FF 000A"},
      {"(format t \"%e|%.3e\" 12345.678 -0.00012)", "1.23456780000000E+004|-1.20E-004"},
      {"(format t \"%g|%g|%.3g\" 0.5 100 1234567)", "0.5|100|1.23E+006"},
      {"(format t \"%m|%m|%.0m\" 1234567.891 -5 999.5)", "$1,234,567.89|-$5.00|$1,000"},
      {"(format t \"[%.3s][%-6s][%6.2s]\" abcdef \"x\" héllo)", "[abc][\"x\"   ][    hé]"},
      // Letters format does not know stay as written and use their argument up.
      {"(format t \"%q %D %d\" 1 2 3)", "%q %D 3"},
      {"(format t \"end%\" 1)", "end%"},
      // The control string as written: a variable gives its own name.
      {"(format t ?*f* 1)", "*f* 1"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Printed(C.Call), C.Text) << C.Call;
}

// The output is never read again for conversions, and "%%" is a percent sign wherever it stands.
TEST_F(StreamFunctionsTest, FormatNeverRescansWhatItHasWritten) {
  struct {
    const char* Call;
    const char* Text;
  } Cases[] = {
      {"(format t \"%s=%d\" \"a%d\" 1)", "\"a%d\"=1"},
      {"(format t \"%s%s\" \"%n\" x)", "\"%n\"x"},
      {"(format t \"100%% of %d\" 5)", "100% of 5"},
      {"(format t \"%d%%\" 50)", "50%"},
      {"(format t \"%%d %d\" 1)", "%d 1"},
      {"(format t \"50%%%n\")", "50%\r\n"},
      {"(format t \"%%\" 1)", "% 1"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Printed(C.Call), C.Text) << C.Call;
}

TEST_F(StreamFunctionsTest, FormatRefusesHugeFieldsAndBadConversions) {
  const std::string Limit = "Width or precision above 1024 in format specification ";
  EXPECT_EQ(EvalError("(format t \"%999999999d\" 1)"), Limit + "\"%999999999d\"");
  EXPECT_EQ(EvalError("(format t \"%99999999999999999999999d\" 1)"),
            Limit + "\"%99999999999999999999999d\"");
  EXPECT_EQ(EvalError("(format t \"%.1025f\" 1)"), Limit + "\"%.1025f\"");
  EXPECT_EQ(Printed("(format t \"%1024d\" 1)").size(), 1024u);
  EXPECT_EQ(Printed("(format t \"%.1024f\" 1e300)").size(), 301u + 1 + 1024);
  EXPECT_EQ(EvalError("(format t \"%5-3d\" 1)"), "Invalid format specification \"%5-3d\"");
  EXPECT_EQ(EvalError("(format t \"%1.2.3f\" 1)"), "Invalid format specification \"%1.2.3f\"");
  // A value that does not fit the conversion is the value's own error.
  EXPECT_NE(EvalError("(format t \"%d\" abc)"), "<no exception>");
}

// --- open, read, readline, close ----------------------------------------------------------------

TEST_F(StreamFunctionsTest, AFileIsReadByTokensAndLines) {
  WriteFile("in.txt", "first token line\r\nsecond line\n\n  indented\nlast");
  EXPECT_EQ(Eval("(open " + Name("in.txt") + " src)"), "src");
  struct {
    const char* Call;
    const char* Result;
  } Steps[] = {
      {"(read src)", "first"},  // the rest of the line goes with the token
      {"(readline src)", "\"second line\""},
      {"(readline src)", "\"\""},  // a blank line is a line, not the end
      {"(readline src)", "\"  indented\""},
      {"(read src)", "last"},
      {"(readline src)", "EOF"},
      {"(read src)", "EOF"},
  };
  for (const auto& S : Steps) EXPECT_EQ(Eval(S.Call), S.Result) << S.Call;
  EXPECT_EQ(Eval("(close src)"), "TRUE");
}

// A reading loop meets every line of a file with blank lines in it.
TEST_F(StreamFunctionsTest, AReadingLoopStopsAtTheEndOfTheFileOnly) {
  WriteFile("lines.txt", "a\n\nb\n\n\nc\n");
  Engine->Parse("(open " + Name("lines.txt") + " in) (defglobal ?*n* = 0)", true);
  Eval("(while (neq (readline in) EOF) do (bind ?*n* (+ ?*n* 1)))");
  EXPECT_EQ(Eval("(+ ?*n* 0)"), "6");
}

TEST_F(StreamFunctionsTest, TheConsoleReadsThroughTheHost) {
  std::vector<std::string> Answers = {"hello there", "", "12"};
  size_t Next = 0;
  Engine->OnReadLine = [&](TObject*, const std::string&, std::string& Text) {
    Text = Answers[Next++];
  };
  Engine->OnReadToken = [&](TObject*, const std::string&, IStreamToken& Token) {
    Token->SetValue(Engine->ParseValue(Answers[Next++]));
  };
  EXPECT_EQ(Eval("(readline)"), "\"hello there\"");
  EXPECT_EQ(Eval("(readline t)"), "EOF");  // nothing typed: the console's end of input
  EXPECT_EQ(Eval("(read)"), "12");
  // Reading without a handler names the function the host has to serve.
  Engine->OnReadLine = nullptr;
  EXPECT_EQ(EvalError("(readline)"),
            "The readline event has not been implemented or unassigned.\r\n"
            "Warning: Implementation of this function requires a blocking mechanism, \r\n"
            "such as ShowModal, or the use of threads");
}

TEST_F(StreamFunctionsTest, FilesAreWrittenAppendedAndReadInTheirModes) {
  EXPECT_EQ(Eval("(open " + Name("f.txt") + " out \"w\")"), "out");
  Eval("(printout out \"x\" crlf)");
  Eval("(format out \"%d%n\" 1)");
  EXPECT_EQ(Eval("(close out)"), "TRUE");
  EXPECT_EQ(ReadFile("f.txt"), "x\r\n1\r\n");
  Eval("(open " + Name("f.txt") + " out \"a\")");
  Eval("(printout out y)");
  Eval("(close out)");
  EXPECT_EQ(ReadFile("f.txt"), "x\r\n1\r\ny");
  // Appending to a file that is not there creates it.
  Eval("(open " + Name("new.txt") + " out \"a\")");
  Eval("(printout out z)");
  Eval("(close)");
  EXPECT_EQ(ReadFile("new.txt"), "z");
  // Reading and writing: reads see the text as opened, writes go from the start.
  Eval("(open " + Name("f.txt") + " both \"r+\")");
  EXPECT_EQ(Eval("(readline both)"), "\"x\"");
  Eval("(printout both Q)");
  Eval("(close both)");
  EXPECT_EQ(ReadFile("f.txt"), "Q\r\n1\r\ny");
  // A file open for writing only has nothing to read.
  Eval("(open " + Name("w.txt") + " w \"w\")");
  EXPECT_EQ(Eval("(readline w)"), "EOF");
  EXPECT_EQ(EvalError("(read w)"), "Invalid class typecast");
}

TEST_F(StreamFunctionsTest, OpenRefusesBadModesAndMissingFiles) {
  for (const char* Mode : {"W", "rw", "", "x"})
    EXPECT_EQ(EvalError("(open " + Name("f.txt") + " out \"" + Mode + "\")"),
              std::string("Invalid File Access Specifier: \"") + Mode + "\"");
  EXPECT_FALSE(Exists("f.txt"));
  EXPECT_EQ(EvalError("(open " + Name("missing.txt") + " in)"),
            "Cannot open file " + Path("missing.txt"));
  EXPECT_EQ(EvalError("(open " + Name("missing.txt") + " in \"r+\")"),
            "Cannot open file " + Path("missing.txt"));
  EXPECT_EQ(Engine->IOStreams().Count(), 0);
}

// The logical name is evaluated once: the name the table holds is the name open answers.
TEST_F(StreamFunctionsTest, OpenEvaluatesEachArgumentOnce) {
  const std::string Answer = Eval("(open " + Name("f.txt") + " (gensym*) \"w\")");
  ASSERT_EQ(Engine->IOStreams().Count(), 1);
  EXPECT_EQ(Engine->IOStreams().NameByIndex(0), Answer);
  EXPECT_EQ(Eval("(gensym*)"), "gen2");
  Engine->Parse("(defglobal ?*n* = 0)", true);
  Eval("(open (str-cat " + Name("g") + " (bind ?*n* (+ ?*n* 1))) (sym-cat s ?*n*) \"a\")");
  EXPECT_EQ(Eval("(+ ?*n* 0)"), "1");
  EXPECT_TRUE(Engine->IOStreams().ContainsKey("s1"));
  EXPECT_TRUE(Exists("g1"));
}

TEST_F(StreamFunctionsTest, ANameInUseFollowsTheDuplicatePolicy) {
  Eval("(open " + Name("a.txt") + " out \"w\")");
  // Ignored: open answers FALSE and closes the stream it made; the first stream stays.
  Engine->SetDuplicateConstructs(dcIgnore);
  EXPECT_EQ(Eval("(open " + Name("b.txt") + " out \"w\")"), "FALSE");
  Eval("(printout out one)");
  // An error: the name stays with the first stream too.
  Engine->SetDuplicateConstructs(dcError);
  EXPECT_EQ(EvalError("(open " + Name("b.txt") + " out \"w\")"),
            "Duplicate streams defined with same name: \"out\"");
  Eval("(printout out two)");
  // Overwritten: the first stream is closed and the name writes to the new file.
  Engine->SetDuplicateConstructs(dcOverwrite);
  EXPECT_EQ(Eval("(open " + Name("b.txt") + " out \"w\")"), "out");
  EXPECT_EQ(ReadFile("a.txt"), "onetwo");
  Eval("(printout out three)");
  Eval("(close)");
  EXPECT_EQ(ReadFile("b.txt"), "three");
}

TEST_F(StreamFunctionsTest, CloseTakesNamesInOrderOrEverything) {
  EXPECT_EQ(Eval("(close)"), "TRUE");
  Eval("(open " + Name("a.txt") + " a \"w\")");
  Eval("(open " + Name("b.txt") + " b \"w\")");
  EXPECT_EQ(EvalError("(close a nosuch b)"), "Invalid stream name: nosuch");
  EXPECT_FALSE(Engine->IOStreams().ContainsKey("a"));
  EXPECT_TRUE(Engine->IOStreams().ContainsKey("b"));
  EXPECT_EQ(EvalError("(close a)"), "Invalid stream name: a");
  EXPECT_EQ(Eval("(close b)"), "TRUE");
  EXPECT_EQ(Engine->IOStreams().Count(), 0);
  // clear closes what is open.
  Eval("(open " + Name("c.txt") + " c \"w\")");
  Eval("(printout c kept)");
  Engine->Parse("(clear)", true);
  EXPECT_EQ(Engine->IOStreams().Count(), 0);
  EXPECT_EQ(ReadFile("c.txt"), "kept");
}

// --- dribble, remove, rename --------------------------------------------------------------------

TEST_F(StreamFunctionsTest, DribbleCapturesTheConsoleIntoAFile) {
  Eval("(open " + Name("named.txt") + " out \"w\")");
  EXPECT_EQ(Eval("(dribble-on " + Name("cap.txt") + ")"), "TRUE");
  Eval("(printout t \"to the file\" crlf)");
  Eval("(format t \"%d\" 5)");
  Eval("(printout out named)");
  EXPECT_EQ(TakeConsole(), "");
  EXPECT_EQ(Eval("(dribble-off)"), "TRUE");
  EXPECT_EQ(Eval("(dribble-off)"), "TRUE");
  Eval("(printout t back)");
  EXPECT_EQ(TakeConsole(), "back");
  EXPECT_EQ(ReadFile("cap.txt"), "to the file\r\n5");
  EXPECT_EQ(Eval("(dribble-on " + Name("no/such/dir/cap.txt") + ")"), "FALSE");
}

TEST_F(StreamFunctionsTest, RemoveAndRenameAnswerWhetherTheyDidIt) {
  WriteFile("a.txt", "A");
  WriteFile("b.txt", "B");
  EXPECT_EQ(Eval("(remove " + Name("missing.txt") + ")"), "FALSE");
  // The target exists: nothing moves, nothing is overwritten.
  EXPECT_EQ(Eval("(rename " + Name("a.txt") + " " + Name("b.txt") + ")"), "FALSE");
  EXPECT_EQ(ReadFile("a.txt"), "A");
  EXPECT_EQ(ReadFile("b.txt"), "B");
  EXPECT_EQ(Eval("(rename " + Name("a.txt") + " " + Name("c.txt") + ")"), "TRUE");
  EXPECT_FALSE(Exists("a.txt"));
  EXPECT_EQ(ReadFile("c.txt"), "A");
  EXPECT_EQ(Eval("(rename " + Name("a.txt") + " " + Name("d.txt") + ")"), "FALSE");
  EXPECT_EQ(Eval("(remove " + Name("c.txt") + ")"), "TRUE");
  EXPECT_FALSE(Exists("c.txt"));
  // A folder is not a file to remove.
  fs::create_directories(Dir / "sub");
  EXPECT_EQ(Eval("(remove " + Name("sub") + ")"), "FALSE");
  EXPECT_TRUE(Exists("sub"));
}

// --- the file check ------------------------------------------------------------------------------

// With a file root, names are taken inside it and nothing outside is read, written, renamed or
// deleted: the functions that answer TRUE or FALSE answer FALSE, the others raise.
TEST_F(StreamFunctionsTest, AFileRootKeepsEveryFileFunctionInsideIt) {
  fs::create_directories(Dir / "root");
  WriteFile("outside.txt", "keep");
  WriteFile("root/inside.txt", "(assert (inside))\n");
  Engine->SetFileRoot(Path("root"));
  const std::string Refused =
      "Access to file \"../outside.txt\" refused: it is outside the file "
      "root " +
      Path("root");
  for (const char* Call :
       {"(open \"../outside.txt\" in)", "(open \"../outside.txt\" out \"w\")",
        "(open \"../outside.txt\" out \"a\")", "(open \"../outside.txt\" out \"r+\")",
        "(load \"../outside.txt\")", "(load-facts \"../outside.txt\")",
        "(batch \"../outside.txt\")", "(save \"../outside.txt\")",
        "(save-facts \"../outside.txt\")", "(save-facts \"../outside.txt\" a)"})
    EXPECT_EQ(EvalError(Call), Refused) << Call;
  for (const char* Call :
       {"(remove \"../outside.txt\")", "(rename \"../outside.txt\" \"x\")",
        "(rename \"inside.txt\" \"../moved.txt\")", "(dribble-on \"../outside.txt\")"})
    EXPECT_EQ(Eval(Call), "FALSE") << Call;
  EXPECT_EQ(ReadFile("outside.txt"), "keep");
  EXPECT_FALSE(Exists("moved.txt"));
  EXPECT_EQ(Engine->CaptureStream(), nullptr);
  EXPECT_EQ(EvalError("(load " + Name("outside.txt") + ")").substr(0, 16), "Access to file \"");

  // Inside the root, relative names are the root's files.
  EXPECT_EQ(Eval("(load \"inside.txt\")"), "TRUE");
  EXPECT_EQ(Eval("(open \"made.txt\" out \"w\")"), "out");
  Eval("(printout out made)");
  Eval("(close)");
  EXPECT_EQ(ReadFile("root/made.txt"), "made");
  EXPECT_EQ(Eval("(rename \"made.txt\" \"sub-made.txt\")"), "TRUE");
  EXPECT_EQ(Eval("(remove \"sub-made.txt\")"), "TRUE");
  EXPECT_FALSE(Exists("root/sub-made.txt"));
}

TEST_F(StreamFunctionsTest, TheHostCanRefuseEveryFile) {
  WriteFile("keep.txt", "keep");
  std::vector<TFileAccess> Asked;
  Engine->OnFileAccess = [&](TObject*, const std::string&, TFileAccess Access, bool& Allow) {
    Asked.push_back(Access);
    Allow = false;
  };
  EXPECT_EQ(Eval("(remove " + Name("keep.txt") + ")"), "FALSE");
  EXPECT_EQ(Eval("(rename " + Name("keep.txt") + " " + Name("moved.txt") + ")"), "FALSE");
  EXPECT_EQ(Eval("(dribble-on " + Name("cap.txt") + ")"), "FALSE");
  EXPECT_EQ(EvalError("(open " + Name("keep.txt") + " in)"),
            "Access to file " + Name("keep.txt") + " refused: the host refused it");
  EXPECT_NE(EvalError("(save " + Name("saved.txt") + ")"), "<no exception>");
  EXPECT_EQ(ReadFile("keep.txt"), "keep");
  EXPECT_FALSE(Exists("moved.txt") || Exists("cap.txt") || Exists("saved.txt"));
  EXPECT_EQ(Asked, (std::vector<TFileAccess>{faDelete, faRename, faWrite, faRead, faWrite}));
  // A name with a NUL byte in it is refused whatever the host says.
  Engine->OnFileAccess = nullptr;
  const char WithNul[] = "(open \"keep.txt\0.x\" in)";
  EXPECT_EQ(EvalError(std::string(WithNul, sizeof WithNul - 1)),
            "Access to file \"keep.txt\\0.x\" refused: the name holds a NUL byte");
}

}  // namespace
}  // namespace norvale
