#pragma once
// Text helpers used by every subsystem: formatting, splitting and matching,
// number and timecode conversions, file-name handling and natural sort order.
//
// Text is single bytes; nothing here knows an encoding beyond ASCII. The
// functions hold no state and can be called from any thread.
//
// Paths: the framework builds paths with "/" (the platform's separator) and
// accepts both "/" and "\" in paths it reads, since saved data from the
// systems of older installations holds backslash paths.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace ulra::timing {
class time;
}

namespace ulra::string_utils {

// printf-style formatting into a new text.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Dotted quad of an IPv4 address whose first octet is the high byte.
std::string ip_to_string(std::uint32_t address);

// Parses a timecode typed by the operator into `value`:
//   "ss:ff", "mm:ss:ff", "hh:mm:ss:ff" (read from the right), or packed
//   digits "hhmmssff" (two per field from the right, hours take the rest).
// A leading "+" adds the result to `value`, a leading "-" subtracts it;
// otherwise `value` is replaced. Frames count at the default frame rate.
// Returns false only for an empty text (value untouched).
bool to_time(std::string_view text, ulra::timing::time& value);

// Pieces of `text` between delimiters; empty pieces never appear. With
// `keep_delimiter` each piece that ended at a delimiter keeps it at its end
// (a delimiter following another, or starting the text, is a piece of its
// own).
std::vector<std::string> split(std::string_view text, char delimiter, bool keep_delimiter = false);

// Default stream formatting: integers in decimal, a double with six
// significant digits. For texts shown to the operator; saved values use the
// tag-format writers (shortest round-trip text).
std::string to_string(double value);
std::string to_string(std::uint16_t value);
std::string to_string(std::uint32_t value);
std::string to_string(int value);

// Fixed notation with exactly `decimals` digits after the point (6 when
// negative; no point for 0), rounded from the exact binary value with ties to
// even. A set sign bit gives a leading "-" (negative zero too). Infinities
// give "inf"; not-a-number gives "nan", the default quiet NaN "nan(ind)" and
// a signalling one "nan(snan)".
std::string to_string(double value, int decimals);

// Stream extraction of an unsigned number; 0 when the text does not start
// (after white space) with digits. Instantiated for std::uint16_t and
// std::uint64_t.
template <class T>
T from_string(std::string_view text);

// The file name of a path: without the extension (cut at the last "." of the
// whole text) unless `keep_extension`, then the part after the last "/" or
// "\". A path ending with a separator gives an empty text.
std::string get_file_name(std::string_view path, bool keep_extension);
// Same as `get_file_name`, by the name the platform layers use.
inline std::string remove_extension(std::string_view path, bool keep_extension = false) {
  return get_file_name(path, keep_extension);
}

// The text from the last "." to the end, dot included; empty without a ".".
std::string get_extension(std::string_view path);

// Position of the last "/" or "\", or std::string::npos.
std::size_t find_last_separator(std::string_view text);

// The text before the last "/" or "\"; the whole text without a separator.
std::string get_folder(std::string_view path);

// Trailing separators removed, then when the last separator stands at
// position 2 or later, `parent` receives the text before it and the result is
// true; otherwise false and `parent` is unchanged.
bool get_parent_folder(std::string_view path, std::string& parent);

// folder + "/" + name + extension (the extension with its dot, or empty);
// trailing separators of the folder are removed first. An empty folder gives
// name + extension.
std::string join_path(std::string_view folder, std::string_view name, std::string_view extension = {});

// Every occurrence of `search` replaced; replacement text is never searched
// again. An empty `search` returns the text unchanged.
std::string replace_all(std::string_view text, std::string_view search, std::string_view replacement);

// ASCII A-Z to a-z; every other byte unchanged.
std::string to_lower(std::string_view text);

// Natural order: digit runs compare by value (leading zeros ignored), other
// characters without regard to ASCII case. Negative, zero or positive.
int natural_compare(std::string_view a, std::string_view b);
inline bool natural_less(std::string_view a, std::string_view b) {
  return natural_compare(a, b) < 0;
}

// Search-field filter: `query` split at `separator` into words, compared
// without ASCII case; true when every word (`all_words`) or at least one word
// occurs in `text`. An empty query, or one of separators only, matches.
bool matches_words(std::string_view text, std::string_view query, bool all_words = true, char separator = ' ');
inline bool contains_words(std::string_view text, std::string_view words, bool all_words, char separator) {
  return matches_words(text, words, all_words, separator);
}

// Line block of the tag format, read after the opening tag word: skips the
// line break after the opening tag, then joins whole lines with "\n" up to a
// line that is exactly `close_tag` (e.g. "</name>"). When the stream ends
// first, the lines read so far are returned and the end is reported
// (expression "token == close_tag").
std::string read_until_close_tag(std::istream& is, const std::string& close_tag);

}  // namespace ulra::string_utils

// Memory from the C heap for sample buffers, released with free(). A failure
// is reported ("ulra_malloc : failed to allocate consecutive memory of size :
// <count>") and gives null; the caller must test the result.
void* ulra_malloc(std::uint32_t size);
