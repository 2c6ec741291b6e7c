// pqdutil receive and send over a pseudo-terminal with pqdsim, the organizer
// simulator, at its other end: the same exchange code as pqdtool's, Ctrl-C
// as Esc, a fresh data set for --into and --backup.
#include <pty.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/util/util_fixture.h"

namespace utiltest {
namespace {

// pqdsim on a link of its own for one exchange.
struct Organizer {
  // Declared before link and so built first, which is why the constructor hands command() its
  // linkPath parameter: the link member does not exist yet at that point.
  Background process;
  std::string link;
  Organizer(const std::string &linkPath, const std::vector<std::string> &arguments, const std::string &log)
      : process(command(linkPath, arguments), log), link(linkPath) {
    // The simulator makes its link only after it has started, so poll for it, up to 5000 waits of
    // 1 ms. Without this pqdutil could try to open a port that is not there yet. A timeout is not
    // reported here; it shows up as a failed exchange in the test.
    for (int i = 0; i < 5000 && access(link.c_str(), F_OK) != 0; ++i) {
      usleep(1000);
    }
  }
  // Static because it runs in the initializer list, before there is a complete object to call it
  // on.
  static std::vector<std::string> command(const std::string &link, const std::vector<std::string> &arguments) {
    std::vector<std::string> words = {PQDSIM_PATH, "--link", link};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
  }
  int wait() { return process.wait(); }
};

class ExchangeUtilTest : public UtilTest {
 public:
  // One path serves the whole test, so a loop that starts several organizers waits for each to end
  // before it makes the next.
  std::string link() { return (root / "organizer").string(); }
  // The stream is a temporary that closes at the end of its statement, so the text is on the disk
  // before the path is handed to another process.
  std::string write(const std::string &name, const std::string &text) {
    std::string path = (root / name).string();
    std::ofstream(path) << text;
    return path;
  }
};

TEST_F(ExchangeUtilTest, ReceiveIntoAFreshDataSet) {
  // The doubled backslash puts the four characters \x0A in the file, the simulator's way of
  // writing the byte between two fields. "T * SMITH\x0A555" therefore arrives as record SMITH|555,
  // and its asterisk as the mark on index entry 1.
  const std::string items = write("items.txt", "T * SMITH\\x0A555\nM A MEMO\nS 2026-12-24 09:30 - - XMAS\n");
  Organizer organizer(link(), {"--send", items, "--timeout", "20"}, (root / "sim.log").string());
  const std::filesystem::path into = root / "received";
  Outcome run = pqdutil({"receive", "--port", link(), "--into", into.string()});
  EXPECT_EQ(organizer.wait(), 0) << slurp((root / "sim.log").string());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "") << "silent on success, no progress line off a terminal";
  EXPECT_EQ(get(into, "PQDTOOL.TEL"), join({records({"SMITH|555"}), endRecord()}));
  EXPECT_EQ(get(into, "PQDTOOL.TMK"), markFile({1 | storetest::kMark}));
  EXPECT_EQ(get(into, "PQDTOOL.MEM"), join({records({"A MEMO"}), endRecord()}));
  EXPECT_EQ(get(into, "PQDTOOL.SCH"), join({records({"XMAS"}), endRecord()}));
  EXPECT_TRUE(files(data).empty()) << "the working data set was touched";

