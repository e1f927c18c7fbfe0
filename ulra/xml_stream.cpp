#include "ulra/xml_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <utility>

#include "ulra/assert.h"
#include "ulra/xml_utils.h"

namespace ulra {

namespace {

constexpr auto npos = std::string_view::npos;

#define XML_STREAM_REPORT(condition, expression, message)                            \
  ::ulra::assert_handler((condition), (expression), ULRA_DETAIL_STRINGIZE(__FILE__), \
                         static_cast<std::uint32_t>(__LINE__), (message))

// Access to the get area of any stream buffer, so that lines can be scanned
// in place instead of being copied out character by character.
class buffer_access : public std::streambuf {
 public:
  static char* next(std::streambuf& b) { return (b.*&buffer_access::gptr)(); }
  static char* end(std::streambuf& b) { return (b.*&buffer_access::egptr)(); }
  static void advance(std::streambuf& b, std::size_t n) {
    while (n > 0) {
      const int step = static_cast<int>(std::min<std::size_t>(n, INT_MAX));
      (b.*&buffer_access::gbump)(step);
      n -= static_cast<std::size_t>(step);
    }
  }
};

// One line without its line feed, with the stream state `std::getline` would
// leave. The view points into the stream's buffer (or into `storage` when the
// line crosses a buffer refill) and is valid until the next read.
//
// Files saved in text mode on the systems of older installations end their
// lines with "\r\n"; the carriage return is not part of the line.
bool read_line(std::istream& is, std::string& storage, std::string_view& line) {
  line = {};
  std::streambuf* buffer = is.rdbuf();
  if (!is.good() || !buffer) {
    is.setstate(std::ios::failbit);
    return false;
  }
  constexpr auto eof = std::char_traits<char>::eof();
  bool copied = false;
  storage.clear();
  while (true) {
    if (buffer->sgetc() == eof) {
      is.setstate(copied ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      line = storage;
      break;
    }
    char* next = buffer_access::next(*buffer);
    char* end = buffer_access::end(*buffer);
    if (!next || next >= end) {  // a buffer without a get area
      const char c = static_cast<char>(buffer->sbumpc());
      if (c == '\n') {
        line = storage;
        break;
      }
      storage += c;
      copied = true;
      continue;
    }
    const auto* newline = static_cast<char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
    if (newline) {
      const auto length = static_cast<std::size_t>(newline - next);
      if (copied) {
        storage.append(next, length);
        line = storage;
      } else {
        line = std::string_view(next, length);
      }
      buffer_access::advance(*buffer, length + 1);
      break;
    }
    storage.append(next, end);
    copied = true;
    buffer_access::advance(*buffer, static_cast<std::size_t>(end - next));
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return !is.fail();
}

}  // namespace

xml_stream::xml_stream(std::string tag) : tag_(std::move(tag)) {
  XML_STREAM_REPORT(!tag_.empty(), "!tag.empty()", "xml_stream::xml_stream : invalid tag");
}

xml_stream::xml_stream(std::istream& is, bool embedded) {
  read_tree(is, embedded);
}

xml_stream::~xml_stream() {
  // Release the subtree without recursion: a deeply nested tree read from a
  // file must not exhaust the stack when it goes away.
  std::vector<pointer> pending = std::move(children_);
  while (!pending.empty()) {
    pointer node = std::move(pending.back());
    pending.pop_back();
    if (node && node.use_count() == 1) {
      for (pointer& child : node->children_) pending.push_back(std::move(child));
      node->children_.clear();
    }
  }
}

xml_stream::pointer xml_stream::create(std::istream& is, bool embedded) {
  return std::make_shared<xml_stream>(is, embedded);
}

xml_stream::pointer xml_stream::from_text(std::string_view text) {
  std::istringstream in{std::string(text)};
  return create(in, false);
}

xml_stream::pointer xml_stream::create_element(std::string tag, std::string value) {
  auto node = std::make_shared<xml_stream>(std::move(tag));
  node->value_ = std::move(value);
  return node;
}

std::string xml_stream::make_element_text(std::string_view tag, std::string_view value) {
  std::string text;
  text.reserve(tag.size() * 2 + value.size() + 8);
  text += '<';
  text += tag;
  text += ">\n";
  text += value;
  text += "\n</";
  text += tag;
  text += ">\n";
  return text;
}

// Saved numbers use the shortest text that reads back to the same value.
std::string xml_stream::format_value(float value) {
  return xml_utils::format_number(value);
}
std::string xml_stream::format_value(double value) {
  return xml_utils::format_number(value);
}

namespace {
const std::string empty_text;
}

const std::string& xml_stream::header() const {
  return texts_ ? texts_->header : empty_text;
}
const std::string& xml_stream::footer() const {
  return texts_ ? texts_->footer : empty_text;
}

xml_stream::root_texts& xml_stream::texts() {
  if (!texts_) texts_ = std::make_unique<root_texts>();
  return *texts_;
}

void xml_stream::add_child(pointer child) {
  if (!child) return;
  child->is_root_ = false;
  children_.push_back(std::move(child));
}

// ---------------------------------------------------------------------------
// Typed reads

namespace {
template <class T>
void extract_from(const std::string& text, T& value) {
  std::istringstream in(text);
  xml_utils::extract_value(in, value);
}
}  // namespace

void xml_stream::read_typed(const std::string& text, float& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(const std::string& text, double& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(const std::string& text, int& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(const std::string& text, unsigned& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(const std::string& text, long& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(const std::string& text, unsigned long& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(const std::string& text, long long& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(const std::string& text, unsigned long long& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(const std::string& text, bool& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(const std::string& text, char& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(const std::string& text, std::string& value) {
  extract_from(text, value);
}

// ---------------------------------------------------------------------------
// Lookups

bool xml_stream::find_value(std::string_view tag, std::string& value) const {
  std::vector<const xml_stream*> stack{this};
  while (!stack.empty()) {
    const xml_stream* node = stack.back();
    stack.pop_back();
    if (node->tag_ == tag) {
      value = node->value_;
      return true;
    }
    for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) stack.push_back(it->get());
  }
  return false;
}

xml_stream::pointer xml_stream::get_child(std::string_view tag) const {
  for (const pointer& child : children_)
    if (child->tag_ == tag) return child;
  return nullptr;
}

std::vector<xml_stream::pointer> xml_stream::get_children(std::string_view tag) const {
  std::vector<pointer> found;
  for (const pointer& child : children_)
    if (child->tag_ == tag) found.push_back(child);
  return found;
}

std::vector<xml_stream::pointer> xml_stream::find_descendants(std::string_view tag) const {
  std::vector<pointer> found;
  std::vector<const pointer*> stack;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) stack.push_back(&*it);
  while (!stack.empty()) {
    const pointer& node = *stack.back();
    stack.pop_back();
    if (node->tag_ == tag) found.push_back(node);
    for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) stack.push_back(&*it);
  }
  return found;
}

// ---------------------------------------------------------------------------
// Writing

std::string xml_stream::to_string() const {
  std::string out;
  auto open = [&out](const xml_stream& node) {
    const std::string& header = node.header();
    if (!header.empty()) {
      XML_STREAM_REPORT(node.is_root_, "is_root_",
                        "xml_stream::to_string : header should not be present for sub stream");
      out += header;
      out += '\n';
    }
    out += '<';
    out += node.tag_;
    out += ">\n";
    if (!node.value_.empty()) {
      out += node.value_;
      out += '\n';
    }
  };
  auto close = [&out](const xml_stream& node) {
    out += "</";
    out += node.tag_;
    out += ">\n";
    const std::string& footer = node.footer();
    if (!footer.empty()) {
      XML_STREAM_REPORT(node.is_root_, "is_root_",
                        "xml_stream::to_string : footer should not be present for sub stream");
      out += footer;
      out += '\n';
    }
  };
  struct frame {
    const xml_stream* node;
    std::size_t next_child;
  };
  std::vector<frame> stack{{this, 0}};
  open(*this);
  while (!stack.empty()) {
    frame& top = stack.back();
    if (top.next_child < top.node->children_.size()) {
      const xml_stream* child = top.node->children_[top.next_child++].get();
      open(*child);
      stack.push_back({child, 0});  // `top` is not used after this
    } else {
      close(*top.node);
      stack.pop_back();
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// The kind of the first tag of a line, with the positions of its "<" (i) and
// of the first ">" of the line (j). A line holds a tag when it has at least 3
// characters and, with k the first character that is neither a space nor
// "<", i < k < j: only spaces may stand ahead of the tag.
int classify(std::string_view line, std::size_t& i, std::size_t& j) {
  const std::size_t n = line.size();
  if (n < 3) return xml_stream::no_tag;
  std::size_t p = 0;
  while (p < n && line[p] == ' ') ++p;
  if (p == n || line[p] != '<') return xml_stream::no_tag;
  i = p;
  std::size_t k = i;
  while (k < n && (line[k] == ' ' || line[k] == '<')) ++k;
  if (k == n) return xml_stream::no_tag;
  // Nothing ahead of k is a ">", so the first ">" after k is the line's first.
  j = line.find('>', k);
  if (j == npos || j <= k) return xml_stream::no_tag;
  if (line[i + 1] == '/') return xml_stream::closing_tag;
  if (line[j - 1] == '/') return xml_stream::self_closing_tag;
  if (line[i + 1] == '?') return xml_stream::declaration_tag;
  return xml_stream::opening_tag;
}

}  // namespace

int xml_stream::line_kind(std::string_view line) {
  std::size_t i = 0;
  std::size_t j = 0;
  return classify(line, i, j);
}

int xml_stream::parse_tag(std::string_view& line) {
  if (line.size() < 3) return no_tag;
  const std::size_t i = line.find('<');
  const std::size_t j = line.find('>');
  const std::size_t k = line.find_first_not_of(" <>");
  if (i == npos || j == npos || i + 1 >= line.size() || k == npos || !(i < k && k < j)) return no_tag;
  int kind = opening_tag;
  if (line[i + 1] == '/')
    kind = closing_tag;
  else if (line[j - 1] == '/')
    kind = self_closing_tag;
  else if (line[i + 1] == '?')
    kind = declaration_tag;
  std::size_t begin = k;
  std::size_t end = j;
  if (kind == self_closing_tag) end = j - 1;
  if (kind == declaration_tag) begin = std::min(k + 1, end);
  std::string_view text = line.substr(begin, end - begin);
  const std::size_t space = text.find(' ');
  if (space != npos) {
    tag_.assign(text.substr(0, space));
    parse_attributes(line.substr(begin + space, j - (begin + space)));
  } else {
    tag_.assign(text);
  }
  line.remove_prefix(j + 1);
  return kind;
}

void xml_stream::parse_attributes(std::string_view text) {
  while (true) {
    const std::size_t p = text.find_first_not_of(" =\"/>");
    if (p == npos) return;
    const std::size_t d = text.find("=\"");
    if (d == npos || d <= p) return;
    const std::size_t g = text.find('"', d + 2);
    if (g == npos) return;
    std::string_view name = text.substr(p, d - p);
    std::string_view value = text.substr(d + 2, g - d - 2);
    if (!name.empty() && !value.empty()) {
      auto child = std::make_shared<xml_stream>(parsed_node{});
      child->tag_.assign(name);
      child->value_.assign(value);
      child->is_root_ = false;
      children_.push_back(std::move(child));
    }
    text.remove_prefix(g + 1);
  }
}

void xml_stream::read_tree(std::istream& is, bool embedded) {
  std::string storage;
  std::string_view line;
  while (true) {
    bool found = false;
    while (true) {
      const bool read = read_line(is, storage, line);
      if (read && line_kind(line) != no_tag) {
        found = true;
        break;
      }
      if (read && !line.empty()) texts().header += line;
      if (!read || !is.good()) break;
    }
    if (!found) break;
    std::string_view pending = line;
    const int kind = parse_tag(pending);
    if (kind == opening_tag) build(storage, pending, is);
    // A declaration ahead of the root: its attributes stay as the first
    // children, and the next tag line names the root.
    if (kind == declaration_tag && is.good()) continue;
    break;
  }
  if (!embedded) {
    std::string footer;
    if (is >> footer) texts().footer = std::move(footer);
  }
}

// `pending` holds a closing tag at i..j (as `classify` found it).
bool xml_stream::consume_closing_tag(std::string_view& pending, std::size_t i, std::size_t j) const {
  if (pending.size() < 4) return false;
  const std::string_view tag = pending.substr(i, j - i + 1);
  if (tag.size() != tag_.size() + 3 || tag.substr(2, tag_.size()) != tag_) return false;
  pending.remove_prefix(j + 1);
  return true;
}

bool xml_stream::extract_value(std::string_view& line) {
  if (!XML_STREAM_REPORT(!line.empty(), "!line.empty()", "xml_stream::extract_value : invalid value extracted"))
    return false;
  const std::size_t before = line.size();
  const std::size_t lt = line.find('<');
  if (lt == 0) {
    value_ += '<';
    line.remove_prefix(1);
  } else if (lt == npos) {
    value_ += line;
    line = {};
  } else {
    value_ += line.substr(0, lt);
    line.remove_prefix(lt);
  }
  return line.size() < before;
}

void xml_stream::build(std::string& storage, std::string_view& pending, std::istream& is) {
  struct frame {
    xml_stream* node;
    bool first_pass;
  };
  std::vector<frame> stack{{this, true}};
  while (!stack.empty()) {
    xml_stream* node = stack.back().node;
    std::size_t i = 0;
    std::size_t j = 0;
    const int kind = classify(pending, i, j);
    if (kind == closing_tag && node->consume_closing_tag(pending, i, j)) {
      stack.pop_back();
      continue;
    }
    if (pending.empty() && (is.eof() || is.fail())) {
      std::string message =
          "xml_stream::build : an error occured during building process, cannot find closing for tag <" + node->tag_ +
          ">.";
      XML_STREAM_REPORT(false, "building_done", message.c_str());
      stack.pop_back();
      continue;
    }
    const bool first_pass = std::exchange(stack.back().first_pass, false);
    if (pending.empty()) {
      std::string_view line;
      if (read_line(is, storage, line) && !first_pass && line_kind(line) == no_tag) node->value_ += '\n';
      pending = line;
      continue;
    }
    if (kind == opening_tag || kind == self_closing_tag || kind == declaration_tag) {
      auto child = std::make_shared<xml_stream>(parsed_node{});
      child->parse_tag(pending);
      child->is_root_ = false;
      xml_stream* raw = child.get();
      node->children_.push_back(std::move(child));
      if (kind == opening_tag) stack.push_back({raw, true});
      continue;
    }
    if (!node->extract_value(pending)) {
      std::string message =
          "xml_stream::build : an error occured during building process, cannot extract value for tag <" + node->tag_ +
          "> at line : " + std::string(pending) + ".";
      XML_STREAM_REPORT(false, "false", message.c_str());
      pending = {};
    }
  }
}

}  // namespace ulra
