// pqdutil check on damaged data sets: each problem listed with its repair,
// nothing changed without --repair, exactly those repairs made with it.
#include <sys/stat.h>

#include "tests/util/util_fixture.h"

namespace utiltest {
namespace {

class CheckTest : public UtilTest {};

TEST_F(CheckTest, ASoundDataSetHasNothingToSay) {
  put("PQDTOOL.TEL", join({records({"ADAMS|1|", "BAKER|2|"}), endRecord()}));
  put("PQDTOOL.TMK", markFile({1, 2}));
  Outcome run = pqdutil({"check"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST_F(CheckTest, DamageIsListedThenRepairedExactlyOnce) {
  struct Case {
    std::string name;
    std::function<void(CheckTest *)> damage;
    std::string problem;
    int items = 2;  // what a list of the damaged set shows
  };
  const std::vector<Case> cases = {
      {"mark file missing",
       [](CheckTest *t) { t->put("PQDTOOL.TEL", join({records({"ADAMS|1|", "BAKER|2|"}), endRecord()})); },
       "PQDTOOL.TEL: the mark file is missing; make it from the data file"},
      {"count beyond the records",
       [](CheckTest *t) {
         t->put("PQDTOOL.TEL", join({records({"ADAMS|1|", "BAKER|2|"}), endRecord()}));
         t->put("PQDTOOL.TMK", markFile({1, 2, 3, 4}));
       },
       "PQDTOOL.TEL: the mark file does not agree with the data file; rebuild the index from the data file"},
      {"end record missing",
       [](CheckTest *t) {
         t->put("PQDTOOL.MEM", records({"one", "two"}));
         t->put("PQDTOOL.MMK", markFile({1, 2}));
       },
       "PQDTOOL.MEM: the end record is missing; write it again"},
      // Damage the store learnt to mend in the hardening round: lost group
      // head flags, schedule keys out of date order, a data file cut inside
      // a record whose text is whole.
      {"group heads lost",
       [](CheckTest *t) {
         t->put("PQDTOOL.BSI", join({records({"ACME|A|", "ACME|B|", "ZETA|C|"}), endRecord()}));
         t->put("PQDTOOL.BMK", markFile({1, 2, 3}));
       },
       "PQDTOOL.BMK: damaged; write it again as the store mends it on loading", 3},
      {"schedule keys out of order",
       [](CheckTest *t) {
         t->put("PQDTOOL.SCH", join({records({"late", "early"}), endRecord()}));
         Bytes keys(30002, 0);
         keys[0] = 2;
         putKey(&keys, 0, 2027, 5, 1, kNone, kNone, kNone, 0, 1);
         putKey(&keys, 1, 2027, 1, 1, kNone, kNone, kNone, 0, 2);
         t->put("PQDTOOL.SMK", keys);
       },
       "PQDTOOL.SCH: the mark file does not agree with the data file; rebuild the index from the data file"},
      {"cut inside a whole text",
       [](CheckTest *t) {
         Bytes cut = records({"ADAMS|1|", "BAKER|2|"});
         cut.resize(384 + 100);
         t->put("PQDTOOL.TEL", cut);
         t->put("PQDTOOL.TMK", markFile({1, 2}));
       },
       "PQDTOOL.TEL: the end record is missing; write it again"},
      {"a memo file of nothing but its end record",
       [](CheckTest *t) {
         t->put("PQDTOOL.MEM", endRecord());
         t->put("PQDTOOL.MMK", markFile({}));
       },
       "PQDTOOL.MEM: holds no item; remove it as pqdtool does on leaving the mode", 0},
  };
  for (const Case &c : cases) {
    std::filesystem::remove_all(data);
    std::filesystem::create_directory(data);
    c.damage(this);
    const auto damaged = files(data);

    // Reading a damaged set lists what the store recovers and mends nothing.
    Outcome listed = pqdutil({"list"});
    EXPECT_EQ(listed.code, 0) << c.name << ": " << listed.err;
    EXPECT_EQ(lineCount(listed.out), c.items) << c.name << ":\n" << listed.out;
    EXPECT_EQ(files(data), damaged) << c.name << ": list changed a file";

    Outcome found = pqdutil({"check"});
    EXPECT_EQ(found.code, 4) << c.name << ": " << found.err;
    EXPECT_NE(found.out.find(c.problem + "\n"), std::string::npos) << c.name << ":\n" << found.out;
    EXPECT_EQ(files(data), damaged) << c.name << ": check without --repair changed a file";

    Outcome repaired = pqdutil({"check", "--repair"});
    EXPECT_EQ(repaired.code, 0) << c.name << ": " << repaired.err;
    EXPECT_NE(repaired.out.find(c.problem + ": repaired\n"), std::string::npos) << c.name << ":\n" << repaired.out;
    EXPECT_EQ(lineCount(repaired.out), lineCount(found.out)) << c.name << ": the repairs are the ones listed";

    Outcome again = pqdutil({"check"});
    EXPECT_EQ(again.code, 0) << c.name << ": " << again.out << again.err;
    EXPECT_EQ(again.out, "") << c.name;
  }
}

// A directory, a FIFO or a link to nothing under a data set's name is no
// missing file: pqdtool refuses to open it, so check must not offer to make
// the file anew (its repair then failed with an open error), nor list and
// export show the pair as if the mark file were lost.  A FIFO would also
// hold a plain copy of it for ever.
TEST_F(CheckTest, SomethingThatIsNoFileInAFilesPlaceIsNamedNotTakenForMissing) {
  const std::vector<std::pair<std::string, std::function<void(const std::filesystem::path &)>>> obstacles = {
      {"a directory", [](const std::filesystem::path &p) { std::filesystem::create_directory(p); }},
      {"a FIFO", [](const std::filesystem::path &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a link to nothing", [](const std::filesystem::path &p) { std::filesystem::create_symlink("nowhere", p); }},
  };
  for (const auto &[what, make] : obstacles) {
    std::filesystem::remove_all(data);
    std::filesystem::create_directory(data);
    put("PQDTOOL.TEL", join({records({"ADAMS|1|", "BAKER|2|"}), endRecord()}));
    make(data / "PQDTOOL.TMK");
    for (const std::vector<std::string> &args : {std::vector<std::string>{"check"}, {"list", "telephone"}}) {
      Outcome run = pqdutil(args);
      EXPECT_EQ(run.code, 1) << what << " " << args[0];
      EXPECT_NE(run.err.find("PQDTOOL.TMK: is not a file"), std::string::npos) << what << " " << run.err;
      EXPECT_EQ(run.out, "") << what;
    }
  }
}

}  // namespace
}  // namespace utiltest
