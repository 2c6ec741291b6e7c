// pqdutil backup and restore: every file of the data set, both areas, byte
// for byte there and back; a data set with items kept unless --force.
#include "tests/util/util_fixture.h"

namespace utiltest {
namespace {

class BackupTest : public UtilTest {
 public:
  // A data set with something in every kind of file, and one stranger.
  void fill() {
    put("PQDTOOL.TEL", join({records({"ADAMS|1|", "BAKER|2|"}), endRecord()}));
    put("PQDTOOL.TMK", markFile({2, 1 | storetest::kMark}));
    put("PQDTOOL.MEM", join({records({"note"}), endRecord()}));
    put("PQDTOOL.MMK", markFile({1}));
    put("PQDTOOL.CAL", Bytes{127, 1, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    put("PQDTOOL.NAM", Bytes(192, 'x'));
    put("PQD@SYS", Bytes{1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
    put("PQD@SEC.TEL", scrambled(join({records({"SECRET|9|"}), endRecord(0x5A)}), 0x5A));
    put("PQD@SEC.TMK", markFile({1}));
    put("NOTES.TXT", Bytes{'m', 'i', 'n', 'e'});
  }
  static std::map<std::string, Bytes> without(std::map<std::string, Bytes> files, const std::string &name) {
    files.erase(name);
    return files;
  }
};

TEST_F(BackupTest, BackupAndRestoreGiveTheSameBytes) {
  fill();
  const auto original = files(data);
  const std::filesystem::path backup = root / "backup";
  Outcome saved = pqdutil({"backup", backup.string()});
  ASSERT_EQ(saved.code, 0) << saved.err;
  EXPECT_EQ(saved.out + saved.err, "");
  EXPECT_EQ(files(backup), without(original, "NOTES.TXT")) << "every data set file, and nothing else";
  EXPECT_EQ(files(data), original) << "the backup changed the data directory";

  // Into an empty data directory.
  const std::filesystem::path fresh = root / "fresh";
  std::filesystem::create_directory(fresh);
  Outcome restored = pqdutil({"--data", fresh.string(), "restore", backup.string()}, false);
  ASSERT_EQ(restored.code, 0) << restored.err;
  EXPECT_EQ(files(fresh), files(backup));

  // Over a data set with items: refused, then forced.  What the backup does
  // not hold goes; other files stay.
  put("PQDTOOL.BSI", join({records({"ACME|X|"}), endRecord()}));
  put("PQDTOOL.BMK", markFile({1 | storetest::kHead}));
  put("PQDTOOL.TEL", join({records({"CHANGED|0|"}), endRecord()}));
  const auto changed = files(data);
  Outcome refused = pqdutil({"restore", backup.string()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(lineCount(refused.err), 1) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(files(data), changed) << "a refused restore changed something";
  Outcome forced = pqdutil({"restore", "--force", backup.string()});
  ASSERT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(files(data), original);
}

TEST_F(BackupTest, RefusalsChangeNothing) {
  fill();
  const std::filesystem::path taken = root / "taken";
  std::filesystem::create_directory(taken);
  put(taken, "OTHER", Bytes{1});
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const std::vector<Case> cases = {
      {{"backup", taken.string()}, 1},                     // a directory that holds files
      {{"backup"}, 2},                                     // no directory
      {{"restore", (root / "nowhere").string()}, 1},       // no such backup
      {{"restore", taken.string()}, 1},                    // not a backup
      {{"restore", data.string(), "--force"}, 1},          // the data directory itself
  };
  const auto before = files(data);
  for (const Case &c : cases) {
    Outcome run = pqdutil(c.args);
    EXPECT_EQ(run.code, c.code) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "") << ": " << run.err;
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
  }
  EXPECT_EQ(files(data), before);
  EXPECT_EQ(files(taken).size(), 1u);
}

}  // namespace
}  // namespace utiltest
