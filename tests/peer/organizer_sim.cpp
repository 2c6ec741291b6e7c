/*
 * Simulates either end of a serial exchange of items, with the time in microseconds passed in by
 * the caller. The caller feeds the peer's characters to onByte and asks nextByte for characters to
 * send, using nextDue to learn when to look again. As sender it calls with CR LF, waits for XON,
 * sends one item as hex records and moves on after '#'. As receiver it answers calls, gathers
 * records into an item and then accepts, refuses or ignores it as configured. Both roles send
 * through one queue, out_, held back by notBefore_.
 */
#include "tests/peer/organizer_sim.h"

#include <climits>
#include <cstdio>

namespace sim {

namespace {

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr uint8_t kAck = '#';
constexpr uint8_t kError = '?';
constexpr uint8_t kStop = '!';
constexpr uint8_t kAbort = '"';
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

int digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Writes *value only on success; short text or a character that is not hex leaves it untouched.
bool hexByte(const std::string &text, size_t at, int *value) {
  if (at + 1 >= text.size()) return false;
  int high = digit(text[at]);
  int low = digit(text[at + 1]);
  if (high < 0 || low < 0) return false;
  *value = high * 16 + low;
  return true;
}

Record dataRecord(int address, const std::string &bytes) {
  Record record;
  record.type = 0x00;
  record.address = address;
  record.data.assign(bytes.begin(), bytes.end());
  record.length = static_cast<int>(record.data.size());
  return record;
}

// Empty text adds no record; 130 bytes give records at 0x8000, 0x8040 and 0x8080 with 64, 64 and 2
// bytes.
void addText(Item *item, const std::string &text) {
  // The organizer's own cut: 64 bytes a record.
  for (size_t at = 0; at < text.size(); at += 64) {
    item->records.push_back(dataRecord(0x8000 + static_cast<int>(at), text.substr(at, 64)));
  }
}

// The value is read as decimal digits: 930 / 100 = 9 and 930 % 100 = 30 give "09:30".
std::string hhmm(int value) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", value / 100, value % 100);
  return text;
}

std::string dateText(int year, int month, int day) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

// nextByte redraws a garbled character that lands here, or noise in a record could act as a stop,
// a pause or part of a call.
bool isLinkOfReceiver(uint8_t c) { return c == kCr || c == kLf || c == kStop || c == kAbort || c == kXon || c == kXoff; }

}  // namespace

// Joins the bytes in the order the records stand, without sorting by address.
std::vector<uint8_t> Item::text() const {
  std::vector<uint8_t> joined;
  for (const Record &record : records) {
    if (record.address >= 0x8000 && record.address <= 0x8FFF) {
      joined.insert(joined.end(), record.data.begin(), record.data.end());
    }
  }
  return joined;
}

// The first match wins, and the pointer is good only until records changes.
const Record *Item::find(int address) const {
  for (const Record &record : records) {
    if (record.address == address) return &record;
  }
  return nullptr;
}

Item textItem(int mode, const std::string &lineText, bool marked) {
  Item item;
  item.mode = mode;
  item.marked = marked;
  addText(&item, lineText);
  return item;
}

// A negative start leaves out the time record, and the end is then ignored. Times 930 and 1045
// give "09:30~10:45".
Item scheduleItem(int year, int month, int day, int startHhmm, int endHhmm, int alarmHhmm, const std::string &text,
                  bool marked) {
  Item item;
  item.mode = kSchedule;
  item.marked = marked;
  item.records.push_back(dataRecord(0xF000, dateText(year, month, day)));
  if (startHhmm >= 0) {
    std::string times = hhmm(startHhmm);
    if (endHhmm >= 0) times += "~" + hhmm(endHhmm);
    item.records.push_back(dataRecord(0xE000, times));
  }
  if (alarmHhmm >= 0) {
    item.records.push_back(dataRecord(0xC000, hhmm(alarmHhmm)));
  }
  addText(&item, text);
  return item;
}

