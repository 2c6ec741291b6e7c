// pqdsim: the organizer simulator as a program on a pseudo-terminal, so that
// pqdtool's real termios path can be tried without an organizer:
//
//   pqdsim --link /tmp/organizer [--send ITEMS | --out FILE] [options]
//   pqdtool --com1 /tmp/organizer ...
//
// Item files, one item a line (text bytes are the line's character set;
// \xHH writes any byte, \\ a backslash):
//   T|B|M [*] TEXT                                   telephone, card, memo
//   S [*] YYYY-MM-DD START END ALARM TEXT            HH:MM or - for each time
//   C YYYY-MM DDDDDDDD                               the four day bytes in hex
// A * marks the item.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/peer/organizer_sim.h"

namespace {

// Uses the steady clock, so a change of the wall clock cannot disturb pacing, the linger or the
// timeout. The values only mean something as differences from one another.
int64_t nowMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Turns the text of an item file into the bytes sent. A backslash followed by x takes the next two
// characters as hex, so \x41 becomes A; before anything else the backslash is dropped and the next
// character is taken as it stands. A lone backslash at the very end is kept.
std::string unescape(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == 'x' && i + 3 < text.size()) {
        out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
        // Skips the x and the two digits; the loop's own increment covers the backslash.
        i += 3;
        continue;
      }
      out += text[++i];
      continue;
    }
    out += text[i];
  }
  return out;
}

// The inverse of unescape. Line breaks and other control bytes become \xHH, so an item stays on
// one line of the file whatever bytes it carries.
std::string escape(const std::vector<uint8_t> &bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    if (b == '\\') {
      out += "\\\\";
    } else if (b < 0x20 || b >= 0x7F) {
      // Two digits even for small values (0x0A gives \x0A), because unescape takes exactly two.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// Packs a time into one number, hour times 100 plus minute: "09:30" gives 930. A "-" gives -1,
// which scheduleItem takes as an absent time.
int timeOf(const std::string &text) {
  if (text == "-") return -1;
  int hour = 0, minute = 0;
  if (std::sscanf(text.c_str(), "%d:%d", &hour, &minute) != 2) return -2;
  return hour * 100 + minute;
}

// Appends the items to *items in file order. Blank lines and lines starting with # are skipped.
// The first line of an unknown kind or with a bad date ends the reading with false, and the items
// read before it stay in the vector, so a caller must check the result before using them.
bool readItems(const std::string &path, std::vector<sim::Item> *items) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    bool marked = false;
    std::string rest;
    std::getline(in, rest);
    // Only the one separating space goes; further leading spaces belong to the text.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    // The mark is looked for before unescape runs, so a text that itself begins with a star and a
    // space can be written with \x2A. A bare * is a marked item with empty text.
    if (rest.rfind("* ", 0) == 0 || rest == "*") {
      marked = true;
      rest.erase(0, rest.size() > 1 ? 2 : 1);
    }
    if (kind == "T" || kind == "B" || kind == "M") {
      int mode = kind == "T" ? sim::kTelephone : kind == "B" ? sim::kBusinessCard : sim::kMemo;
      items->push_back(sim::textItem(mode, unescape(rest), marked));
    } else if (kind == "S") {
      std::istringstream fields(rest);
      std::string date, start, end, alarm;
      fields >> date >> start >> end >> alarm;
      std::string text;
      std::getline(fields, text);
      if (!text.empty() && text[0] == ' ') text.erase(0, 1);
      int year = 0, month = 0, day = 0;
      if (std::sscanf(date.c_str(), "%d-%d-%d", &year, &month, &day) != 3) return false;
      items->push_back(
          sim::scheduleItem(year, month, day, timeOf(start), timeOf(end), timeOf(alarm), unescape(text), marked));
    } else if (kind == "C") {
      int year = 0, month = 0;
      unsigned days = 0;
      // The eight hex digits are read as one number and split from the top byte down: 80000001
      // gives the bytes 80 00 00 01, in the order they are written.
      if (std::sscanf(rest.c_str(), "%d-%d %x", &year, &month, &days) != 3) return false;
      uint8_t bytes[4] = {static_cast<uint8_t>(days >> 24), static_cast<uint8_t>(days >> 16),
                          static_cast<uint8_t>(days >> 8), static_cast<uint8_t>(days)};
      items->push_back(sim::calendarItem(year, month, bytes));
    } else {
      return false;
    }
  }
  return true;
}

