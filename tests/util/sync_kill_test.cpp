// pqdutil sync killed at random points of its work: both sides stay
// loadable, and the next sync finishes the work without duplicating or
// losing an item, ending where an uninterrupted sync ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/scenario/scenario_files.h"
#include "tests/scenario/scenario_runner.h"

namespace {

namespace fs = std::filesystem;
using Contact = std::pair<std::string, std::string>;  // NAME, NUMBER

std::string slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Telephone directory in display order, as the store writes one.
void writeTelephone(const fs::path &data, std::vector<Contact> contacts) {
  std::sort(contacts.begin(), contacts.end());
  std::string records, mark = scenariofiles::word(static_cast<int>(contacts.size()));
  for (size_t i = 0; i < contacts.size(); ++i) {
    records += scenariofiles::record({contacts[i].first, contacts[i].second});
    mark += scenariofiles::word(static_cast<int>(i) + 1);
  }
  records += scenariofiles::endRecord();
  mark.resize(scenariofiles::kMarkFileSize, '\0');
  std::ofstream(data / "PQDTOOL.TEL", std::ios::binary) << records;
  std::ofstream(data / "PQDTOOL.TMK", std::ios::binary) << mark;
}

void writeCard(const fs::path &vdir, const std::string &uid, const Contact &c) {
  std::ofstream(vdir / (uid + ".vcf"), std::ios::binary)
      << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" << uid << "\r\nFN:" << c.first << "\r\nN:;" << c.first
      << ";;;\r\nTEL;TYPE=CELL:" << c.second << "\r\nURL:https://example.org/" << uid << "\r\nEND:VCARD\r\n";
}

// The file of a contact in the vdir, found by its FN.
fs::path fileOf(const fs::path &vdir, const std::string &name) {
  for (const auto &entry : fs::directory_iterator(vdir)) {
    if (entry.path().extension() == ".vcf" && slurp(entry.path()).find("\nFN:" + name + "\r") != std::string::npos) {
      return entry.path();
    }
  }
  return {};
}

// A contact's number changed in its file, everything else kept.
void changeNumber(const fs::path &file, const std::string &number) {
  std::string text = slurp(file), out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("TEL", 0) == 0) {
      line = line.substr(0, line.rfind(':') + 1) + number + "\r";
    }
    out += line + "\n";
  }
  std::ofstream(file, std::ios::binary) << out;
}

// FN and TEL of every file, sorted: the vdir's items whatever their names.
std::vector<std::string> vdirContacts(const fs::path &vdir) {
  std::vector<std::string> items;
  for (const auto &entry : fs::directory_iterator(vdir)) {
    if (entry.path().extension() != ".vcf" || entry.path().filename().string()[0] == '.') {
      continue;
    }
    std::string name, number, line;
    std::istringstream in(slurp(entry.path()));
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      if (line.rfind("FN:", 0) == 0) {
        name = line.substr(3);
      } else if (line.rfind("TEL", 0) == 0 && number.empty()) {
        number = line.substr(line.rfind(':') + 1);
      }
    }
    items.push_back(name + " " + number);
  }
  std::sort(items.begin(), items.end());
  return items;
}

struct Outcome {
  int code = -1;
  std::string output;
};

Outcome pqdutil(const std::string &arguments) {
  Outcome run;
  FILE *pipe = popen((std::string(PQDUTIL_PATH) + " " + arguments + " 2>&1").c_str(), "r");
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    run.output.append(buffer, got);
  }
  int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string syncArguments(const fs::path &data, const fs::path &vdir) {
  return "sync telephone --vdir '" + vdir.string() + "' --data '" + data.string() + "'";
}

// pqdutil sync started and killed after `delay`; true when the kill came
// before it ended.
bool syncKilledAfter(const fs::path &data, const fs::path &vdir, std::chrono::microseconds delay) {
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string d = data.string(), v = vdir.string();
    execl(PQDUTIL_PATH, PQDUTIL_PATH, "sync", "telephone", "--vdir", v.c_str(), "--data", d.c_str(),
          static_cast<char *>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(delay);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status);
}

