#include "ulra/xml_stream.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <sstream>
#include <streambuf>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Positions in the current line of the first "<" and the first ">" at or
// after some point at or before the start of the text still to be read; the
// line's end when there is none, null when not known yet. As the text still
// to be read only loses characters at its front, a mark at or after its start
// is still the first one there, and a mark behind it is looked for again from
// the start: each character of a line is searched once for each of the two.
struct line_marks {
  const char* lt = nullptr;
  const char* gt = nullptr;
};

// Position of `c` in `text` through its mark (see `line_marks`), or npos.
inline std::size_t find_marked(std::string_view text, char c, const char*& mark) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (!mark || mark < begin) {
    const std::size_t found = find_byte(text, c);
    mark = found == npos ? end : begin + found;
  }
  return mark == end ? npos : static_cast<std::size_t>(mark - begin);
}

// Looks for the line feed that ends the line starting at `p`, and on the way
// for the line's first "<" and ">": one pass over the line. Null when the
// line feed is not in [p, end); the marks are then incomplete.
inline const char* scan_line(const char* p, const char* end, const char*& lt, const char*& gt) {
  lt = nullptr;
  gt = nullptr;
#if defined(__SSE2__)
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i less = _mm_set1_epi8('<');
  const __m128i greater = _mm_set1_epi8('>');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto at_newline = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)));
    auto at_less = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, less)));
    auto at_greater = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, greater)));
    if (at_newline) {
      const unsigned before = (at_newline & (0u - at_newline)) - 1u;  // the bytes ahead of the line feed
      at_less &= before;
      at_greater &= before;
    }
    if (!lt && at_less) lt = p + std::countr_zero(at_less);
    if (!gt && at_greater) gt = p + std::countr_zero(at_greater);
    if (at_newline) return p + std::countr_zero(at_newline);
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    const char c = *p;
    if (c == '\n') return p;
    if (c == '<' && !lt) lt = p;
    if (c == '>' && !gt) gt = p;
  }
  return nullptr;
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

// `ended` is the stream's end-of-input or failure state, kept by the caller
// (the usual case does not change it).
inline bool read_line(std::istream& is, std::string& storage, std::string_view& line, line_marks& marks,
                      bool& ended) {
  line = {};
  // The usual case: the whole line lies in the buffer.
  std::streambuf* buffer = is.rdbuf();
  if (buffer && !ended) {  // fail() covers a bad stream too
    char* next = buffer_access::next(*buffer);
    char* end = buffer_access::end(*buffer);
    if (next < end) {
      const char* lt = nullptr;
      const char* gt = nullptr;
      const char* newline = scan_line(next, end, lt, gt);
      if (newline) {
        const auto length = static_cast<std::size_t>(newline - next);
        line = std::string_view(next, length);
        buffer_access::advance(*buffer, length + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const char* line_end = line.data() + line.size();
        marks.lt = lt ? lt : line_end;
        marks.gt = gt ? gt : line_end;
        return true;
      }
    }
  }
  marks = {};  // found when needed
  const bool read = read_line_slow(is, storage, line);
  ended = is.eof() || is.fail();
  return read;
}

}  // namespace

// ---------------------------------------------------------------------------
// Memory

// The arena and shared count of one tree read from a stream. Every pointer to
// one of its nodes is an alias of the shared pointer to this object.
struct xml_stream::tree : std::enable_shared_from_this<tree> {
  arena memory;
  // The node the header and footer belong to.
  const xml_stream* root = nullptr;
  std::string_view header;
  std::string_view footer;
  // Nodes of the arena that took memory of their own after reading; several
  // threads may extend nodes of one tree (each its own subtree).
  std::mutex extended_mutex;
  std::vector<xml_stream*> extended;

  ~tree() {
    // Nothing else runs on this tree now: the shared count ordered this after
    // every other owner's last use.
    for (xml_stream* node : extended) node->release_extra();
  }
};

struct xml_stream::extra {
  std::string tag;
  std::string value;
  std::vector<pointer> children;
  // For a node built by the stream constructor: the tree its content lies in.
  std::shared_ptr<tree> content;
};

