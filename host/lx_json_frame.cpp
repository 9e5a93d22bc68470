#include "lx_json_frame.h"

#include <cstring>

int lx_json_object_length(const char* text, size_t n, size_t* out_len) {
  if (!out_len || !text || n == 0 || text[0] != '{') return -1;
  char stack[kJsonMaxDepth];
  int depth = 0;
  bool in_string = false;
  bool escape = false;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (in_string) {
      if (escape) {
        escape = false;
      } else if (c == '\\') {
        escape = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '{':
      case '[':
        if (depth == kJsonMaxDepth) return -1;
        stack[depth++] = c;
        break;
      case '}':
      case ']': {
        if (depth == 0) return -1;
        const char open = stack[--depth];
        if ((c == '}' && open != '{') || (c == ']' && open != '[')) return -1;
        if (depth == 0) {
          *out_len = i + 1;
          return 1;
        }
        break;
      }
      default:
        break;
    }
  }
  return 0;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips a string whose opening quote is at *p; returns the character after the
// closing quote, or nullptr when the text ends first.
const char* skip_string(const char* p) {
  for (++p; *p; ++p) {
    if (*p == '\\') {
      if (!*++p) return nullptr;
    } else if (*p == '"') {
      return p + 1;
    }
  }
  return nullptr;
}

}  // namespace

const char* lx_json_top_value(const char* text, const char* key) {
  if (!text || !key || !*key) return nullptr;
  const size_t key_len = std::strlen(key);
  int depth = 0;
  for (const char* p = text; *p;) {
    const char c = *p;
    if (c == '"') {
      const char* end = skip_string(p);
      if (!end) return nullptr;
      if (depth == 1 && static_cast<size_t>(end - p) == key_len + 2 &&
          std::memcmp(p + 1, key, key_len) == 0) {
        const char* q = end;
        while (is_blank(*q)) ++q;
        if (*q == ':') {
          ++q;
          while (is_blank(*q)) ++q;
          return q;
        }
      }
      p = end;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth <= 0) return nullptr;
    }
    ++p;
  }
  return nullptr;
}