// Both sides changed since a first sync: new, changed and deleted items on
// each side, and items changed on both.
void prepare(const fs::path &data, const fs::path &vdir) {
  fs::create_directories(data);
  fs::create_directories(vdir);
  std::vector<Contact> contacts;
  for (int i = 0; i < 150; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "NAME%03d", i);
    contacts.push_back({name, std::to_string(1000 + i)});
  }
  writeTelephone(data, contacts);
  Outcome first = pqdutil(syncArguments(data, vdir));
  ASSERT_EQ(first.code, 0) << first.output;

  std::vector<Contact> now;
  for (int i = 0; i < 150; ++i) {
    if (i >= 100 && i < 115) {
      continue;  // deleted in the organizer
    }
    Contact c = contacts[i];
    if ((i >= 115 && i < 130) || (i >= 40 && i < 50)) {
      c.second += "1";  // changed in the organizer (40-49 on the phone too)
    }
    now.push_back(c);
  }
  for (int i = 0; i < 60; ++i) {
    now.push_back({"ORG" + std::to_string(100 + i), std::to_string(i)});  // new in the organizer
  }
  writeTelephone(data, now);
  for (int i = 0; i < 50; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "NAME%03d", i);
    fs::path file = fileOf(vdir, name);
    ASSERT_FALSE(file.empty()) << name;
    if (i < 20) {
      changeNumber(file, std::to_string(5000 + i));  // changed on the phone
    } else if (i < 40) {
      fs::remove(file);  // deleted on the phone
    } else {
      changeNumber(file, std::to_string(6000 + i));  // changed on both sides
    }
  }
  for (int i = 0; i < 60; ++i) {
    writeCard(vdir, "phone-" + std::to_string(i), {"PHONE" + std::to_string(100 + i), std::to_string(700 + i)});
  }
}

std::vector<std::string> organizerContacts(const fs::path &data) {
  Outcome list = pqdutil("list telephone --data '" + data.string() + "'");
  EXPECT_EQ(list.code, 0) << list.output;
  std::vector<std::string> lines;
  std::istringstream in(list.output);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(SyncKill, ASyncKilledAnywhereIsFinishedByTheNextWithoutDuplicates) {
  Scenario reference;
  fs::path refData = fs::path(reference.root()) / "d", refVdir = fs::path(reference.root()) / "v";
  prepare(refData, refVdir);
  auto started = std::chrono::steady_clock::now();
  Outcome full = pqdutil(syncArguments(refData, refVdir));
  auto duration = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  ASSERT_EQ(full.code, 0) << full.output;
  ASSERT_NE(full.output.find("10 conflicts"), std::string::npos) << full.output;
  const std::vector<std::string> expectedOrganizer = organizerContacts(refData);
  const std::vector<std::string> expectedVdir = vdirContacts(refVdir);
  // 150, 15 deleted here and 20 there, 60 new on each side, 10 conflict copies.
  ASSERT_EQ(expectedOrganizer.size(), 245u);
  std::mt19937 random(20270102);
  int killedMidway = 0;
  // The reference run may have been slowed by a loaded machine: a sync that
  // ends before its kill narrows the window, so the kills keep landing inside.
  long window = duration.count() + duration.count() / 5;
  for (int round = 0; round < 24; ++round) {
    Scenario scenario;
    fs::path data = fs::path(scenario.root()) / "d", vdir = fs::path(scenario.root()) / "v";
    prepare(data, vdir);
    std::uniform_int_distribution<long> at(0, window);
    std::chrono::microseconds delay(at(random));
    const bool killed = syncKilledAfter(data, vdir, delay);
    killedMidway += killed ? 1 : 0;
    if (!killed) {
      window = std::max(delay.count() * 3 / 4, 1L);
    }

    // Loadable: the data set lists (a load completes the store operation the
    // kill cut short, on a private copy).
    EXPECT_EQ(pqdutil("list --data '" + data.string() + "'").code, 0) << "killed after " << delay.count() << " us";
    Outcome again = pqdutil(syncArguments(data, vdir));
    EXPECT_EQ(again.code, 0) << again.output;
    EXPECT_EQ(organizerContacts(data), expectedOrganizer) << "killed after " << delay.count() << " us";
    EXPECT_EQ(vdirContacts(vdir), expectedVdir) << "killed after " << delay.count() << " us";
    Outcome check = pqdutil("check --data '" + data.string() + "'");
    EXPECT_EQ(check.code, 0) << "killed after " << delay.count() << " us: " << check.output;
    Outcome still = pqdutil(syncArguments(data, vdir));
    EXPECT_NE(still.output.find("to the vdir 0 new, 0 changed, 0 deleted; to the organizer 0 new, 0 changed, 0 "
                                "deleted; 0 conflicts"),
              std::string::npos)
        << still.output;
  }
  // The kills are spread over the run, so most land inside it.
  EXPECT_GT(killedMidway, 8);
}

}  // namespace
