/*
 * Checks the conversions between UTF-16 text and code page 932 or UTF-8 bytes, in which input that
 * cannot be converted turns into question marks instead of an error. It also checks that
 * converters reused between calls carry nothing over, and that Cp932Code agrees with ToCp932.
 */
#include "util/text_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "util/error.h"

namespace tw {
namespace {

TEST(TextCodec, Cp932TableCases) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {"ASCII, backslash kept", u"A\\z", "A\\z"},
      {"hiragana", u"あ", "\x82\xA0"},
      {"kanji", u"漢字", "\x8A\xBF\x8E\x9A"},
      {"wave dash of the code page", u"～", "\x81\x60"},
      {"circled digit", u"①", "\x87\x40"},
      {"half-width katakana", u"ｱ", "\xB1"},
      {"no such character", u"a€b", "a?b"},
      {"pair outside the code page", u"\U0001F600", "??"},
      {"lone surrogate", std::u16string(1, u'\xD800') + u"x", "?x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToCp932(c.text), c.bytes);
    // Rows with a question mark are left out of the way back, because the mark no longer tells
    // which character it replaced.
    if (c.bytes.find('?') == std::string::npos) {
      EXPECT_EQ(FromCp932(c.bytes), c.text);
      EXPECT_EQ(FromUtf8(ToUtf8(c.text)), c.text);
    }
  }
}

TEST(TextCodec, BrokenInputBecomesQuestionMarks) {
  // The bad trail byte 0x20 vanishes together with its lead byte under a single mark. The literal
  // is split before b, which would otherwise be read as another hex digit.
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"lead byte cut off", "a\x82", u"a?"},
      {"lead byte takes a bad trail byte with it", "\x82\x20" "b", u"?b"},
      {"undefined single byte", "\xA0z", u"?z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FromCp932(c.bytes), c.text);
  }
  EXPECT_EQ(FromUtf8("a\xC3"), u"a?");          // cut-off sequence
  EXPECT_EQ(FromUtf8("\xFF\xFEz"), u"??z");     // one mark per bad byte
  EXPECT_EQ(ToUtf8(std::u16string(1, u'\xDC00')), "?");
}

// The converters are kept between calls: a call that ends inside a
// sequence leaves nothing behind for the next one.
TEST(TextCodec, ReusedConvertersStartClean) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(FromCp932("\x82"), u"?");
    // If the 0x82 of the call before were still pending, this 0xA0 would complete it to あ and no
    // mark would appear.
    EXPECT_EQ(FromCp932("\xA0\x82\xA0"), u"?あ");
    EXPECT_EQ(FromUtf8("\xE3\x81"), u"??");
    EXPECT_EQ(FromUtf8("\xE3\x81\x82"), u"あ");
  }
}

TEST(TextCodec, Cp932CodeAgreesWithTheConversion) {
  for (uint32_t u = 0; u < 0x10000; u += 7) {
    const auto c = static_cast<char16_t>(u);
    const std::string b = ToCp932(std::u16string_view(&c, 1));
    // Two bytes are joined with the lead byte high, so 0x82 and 0xA0 give 0x82A0. The casts keep
    // bytes above 0x7F from turning negative where char is signed.
    const uint32_t want = b.size() == 2 ? static_cast<uint8_t>(b[0]) * 256u + static_cast<uint8_t>(b[1])
                                        : static_cast<uint8_t>(b[0]);
    ASSERT_EQ(Cp932Code(c), want) << std::hex << u;
    ASSERT_EQ(Cp932Code(c), want) << "kept code of " << std::hex << u;
  }
  EXPECT_EQ(Cp932Code(u'あ'), 0x82A0u);
  EXPECT_EQ(Cp932Code(u'€'), static_cast<uint32_t>('?'));
}

TEST(TextCodec, MissingConverterIsAnError) {
  try {
    // The constructor itself raises the error, so no converter without a valid encoding pair comes
    // into being.
    TextConverter c("NO-SUCH-ENCODING", "UTF-8", 1, false, "?");
    ADD_FAILURE() << "no error raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kErrInvalidCall);
  }
  // The target encoding comes first and the source second: code page 932 bytes go in and UTF-8
  // comes out.
  const TextConverter ok("UTF-8", "CP932", 1, true, "?");
  EXPECT_EQ(ok.Convert("\x82\xA0" "\x82"), "\xE3\x81\x82?");
}

}  // namespace
}  // namespace tw