Item calendarItem(int year, int month, const uint8_t lineDays[4]) {
  Item item;
  item.mode = kCalendar;
  item.records.push_back(dataRecord(0xF000, dateText(year, month, 1)));
  // The explicit count of 4 keeps zero bytes, where a plain C string would end.
  item.records.push_back(dataRecord(0xD000, std::string(reinterpret_cast<const char *>(lineDays), 4)));
  return item;
}

// Length 0, address 0 and type 0xFF sum to 0xFF and give 0x01, as in the ":000000FF01" that
// sendItem queues.
uint8_t checksumOf(const Record &record) {
  unsigned sum = static_cast<unsigned>(record.length) + ((record.address >> 8) & 0xFF) + (record.address & 0xFF) +
                 static_cast<unsigned>(record.type);
  for (uint8_t byte : record.data) sum += byte;
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

std::string recordText(const Record &record) {
  char head[16];
  std::snprintf(head, sizeof head, ":%02X%04X%02X", record.length & 0xFF, record.address & 0xFFFF, record.type & 0xFF);
  std::string text = head;
  for (uint8_t byte : record.data) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", byte);
    text += pair;
  }
  char check[4];
  std::snprintf(check, sizeof check, "%02X", checksumOf(record));
  return text + check;
}

// Fields are filled as they are parsed, so *record may be half written when this returns false. On
// true, data holds exactly length bytes, which recordHeard relies on when it reads the mode.
bool parseRecord(const std::string &text, Record *record) {
  int length = 0, high = 0, low = 0, type = 0, check = 0;
  if (text.size() < 11 || text[0] != ':' || !hexByte(text, 1, &length)) return false;
  // The 11 characters are the colon, 2 for length, 4 for address, 2 for type and 2 for checksum. A
  // length of 2 therefore needs 15.
  if (text.size() != static_cast<size_t>(11 + 2 * length)) return false;
  if (!hexByte(text, 3, &high) || !hexByte(text, 5, &low) || !hexByte(text, 7, &type)) return false;
  record->length = length;
  record->address = high * 256 + low;
  record->type = type;
  record->data.clear();
  for (int i = 0; i < length; ++i) {
    int byte = 0;
    if (!hexByte(text, 9 + 2 * static_cast<size_t>(i), &byte)) return false;
    record->data.push_back(static_cast<uint8_t>(byte));
  }
  if (!hexByte(text, 9 + 2 * static_cast<size_t>(length), &check)) return false;
  return check == checksumOf(*record);
}

Organizer::Organizer(Role role, const Config &config) : role_(role), config_(config), random_(config.seed) {
  deadline_ = -1;  // the sender's first call goes out at the first look
}

