#pragma once
// Saving a parameter to text and loading text into a parameter, for the
// parameter kind tests.

#include <sstream>
#include <string>

#include "ulra/auto_parameter.h"

namespace ulra::test {

inline std::string saved(const auto_parameter& p) {
  std::ostringstream os;
  p.write_xml(os);
  return os.str();
}

inline void load(auto_parameter& p, const std::string& text) {
  std::istringstream is(text);
  p.read_xml(is);
}

// The text between "<tag>\n" and the next "\n</tag>" of a saved element.
inline std::string element_text(const std::string& text, const std::string& tag) {
  const std::string open = "<" + tag + ">\n";
  const auto begin = text.find(open);
  if (begin == std::string::npos) return "<missing>";
  const auto from = begin + open.size();
  return text.substr(from, text.find("\n</" + tag + ">", from) - from);
}

}  // namespace ulra::test