  // A directory that holds a data set is refused before the line is used.
  Outcome again = pqdutil({"receive", "--port", link(), "--into", into.string()});
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(lineCount(again.err), 1) << again.err;
}

TEST_F(ExchangeUtilTest, ReceiveBackupNamesItsNewDirectory) {
  const std::string items = write("items.txt", "B ACME\\x0ABROWN\n");
  Organizer organizer(link(), {"--send", items, "--timeout", "20"}, (root / "sim.log").string());
  Outcome run = pqdutil({"receive", "--port", link(), "--backup"});
  EXPECT_EQ(organizer.wait(), 0);
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_EQ(lineCount(run.out), 1) << run.out;
  // Drops the newline after the directory's name. The assertion of one line above also keeps
  // size() - 1 from wrapping on empty output.
  const std::string made = run.out.substr(0, run.out.size() - 1);
  EXPECT_EQ(std::filesystem::path(made).parent_path(), data);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(std::filesystem::path(made).filename().string().rfind("receive-", 0), 0u) << made;
  EXPECT_EQ(get(made, "PQDTOOL.BSI"), join({records({"ACME|BROWN"}), endRecord()}));
}

TEST_F(ExchangeUtilTest, SendAllOrTheModesNamed) {
  put("PQDTOOL.TEL", join({records({"ADAMS|123", "BAKER|456"}), endRecord()}));
  // Index entries are record numbers counted from 1 with flag bits added: 2 | kMark is BAKER,
  // marked, which the organizer must hear as "T * BAKER".
  put("PQDTOOL.TMK", markFile({1, 2 | storetest::kMark}));
  put("PQDTOOL.MEM", join({records({"NOTE"}), endRecord()}));
  put("PQDTOOL.MMK", markFile({1}));
  const auto before = files(data);
  struct Case {
    std::vector<std::string> modes;
    std::string heard;
  };
  // No mode means all that hold items, telephone before memo; named modes go in the order given,
  // so "memo telephone" turns the two round.
  const std::vector<Case> cases = {
      {{}, "T ADAMS\\x0A123\nT * BAKER\\x0A456\nM NOTE\n"},
      {{"memo"}, "M NOTE\n"},
      {{"memo", "telephone"}, "M NOTE\nT ADAMS\\x0A123\nT * BAKER\\x0A456\n"},
  };
  for (const Case &c : cases) {
    const std::string got = (root / "got.txt").string();
    // Otherwise a run that sent nothing could pass on the text left by the case before.
    std::filesystem::remove(got);
    Organizer organizer(link(), {"--out", got, "--timeout", "20"}, (root / "sim.log").string());
    std::vector<std::string> args = {"send", "--port", link()};
    args.insert(args.end(), c.modes.begin(), c.modes.end());
    Outcome run = pqdutil(args);
    EXPECT_EQ(organizer.wait(), 0) << run.err;
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(slurp(got), c.heard) << c.modes.size();
  }
  EXPECT_EQ(files(data), before) << "send changed the data set";
}

// With standard error on a terminal the progress line shows each mode as
// it goes and is cleared at the end.
TEST_F(ExchangeUtilTest, AProgressLineOnATerminal) {
  put("PQDTOOL.TEL", join({records({"ADAMS|123", "BAKER|456"}), endRecord()}));
  put("PQDTOOL.TMK", markFile({1, 2}));
  const std::string got = (root / "got.txt").string();
  Organizer organizer(link(), {"--out", got, "--timeout", "20"}, (root / "sim.log").string());
  int terminal = -1;
  // The child gets the new terminal as its standard input, output and error, which is what turns
  // the progress line on; the fixture's pqdutil() cannot show it.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(PQDUTIL_PATH, PQDUTIL_PATH, "--data", data.c_str(), "send", "--port", link().c_str(), "telephone",
          static_cast<char *>(nullptr));
    // Reached only if execl fails. _exit leaves without running the test program's own exit
    // handlers in the child, and 127 fails the status check below.
    _exit(127);
  }
  std::string shown;
  char buffer[256];
  // Drain the terminal before waiting for the child, which could otherwise block on a full buffer
  // and never end. Once the child's side is closed read returns 0 or, on Linux, -1 with EIO; both
  // end the loop.
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<size_t>(n));
  }
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
  EXPECT_EQ(organizer.wait(), 0);
  EXPECT_NE(shown.find("\rsend: telephone"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" items "), std::string::npos) << shown;
  // The four characters are carriage return, escape, [ and K: back to the first column, then erase
  // to the end of the line.
  EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "the line is cleared at the end";
}

