/*
 * Checks that RaiseError throws an Error with the given number and its Japanese text, a general
 * text standing in for an unlisted number, and that what() joins both in UTF-8.
 */
#include "util/error.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(RaiseError, NumberAndDescription) {
  struct Case {
    int number;
    std::u16string description;
    std::string what;
  } cases[] = {
      {kErrOverflow, u"オーバーフローしました。", "6: オーバーフローしました。"},
      {kErrSubscript, u"インデックスが有効範囲にありません。",
       "9: インデックスが有効範囲にありません。"},
      {kErrOutOfMemory, u"メモリが不足しています。", "7: メモリが不足しています。"},
      {kErrDivisionByZero, u"0 で除算しました。", "11: 0 で除算しました。"},
      {kErrInvalidCall, u"プロシージャの呼び出し、または引数が不正です。",
       "5: プロシージャの呼び出し、または引数が不正です。"},
      {12345, u"アプリケーション定義またはオブジェクト定義のエラーです。",
       "12345: アプリケーション定義またはオブジェクト定義のエラーです。"},
  };
  for (const Case& c : cases) {
    try {
      RaiseError(c.number);
      // Records the failure without leaving the loop, so the remaining numbers are still tried.
      ADD_FAILURE() << c.number << " not raised";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_TRUE(e.Description() == c.description) << c.what;
      EXPECT_EQ(std::string(e.what()), c.what);
    }
  }
}

TEST(Error, MessageOfTextsOutsideTheBasicPlane) {
  // The surrogate pair becomes one four-byte sequence, while the lone surrogate becomes a question
  // mark.
  const Error e(1, std::u16string(u"a\U0001F600") + u'\xD800' + u"z");
  EXPECT_EQ(std::string(e.what()), "1: a\xF0\x9F\x98\x80?z");
}

}  // namespace
}  // namespace tw