namespace {

// An entry that points into its parent's tree without a count of its own.
inline bool borrowed(const xml_stream::pointer& entry) {
  return entry.use_count() == 0;
}

// The releases waiting for the outermost release running on this thread;
// null when none runs.
thread_local std::vector<xml_stream::pointer>* release_queue = nullptr;

// Drops the owned entries of a children sequence without recursion: a deeply
// nested tree must not exhaust the stack when it goes away. A release that
// starts while another one runs on this thread hands its nodes to that one.
void release_entries(std::vector<xml_stream::pointer>& entries) {
  if (release_queue) {
    for (auto& entry : entries)
      if (!borrowed(entry)) release_queue->push_back(std::move(entry));
    entries.clear();
    return;
  }
  std::vector<xml_stream::pointer> queue;
  for (auto& entry : entries)
    if (!borrowed(entry)) queue.push_back(std::move(entry));
  entries.clear();
  release_queue = &queue;
  while (!queue.empty()) {
    xml_stream::pointer node = std::move(queue.back());
    queue.pop_back();
    node.reset();  // may append to `queue`
  }
  release_queue = nullptr;
}

}  // namespace

void xml_stream::release_extra() {
  if (!own_) return;
  std::vector<pointer> entries = std::move(own_->children);
  // A stream-built node's content tree is released like any other entry.
  if (own_->content) entries.push_back(pointer(std::move(own_->content), nullptr));
  own_.reset();
  release_entries(entries);
}

xml_stream::~xml_stream() {
  // Only nodes made outside an arena are destroyed one by one; a tree's
  // arena gives back the `own_` of its own nodes (see `tree`).
  release_extra();
}

xml_stream::extra& xml_stream::own() {
  if (!own_) {
    own_ = std::make_unique<extra>();
    if (in_tree_) {
      std::lock_guard lock(tree_->extended_mutex);
      tree_->extended.push_back(this);
    }
  }
  return *own_;
}

void xml_stream::set_tag(std::string_view tag) {
  extra& e = own();
  e.tag.assign(tag);
  tag_ = e.tag;
}

xml_stream::pointer xml_stream::share(const pointer& entry) const {
  if (!borrowed(entry)) return entry;
  return pointer(tree_->shared_from_this(), entry.get());
}

// ---------------------------------------------------------------------------
// Construction

xml_stream::xml_stream(tree& t) : tree_(&t), in_tree_(true) {}

xml_stream::xml_stream(std::string tag) {
  XML_STREAM_REPORT(!tag.empty(), "!tag.empty()", "xml_stream::xml_stream : invalid tag");
  extra& e = own();
  e.tag = std::move(tag);
  tag_ = e.tag;
}

