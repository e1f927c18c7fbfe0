// In-place editing of a label: caret and selection, keys, typed characters
// under each text mode's filter, the clipboard, the pointer, and the commit
// with its arithmetic (muParser) and timecode reading.

#include <muParser.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "ulra/assert.h"
#include "ulra/clipboard.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/log_stream.h"

namespace ulra::tolvi {

namespace {

// Windows virtual-key codes of the editing keys.
enum vk : std::int32_t {
  vk_back = 8,
  vk_tab = 9,
  vk_return = 13,
  vk_escape = 27,
  vk_space = 32,
  vk_end = 35,
  vk_home = 36,
  vk_left = 37,
  vk_up = 38,
  vk_right = 39,
  vk_down = 40,
  vk_delete = 46,
};

// Texts longer than this are refused in the pattern mode: the standard
// library's matcher recurses per character.
constexpr std::size_t max_pattern_text = 4096;

enum class evaluation { failed, value, not_finite };

// exprtk's spelling of the forms muParser writes differently: square and
// curly brackets are round ones, "=" alone compares, "<>" is "!=", the
// single "&" and "|" are the logical operators, ";" separates statements
// (the last one gives the value), and a number or a closing bracket directly
// before an opening bracket multiplies ("2(3)").
std::string to_muparser(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  // True when `out` ends with a number (not the digits of a name such as
  // "log2") or a closing bracket.
  auto ends_with_operand = [&out] {
    if (out.empty()) return false;
    if (out.back() == ')') return true;
    std::size_t i = out.size();
    while (i > 0 && ((out[i - 1] >= '0' && out[i - 1] <= '9') || out[i - 1] == '.')) --i;
    if (i == out.size()) return false;
    return i == 0 || !(std::isalpha(static_cast<unsigned char>(out[i - 1])) || out[i - 1] == '_');
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const char prev = i > 0 ? text[i - 1] : '\0';
    if (c == '[' || c == '{') c = '(';
    else if (c == ']' || c == '}') c = ')';
    if (c == '(' && ends_with_operand()) out += '*';
    if (c >= '0' && c <= '9' && !out.empty() && out.back() == ')') out += '*';
    if (c == '<' && next == '>') {
      out += "!=";
      ++i;
    } else if (c == '=' && next != '=' && prev != '=' && prev != '<' && prev != '>' && prev != '!') {
      out += "==";
    } else if ((c == '&' || c == '|') && next != c && prev != c) {
      out += c;
      out += c;
    } else if (c == ';') {
      out += ',';
    } else {
      out += c;
    }
  }
  return out;
}

double modulo(double a, double b) { return std::fmod(a, b); }
double logical_and(double a, double b) { return a != 0 && b != 0 ? 1 : 0; }
double logical_or(double a, double b) { return a != 0 || b != 0 ? 1 : 0; }
double logical_xor(double a, double b) { return (a != 0) != (b != 0) ? 1 : 0; }
double logical_nand(double a, double b) { return a != 0 && b != 0 ? 0 : 1; }
double logical_nor(double a, double b) { return a != 0 || b != 0 ? 0 : 1; }
double logical_not(double a) { return a == 0 ? 1 : 0; }
double floor_of(double a) { return std::floor(a); }
double ceil_of(double a) { return std::ceil(a); }
double round_of(double a) { return std::round(a); }
double trunc_of(double a) { return std::trunc(a); }
double frac_of(double a) { return a - std::trunc(a); }
double sgn_of(double a) { return a > 0 ? 1 : a < 0 ? -1 : 0; }
double pow_of(double a, double b) { return std::pow(a, b); }
double hypot_of(double a, double b) { return std::hypot(a, b); }
double root_of(double a, double n) { return std::pow(a, 1.0 / n); }
double logn_of(double a, double n) { return std::log(a) / std::log(n); }
double roundn_of(double a, double n) {
  const double f = std::pow(10.0, std::trunc(n));
  return std::round(a * f) / f;
}
double clamp_of(double lo, double x, double hi) { return x < lo ? lo : x > hi ? hi : x; }
double erf_of(double a) { return std::erf(a); }
double erfc_of(double a) { return std::erfc(a); }
double log1p_of(double a) { return std::log1p(a); }
double expm1_of(double a) { return std::expm1(a); }
double cot_of(double a) { return 1.0 / std::tan(a); }
double sec_of(double a) { return 1.0 / std::cos(a); }
double csc_of(double a) { return 1.0 / std::sin(a); }
double deg2rad_of(double a) { return a * 3.14159265358979323846 / 180.0; }
double rad2deg_of(double a) { return a * 180.0 / 3.14159265358979323846; }

evaluation evaluate(const std::string& text, double& result) {
  if (text.find_first_not_of(" \t\r\n\v\f") == std::string::npos) return evaluation::failed;
  try {
    mu::Parser parser;
    // No named constants (exprtk without a symbol table has none); its
    // literals true and false, its word operators and the built-in
    // functions muParser lacks are added.
    parser.ClearConst();
    parser.DefineConst("true", 1.0);
    parser.DefineConst("false", 0.0);
    parser.DefineOprt("%", modulo, mu::prMUL_DIV, mu::oaLEFT, true);
    parser.DefineOprt("and", logical_and, mu::prLAND, mu::oaLEFT, true);
    parser.DefineOprt("nand", logical_nand, mu::prLAND, mu::oaLEFT, true);
    parser.DefineOprt("or", logical_or, mu::prLOR, mu::oaLEFT, true);
    parser.DefineOprt("nor", logical_nor, mu::prLOR, mu::oaLEFT, true);
    parser.DefineOprt("xor", logical_xor, mu::prLOR, mu::oaLEFT, true);
    parser.DefineFun("not", logical_not);
    parser.DefineFun("floor", floor_of);
    parser.DefineFun("ceil", ceil_of);
    parser.DefineFun("round", round_of);
    parser.DefineFun("trunc", trunc_of);
    parser.DefineFun("frac", frac_of);
    parser.DefineFun("sgn", sgn_of);
    parser.DefineFun("pow", pow_of);
    parser.DefineFun("hypot", hypot_of);
    parser.DefineFun("root", root_of);
    parser.DefineFun("logn", logn_of);
    parser.DefineFun("roundn", roundn_of);
    parser.DefineFun("mod", modulo);
    parser.DefineFun("clamp", clamp_of);
    parser.DefineFun("erf", erf_of);
    parser.DefineFun("erfc", erfc_of);
    parser.DefineFun("log1p", log1p_of);
    parser.DefineFun("expm1", expm1_of);
    parser.DefineFun("cot", cot_of);
    parser.DefineFun("sec", sec_of);
    parser.DefineFun("csc", csc_of);
    parser.DefineFun("deg2rad", deg2rad_of);
    parser.DefineFun("rad2deg", rad2deg_of);
    parser.SetExpr(to_muparser(text));
    const double v = parser.Eval();
    if (!std::isfinite(v)) return evaluation::not_finite;
    result = v;
    return evaluation::value;
  } catch (...) {
    return evaluation::failed;
  }
}

bool is_decimal(const std::string& t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  int separators = 0;
  for (; i < t.size(); ++i) {
    if (t[i] == '.' || t[i] == ',') {
      if (++separators > 1) return false;
    } else if (t[i] < '0' || t[i] > '9') {
      return false;
    }
  }
  return true;
}

bool is_expression_character(char c) {
  if (c >= '0' && c <= '9') return true;
  static const std::string allowed = std::string(" \t\n\r\v\f\b") + "!%&()*+,-/:;<=>?[]^{}$'._~|";
  return allowed.find(c) != std::string::npos;
}

// The character a key gives in the US layout, or 0.
char key_character(std::int32_t key, bool shift) {
  if (key >= 65 && key <= 90) return static_cast<char>(shift ? key : key + 32);
  if (key >= 48 && key <= 57) return shift ? ")!@#$%^&*("[key - 48] : static_cast<char>(key);
  if (key >= 96 && key <= 105) return shift ? 0 : static_cast<char>('0' + key - 96);
  switch (key) {
    case 106: return shift ? 0 : '*';
    case 107: return shift ? 0 : '+';
    case 109: return shift ? 0 : '-';
    case 110: return shift ? 0 : '.';
    case 111: return shift ? 0 : '/';
    case 186: return shift ? ':' : ';';
    case 187: return shift ? '+' : '=';
    case 188: return shift ? '<' : ',';
    case 189: return shift ? '_' : '-';
    case 190: return shift ? '>' : '.';
    case 191: return shift ? '?' : '/';
    case 192: return shift ? '~' : '`';
    case 219: return shift ? '{' : '[';
    case 220: return shift ? '|' : '\\';
    case 221: return shift ? '}' : ']';
    case 222: return shift ? '"' : '\'';
    case 32: return ' ';
    default: return 0;
  }
}

key_modifiers_state modifiers() {
  tolvi_interface* root = tolvi_interface::instance();
  return root->modifier_keys ? root->modifier_keys() : key_modifiers_state{};
}

}  // namespace

bool evaluate_expression(const std::string& text, double& result) {
  return evaluate(text, result) == evaluation::value;
}

bool parse_timecode(const std::string& text, const timing::time& base, timing::time& result) {
  std::string t = text;
  t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\t'; }), t.end());
  if (t.empty()) return false;
  int sign = 0;
  if (t[0] == '+' || t[0] == '-') {
    sign = t[0] == '+' ? 1 : -1;
    t.erase(0, 1);
  }
  if (t.empty()) return false;
  std::vector<std::int64_t> fields;
  std::size_t from = 0;
  while (true) {
    const std::size_t sep = t.find_first_of(":.", from);
    const std::string part = t.substr(from, sep == std::string::npos ? std::string::npos : sep - from);
    std::int64_t v = 0;
    if (!part.empty()) {
      if (part.size() > 9) return false;
      const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
      if (ec != std::errc() || end != part.data() + part.size()) return false;
    }
    fields.push_back(v);
    if (fields.size() > 4) return false;
    if (sep == std::string::npos) break;
    from = sep + 1;
  }
  std::int64_t hmsf[4] = {0, 0, 0, 0};
  const std::size_t skip = 4 - fields.size();
  for (std::size_t i = 0; i < fields.size(); ++i) hmsf[skip + i] = fields[i];
  timing::time typed;
  typed.set_frame_rate(base.frame_rate());
  typed.set_hmsf(hmsf[0], hmsf[1], hmsf[2], hmsf[3]);
  if (sign > 0) result = base.plus(typed);
  else if (sign < 0) result = base.minus(typed);
  else result = typed;
  return true;
}

bool label::set_validation_pattern(const std::string& pattern) {
  std::optional<std::regex> compiled;
  if (!pattern.empty()) {
    try {
      compiled.emplace(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      log_error << "label: the validation pattern \"" << pattern << "\" is refused: " << e.what();
      return false;
    }
  }
  validation_pattern_ = pattern;
  validation_regex_ = std::move(compiled);
  text_mode_ = text_mode::pattern;
  if (!editing_) set_text_lines(label_);
  return true;
}

void label::set_selection(std::int32_t anchor, std::int32_t caret) {
  const auto len = static_cast<std::int32_t>(label_.size());
  selection_anchor_ = std::clamp(anchor, 0, len);
  caret_ = std::clamp(caret, 0, len);
}

// --- positions ------------------------------------------------------------------

std::vector<label::line_span> label::spans() const {
  std::vector<line_span> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t lf = label_.find('\n', from);
    const std::size_t end = lf == std::string::npos ? label_.size() : lf;
    auto start = static_cast<std::int32_t>(from);
    for (const label_text_line& l : layout_paragraph(label_.substr(from, end - from))) {
      const auto n = static_cast<std::int32_t>(l.label_string_.size());
      out.push_back({start, n});
      start += n;
    }
    if (lf == std::string::npos) break;
    from = lf + 1;
  }
  return out;
}

std::pair<std::int32_t, std::int32_t> label::marker_to_line_position(std::int32_t position) const {
  ULRA_ASSERT(position >= 0 && static_cast<std::size_t>(position) <= label_.length());
  if (!multi_line()) return {0, position};
  const std::vector<line_span> s = spans();
  std::int32_t line = 0;
  std::int32_t column = position;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (position <= s[i].start + s[i].length) {
      line = static_cast<std::int32_t>(i);
      column = position - s[i].start;
      break;
    }
  }
  ULRA_ASSERT(static_cast<std::size_t>(line) < s.size());
  ULRA_ASSERT(column >= 0 && column <= s[static_cast<std::size_t>(line)].length);
  return {line, column};
}

