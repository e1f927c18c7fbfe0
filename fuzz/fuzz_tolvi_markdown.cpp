// The document widget's Markdown layout on arbitrary text: parsed by md4c and
// turned into labels, link buttons, picture placeholders and table-of-contents
// lists, then resized (every paragraph re-wrapped), filtered by the first
// heading and saved. Hostile documents (deep nesting, huge list numbers,
// links and pictures that leave the folder) may be reported but never crash
// or hang. The picture folder does not exist, so no file is read; links are
// never opened.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "fuzz_tolvi_support.h"
#include "ulra/gl/ui/tolvi/document_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace {

using namespace ulra::tolvi;

// The synthetic font also stands in for the style table's sizes and its
// bold face, so no font file is looked up.
void set_up() {
  ulra::fuzz::use_synthetic_default_font();
  const ulra::font_metrics m = ulra::fuzz::synthetic_font_metrics();
  ulra::font_manager::instance()->add_font({"fuzz font", 14, 1.0f, false}, m);
  for (std::uint32_t size : {24u, 20u, 14u, 12u, 11u, 10u})
    ulra::font_manager::instance()->add_font({document_widget::bold_font_name, size, 1.0f, false}, m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (set_up(), true);
  (void)ready;
  document_widget doc("", invalid_id, true, false, true);
  doc.set_url_opener([](const std::string&) {});
  doc.set_size(700, 300);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  doc.load_markdown_text(text, "/nonexistent-fuzz-docs");
  doc.set_size(420, 200);
  for (item* it : doc.get_content_panel()->get_items()) {
    if (!it->get_str_id().empty() && it->get_type() == static_cast<std::int32_t>(item_type::label)) {
      doc.filter(it->get_label());
      break;
    }
  }
  doc.clear_filter();
  std::ostringstream out;
  doc.write_xml(out);
  tolvi_interface::destroy();
  return 0;
}
