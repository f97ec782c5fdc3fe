// The dialog functions of the miscellaneous package: asked on the console by default (answered by
// batch input or OnReadLine, or closed when nothing can answer), or shown by a host's service.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine/DialogService.h"
#include "language/LanguageFixture.h"

namespace norvale {
namespace {

class MiscDialogsTest : public test::EngineFixture {
 protected:
  // Answers every console read with the next of Answers, recording the logical names read.
  void AnswerWith(std::vector<std::string> Answers) {
    FAnswers = std::move(Answers);
    Engine->OnReadLine = [this](TObject*, const std::string& InID, std::string& Text) {
      ReadFrom.push_back(InID);
      Text = FAnswers.empty() ? std::string() : FAnswers.front();
      if (!FAnswers.empty()) FAnswers.erase(FAnswers.begin());
    };
  }
  std::vector<std::string> ReadFrom;

 private:
  std::vector<std::string> FAnswers;
};

const char* const SaveDialog = "(message-dlg \"Save?\" mtConfirmation \"[mbYes, mbNo]\")";

// Batch input answers the dialog as it answers any console read, its line echoed after the
// prompt.
TEST_F(MiscDialogsTest, BatchInputAnswersAMessageDialog) {
  std::istringstream Batch(std::string("(assert (answer ") + SaveDialog + "))\nyes\n(facts)\n");
  Engine->Batch(Batch);
  EXPECT_NE(Console.find("Save? [Yes, No] yes\r\n"), std::string::npos) << Console;
  EXPECT_NE(Console.find("f-1 (answer mrYes"), std::string::npos) << Console;
  // The answer line was the dialog's, not a command of the batch.
  EXPECT_EQ(Console.find("Function is unimplemented"), std::string::npos) << Console;
}

TEST_F(MiscDialogsTest, ConsoleAnswersToAMessageDialog) {
  struct {
    const char* Buttons;
    const char* Answer;
    const char* Result;
  } Cases[] = {
      {"[mbYes, mbNo]", "yes", "mrYes"},
      {"[mbYes, mbNo]", "NO", "mrNo"},
      {"[mbYes, mbNo]", "  mbNo ", "mrNo"},
      {"[mbOK]", "ok", "mrOk"},
      {"[mbOK, mbCancel]", "cancel", "mrCancel"},
      {"[mbAbort, mbRetry, mbIgnore]", "retry", "mrRetry"},
      {"[mbAbort, mbRetry, mbIgnore]", "Ignore", "mrIgnore"},
      {"[mbAbort, mbRetry, mbIgnore]", "abort", "mrAbort"},
      {"mbAll mbNoToAll mbYesToAll", "notoall", "mrNoToAll"},
      {"mbAll,mbNoToAll,mbYesToAll", "YesToAll", "mrYesToAll"},
      {"[mbAll]", "all", "mrAll"},
      // What names none of the dialog's buttons closes it.
      {"[mbYes, mbNo]", "ok", "mrCancel"},
      {"[mbYes, mbNo]", "", "mrCancel"},
      {"[mbYes, mbNo]", "maybe", "mrCancel"},
      {"[mbYes, mbHelp]", "help", "mrCancel"},
      {"[]", "yes", "mrCancel"},
  };
  for (const auto& C : Cases) {
    AnswerWith({C.Answer});
    EXPECT_EQ(Eval(std::string("(message-dlg \"Go?\" mtWarning \"") + C.Buttons + "\")"), C.Result)
        << C.Buttons << " " << C.Answer;
  }
  EXPECT_EQ(ReadFrom, std::vector<std::string>(std::size(Cases), "t"));
  // The prompt names the buttons offered, without their prefix; the help context is accepted.
  Console.clear();
  AnswerWith({"no"});
  EXPECT_EQ(Eval("(message-dlg \"Save?\" mtConfirmation \"[mbNo, mbYes, mbHelp]\" 12)"), "mrNo");
  EXPECT_EQ(Console, "Save? [Yes, No, Help] ");
}

TEST_F(MiscDialogsTest, ConsoleInput) {
  AnswerWith({"Bob", "", "Ann", ""});
  EXPECT_EQ(Eval("(input-box \"Person\" \"Name?\" \"nobody\")"), "\"Bob\"");
  EXPECT_EQ(Console, "Person: Name? [nobody] ");
  // An empty line keeps the default, as OK on an unchanged field does.
  EXPECT_EQ(Eval("(input-box \"Person\" \"Name?\" \"nobody\")"), "\"nobody\"");
  Console.clear();
  EXPECT_EQ(Eval("(input-query \"Person\" \"Name?\")"), "\"Ann\"");
  EXPECT_EQ(Console, "Person: Name? ");
  EXPECT_EQ(Eval("(input-query)"), "\"\"");
  Console.clear();
  AnswerWith({"x", "y"});
  EXPECT_EQ(Eval("(input-box)"), "\"x\"");
  EXPECT_EQ(Eval("(input-query \"\" \"Value\" 5)"), "\"y\"");
  EXPECT_EQ(Console, "Value [5] ");
  // show-message prints and reads nothing.
  Console.clear();
  ReadFrom.clear();
  EXPECT_EQ(Eval("(show-message \"Done.\")"), "TRUE");
  EXPECT_EQ(Console, "Done.\r\n");
  EXPECT_TRUE(ReadFrom.empty());
}

// With nothing to answer the console (no batch input, no OnReadLine) the dialogs answer as ones
// closed by their close box, without printing a prompt no one can answer.
TEST_F(MiscDialogsTest, NothingToAnswerClosesTheDialog) {
  ASSERT_FALSE(Engine->OnReadLine);
  EXPECT_EQ(Eval(SaveDialog), "mrCancel");
  EXPECT_EQ(Eval("(input-box \"Person\" \"Name?\" \"nobody\")"), "\"nobody\"");
  EXPECT_EQ(Eval("(input-box)"), "\"\"");
  EXPECT_EQ(Eval("(input-query \"Person\" \"Name?\" \"nobody\")"), "FALSE");
  EXPECT_EQ(Console, "");
  EXPECT_EQ(Eval("(show-message \"Done.\")"), "TRUE");
  EXPECT_EQ(Console, "Done.\r\n");
}

TEST_F(MiscDialogsTest, BadDialogArguments) {
  AnswerWith({"yes", "yes", "yes"});
  EXPECT_EQ(EvalError("(message-dlg \"Save?\" mtConfirmation \"[mbFoo]\")"),
            "Invalid item for set: mbFoo");
  EXPECT_EQ(EvalError("(message-dlg \"Save?\" mtConfirmation \"[mbYes, Yes]\")"),
            "Invalid item for set: Yes");
  EXPECT_EQ(EvalError("(message-dlg \"Save?\" mtQuestion \"[mbYes]\")"),
            "Invalid dialog type: mtQuestion");
  EXPECT_EQ(EvalError("(message-dlg \"Save?\" mtConfirmation)"),
            "Too few arguments for message-dlg");
  // Nothing was asked.
  EXPECT_TRUE(ReadFrom.empty());
  // Names are found without regard to case.
  EXPECT_EQ(Eval("(message-dlg \"Save?\" MTCONFIRMATION \"[MBYES]\")"), "mrYes");
}

// A host's service in place of the console: what the functions pass and how results map.
class TRecordingDialogs : public IDialogService {
 public:
  std::string InputBox(TInferenceEngine&, const std::string& Caption, const std::string& Prompt,
                       const std::string& Default) override {
    Calls.push_back("InputBox " + Caption + "|" + Prompt + "|" + Default);
    return "typed";
  }
  bool InputQuery(TInferenceEngine&, const std::string& Caption, const std::string& Prompt,
                  std::string& Value) override {
    Calls.push_back("InputQuery " + Caption + "|" + Prompt + "|" + Value);
    Value = "edited";
    return QueryOk;
  }
  TModalResult MessageDlg(TInferenceEngine&, const std::string& Message, TMsgDlgType DlgType,
                          TMsgDlgButtons Buttons, int HelpContext) override {
    Calls.push_back("MessageDlg " + Message + "|" + EnumName(DlgType) + "|" +
                    std::to_string(Buttons.Bits()) + "|" + std::to_string(HelpContext));
    return Result;
  }
  void ShowMessage(TInferenceEngine&, const std::string& Message) override {
    Calls.push_back("ShowMessage " + Message);
  }

