#pragma once
// Tag-format forms of the timing values.
//
// `ulra::timing::time` saves itself as its own element, microseconds only
// (the frame rate is not saved, and a value read back keeps the rate it had):
//
//   <time>
//   <usec> 1500000 </usec>
//   </time>
//
// The reader also accepts a frame count, "<time_frame> 50 </time_frame>",
// converted at the value's effective rate.
//
// `ulra::timing::date_time` needs nothing here: its stream operators
// (ulra/timing/date_time.h) make it a plain value of `xml_utils::xml_writer`
// and `xml_utils::element_reader`, e.g. "<time>\n2025 7 4 10 13 5 9 250\n</time>\n".

#include <iosfwd>

#include "ulra/timing/time.h"

namespace ulra::timing {

// Writes the element above; the microseconds with 32 significant digits.
void write_tag(std::ostream& out, const time& value);

// Reads the element when the next word is "<time>": true, with the value set
// from what was read (unknown children are skipped, a missing closing tag is
// reported and reading goes on with what it has). Otherwise false, with the
// value and the stream position unchanged.
bool read_tag(std::istream& in, time& value);

// The tag format's customisation points (ulra/xml_utils.h), so a time is a
// value of `xml_writer::write` and `element_reader::bind`: the value text of
// the enclosing element is the whole <time> element.
void write_value(std::ostream& out, const time& value);
void extract_value(std::istream& in, time& value);

}  // namespace ulra::timing