void Organizer::setLineByte(uint8_t lineByte) {
  static const int kBps[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  // Start bit, data bits, parity bit if on, and stop bits. For 0xE3 that is 1 + 8 + 0 + 1 = 10
  // bits at 9600 bps, cut to 1041 microseconds.
  int bits = 1 + 5 + (lineByte & 3) + ((lineByte & 0x08) != 0 ? 1 : 0) + ((lineByte & 0x04) != 0 ? 2 : 1);
  characterMicroseconds_ = static_cast<int64_t>(1e6 * bits / kBps[(lineByte >> 5) & 7]);
}

// The record flag marks characters that nextByte may garble. A turnaround only moves notBefore_
// later, and it holds back the whole queue, including characters already waiting.
void Organizer::queue(const std::string &text, bool record, int64_t now, bool turnaround) {
  if (turnaround && now + config_.turnaroundMicroseconds > notBefore_) {
    notBefore_ = now + config_.turnaroundMicroseconds;
  }
  for (char c : text) out_.push_back(Out{static_cast<uint8_t>(c), record});
}

void Organizer::queueLink(uint8_t character, int64_t now) {
  queue(std::string(1, static_cast<char>(character)), false, now, true);
}

// Queued characters must leave first, so a closing record or answer is not lost.
bool Organizer::finished() const {
  if (outNext_ < out_.size()) return false;
  if (role_ == Role::Sender) return sendState_ == SendState::Done;
  return stats.exchangeEnded || stats.stoppedByPeer || silent_;
}

// Waiting characters come before timers. INT64_MAX means no timer is running; after an item's last
// character it stays so until another tick starts the wait for '#'.
int64_t Organizer::nextDue(int64_t now) const {
  if (outNext_ < out_.size() && !pausedByPeer_) return notBefore_ > now ? notBefore_ : now;
  int64_t due = INT64_MAX;
  if (xonAt_ >= 0) due = xonAt_;
  if (role_ == Role::Sender && sendState_ != SendState::Done && deadline_ != INT64_MAX && deadline_ < due) {
    due = deadline_ < now ? now : deadline_;
  }
  return due;
}

void Organizer::tick(int64_t now) {
  if (xonAt_ >= 0 && now >= xonAt_) {
    xonAt_ = -1;
    queueLink(kXon, now);
  }
  if (role_ != Role::Sender || sendState_ == SendState::Done) return;
  // The wait for '#' starts only once the queue is empty, so a long item does not use up its own
  // timeout.
  if (outNext_ < out_.size()) return;
  if (deadline_ == INT64_MAX && sendState_ == SendState::WaitAck) {
    deadline_ = now + config_.ackTimeoutMicroseconds;
  }
  if (deadline_ == INT64_MAX || now < deadline_) return;
  if (sendState_ == SendState::Calling || sendState_ == SendState::WaitAck || sendState_ == SendState::Reported) {
    if (sendState_ != SendState::Calling) {
      ++stats.itemResends;  // no # came: the item goes again after a call
      // No mode equals -1 here, so sendItem repeats the mode header, which a receiver that is
      // dropping records needs.
      lastModeSent_ = -1;
      attempts_ = 0;
    }
    sendCall(now);
  }
}

void Organizer::sendCall(int64_t now) {
  // Counts calls in a row without an answer: with callAttempts at 3, three calls go out and the
  // fourth try gives up.
  if (++attempts_ > config_.callAttempts) {
    stats.gaveUp = true;
    sendState_ = SendState::Done;
    return;
  }
  sendState_ = SendState::Calling;
  ++stats.callsMade;
  queue("\r\n", false, now, true);
  // The turnaround is added because the CR LF itself leaves only after it.
  deadline_ = now + config_.turnaroundMicroseconds + config_.callRetryMicroseconds;
}

void Organizer::sendItem(int64_t now) {
  if (sendIndex_ >= config_.items.size()) {
    if (config_.sendExchangeEnd) queue(":000000FF01", true, now, true);
    sendState_ = SendState::Done;
    return;
  }
  const Item &item = config_.items[sendIndex_];
  std::string text;
  // Items of the same mode in a row share one header; the receiver keeps the mode between them.
  if (item.mode != lastModeSent_) {
    Record header;
    header.type = 0x02;
    header.length = 2;
    header.data = {static_cast<uint8_t>(item.mode >> 8), static_cast<uint8_t>(item.mode & 0xFF)};
    text += recordText(header);
    lastModeSent_ = item.mode;
  }
  for (const Record &record : item.records) text += recordText(record);
  Record end;
  end.type = 0x01;
  end.address = item.marked ? 0x8000 : 0x0000;
  text += recordText(end);
  queue(text, true, now, true);
  sendState_ = SendState::WaitAck;
  deadline_ = INT64_MAX;  // set when the last character has gone
}

// Returns -1 when nothing may leave yet. The first look of a sender places the call before tick
// runs, which sets a real deadline.
int Organizer::nextByte(int64_t now, uint8_t *lineStatus) {
  *lineStatus = 0;
  if (role_ == Role::Sender && deadline_ == -1) {
    sendCall(now);
  }
  tick(now);
  while (outNext_ < out_.size() && !pausedByPeer_ && now >= notBefore_) {
    Out out = out_[outNext_++];
    if (config_.pace) {
      // A look less than one character late keeps the old rhythm. With 1041 per character and
      // notBefore_ at 5000, a look at 5200 gives 6041, but one at 7000 starts afresh at 8041.
      notBefore_ = (notBefore_ > now - characterMicroseconds_ ? notBefore_ : now) + characterMicroseconds_;
    }
    if (outNext_ == out_.size()) {
      out_.clear();
      outNext_ = 0;
    }
    if (out.record && config_.noiseRate > 0 &&
        std::uniform_real_distribution<double>(0, 1)(random_) < config_.noiseRate) {
      ++stats.noiseInjected;
      // Kind 0 drops the character, 1 flips one of the low seven bits, 2 puts in a random one from
      // 0x20 to 0x7E, and 3 leaves it intact but reports an error.
      int kind = static_cast<int>(random_() % 4);
      if (kind == 0) {
        continue;  // dropped
      }
      if (kind == 3) {
        *lineStatus = 0x04;  // the UART saw a parity error
      } else {
        uint8_t garbled = out.character;
        do {
          garbled = kind == 1 ? static_cast<uint8_t>(out.character ^ (1u << (random_() % 7)))
                              : static_cast<uint8_t>(0x20 + random_() % 0x5F);
        } while (isLinkOfReceiver(garbled) || garbled == out.character);
        out.character = garbled;
      }
    }
    said.push_back(out.character);
    return out.character;
  }
  return -1;
}

void Organizer::onByte(uint8_t character, int64_t now) {
  heard.push_back(character);
  if (role_ == Role::Receiver) {
    receiverByte(character, now);
  } else {
    senderByte(character, now);
  }
}

void Organizer::senderByte(uint8_t character, int64_t now) {
  switch (character) {
    case kStop:
    case kAbort:
      stats.stoppedByPeer = true;
      sendState_ = SendState::Done;
      out_.clear();
      outNext_ = 0;
      return;
    case kXoff:
      pausedByPeer_ = true;
      return;
    case kXon:
      // XON has two meanings: during a pause it only ends the pause, otherwise it answers a call
      // or follows a '?'.
      if (pausedByPeer_) {
        pausedByPeer_ = false;
        return;
      }
      if (sendState_ == SendState::Calling) {
        attempts_ = 0;
        sendItem(now);
      } else if (sendState_ == SendState::Reported) {
        // The report's XON: the rest of the item is not sent; call again
        // and send the whole item with its mode header.
        out_.clear();
        outNext_ = 0;
        ++stats.itemResends;
        lastModeSent_ = -1;
        attempts_ = 0;
        sendCall(now);
      }
      return;
    case kError:
      // The rest of the item keeps leaving until XON comes. The deadline covers a '?' that no XON
      // follows.
      if (sendState_ == SendState::WaitAck) {
        ++stats.resendsAsked;
        sendState_ = SendState::Reported;
        deadline_ = now + config_.ackTimeoutMicroseconds;
      }
      return;
    case kAck:
      // A '#' that comes while characters still wait is ignored, since it cannot answer the whole
      // item.
      if (sendState_ == SendState::WaitAck && outNext_ >= out_.size()) {
        ++stats.itemsSent;
        ++sendIndex_;
        sendItem(now);
      }
      return;
    default:
      return;
  }
}

void Organizer::receiverByte(uint8_t character, int64_t now) {
  if (silent_) return;
  // heard already includes this character. The pause happens once, and tick sends the XON that
  // ends it.
  if (config_.xoffAfterBytes >= 0 && !xoffDone_ && static_cast<long>(heard.size()) >= config_.xoffAfterBytes) {
    xoffDone_ = true;
    queue(std::string(1, static_cast<char>(kXoff)), false, now, false);
    xonAt_ = now + config_.xoffMicroseconds;
  }
  if (character == kStop || character == kAbort) {
    stats.stoppedByPeer = true;
    inRecord_ = false;
    return;
  }
  // A colon is no hex digit, so it starts a new record even inside an open one.
  if (character == ':') {
    if (inRecord_) {
      ++stats.badRecords;  // cut short
    }
    inRecord_ = true;
    recordText_ = ":";
    return;
  }
  if (!inRecord_) {
    if (character == kCr) {
      crSeen_ = true;
      return;
    }
    if (character == kLf && crSeen_) {
      ++stats.callsHeard;
      if (config_.answerCalls && stats.callsHeard >= config_.answerOnCall) {
        queueLink(config_.answerWithAck ? kAck : kXon, now);
        connected_ = true;
        // A new call reopens the exchange, so finished no longer reports the earlier end.
        stats.stoppedByPeer = false;
        stats.exchangeEnded = false;
      }
    }
    crSeen_ = false;
    return;
  }
  // Noise comes after the checks for colon and stop, so it touches only characters inside a
  // record; heard keeps the original.
  if (config_.noiseRate > 0 && std::uniform_real_distribution<double>(0, 1)(random_) < config_.noiseRate) {
    ++stats.noiseInjected;
    character = static_cast<uint8_t>(character ^ (1u << (random_() % 7)));
  }
  recordText_ += static_cast<char>(character);
  int length = 0;
  if (recordText_.size() >= 3 && !hexByte(recordText_, 1, &length)) {
    length = -1;
  }
  if (length < 0 || digit(static_cast<char>(character)) < 0) {
    inRecord_ = false;
    ++stats.badRecords;
    // The rest of the item is useless after a bad record, so data and end records are skipped
    // until a mode header arrives.
    dropUntilHeader_ = true;
    current_.records.clear();
    queue("?\x11", false, now, true);
    return;
  }
  if (recordText_.size() >= 3 && recordText_.size() == static_cast<size_t>(11 + 2 * length)) {
    inRecord_ = false;
    Record record;
    if (!parseRecord(recordText_, &record)) {
      ++stats.badRecords;
      dropUntilHeader_ = true;
      current_.records.clear();
      queue("?\x11", false, now, true);
      return;
    }
    recordHeard(record, now);
  }
}

void Organizer::recordHeard(const Record &record, int64_t now) {
  if (record.type == 0x02) {
    haveMode_ = record.length == 2;
    current_ = Item{};
    if (haveMode_) current_.mode = record.data[0] * 256 + record.data[1];
    dropUntilHeader_ = false;
    return;
  }
  if (record.type == 0xFF) {
    stats.exchangeEnded = true;
    connected_ = false;
    return;
  }
  if (dropUntilHeader_ || !haveMode_) return;
  if (record.type == 0x00) {
    current_.records.push_back(record);
    return;
  }
  if (record.type != 0x01) return;
  current_.marked = record.address == 0x8000;
  // itemIndex_ moves only on acceptance, so an item sent again has the same index and
  // resendsOfItem_ can count its refusals.
  int index = itemIndex_;
  Item done = current_;
  // Only the records and the mark are reset; the mode stays for a next item without a header.
  current_.records.clear();
  current_.marked = false;
  if (index == config_.silentAtItem) {
    silent_ = true;
    return;
  }
  if (index == config_.stopAtItem) {
    queueLink(kStop, now);
    return;
  }
  if (index == config_.abortAtItem) {
    queueLink(kAbort, now);
    return;
  }
  if (index == config_.resendItem && resendsOfItem_ < config_.resendTimes) {
    ++resendsOfItem_;
    ++stats.resendsAsked;
    dropUntilHeader_ = true;
    queue(config_.errorWithoutXon ? "?" : "?\x11", false, now, true);
    return;
  }
  received.push_back(done);
  ++itemIndex_;
  resendsOfItem_ = 0;
  queueLink(kAck, now);
}

}  // namespace sim
