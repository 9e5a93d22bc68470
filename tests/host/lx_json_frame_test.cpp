#include "host/lx_json_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct FrameCase {
  const char* name;
  std::string text;
  int result;
  size_t length;  // checked when result is 1
};

std::string nested(int levels) {
  return std::string(levels, '{').substr(0, 1) + std::string(levels - 1, '[') +
         std::string(levels - 1, ']') + "}";
}

TEST(JsonFrame, TableOfCases) {
  const FrameCase cases[] = {
      {"simple", "{\"a\":1}", 1, 7},
      {"stops at the first object", "{\"a\":1}{\"b\":2}", 1, 7},
      {"trailing newline not counted", "{}\n", 1, 2},
      {"incomplete", "{\"a\":[1,2", 0, 0},
      {"braces inside strings", "{\"a\":\"}]{[\"}", 1, 12},
      {"escaped quote inside string", "{\"a\":\"x\\\"}\"}", 1, 12},
      {"escaped backslash ends string", "{\"a\":\"x\\\\\"}", 1, 11},
      {"unterminated string is incomplete", "{\"a\":\"}", 0, 0},
      {"bracket closing a brace", "{\"a\":1]", -1, 0},
      {"brace closing a bracket", "{\"a\":[1}", -1, 0},
      {"not starting with a brace", " {}", -1, 0},
      {"array at top level", "[{}]", -1, 0},
      {"128 levels accepted", nested(128), 1, 256},
      {"129 levels refused", nested(129), -1, 0},
  };
  for (const FrameCase& c : cases) {
    size_t len = 12345;
    EXPECT_EQ(lx_json_object_length(c.text.data(), c.text.size(), &len), c.result) << c.name;
    if (c.result == 1) {
      EXPECT_EQ(len, c.length) << c.name;
    }
  }
}

TEST(JsonFrame, MissingArgumentsAreInvalid) {
  size_t len = 0;
  EXPECT_EQ(lx_json_object_length(nullptr, 3, &len), -1);
  EXPECT_EQ(lx_json_object_length("{}", 0, &len), -1);
  EXPECT_EQ(lx_json_object_length("{}", 2, nullptr), -1);
}

TEST(JsonFrame, OnlyTheGivenLengthIsRead) {
  const char text[] = "{\"a\":1}";
  size_t len = 0;
  EXPECT_EQ(lx_json_object_length(text, 6, &len), 0);
}

TEST(JsonTopValue, FindsOnlyMembersOfTheOuterObject) {
  const char* msg =
      "{\"method\":\"mining.notify\",\"params\":{\"job_id\":\"result\",\"error\":1},\"id\" : 7}";
  ASSERT_NE(lx_json_top_value(msg, "method"), nullptr);
  EXPECT_EQ(std::strncmp(lx_json_top_value(msg, "method"), "\"mining.notify\"", 15), 0);
  EXPECT_EQ(lx_json_top_value(msg, "error"), nullptr) << "nested member";
  EXPECT_EQ(lx_json_top_value(msg, "result"), nullptr) << "a string value, not a member";
  ASSERT_NE(lx_json_top_value(msg, "id"), nullptr);
  EXPECT_EQ(*lx_json_top_value(msg, "id"), '7');
  EXPECT_EQ(lx_json_top_value(msg, "job_id"), nullptr);
}

TEST(JsonTopValue, MembersAfterNestedValuesAndEscapes) {
  const char* msg = "{\"a\":[{\"result\":1}],\"k\\\"\":2,\"result\":null}";
  ASSERT_NE(lx_json_top_value(msg, "result"), nullptr);
  EXPECT_EQ(std::strncmp(lx_json_top_value(msg, "result"), "null", 4), 0);
  EXPECT_EQ(lx_json_top_value(nullptr, "a"), nullptr);
  EXPECT_EQ(lx_json_top_value(msg, ""), nullptr);
  EXPECT_EQ(lx_json_top_value("{\"a\":\"unterminated", "b"), nullptr);
}

}  // namespace