xml_stream::pointer xml_stream::create_element(std::string tag, std::string value) {
  auto node = std::make_shared<xml_stream>(std::move(tag));
  extra& e = *node->own_;
  e.value = std::move(value);
  node->value_ = e.value;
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

std::string_view xml_stream::header() const {
  return tree_ && tree_->root == this ? tree_->header : std::string_view();
}
std::string_view xml_stream::footer() const {
  return tree_ && tree_->root == this ? tree_->footer : std::string_view();
}

void xml_stream::add_child(pointer child) {
  if (!child) return;
  child->is_root_ = false;
  extra& e = own();
  if (e.children.data() != children_) {
    // The first child added after reading: the entries read move to the
    // node's own sequence, borrowed ones staying borrowed.
    e.children.reserve(child_count_ + 1u);
    e.children.assign(children_, children_ + child_count_);
  }
  if (tree_ && child->in_tree_ && child->tree_ == tree_) {
    // A node of the same tree: this node already keeps that tree alive.
    xml_stream* raw = child.get();
    child.reset();
    e.children.push_back(pointer(pointer(), raw));
  } else {
    e.children.push_back(std::move(child));
  }
  children_ = e.children.data();
  child_count_ = static_cast<std::uint32_t>(e.children.size());
}

std::vector<xml_stream::pointer> xml_stream::children() const {
  std::vector<pointer> result;
  result.reserve(child_count_);
  std::shared_ptr<tree> owner;
  for (std::uint32_t c = 0; c < child_count_; ++c) {
    const pointer& entry = children_[c];
    if (!borrowed(entry)) {
      result.push_back(entry);
    } else {
      if (!owner) owner = tree_->shared_from_this();
      result.push_back(pointer(owner, entry.get()));
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Reading state

struct xml_stream::reader {
  explicit reader(tree& t) : owner(t) {}
  reader(const reader&) = delete;
  reader& operator=(const reader&) = delete;

  tree& owner;
  std::string storage;  // the current line when it does not lie in the stream's buffer
  line_marks marks;     // of the current line
  // Nested elements (and attributes) of the open elements, in order; an
  // element's share becomes its children array in one piece when it ends.
  std::vector<xml_stream*> scratch;

  xml_stream* make_node() {
    void* memory = owner.memory.allocate(sizeof(xml_stream), alignof(xml_stream));
    auto* node = new (memory) xml_stream(owner);
    node->is_root_ = false;
    return node;
  }

  std::string_view copy(std::string_view text) {
    if (text.empty()) return {};
    char* p = owner.memory.allocate_text(text.size(), text.size());
    std::memcpy(p, text.data(), text.size());
    return {p, text.size()};
  }

  // Appends to a text in the arena, in place when it is the latest one;
  // otherwise it moves to where it has room to double, so a value of many
  // lines is copied a bounded number of times.
  void append(std::string_view& target, std::string_view text) {
    if (text.empty()) return;
    if (target.empty()) {
      target = copy(text);
      return;
    }
    const char* end = target.data() + target.size();
    if (owner.memory.extend(end, text.size())) {
      std::memcpy(const_cast<char*>(end), text.data(), text.size());
      target = {target.data(), target.size() + text.size()};
      return;
    }
    const std::size_t size = target.size() + text.size();
    char* p = owner.memory.allocate_text(size, size * 2);
    std::memcpy(p, target.data(), target.size());
    std::memcpy(p + target.size(), text.data(), text.size());
    target = {p, size};
  }

  // The entries of `scratch` from `first` on join the node's children.
  void adopt(xml_stream* node, std::size_t first) {
    const std::size_t added = scratch.size() - first;
    if (added == 0) return;
    const std::size_t count = node->child_count_ + added;
    auto* array = static_cast<pointer*>(owner.memory.allocate(count * sizeof(pointer), alignof(pointer)));
    std::size_t c = 0;
    // Entries made here hold no count, so they need no destructor: the arena
    // drops them with its blocks.
    for (; c < node->child_count_; ++c) new (array + c) pointer(pointer(), node->children_[c].get());
    for (std::size_t s = first; s < scratch.size(); ++s, ++c) new (array + c) pointer(pointer(), scratch[s]);
    node->children_ = array;
    node->child_count_ = static_cast<std::uint32_t>(count);
    scratch.resize(first);
  }
};

xml_stream::xml_stream(std::istream& is, bool embedded) {
  auto content = std::make_shared<tree>();
  tree_ = content.get();
  own().content = std::move(content);
  reader r(*tree_);
  read_tree(is, embedded, r);
}

xml_stream::pointer xml_stream::create(std::istream& is, bool embedded) {
  auto content = std::make_shared<tree>();
  reader r(*content);
  xml_stream* root = r.make_node();
  root->is_root_ = true;
  root->read_tree(is, embedded, r);
  return pointer(std::move(content), root);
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

// ---------------------------------------------------------------------------
// Typed reads

namespace {
template <class T>
void extract_from(std::string_view text, T& value) {
  view_buffer buffer(text);
  std::istream in(&buffer);
  xml_utils::extract_value(in, value);
}
}  // namespace

void xml_stream::read_typed(std::string_view text, float& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(std::string_view text, double& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(std::string_view text, int& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(std::string_view text, unsigned& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(std::string_view text, long& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(std::string_view text, unsigned long& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(std::string_view text, long long& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(std::string_view text, unsigned long long& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(std::string_view text, bool& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(std::string_view text, char& value) {
  extract_from(text, value);
}
void xml_stream::read_typed(std::string_view text, std::string& value) {
  extract_from(text, value);
}

// ---------------------------------------------------------------------------
// Lookups

const xml_stream* xml_stream::find_node(std::string_view tag) const {
  std::vector<const xml_stream*> stack{this};
  while (!stack.empty()) {
    const xml_stream* node = stack.back();
    stack.pop_back();
    if (node->tag_ == tag) return node;
    for (std::uint32_t c = node->child_count_; c-- > 0;) stack.push_back(node->children_[c].get());
  }
  return nullptr;
}

bool xml_stream::find_value(std::string_view tag, std::string& value) const {
  const xml_stream* node = find_node(tag);
  if (!node) return false;
  value.assign(node->value_);
  return true;
}

xml_stream::pointer xml_stream::get_child(std::string_view tag) const {
  for (std::uint32_t c = 0; c < child_count_; ++c)
    if (children_[c]->tag_ == tag) return share(children_[c]);
  return nullptr;
}

std::vector<xml_stream::pointer> xml_stream::get_children(std::string_view tag) const {
  std::vector<pointer> found;
  for (std::uint32_t c = 0; c < child_count_; ++c)
    if (children_[c]->tag_ == tag) found.push_back(share(children_[c]));
  return found;
}

std::vector<xml_stream::pointer> xml_stream::find_descendants(std::string_view tag) const {
  struct item {
    const xml_stream* parent;
    const pointer* entry;
  };
  std::vector<pointer> found;
  std::vector<item> stack;
  for (std::uint32_t c = child_count_; c-- > 0;) stack.push_back({this, &children_[c]});
  while (!stack.empty()) {
    const item top = stack.back();
    stack.pop_back();
    const xml_stream* node = top.entry->get();
    if (node->tag_ == tag) found.push_back(top.parent->share(*top.entry));
    for (std::uint32_t c = node->child_count_; c-- > 0;) stack.push_back({node, &node->children_[c]});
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
    std::uint32_t next_child;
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
      if (top.next_child < top.node->child_count_) {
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
        const std::string_view header = node.header();
        if (!header.empty()) length += header.size() + 1;
        length += node.tag_.size() + 3;
        if (!node.value_.empty()) length += node.value_.size() + 1;
      },
      [&length](const xml_stream& node) {
        length += node.tag_.size() + 4;
        const std::string_view footer = node.footer();
        if (!footer.empty()) length += footer.size() + 1;
      });

  std::string out(length, '\0');
  char* cursor = out.data();
  const auto put = [&cursor](std::string_view text) {
    if (text.empty()) return;  // an empty view may carry a null pointer, which memcpy must not get
    std::memcpy(cursor, text.data(), text.size());
    cursor += text.size();
  };
  walk(
      [&](const xml_stream& node) {
        const std::string_view header = node.header();
        if (!header.empty()) {
          XML_STREAM_REPORT(node.is_root_, "is_root_",
                            "xml_stream::to_string : header should not be present for sub stream");
          put(header);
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
        const std::string_view footer = node.footer();
        if (!footer.empty()) {
          XML_STREAM_REPORT(node.is_root_, "is_root_",
                            "xml_stream::to_string : footer should not be present for sub stream");
          put(footer);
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
// "<", i < k < j: only spaces may stand ahead of the tag. `find_gt(k)` gives
// the first ">" at or after k.
template <class FindGt>
inline int classify(std::string_view line, std::size_t& i, std::size_t& k, std::size_t& j, FindGt&& find_gt) {
  const std::size_t n = line.size();
  if (n < 3) return xml_stream::no_tag;
  std::size_t p = 0;
  while (p < n && line[p] == ' ') ++p;
  if (p == n || line[p] != '<') return xml_stream::no_tag;
  i = p;
  k = i;
  while (k < n && (line[k] == ' ' || line[k] == '<')) ++k;
  if (k == n) return xml_stream::no_tag;
  j = find_gt(k);
  if (j == npos || j <= k) return xml_stream::no_tag;
  if (line[i + 1] == '/') return xml_stream::closing_tag;
  if (line[j - 1] == '/') return xml_stream::self_closing_tag;
  if (line[i + 1] == '?') return xml_stream::declaration_tag;
  return xml_stream::opening_tag;
}

inline int classify(std::string_view line, std::size_t& i, std::size_t& k, std::size_t& j) {
  return classify(line, i, k, j, [line](std::size_t from) { return find_byte(line, '>', from); });
}

// Nothing ahead of k is a ">" (only spaces and "<"), so the line's first ">"
// from its start is the first one after k.
inline int classify(std::string_view line, std::size_t& i, std::size_t& k, std::size_t& j, line_marks& marks) {
  return classify(line, i, k, j, [line, &marks](std::size_t) { return find_marked(line, '>', marks.gt); });
}

// Where the tag text of a classified line starts and ends (see `parse_tag`).
inline void tag_bounds(std::size_t k, std::size_t j, int kind, std::size_t& begin, std::size_t& end) {
  begin = k;
  end = j;
  if (kind == xml_stream::self_closing_tag) end = j - 1;
  if (kind == xml_stream::declaration_tag) begin = std::min(k + 1, end);
}

// One attribute found by the rules of `parse_attributes`; false when there
// is none left. `text` is cut to what follows it.
inline bool next_attribute(std::string_view& text, std::string_view& name, std::string_view& value) {
  const std::size_t p = text.find_first_not_of(" =\"/>");
  if (p == npos) return false;
  const std::size_t d = text.find("=\"");
  if (d == npos || d <= p) return false;
  const std::size_t g = text.find('"', d + 2);
  if (g == npos) return false;
  name = text.substr(p, d - p);
  value = text.substr(d + 2, g - d - 2);
  text.remove_prefix(g + 1);
  return true;
}

}  // namespace

int xml_stream::line_kind(std::string_view line) {
  std::size_t i = 0;
  std::size_t k = 0;
  std::size_t j = 0;
  return classify(line, i, k, j);
}

// The test of `classify` is the one a tag needs here too: with k the first
// character that is none of " <>", i < k < j. Where `classify` accepts a line
// its k has none of those characters, so both find the same i, k and j.
int xml_stream::parse_tag(std::string_view& line) {
  std::size_t i = 0;
  std::size_t k = 0;
  std::size_t j = 0;
  const int kind = classify(line, i, k, j);
  if (kind == no_tag) return no_tag;
  std::size_t begin = 0;
  std::size_t end = 0;
  tag_bounds(k, j, kind, begin, end);
  const std::string_view text = line.substr(begin, end - begin);
  const std::size_t space = find_byte(text, ' ');
  if (space != npos) {
    set_tag(text.substr(0, space));
    parse_attributes(line.substr(begin + space, j - (begin + space)));
  } else {
    set_tag(text);
  }
  line.remove_prefix(j + 1);
  return kind;
}

void xml_stream::parse_attributes(std::string_view text) {
  std::string_view name;
  std::string_view value;
  while (next_attribute(text, name, value))
    if (!name.empty() && !value.empty()) add_child(create_element(std::string(name), std::string(value)));
}

void xml_stream::parse_classified(std::string_view& line, std::size_t k, std::size_t j, int kind, reader& r) {
  std::size_t begin = 0;
  std::size_t end = 0;
  tag_bounds(k, j, kind, begin, end);
  const std::string_view text = line.substr(begin, end - begin);
  const std::size_t space = find_byte(text, ' ');
  if (space != npos) {
    tag_ = r.copy(text.substr(0, space));
    parse_attributes(line.substr(begin + space, j - (begin + space)), r);
  } else {
    tag_ = r.copy(text);
  }
  line.remove_prefix(j + 1);
}

// Attributes are pushed to the reader's scratch; the caller adopts them with
// the element's nested elements.
void xml_stream::parse_attributes(std::string_view text, reader& r) {
  std::string_view name;
  std::string_view value;
  while (next_attribute(text, name, value)) {
    if (name.empty() || value.empty()) continue;
    xml_stream* child = r.make_node();
    child->tag_ = r.copy(name);
    child->value_ = r.copy(value);
    r.scratch.push_back(child);
  }
}

void xml_stream::read_tree(std::istream& is, bool embedded, reader& r) {
  r.owner.root = this;
  std::string header;
  std::string_view line;
  while (true) {
    std::size_t i = 0;
    std::size_t k = 0;
    std::size_t j = 0;
    int kind = no_tag;
    while (true) {
      bool ended = is.eof() || is.fail();
      const bool read = read_line(is, r.storage, line, r.marks, ended);
      if (read) {
        kind = classify(line, i, k, j, r.marks);
        if (kind != no_tag) break;
        header += line;
      }
      if (!read || !is.good()) break;
    }
    if (kind == no_tag) break;
    std::string_view pending = line;
    parse_classified(pending, k, j, kind, r);
    if (kind == opening_tag) build(r, pending, is);
    // A declaration ahead of the root: its attributes stay as the first
    // children, and the next tag line names the root.
    if (kind == declaration_tag && is.good()) continue;
    break;
  }
  // Attributes of a root that `build` did not read (a declaration, or a
  // self-closing root).
  r.adopt(this, 0);
  r.owner.header = r.copy(header);
  if (!embedded) {
    std::string footer;
    if (is >> footer) r.owner.footer = r.copy(footer);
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

bool xml_stream::extract_value(std::string_view& line, reader& r) {
  if (!XML_STREAM_REPORT(!line.empty(), "!line.empty()", "xml_stream::extract_value : invalid value extracted"))
    return false;
  const std::size_t before = line.size();
  const std::size_t lt = find_marked(line, '<', r.marks.lt);
  if (lt == 0) {
    r.append(value_, "<");
    line.remove_prefix(1);
  } else if (lt == npos) {
    r.append(value_, line);
    line = {};
  } else {
    r.append(value_, line.substr(0, lt));
    line.remove_prefix(lt);
  }
  return line.size() < before;
}

// Flattened: the routines it calls per line are small, and calls to them
// cost as much as their work.
[[gnu::flatten]] void xml_stream::build(reader& r, std::string_view& pending_text, std::istream& is) {
  // Worked on in locals, written back at the end.
  std::string_view pending = pending_text;
  bool ended = is.eof() || is.fail();
  struct frame {
    xml_stream* node;
    std::size_t first_child;  // where its nested elements start in `r.scratch`
    bool first_pass;
  };
  // Only the root is built from here: its attributes (and those of a
  // declaration ahead of it) are the first entries of `r.scratch`.
  std::vector<frame> stack{{this, 0, true}};
  // The classification of `pending` (kind, "<" at i, name at k, ">" at j),
  // kept until `pending` changes.
  std::size_t i = 0;
  std::size_t k = 0;
  std::size_t j = 0;
  int kind = classify(pending, i, k, j, r.marks);
  while (!stack.empty()) {
    frame& top = stack.back();
    xml_stream* node = top.node;
    if (kind == closing_tag && node->consume_closing_tag(pending, i, j)) {
      r.adopt(node, top.first_child);
      stack.pop_back();
      kind = classify(pending, i, k, j, r.marks);
      continue;
    }
    if (pending.empty() && ended) {
      std::string message = "xml_stream::build : an error occured during building process, cannot find closing for tag <";
      message += node->tag_;
      message += ">.";
      XML_STREAM_REPORT(false, "building_done", message.c_str());
      r.adopt(node, top.first_child);
      stack.pop_back();
      continue;
    }
    const bool first_pass = std::exchange(top.first_pass, false);
    if (pending.empty()) {
      std::string_view line;
      const bool read = read_line(is, r.storage, line, r.marks, ended);
      kind = classify(line, i, k, j, r.marks);
      if (read && !first_pass && kind == no_tag) r.append(node->value_, "\n");
      pending = line;
      continue;
    }
    if (kind == opening_tag || kind == self_closing_tag || kind == declaration_tag) {
      xml_stream* child = r.make_node();
      r.scratch.push_back(child);
      const std::size_t first = r.scratch.size();
      child->parse_classified(pending, k, j, kind, r);
      if (kind == opening_tag)
        stack.push_back({child, first, true});  // `top` is not used after this
      else
        r.adopt(child, first);
      kind = classify(pending, i, k, j, r.marks);
      continue;
    }
    if (!node->extract_value(pending, r)) {
      std::string message = "xml_stream::build : an error occured during building process, cannot extract value for tag <";
      message += node->tag_;
      message += "> at line : ";
      message += pending;
      message += ".";
      XML_STREAM_REPORT(false, "false", message.c_str());
      pending.remove_prefix(pending.size());
    }
    kind = classify(pending, i, k, j, r.marks);
  }
  pending_text = pending;
}

}  // namespace ulra
