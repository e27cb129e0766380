#include <gtest/gtest.h>

#include "standin/script.h"
#include "standin/settings.h"

namespace {

using board::LineError;
using board::ScriptLine;
using board::Settings;

TEST(SettingsReader, ReadsEverySetting) {
  Settings s;
  LineError e;
  ASSERT_TRUE(board::parse_settings("clock fast\r\nbusy\nstatus zero\nshort-send 3\n"
                                    "fail-start\ntg absent\n# a comment\n\n"
                                    "tg entry-bytes 2\npoll-budget 0\nkey esc after 4\n"
                                    "late 7\nstopped 300\nscript steps.txt\nshort-send 5\n",
                                    &s, &e))
      << e.line << " " << e.why;
  EXPECT_TRUE(s.clock_fast && s.busy && s.status_zero && s.fail_start && s.tg_absent);
  EXPECT_EQ(s.short_send, 5u);  // the later line holds
  EXPECT_EQ(s.tg_entry_bytes, 2u);
  EXPECT_EQ(s.poll_budget, 0u);
  EXPECT_EQ(s.key_esc_after, 4u);
  EXPECT_EQ(s.late, 7u);
  EXPECT_EQ(s.stopped, 300u);
  EXPECT_EQ(s.script, "steps.txt");
  EXPECT_TRUE(board::parse_settings("", &s, &e));
  EXPECT_EQ(s.poll_budget, 2u);
}

TEST(SettingsReader, RefusesBadLinesNamingThem) {
  struct Case {
    const char* text;
    size_t line;
    const char* why;
  } cases[] = {
      {"busy\nclock slow\n", 2, "unknown setting"},
      {"busy now\n", 1, "takes no value"},
      {"late\n", 1, "needs one number"},
      {"late 1 2\n", 1, "needs one number"},
      {"late -1\n", 1, "needs a decimal number"},
      {"poll-budget 4294967296\n", 1, "needs a decimal number"},
      {"short-send 0\n", 1, "counts from 1"},
      {"script\n", 1, "needs one file name"},
      {"Busy\n", 1, "unknown setting"},
  };
  for (const Case& c : cases) {
    Settings s;
    LineError e;
    EXPECT_FALSE(board::parse_settings(c.text, &s, &e)) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_EQ(e.why, c.why) << c.text;
  }
  std::string why;
  EXPECT_EQ(board::setting_name("key esc after 3", &why), "key esc after");
  EXPECT_EQ(board::setting_name("tg entry-bytes 1", &why), "tg entry-bytes");
  EXPECT_EQ(board::setting_name("script a b", &why), "");
}

TEST(ScriptReader, ReadsStepsAndTheirBytes) {
  std::vector<ScriptLine> l;
  LineError e;
  ASSERT_TRUE(board::parse_script("cdb 0 0 0 0 0 0   # test unit ready\n"
                                  "msgout c0\natn 6\ncomplete 2\nevent 40\ncdb 1B 0 0 0 0 0\n"
                                  "select 80 3f\nevent 80\nevent 0\nkey esc\nend\n",
                                  &l, &e))
      << e.line << " " << e.why;
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[0].kind, ScriptLine::Kind::Cdb);
  EXPECT_EQ(l[0].bytes.size(), 6u);
  EXPECT_EQ(l[1].bytes, std::vector<uint8_t>{0xC0});
  EXPECT_EQ(l[6].bytes, (std::vector<uint8_t>{0x80, 0x3F}));
  EXPECT_EQ(l[9].kind, ScriptLine::Kind::KeyEsc);
  EXPECT_EQ(l[10].line, 11u);
}

TEST(ScriptReader, RefusesBadLinesNamingThem) {
  struct Case {
    const char* text;
    size_t line;
    const char* why;
  } cases[] = {
      {"cdb\n", 1, "needs 1 to 12 bytes"},
      {"cdb 0 0 0 0 0 0 0 0 0 0 0 0 0\n", 1, "needs 1 to 12 bytes"},
      {"cdb 100\n", 1, "'100' is no hex byte"},
      {"cdb 0x1\n", 1, "'0x1' is no hex byte"},
      {"msgout 1 2\ncdb 0\n", 1, "needs 1 byte"},
      {"select 80\n", 1, "needs 2 bytes"},
      {"select 80 c0\n", 1, "the second selection byte must have bits C0 clear"},
      {"event 20\n", 1, "event 20 is a selection: use cdb or select"},
      {"event 40\nevent 80\n", 1, "needs a cdb line after it"},
      {"cdb 0\nmsgout 6\nend\n", 2, "needs a cdb line after it"},
      {"atn 6\n", 1, "needs a cdb line after it"},
      {"complete 0\ncdb 28 0 0 0 0 0 0 0 1 0\n", 1, "completion 00 never ends the request"},
      {"key esc now\n", 1, "takes no bytes"},
      {"end 1\n", 1, "takes no bytes"},
      {"\n\nreset\n", 3, "unknown step"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptLine> l;
    LineError e;
    EXPECT_FALSE(board::parse_script(c.text, &l, &e)) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_EQ(e.why, c.why) << c.text;
  }
}

}  // namespace