std::int32_t label::line_position_to_marker(std::int32_t line, std::int32_t column) const {
  if (!multi_line()) return std::clamp(column, 0, static_cast<std::int32_t>(label_.size()));
  const std::vector<line_span> s = spans();
  if (!ULRA_ASSERT(line >= 0 && static_cast<std::size_t>(line) < s.size())) return 0;
  const line_span& l = s[static_cast<std::size_t>(line)];
  return l.start + std::clamp(column, 0, l.length);
}

std::int32_t label::column_at(std::int32_t line, std::int32_t x) const {
  if (line < 0 || static_cast<std::size_t>(line) >= label_text_lines_.size()) return 0;
  const label_text_line& l = label_text_lines_[static_cast<std::size_t>(line)];
  const std::int32_t start = label_alignment_.x == 1 ? 4 : std::max(4, (get_size().x - l.label_width_) / 2);
  const font_metrics* m = font_manager::instance()->get_font(font_);
  if (!m) return 0;
  double sum = 0;
  std::int32_t column = 0;
  for (const char c : l.label_string_) {
    const double advance = static_cast<double>(m->advances[static_cast<unsigned char>(c)]) * font_.scale;
    if (x - start < sum + advance / 2) break;
    sum += advance;
    ++column;
  }
  return column;
}

