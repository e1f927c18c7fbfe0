#include "ulra/timing_tags.h"

#include <cstdio>
#include <istream>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/xml_utils.h"

namespace ulra::timing {

void write_tag(std::ostream& out, const time& value) {
  // 32 significant digits in general notation, the text that saved layouts
  // have always carried; it also reads back to the same double.
  char number[64];
  std::snprintf(number, sizeof number, "%.32g", value.microseconds());
  out << "<time>\n<usec> " << number << " </usec>\n</time>\n";
}

bool read_tag(std::istream& in, time& value) {
  const xml_utils::stream_position start = xml_utils::remember_position(in);
  std::string token = xml_utils::read_token(in);
  if (token != "<time>") {
    xml_utils::restore_position(in, start);
    return false;
  }
  while (xml_utils::read_token(in, token) && token != "</time>") {
    if (token == "<usec>") {
      double usec = 0.0;
      xml_utils::extract_real(in, usec);
      if (!in.fail()) value.set_microseconds(usec);
      token = xml_utils::read_token(in);
      ULRA_CHECK_CLOSE_TOKEN(token, "</usec>");
    } else if (token == "<time_frame>") {
      std::int64_t frames = 0;
      in >> frames;
      if (!in.fail()) value.from_frames(frames);
      token = xml_utils::read_token(in);
      ULRA_CHECK_CLOSE_TOKEN(token, "</time_frame>");
    }
  }
  ULRA_CHECK_CLOSE_TOKEN(token, "</time>");
  return true;
}

void write_value(std::ostream& out, const time& value) {
  write_tag(out, value);
}

void extract_value(std::istream& in, time& value) {
  // Inside an enclosing element the <time> element is expected; its absence
  // is left to the enclosing element's closing-tag check.
  read_tag(in, value);
}

}  // namespace ulra::timing
