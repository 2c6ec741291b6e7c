// pqdinst driven through a pseudo-terminal: keys in, screen bytes out, and
// PQD@SYS and AUTOEXEC.BAT checked byte for byte afterwards.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/scenario/scenario_runner.h"

namespace {

// Runs the installer the way a user would and hands the tests what it left behind. runInstaller
// forks it onto a pseudo-terminal, types the keys once the prompt has appeared, and fills this
// struct with the exit code, the bytes read from the master and whether the terminal modes came
// back. The tests then compare these, and the files in the Scenario directory, with exact expected
// bytes. Settings are built with settings(), and a file that must be absent is expressed as an
// empty optional. The last tests go through the shell instead, to cover piped input and bad
// arguments.
struct InstallerRun {
  int exitCode = -1;
  std::string screen;
  bool terminalRestored = false;
};

// The prompt position: the menu waits for a key right after writing it.
const std::string kPrompt = "\x1b[17;33H";

// Waits up to waitMs for the first bytes, then takes whatever else is already queued. An empty
// string means that nothing came in time, which the caller treats as a normal round, not as an
// error.
std::string readAvailable(int fd, int waitMs) {
  std::string bytes;
  pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, waitMs) > 0 && (p.revents & POLLIN) != 0) {
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    bytes.append(buffer, static_cast<size_t>(got));
    // Once something has arrived the later polls do not wait, so a steady pause is spent at most
    // once per call.
    waitMs = 0;
  }
  return bytes;
}

