// Body and text decoding on their own: form encoding, multipart, stamps.

#include <gtest/gtest.h>

#include "api/Utf8.hpp"
#include "core/Stamp.hpp"
#include "http/FormDecoder.hpp"
#include "http/MultipartParser.hpp"

namespace corvane::server {
namespace {

TEST(FormDecoder, DecodesEscapesPlusAndKeepsFirstOfRepeatedKeys) {
  const auto fields = FormDecoder::decode("password=a%26b%3Dc%2Bd+e&email=x%40y.z&email=second&empty=&flag");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->at("password"), "a&b=c+d e");
  EXPECT_EQ(fields->at("email"), "x@y.z");
  EXPECT_EQ(fields->at("empty"), "");
  EXPECT_EQ(fields->at("flag"), "");
}

TEST(FormDecoder, RefusesBrokenEscapes) {
  // The cases are a lone "%", a "%" with one hex digit, non-hex digits, and a bad escape in a key
  // rather than a value; decode must return an empty optional for each.
  for (const char* text : {"a=%", "a=%4", "a=%zz", "%G1=b"}) {
    EXPECT_FALSE(FormDecoder::decode(text)) << text;
  }
}

TEST(Utf8, AcceptsWellFormedAndRefusesOverlongsSurrogatesAndTruncation) {
  EXPECT_TRUE(isValidUtf8("plain ascii"));
  // Both a two-byte and a four-byte sequence must pass.
  EXPECT_TRUE(isValidUtf8("se\xC3\xB1or \xF0\x9F\x94\x92"));
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong '/'
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(isValidUtf8("\xE2\x82"));          // truncated
  EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

TEST(Stamp, NextIsStrictlyLaterEvenWhenTheClockStandsStill) {
  using namespace std::chrono;
  // t is 03:00:00.004 on 2 January 2025; format prints millisecond precision with a trailing Z.
  const auto t = sys_days{year{2025} / 1 / 2} + hours{3} + milliseconds{4};
  EXPECT_EQ(Stamp::format(t), "2025-01-02T03:00:00.004Z");
  // With no previous stamp, next is simply format(t).
  EXPECT_EQ(Stamp::next(t, std::nullopt), "2025-01-02T03:00:00.004Z");
  // When the clock has not moved past the previous stamp, next is that stamp plus one millisecond;
  // from .999 this carries into the next second.
  EXPECT_EQ(Stamp::next(t, "2025-01-02T03:00:00.004Z"), "2025-01-02T03:00:00.005Z");
  EXPECT_EQ(Stamp::next(t, "2025-01-02T03:00:00.999Z"), "2025-01-02T03:00:01.000Z");
  // A clock already later than the previous stamp wins: t plus one second gives 03:00:01.004.
  EXPECT_EQ(Stamp::next(t + seconds{1}, "2025-01-02T03:00:00.004Z"), "2025-01-02T03:00:01.004Z");
}

// One refusal case: the case name doubles as the generated test name.
struct MultipartCase {
  const char* name;
  std::string contentType;
  std::string body;
  const char* expectedError;  // nullptr: parses
};

class MultipartRefusal : public ::testing::TestWithParam<MultipartCase> {};

// parse returns either the parts or an error string. The test requires the string and only
// searches it for expectedError, so the wording around that substring may change.
TEST_P(MultipartRefusal, RefusesWithAReason) {
  const auto result = MultipartParser::parse(GetParam().contentType, GetParam().body);
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_NE(std::get<std::string>(result).find(GetParam().expectedError), std::string::npos)
      << std::get<std::string>(result);
}

// This content type, with boundary XyZ, is shared by the cases that only vary the body.
const std::string kType = "multipart/form-data; boundary=XyZ";

INSTANTIATE_TEST_SUITE_P(
    Cases, MultipartRefusal,
    ::testing::Values(
        MultipartCase{"NoBoundaryParameter", "multipart/form-data", "--XyZ--\r\n", "boundary"},
        MultipartCase{"NotMultipart", "application/json; boundary=XyZ", "--XyZ--\r\n", "boundary"},
        MultipartCase{"BoundaryNeverAppears", kType, "hello", "no boundary"},
        MultipartCase{"Unterminated", kType, "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue",
                      "not terminated"},
        MultipartCase{"HeadersUnterminated", kType, "--XyZ\r\nContent-Disposition: form-data", "not terminated"},
        MultipartCase{"PartWithoutName", kType, "--XyZ\r\nContent-Disposition: form-data\r\n\r\nv\r\n--XyZ--\r\n",
                      "without a name"},
        MultipartCase{"NotFormData", kType, "--XyZ\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nv\r\n--XyZ--",
                      "not form-data"},
        MultipartCase{"GarbageAfterBoundary", kType, "--XyZjunk\r\n", "malformed boundary"}),
    [](const auto& info) { return info.param.name; });

// The body covers several cases. The preamble and epilogue are ignored. A quoted name keeps its
// ";", and backslash-escaped quotes in filename are unescaped. Header names match regardless of
// case, and an unquoted name=empty is accepted. "--XyZ" at the start of data counts as content,
// not a delimiter, because it does not follow a CRLF.
TEST(MultipartParser, KeepsQuotedParametersAndBytesThatResembleDelimiters) {
  const std::string body =
      "preamble\r\n--XyZ\r\n"
      "Content-Disposition: form-data; name=\"a;b\"; filename=\"x \\\"y\\\".jpg\"\r\n"
      "content-type: image/jpeg\r\n\r\n"
      "--XyZ is not a delimiter here\r\n--XyZ\r\n"
      "CONTENT-DISPOSITION: form-data; name=empty\r\n\r\n"
      "\r\n--XyZ--\r\nepilogue";
  const auto result = MultipartParser::parse(kType, body);
  ASSERT_TRUE(std::holds_alternative<std::vector<MultipartPart>>(result)) << std::get<std::string>(result);
  const auto& parts = std::get<std::vector<MultipartPart>>(result);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "a;b");
  EXPECT_EQ(parts[0].filename, "x \"y\".jpg");
  EXPECT_EQ(parts[0].contentType, "image/jpeg");
  // The CRLF before the next delimiter belongs to the delimiter, so it is not part of the data.
  EXPECT_EQ(parts[0].data, "--XyZ is not a delimiter here");
  EXPECT_EQ(parts[1].name, "empty");
  // The second part's content is only the CRLF that precedes the closing delimiter, so its data is
  // empty.
  EXPECT_EQ(parts[1].data, "");
}

}  // namespace
}  // namespace corvane::server
