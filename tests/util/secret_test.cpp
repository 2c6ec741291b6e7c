// pqdutil on the secret area: the password from a private file (a file
// others may read is refused), its items listed, a pair without the key named.
#include <sys/stat.h>

#include "frame/critical.h"
#include "platform/dos.h"
#include "secret/secret_records.h"
#include "tests/util/util_fixture.h"

namespace utiltest {
namespace {

constexpr uint8_t kKey = 0x5A;

class SecretUtilTest : public UtilTest {
 public:
  void SetUp() override {
    UtilTest::SetUp();
    // The password record as pqdtool writes it.
    resetDos();
    dosSetDataDirectory(data.c_str());
    installCriticalErrorHandling();
    resetSecretState();
    secretState.scrambleKey = kKey;
    ASSERT_EQ(writePasswordRecord(reinterpret_cast<const uint8_t *>("OPEN SESAME"), 11), 0);
    restoreCriticalErrorHandling();
    resetDos();
    put("PQD@SEC.TEL", scrambled(join({records({"SECRET|9|"}), endRecord(kKey)}), kKey));
    put("PQD@SEC.TMK", markFile({1 | storetest::kMark}));
    password = (root / "password").string();
    std::ofstream(password) << "OPEN SESAME\n";
    chmod(password.c_str(), 0600);
  }
  std::string password;
};

TEST_F(SecretUtilTest, ThePasswordFileOpensTheArea) {
  Outcome listed = pqdutil({"--password-file", password, "list", "telephone"});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out, "*\tSECRET\t9\n");

  std::ofstream(password) << "WRONG\n";
  Outcome wrong = pqdutil({"--password-file", password, "list", "telephone"});
  EXPECT_EQ(wrong.code, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(lineCount(wrong.err), 1) << wrong.err;

  std::ofstream(password) << "OPEN SESAME\n";
  chmod(password.c_str(), 0644);
  Outcome open = pqdutil({"--password-file", password, "list", "telephone"});
  EXPECT_EQ(open.code, 1);
  EXPECT_NE(open.err.find("chmod 600"), std::string::npos) << open.err;
  EXPECT_EQ(open.out, "");
}

TEST_F(SecretUtilTest, CheckNamesAPairWithoutTheKeyAndLeavesIt) {
  put("PQD@SEC.MEM", scrambled(join({records({"other"}), endRecord(0x33)}), 0x33));
  put("PQD@SEC.MMK", markFile({1}));
  const auto before = files(data);
  for (const char *repair : {"", "--repair"}) {
    std::vector<std::string> args = {"--password-file", password, "check"};
    if (*repair != 0) {
      args.push_back(repair);
    }
    Outcome run = pqdutil(args);
    EXPECT_EQ(run.code, 4) << repair << ": " << run.err;
    EXPECT_EQ(lineCount(run.out), 1) << run.out;
    EXPECT_EQ(run.out.rfind("PQD@SEC.MEM: does not carry the secret area's key", 0), 0u) << run.out;
  }
  EXPECT_EQ(files(data), before);
}

}  // namespace
}  // namespace utiltest
