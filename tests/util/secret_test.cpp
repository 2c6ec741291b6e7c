// pqdutil on the secret area: the password from a private file (a file
// others may read is refused), its items listed, exported and imported apart
// from the open area's, a pair without the key named.
#include <sys/stat.h>

#include <algorithm>

#include "frame/critical.h"
#include "platform/dos.h"
#include "secret/secret_records.h"
#include "tests/util/util_fixture.h"

namespace utiltest {
namespace {

// Scrambles the secret telephone pair and goes into its end record. SetUp also sets it in
// secretState before the password record is written; the check test uses 0x33 to get a pair that
// does not match.
constexpr uint8_t kKey = 0x5A;

// The password record is made by calling the secret code inside the test process, while pqdutil
// runs as a process of its own and shares nothing with it but the files on disk.
class SecretUtilTest : public UtilTest {
 public:
  void SetUp() override {
    UtilTest::SetUp();
    // The password record as pqdtool writes it.
    resetDos();
    // The directory must be set before writePasswordRecord, so that the record lands in this
    // test's own data directory.
    dosSetDataDirectory(data.c_str());
    installCriticalErrorHandling();
    resetSecretState();
    // Set after the reset and before the record is written, so that record and scrambled files
    // agree on one key.
    secretState.scrambleKey = kKey;
    // 11 is the length of OPEN SESAME without the terminating zero.
    ASSERT_EQ(writePasswordRecord(reinterpret_cast<const uint8_t *>("OPEN SESAME"), 11), 0);
    restoreCriticalErrorHandling();
    resetDos();
    put("PQD@SEC.TEL", scrambled(join({records({"SECRET|9|"}), endRecord(kKey)}), kKey));
    // Record number 1 with the mark bit added; that bit is what shows as the leading * when the
    // item is listed.
    put("PQD@SEC.TMK", markFile({1 | storetest::kMark}));
    password = (root / "password").string();
    // The newline is not part of the password: the record was written for 11 characters, the file
    // holds 12.
    std::ofstream(password) << "OPEN SESAME\n";
    chmod(password.c_str(), 0600);
  }
  std::string password;
};

TEST_F(SecretUtilTest, ThePasswordFileOpensTheArea) {
  Outcome listed = pqdutil({"--password-file", password, "list", "telephone"});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out, "*\tSECRET\t9\n");

  // Rewriting the file keeps its 0600 mode, so only the wrong password can make this run fail.
  std::ofstream(password) << "WRONG\n";
  Outcome wrong = pqdutil({"--password-file", password, "list", "telephone"});
  EXPECT_EQ(wrong.code, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(lineCount(wrong.err), 1) << wrong.err;

  // The right password again, so that only the 0644 mode can be the reason for the refusal.
  std::ofstream(password) << "OPEN SESAME\n";
  chmod(password.c_str(), 0644);
  Outcome open = pqdutil({"--password-file", password, "list", "telephone"});
  EXPECT_EQ(open.code, 1);
  EXPECT_NE(open.err.find("chmod 600"), std::string::npos) << open.err;
  EXPECT_EQ(open.out, "");
}

// What goes out of the secret area is the secret area's alone, in files only
// their owner may read; what comes in goes into it, scrambled, and the open
// area's files stay as they were (and the other way round).
TEST_F(SecretUtilTest, ExportAndImportKeepTheAreasApart) {
  // An open item beside the secret one, so that each export has something it must leave out.
  put("PQDTOOL.TEL", join({records({"PLAIN|1"}), endRecord()}));
  put("PQDTOOL.TMK", markFile({1}));
  const std::vector<std::string> secret{"--secret", "--password-file", password};
  // Puts the global options before the command. The arguments are taken by value, so the table of
  // exports below is not changed.
  auto inSecret = [&](std::vector<std::string> args) {
    args.insert(args.begin(), secret.begin(), secret.end());
    return args;
  };

  // Each args list ends with the option that takes a path; the loop appends the target as its
  // value.
  struct Export {
    bool secret;
    std::vector<std::string> args;
    std::string target;
  } exports[] = {
      {false, {"export", "telephone", "--format", "csv", "-o"}, "open.csv"},
      {true, {"export", "telephone", "--format", "csv", "-o"}, "secret.csv"},
      {true, {"export", "telephone", "--format", "vcard", "--vdir"}, "secret-vdir"},
  };
  for (const Export &e : exports) {
    SCOPED_TRACE(e.target);
    std::vector<std::string> args = e.secret ? inSecret(e.args) : e.args;
    const std::filesystem::path target = root / e.target;
    args.push_back(target.string());
    Outcome run = pqdutil(args);
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<std::filesystem::path> written;
    // A vdir export makes a folder and a CSV export one file; both become a list of paths, so the
    // same checks serve for either.
    if (std::filesystem::is_directory(target)) {
      for (const auto &entry : std::filesystem::directory_iterator(target)) {
        written.push_back(entry.path());
      }
    } else {
      written.push_back(target);
    }
    // Each area holds one item, so even the vdir must hold exactly one file.
    ASSERT_EQ(written.size(), 1u);
    const std::string text = slurp(written[0].string());
    EXPECT_EQ(text.find(e.secret ? "SECRET" : "PLAIN") != std::string::npos, true) << text;
    EXPECT_EQ(text.find(e.secret ? "PLAIN" : "SECRET"), std::string::npos) << text;
    if (e.secret) {
      struct stat st {};
      ASSERT_EQ(stat(written[0].c_str(), &st), 0);
      // 077 keeps the permission bits of group and others: mode 0600 leaves 0, while 0640 would
      // leave 040 and fail.
      EXPECT_EQ(st.st_mode & 077, 0u) << "a secret item in the clear for others to read";
    }
  }

  // The cards lie in root, not in the data directory, so they do not show up in the snapshots of
  // it.
  std::ofstream(root / "hidden.vcf") << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:HIDDEN\r\nTEL:7\r\nEND:VCARD\r\n";
  std::ofstream(root / "open.vcf") << "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:OPEN\r\nTEL:8\r\nEND:VCARD\r\n";
  const std::string hidden = (root / "hidden.vcf").string(), open = (root / "open.vcf").string();
  const auto before = files(data);
  Outcome dry = pqdutil(inSecret({"import", "telephone", hidden, "--format", "vcard", "--dry-run"}));
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out, "\tHIDDEN\t7\n1 item would be stored, 0 skipped\n");
  EXPECT_EQ(files(data), before);

