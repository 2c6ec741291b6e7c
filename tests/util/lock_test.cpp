// The data directory's lock both ways: pqdtool (headless, waiting in a
// receive on a silent line) holds it while pqdutil tries, and a second
// pqdtool meets "DATA IN USE !!" without opening a file.
#include <chrono>
#include <thread>

#include "platform/data_lock.h"
#include "tests/util/util_fixture.h"

namespace utiltest {
namespace {

class LockTest : public UtilTest {
 public:
  std::string script(const std::string &name, const std::string &text) {
    std::string path = (root / name).string();
    std::ofstream(path) << text;
    return path;
  }
  // The holder's process id once the run lock names one (0 after 10 s).
  int waitForHolder() {
    for (int i = 0; i < 1000; ++i) {
      std::string text = slurp((data / kRunLockName).string());
      if (!text.empty()) {
        return std::atoi(text.c_str());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  // A second pqdtool on the same directory: its exit code and screen text.
  Outcome secondPqdtool() {
    std::string command = std::string("timeout 60 ") + PQDTOOL_PATH + " --headless --script " +
                          quoted(script("second.txt", "text\nkey Esc\n")) + " --data " + quoted(data.string()) +
                          " > " + quoted((root / "second.out").string()) + " 2>&1";
    Outcome run;
    int status = std::system(command.c_str());
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp((root / "second.out").string());
    return run;
  }
};

TEST_F(LockTest, PqdtoolHoldsTheDirectoryWhilePqdutilTries) {
  put("PQDTOOL.TEL", join({records({"ADAMS|1|"}), endRecord()}));
  put("PQDTOOL.TMK", markFile({1}));
  SilentLine line;
  ASSERT_FALSE(line.path.empty());
  // TELEPHONE, IN, FUNCTION, DATA COMMUNICATION, RECEIVE: waits for a call.
  // Run as our own child, so that it is reaped as soon as it is stopped: a
  // holder of the port left a zombie would keep its UUCP lock looking alive
  // for the next test's line.
  Background pqdtool({PQDTOOL_PATH, "--headless", "--script",
                      script("hold.txt", "key F1\nkey F2\nkey F6\ntype \"3\"\ntype \"2\"\n"), "--data",
                      data.string(), "--com1", line.path},
                     (root / "first.out").string());
  const int holder = waitForHolder();
  ASSERT_GT(holder, 0) << slurp((root / "first.out").string());

  Outcome refused = pqdutil({"check", "--repair"});
  EXPECT_EQ(refused.code, 3) << refused.err;
  EXPECT_EQ(lineCount(refused.err), 1) << refused.err;
  EXPECT_NE(refused.err.find("process " + std::to_string(holder)), std::string::npos) << refused.err;

  Outcome listed = pqdutil({"list", "telephone"});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out, "\tADAMS\t1\n") << "reading works while pqdtool runs";

  const auto before = files(data);
  Outcome second = secondPqdtool();
  EXPECT_EQ(second.code, 1) << second.out;
  EXPECT_NE(second.out.find("DATA IN USE !!"), std::string::npos) << second.out;
  EXPECT_EQ(files(data), before) << "the second pqdtool touched the data directory";

  pqdtool.stop();
  Outcome free = pqdutil({"check", "--repair"});
  EXPECT_EQ(free.code, 0) << "a holder that died leaves no lock behind: " << free.err;
}

TEST_F(LockTest, ALockHeldByAnotherProgramStopsPqdtool) {
  int holder = 0;
  ASSERT_EQ(dataLockTakeRun(data.c_str(), &holder), 0);
  Outcome second = secondPqdtool();
  dataLockReleaseRun();
  EXPECT_EQ(second.code, 1) << second.out;
  EXPECT_NE(second.out.find("DATA IN USE !!"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("DATA IN USE !"), std::string::npos);
}

}  // namespace
}  // namespace utiltest
