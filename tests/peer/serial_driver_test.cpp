// The link layer against the organizer simulator and a scripted line, in
// virtual time: calls and retries, flow control, answers, time-outs, record
// checking and block hand-over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comm/serial_driver.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/serial.h"
#include "platform/vectors.h"
#include "tests/peer/virtual_organizer.h"

namespace {

constexpr uint8_t kDefaultLine = 0xE7;

// A line whose far end says what the test tells it and keeps what it hears.
struct ScriptedLine {
  // Grows through say() and is never trimmed; next marks the first character the driver has not
  // fetched yet, so next == 0 proves that nothing was read from the far end.
  std::string toSay;
  size_t next = 0;
  std::string heard;
  std::string garbled;  // 'x': the character at the same place arrives with a parity error
  SerialPeer peer;

  // The peer keeps a raw pointer to this object and the port is handed the address of the member
  // peer, so a ScriptedLine has to stay where it was built while it is attached.
  ScriptedLine() {
    peer.context = this;
    peer.receive = [](void *context, uint8_t c) { static_cast<ScriptedLine *>(context)->heard += static_cast<char>(c); };
    // Returns -1 while there is nothing left to say. The cast to uint8_t keeps a character such as
    // 0xFF from turning into that same -1.
    peer.transmit = [](void *context, uint8_t *lineStatus) -> int {
      auto *self = static_cast<ScriptedLine *>(context);
      if (self->next >= self->toSay.size()) return -1;
      // Looked up before next moves on, so the mark belongs to the character about to be returned.
      // The character itself is delivered unchanged; only its line status tells the driver it is
      // bad.
      if (self->garbled[self->next] == 'x') *lineStatus = kLsrParity;
      return static_cast<uint8_t>(self->toSay[self->next++]);
    };
    serialAttachPeer(kSerialCom1, &peer, false);
  }
  // Detaches because peer dies with this object. In the looping tests this runs after the explicit
  // TearDown(), since the line is destroyed at the end of the loop body.
  ~ScriptedLine() { serialAttachPeer(kSerialCom1, nullptr, false); }
  // Text queues behind whatever is still unsaid. Both strings must grow by the same length,
  // because transmit reads them with one index.
  void say(const std::string &text, bool withParityErrors = false) {
    toSay += text;
    garbled += std::string(text.size(), withParityErrors ? 'x' : '.');
  }
};

class SerialDriverTest : public ::testing::Test {
 protected:
  // Looping tests also call this by hand for each case, on top of the call the framework makes, so
  // it has to work when repeated. The virtual clock lets a one-minute time-out pass without a
  // minute of waiting.
  void SetUp() override {
    hostInstall(nullptr);
    resetVectors();
    resetClock();
    clockUseVirtual(2026, 12, 24, 10, 0);
    resetSerialPorts();
    resetSerialDriver();
  }
  void TearDown() override {
    resetSerialDriver();
    resetSerialPorts();
    resetVectors();
  }
  // The default limit lies above the 1092 ticks the driver waits for an answer, so a time-out
  // still shows up as a status and not as a failed settle().
  static bool settle(uint32_t maxTicks = 2000) {
    return pumpUntil([] { return serialStatus() != kSerialBusy; }, maxTicks);
  }
  // Ends the text with 0xFF, the same end mark block() searches for. The length is not checked
  // here, so the records must fit the driver's send buffer.
  static void loadSendBuffer(const std::string &records) {
    uint8_t *buffer = serialSendBuffer();
    std::memcpy(buffer, records.data(), records.size());
    buffer[records.size()] = 0xFF;
  }
  // The status is cleared first so that settle() waits for this command's outcome, not the
  // previous one. Clearing afterwards would wipe the result of a command that finishes inside
  // serialCommand(), as the finish commands do.
  static void command(uint16_t word) {
    serialClearStatus();
    serialCommand(word);
  }
  // Copies up to the 0xFF end mark, which strchr compares as a char. The mark must be present
  // before any zero byte, or strchr would return null. A block that begins with 0xFF gives the
  // empty string, which is how an answered call looks.
  static std::string block() {
    const uint8_t *b = serialBlock();
    return std::string(reinterpret_cast<const char *>(b), static_cast<size_t>(std::strchr(reinterpret_cast<const char *>(b), 0xFF) - reinterpret_cast<const char *>(b)));
  }
  // Same order as in command(): a stashed block can complete the request before serialNextBlock()
  // returns, and that result must survive.
  static void nextBlock() {
    serialClearStatus();
    serialNextBlock();
  }
};

// Three records: type 02 carries the mode 0x9000, type 00 carries 4A 4F 48 4E, which is JOHN, and
// type 01 ends the item. The bytes of each record add up to a multiple of 256:
// 02+00+00+02+90+00+6C is 0x100.
const std::string kTelephoneItem = ":0200000290006C:048000004A4F484E4D:00000001FF";

// --- the sending side -------------------------------------------------------

TEST_F(SerialDriverTest, ConnectIsAnsweredByXonOrAcknowledgement) {
  // The last case answers the fifth call, which is also the last one the driver makes before it
  // gives up.
  struct Case {
    int answerOnCall;
    bool withAck;
  } cases[] = {{1, false}, {1, true}, {3, false}, {5, false}};
  for (const Case &c : cases) {
    SetUp();
    sim::Config config;
    config.answerOnCall = c.answerOnCall;
    config.answerWithAck = c.withAck;
    VirtualOrganizer organizer(kSerialCom1, sim::Role::Receiver, config);
    ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
    command(kCommandConnect);
    ASSERT_TRUE(settle());
    EXPECT_EQ(serialStatus(), kSerialDone) << "answer on call " << c.answerOnCall;
    EXPECT_EQ(organizer.organizer.stats.callsHeard, c.answerOnCall);
    // The timer hook is gone once answered: no more calls.
    pumpUntil([] { return false; }, 40);
    EXPECT_EQ(organizer.organizer.stats.callsHeard, c.answerOnCall);
    TearDown();
  }
}

TEST_F(SerialDriverTest, SilentOrganizerHearsFiveCallsThenTimeOut) {
  sim::Config config;
  config.answerCalls = false;
  VirtualOrganizer organizer(kSerialCom1, sim::Role::Receiver, config);
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  uint32_t start = clockTicks();
  command(kCommandConnect);
  ASSERT_TRUE(settle());
  EXPECT_EQ(serialStatus(), kSerialTimeOut);
  // Each call is a CR and LF pair, so five calls leave ten bytes.
  EXPECT_EQ(organizer.organizer.heard, std::vector<uint8_t>({13, 10, 13, 10, 13, 10, 13, 10, 13, 10}));
  EXPECT_EQ(clockTicks() - start, 15u);  // about 0.8 seconds
  // The timer-tick vector is back as it was.
  EXPECT_EQ(getInterruptVector(0x1C).handler, nullptr);
}

TEST_F(SerialDriverTest, BufferIsSentAndAcknowledged) {
  VirtualOrganizer organizer(kSerialCom1, sim::Role::Receiver, sim::Config{});
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  command(kCommandConnect);
  ASSERT_TRUE(settle());
  loadSendBuffer(kTelephoneItem);
  command(kCommandSendBuffer);
  ASSERT_TRUE(settle());
  EXPECT_EQ(serialStatus(), kSerialDone);
  ASSERT_EQ(organizer.organizer.received.size(), 1u);
  const sim::Item &item = organizer.organizer.received[0];
  EXPECT_EQ(item.mode, sim::kTelephone);
  std::vector<uint8_t> text = item.text();
  EXPECT_EQ(std::string(text.begin(), text.end()), "JOHN");
  EXPECT_FALSE(item.marked);
  // The exchange end needs no answer.
  loadSendBuffer(":000000FF01");
  command(kCommandSendBuffer);
  // Five ticks are far fewer than the 1092 an unanswered item takes, so settling here shows that
  // the driver did not wait for an acknowledgement.
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(serialStatus(), kSerialDone);
  EXPECT_TRUE(organizer.organizer.stats.exchangeEnded);
}

TEST_F(SerialDriverTest, XoffPausesMidBufferAndXonResumesWithTheNextByte) {
  sim::Config config;
  config.xoffAfterBytes = 2 + 20;  // the call, then 20 characters of the item
  // Two seconds are about 36 ticks, so both ten-tick pumps below fall inside the pause.
  config.xoffMicroseconds = 2000000;
  VirtualOrganizer organizer(kSerialCom1, sim::Role::Receiver, config, true);
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  command(kCommandConnect);
  ASSERT_TRUE(settle());
  loadSendBuffer(kTelephoneItem);
  command(kCommandSendBuffer);
  // While paused nothing more goes out.
  pumpUntil([] { return false; }, 10);
  size_t heardWhilePaused = organizer.organizer.heard.size();
  EXPECT_EQ(serialDriverState(), 0x82);
  // One character beyond the 22 that trigger the XOFF may still go out. The call and the whole
  // item would make 47.
  EXPECT_LE(heardWhilePaused, 2u + 21u);
  pumpUntil([] { return false; }, 10);
  EXPECT_EQ(organizer.organizer.heard.size(), heardWhilePaused);
  ASSERT_TRUE(settle());
  EXPECT_EQ(serialStatus(), kSerialDone);
  // Every character once, in order: resumed, not restarted.
  std::string heard(organizer.organizer.heard.begin() + 2, organizer.organizer.heard.end());
  EXPECT_EQ(heard, kTelephoneItem);
  EXPECT_EQ(organizer.organizer.received.size(), 1u);
}

TEST_F(SerialDriverTest, AnswersToABufferGiveTheirStatus) {
  struct Case {
    const char *name;
    sim::Config config;
    uint16_t status;
    // 1092 ticks at 18.2 a second are 60 seconds. The checks allow three ticks on top, so a case
    // with 0 must be settled by the organizer's answer almost at once and cannot pass by timing
    // out.
    uint32_t minimumTicks;
  };
  sim::Config resend, noXon, stop, abort, silent;
  resend.resendItem = 0;
  noXon.resendItem = 0;
  // The error report alone does not settle the buffer: without the XON after it the driver goes on
  // waiting and ends in the time-out instead of kSerialResendAsked.
  noXon.errorWithoutXon = true;
  stop.stopAtItem = 0;
  abort.abortAtItem = 0;
  silent.silentAtItem = 0;
  Case cases[] = {
      {"error report and XON", resend, kSerialResendAsked, 0},
      {"error report without XON", noXon, kSerialTimeOut, 1092},
      {"stop", stop, kSerialStopped, 0},
      {"abort", abort, kSerialStopped, 0},
      {"no answer", silent, kSerialTimeOut, 1092},
  };
  for (const Case &c : cases) {
    SetUp();
    VirtualOrganizer organizer(kSerialCom1, sim::Role::Receiver, c.config);
    ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
    command(kCommandConnect);
    ASSERT_TRUE(settle());
    loadSendBuffer(kTelephoneItem);
    uint32_t start = clockTicks();
    command(kCommandSendBuffer);
    ASSERT_TRUE(settle(3000)) << c.name;
    EXPECT_EQ(serialStatus(), c.status) << c.name;
    EXPECT_GE(clockTicks() - start, c.minimumTicks) << c.name;
    EXPECT_LE(clockTicks() - start, c.minimumTicks + 3) << c.name;
    TearDown();
  }
}

TEST_F(SerialDriverTest, FinishSendsStopOrAbortAndEndsTheLink) {
  for (uint16_t finish : {kCommandFinishStop, kCommandFinishAbort}) {
    SetUp();
    ScriptedLine line;
    ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
    command(finish);
    // Checked without pumping the clock, so the command has to be complete when serialCommand()
    // returns.
    EXPECT_EQ(serialStatus(), kSerialDone);
    EXPECT_EQ(line.heard, finish == kCommandFinishStop ? "!" : "\"");
    EXPECT_EQ(serialDriverState(), 0);
    // Masked: what the far end says now reaches nobody.
    line.say("\x11");
    pumpUntil([] { return false; }, 3);
    // Zero means that the XON was not even fetched from the line, let alone acted upon.
    EXPECT_EQ(line.next, 0u);
    TearDown();
  }
}

// --- the receiving side -----------------------------------------------------

TEST_F(SerialDriverTest, CallIsAnsweredThenABlockIsHandedOverAndAcknowledged) {
  ScriptedLine line;
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  nextBlock();
  line.say("\r\n");
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(serialStatus(), kSerialDone);
  EXPECT_EQ(line.heard, "\x11");
  EXPECT_EQ(block(), "");  // a call brings no block
  nextBlock();
  line.say(kTelephoneItem);
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(serialStatus(), kSerialDone);
  EXPECT_EQ(block(), kTelephoneItem);
  // Sends the # for the item just taken. The call before it was answered with XON by the driver
  // itself and needs no acknowledgement.
  serialAckItem();
  serialAckItem();  // owed once only
  EXPECT_EQ(line.heard, "\x11#");
}

TEST_F(SerialDriverTest, RecordCheckingTable) {
  // Each case starts with an answered call. Good records come back exactly as sent, letter case
  // included, without the noise in front of them. The record cut short announces four data bytes
  // but meets the next colon after two; the one with the lost start is followed by a 0 where a
  // colon is due. A bad record gets one ? and XON, however much text follows it.
  struct Case {
    const char *name;
    std::string said;
    uint16_t status;
    std::string block;   // when done
    std::string answer;  // what the driver said after the call's XON
  } cases[] = {
      {"lower-case checksum", ":0200000290006c:048000004a4f484e4d:00000001ff", kSerialDone,
       ":0200000290006c:048000004a4f484e4d:00000001ff", ""},
      {"marked item end", ":008000017F", kSerialDone, ":008000017F", ""},
      {"wrong checksum", ":048000004A4F484E40", kSerialLineError, "", "?\x11"},
      {"a character not hex", ":04800000ZA4F484E4F", kSerialLineError, "", "?\x11"},
      {"a record cut short", ":048000004A4F:00000001FF", kSerialLineError, "", "?\x11"},
      {"noise before the record", "xyz\x7f:00000001FF", kSerialDone, ":00000001FF", ""},
      {"a record start lost", ":0200000290006C048000004A4F484E4D:00000001FF", kSerialLineError, "", "?\x11"},
  };
  for (const Case &c : cases) {
    SetUp();
    ScriptedLine line;
    ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
    nextBlock();
    line.say("\r\n");
    ASSERT_TRUE(settle(5));
    nextBlock();
    line.say(c.said);
    ASSERT_TRUE(settle(5)) << c.name;
    EXPECT_EQ(serialStatus(), c.status) << c.name;
    if (c.status == kSerialDone) {
      EXPECT_EQ(block(), c.block) << c.name;
    }
    // Drops the XON that answered the call, leaving just the reaction to the text under test.
    EXPECT_EQ(line.heard.substr(1), c.answer) << c.name;
    TearDown();
  }
}

TEST_F(SerialDriverTest, ExchangeEndMasksTheLineAndOwesNoAcknowledgement) {
  ScriptedLine line;
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  nextBlock();
  // The exchange end is accepted as a block though no call came first. The CR and LF behind it
  // would normally draw an XON, so the empty heard string shows the line is masked.
  line.say(":000000FF01\r\n");
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(block(), ":000000FF01");
  serialAckItem();
  pumpUntil([] { return false; }, 3);
  EXPECT_EQ(line.heard, "");  // neither # nor an answer to the call after it
}

TEST_F(SerialDriverTest, FiveErrorsInARowAbort) {
  ScriptedLine line;
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  nextBlock();
  // Every garbled character counts as an error of its own, even one that follows an error answer.
  // Four of them get ? and XON; the fifth gets the abort character, and the driver state drops to
  // 0.
  line.say(":0000", true);  // a burst of noise: five characters with parity errors
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(serialStatus(), kSerialStopped);
  EXPECT_EQ(line.heard, "?\x11?\x11?\x11?\x11\"");
  EXPECT_EQ(serialDriverState(), 0);
}

TEST_F(SerialDriverTest, AfterAnErrorAnswerOnlyANewCallCounts) {
  ScriptedLine line;
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  nextBlock();
  // The rest of the bad item follows before the sender has heard our ?.
  line.say(":00000001FE:048000004A4F484E4D:00000001FF");
  ASSERT_TRUE(settle(5));
  pumpUntil([] { return false; }, 3);
  EXPECT_EQ(serialStatus(), kSerialLineError);
  EXPECT_EQ(line.heard, "?\x11");
  nextBlock();
  // The call and the whole item before the caller asks for the item.
  line.say("\r\n" + kTelephoneItem);
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(serialStatus(), kSerialDone);
  // The request before this was used up by the call. The item was completed meanwhile and is kept
  // until this second request.
  nextBlock();
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(block(), kTelephoneItem);  // the item again, nothing of the bad one
  nextBlock();
  EXPECT_EQ(serialStatus(), kSerialBusy);  // and only once
}

TEST_F(SerialDriverTest, AnsweredCallClearsTheErrorCount) {
  ScriptedLine line;
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  nextBlock();
  line.say("0000", true);
  line.say("\r\n");
  line.say("0000", true);
  ASSERT_TRUE(settle(5));
  pumpUntil([] { return false; }, 2);
  EXPECT_EQ(serialStatus(), kSerialLineError);  // eight errors, never five in a row
  // The lone XON in the middle answers the call; the four errors on either side of it each drew
  // their own ? and XON.
  EXPECT_EQ(line.heard, "?\x11?\x11?\x11?\x11\x11?\x11?\x11?\x11?\x11");
}

TEST_F(SerialDriverTest, LineErrorOnACharacterIsABadRecord) {
  ScriptedLine line;
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  nextBlock();
  // The three pieces join to :00000001FF, a valid record. Only the parity mark on one character
  // makes it bad, so this fails if the driver looks at the text and ignores the line status.
  line.say(":000");
  line.say("0", true);
  line.say("0001FF");
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(serialStatus(), kSerialLineError);
  EXPECT_EQ(line.heard, "?\x11");
}

TEST_F(SerialDriverTest, BlockCompletedWhileTheCallerHoldsOneIsStashedBehindXoff) {
  ScriptedLine line;
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  nextBlock();
  // Each of the two records is an item end and so completes a block. The second is finished before
  // the caller asks again, and the driver holds the sender off with XOFF (0x13).
  line.say(":00000001FF:008000017F");
  ASSERT_TRUE(settle(5));
  pumpUntil([] { return false; }, 2);
  EXPECT_EQ(block(), ":00000001FF");
  EXPECT_EQ(line.heard, "\x13");
  // Each item is acknowledged once it was taken, the stashed one too.
  serialAckItem();
  // Sends nothing: the stashed block has not been taken yet, so no acknowledgement is owed for it.
  serialAckItem();
  EXPECT_EQ(line.heard, "\x13#");
  nextBlock();
  // No pumping in between: the stash is handed over inside serialNextBlock(), which also lets the
  // sender go on with XON.
  EXPECT_EQ(serialStatus(), kSerialDone);
  EXPECT_EQ(block(), ":008000017F");
  EXPECT_EQ(line.heard, "\x13#\x11");
  serialAckItem();
  EXPECT_EQ(line.heard, "\x13#\x11#");
  // The next block arrives whole after the stash.
  nextBlock();
  line.say(kTelephoneItem);
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(block(), kTelephoneItem);
}

TEST_F(SerialDriverTest, BlockLargerThanTheBufferIsABadRecordNotAnOverflow) {
  ScriptedLine line;
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  nextBlock();
  // 9 + 510 + 2 characters, holding 255 data bytes. FF + 80 + 81 is 0x200, so every record is
  // valid and none ends the item; size alone can make the driver refuse. Nine records take 4689
  // characters, and the tenth crosses the limit.
  std::string longRecord = ":FF800000" + std::string(510, '0') + "81";  // 521 characters
  std::string said;
  for (int i = 0; i < 10; ++i) said += longRecord;  // 5210 > 5126
  line.say(said);
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(serialStatus(), kSerialLineError);
  EXPECT_EQ(line.heard, "?\x11");
}

TEST_F(SerialDriverTest, DeviceGoneEndsTheExchangeWithItsMessage) {
  VirtualOrganizer organizer(kSerialCom1, sim::Role::Receiver, sim::Config{});
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  command(kCommandConnect);
  ASSERT_TRUE(settle());
  loadSendBuffer(kTelephoneItem);
  command(kCommandSendBuffer);
  // The port disappears after the send has been ordered but before the clock is pumped, so the
  // failure has to end a command that is still waiting.
  organizer.lose();
  ASSERT_TRUE(settle(5));
  EXPECT_EQ(serialStatus(), kSerialPortFailure);
  EXPECT_STREQ(serialFailureText(), "PORT LOST !     ");
  EXPECT_EQ(getInterruptVector(0x1C).handler, nullptr);
}

TEST_F(SerialDriverTest, PortSettingTwoSelectsComTwoAndItsVector) {
  ScriptedLine line;  // on COM1
  ASSERT_EQ(serialOpen(1, kDefaultLine), 0);
  EXPECT_NE(getInterruptVector(0x0C).handler, nullptr);
  EXPECT_EQ(getInterruptVector(0x0B).handler, nullptr);
  serialClose();
  SerialPeer quiet;
  // ScriptedLine looks after COM1 only, so this local peer is detached by hand at the end, before
  // it goes out of scope.
  serialAttachPeer(kSerialCom2, &quiet, false);
  ASSERT_EQ(serialOpen(2, kDefaultLine), 0);
  EXPECT_NE(getInterruptVector(0x0B).handler, nullptr);
  EXPECT_TRUE(serialPortIsOpen(kSerialCom2));
  EXPECT_FALSE(serialPortIsOpen(kSerialCom1));
  serialClose();
  serialAttachPeer(kSerialCom2, nullptr, false);
}

}  // namespace