// --- editing state ------------------------------------------------------------------

void label::set_editing(bool on) {
  if (on == editing_) return;
  if (!on) {
    commit();
    return;
  }
  editing_ = true;
  key_consumed_ = true;
  previous_label_ = label_;
  blink_counter_ = 0;
  selection_anchor_ = 0;
  caret_ = static_cast<std::int32_t>(label_.size());
  if (text_mode_ == text_mode::decimal_pair) {
    const std::size_t blank = label_.find(' ');
    if (blank != std::string::npos) caret_ = static_cast<std::int32_t>(blank);
  }
  mouse_selecting_ = false;
  refresh_pending_ = true;
}

void label::commit() {
  editing_ = false;
  mouse_selecting_ = false;
  if (text_mode_ == text_mode::timecode) {
    timing::time base;
    if (!parse_timecode(previous_label_, timing::time(), base)) base = timing::time();
    timing::time typed;
    if (parse_timecode(label_, base, typed)) label_ = typed.to_timecode_string();
  } else if (text_mode_ == text_mode::expression) {
    double v = 0;
    switch (evaluate(label_, v)) {
      case evaluation::value: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.4f", v);
        label_ = buffer;
        break;
      }
      case evaluation::not_finite:
        // An infinite or undefined value would reach the owner's value:
        // the typed text is refused and the value before the edit kept.
        log_warning << "label: \"" << label_ << "\" is not a finite number; the previous value is kept.";
        label_ = previous_label_;
        break;
      case evaluation::failed:
        break;
    }
  }
  set_text_lines(label_);
  cursor_ = arrow_cursor;
  refresh_pending_ = true;
  send_text_event();
}

