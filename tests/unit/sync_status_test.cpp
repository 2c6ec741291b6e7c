// The sync's status file: its text form, its checks, and its crash-safe
// writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sync/atomic_file.h"
#include "sync/status_file.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test. The destructor also runs when an ASSERT leaves the test
// early, so nothing stays in /tmp. It must not be copied, since the copy's destructor would delete
// the folder under the original.
struct TempDir {
  fs::path path;
  TempDir() {
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the
    // XXXXXX.
    char name[] = "/tmp/pqdsync-status-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
};

// One entry for each kind of sides: the first leaves the default, the others are on one side only
// and leave unset what they do not need.
pqdsync::Status sample() {
  pqdsync::Status s;
  s.mode = "telephone";
  s.vdir = "/home/me/.contacts/phone";
  pqdsync::StatusEntry a;
  a.href = "abc.vcf";
  a.etag = "1:2:3";
  a.uid = "abc";
  // Picked to strain a format of tab-separated lines: a tab, a line break and a backslash inside
  // fields, bytes beyond ASCII, and an empty last field that is easily lost in splitting.
  a.fields = {"M\xC3\x9CLLER", "1\t2", "LINE ONE\nLINE \\TWO", ""};
  pqdsync::StatusEntry kept;
  kept.sides = pqdsync::EntrySides::OrganizerOnly;
  kept.fields = {"KEPT"};
  pqdsync::StatusEntry vdirOnly;
  vdirOnly.sides = pqdsync::EntrySides::VdirOnly;
  vdirOnly.href = "x.vcf";
  vdirOnly.fields = {"GONE", "9"};
  s.entries = {a, kept, vdirOnly};
  return s;
}

void expectSame(const pqdsync::Status &a, const pqdsync::Status &b) {
  EXPECT_EQ(a.mode, b.mode);
  EXPECT_EQ(a.vdir, b.vdir);
  // Guards the indexing below. It leaves only this helper, so the calling test carries on after
  // the failure.
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (size_t i = 0; i < a.entries.size(); ++i) {
    EXPECT_EQ(a.entries[i].href, b.entries[i].href);
    EXPECT_EQ(a.entries[i].etag, b.entries[i].etag);
    EXPECT_EQ(a.entries[i].uid, b.entries[i].uid);
    EXPECT_EQ(a.entries[i].sides, b.entries[i].sides);
    EXPECT_EQ(a.entries[i].fields, b.entries[i].fields);
  }
}

TEST(SyncStatus, TextRoundTripKeepsEveryFieldOnOneLine) {
  pqdsync::Status s = sample();
  std::string text = pqdsync::formatStatus(s);
  // The three entries take a line each, which leaves three for the heading. An unescaped line
  // break in "LINE ONE\nLINE \TWO" would make a seventh.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
  pqdsync::Status back;
  std::string problem;
  ASSERT_TRUE(pqdsync::parseStatus(text, &back, &problem)) << problem;
  expectSame(s, back);
}

TEST(SyncStatus, BadFilesAreRefusedWithAReason) {
  struct Bad {
    const char *text;
    const char *reason;
  };
  for (const Bad &b : {Bad{"", "not a sync status file"}, Bad{"hello\n", "not a sync status file"},
                       Bad{"pqdsync status 1\nentry\tboth\ta\n", "unreadable line 2"},
                       Bad{"pqdsync status 1\nentry\tmaybe\ta\tb\tc\n", "unknown entry kind in line 2"},
                       Bad{"pqdsync status 1\nentry\tboth\ta\\q\tb\tc\n", "bad escape in line 2"}}) {
    pqdsync::Status s;
    std::string problem;
    EXPECT_FALSE(pqdsync::parseStatus(b.text, &s, &problem)) << b.text;
    EXPECT_EQ(problem, b.reason);
  }
}

TEST(SyncStatus, FileBelongsToOneModeAndVdir) {
  TempDir dir;
  std::string path = pqdsync::statusPath(dir.path.string(), "telephone", "/home/me/.contacts/phone");
  EXPECT_NE(path, pqdsync::statusPath(dir.path.string(), "telephone", "/home/me/.contacts/work"));
  EXPECT_NE(path, pqdsync::statusPath(dir.path.string(), "card", "/home/me/.contacts/phone"));
  pqdsync::Status s;
  std::string problem;
  // A missing file is a success with no entries, so the return value alone does not tell it from a
  // status that was read.
  ASSERT_TRUE(pqdsync::readStatus(path, "telephone", "/home/me/.contacts/phone", &s, &problem));
  EXPECT_TRUE(s.entries.empty());  // no file yet: the first sync

  ASSERT_TRUE(pqdsync::writeStatus(path, sample(), &problem)) << problem;
  ASSERT_TRUE(pqdsync::readStatus(path, "telephone", "/home/me/.contacts/phone", &s, &problem)) << problem;
  expectSame(sample(), s);
  // The path is the right one for the file, yet asking for another mode fails: the mode stored
  // inside is checked too, not just the file name.
  EXPECT_FALSE(pqdsync::readStatus(path, "card", "/home/me/.contacts/phone", &s, &problem));
  EXPECT_NE(problem.find("belongs to telephone"), std::string::npos);
  // Nothing but the status itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(SyncAtomicFile, ReplacesWholeAndTellsChangesByEtag) {
  TempDir dir;
  std::string path = (dir.path / "a.vcf").string();
  std::string problem;
  ASSERT_TRUE(pqdsync::writeFileAtomically(path, "one", &problem)) << problem;
  std::string etag = pqdsync::fileEtag(path);
  ASSERT_FALSE(etag.empty());
  // Same length as "one", so the size alone could not give the change away.
  ASSERT_TRUE(pqdsync::writeFileAtomically(path, "two", &problem)) << problem;
  EXPECT_NE(pqdsync::fileEtag(path), etag);  // a new inode, whatever the clock did
  std::string bytes;
  ASSERT_TRUE(pqdsync::readWholeFile(path, &bytes, &problem));
  EXPECT_EQ(bytes, "two");
  // The file that carried the new text must not be left beside the real one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

  ASSERT_TRUE(pqdsync::removeFileDurably(path, &problem));
  EXPECT_TRUE(pqdsync::removeFileDurably(path, &problem));  // already gone
  EXPECT_EQ(pqdsync::fileEtag(path), "");
  // The folder "no" does not exist, and writing does not create it.
  EXPECT_FALSE(pqdsync::writeFileAtomically((dir.path / "no" / "b.vcf").string(), "x", &problem));
  EXPECT_FALSE(problem.empty());
}

}  // namespace
