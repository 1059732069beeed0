// Dialogs that answer from a script and record every question: message
// answers, input answers (nothing = Cancel) and file dialog answers are
// taken in order. A question the script has no answer for fails the test
// and gets the careful headless answer. Installed while it lives.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace tw::test {

class ScriptedDialogs final : public platform::Dialogs {
 public:
  struct Question {
    std::u16string kind;  // "message", "input", "open" or "save"
    std::u16string text, title, initial;
    platform::MessageButtons buttons = platform::MessageButtons::Ok;
    platform::MessageKind icon = platform::MessageKind::Plain;  // of a message
    platform::FileDialogRequest file;
  };

  ScriptedDialogs() { platform::SetDialogs(this); }
  ~ScriptedDialogs() override { platform::SetDialogs(nullptr); }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  std::optional<std::u16string> FileDialog(const platform::FileDialogRequest& r) override {
    Question q;
    q.kind = r.save ? u"save" : u"open";
    q.title = r.title;
    q.file = r;
    asked.push_back(q);
    if (files.empty()) {
      ADD_FAILURE() << "unscripted file dialog";
      return std::nullopt;
    }
    auto a = files.front();
    files.pop_front();
    return a;
  }
  platform::MessageAnswer Message(
      const std::u16string& text, const std::u16string& title, platform::MessageButtons buttons,
      platform::MessageKind icon = platform::MessageKind::Plain) override {
    Question q;
    q.kind = u"message";
    q.text = text;
    q.title = title;
    q.buttons = buttons;
    q.icon = icon;
    asked.push_back(q);
    if (messages.empty()) {
      ADD_FAILURE() << "unscripted message box";
      return Dialogs::Message(text, title, buttons, icon);
    }
    auto a = messages.front();
    messages.pop_front();
    return a;
  }
  std::optional<std::u16string> Input(const std::u16string& prompt, const std::u16string& title,
                                      const std::u16string& initial) override {
    Question q;
    q.kind = u"input";
    q.text = prompt;
    q.title = title;
    q.initial = initial;
    asked.push_back(q);
    if (inputs.empty()) {
      ADD_FAILURE() << "unscripted input box";
      return std::nullopt;
    }
    auto a = inputs.front();
    inputs.pop_front();
    return a;
  }

  // Every scripted answer was used.
  bool Spent() const { return messages.empty() && inputs.empty() && files.empty(); }
  std::vector<std::u16string> Kinds() const {
    std::vector<std::u16string> k;
    for (const Question& q : asked) k.push_back(q.kind);
    return k;
  }

  std::deque<platform::MessageAnswer> messages;
  std::deque<std::optional<std::u16string>> inputs;
  std::deque<std::optional<std::u16string>> files;
  std::vector<Question> asked;
};

}  // namespace tw::test
