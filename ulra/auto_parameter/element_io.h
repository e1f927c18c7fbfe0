#pragma once
// Reading and writing helpers shared by the parameter kinds of this module:
// the element loop of a kind with data of its own, and the checked readers of
// single values that report bad input instead of failing the stream.
//
// Every reader here reads whole words. A word that is not a number of the
// expected kind is reported once and left in `token` for the element loop
// (a value cut short usually shows its closing tag there), so reading goes
// on with the next known tag. Held fields are changed only by good values.

#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "ulra/auto_parameter.h"
#include "ulra/xml_utils.h"

namespace ulra::auto_parameter_io {

// Reads the next word into `token` and checks that it is `close`; reports at
// the caller's line.
// Parses one saved number: decimal or the non-finite words older writers
// produced; a leading '+' is accepted as the stream's extraction accepts it.
// A number beyond double range keeps its sign as an infinity, for the
// caller's finiteness checks.
bool parse_real(const std::string& word, double& out);

void read_close(std::istream& is, std::string& token, const char* close, std::uint32_t line);

// "1" or "0" into `target`. Another word is reported and kept in `token`;
// returns whether a value was read.
bool read_bool(std::istream& is, std::string& token, bool& target, const char* what);
// A signed 32-bit decimal into `target`. A number beyond 32 bits is clamped
// and reported; another word is reported and kept in `token`.
bool read_int(std::istream& is, std::string& token, std::int32_t& target, const char* what);
// `targets.size()` floats. Nothing is stored unless every word is a number;
// a number that is not finite (as a float) keeps the held field and is
// reported once for the group.
bool read_floats(std::istream& is, std::string& token, std::span<float> targets, const char* what);

// Shortest round-trip text; a value that is not finite is written as 0.
void write_float(std::ostream& os, float value);
// The values separated by one space, each as `write_float`.
void write_floats(std::ostream& os, std::span<const float> values);
// Components separated by one space in the default six-digit stream form,
// a non-finite component as 0: the value text shown to operators.
std::string components_text(std::span<const float> values);

// "<type>\n<base>\n", the base element, "\n</base>\n".
void write_head(std::ostream& os, const auto_parameter& self);
// "</type>\n".
void write_tail(std::ostream& os, const auto_parameter& self);

// The element loop of a kind with data of its own: probes for "<type>"
// (position and parameter untouched when absent), reads "<base>" through the
// base reader, hands every other word to `own(token)` — which reads a known
// tag's value and leaves its closing tag (or the word that stopped it) in
// `token` — and checks the closing tag at the end.
template <class Own>
void read_element(std::istream& is, auto_parameter& self, Own own) {
  const std::string& type_name = self.type();
  const auto start = xml_utils::remember_position(is);
  const std::string open = "<" + type_name + ">";
  const std::string close = "</" + type_name + ">";
  std::string token;
  is >> token;
  if (token != open) {
    xml_utils::restore_position(is, start);
    return;
  }
  while (!is.fail() && token != close) {
    if (!(is >> token)) break;
    if (token == "<base>") {
      self.auto_parameter::read_xml(is);
      read_close(is, token, "</base>", __LINE__);
    } else {
      own(token);
    }
  }
  xml_utils::check_close_token(token, close, ULRA_DETAIL_STRINGIZE(__FILE__), __LINE__);
}

}  // namespace ulra::auto_parameter_io
