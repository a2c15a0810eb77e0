// The application framework's string helpers, as plain functions over std::string. Letter case is
// the letters a-z only, never the locale's.
#pragma once

#include <string>

namespace framework {

// Space, tab, line feed, vertical tab, form feed, carriage return.
bool IsWhiteSpace(char c);

std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string UpperAscii(std::string text);
bool EqualsNoCase(const std::string& a, const std::string& b);

}  // namespace framework
