// One exchange each way through the whole program: pqdtool run headless on a
// script that picks the menu entries, its COM1 a pseudo-terminal, pqdsim the
// organizer at its other end.  Real time, real termios.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/unit/store_fixture.h"

namespace {

using storetest::Bytes;

struct Organizer {
  pid_t pid = -1;
  std::string link;
  Organizer(const std::string &linkPath, const std::vector<std::string> &arguments) : link(linkPath) {
    unlink(link.c_str());
    pid = fork();
    if (pid == 0) {
      std::vector<std::string> words = {PQDSIM_PATH, "--link", link};
      words.insert(words.end(), arguments.begin(), arguments.end());
      std::vector<char *> argv;
      for (std::string &w : words) {
        argv.push_back(w.data());
      }
      argv.push_back(nullptr);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int i = 0; i < 2000 && access(link.c_str(), F_OK) != 0; ++i) {
      usleep(1000);
    }
  }
  int wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Organizer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

class ExchangePtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pqd-exchange-pty-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    std::filesystem::create_directory(root / "data");
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  void put(const std::string &name, const Bytes &bytes) {
    std::ofstream out(root / "data" / name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Bytes get(const std::string &name) {
    std::ifstream in(root / "data" / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string read(const std::string &path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // pqdtool on a script with COM1 at the link; its exit code.
  int runPqdtool(const std::string &script, const std::string &link) {
    std::string scriptPath = (root / "script.txt").string();
    std::ofstream(scriptPath) << script;
    // A run that does not end fails (exit code 124) instead of hanging.
    std::string command = "timeout -k 5 " + std::to_string(timeoutSeconds) + " " + std::string(PQDTOOL_PATH) + " --headless --script " + scriptPath + " --data " +
                          (root / "data").string() + " --com1 " + link + " > " + (root / "out.txt").string() +
                          " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path root;
  int timeoutSeconds = 300;
};

TEST_F(ExchangePtyTest, ModeDataItemsGoToTheOrganizer) {
  put("PQDTOOL.TEL", storetest::join({storetest::records({"ADAMS|123", "BAKER|456"}), storetest::endRecord()}));
  put("PQDTOOL.TMK", storetest::markFile({1, 2 | storetest::kMark}));
  std::string link = (root / "organizer").string();
  std::string got = (root / "got.txt").string();
  Organizer organizer(link, {"--out", got, "--timeout", "20"});
  // TELEPHONE, FUNCTION, DATA COMMUNICATION, TRANSMIT, MODE DATA ITEMS, yes.
  // With the mouse in use, a click on the prompt's YES confirms.
  put("PQD@SYS", Bytes{1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
  int code = runPqdtool("key F1\nkey F6\ntype \"3\"\ntype \"1\"\ntype \"2\"\nclick 428 61\n", link);
  EXPECT_EQ(organizer.wait(), 0) << read((root / "out.txt").string());
  EXPECT_EQ(read(got), "T ADAMS\\x0A123\nT * BAKER\\x0A456\n");
  EXPECT_NE(code, 2) << read((root / "out.txt").string());
}

TEST_F(ExchangePtyTest, ReceivedItemsLandInTheirFiles) {
  std::string items = (root / "items.txt").string();
  std::ofstream(items) << "T * SMITH\\x0A555\nM A MEMO\nS 2026-12-24 09:30 - - XMAS\n";
  std::string link = (root / "organizer").string();
  Organizer organizer(link, {"--send", items, "--timeout", "20"});
  // TELEPHONE, IN, FUNCTION, DATA COMMUNICATION, RECEIVE; the program goes on
  // in the SCHEDULE, the mode of the last item.
  int code = runPqdtool("key F1\nkey F2\nkey F6\ntype \"3\"\ntype \"2\"\nwait 1\n", link);
  EXPECT_EQ(organizer.wait(), 0) << read((root / "out.txt").string());
  EXPECT_NE(code, 2) << read((root / "out.txt").string());
  EXPECT_EQ(get("PQDTOOL.TEL"), storetest::join({storetest::records({"SMITH|555"}), storetest::endRecord()}));
  EXPECT_EQ(get("PQDTOOL.TMK"), storetest::markFile({1 | storetest::kMark}));
  EXPECT_EQ(get("PQDTOOL.MEM"), storetest::join({storetest::records({"A MEMO"}), storetest::endRecord()}));
  EXPECT_EQ(get("PQDTOOL.SCH"), storetest::join({storetest::records({"XMAS"}), storetest::endRecord()}));
}

TEST_F(ExchangePtyTest, SelectedItemsAndAllData) {
  put("PQDTOOL.TEL", storetest::join({storetest::records({"ADAMS|1", "BAKER|2", "CLARK|3"}), storetest::endRecord()}));
  put("PQDTOOL.TMK", storetest::markFile({1, 2, 3}));
  put("PQDTOOL.MEM", storetest::join({storetest::records({"NOTE"}), storetest::endRecord()}));
  put("PQDTOOL.MMK", storetest::markFile({1}));
  std::string link = (root / "organizer").string();
  {
    // SET (F4 on the third page of the key bar) on the first and the third
    // item, then Enter.
    std::string got = (root / "selected.txt").string();
    Organizer organizer(link, {"--out", got, "--timeout", "20"});
    runPqdtool("key F1\nkey F6\ntype \"3\"\ntype \"1\"\ntype \"1\"\nkey F9\nkey F4\nkey S-Down\nkey S-Down\n"
               "key F4\nkey Enter\n",
               link);
    EXPECT_EQ(organizer.wait(), 0) << read((root / "out.txt").string());
    EXPECT_EQ(read(got), "T ADAMS\\x0A1\nT CLARK\\x0A3\n");
  }
  {
    // ALL DATA ITEMS runs from the main loop.  (The exchange reads the
    // keyboard for Esc, so the script ends with the choice.)
    std::string got = (root / "all.txt").string();
    Organizer organizer(link, {"--out", got, "--timeout", "20"});
    int code = runPqdtool("key F1\nkey F6\ntype \"3\"\ntype \"1\"\ntype \"3\"\nkey Enter\n", link);
    EXPECT_EQ(organizer.wait(), 0) << read((root / "out.txt").string());
    EXPECT_EQ(read(got), "T ADAMS\\x0A1\nT BAKER\\x0A2\nT CLARK\\x0A3\nM NOTE\n");
    EXPECT_NE(code, 2) << read((root / "out.txt").string());
  }
}

// A script that runs out while the exchange waits lets it finish: each wait
// ends by itself against an organizer that ends, stops or never answers,
// and the run then ends with code 3, long before the two minutes a silent
// line would take.
TEST_F(ExchangePtyTest, ScriptThatRunsOutInAWaitEndsWithTheExchange) {
  put("PQDTOOL.TEL", storetest::join({storetest::records({"ADAMS|1", "BAKER|2"}), storetest::endRecord()}));
  put("PQDTOOL.TMK", storetest::markFile({1, 2}));
  std::string empty = (root / "nothing.txt").string();
  std::ofstream(empty) << "";
  struct Case {
    const char *name;
    std::vector<std::string> organizer;
    const char *script;
  } cases[] = {
      // The call, then the exchange end before any mode header.
      {"receive from an organizer with nothing to send", {"--send", empty}, "key F1\nkey F2\nkey F6\ntype \"3\"\ntype \"2\"\n"},
      {"the connect call and its retries", {"--silent"}, "key F1\nkey F6\ntype \"3\"\ntype \"1\"\ntype \"2\"\nkey Enter\n"},
      {"an item's answer, then stop", {"--stop-at", "2"}, "key F1\nkey F6\ntype \"3\"\ntype \"1\"\ntype \"2\"\nkey Enter\n"},
      {"the all-data run", {"--stop-at", "2"}, "key F1\nkey F6\ntype \"3\"\ntype \"1\"\ntype \"3\"\nkey Enter\n"},
  };
  timeoutSeconds = 60;
  for (const Case &c : cases) {
    std::string link = (root / "organizer").string();
    std::vector<std::string> arguments = c.organizer;
    arguments.insert(arguments.end(), {"--out", (root / "got.txt").string(), "--timeout", "90"});
    Organizer organizer(link, arguments);
    EXPECT_EQ(runPqdtool(c.script, link), 3) << c.name << "\n" << read((root / "out.txt").string());
  }
}

}  // namespace
