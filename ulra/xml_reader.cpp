#include "ulra/xml_reader.h"

#include <limits>

#include "ulra/assert.h"

namespace ulra::xml_utils {

std::string xml_reader::read_tag() {
  is_.ignore(std::numeric_limits<std::streamsize>::max(), '<');
  std::string tag;
  std::getline(is_, tag, '>');
  return tag;
}

void xml_reader::skip_close_tag() {
  is_.ignore(std::numeric_limits<std::streamsize>::max(), '<');
  is_.ignore(std::numeric_limits<std::streamsize>::max(), '>');
}

// Skips the content of an element whose opening tag has just been read, and
// its closing tag: what walking it with an empty handler table would do, but
// without recursion, so no nesting depth can exhaust the stack.
void xml_reader::skip_element() {
  std::size_t depth = 1;
  std::string tag;
  while (depth > 0) {
    is_.ignore(std::numeric_limits<std::streamsize>::max(), '<');
    if (!std::getline(is_, tag, '>')) return;
    if (!tag.empty() && tag[0] == '/')
      --depth;
    else
      ++depth;
  }
}

void xml_reader::process() {
  if (!ULRA_ASSERT_MSG(depth_ < max_depth, "xml_reader::process : elements nested too deeply")) {
    is_.setstate(std::ios::failbit);
    handlers_.clear();
    return;
  }
  ++depth_;
  stream_position position = remember_position(is_);
  std::string tag = read_tag();
  // Handlers of this level register the handlers of their children in the
  // (now empty) member table.
  auto local = std::move(handlers_);
  handlers_.clear();
  while (!is_.fail() && !(!tag.empty() && tag[0] == '/')) {
    auto it = local.find(tag);
    if (it != local.end()) {
      it->second();
      process_pending();
      skip_close_tag();
    } else {
      skip_element();
    }
    position = remember_position(is_);
    tag = read_tag();
  }
  // Leave the enclosing element's closing tag for the enclosing reader.
  if (!is_.fail() && !tag.empty() && tag[0] == '/') restore_position(is_, position);
  --depth_;
}

void xml_reader::process_pending() {
  if (handlers_.empty()) return;
  process();
  handlers_.clear();
}

}  // namespace ulra::xml_utils
