// The serial exchange against the line: 1000 items (the argument) each way between the
// driver and pqdsim on a pseudo-terminal paced at 9600 bps (one character of
// eleven bits every 1.146 ms), reported as the ratio of the time taken to the
// time the line needs for every character that crossed it.  Bound by the
// line means a ratio close to 1.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comm/serial_driver.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/serial.h"
#include "tests/peer/organizer_sim.h"

namespace {

constexpr double kCharacterSeconds = 11.0 / 9600.0;

struct Sim {
  pid_t pid = -1;
  int output = -1;
  std::string link = "/tmp/pqd-bench-link-" + std::to_string(getpid());
  explicit Sim(std::vector<std::string> arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    unlink(link.c_str());
    arguments.insert(arguments.begin(), {PQDSIM_PATH, "--link", link, "--pace", "--timeout", "600"});
    pid = fork();
    if (pid == 0) {
      dup2(pipeEnds[1], 1);
      std::vector<char *> argv;
      for (std::string &a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(pipeEnds[1]);
    output = pipeEnds[0];
    for (int i = 0; i < 5000 && access(link.c_str(), F_OK) != 0; ++i) usleep(1000);
  }
  // Waits for the end; the characters that crossed the line, both ways.
  long finish() {
    std::string text;
    char buffer[512];
    ssize_t count;
    while ((count = read(output, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(count));
    waitpid(pid, nullptr, 0);
    pid = -1;
    long heard = 0, said = 0;
    size_t at = text.find("characters heard");
    if (at != std::string::npos) std::sscanf(text.c_str() + at, "characters heard %ld said %ld", &heard, &said);
    return heard + said;
  }
  ~Sim() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
  }
};

uint16_t await() {
  while (serialStatus() == kSerialBusy) {
    hostPump(true);
    if (serialStatus() == kSerialBusy) serialPortWaitInput(1000);
  }
  return serialStatus();
}

std::string itemRecords(int i, bool header) {
  std::string text;
  if (header) {
    sim::Record mode;
    mode.type = 2;
    mode.length = 2;
    mode.data = {0x90, 0x00};
    text += sim::recordText(mode);
  }
  std::string name = "NAME " + std::to_string(i) + "\x0A" + "0123-456789";
  text += sim::recordText(sim::textItem(sim::kTelephone, name).records[0]);
  sim::Record end;
  end.type = 1;
  return text + sim::recordText(end);
}

void send(const std::string &records) {
  std::memcpy(serialSendBuffer(), records.data(), records.size());
  serialSendBuffer()[records.size()] = 0xFF;
  serialClearStatus();
  serialCommand(kCommandSendBuffer);
}

void report(benchmark::State &state, double seconds, long characters) {
  double lineSeconds = characters * kCharacterSeconds;
  state.counters["seconds"] = seconds;
  state.counters["line_seconds"] = lineSeconds;
  state.counters["ratio"] = seconds / lineSeconds;
}

void BM_TransmitToPacedOrganizer(benchmark::State &state) {
  clockUseReal();
  for (auto _ : state) {
    Sim organizer({});
    serialSetDevicePath(kSerialCom1, organizer.link.c_str());
    serialOpen(1, 0xE7);
    auto start = std::chrono::steady_clock::now();
    serialClearStatus();
    serialCommand(kCommandConnect);
    if (await() != kSerialDone) state.SkipWithError("no answer to the call");
    for (int i = 0; i < state.range(0); ++i) {
      send(itemRecords(i, i == 0));
      if (await() != kSerialDone) {
        state.SkipWithError("an item was not acknowledged");
        break;
      }
    }
    send(":000000FF01");
    await();
    serialClose();  // drains the end record onto the line
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report(state, seconds, organizer.finish());
  }
}

void BM_ReceiveFromPacedOrganizer(benchmark::State &state) {
  clockUseReal();
  std::string items = "/tmp/pqd-bench-items-" + std::to_string(getpid());
  {
    std::ofstream file(items);
    for (int i = 0; i < state.range(0); ++i) file << "T NAME " << i << "\\x0A0123-456789\n";
  }
  for (auto _ : state) {
    Sim organizer({"--send", items});
    serialSetDevicePath(kSerialCom1, organizer.link.c_str());
    serialOpen(1, 0xE7);
    auto start = std::chrono::steady_clock::now();
    int received = 0;
    for (;;) {
      serialClearStatus();
      serialNextBlock();
      if (await() != kSerialDone) {
        state.SkipWithError("the exchange broke off");
        break;
      }
      const uint8_t *block = serialBlock();
      if (block[0] == 0xFF) {
        // The call: the organizer has begun (one made before we listened
        // was lost, as it would be on a cable).
        if (received == 0) start = std::chrono::steady_clock::now();
        continue;
      }
      if (std::strstr(reinterpret_cast<const char *>(block), ":000000FF01") != nullptr) break;
      ++received;
      serialAckItem();
    }
    serialClose();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The call's CR LF and our XON came before the clock started.
    report(state, seconds, organizer.finish() - 3);
    state.counters["items"] = received;
  }
  unlink(items.c_str());
}

// The whole program: pqdtool run headless with a script, its RECEIVE taking
// the items into an empty data directory, then its MODE DATA ITEMS transmit
// sending them back.  pqdsim times the exchange as the line saw it, from
// the first character heard to the last either way.
struct ProgramRun {
  double exchangeSeconds = 0;
  double lineSeconds = 0;
};

bool runProgram(const std::string &data, const std::vector<std::string> &simArguments, const std::string &script,
                ProgramRun *run) {
  std::string scriptPath = data + "/bench.script";
  {
    std::ofstream file(scriptPath);
    file << script;
  }
  Sim organizer(simArguments);
  pid_t program = fork();
  if (program == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    std::string com1 = organizer.link;
    execl(PQDTOOL_PATH, PQDTOOL_PATH, "--headless", "--script", scriptPath.c_str(), "--data", data.c_str(), "--com1",
          com1.c_str(), "--clock", "2026-12-24 10:00", static_cast<char *>(nullptr));
    _exit(127);
  }
  std::string text;
  char buffer[512];
  ssize_t count;
  while ((count = read(organizer.output, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(count));
  waitpid(organizer.pid, nullptr, 0);
  organizer.pid = -1;
  waitpid(program, nullptr, 0);
  size_t at = text.find("exchange ");
  size_t ended = text.find("exchange ended");
  if (at == std::string::npos || ended == std::string::npos) return false;
  at = text.find("pqdsim: exchange ");
  return at != std::string::npos &&
         std::sscanf(text.c_str() + at, "pqdsim: exchange %lf s, line %lf s", &run->exchangeSeconds,
                     &run->lineSeconds) == 2;
}

void BM_ProgramRoundTripWithPacedOrganizer(benchmark::State &state) {
  for (auto _ : state) {
    char pattern[] = "/tmp/pqd-bench-data-XXXXXX";
    std::string data = mkdtemp(pattern);
    std::string items = data + "/items.txt";
    {
      std::ofstream file(items);
      for (int i = 0; i < state.range(0); ++i) file << "T NAME " << 100000 + i << "\\x0A0123-456789\n";
    }
    // TELEPHONE, IN, FUNCTION, 3 DATA COMMUNICATION, 2 RECEIVE.
    ProgramRun receive, transmit;
    if (!runProgram(data, {"--send", items}, "key F1\nkey F2\nkey F6\ntype \"3\"\ntype \"2\"\n", &receive)) {
      state.SkipWithError("the receive did not end");
      break;
    }
    // TELEPHONE, FUNCTION, 3 DATA COMMUNICATION, 1 TRANSMIT, 2 MODE DATA ITEMS, Enter.
    if (!runProgram(data, {}, "key F1\nkey F6\ntype \"3\"\ntype \"1\"\ntype \"2\"\nkey Enter\n", &transmit)) {
      state.SkipWithError("the transmit did not end");
      break;
    }
    state.counters["receive_seconds"] = receive.exchangeSeconds;
    state.counters["receive_ratio"] = receive.exchangeSeconds / receive.lineSeconds;
    state.counters["transmit_seconds"] = transmit.exchangeSeconds;
    state.counters["transmit_ratio"] = transmit.exchangeSeconds / transmit.lineSeconds;
    std::filesystem::remove_all(data);
  }
}

}  // namespace

BENCHMARK(BM_ProgramRoundTripWithPacedOrganizer)->Arg(1000)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TransmitToPacedOrganizer)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ReceiveFromPacedOrganizer)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
