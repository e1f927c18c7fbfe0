#pragma once
// Non-numeric parameter kinds: a flag, a push button, a free text, a running
// show clock, and the two-level playlist-and-media choice of video modules.
// The choice among named values (`auto_parameter_selection`, with
// `selection_item`) lives with the parameter base.
//
// Saved form (after the "<base>" element): the flag "<value>" 1 or 0; the
// text "<text>" on lines of its own (a line equal to "</text>" ends it, so a
// text cannot hold such a line); the clock saves nothing of its state; the
// button writes only the base element, without a wrapper. The media choice
// saves its routing text, its two chosen values and their texts; its lists
// are refilled by the owner and not saved.

#include <cstdint>
#include <string>
#include <vector>

#include "ulra/auto_parameter.h"
#include "ulra/show/clock/time_engine.h"

namespace ulra {

class auto_parameter_bool : public auto_parameter {
 public:
  auto_parameter_bool() = default;
  auto_parameter_bool(std::string name, std::int32_t id, bool value);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 1; }
  // "True" or "False".
  std::string get_value_text() const override;
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;

  bool value = false;
};

// An action: the owner reacts to the button's editor event in its change
// handler. Saved as the base element alone.
class auto_parameter_button : public auto_parameter {
 public:
  auto_parameter_button() = default;
  auto_parameter_button(std::string name, std::int32_t id);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 1; }
  // The name.
  std::string get_value_text() const override { return name; }
  // The base element's reader and writer are the kind's own.
};

class auto_parameter_text : public auto_parameter {
 public:
  // Registry default: empty text, not expandable.
  auto_parameter_text() = default;
  // Expandable.
  auto_parameter_text(std::string name, std::int32_t id, std::string text);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 1; }
  std::string get_value_text() const override { return text; }
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;

  std::string text;
};

// A running show clock, edited as a time text (sub-editor 0), a play/pause
// toggle (1) and a speed (2).
class auto_parameter_time : public auto_parameter {
 public:
  // Registry default: not expandable.
  auto_parameter_time();
  // Expandable.
  auto_parameter_time(std::string name, std::int32_t id);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 3; }
  // Also true while the clock runs, so the shown time follows playback.
  bool needs_refresh() const override;
  // The clock's date-time as "2025/07/10 13:05:09".
  std::string get_value_text() const override;
  // Only "<base>": the clock's state is not saved.
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;

  // At the process-wide default rate, no network synchronisation.
  show::time_engine clock;
};

// The playlist-and-media choice of a video module's popup. Not in the type
// registry: owners make it themselves. Sub-editors: the popup button (0), the
// playlist combo (1), the media combo (2), the confirming button (3).
class auto_parameter_media_selection_popup : public auto_parameter {
 public:
  static constexpr const char* no_media_text = "--Select Media--";
  static constexpr const char* no_playlist_text = "--Select Playlist--";

  auto_parameter_media_selection_popup() = default;
  // `string_id` routes the editor combos' events to the owner.
  auto_parameter_media_selection_popup(std::string name, std::int32_t id, std::string string_id);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 4; }
  // The name.
  std::string get_value_text() const override { return name; }
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;

  // Chooses a playlist: sets its value and text and resets the media choice.
  void choose_playlist(std::int32_t value, std::string text);
  void choose_media(std::int32_t value, std::string text);

  std::int32_t playlist_value = -1;
  std::int32_t media_value = -1;
  std::string string_id;
  std::string selected_media = no_media_text;
  std::string selected_playlist = no_playlist_text;
  std::vector<selection_item> media_items;     // not saved
  std::vector<selection_item> playlist_items;  // not saved
  // The owner applies the current choice at its next refill.
  bool apply_pending = false;  // not saved
};

}  // namespace ulra