TEST_F(ExchangeUtilTest, CtrlCEndsTheExchangeAsEscDoes) {
  put("PQDTOOL.TEL", join({records({"ADAMS|123"}), endRecord()}));
  put("PQDTOOL.TMK", markFile({1}));
  // An organizer that never answers the call, and one that never calls:
  // each waits until stopped.  A send has called, so the organizer hears
  // the stop; a receive that was never called has no one to tell.
  struct Case {
    const char *verb;
    const char *told;
    // The last character the organizer should have received, or empty if nothing was sent.
    std::string heard;
    const char *lifetime;  // seconds: nothing ends the one that never calls
  } cases[] = {
      {"send", "the abort went to the organizer", "!", "20"},
      {"receive", "the organizer was not told", "", "3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.verb);
    const std::string heard = (root / "heard").string();
    std::filesystem::remove(heard);
    Organizer organizer(link(), {"--silent", "--heard", heard, "--timeout", c.lifetime}, (root / "sim.log").string());
    std::vector<std::string> command = {PQDUTIL_PATH, "--data", data.string(), c.verb, "--port", link()};
    if (std::string(c.verb) == "receive") {
      command.insert(command.end(), {"--into", (root / "received").string()});
    }
    // Run in the background because the test needs the process id to signal it while it is still
    // waiting.
    Background pqdutil(command, (root / "pqdutil.err").string());
    // Time to open the line and, for send, to make the call; an interrupt before that would find
    // no exchange to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pqdutil.pid, SIGINT);
    const int code = pqdutil.wait();
    // 128 plus 2, the number of SIGINT, as shells report an interrupted program.
    EXPECT_EQ(code, 130);
    const std::string err = slurp((root / "pqdutil.err").string());
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_NE(err.find("Ctrl-C"), std::string::npos) << err;
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    // The file of heard characters is read only after the simulator has ended. Its exit code is
    // left unchecked, as the exchange was broken off on purpose.
    organizer.wait();
    const std::string line = slurp(heard);
    // A text of four characters gives substr(3), its last one. The empty case needs its own start
    // of 0, since size() - 1 would wrap and substr would throw.
    EXPECT_EQ(line.substr(line.empty() ? 0 : line.size() - 1), c.heard) << "the last character on the line";
  }
}

// Ctrl-C in the middle of an exchange: the stop character is the last the
// organizer hears from us, as after Esc in pqdtool, and it stops.
TEST_F(ExchangeUtilTest, CtrlCMidwayPutsTheStopCharacterOnTheLine) {
  std::string items;
  std::vector<std::string> names;
  std::vector<uint16_t> order;
  // Builds the same forty entries twice, for the simulator to send and for pqdutil to send. For i
  // = 0 that is the item "T NAME00\x0A555", the record NAME00|555 and index entry 1; two digits
  // keep the names in alphabetical order.
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "NAME%02d", i);
    items += std::string("T ") + name + "\\x0A555\n";
    names.push_back(std::string(name) + "|555");
    order.push_back(static_cast<uint16_t>(i + 1));
  }
  const std::string itemFile = write("items.txt", items);
  put("PQDTOOL.TEL", join({records(names), endRecord()}));
  put("PQDTOOL.TMK", markFile(order));
  for (const bool receiving : {true, false}) {
    SCOPED_TRACE(receiving ? "receive" : "send");
    const std::string heard = (root / "heard").string();
    const std::filesystem::path into = root / "received";
    std::filesystem::remove(heard);
    std::filesystem::remove_all(into);
    // At 1200 bps forty items take some seconds: time to stop them midway.
    std::vector<std::string> simulated = {"--pace", "--bps", "1200", "--heard", heard, "--timeout", "30"};
    // The simulator takes the opposite part: it sends the item file when pqdutil receives, and
    // writes what it gets when pqdutil sends.
    simulated.insert(simulated.end(), {receiving ? "--send" : "--out", receiving ? itemFile : (root / "got").string()});
    Organizer organizer(link(), simulated, (root / "sim.log").string());
    std::vector<std::string> command = {PQDUTIL_PATH, "--data", data.string(), receiving ? "receive" : "send",
                                        "--port", link(), "--speed", "1200"};
    if (receiving) {
      command.insert(command.end(), {"--into", into.string()});
    }
    Background pqdutil(command, (root / "pqdutil.err").string());
    if (receiving) {
      // Some items stored: the organizer is sending.
      auto stored = [&] { return get(into, "PQDTOOL.TEL").size(); };
      // Waits up to about 10 s for the telephone file to reach 1152 bytes, so the interrupt falls
      // after the first items and well before the fortieth.
      for (int i = 0; i < 1000 && stored() < 3 * 384; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_GE(stored(), 3u * 384) << "no items arrived";
    } else {
      // Sending leaves the data set as it was, so there is no file to watch. Forty items of at
      // least ten characters need over 3 s at 1200 bps with ten bits a character, so 1.5 s falls
      // inside the exchange.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    kill(pqdutil.pid, SIGINT);
    EXPECT_EQ(pqdutil.wait(), 130);
    organizer.wait();
    const std::string err = slurp((root / "pqdutil.err").string());
    EXPECT_NE(err.find("Ctrl-C"), std::string::npos) << err;
    const std::string line = slurp(heard);
    ASSERT_FALSE(line.empty()) << slurp((root / "sim.log").string());
    EXPECT_EQ(line.back(), '!') << "the organizer was not told";
    // Shows that the simulator broke off, and did not get all forty items before the stop came.
    EXPECT_NE(slurp((root / "sim.log").string()).find("exchange not ended"), std::string::npos);
  }
}

TEST_F(ExchangeUtilTest, AReceivingPqdutilHoldsTheDirectoryAgainstPqdtool) {
  // Nobody calls on this line, so the receive keeps waiting and keeps its lock for as long as the
  // test needs it.
  SilentLine line;
  ASSERT_FALSE(line.path.empty());
  Background receiving({PQDUTIL_PATH, "--data", data.string(), "receive", "--port", line.path},
                       (root / "pqdutil.err").string());
  std::string holder;
  // Waits for text in the lock file, not just for the file, for up to about 10 s.
  for (int i = 0; i < 1000 && holder.empty(); ++i) {
    holder = slurp((data / "PQD@RUN.LCK").string());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Text that is still empty gives 0, which is no child's process id, so a timeout fails here too.
  ASSERT_EQ(std::atoi(holder.c_str()), receiving.pid);
  std::ofstream(root / "second.txt") << "text\nkey Esc\n";
  const std::string command = std::string("timeout 60 ") + PQDTOOL_PATH + " --headless --script " +
                              quoted((root / "second.txt").string()) + " --data " + quoted(data.string()) + " > " +
                              quoted((root / "second.out").string()) + " 2>&1";
  const int status = std::system(command.c_str());
  // timeout passes on the exit code of pqdtool and gives 124 when it has to stop it, so 1 is
  // pqdtool's own refusal.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(slurp((root / "second.out").string()).find("DATA IN USE !!"), std::string::npos);
  kill(receiving.pid, SIGINT);
  EXPECT_EQ(receiving.wait(), 130) << slurp((root / "pqdutil.err").string());
  EXPECT_FALSE(std::filesystem::exists(data / "PQD@RUN.LCK")) << "the lock files go with their holder";
}

}  // namespace
}  // namespace utiltest
