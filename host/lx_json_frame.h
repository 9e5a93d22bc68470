// Cutting JSON objects out of a byte stream by brace matching, and finding the
// members of the outermost object. Pure functions on caller buffers: any thread.
#pragma once

#include <cstddef>

// Deepest nesting of brackets that framing accepts; one more is invalid.
constexpr int kJsonMaxDepth = 128;

// Frames the object that starts at text[0] within the first n characters.
// 1: complete, *out_len = its length up to and including the closing brace;
// 0: incomplete (more input needed); -1: invalid (missing arguments, text not
// starting with "{", a closing bracket without partner or with the wrong one,
// or more than kJsonMaxDepth open brackets).
int lx_json_object_length(const char* text, size_t n, size_t* out_len);

// The value of a member named `key` of the outermost object of a framed,
// NUL-terminated message: a pointer to the first character after the colon and
// any blanks, or nullptr. Members of nested objects never match, so text inside
// a job id or a nested value cannot pass for a top-level member.
const char* lx_json_top_value(const char* text, const char* key);
