/*
 * Whitespace tests, trimming and case folding over std::string. Trim builds on TrimLeft, and
 * EqualsNoCase compares two upper-cased copies, so only a-z and A-Z count as matching letters.
 */
#include "platform/framework/text.h"

namespace framework {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string TrimLeft(const std::string& text) {
  size_t begin = 0;
  while (begin < text.size() && IsWhiteSpace(text[begin])) ++begin;
  // Text that is all blanks leaves begin equal to the size, so substr returns an empty string.
  return text.substr(begin);
}

std::string Trim(const std::string& text) {
  std::string trimmed = TrimLeft(text);
  while (!trimmed.empty() && IsWhiteSpace(trimmed.back())) trimmed.pop_back();
  return trimmed;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b) { return UpperAscii(a) == UpperAscii(b); }

}  // namespace framework