namespace {

// A receiver built only on the driver's operations, as the receive uses
// them: wait for the call, take blocks, acknowledge items, and after a line
// error open the port again and wait for the next call.
std::vector<sim::Item> receiveAll(uint32_t maxTicks) {
  std::vector<sim::Item> items;
  uint32_t start = clockTicks();
  bool waitingForCall = true;
  serialOpen(1, kDefaultLine);
  while (clockTicks() - start < maxTicks) {
    serialClearStatus();
    serialNextBlock();
    if (!pumpUntil([] { return serialStatus() != kSerialBusy; }, maxTicks)) break;
    uint16_t status = serialStatus();
    if (status == kSerialLineError) {
      serialOpen(1, kDefaultLine);
      waitingForCall = true;
      continue;
    }
    if (status != kSerialDone) break;
    const char *block = reinterpret_cast<const char *>(serialBlock());
    std::string text(block, std::strchr(block, 0xFF) - block);
    // An empty block is the call, already answered by the driver; the items follow it.
    if (text.empty()) {
      waitingForCall = false;  // the call
      continue;
    }
    EXPECT_FALSE(waitingForCall) << "a block before the call";
    sim::Item item;
    bool end = false;
    for (size_t at = 0; at < text.size();) {
      size_t next = text.find(':', at + 1);
      sim::Record record;
      // For the last record next is npos, and substr() cuts the huge count down to the end of the
      // text.
      EXPECT_TRUE(sim::parseRecord(text.substr(at, next - at), &record)) << text;
      // High byte first: data 90 00 gives 0x9000.
      if (record.type == 0x02) item.mode = record.data[0] * 256 + record.data[1];
      if (record.type == 0x00) item.records.push_back(record);
      // The address of the item end carries the mark: :008000017F is marked, :00000001FF is not.
      if (record.type == 0x01) item.marked = record.address == 0x8000;
      if (record.type == 0xFF) end = true;
      at = next == std::string::npos ? text.size() : next;
    }
    // Leaves before the push, as the exchange end is no item and is owed no acknowledgement.
    if (end) break;
    items.push_back(item);
    // Acknowledged only after the item has been stored.
    serialAckItem();
  }
  serialClose();
  return items;
}

}  // namespace

