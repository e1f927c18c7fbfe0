#include "ulra/xml_stream.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <utility>

#include "ulra/arena.h"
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

// Position of the first `c` in `text` at or after `from`, or npos. Lines of
// the tag format are mostly a few characters long, where testing eight bytes
// at a time inline beats a call to the library's search; longer text goes to
// the library.
inline std::size_t find_byte(std::string_view text, char c, std::size_t from = 0) {
  const char* data = text.data();
  const std::size_t n = text.size();
  std::size_t p = from;
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
  const std::size_t quick = std::min(n, from + 64);
  for (; p + 8 <= quick; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + p, 8);
    word ^= pattern;  // a byte equal to `c` is now zero
    // The lowest set high bit marks the first zero byte exactly.
    const std::uint64_t zero = (word - ones) & ~word & highs;
    if (zero) {
      if constexpr (std::endian::native == std::endian::little)
        return p + static_cast<std::size_t>(std::countr_zero(zero) >> 3);
      else
        break;  // found within these eight: the loop below finds it
    }
  }
  for (; p < quick; ++p)  // the last few bytes (or, big-endian, the word that matched)
    if (data[p] == c) return p;
  if (p >= n) return npos;
  const void* found = std::memchr(data + p, c, n - p);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : npos;
}

// One line without its line feed, with the stream state `std::getline` would
// leave. The view points into the stream's buffer (or into `storage` when the
// line crosses a buffer refill) and is valid until the next read.
//
// Files saved in text mode on the systems of older installations end their
// lines with "\r\n"; the carriage return is not part of the line.
[[gnu::noinline]] bool read_line_slow(std::istream& is, std::string& storage, std::string_view& line) {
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

inline bool read_line(std::istream& is, std::string& storage, std::string_view& line) {
  line = {};
  // The usual case: the whole line lies in the buffer.
  std::streambuf* buffer = is.rdbuf();
  if (buffer && is.good()) {
    char* next = buffer_access::next(*buffer);
    char* end = buffer_access::end(*buffer);
    if (next < end) {
      const std::size_t length = find_byte(std::string_view(next, static_cast<std::size_t>(end - next)), '\n');
      if (length != npos) {
        line = std::string_view(next, length);
        buffer_access::advance(*buffer, length + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
      }
    }
  }
  return read_line_slow(is, storage, line);
}

}  // namespace

xml_stream::xml_stream(std::string tag) : tag_(std::move(tag)) {
  XML_STREAM_REPORT(!tag_.empty(), "!tag.empty()", "xml_stream::xml_stream : invalid tag");
}

xml_stream::xml_stream(std::istream& is, bool embedded) {
  read_tree(is, embedded);
}

namespace {
// The nodes waiting to be released by the outermost node destructor running
// on this thread; null when none runs.
thread_local std::vector<xml_stream::pointer>* release_queue = nullptr;
}  // namespace

xml_stream::~xml_stream() {
  // Release the subtree without recursion: a deeply nested tree read from a
  // file must not exhaust the stack when it goes away. A node destroyed while
  // another one's release runs on this thread hands its children to that
  // release instead of releasing them itself. Only a node's own destructor
  // touches its children, after the shared-pointer count has ordered it
  // behind every other owner's last use, so a subtree held and dropped on
  // another thread needs no further care.
  if (children_.empty()) return;
  if (release_queue) {
    for (pointer& child : children_) release_queue->push_back(std::move(child));
    return;
  }
  std::vector<pointer> queue = std::move(children_);
  release_queue = &queue;
  while (!queue.empty()) {
    // The nodes are taken from the back; fetching the memory of one a few
    // places ahead hides most of the wait for it in a large tree.
    if (queue.size() > 4) {
      const char* ahead = reinterpret_cast<const char*>(queue[queue.size() - 4].get());
      __builtin_prefetch(ahead - 16);
      __builtin_prefetch(ahead + 48);
      __builtin_prefetch(ahead + 96);
    }
    pointer node = std::move(queue.back());
    queue.pop_back();
    node.reset();  // may append the node's children to `queue`
  }
  release_queue = nullptr;
}

xml_stream::pointer xml_stream::create(std::istream& is, bool embedded) {
  return std::make_shared<xml_stream>(is, embedded);
}

namespace {
// Read-only stream buffer over text held by the caller.
class view_buffer : public std::streambuf {
 public:
  explicit view_buffer(std::string_view text) {
    // The get area is only read from: nothing here puts characters back.
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};
}  // namespace

xml_stream::pointer xml_stream::from_text(std::string_view text) {
  view_buffer buffer(text);
  std::istream in(&buffer);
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
// Reading state

// The nodes of one reading are made in one arena: a tree read from a file is
// a few hundred thousand small nodes, and the heap's per-node bookkeeping and
// scattered placement made reading and dropping a tree several times slower
// than the text scan itself. Each node still has its own shared-pointer
// count, so nodes live and die exactly as heap nodes would; the arena's memory
// goes back to the heap when the last node made in it is gone.
struct xml_stream::reader {
  std::string storage;  // the current line when it does not lie in the stream's buffer
  shared_arena* arena = nullptr;
  // Nested elements of the open elements, in order; an element's share is
  // moved into its children in one piece when it ends, so each children
  // sequence is allocated once at its final size.
  std::vector<pointer> scratch;

  reader() = default;
  reader(const reader&) = delete;
  reader& operator=(const reader&) = delete;
  ~reader() {
    if (arena) arena->finish();
  }

  pointer make_node() {
    if (!arena) arena = shared_arena::create();
    return std::allocate_shared<xml_stream>(arena_allocator<xml_stream>(arena), parsed_node{});
  }
};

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

// Written in two walks: the first adds up the exact length, the second copies
// the pieces into a text of that length, so the text is allocated once.
std::string xml_stream::to_string() const {
  struct frame {
    const xml_stream* node;
    std::size_t next_child;
  };
  std::vector<frame> stack;
  // Visits every node in text order: `open` before its children, `close`
  // after them.
  const auto walk = [this, &stack](auto&& open, auto&& close) {
    stack.clear();
    stack.push_back({this, 0});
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
  };

  std::size_t length = 0;
  walk(
      [&length](const xml_stream& node) {
        if (node.texts_ && !node.texts_->header.empty()) length += node.texts_->header.size() + 1;
        length += node.tag_.size() + 3;
        if (!node.value_.empty()) length += node.value_.size() + 1;
      },
      [&length](const xml_stream& node) {
        length += node.tag_.size() + 4;
        if (node.texts_ && !node.texts_->footer.empty()) length += node.texts_->footer.size() + 1;
      });

  std::string out(length, '\0');
  char* cursor = out.data();
  const auto put = [&cursor](std::string_view text) {
    std::memcpy(cursor, text.data(), text.size());
    cursor += text.size();
  };
  walk(
      [&](const xml_stream& node) {
        if (node.texts_ && !node.texts_->header.empty()) {
          XML_STREAM_REPORT(node.is_root_, "is_root_",
                            "xml_stream::to_string : header should not be present for sub stream");
          put(node.texts_->header);
          *cursor++ = '\n';
        }
        *cursor++ = '<';
        put(node.tag_);
        *cursor++ = '>';
        *cursor++ = '\n';
        if (!node.value_.empty()) {
          put(node.value_);
          *cursor++ = '\n';
        }
      },
      [&](const xml_stream& node) {
        *cursor++ = '<';
        *cursor++ = '/';
        put(node.tag_);
        *cursor++ = '>';
        *cursor++ = '\n';
        if (node.texts_ && !node.texts_->footer.empty()) {
          XML_STREAM_REPORT(node.is_root_, "is_root_",
                            "xml_stream::to_string : footer should not be present for sub stream");
          put(node.texts_->footer);
          *cursor++ = '\n';
        }
      });
  return out;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// The kind of the first tag of a line, with the positions of its "<" (i) and
// of the first ">" of the line (j). A line holds a tag when it has at least 3
// characters and, with k the first character that is neither a space nor
// "<", i < k < j: only spaces may stand ahead of the tag.
inline int classify(std::string_view line, std::size_t& i, std::size_t& k, std::size_t& j) {
  const std::size_t n = line.size();
  if (n < 3) return xml_stream::no_tag;
  std::size_t p = 0;
  while (p < n && line[p] == ' ') ++p;
  if (p == n || line[p] != '<') return xml_stream::no_tag;
  i = p;
  k = i;
  while (k < n && (line[k] == ' ' || line[k] == '<')) ++k;
  if (k == n) return xml_stream::no_tag;
  // Nothing ahead of k is a ">", so the first ">" after k is the line's first.
  j = find_byte(line, '>', k);
  if (j == npos || j <= k) return xml_stream::no_tag;
  if (line[i + 1] == '/') return xml_stream::closing_tag;
  if (line[j - 1] == '/') return xml_stream::self_closing_tag;
  if (line[i + 1] == '?') return xml_stream::declaration_tag;
  return xml_stream::opening_tag;
}

}  // namespace

int xml_stream::line_kind(std::string_view line) {
  std::size_t i = 0;
  std::size_t k = 0;
  std::size_t j = 0;
  return classify(line, i, k, j);
}

namespace {
// A fresh node's tag is empty; appending spares the general replacement.
inline void set_tag(std::string& tag, std::string_view text) {
  if (tag.empty())
    tag.append(text);
  else
    tag.assign(text);
}
}  // namespace

// The test of `classify` is the one a tag needs here too: with k the first
// character that is none of " <>", i < k < j. Where `classify` accepts a line
// its k has none of those characters, so both find the same i, k and j.
int xml_stream::parse_tag(std::string_view& line) {
  std::size_t i = 0;
  std::size_t k = 0;
  std::size_t j = 0;
  const int kind = classify(line, i, k, j);
  if (kind == no_tag) return no_tag;
  parse_classified(line, i, k, j, kind, nullptr);
  return kind;
}

void xml_stream::parse_classified(std::string_view& line, std::size_t /*i*/, std::size_t k, std::size_t j, int kind,
                                  reader* r) {
  std::size_t begin = k;
  std::size_t end = j;
  if (kind == self_closing_tag) end = j - 1;
  if (kind == declaration_tag) begin = std::min(k + 1, end);
  std::string_view text = line.substr(begin, end - begin);
  const std::size_t space = find_byte(text, ' ');
  if (space != npos) {
    set_tag(tag_, text.substr(0, space));
    parse_attributes(line.substr(begin + space, j - (begin + space)), r);
  } else {
    set_tag(tag_, text);
  }
  line.remove_prefix(j + 1);
}

void xml_stream::parse_attributes(std::string_view text) {
  parse_attributes(text, nullptr);
}

void xml_stream::parse_attributes(std::string_view text, reader* r) {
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
      pointer child = r ? r->make_node() : std::make_shared<xml_stream>(parsed_node{});
      child->tag_.assign(name);
      child->value_.assign(value);
      child->is_root_ = false;
      children_.push_back(std::move(child));
    }
    text.remove_prefix(g + 1);
  }
}

void xml_stream::read_tree(std::istream& is, bool embedded) {
  reader r;
  std::string_view line;
  while (true) {
    std::size_t i = 0;
    std::size_t k = 0;
    std::size_t j = 0;
    int kind = no_tag;
    while (true) {
      const bool read = read_line(is, r.storage, line);
      if (read) {
        kind = classify(line, i, k, j);
        if (kind != no_tag) break;
        if (!line.empty()) texts().header += line;
      }
      if (!read || !is.good()) break;
    }
    if (kind == no_tag) break;
    std::string_view pending = line;
    parse_classified(pending, i, k, j, kind, &r);
    if (kind == opening_tag) build(r, pending, is);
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
  // "</" tag ">" lies at i..j; `classify` has found the "</" and the ">".
  if (j - i + 1 != tag_.size() + 3) return false;
  const char* name = pending.data() + i + 2;
  for (std::size_t c = 0; c < tag_.size(); ++c)
    if (name[c] != tag_[c]) return false;
  pending.remove_prefix(j + 1);
  return true;
}

bool xml_stream::extract_value(std::string_view& line) {
  if (!XML_STREAM_REPORT(!line.empty(), "!line.empty()", "xml_stream::extract_value : invalid value extracted"))
    return false;
  const std::size_t before = line.size();
  const std::size_t lt = find_byte(line, '<');
  if (lt == 0) {
    value_ += '<';
    line.remove_prefix(1);
  } else if (lt == npos) {
    // A value is mostly one line: made at its exact size rather than the
    // doubled capacity an append would reserve.
    if (value_.empty())
      value_ = std::string(line);
    else
      value_ += line;
    line = {};
  } else {
    value_ += line.substr(0, lt);
    line.remove_prefix(lt);
  }
  return line.size() < before;
}

void xml_stream::build(reader& r, std::string_view& pending, std::istream& is) {
  struct frame {
    xml_stream* node;
    std::size_t first_child;  // where its nested elements start in `r.scratch`
    bool first_pass;
  };
  std::vector<pointer>& scratch = r.scratch;
  const auto end_element = [&scratch](const frame& f) {
    const std::size_t count = scratch.size() - f.first_child;
    if (count == 0) [[likely]]
      return;
    std::vector<pointer>& children = f.node->children_;
    children.reserve(children.size() + count);  // attributes may be there already
    for (std::size_t c = f.first_child; c < scratch.size(); ++c) children.push_back(std::move(scratch[c]));
    scratch.resize(f.first_child);
  };
  std::vector<frame> stack{{this, scratch.size(), true}};
  // The classification of `pending` (kind, "<" at i, name at k, ">" at j),
  // kept until `pending` changes.
  std::size_t i = 0;
  std::size_t k = 0;
  std::size_t j = 0;
  int kind = classify(pending, i, k, j);
  while (!stack.empty()) {
    frame& top = stack.back();
    xml_stream* node = top.node;
    if (kind == closing_tag && node->consume_closing_tag(pending, i, j)) {
      end_element(top);
      stack.pop_back();
      kind = classify(pending, i, k, j);
      continue;
    }
    if (pending.empty() && (is.eof() || is.fail())) {
      std::string message =
          "xml_stream::build : an error occured during building process, cannot find closing for tag <" + node->tag_ +
          ">.";
      XML_STREAM_REPORT(false, "building_done", message.c_str());
      end_element(top);
      stack.pop_back();
      continue;
    }
    const bool first_pass = std::exchange(top.first_pass, false);
    if (pending.empty()) {
      std::string_view line;
      const bool read = read_line(is, r.storage, line);
      kind = classify(line, i, k, j);
      if (read && !first_pass && kind == no_tag) node->value_ += '\n';
      pending = line;
      continue;
    }
    if (kind == opening_tag || kind == self_closing_tag || kind == declaration_tag) {
      pointer child = r.make_node();
      xml_stream* raw = child.get();
      raw->parse_classified(pending, i, k, j, kind, &r);
      raw->is_root_ = false;
      scratch.push_back(std::move(child));
      if (kind == opening_tag) stack.push_back({raw, scratch.size(), true});  // `top` is not used after this
      kind = classify(pending, i, k, j);
      continue;
    }
    if (!node->extract_value(pending)) {
      std::string message =
          "xml_stream::build : an error occured during building process, cannot extract value for tag <" + node->tag_ +
          "> at line : " + std::string(pending) + ".";
      XML_STREAM_REPORT(false, "false", message.c_str());
      pending = {};
    }
    kind = classify(pending, i, k, j);
  }
}

}  // namespace ulra