  std::vector<std::string> Calls;
  bool QueryOk = true;
  TModalResult Result = mrOk;
};

TEST_F(MiscDialogsTest, AHostServiceShowsTheDialogs) {
  TRecordingDialogs Dialogs;
  Engine->SetDialogs(&Dialogs);
  EXPECT_EQ(Eval("(input-box \"C\" \"P\" \"D\")"), "\"typed\"");
  EXPECT_EQ(Eval("(input-query \"C\" \"P\" \"D\")"), "\"edited\"");
  Dialogs.QueryOk = false;
  EXPECT_EQ(Eval("(input-query \"C\" \"P\")"), "FALSE");
  EXPECT_EQ(Eval("(show-message (str-cat a b))"), "TRUE");
  const struct {
    TModalResult Result;
    const char* Symbol;
  } Results[] = {{mrOk, "mrOk"},
                 {mrCancel, "mrCancel"},
                 {mrAbort, "mrAbort"},
                 {mrRetry, "mrRetry"},
                 {mrIgnore, "mrIgnore"},
                 {mrYes, "mrYes"},
                 {mrNo, "mrNo"},
                 {mrAll, "mrAll"},
                 {mrNoToAll, "mrNoToAll"},
                 {mrYesToAll, "mrYesToAll"},
                 {mrNone, "mrHelp"},
                 {11, "mrHelp"},
                 {-1, "mrHelp"}};
  for (const auto& R : Results) {
    Dialogs.Result = R.Result;
    EXPECT_EQ(Eval("(message-dlg \"M\" mtError \"[mbYes, mbHelp]\" 7)"), R.Symbol) << R.Result;
  }
  Engine->SetDialogs(nullptr);
  ASSERT_GE(Dialogs.Calls.size(), 5u);
  const uint64_t YesHelp = (1u << mbYes) | (1u << mbHelp);
  EXPECT_EQ(Dialogs.Calls[0], "InputBox C|P|D");
  EXPECT_EQ(Dialogs.Calls[1], "InputQuery C|P|D");
  EXPECT_EQ(Dialogs.Calls[2], "InputQuery C|P|");
  EXPECT_EQ(Dialogs.Calls[3], "ShowMessage ab");
  EXPECT_EQ(Dialogs.Calls[4], "MessageDlg M|mtError|" + std::to_string(YesHelp) + "|7");
  // Nothing reached the console, and without the service the console asks again.
  EXPECT_EQ(Console, "");
  EXPECT_EQ(Eval(SaveDialog), "mrCancel");
}

}  // namespace
}  // namespace norvale