TEST_F(SerialDriverTest, NoisyLineLosesNoItemAndCorruptsNone) {
  std::vector<sim::Item> sent;
  for (int i = 0; i < 40; ++i) {
    // Lengths and letters vary with i: item 4 is a memo with NAME 4, a line feed and 36 times E.
    // For the schedule items, days stop at 28 so that every month has them.
    std::string text = "NAME " + std::to_string(i) + "\x0A" + std::string(static_cast<size_t>(i % 7) * 9, 'A' + i % 26);
    sent.push_back(i % 3 == 0 ? sim::scheduleItem(2026, 1 + i % 12, 1 + i % 28, 930, 1100, -1, text, i % 2 == 0)
                              : sim::textItem(i % 2 ? sim::kTelephone : sim::kMemo, text, i % 5 == 0));
  }
  // The run without noise is the baseline: the transfer must work before the noisy runs can say
  // anything about recovery.
  for (double rate : {0.0, 0.002, 0.01, 0.03}) {
    SetUp();
    sim::Config config;
    config.items = sent;
    config.noiseRate = rate;
    // A fixed seed keeps the noise the same from run to run, so a failure can be repeated.
    config.seed = 7;
    config.turnaroundMicroseconds = 20000;
    VirtualOrganizer organizer(kSerialCom1, sim::Role::Sender, config, true);
    std::vector<sim::Item> got = receiveAll(20000);
    // Has to be fatal, because the loop below indexes got by the positions in sent.
    ASSERT_EQ(got.size(), sent.size()) << "rate " << rate;
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(got[i].mode, sent[i].mode) << i << " rate " << rate;
      EXPECT_EQ(got[i].marked, sent[i].marked) << i;
      ASSERT_EQ(got[i].records.size(), sent[i].records.size()) << i << " rate " << rate;
      for (size_t r = 0; r < sent[i].records.size(); ++r) {
        EXPECT_EQ(got[i].records[r].address, sent[i].records[r].address) << i;
        EXPECT_EQ(got[i].records[r].data, sent[i].records[r].data) << i;
      }
    }
    if (rate > 0) {
      // Guards the test itself: if no noise struck and no item was resent, matching items would
      // prove nothing about recovery.
      EXPECT_GT(organizer.organizer.stats.noiseInjected, 0) << rate;
      EXPECT_GT(organizer.organizer.stats.itemResends, 0) << rate;
    }
    EXPECT_FALSE(organizer.organizer.stats.gaveUp);
    TearDown();
  }
}