// An absent record prints as "-", the same sign timeOf reads back as no time.
std::string dataText(const sim::Record *record) {
  return record == nullptr ? std::string("-") : std::string(record->data.begin(), record->data.end());
}

// Writes items in the line format readItems takes, with each text escaped. An item of an unknown
// mode gets a "?" line with its mode code in hex, which readItems refuses.
void writeItems(const std::string &path, const std::vector<sim::Item> &items) {
  std::ofstream file(path);
  for (const sim::Item &item : items) {
    std::string mark = item.marked ? "* " : "";
    switch (item.mode) {
      case sim::kTelephone: file << "T " << mark << escape(item.text()) << "\n"; break;
      case sim::kBusinessCard: file << "B " << mark << escape(item.text()) << "\n"; break;
      case sim::kMemo: file << "M " << mark << escape(item.text()) << "\n"; break;
      case sim::kSchedule: {
        std::string times = dataText(item.find(0xE000));
        // The start takes characters 0 to 4 and the end 6 to 10, with one separator between them.
        // A record shorter than 11 characters therefore has no end time, and a missing one gives
        // "-" for both.
        std::string start = times == "-" ? "-" : times.substr(0, 5);
        std::string end = times.size() >= 11 ? times.substr(6, 5) : "-";
        file << "S " << mark << dataText(item.find(0xF000)) << " " << start << " " << end << " "
             << dataText(item.find(0xC000)) << " " << escape(item.text()) << "\n";
        break;
      }
      case sim::kCalendar: {
        // Without a record of at least four bytes the days stay 00000000, so the line still has
        // all its fields.
        const sim::Record *days = item.find(0xD000);
        std::string date = dataText(item.find(0xF000));
        char hex[16] = "00000000";
        if (days != nullptr && days->data.size() >= 4) {
          std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", days->data[0], days->data[1], days->data[2],
                        days->data[3]);
        }
        file << "C " << date.substr(0, 7) << " " << hex << "\n";
        break;
      }
      default: file << "? " << std::hex << item.mode << "\n"; break;
    }
  }
}

// Puts a speed code in the top three bits above the fixed low bits 07h: 9600 gives E7h, 4800 gives
// C7h, 2400 gives A7h. Speeds in between take the next lower step, and everything below 2400 gives
// 87h.
uint8_t lineByteOf(int bps) {
  int code = bps >= 9600 ? 7 : bps >= 4800 ? 6 : bps >= 2400 ? 5 : 4;
  return static_cast<uint8_t>(code << 5 | 0x07);
}

const char *kUsage =
    "usage: pqdsim --link PATH [--send ITEMS | --out FILE] [options]\n"
    "  --link PATH        make a pseudo-terminal and a symlink PATH to it (the port for pqdtool)\n"
    "  --send ITEMS       send the items of this file to pqdtool (otherwise receive)\n"
    "  --out FILE         receive: write the items acknowledged here\n"
    "  --acked FILE       send: a line \"item N\" (1, 2, ...) appended and flushed as pqdtool\n"
    "                     acknowledges each item, so that a kill of either side leaves it\n"
    "  --heard FILE       write every byte pqdtool sent\n"
    "  --bps N            line speed for --pace (default 9600)\n"
    "  --pace             one character per character time, both ways\n"
    "  --turnaround MS    pause before each answer or item\n"
    "  --noise RATE       garble, drop or flip record characters at this rate\n"
    "  --seed N           of the noise\n"
    "  --silent           never answer\n"
    "  --resend-item N    report item N (0-based) bad once\n"
    "  --stop-at N        answer item N with the stop character\n"
    "  --no-end           send no exchange end record\n"
    "  --timeout SEC      give up after this long (default 300)\n"
    "Exit codes: 0 the exchange ended, 1 it did not, 2 bad options.\n";

}  // namespace

