// The engine's console and named streams through its C++ interface: the stream table and its
// duplicate policy, PrintOut, ReadLine and ReadToken by logical name, batch input read by console
// reads, capture, and the file check the language's file functions pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "TestSupport.h"
#include "engine/engine/InferenceEngine.h"
#include "engine/language/Tokenizer.h"
#include "platform/TextStream.h"

namespace norvale {
namespace {

namespace fs = std::filesystem;

// A stream that says when it is freed.
class TTrackedStream : public TGTextStream {
 public:
  TTrackedStream(std::string Text, std::vector<std::string>& Freed, std::string Name)
      : TGTextStream(std::move(Text)), FFreed(Freed), FName(std::move(Name)) {}
  ~TTrackedStream() override { FFreed.push_back(FName); }

 private:
  std::vector<std::string>& FFreed;
  std::string FName;
};

// One console line as a host sees it: the logical name and the text.
struct TPrinted {
  std::string ID, Text;
  bool operator==(const TPrinted&) const = default;
};

class IOStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine = NewObject<TInferenceEngine>(nullptr);
    Dir = fs::temp_directory_path() /
          ("norvale-iostreams-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    Free(Engine);
    fs::remove_all(Dir);
  }

  void Listen() {
    Engine->OnPrintOut = [this](TObject*, const std::string& ID, const std::string& Text) {
      Printed.push_back({ID, Text});
    };
  }
  TTrackedStream* Tracked(const std::string& Name, std::string Text = "") {
    return NewObject<TTrackedStream>(std::move(Text), Freed, Name);
  }
  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  static std::string ReadFile(const std::string& Name) {
    std::ifstream In(Name, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  std::vector<std::string> Facts() const {
    std::vector<std::string> R;
    for (const IFact& F : Engine->FactList()) R.push_back(F->GetToString());
    return R;
  }

  TInferenceEngine* Engine = nullptr;
  fs::path Dir;
  std::vector<TPrinted> Printed;
  std::vector<std::string> Freed;
};

// --- the stream table ------------------------------------------------------------------------

TEST_F(IOStreamsTest, TheDuplicatePolicyDecidesAboutATakenName) {
  struct {
    TDuplicateConstructs Policy;
    bool Stored;             // what PutValue answers for the second stream
    const char* Error;       // what it raises instead, if anything
    const char* Remaining;   // which stream the name holds afterwards
    const char* FreedFirst;  // what the table freed meanwhile
  } Cases[] = {
      {dcOverwrite, true, nullptr, "new", "old"},
      {dcIgnore, false, nullptr, "old", ""},
      {dcError, false, "Duplicate streams defined with same name: \"out\"", "old", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(EnumName(C.Policy));
    Freed.clear();
    Engine->SetDuplicateConstructs(C.Policy);
    TIOStreams& Streams = Engine->IOStreams();
    TTrackedStream* Old = Tracked("old");
    TTrackedStream* New = Tracked("new");
    ASSERT_TRUE(Streams.Add("out", Old));
    // The stream that is there already under its own name changes nothing.
    EXPECT_TRUE(Streams.Put("out", Old));
    if (C.Error) {
      EXPECT_EQ(test::MessageOf([&] { Streams.PutValue("out", New); }), C.Error);
    } else {
      EXPECT_EQ(Streams.PutValue("out", New), C.Stored);
    }
    EXPECT_EQ(Streams.Count(), 1);
    EXPECT_EQ(Streams.Get("out"), std::string(C.Remaining) == "new" ? static_cast<TObject*>(New)
                                                                    : static_cast<TObject*>(Old));
    EXPECT_EQ(Freed, (std::string(C.FreedFirst).empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{C.FreedFirst}));
    // A stream the table refused stays with its creator.
    if (!C.Stored) Free(New);
    Streams.Clear();
    EXPECT_EQ(Streams.Count(), 0);
  }
}

TEST_F(IOStreamsTest, RemoveClearAndAssignLookAfterTheStreamsTheTableOwns) {
  TIOStreams& Streams = Engine->IOStreams();
  Streams.Add("b", Tracked("b"));
  Streams.Add("a", Tracked("a"));
  Streams.Add("c", Tracked("c"));
  EXPECT_EQ(Streams.NameByIndex(0), "b");
  EXPECT_EQ(Streams.GetItemByIndex(2), Streams.Get("c"));
  EXPECT_THROW(Streams.GetItemByIndex(3), EListError);

  Streams.Remove("a");
  EXPECT_EQ(Freed, std::vector<std::string>{"a"});
  EXPECT_FALSE(Streams.ContainsKey("a"));
  // A name that is not (or no longer) there.
  EXPECT_EQ(test::MessageOf([&] { Streams.Remove("a"); }), "Invalid stream name: a");
  EXPECT_EQ(test::MessageOf([&] { Streams.Remove("A"); }), "Invalid stream name: A");

  // Streams are never copied from one table into another.
  TIOStreams Other(nullptr);
  Other.Add("x", Tracked("x"));
  Engine->SetIOStreams(&Other);
  EXPECT_EQ(Streams.Count(), 2);
  EXPECT_FALSE(Streams.ContainsKey("x"));

  // The engine's Clear closes every stream, in the order they were added.
  Engine->Clear();
  EXPECT_EQ(Freed, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Streams.Count(), 0);
}

TEST_F(IOStreamsTest, AnEngineCopyTakesNoStreamsAndTheEngineFreesItsOwn) {
  Engine->IOStreams().Add("out", Tracked("out"));
  TInferenceEngine* Copy = NewObject<TInferenceEngine>(nullptr);
  Copy->IOStreams().Add("mine", Tracked("mine"));
  Engine->Assign(Copy);
  EXPECT_EQ(Engine->IOStreams().Count(), 0) << "Assign clears the engine, streams included";
  EXPECT_EQ(Copy->IOStreams().Count(), 1);
  Free(Copy);
  EXPECT_EQ(Freed, (std::vector<std::string>{"out", "mine"}));
}

// --- printing ----------------------------------------------------------------------------------

TEST_F(IOStreamsTest, PrintOutServesTheConsoleNamedStreamsAndTheHandler) {
  // Nobody listening: the console swallows the text, an unknown name is an error.
  EXPECT_NO_THROW(Engine->PrintOut("t", "lost"));
  EXPECT_NO_THROW(Engine->PrintOut("lost"));
  EXPECT_EQ(test::MessageOf([&] { Engine->PrintOut("nosuch", "x"); }),
            "Function is unimplemented or unassigned: printout");

  auto* Out = NewObject<TGTextStream>(std::string());
  Engine->IOStreams().Add("out", Out);
  Listen();
  Engine->PrintOut("t", "a");
  Engine->PrintOut("", "b\r\n");
  Engine->PrintOut("out", "to the stream");
  Engine->PrintOut("nosuch", "c");
  EXPECT_EQ(Printed, (std::vector<TPrinted>{{"t", "a"}, {"", "b\r\n"}, {"nosuch", "c"}}));
  EXPECT_EQ(Out->Written(), "to the stream");
  // "t" is the console even when a stream was opened under that name.
  Engine->IOStreams().Add("t", NewObject<TGTextStream>(std::string()));
  Engine->PrintOut("t", "d");
  EXPECT_EQ(Printed.back(), (TPrinted{"t", "d"}));

  // A stream open for reading only is no place to write.
  Engine->IOStreams().Add("in", Engine->NewTokenizer(std::string("text")));
  EXPECT_EQ(test::MessageOf([&] { Engine->PrintOut("in", "x"); }),
            "Stream in is not open for writing");
}

TEST_F(IOStreamsTest, ACaptureTakesConsoleOutputInPlaceOfTheHandler) {
  Listen();
  auto Capture = std::make_unique<std::ostringstream>();
  std::ostringstream* Captured = Capture.get();
  auto* Out = NewObject<TGTextStream>(std::string());
  Engine->IOStreams().Add("out", Out);
  EXPECT_TRUE(Engine->StartCapture(std::move(Capture)));
  EXPECT_EQ(Engine->CaptureStream(), Captured);
  Engine->PrintOut("t", "one ");
  Engine->PrintOut("", "two");
  Engine->PrintOut("out", "named");   // named streams are not captured
  Engine->PrintOut("other", "host");  // nor names the host serves
  EXPECT_EQ(Captured->str(), "one two");
  EXPECT_EQ(Out->Written(), "named");
  EXPECT_EQ(Printed, (std::vector<TPrinted>{{"other", "host"}}));

  EXPECT_TRUE(Engine->StopCapture());
  EXPECT_EQ(Engine->CaptureStream(), nullptr);
  Engine->PrintOut("t", "three");
  EXPECT_EQ(Printed.back(), (TPrinted{"t", "three"}));
  EXPECT_TRUE(Engine->StopCapture()) << "nothing to stop is no failure";
}

TEST_F(IOStreamsTest, ACaptureFileGetsTheConsoleAndTheEnginesOwnOutput) {
  // Without any handler, the watch lines still reach a capture.
  Engine->SetWatch({cwFact});
  const std::string First = Path("first.txt"), Second = Path("second.txt");
  ASSERT_TRUE(Engine->StartCapture(First));
  Engine->Parse("(assert (a))", true);
  // A second capture closes the first, whose text is complete on disk.
  ASSERT_TRUE(Engine->StartCapture(Second));
  EXPECT_EQ(ReadFile(First), " ==> f-1 (a)\r\n<Fact-1>\r\n");
  Engine->PrintOut("t", "x");
  Engine->StopCapture();
  EXPECT_EQ(ReadFile(Second), "x");

  // A file that cannot be created gives false and leaves the console as it was.
  EXPECT_FALSE(Engine->StartCapture(Path("no/such/folder/cap.txt")));
  EXPECT_FALSE(Engine->StartCapture(Dir.string()));
  EXPECT_EQ(Engine->CaptureStream(), nullptr);
}

// --- reading -----------------------------------------------------------------------------------

TEST_F(IOStreamsTest, ReadingWithoutAHandlerSaysWhatTheHostMustProvide) {
  EXPECT_EQ(test::MessageOf([&] { Engine->ReadLine("t"); }),
            "The readline event has not been implemented or unassigned.\r\n"
            "Warning: Implementation of this function requires a blocking mechanism, \r\n"
            "such as ShowModal, or the use of threads");
  EXPECT_EQ(test::MessageOf([&] { Engine->ReadToken(""); }),
            "The read event has not been implemented or unassigned.\r\n"
            "Warning: Implementation of this function requires a blocking mechanism, \r\n"
            "such as ShowModal, or the use of threads");
}

TEST_F(IOStreamsTest, NamedStreamsAreReadToTheirEndAndOtherNamesAskTheHost) {
  Engine->IOStreams().Add("in", Engine->NewTokenizer(std::string("12 rest\r\nsecond\n\nlast")));
  IStreamToken Token = Engine->ReadToken("in");
  EXPECT_EQ(Token->Value()->GetToString(), "12");
  // The rest of the token's line went with it.
  EXPECT_EQ(Engine->ReadLine("in"), "second");
  EXPECT_EQ(Engine->ReadLine("in"), "");
  EXPECT_EQ(Engine->ReadLine("in"), "last");
  EXPECT_EQ(Engine->ReadLine("in"), "");
  EXPECT_EQ(Engine->ReadLine("in"), "");
  EXPECT_EQ(Engine->ReadToken("in")->Value(), FCEOF);
  // A stream that reads no tokens.
  Engine->IOStreams().Add("out", NewObject<TGTextStream>(std::string()));
  EXPECT_THROW(Engine->ReadToken("out"), EInvalidCast);
  EXPECT_EQ(Engine->ReadLine("out"), "");

  std::vector<std::string> Asked;
  Engine->OnReadLine = [&](TObject* Sender, const std::string& ID, std::string& Text) {
    EXPECT_EQ(Sender, Engine);
    Asked.push_back(ID);
    Text = "typed";
  };
  Engine->OnReadToken = [&](TObject*, const std::string& ID, IStreamToken& Token) {
    Asked.push_back(ID);
    Token->SetValue(NewInteger(7));
  };
  EXPECT_EQ(Engine->ReadLine("t"), "typed");
  EXPECT_EQ(Engine->ReadLine("nosuch"), "typed");
  EXPECT_EQ(Engine->ReadToken("")->Value()->AsInteger(), 7);
  EXPECT_EQ(Asked, (std::vector<std::string>{"t", "nosuch", ""}));
}

TEST_F(IOStreamsTest, ConsoleReadsInABatchTakeTheNextLinesAndEchoThem) {
  Listen();
  bool HandlerAsked = false;
  Engine->OnReadLine = [&](TObject*, const std::string&, std::string&) { HandlerAsked = true; };
  std::istringstream Batch(
      "(assert (line (readline)))\n"
      "hello (world\n"
      "(assert (token (read t)))\n"
      "42 and the rest\n"
      "(assert (after))\n");
  EXPECT_TRUE(Engine->Batch(Batch));
  EXPECT_FALSE(HandlerAsked);
  EXPECT_EQ(Facts(), (std::vector<std::string>{"(Initial-Fact)", "(line \"hello (world\" )",
                                               "(token 42 )", "(after)"}));
  std::string Console;
  for (const TPrinted& P : Printed) Console += P.Text;
  EXPECT_NE(Console.find("hello (world\r\n"), std::string::npos) << Console;
  EXPECT_NE(Console.find("42\r\n"), std::string::npos) << Console;
  EXPECT_EQ(Engine->BatchInput(), nullptr);
  // After the batch the console is the host's again.
  Engine->ReadLine("t");
  EXPECT_TRUE(HandlerAsked);
}

// --- the file check ----------------------------------------------------------------------------

TEST_F(IOStreamsTest, WithoutARootEveryNameButOneWithANulPasses) {
  std::string Path, Reason;
  EXPECT_TRUE(Engine->AllowFileAccess("../any/where.txt", faWrite, Path, Reason));
  EXPECT_EQ(Path, "../any/where.txt");
  EXPECT_EQ(Engine->CheckFileAccess("/abs/name", faRead), "/abs/name");
  // The operating system would stop reading the name at the NUL; the host is not asked.
  bool Asked = false;
  Engine->OnFileAccess = [&](TObject*, const std::string&, TFileAccess, bool& Allow) {
    Asked = true;
    Allow = true;
  };
  const std::string WithNul("safe.txt\0/etc/passwd", 20);
  EXPECT_FALSE(Engine->AllowFileAccess(WithNul, faRead, Path, Reason));
  EXPECT_FALSE(Asked);
  EXPECT_EQ(test::MessageOf([&] { Engine->CheckFileAccess(WithNul, faRead); }),
            "Access to file \"safe.txt\\0/etc/passwd\" refused: the name holds a NUL byte");
}

TEST_F(IOStreamsTest, ARootConfinesNamesToItsFolder) {
  const fs::path Root = Dir / "root";
  fs::create_directories(Root / "sub");
  fs::create_directories(Dir / "outside");
  fs::create_symlink(Dir / "outside", Root / "escape");
  fs::create_symlink(Dir / "outside" / "new.txt", Root / "dangling");
  fs::create_symlink(Root / "sub", Root / "alias");
  const std::string R = fs::weakly_canonical(Root).string();
  // The root as given may hold "..", a trailing separator or a link of its own.
  Engine->SetFileRoot((Dir / "outside" / ".." / "root" / "").string());

  struct {
    std::string Name;
    std::string Path;  // "" when refused
  } Cases[] = {
      {"a.txt", R + "/a.txt"},
      {"sub/a.txt", R + "/sub/a.txt"},
      {"sub/../a.txt", R + "/a.txt"},
      {"new/dir/a.txt", R + "/new/dir/a.txt"},  // opening it fails later, outside no folder
      {R + "/sub/a.txt", R + "/sub/a.txt"},
      {"alias/a.txt", R + "/sub/a.txt"},  // a link that stays inside
      {"../a.txt", ""},
      {"sub/../../a.txt", ""},
      {"new/../../a.txt", ""},
      {"/etc/passwd", ""},
      {(Dir / "outside" / "a.txt").string(), ""},
      {"escape/a.txt", ""},  // a link that leads out
      {"dangling", ""},      // a link to a file that does not exist yet, outside
      {"", ""},              // the root itself
      {".", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Path, Reason;
    const bool Allowed = Engine->AllowFileAccess(C.Name, faWrite, Path, Reason);
    EXPECT_EQ(Allowed, !C.Path.empty());
    if (Allowed) {
      EXPECT_EQ(Path, C.Path);
      EXPECT_EQ(Engine->CheckFileAccess(C.Name, faRead), C.Path);
    } else {
      EXPECT_EQ(test::MessageOf([&] { Engine->CheckFileAccess(C.Name, faRead); }),
                "Access to file \"" + C.Name + "\" refused: it is outside the file root " +
                    Engine->FileRoot());
    }
  }

  // A copy of the engine is confined the same way.
  TInferenceEngine* Copy = NewObject<TInferenceEngine>(nullptr);
  Copy->Assign(Engine);
  EXPECT_EQ(Copy->FileRoot(), Engine->FileRoot());
  Free(Copy);
}

TEST_F(IOStreamsTest, TheHostDecidesWithTheEnginesVerdictInHand) {
  Engine->SetFileRoot(Dir.string());
  struct TAsked {
    std::string Name;
    TFileAccess Access;
    bool Verdict;
  };
  std::vector<TAsked> Asked;
  Engine->OnFileAccess = [&](TObject* Sender, const std::string& Name, TFileAccess Access,
                             bool& Allow) {
    EXPECT_EQ(Sender, Engine);
    Asked.push_back({Name, Access, Allow});
    // This host refuses deletions and lets one file outside the root through.
    if (Access == faDelete) Allow = false;
    if (Name == "/host/granted.txt") Allow = true;
  };
  std::string Path, Reason;
  const std::string Inside = fs::weakly_canonical(Dir).string() + "/in.txt";
  EXPECT_TRUE(Engine->AllowFileAccess("in.txt", faRead, Path, Reason));
  EXPECT_FALSE(Engine->AllowFileAccess("in.txt", faDelete, Path, Reason));
  EXPECT_EQ(Reason, "the host refused it");
  EXPECT_TRUE(Engine->AllowFileAccess("/host/granted.txt", faWrite, Path, Reason));
  EXPECT_EQ(Path, "/host/granted.txt");
  EXPECT_EQ(test::MessageOf([&] { Engine->CheckFileAccess("in.txt", faDelete); }),
            "Access to file \"in.txt\" refused: the host refused it");
  ASSERT_EQ(Asked.size(), 4u);
  EXPECT_EQ(Asked[0].Name, Inside);
  EXPECT_EQ(Asked[0].Access, faRead);
  EXPECT_TRUE(Asked[0].Verdict);
  EXPECT_EQ(Asked[1].Access, faDelete);
  EXPECT_FALSE(Asked[2].Verdict) << "outside the root, the engine said no";
}

}  // namespace
}  // namespace norvale
