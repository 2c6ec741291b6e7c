// An organizer of our own, written from the exchange rules alone (its own
// record parser, checksum and record builder): it receives what pqdtool
// transmits and sends items of every mode to pqdtool.  The core knows
// nothing of its transport: bytes come in through onByte and go out through
// nextByte, with the time in microseconds, so one simulator serves the
// in-process virtual link and the pqdsim program on a pseudo-terminal.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sim {

// Mode codes of the mode header.
constexpr int kTelephone = 0x9000;
constexpr int kBusinessCard = 0xC000;
constexpr int kMemo = 0xA000;
constexpr int kSchedule = 0xB000;
constexpr int kCalendar = 0x8000;

struct Record {
  int length = 0;
  int address = 0;
  int type = 0;
  std::vector<uint8_t> data;
};

// One item as it travels: its mode code, its data records in order (text,
// date, time, alarm, days) and its mark.
struct Item {
  int mode = kTelephone;
  std::vector<Record> records;
  bool marked = false;
  // The text of the 8xxx records joined, as it travels (line set).
  std::vector<uint8_t> text() const;
  const Record *find(int address) const;
};

// Builders of items as the organizer would send them.
Item textItem(int mode, const std::string &lineText, bool marked = false);
// hhmm < 0: absent.  Times as "HH:MM"; text in the line's set.
Item scheduleItem(int year, int month, int day, int startHhmm, int endHhmm, int alarmHhmm, const std::string &text,
                  bool marked = false);
Item calendarItem(int year, int month, const uint8_t lineDays[4]);

// Record text (":LLAAAATT...CC") and the checksum of the rules.
uint8_t checksumOf(const Record &record);
std::string recordText(const Record &record);
// Parses one record text; false when it is not a well-formed record with a
// right checksum (digits of either case).
bool parseRecord(const std::string &text, Record *record);

struct Config {
  // --- receiving (pqdtool transmits) ---
  bool answerCalls = true;      // false: a silent organizer
  int answerOnCall = 1;         // answer the n-th call (connect retries)
  bool answerWithAck = false;   // answer a call with # instead of XON
  int resendItem = -1;          // report item n (0-based) bad ...
  int resendTimes = 1;          // ... this many times
  bool errorWithoutXon = false; // the report of resendItem lacks its XON
  int stopAtItem = -1;          // answer item n with ! instead of #
  int abortAtItem = -1;         // answer item n with " instead of #
  int silentAtItem = -1;        // never answer item n
  long xoffAfterBytes = -1;     // send XOFF once after this many bytes heard
  int64_t xoffMicroseconds = 200000;
  // --- sending (pqdtool receives) ---
  std::vector<Item> items;
  bool sendExchangeEnd = true;
  int64_t callRetryMicroseconds = 500000;  // call again when no XON came
  int callAttempts = 20;
  int64_t ackTimeoutMicroseconds = 3000000;  // no #: call again, send the item again
  // --- both ---
  int64_t turnaroundMicroseconds = 0;  // before each answer or item
  bool pace = false;                   // one character per character time
  double noiseRate = 0;                // per record character: flip, drop, garble, line error
  uint32_t seed = 1;
};

enum class Role { Receiver, Sender };

struct Stats {
  int callsHeard = 0;
  int callsMade = 0;
  int badRecords = 0;
  int resendsAsked = 0;
  int itemsSent = 0;         // acknowledged by pqdtool
  int itemResends = 0;       // items sent again after a report or a lost #
  int noiseInjected = 0;
  bool exchangeEnded = false;
  bool stoppedByPeer = false;  // ! or " received
  bool gaveUp = false;
};

class Organizer {
 public:
  Organizer(Role role, const Config &config);
  void setLineByte(uint8_t lineByte);
  // A byte from pqdtool at time `now`.
  void onByte(uint8_t character, int64_t now);
  // The next byte for pqdtool when one is due at `now`; -1 otherwise.
  // *lineStatus gets an injected line error (parity 04h) or 0.
  int nextByte(int64_t now, uint8_t *lineStatus);
  // The time the next byte falls due (INT64_MAX when none is queued); lets
  // a program sleep until then.
  int64_t nextDue(int64_t now) const;
  bool finished() const;

  std::vector<Item> received;   // items acknowledged, in order
  std::vector<uint8_t> heard;   // every byte from pqdtool
  std::vector<uint8_t> said;    // every byte put on the line (after noise)
  Stats stats;

 private:
  struct Out {
    uint8_t character;
    bool record;  // noise falls on record characters only
  };
  void queue(const std::string &text, bool record, int64_t now, bool turnaround);
  void queueLink(uint8_t character, int64_t now);
  void receiverByte(uint8_t character, int64_t now);
  void senderByte(uint8_t character, int64_t now);
  void recordHeard(const Record &record, int64_t now);
  void sendCall(int64_t now);
  void sendItem(int64_t now);
  void tick(int64_t now);

  Role role_;
  Config config_;
  std::mt19937 random_;
  int64_t characterMicroseconds_ = 1146;  // 9600 bps, 11-bit frames
  std::vector<Out> out_;
  size_t outNext_ = 0;
  int64_t notBefore_ = 0;
  bool pausedByPeer_ = false;
  // Receiving.
  bool crSeen_ = false;
  bool connected_ = false;
  std::string recordText_;
  bool inRecord_ = false;
  Item current_;
  bool haveMode_ = false;
  bool dropUntilHeader_ = false;
  int itemIndex_ = 0;
  int resendsOfItem_ = 0;
  bool xoffDone_ = false;
  int64_t xonAt_ = -1;
  bool silent_ = false;
  // Sending.
  enum class SendState { Calling, Items, WaitAck, Reported, Done } sendState_ = SendState::Calling;
  size_t sendIndex_ = 0;
  int lastModeSent_ = -1;
  int64_t deadline_ = 0;
  int attempts_ = 0;
};

}  // namespace sim
