/*
 * Checks conversion between code page 437 bytes, Unicode and UTF-8 both ways, including what must
 * be refused.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
  // An int counter, since a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int b = 1; b < 256; ++b) {
    const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
}

TEST(Cp437, ConvertsToAndFromUtf8) {
  EXPECT_EQ(Cp437ToUtf8("A\x82\xB0\xDB\x01"), "A\xC3\xA9\xE2\x96\x91\xE2\x96\x88\xE2\x98\xBA");
  // The literals are split because a hex escape takes every hex digit that follows, so "\x9Fe"
  // would be one escape.
  EXPECT_EQ(Utf8ToCp437("Gr\xC3\xBC\xC3\x9F"
                        "e"),
            "Gr\x81\xE1"
            "e");
  EXPECT_EQ(Utf8ToCp437("\xE2\x82\xAC"), std::nullopt);  // euro sign
}

TEST(Cp437, RejectsMalformedUtf8) {
  for (const char* bad :
       {"\xC3", "\xC3(", "\xC0\xAF" /* overlong */, "\xED\xA0\x80" /* surrogate */,
        "\xF4\x90\x80\x80" /* beyond Unicode */, "\x80"})
    EXPECT_FALSE(DecodeUtf8(bad).has_value()) << bad;
  EXPECT_EQ(DecodeUtf8("a\xF0\x9F\x98\x80"), std::u32string(U"a\U0001F600"));
}

}  // namespace
}  // namespace platform