  Outcome into = pqdutil(inSecret({"import", "telephone", hidden, "--format", "vcard"}));
  EXPECT_EQ(into.code, 0) << into.err;
  EXPECT_EQ(get("PQDTOOL.TEL"), before.at("PQDTOOL.TEL"));
  EXPECT_EQ(get("PQDTOOL.TMK"), before.at("PQDTOOL.TMK"));
  const Bytes stored = get("PQD@SEC.TEL");
  EXPECT_EQ(std::search(stored.begin(), stored.end(), std::begin("HIDDEN"), std::end("HIDDEN") - 1), stored.end())
      << "the secret item is on the disk in the clear";
  EXPECT_EQ(pqdutil(inSecret({"list", "telephone"})).out, "\tHIDDEN\t7\n*\tSECRET\t9\n");

  // A new snapshot, since the import above has changed the secret files.
  const auto secretBefore = files(data);
  Outcome plain = pqdutil({"import", "telephone", open, "--format", "vcard"});
  EXPECT_EQ(plain.code, 0) << plain.err;
  // This import was given no password, and the secret pair and PQD@SYS must come through it byte
  // for byte.
  for (const char *file : {"PQD@SEC.TEL", "PQD@SEC.TMK", "PQD@SYS"}) {
    EXPECT_EQ(get(file), secretBefore.at(file)) << file;
  }
  EXPECT_EQ(pqdutil({"list", "telephone"}).out, "\tOPEN\t8\n\tPLAIN\t1\n");
  EXPECT_EQ(pqdutil(inSecret({"list", "telephone"})).out, "\tHIDDEN\t7\n*\tSECRET\t9\n");
}

TEST_F(SecretUtilTest, CheckNamesAPairWithoutTheKeyAndLeavesIt) {
  // The pair is consistent in itself, with 0x33 both as scramble key and in its end record; it
  // only disagrees with the 0x5A of the password record.
  put("PQD@SEC.MEM", scrambled(join({records({"other"}), endRecord(0x33)}), 0x33));
  put("PQD@SEC.MMK", markFile({1}));
  const auto before = files(data);
  // The empty string stands for the run without --repair. It is not passed on, as pqdutil would
  // get it as an empty argument.
  for (const char *repair : {"", "--repair"}) {
    std::vector<std::string> args = {"--password-file", password, "check"};
    if (*repair != 0) {
      args.push_back(repair);
    }
    Outcome run = pqdutil(args);
    // The same code with and without --repair: the pair is reported, not mended, and the snapshot
    // below shows that no byte changed.
    EXPECT_EQ(run.code, 4) << repair << ": " << run.err;
    EXPECT_EQ(lineCount(run.out), 1) << run.out;
    EXPECT_EQ(run.out.rfind("PQD@SEC.MEM: does not carry the secret area's key", 0), 0u) << run.out;
  }
  EXPECT_EQ(files(data), before);
}

}  // namespace
}  // namespace utiltest
