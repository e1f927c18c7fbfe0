#pragma once
// The process-wide copy-and-paste store.
//
// An item carries a type text, which the pasting editor checks, and a shared
// tag-stream tree with the copied data ("timeline containers",
// "graph_modules", "calibration preset", "text_type"). Plain text is also
// exchanged with other applications through the desktop's clipboard (the X11
// CLIPBOARD selection): copying a text item publishes its text there, copying
// any other item empties it, and text that another application (or this one)
// put there wins over the stored item at the next read.
//
//   ulra::clipboard::instance()->set_content(ulra::clipboard_data::make_text("abc"));
//   const auto& item = ulra::clipboard::instance()->get_content();
//   if (item.get_type() == "graph_modules") paste(item.get_data());
//
// Without a display (no $DISPLAY, or the server refuses the connection) the
// clipboard works inside the process only; failures of the desktop side are
// silent, as the stored item is always there.
//
// Thread contract: `set_content` and `get_content` are called on the main
// thread (UI event handlers). The clipboard keeps one worker thread of its
// own that answers other applications' paste requests while it owns the
// selection. `get_content` waits at most `paste_timeout_ms` for another
// application to hand over its text.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ulra/noncopyable.h"
#include "ulra/singleton.h"
#include "ulra/xml_stream.h"

namespace ulra {

// An item; a copyable value (copies share the data tree).
class clipboard_data {
 public:
  static constexpr const char* text_type = "text_type";
  static constexpr const char* text_tag = "text_value";

  // A new id (every item constructed gets a larger one), the type, no data.
  explicit clipboard_data(std::string type = std::string());

  // A "text_type" item whose data is a "text_value" leaf holding `text`.
  static clipboard_data make_text(const std::string& text);

  std::int32_t get_id() const { return id_; }
  const std::string& get_type() const { return type_; }
  std::shared_ptr<xml_stream> get_data() const { return data_; }
  void set_data(std::shared_ptr<xml_stream> data) { data_ = std::move(data); }
  // The text of a text item; empty for other items and for a text item
  // without data.
  std::string get_text() const;

 private:
  std::int32_t id_;
  std::string type_;
  std::shared_ptr<xml_stream> data_;
};

class clipboard : public singleton<clipboard>, noncopyable {
 public:
  static constexpr int paste_timeout_ms = 1000;

  clipboard();
  ~clipboard();

  // Stores a copy of the item and publishes its text (or nothing) on the
  // desktop clipboard.
  void set_content(const clipboard_data& item);
  // The stored item, after taking over any text from the desktop clipboard.
  const clipboard_data& get_content();

  // How long `get_content` waits for another application's text (default
  // `paste_timeout_ms`); an answer that comes later is dropped.
  void set_paste_timeout_ms(int ms) { paste_timeout_ms_.store(ms, std::memory_order_relaxed); }

  // Whether the desktop clipboard is reachable.
  bool has_desktop_clipboard() const;
  // The identifier of the private format "ULRA_CLIPBOARD_FORMAT" (0 without a
  // display); not used for data.
  std::uint32_t get_format() const { return format_; }

 private:
  class desktop;  // the X11 side, kept out of this header

  clipboard_data content_;
  std::uint32_t format_ = 0;
  std::atomic<int> paste_timeout_ms_{paste_timeout_ms};
  std::unique_ptr<desktop> desktop_;
};

}  // namespace ulra
