// The examples of the input-language reference in docs/ are taken from the documents
// and converted by the real programs, so the reference cannot drift from the code.
#include <string>

#include "e2e_support.h"

namespace {

// The text of the fenced block right after the line "<!-- example NAME -->" of a
// document in docs/, with its last line feed.
std::string doc_example(const std::string& doc, const std::string& name) {
  const std::string text = e2e::read_file(std::string(KX_SOURCE_DIR "/docs/") + doc);
  const std::string marker = "<!-- example " + name + " -->\n```\n";
  const size_t start = text.find(marker);
  if (start == std::string::npos) {
    ADD_FAILURE() << doc << " has no example " << name;
    return {};
  }
  const size_t body = start + marker.size();
  const size_t end = text.find("\n```\n", body);
  if (end == std::string::npos) {
    ADD_FAILURE() << "the example " << name << " of " << doc << " is not closed";
    return {};
  }
  return text.substr(body, end + 1 - body);
}

class DocExamples : public e2e::Scratch {
 protected:
  void put(const std::string& doc, const std::string& name) {
    e2e::write_file(path(name), doc_example(doc, name));
  }
  e2e::RunResult run(const std::string& program, const std::vector<std::string>& args) {
    return e2e::run(dir, program, args, "KX3D_CHARSET=utf8");
  }
};

uint32_t u32_at(const std::string& f, size_t at) {
  return uint8_t(f[at]) | uint8_t(f[at + 1]) << 8 | uint8_t(f[at + 2]) << 16 |
         uint32_t(uint8_t(f[at + 3])) << 24;
}

TEST_F(DocExamples, ModelAttributesAndFrameFileConvert) {
  put("suf.md", "pyramid.suf");
  put("atr.md", "pyramid.atr");
  put("frm.md", "scene.frm");

  // The model with its scale line, then its palette from the attributes alone.
  auto r = run("tarvock", {"-zscale.dat", "pyramid.suf", "pyramid.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "使用色数: 2 色\nparts pyramid :     7△\nobj pyramid :     7△\n");
  EXPECT_EQ(e2e::read_file(path("scale.dat")).rfind("pyramid  ", 0), 0u);
  r = run("tarvock", {"pyramid.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(e2e::read_file(path("pyramid.COL")).size(), 1024u);

  // The frame file: its first frame assembles a model, and every frame becomes a record
  // of the motion file, the pyramid numbered by its AGC name with its scale line.
  r = run("tarvock", {"scene.frm", "pyramid.suf", "pyramid.atr"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "使用色数: 2 色\nparts pyramid :     7△\nobj scene :     7△\n");
  r = run("pindrel", {"scene.frm", "pyramid.AGC"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");  // no warning: the object is listed and has its scale
  const std::string afm = e2e::read_file(path("scene.AFM"));
  ASSERT_EQ(afm.size(), 16u + 2 * (124 + 56));
  EXPECT_EQ(u32_at(afm, 12), 2u);  // frames
}

TEST_F(DocExamples, TimechartConverts) {
  for (const char* name : {"scene001.bmp", "scene002.bmp", "scene003.bmp"})
    e2e::write_file(path(name), e2e::read_file(std::string(KX_SOURCE_DIR "/examples/movie/") + name));
  put("tch.md", "story.tch");
  auto r = run("kelvane", {"-Ostory.mix", "story.tch"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // The movie's index: one entry of type 3 per frame, up to the end entry (type 5).
  const std::string mix = e2e::read_file(path("story.mix"));
  ASSERT_GE(mix.size(), 2048u);
  EXPECT_EQ(mix.compare(0, 4, std::string("MIX\0", 4)), 0);
  int frames = 0;
  for (size_t at = 52; at + 4 <= mix.size() && mix[at + 2] != 5; at += 4) frames += mix[at + 2] == 3;
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(mix[38], 30);  // frames per second
}

}  // namespace
