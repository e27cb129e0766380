/*
 * Checks the text helpers on plain strings, so no window or display is needed. The cases cover
 * menu texts, shortcuts, file chooser filters, file names and drop data, with the malformed input
 * beside the good.
 */
#include "platform/owl/window_text.h"

#include <gtest/gtest.h>

#include "platform/owl/resources.h"

namespace {

TEST(WindowText, MenuTextsAndShortcuts) {
  owl::MenuLabel l = owl::split_menu_text("終了(&X)\tAlt+F4");
  EXPECT_EQ(l.label, "終了(&X)");
  EXPECT_EQ(l.shortcut, "Alt+F4");
  EXPECT_EQ(owl::split_menu_text("開く(&O)...").shortcut, "");

  // Letter case in the text is ignored, but a named key must come back in its table spelling:
  // "ins" gives "Ins".
  struct Case {
    const char* text;
    bool ok;
    unsigned modifiers;
    const char* key;
  } cases[] = {
      {"Alt+F4", true, owl::ACC_ALT, "F4"},
      {"ctrl+shift+ins", true, owl::ACC_CONTROL | owl::ACC_SHIFT, "Ins"},
      {"Shift+Del", true, owl::ACC_SHIFT, "Del"},
      {"Alt+Backspace", true, owl::ACC_ALT, "Backspace"},
      {"F3", true, 0, "F3"},
      {"Ctrl+O", true, owl::ACC_CONTROL, "O"},
      {"Meta+F4", false, 0, ""},
      {"Alt+", false, 0, ""},
      {"", false, 0, ""},
      {"Alt+Home", false, 0, ""},
  };
  for (const Case& c : cases) {
    owl::ShortcutText s;
    ASSERT_EQ(owl::parse_shortcut(c.text, s), c.ok) << c.text;
    // After a refusal the output may be partly filled, as "Alt+Home" has already set ACC_ALT, so
    // it is not compared.
    if (!c.ok) continue;
    EXPECT_EQ(s.modifiers, c.modifiers) << c.text;
    EXPECT_EQ(s.key, c.key) << c.text;
  }
}

TEST(WindowText, WindowsFiltersBecomeChooserEntries) {
  // The closing bar adds no empty entry.
  EXPECT_EQ(owl::chooser_filters("タイムチャート(*.TCH)|*.TCH|画像ファイル(*.BMP)|*.BMP|"),
            (std::vector<std::string>{"タイムチャート(*.TCH)", "画像ファイル(*.BMP)"}));
  // A label that does not show its pattern gets it; an unpaired label is dropped.
  EXPECT_EQ(owl::chooser_filters("Movies|*.AVI|Odd (x)|*.X|Lonely"),
            (std::vector<std::string>{"Movies (*.AVI)", "Odd (x) (*.X)"}));
  EXPECT_TRUE(owl::chooser_filters("").empty());
}

TEST(WindowText, DefaultExtensionAndNamesInsideTheCurrentFolder) {
  // A dot counts only in the last path component, after either kind of slash; an empty name stays
  // empty instead of becoming ".AVI".
  struct Case {
    const char* name;
    const char* want;
  } ext[] = {{"out", "out.AVI"}, {"out.mix", "out.mix"}, {"dir.v2/out", "dir.v2/out.AVI"},
             {"a\\b.c\\out", "a\\b.c\\out.AVI"}, {"", ""}};
  for (const Case& c : ext) EXPECT_EQ(owl::with_default_extension(c.name, "AVI"), c.want) << c.name;
  EXPECT_EQ(owl::with_default_extension("out", ""), "out");

  EXPECT_EQ(owl::relative_to("/work/a/b.tch", "/work/a"), "b.tch");
  EXPECT_EQ(owl::relative_to("/work/a/sub/b.tch", "/work/a/"), "sub/b.tch");
  // "/work/ab" begins with the characters of "/work/a" but is another folder, so the path stays
  // whole.
  EXPECT_EQ(owl::relative_to("/work/ab/b.tch", "/work/a"), "/work/ab/b.tch");
  EXPECT_EQ(owl::relative_to("/work/a", "/work/a"), "/work/a");
  EXPECT_EQ(owl::relative_to("/elsewhere/b.tch", "/work/a"), "/elsewhere/b.tch");
}

TEST(WindowText, DroppedFileNames) {
  // "%20" becomes a space, and the host part, empty or "localhost", is left out of the name.
  EXPECT_EQ(owl::dropped_file_names("file:///tmp/my%20chart.tch\r\nfile://localhost/tmp/b.TCH\r\n"),
            (std::vector<std::string>{"/tmp/my chart.tch", "/tmp/b.TCH"}));
  // Plain paths; comments, other schemes, a URI without a path, a broken escape kept as
  // written, an escaped NUL refused.
  EXPECT_EQ(owl::dropped_file_names("/tmp/a.tch\n# comment\nhttp://x/y\nfile://host\nfile:///t/%zz%4\nfile:///a%00b\n"),
            (std::vector<std::string>{"/tmp/a.tch", "/t/%zz%4"}));
  // The three escapes are the UTF-8 bytes of one character, so decoding must work on bytes and
  // join them unchanged.
  EXPECT_EQ(owl::dropped_file_names("file:///%E3%83%86.tch"), (std::vector<std::string>{"/テ.tch"}));
  EXPECT_TRUE(owl::dropped_file_names("").empty());
}

}  // namespace