// Starts pqdinst on a fresh pseudo-terminal in its cooked state, waits until
// the menu asks for a key, types `keys` and collects the screen until the
// program has ended.  A run that never ends is killed after about a minute
// so that a lost key cannot hang the suite.
InstallerRun runInstaller(const std::string &data, const std::vector<std::string> &args, const std::string &keys,
                          const std::string &faults = "") {
  InstallerRun run;
  int master = -1;
  int slave = -1;
  winsize size = {25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  // Taken before the fork, while nothing else can have changed the terminal, so it is the
  // reference for terminalRestored.
  termios before = {};
  tcgetattr(slave, &before);
  pid_t child = fork();
  if (child == 0) {
    // A runner started without standard input (or output) gives the pair
    // the numbers of those streams: the master goes before the streams are
    // set, and the slave is closed only where it is not one of them, or the
    // installer would start with its input closed.
    close(master);
    // A process must lead a session without a controlling terminal before TIOCSCTTY can give it
    // one, so setsid comes first.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (slave != stream) {
        dup2(slave, stream);
      }
    }
    if (slave > STDERR_FILENO) {
      close(slave);
    }
    // The environment is changed after the fork, so the test process keeps its own and one run's
    // directory or faults cannot reach the next.
    setenv("PQD_DATA", data.c_str(), 1);
    if (faults.empty()) {
      // A PQD_FAULTS inherited from the shell that started the tests would otherwise make a plain
      // run fail.
      unsetenv("PQD_FAULTS");
    } else {
      setenv("PQD_FAULTS", faults.c_str(), 1);
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(PQDINST_PATH));
    for (const std::string &arg : args) {
      argv.push_back(const_cast<char *>(arg.c_str()));
    }
    // execv needs a null pointer after the last argument. The other pointers refer to strings in
    // args, which live until the exec replaces the process.
    argv.push_back(nullptr);
    execv(PQDINST_PATH, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test runner, and 127 then shows up as the exit code.
    _exit(127);
  }
  bool typed = false;
  int status = 0;
  bool ended = false;
  // 600 rounds of up to 100 ms give the minute. The parent still holds the slave open, so a quiet
  // or ended child makes the poll time out instead of reporting a hangup.
  for (int round = 0; round < 600 && !ended; ++round) {
    run.screen += readAvailable(master, 100);
    // The search covers the whole screen collected so far, so a prompt split over two reads is
    // still found. The prompt stays in that text, which is why `typed` is needed to send the keys
    // once.
    if (!typed && run.screen.find(kPrompt) != std::string::npos) {
      // The first prompt comes after raw mode is on: nothing gets echoed.
      ssize_t written = write(master, keys.data(), keys.size());
      EXPECT_EQ(written, static_cast<ssize_t>(keys.size()));
      typed = true;
    }
    // WNOHANG returns 0 while the child is still running. When it returns the child's number, the
    // child is reaped and status is valid.
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  if (!ended) {
    kill(child, SIGKILL);
    // After the kill a blocking wait reaps the child, so no zombie is left. The status then tells
    // of a signal, and exitCode becomes -1.
    waitpid(child, &status, 0);
    ADD_FAILURE() << "pqdinst did not end; screen so far:\n" << run.screen;
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  termios after = {};
  // This works after the child has gone because the parent kept its own slave descriptor. It has
  // to come before the close below.
  tcgetattr(slave, &after);
  run.terminalRestored = after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
                         after.c_oflag == before.c_oflag && after.c_cc[VMIN] == before.c_cc[VMIN];
  // What the installer wrote just before it ended may still be on its way
  // through the terminal layer, later on a busy machine: a look at the
  // master now can miss the last text.  With every slave closed, a read
  // gives what is left and then an error, so the screen is whole.
  close(slave);
  for (;;) {
    pollfd p = {master, POLLIN, 0};
    char buffer[4096];
    // A poll that sees nothing for ten seconds counts as the end too, so a slave still held by
    // some other process cannot block the test forever.
    ssize_t got = poll(&p, 1, 10000) > 0 ? read(master, buffer, sizeof buffer) : -1;
    if (got <= 0) {
      break;
    }
    run.screen.append(buffer, static_cast<size_t>(got));
  }
  close(master);
  return run;
}

// Builds PQD@SYS: five 16-bit words, low byte first, then the tail unchanged. settings(2, 1, 1, 3,
// 4) gives the bytes 02 00 01 00 01 00 03 00 04 00.
std::string settings(int mouse, int port, int keys, int frame, int code, const std::string &tail = "") {
  std::string bytes;
  for (int word : {mouse, port, keys, frame, code}) {
    bytes.push_back(static_cast<char>(word & 0xFF));
    bytes.push_back(static_cast<char>((word >> 8) & 0xFF));
  }
  return bytes + tail;
}

// Keeps a missing file apart from an empty one: the first gives nullopt, the second an empty
// string, and the two do not compare equal.
std::optional<std::string> fileOrNothing(const Scenario &scenario, const std::string &name) {
  if (!scenario.exists(name)) {
    return std::nullopt;
  }
  return scenario.readFile(name);
}

// Sorting makes the comparison independent of the order in which the directory is listed.
std::vector<std::string> sortedFiles(const Scenario &scenario) {
  std::vector<std::string> names = scenario.files();
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
// The same byte opens kUp and kDown. The key strings therefore end with it, so no typed byte
// follows that could turn it into the start of a longer sequence.
const std::string kEsc = "\x1b";
// The length is given because the literal holds zero bytes; without it the string would stop after
// the first byte.
const std::string kPasswordTail("\x33\x00\x03\x00\x81\x82\x83", 7);

// A long AUTOEXEC.BAT: more than 1024 bytes of lines, each ending in CR LF.
std::string longAutoexec() {
  std::string text = "@ECHO OFF\r\n";
  // The number makes each line different. The loop stops at the first length of 1500 or more,
  // which is 1541 bytes after 35 lines, so the end of the text lies well past 1024.
  for (int i = 0; text.size() < 1500; ++i) {
    text += "SET VARIABLE" + std::to_string(i) + "=SOME VALUE FOR THE PROGRAMS\r\n";
  }
  return text + "PATH C:\\DOS;C:\\UTIL\r\n";
}

// Starts from stored settings that differ from the defaults, so the values on the screen must come
// from the file. Down moves to the second item and 2 changes its choice, so just the port word
// goes from 1 to 2 in the saved file.
TEST(InstallerScenario, MenuScreenIsWrittenWithTheAnsiSequences) {
  Scenario scenario;
  scenario.writeFile("PQD@SYS", settings(2, 1, 1, 3, 4));
  InstallerRun run = runInstaller(scenario.data(), {}, kDown + "2" + kEsc);
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  const std::string expected =
      "\x1b[2J\x1b[H"
      "\x1b[1;10H---------- Installation Program ----------"
      "\x1b[3;10HSelect menu using cursor"
      "\x1b[6;12H\x1b[7;46m Mouse                \x1b[m\x1b[6;35H:\x1b[6;38H2. Serial Mouse Port 1 (COM 1)"
      "\x1b[8;12H Data communication   \x1b[8;35H:\x1b[8;38H1. Port 1 (COM 1)"
      "\x1b[10;12H Function key display \x1b[10;35H:\x1b[10;38H1. Display function keys       "
      "\x1b[12;12H Schedule time frame  \x1b[12;35H:\x1b[12;38H3. 8 - 22:00"
      "\x1b[14;12H Character code       \x1b[14;35H:\x1b[14;38H4. Canada-French  "
      "\x1b[17;10HEnter number to select"
      "\x1b[19;12H1. Bus Mouse                  "
      "\x1b[20;12H2. Serial Mouse Port 1 (COM 1)"
      "\x1b[21;12H3. Serial Mouse Port 2 (COM 2)"
      "\x1b[22;12H4. Do not use Mouse           "
      "\x1b[17;33H"
      // Down: the labels swap, the choice list is erased and refilled.
      "\x1b[6;12H Mouse                "
      "\x1b[8;12H\x1b[7;46m Data communication   \x1b[m"
      "\x1b[19;0H\x1b[2K\x1b[20;0H\x1b[2K\x1b[21;0H\x1b[2K\x1b[22;0H\x1b[2K\x1b[23;0H\x1b[2K"
      "\x1b[19;12H1. Port 1 (COM 1)"
      "\x1b[20;12H2. Port 2 (COM 2)"
      "\x1b[17;33H"
      // 2: the new choice at column 38.
      "\x1b[8;38H2. Port 2 (COM 2)"
      "\x1b[17;33H"
      // Esc: the screen is cleared.
      "\x1b[2J\x1b[H";
  // Comparing the whole stream also catches an echoed key, a doubled write or a changed order,
  // which a search for single texts would miss.
  EXPECT_EQ(run.screen, expected);
  EXPECT_TRUE(run.terminalRestored);
  EXPECT_EQ(scenario.readFile("PQD@SYS"), settings(2, 2, 1, 3, 4));
}

// One row of the menu test. An empty `before` means that the installer starts without PQD@SYS,
// while `after` is the complete content expected when it has ended.
struct MenuCase {
  const char *what;
  std::optional<std::string> before;
  std::string keys;
  std::string after;
  const char *notShown;  // a write that a refused choice must not make
};

TEST(InstallerScenario, MenuKeysChooseOnlyWhatTheRulesAllow) {
  // In the first case 3, 2, 2, 4, 5 are typed with a Down between them and come back as the five
  // words. In the second, Up stays on the mouse item, which takes the 2, and six Downs stop on the
  // fifth item, which takes the 3. A number beyond an item's choices leaves it at 1. Stored words
  // 7, 0, 9, 5, 0 are all out of range and are saved as 1, with the bytes after them kept.
  const MenuCase cases[] = {
      {"every item changed", std::nullopt, "3" + kDown + "2" + kDown + "2" + kDown + "4" + kDown + "5" + kEsc,
       settings(3, 2, 2, 4, 5), nullptr},
      {"Up at the top and Down at the bottom stay", std::nullopt,
       kUp + "2" + kDown + kDown + kDown + kDown + kDown + kDown + "3" + kEsc, settings(2, 1, 1, 1, 3), nullptr},
      {"numbers beyond the item's choices", std::nullopt, "5" + kDown + "3" + kDown + "0" + kEsc,
       settings(1, 1, 1, 1, 1), nullptr},
      {"no mouse refused while the keys are hidden", settings(1, 1, 2, 1, 1), "4" + kEsc, settings(1, 1, 2, 1, 1),
       "\x1b[6;38H4. Do not use Mouse"},
      {"hidden keys refused without a mouse", settings(4, 1, 1, 1, 1), kDown + kDown + "2" + kEsc,
       settings(4, 1, 1, 1, 1), "\x1b[10;38H2. Do not display"},
      {"out-of-range values shown and saved as 1, the password kept", settings(7, 0, 9, 5, 0, kPasswordTail), kEsc,
       settings(1, 1, 1, 1, 1, kPasswordTail), nullptr},
      {"other keys do nothing", std::nullopt, "a\r\t\x1b[C\x1b[5~" + kEsc, settings(1, 1, 1, 1, 1), nullptr},
  };
  for (const MenuCase &c : cases) {
    SCOPED_TRACE(c.what);
    Scenario scenario;
    if (c.before) {
      scenario.writeFile("PQD@SYS", *c.before);
    }
    InstallerRun run = runInstaller(scenario.data(), {}, c.keys);
    EXPECT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_TRUE(run.terminalRestored);
    EXPECT_EQ(scenario.readFile("PQD@SYS"), c.after);
    // The saved file cannot show a choice that was drawn and then taken back, so the screen is
    // searched as well.
    if (c.notShown != nullptr) {
      EXPECT_EQ(run.screen.find(c.notShown), std::string::npos);
    }
  }
}

// One row of the AUTOEXEC.BAT test. An empty settingsBefore or before means that the file does not
// exist at the start, and an empty `after` means that it must not exist at the end.
struct AutoexecCase {
  const char *what;
  std::vector<std::string> args;
  std::optional<std::string> settingsBefore;
  std::optional<std::string> before;
  int runs;
  std::optional<std::string> after;
};

TEST(InstallerScenario, AutoexecGetsTheMouseLineOnce) {
  const std::string tail = longAutoexec();
  // The new line goes in front of the end-of-file mark, and what follows the mark stays. A last
  // line without CR LF gets one first: "PATH C:\DOS" becomes that line, MOUSE.COM and the mark. A
  // missing file and an empty one differ: the new file begins with a blank line, the empty one
  // does not. With mouse choice 4 nothing is added, and an empty file is removed.
  const AutoexecCase cases[] = {
      {"no file: a new one", {}, std::nullopt, std::nullopt, 1, "\r\nMOUSE.COM\r\n\x1a"},
      {"twice adds once", {}, std::nullopt, std::nullopt, 2, "\r\nMOUSE.COM\r\n\x1a"},
      {"found in lower case", {"c:\\mouse\\"}, std::nullopt, "@echo off\r\nc:\\mouse\\mouse.com /y\r\n", 1,
       "@echo off\r\nc:\\mouse\\mouse.com /y\r\n"},
      {"last line without CR LF", {}, std::nullopt, "PATH C:\\DOS", 1, "PATH C:\\DOS\r\nMOUSE.COM\r\n\x1a"},
      {"ends with CR LF", {}, std::nullopt, "PATH C:\\DOS\r\n", 1, "PATH C:\\DOS\r\nMOUSE.COM\r\n\x1a"},
      {"drive prefix", {"a:\\"}, std::nullopt, "PATH C:\\DOS\r\n\x1a", 1, "PATH C:\\DOS\r\nA:\\MOUSE.COM\r\n\x1a"},
      {"end-of-file mark in the middle", {}, std::nullopt, std::string("ECHO ON\r\n\x1aOLD JUNK", 17), 1,
       std::string("ECHO ON\r\nMOUSE.COM\r\n\x1aOLD JUNK", 28)},
      {"longer than 1024 bytes keeps its tail", {}, std::nullopt, tail, 1, tail + "MOUSE.COM\r\n\x1a"},
      {"line beyond 1024 bytes is found", {}, std::nullopt, tail + "LH MOUSE.COM\r\n", 1,
       tail + "LH MOUSE.COM\r\n"},
      {"empty file", {}, std::nullopt, "", 1, "MOUSE.COM\r\n\x1a"},
      {"no mouse leaves a file alone", {}, settings(4, 1, 1, 1, 1), "PATH C:\\DOS", 1, "PATH C:\\DOS"},
      {"no mouse and no file leaves none", {}, settings(4, 1, 1, 1, 1), std::nullopt, 1, std::nullopt},
      {"no mouse and an empty file leaves none", {}, settings(4, 1, 1, 1, 1), "", 1, std::nullopt},
  };
  for (const AutoexecCase &c : cases) {
    SCOPED_TRACE(c.what);
    Scenario scenario;
    if (c.settingsBefore) {
      scenario.writeFile("PQD@SYS", *c.settingsBefore);
    }
    if (c.before) {
      scenario.writeFile("AUTOEXEC.BAT", *c.before);
    }
    // The runs share one directory, so the second finds the line that the first one wrote.
    for (int i = 0; i < c.runs; ++i) {
      InstallerRun run = runInstaller(scenario.data(), c.args, kEsc);
      EXPECT_EQ(run.exitCode, 0) << run.screen;
      EXPECT_TRUE(run.terminalRestored);
    }
    EXPECT_EQ(fileOrNothing(scenario, "AUTOEXEC.BAT"), c.after);
    // The complete list is compared, so a temporary file left behind fails the test. AUTOEXEC.BAT
    // is put in front because the other list is sorted.
    std::vector<std::string> expectedFiles = {"PQD@SYS"};
    if (c.after) {
      expectedFiles.insert(expectedFiles.begin(), "AUTOEXEC.BAT");
    }
    EXPECT_EQ(sortedFiles(scenario), expectedFiles);
  }
}

// The update's two buffers cannot be had: the settings are saved and the
// update is skipped, AUTOEXEC.BAT left as it was; with memory it is made.
TEST(InstallerScenario, WithoutMemoryForItsBuffersTheUpdateIsSkipped) {
  // The value picks the allocation that fails. With 1 or 2 one of the update's buffers is missing;
  // with 3 both have been had, so the mouse line is added.
  for (const char *failing : {"1", "2", "3"}) {
    SCOPED_TRACE(failing);
    Scenario scenario;
    scenario.writeFile("AUTOEXEC.BAT", "PATH C:\\DOS\r\n");
    // Set in the test process, since runInstaller passes its environment on through the fork. It
    // is removed right after the run so that later tests are not affected.
    setenv("PQD_FAIL_ALLOCATION", failing, 1);
    InstallerRun run = runInstaller(scenario.data(), {}, kEsc);
    unsetenv("PQD_FAIL_ALLOCATION");
    EXPECT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_EQ(fileOrNothing(scenario, "PQD@SYS"), settings(1, 1, 1, 1, 1));
    EXPECT_EQ(fileOrNothing(scenario, "AUTOEXEC.BAT"),
              std::string(failing) == "3" ? "PATH C:\\DOS\r\nMOUSE.COM\r\n\x1a" : "PATH C:\\DOS\r\n");
  }
}

// One row of the failure test. The fault text names a file, a call, a number and the kind of
// failure, and reaches the installer in PQD_FAULTS.
struct ErrorCase {
  const char *what;
  std::string faults;
  std::optional<std::string> before;  // AUTOEXEC.BAT
  // Padded with blanks to 22 characters. The blanks count, because the test compares the text
  // exactly.
  const char *text;
  std::optional<std::string> settingsAfter;
};

TEST(InstallerScenario, FailuresEndWithTheirTextAndLoseNothing) {
  const std::string autoexec = longAutoexec();
  // The settings are written before AUTOEXEC.BAT is touched, so a failure in the second step still
  // leaves them saved. With Esc as the only key they are the defaults, five times 1.
  const std::optional<std::string> saved = settings(1, 1, 1, 1, 1);
  const ErrorCase cases[] = {
      {"settings on a write-protected disk", "PQD@SYS:write:1:wp", autoexec, "WRITE PROTECT ERROR !!",
       std::nullopt},
      {"settings on a full disk", "PQD@SYS:write:1:full", autoexec, "DISK FULL !!          ", std::nullopt},
      {"settings create not ready", "PQD@SYS:create:1:notready", std::nullopt, "NOT READY ERROR !!    ",
       std::nullopt},
      {"read-only AUTOEXEC.BAT", "AUTOEXEC.BAT:open:1:denied", autoexec, "OPEN ERROR !!         ", saved},
      {"AUTOEXEC.BAT not ready", "AUTOEXEC.BAT:open:1:notready", autoexec, "NOT READY ERROR !!    ", saved},
      {"reading AUTOEXEC.BAT fails", "AUTOEXEC.BAT:read:2:31", autoexec, "READ ERROR !!         ", saved},
      {"reading AUTOEXEC.BAT not ready", "AUTOEXEC.BAT:read:1:notready", autoexec, "NOT READY ERROR !!    ",
       saved},
      {"new text on a full disk", "AUTOEXEC.$$$:write:1:full", autoexec, "DISK FULL !!          ", saved},
      {"new text write error", "AUTOEXEC.$$$:write:1:31", autoexec, "WRITE ERROR !!        ", saved},
      {"new text write-protected", "AUTOEXEC.$$$:write:1:wp", autoexec, "WRITE PROTECT ERROR !!", saved},
      {"new text create write-protected", "AUTOEXEC.$$$:create:1:wp", autoexec, "WRITE PROTECT ERROR !!",
       saved},
      {"new file create write-protected", "AUTOEXEC.$$$:create:1:wp", std::nullopt, "WRITE PROTECT ERROR !!",
       saved},
      {"new text cannot be flushed", "AUTOEXEC.$$$:commit:1:31", autoexec, "WRITE ERROR !!        ", saved},
      {"new text cannot replace the old", "AUTOEXEC.$$$:rename:1:denied", autoexec, "WRITE ERROR !!        ",
       saved},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.what);
    Scenario scenario;
    if (c.before) {
      scenario.writeFile("AUTOEXEC.BAT", *c.before);
    }
    InstallerRun run = runInstaller(scenario.data(), {}, kEsc, c.faults);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.terminalRestored);
    // The text stands alone on the cleared screen.
    size_t cleared = run.screen.rfind("\x1b[2J\x1b[H");
    ASSERT_NE(cleared, std::string::npos) << run.screen;
    // The clearing sequence is 7 bytes long, so the text starts right after it. Nothing but a line
    // end may follow the text.
    EXPECT_EQ(run.screen.substr(cleared + 7), std::string(c.text) + "\r\n");
    EXPECT_EQ(fileOrNothing(scenario, "PQD@SYS"), c.settingsAfter);
    // Covers both kinds of case: an existing file must be unchanged to the byte, and one that was
    // missing must not have been created.
    EXPECT_EQ(fileOrNothing(scenario, "AUTOEXEC.BAT"), c.before);
    EXPECT_FALSE(scenario.exists("AUTOEXEC.$$$"));
  }
}

TEST(InstallerScenario, WorksWithoutATerminalAndSavesNothingWithoutEsc) {
  Scenario scenario;
  // Standard input is a pipe here, so there are no terminal modes to set. A result of 0 from
  // system means that the shell ran and the installer ended with 0.
  EXPECT_EQ(std::system((std::string("printf '2\\033' | PQD_DATA='") + scenario.data() + "' " + PQDINST_PATH +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  EXPECT_EQ(scenario.readFile("PQD@SYS"), settings(2, 1, 1, 1, 1));

  // --data names the directory as PQD_DATA does, and wins over it.
  Scenario chosen;
  EXPECT_EQ(std::system((std::string("printf '\\033' | PQD_DATA='") + scenario.data() + "' " + PQDINST_PATH +
                         " --data '" + chosen.data() + "' 'c:\\' >/dev/null 2>&1")
                            .c_str()),
            0);
  EXPECT_EQ(chosen.readFile("PQD@SYS"), settings(1, 1, 1, 1, 1));
  EXPECT_EQ(chosen.readFile("AUTOEXEC.BAT"), "\r\nC:\\MOUSE.COM\r\n\x1a");
  // The first directory still holds the 2 from the run above, which shows that the second run did
  // not write there.
  EXPECT_EQ(scenario.readFile("PQD@SYS"), settings(2, 1, 1, 1, 1));

  // The input ends after the 3 without an Esc. The installer leaves with 1, and the changed choice
  // is not saved.
  Scenario untouched;
  int status = std::system(
      (std::string("printf '3' | PQD_DATA='") + untouched.data() + "' " + PQDINST_PATH + " >/dev/null 2>&1").c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(untouched.files().empty());
}

TEST(InstallerScenario, HelpAndBadArgumentsChangeNothing) {
  Scenario scenario;
  const std::string run = std::string("PQD_DATA='") + scenario.data() + "' " + PQDINST_PATH;
  EXPECT_EQ(WEXITSTATUS(std::system((run + " --help >/dev/null").c_str())), 0);
  EXPECT_EQ(WEXITSTATUS(std::system((run + " --bogus </dev/null >/dev/null 2>&1").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((run + " \"$(printf 'A:\\\\\\r\\nDEL X')\" </dev/null >/dev/null 2>&1").c_str())),
            2);
  // The assignment stands in front of the command, so it holds for this one run. A fault text that
  // cannot be read is refused like a bad argument.
  EXPECT_EQ(WEXITSTATUS(std::system(("PQD_FAULTS=nonsense " + run + " </dev/null >/dev/null 2>&1").c_str())), 2);
  EXPECT_TRUE(scenario.files().empty());
}

}  // namespace
