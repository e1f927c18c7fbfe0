#include "ulra/gl/ui/tolvi/key_names.h"

#include <gtest/gtest.h>

#include "tolvi_fixture.h"

namespace ulra::tolvi::test {
namespace {

TEST(key_names, every_named_code_and_its_neighbours) {
  struct named {
    std::int32_t key;
    const char* name;
  };
  const named table[] = {
      {3, "Break"},         {12, "Break"},       {8, "Back"},         {9, "Tab"},        {13, "Enter"},
      {16, "Shift"},        {17, "Ctrl"},        {18, "Alt"},         {19, "Pause"},     {20, "Caps"},
      {27, "Esc"},          {32, "Space"},       {33, "Page up"},     {34, "Page down"}, {35, "End"},
      {36, "Home"},         {37, "Left arrow"},  {38, "Up arrow"},    {39, "Right arrow"},
      {40, "Down arrow"},   {41, "Select"},      {42, "Print"},       {43, "Exec"},      {44, "Print screen"},
      {45, "Insert"},       {46, "Del"},         {47, "Help"},        {48, "0"},         {57, "9"},
      {65, "A"},            {90, "Z"},           {95, "Sleep"},       {96, "NUM 0"},     {105, "NUM 9"},
      {106, "*"},           {107, "+"},          {187, "+"},          {108, "\\"},       {109, "-"},
      {189, "-"},           {110, "."},          {190, "."},          {111, "/"},        {191, "/"},
      {112, "F1 "},         {113, "F2"},         {123, "F12"},        {144, "Num lock"}, {145, "Scroll"},
      {160, "LShift"},      {161, "RShift"},     {162, "LCtrl"},      {163, "RCtrl"},    {164, "LAlt"},
      {165, "RAlt"},        {186, ";"},          {188, ","},          {192, "~"},        {219, "["},
      {221, "]"},           {222, "'"},
      // Codes without a name, including the backslash key itself.
      {0, ""},              {1, ""},             {10, ""},            {58, ""},          {64, ""},
      {91, ""},             {124, ""},           {220, ""},           {223, ""},         {255, ""},
      {-1, ""},             {100000, ""},
  };
  for (const named& n : table) EXPECT_EQ(key_name(n.key), n.name) << "key " << n.key;
}

TEST(key_names, shortcut_text_puts_ctrl_shift_alt_before_the_name) {
  struct text_case {
    std::int32_t key;
    bool ctrl, alt, shift;
    const char* text;
  };
  const text_case table[] = {
      {83, true, false, false, "Ctrl+S"},
      {46, false, true, true, "Shift+Alt+Del"},
      {112, false, false, false, "F1 "},
      {220, true, true, true, "Ctrl+Shift+Alt+"},
      {220, false, false, false, ""},
  };
  for (const text_case& c : table) {
    key_shortcut s;
    s.key = c.key;
    s.ctrl = c.ctrl;
    s.alt = c.alt;
    s.shift = c.shift;
    EXPECT_EQ(shortcut_text(s), c.text);
  }
}

class shortcut_search_test : public tolvi_test {
 protected:
  static key_shortcut make(std::int32_t key, bool ctrl, bool alt, bool shift, const char* name, const char* group) {
    key_shortcut s;
    s.key = key;
    s.ctrl = ctrl;
    s.alt = alt;
    s.shift = shift;
    s.name = name;
    s.group = group;
    s.key_states.set_bit_value(1, true);
    return s;
  }
  void SetUp() override {
    tolvi_test::SetUp();
    root()->add_shortcut(make('S', true, false, false, "Save", "Global"));
    root()->add_shortcut(make('S', true, false, true, "Save as", "Global"));
    root()->add_shortcut(make('Z', true, false, false, "Undo", "Global"));
    root()->add_shortcut(make(33, false, false, false, "Previous cue", "Show"));
    root()->add_shortcut(make(220, false, false, false, "Page turner", "Panels"));
    root()->add_container_shortcut(7, make(46, false, false, false, "Delete layer", "Layers"));
    root()->add_container_shortcut(3, make('C', true, false, false, "Copy cue", "Cues"));
    root()->add_container_shortcut(5, make('P', false, false, false, "Play", "Cues"));
  }
  static std::vector<std::string> names(const std::vector<key_shortcut>& list) {
    std::vector<std::string> out;
    for (const key_shortcut& s : list) out.push_back(s.name);
    return out;
  }
};

TEST_F(shortcut_search_test, queries_match_every_word_anywhere_without_case) {
  using names_t = std::vector<std::string>;
  struct query_case {
    const char* query;
    names_t found;
  };
  const query_case table[] = {
      {"", {"Save", "Save as", "Undo", "Previous cue", "Page turner"}},
      {"   ", {"Save", "Save as", "Undo", "Previous cue", "Page turner"}},
      {"ctrl+s", {"Save", "Save as"}},
      {"CTRL+S", {"Save", "Save as"}},
      {"global undo", {"Undo"}},
      {"global  ctrl+z", {"Undo"}},
      {"ctrl+z global", {"Undo"}},
      {"page", {"Previous cue", "Page turner"}},
      {"panels", {"Page turner"}},
      {"nothing", {}},
  };
  for (const query_case& c : table) EXPECT_EQ(names(root()->search_shortcuts(c.query)), c.found) << c.query;
}

TEST_F(shortcut_search_test, container_search_leaves_out_containers_without_a_match) {
  auto all = root()->search_container_shortcuts("");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all.begin()->first, 3);

  auto cues = root()->search_container_shortcuts("cues");
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_EQ(names(cues.at(3)), std::vector<std::string>{"Copy cue"});
  EXPECT_EQ(names(cues.at(5)), std::vector<std::string>{"Play"});
  EXPECT_EQ(cues.count(7), 0u);

  EXPECT_TRUE(root()->search_container_shortcuts("zzz").empty());
}

TEST(key_names, filter_appends_to_what_the_list_already_holds) {
  std::vector<key_shortcut> records(2);
  records[0].name = "Alpha";
  records[1].name = "Beta";
  std::vector<key_shortcut> out(1);
  tolvi_interface::filter_shortcuts(records, out, "beta");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].name, "Beta");
}

}  // namespace
}  // namespace ulra::tolvi::test