bool label::accepts(const std::string& text) const {
  switch (text_mode_) {
    case text_mode::plain:
    case text_mode::search:
    case text_mode::multi_line:
    case text_mode::wrapped:
      return true;
    case text_mode::expression:
      return true;  // the first inserted character was checked
    case text_mode::decimal:
      return is_decimal(text);
    case text_mode::decimal_pair: {
      if (count_char(text, ' ') > 1) return false;
      const std::size_t blank = text.find(' ');
      if (blank == std::string::npos) return is_decimal(text);
      return is_decimal(text.substr(0, blank)) && is_decimal(text.substr(blank + 1));
    }
    case text_mode::timecode: {
      if (text.empty()) return true;
      const char first = text[0];
      if (!((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.' || first == ':'))
        return false;
      int separators = first == '.' || first == ':' ? 1 : 0;
      for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ':' || text[i] == '.') ++separators;
        else if (text[i] < '0' || text[i] > '9') return false;
      }
      return separators <= 3;
    }
    case text_mode::pattern:
      if (!validation_regex_) return true;
      if (text.size() > max_pattern_text) return false;
      try {
        return std::regex_match(text, *validation_regex_);
      } catch (const std::regex_error&) {
        return false;  // the matcher's own limits (complexity, stack)
      }
    default:
      return false;
  }
}

bool label::insert_text(const std::string& inserted) {
  if (inserted.empty()) return false;
  std::string s = inserted;
  switch (text_mode_) {
    case text_mode::plain:
    case text_mode::search:
    case text_mode::pattern:
      std::replace(s.begin(), s.end(), '\n', ' ');
      break;
    case text_mode::decimal:
    case text_mode::decimal_pair:
    case text_mode::expression:
      std::replace(s.begin(), s.end(), ',', '.');
      break;
    case text_mode::timecode:
      std::replace(s.begin(), s.end(), '.', ':');
      break;
    default:
      break;
  }
  if (text_mode_ == text_mode::expression && !is_expression_character(s[0])) return false;
  const auto lo = static_cast<std::size_t>(std::min(selection_anchor_, caret_));
  const auto hi = static_cast<std::size_t>(std::max(selection_anchor_, caret_));
  if (label_.size() - (hi - lo) + s.size() > max_text_bytes) return false;
  const std::string next = label_.substr(0, lo) + s + label_.substr(hi);
  if (!accepts(next)) return false;
  set_text_lines(next);
  selection_anchor_ = caret_ = static_cast<std::int32_t>(lo + s.size());
  blink_counter_ = 0;
  if (text_mode_ == text_mode::search) send_text_event();
  return true;
}

void label::delete_range(std::int32_t from, std::int32_t to) {
  if (to <= from) return;
  std::string next = label_;
  next.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  selection_anchor_ = caret_ = from;
  set_text_lines(next);
  if (text_mode_ == text_mode::search) send_text_event();
}

// --- keys -----------------------------------------------------------------------------

bool label::on_key(std::int32_t key, std::int32_t state) {
  const bool used = item::on_key(key, state);
  if (!editable_ || !editing_) return used;
  if (mouse_selecting_ || used) return true;
  key_consumed_ = false;
  const std::int32_t blink = blink_counter_;
  blink_counter_ = 0;
  if (state == 3) return true;
  const key_modifiers_state mods = modifiers();
  if (key_pressed(key, mods)) {
    refresh_pending_ = true;
    return true;
  }
  blink_counter_ = blink;
  return key_character(key, mods.shift) != 0;
}

bool label::key_pressed(std::int32_t key, const key_modifiers_state& mods) {
  const bool ctrl_alone = mods.ctrl && !mods.alt && !mods.shift;
  const auto len = static_cast<std::int32_t>(label_.size());
  if (key == vk_return) {
    if (mods.ctrl && multi_line()) return insert_text("\n") || true;
    set_editing(false);
    return true;
  }
  if (key == vk_escape) {
    label_ = previous_label_;
    displayed_label_ = label_;
    previous_label_.clear();
    set_editing(false);
    return true;
  }
  if (ctrl_alone && key == 'A') {
    selection_anchor_ = 0;
    caret_ = len;
    return true;
  }
  if (ctrl_alone && key == 'C') {
    if (selection_anchor_ != caret_) {
      const auto lo = static_cast<std::size_t>(std::min(selection_anchor_, caret_));
      const auto hi = static_cast<std::size_t>(std::max(selection_anchor_, caret_));
      clipboard::instance()->set_content(clipboard_data::make_text(label_.substr(lo, hi - lo)));
    }
    return true;
  }
  if (ctrl_alone && key == 'V') {
    const clipboard_data& content = clipboard::instance()->get_content();
    if (content.get_type() == clipboard_data::text_type) {
      const std::string text = content.get_text();
      if (!text.empty()) insert_text(text);
    }
    return true;
  }

  const bool selection = selection_anchor_ != caret_;
  const std::size_t first_blank = label_.find(' ');
  const char word_separator = text_mode_ == text_mode::timecode ? ':' : ' ';

  // Tab and Space from a position (the caret, or the anchor of a selection).
  auto tab = [&](std::int32_t pos) {
    if (text_mode_ == text_mode::decimal_pair) {
      if (first_blank == std::string::npos) {
        selection_anchor_ = 0;
        caret_ = len;
      } else if (pos <= static_cast<std::int32_t>(first_blank)) {
        selection_anchor_ = static_cast<std::int32_t>(first_blank) + 1;
        caret_ = len;
      } else {
        selection_anchor_ = 0;
        caret_ = static_cast<std::int32_t>(first_blank);
      }
      return true;
    }
    if (text_mode_ == text_mode::timecode) {
      std::vector<std::pair<std::int32_t, std::int32_t>> fields;
      std::int32_t from = 0;
      for (std::int32_t i = 0; i <= len; ++i)
        if (i == len || label_[static_cast<std::size_t>(i)] == ':') {
          fields.push_back({from, i});
          from = i + 1;
        }
      std::size_t current = 0;
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (pos >= fields[i].first && pos <= fields[i].second) {
          current = i;
          break;
        }
      const std::size_t n = fields.size();
      const std::size_t next = mods.shift ? (current + n - 1) % n : (current + 1) % n;
      selection_anchor_ = fields[next].first;
      caret_ = fields[next].second;
      return true;
    }
    return false;
  };
  auto space = [&](std::int32_t pos) {
    if (text_mode_ == text_mode::decimal_pair && first_blank != std::string::npos &&
        pos <= static_cast<std::int32_t>(first_blank)) {
      selection_anchor_ = static_cast<std::int32_t>(first_blank) + 1;
      caret_ = len;
      return true;
    }
    return false;
  };
  auto word_left = [&](std::int32_t pos) {
    if (!mods.ctrl) return std::max(0, pos - 1);
    if (pos == 0) return 0;
    const std::size_t i = label_.rfind(word_separator, static_cast<std::size_t>(pos - 1));
    std::int32_t target = i == std::string::npos ? 0 : static_cast<std::int32_t>(i) + 1;
    if (target == pos) target = std::max(0, pos - 1);
    return target;
  };
  auto word_right = [&](std::int32_t pos) {
    if (!mods.ctrl) return std::min(len, pos + 1);
    const std::size_t i = label_.find(word_separator, static_cast<std::size_t>(pos));
    if (i == std::string::npos) {
      const auto [line, column] = marker_to_line_position(pos);
      (void)column;
      return line_position_to_marker(line, len);
    }
    return static_cast<std::int32_t>(i) == pos ? pos + 1 : static_cast<std::int32_t>(i);
  };

  if (!selection) {
    const std::int32_t pos = caret_;
    switch (key) {
      case vk_delete:
        if (pos >= len) return true;
        if (text_mode_ == text_mode::decimal_pair && static_cast<std::size_t>(pos) == first_blank) return true;
        delete_range(pos, pos + 1);
        return true;
      case vk_back:
        if (pos == 0) return true;
        if (text_mode_ == text_mode::decimal_pair) {
          if (static_cast<std::size_t>(pos - 1) == first_blank) return true;
          delete_range(pos - 1, pos);
          return true;
        }
        if (!mods.ctrl) {
          delete_range(pos - 1, pos);
          return true;
        }
        {
          // From the last separator before the caret (itself included) to
          // the caret; the text after the caret stays.
          const std::size_t sep = label_.find_last_of("\\/:,.; \t", static_cast<std::size_t>(pos - 1));
          delete_range(sep == std::string::npos ? 0 : static_cast<std::int32_t>(sep), pos);
        }
        return true;
      case vk_tab:
        return tab(pos);
      case vk_space:
        return space(pos);
      case vk_home:
      case vk_up:
        if (pos == 0) return false;
        caret_ = 0;
        if (!mods.shift) selection_anchor_ = 0;
        return true;
      case vk_end:
      case vk_down:
        if (pos >= len) return false;
        caret_ = len;
        if (!mods.shift) selection_anchor_ = len;
        return true;
      case vk_left:
        caret_ = word_left(pos);
        if (!mods.shift) selection_anchor_ = caret_;
        return true;
      case vk_right:
        caret_ = word_right(pos);
        if (!mods.shift) selection_anchor_ = caret_;
        return true;
      default:
        return false;
    }
  }

  const std::int32_t lo = std::min(selection_anchor_, caret_);
  const std::int32_t hi = std::max(selection_anchor_, caret_);
  const auto a = marker_to_line_position(selection_anchor_);
  const auto c = marker_to_line_position(caret_);
  switch (key) {
    case vk_delete:
    case vk_back:
      delete_range(lo, hi);
      return true;
    case vk_tab:
      return tab(selection_anchor_);
    case vk_space:
      return space(selection_anchor_);
    case vk_home:
      if (mods.shift) (selection_anchor_ < caret_ ? selection_anchor_ : caret_) = 0;
      else selection_anchor_ = caret_ = 0;
      return true;
    case vk_end:
      if (mods.shift) (selection_anchor_ > caret_ ? selection_anchor_ : caret_) = len;
      else selection_anchor_ = caret_ = len;
      return true;
    case vk_left:
    case vk_right:
      if (mods.shift) {
        caret_ = key == vk_left ? word_left(caret_) : word_right(caret_);
      } else if (key == vk_left) {
        selection_anchor_ = caret_ = (a.second <= c.second && a.first <= c.first) ? selection_anchor_ : caret_;
      } else {
        selection_anchor_ = caret_ = a.second <= c.second ? caret_ : selection_anchor_;
      }
      return true;
    case vk_up:
    case vk_down:
      if (mods.shift) {
        const std::int32_t lines = static_cast<std::int32_t>(multi_line() ? spans().size() : 1);
        const std::int32_t line = std::clamp(c.first + (key == vk_up ? -1 : 1), 0, lines - 1);
        caret_ = line_position_to_marker(line, c.second);
      } else if (key == vk_up) {
        selection_anchor_ = caret_ = (a.second <= c.second && a.first <= c.first) ? selection_anchor_ : caret_;
      } else {
        selection_anchor_ = caret_ = a.second <= c.second ? caret_ : selection_anchor_;
      }
      return true;
    default:
      return false;
  }
}

bool label::on_char(std::int32_t character) {
  if (!editable_ || !editing_ || key_consumed_) return false;
  if (mouse_selecting_) return true;
  const auto byte = static_cast<unsigned char>(character & 0xff);
  const key_modifiers_state mods = modifiers();
  if (mods.ctrl != mods.alt || byte <= 31) return true;
  insert_text(std::string(1, static_cast<char>(byte)));
  return true;
}

// --- pointer ------------------------------------------------------------------------------

bool label::on_mouse(mouse_event& e) {
  const std::int32_t lh = line_height();
  if (lh <= 0) return false;
  const ivec2 p = e.local_position;
  const auto n = static_cast<std::int32_t>(std::max<std::size_t>(1, label_text_lines_.size()));
  const std::int32_t line = std::clamp(p.y / lh, 0, n - 1);
  auto position_under_pointer = [&] { return line_position_to_marker(line, column_at(line, p.x)); };
  // The search box's own press; true when the press was used up.
  auto search_press = [&](bool& used) {
    used = false;
    if (skin_type_ != search_skin) return false;
    const std::int32_t region = search_hit(p);
    if (region == 1) {
      previous_label_ = label_;
      editing_ = false;
      mouse_selecting_ = false;
      set_text_lines("");
      send_text_event();
      used = true;
      return true;
    }
    if (region == 2) return true;
    return false;
  };

  if (skin_type_ == search_skin && e.is(pointer_code::hover)) {
    // The region under the pointer drives the search box's greys and cursor.
    search_box_region_ = search_hit(p);
    cursor_ = search_box_region_ == 3 ? text_cursor : arrow_cursor;
    return false;
  }
  if (!editing_) {
    if (!e.is(pointer_code::press) || !editable_ || !e.is_left()) return false;
    bool used = false;
    if (search_press(used)) return used;
    cursor_ = text_cursor;
    set_editing(true);
    return true;
  }
  if (e.is(pointer_code::double_click)) {
    const char sep = text_mode_ == text_mode::timecode ? ':' : ' ';
    const std::int32_t pos = position_under_pointer();
    const auto [l, column] = marker_to_line_position(pos);
    const std::int32_t line_start = line_position_to_marker(l, 0);
    const std::int32_t line_end = line_position_to_marker(l, std::numeric_limits<std::int32_t>::max());
    std::int32_t at = pos;
    if (at < line_end && label_[static_cast<std::size_t>(at)] == sep) {
      // On a separator: the word before it.
      while (at > line_start && label_[static_cast<std::size_t>(at - 1)] == sep) --at;
      caret_ = at;
      while (at > line_start && label_[static_cast<std::size_t>(at - 1)] != sep) --at;
      selection_anchor_ = at;
    } else {
      std::int32_t from = at, to = at;
      while (from > line_start && label_[static_cast<std::size_t>(from - 1)] != sep) --from;
      while (to < line_end && label_[static_cast<std::size_t>(to)] != sep) ++to;
      selection_anchor_ = from;
      caret_ = to;
    }
    (void)column;
    return true;
  }
  if (e.is(pointer_code::press)) {
    if (!e.is_left()) return false;
    bool used = false;
    if (search_press(used) && used) return true;
    selection_anchor_ = caret_ = position_under_pointer();
    blink_counter_ = 0;
    mouse_selecting_ = true;
    return true;
  }
  if ((e.is(pointer_code::drag) || e.is(pointer_code::release)) && mouse_selecting_) {
    std::int32_t pos = position_under_pointer();
    const std::size_t blank = label_.find(' ');
    if (text_mode_ == text_mode::decimal_pair && blank != std::string::npos) {
      const auto b = static_cast<std::int32_t>(blank);
      pos = selection_anchor_ > b ? std::max(pos, b + 1) : std::min(pos, b);
    }
    caret_ = pos;
    if (e.is(pointer_code::release)) mouse_selecting_ = false;
    return true;
  }
  return false;
}

}  // namespace ulra::tolvi