// Sets up the pseudo-terminal and its symlink, then runs one loop that carries bytes between the
// master end and the Organizer. Each pass reads what has arrived, hands it to onByte, sends what
// nextByte has due and sleeps until the next event. The loop ends some time after the organizer
// has finished, or at the timeout; the files and totals are written after it in both cases.
int main(int argc, char **argv) {
  std::string link, sendFile, outFile, heardFile, ackedFile;
  sim::Config config;
  int bps = 9600;
  double timeoutSeconds = 300;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i on to the option's value, so the loop does not take that value for an option. A
    // missing value ends the program with code 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "pqdsim: %s needs a value\n%s", arg.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--link") link = value();
    else if (arg == "--send") sendFile = value();
    else if (arg == "--out") outFile = value();
    else if (arg == "--heard") heardFile = value();
    else if (arg == "--acked") ackedFile = value();
    else if (arg == "--bps") bps = std::atoi(value().c_str());
    else if (arg == "--pace") config.pace = true;
    else if (arg == "--turnaround") config.turnaroundMicroseconds = std::atoll(value().c_str()) * 1000;
    else if (arg == "--noise") config.noiseRate = std::atof(value().c_str());
    else if (arg == "--seed") config.seed = static_cast<uint32_t>(std::atol(value().c_str()));
    else if (arg == "--silent") config.answerCalls = false;
    else if (arg == "--resend-item") config.resendItem = std::atoi(value().c_str());
    else if (arg == "--stop-at") config.stopAtItem = std::atoi(value().c_str());
    else if (arg == "--no-end") config.sendExchangeEnd = false;
    else if (arg == "--timeout") timeoutSeconds = std::atof(value().c_str());
    else {
      std::fprintf(stderr, "pqdsim: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (link.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  sim::Role role = sendFile.empty() ? sim::Role::Receiver : sim::Role::Sender;
  if (role == sim::Role::Sender && !readItems(sendFile, &config.items)) {
    std::fprintf(stderr, "pqdsim: cannot read the items of %s\n", sendFile.c_str());
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pqdsim: pseudo-terminal");
    return 1;
  }
  std::string slave = ptsname(master);
  // Holding the far end open keeps the line up while pqdtool closes and
  // opens the port between exchanges, and lets us set it raw once.
  int keep = open(slave.c_str(), O_RDWR | O_NOCTTY);
  // A new terminal echoes and translates line ends by default. Left so, the organizer would hear
  // its own bytes and CR and LF would be altered.
  termios tio{};
  if (keep >= 0 && tcgetattr(keep, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(keep, TCSANOW, &tio);
  }
  // The loop also has to send, so a read with nothing waiting must return at once.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // symlink fails when the path exists, for example when an earlier run left its link behind.
  unlink(link.c_str());
  if (symlink(slave.c_str(), link.c_str()) != 0) {
    std::perror("pqdsim: symlink");
    return 1;
  }
  // Printed once the link exists and flushed at once, so a script that reads this line through a
  // pipe can then start pqdtool.
  std::printf("pqdsim: ready on %s\n", slave.c_str());
  std::fflush(stdout);

  FILE *acked = ackedFile.empty() ? nullptr : std::fopen(ackedFile.c_str(), "a");
  if (!ackedFile.empty() && acked == nullptr) {
    std::perror("pqdsim: --acked");
    return 2;
  }
  int ackedItems = 0;
  sim::Organizer organizer(role, config);
  organizer.setLineByte(lineByteOf(bps));
  // One start, eight data and two stop bits a character.
  int64_t characterTime = static_cast<int64_t>(1e6 * 11 / bps);
  // Bytes are read in bulk but may be heard one at a time: with --pace they wait here, and
  // incomingNext is the first one not yet handed over.
  std::vector<uint8_t> incoming;
  size_t incomingNext = 0;
  int64_t nextHear = 0;
  int64_t start = nowMicroseconds();
  int64_t finishedAt = -1;
  // The exchange as the line saw it, for measuring against the line's time:
  // from the first character heard (our call answered, or pqdtool's call)
  // to the last either way.
  int64_t firstCharacter = -1;
  int64_t lastCharacter = -1;
  size_t saidUnheard = 0;
  int exitCode = 1;
  for (;;) {
    int64_t now = nowMicroseconds();
    if (now - start > static_cast<int64_t>(timeoutSeconds * 1e6)) break;
    uint8_t buffer[512];
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count > 0) incoming.insert(incoming.end(), buffer, buffer + count);
    while (incomingNext < incoming.size() && (!config.pace || now >= nextHear)) {
      organizer.onByte(incoming[incomingNext++], now);
      if (firstCharacter < 0) firstCharacter = now;
      lastCharacter = now;
      // The next time counts from the planned one, so a small delay is made up. With a character
      // time of 1145, a plan of 10000 and now at 10300, the next is 11145, not 11445. After a gap
      // of a character time or more it counts from now, so idle time does not turn into a burst.
      if (config.pace) nextHear = (nextHear > now - characterTime ? nextHear : now) + characterTime;
    }
    if (incomingNext == incoming.size()) {
      incoming.clear();
      incomingNext = 0;
    }
    // One pass can bring several acknowledgements, so this catches up with the count; the lines
    // are numbered from 1.
    for (; acked != nullptr && ackedItems < organizer.stats.itemsSent; ++ackedItems) {
      std::fprintf(acked, "item %d\n", ackedItems + 1);
      std::fflush(acked);
    }
    uint8_t lineStatus = 0;
    // An int, because 0 is a valid byte and only a negative value means that nothing is due.
    int next;
    while ((next = organizer.nextByte(now, &lineStatus)) >= 0) {
      uint8_t character = static_cast<uint8_t>(next);
      if (firstCharacter < 0) ++saidUnheard;  // a call made before anyone listened
      lastCharacter = now;
      // A pseudo-terminal carries no parity error: the character arrives garbled.
      if (lineStatus != 0) character ^= 0x01;
      // nextByte has already given this byte up, so it is tried again until the terminal takes it,
      // waiting up to 10 ms at a time for room.
      while (write(master, &character, 1) != 1) {
        struct pollfd out = {master, POLLOUT, 0};
        poll(&out, 1, 10);
      }
    }
    if (organizer.finished()) {
      // Set only on the first pass that finds the exchange finished. The loop goes on for another
      // 0.3 seconds, and bytes arriving meanwhile still reach the organizer.
      if (finishedAt < 0) finishedAt = now;
      // Linger a little so that the last characters are read.
      if (now - finishedAt > 300000) {
        // A receiver succeeds only when the exchange end was seen. A sender also succeeds without
        // it, provided it neither gave up nor was stopped by pqdtool.
        exitCode = (organizer.stats.exchangeEnded || (role == sim::Role::Sender && !organizer.stats.gaveUp &&
                                                      !organizer.stats.stoppedByPeer))
                       ? 0
                       : 1;
        break;
      }
    }
    // Sleeps until the next byte to send or, with pacing, the next one to hear. nextDue gives
    // INT64_MAX when nothing is queued; the 10 ms cap cuts that down, so the timeout and the end
    // are still checked regularly.
    int64_t due = organizer.nextDue(now);
    if (incomingNext < incoming.size() && config.pace && nextHear < due) due = nextHear;
    int64_t wait = due - now;
    if (wait > 10000) wait = 10000;
    if (wait < 0) wait = 0;
    // To the microsecond: pacing by whole milliseconds would lose time on
    // every character.
    struct pollfd in = {master, POLLIN, 0};
    // Skipped only when a waiting byte can be heard right away. The cap keeps the nanoseconds at
    // 10 million or less, within what timespec allows with zero seconds.
    if (wait > 0 || incomingNext >= incoming.size()) {
      struct timespec timeout = {0, static_cast<long>(wait) * 1000};
      ppoll(&in, 1, &timeout, nullptr);
    }
  }
  if (acked != nullptr) std::fclose(acked);
  // Also reached after a timeout, so the items acknowledged up to then are still written.
  if (!outFile.empty()) writeItems(outFile, organizer.received);
  if (!heardFile.empty()) {
    std::ofstream heard(heardFile, std::ios::binary);
    heard.write(reinterpret_cast<const char *>(organizer.heard.data()), static_cast<std::streamsize>(organizer.heard.size()));
  }
  std::printf("pqdsim: %zu items received, %d sent, %d bad records, %d resends, %s\n", organizer.received.size(),
              organizer.stats.itemsSent, organizer.stats.badRecords, organizer.stats.itemResends,
              exitCode == 0 ? "exchange ended" : "exchange not ended");
  std::printf("pqdsim: characters heard %zu said %zu\n", organizer.heard.size(), organizer.said.size());
  // The last character still takes its time on the line.
  std::printf("pqdsim: exchange %.3f s, line %.3f s\n",
              firstCharacter < 0 ? 0.0 : (lastCharacter - firstCharacter + characterTime) / 1e6,
              (organizer.heard.size() + organizer.said.size() - saidUnheard) * characterTime / 1e6);
  unlink(link.c_str());
  if (keep >= 0) close(keep);
  close(master);
  return exitCode;
}
