// The secret area's password record, its stamps, the clearing of its files
// and the move of an item between the areas, on a temporary data directory.
#include <sodium.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>

#include "secret/secret.h"
#include "store_fixture.h"

namespace {

using namespace storetest;

Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Compares raw bytes, so it finds a text only where the file stores it unscrambled and in one
// piece.
bool containsBytes(const Bytes &haystack, const std::string &needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The older program's record: the chained transform of the password under
// a key byte of its own, written out here from the record layout.
Bytes reversibleRecord(const std::string &settings, uint8_t scrambleKey, const std::string &password, uint8_t key) {
  // The record is ten bytes of settings, the scramble key at offset 10, a zero, the length at 12,
  // another zero, then the password bytes from 14. Only the low length byte is filled, so a
  // password here must stay under 256 bytes.
  Bytes out = bytesOf(settings);
  out.push_back(scrambleKey);
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(password.size()));
  out.push_back(0);
  Bytes p = bytesOf(password);
  // Runs forwards, so p[i + 1] is still plain when p[i] is replaced, and the last byte stays
  // plain. For "Pass123" under 0xA7 the first byte is 0x50 + 0x61 = 0xB1, then 0xB1 ^ 0xA7 = 0x16.
  // Writing the bound as i + 1 < size keeps an empty password from wrapping the unsigned size
  // below zero.
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    p[i] = static_cast<uint8_t>(((p[i] + p[i + 1]) & 0xFF) ^ key);
  }
  out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The explicit length is needed because the literal contains zero bytes; without it the string
// would end after the first byte. The words differ from those written when no settings file
// exists, so a test can tell kept words from default ones.
const std::string kInstallerWords("\x02\x00\x02\x00\x02\x00\x03\x00\x04\x00", 10);

class SecretTest : public StoreTest {
 protected:
  // The secret state is global and would carry a key or record from one test into the next, so it
  // is reset on both sides of each test.
  void SetUp() override {
    StoreTest::SetUp();
    resetSecretState();
  }
  void TearDown() override {
    resetSecretState();
    StoreTest::TearDown();
  }
  int match(const std::string &password) {
    return matchPassword(reinterpret_cast<const uint8_t *>(password.data()), static_cast<int>(password.size()));
  }
  // The key travels through the global state, since writePasswordRecord takes only the password;
  // it ends up at offset 10 of the file. Returns 0 on success and -1 when the record could not be
  // written.
  int registerPassword(const std::string &password, uint8_t key) {
    secretState.scrambleKey = key;
    return writePasswordRecord(reinterpret_cast<const uint8_t *>(password.data()), static_cast<int>(password.size()));
  }
  // The struct starts zeroed, so a missing file gives mode 0 and fails the comparison instead of
  // returning leftover stack contents. The mask drops the file type bits.
  mode_t modeOf(const std::string &name) {
    struct stat st {};
    stat((root / name).c_str(), &st);
    return st.st_mode & 0777;
  }
};

TEST_F(SecretTest, TheRecordHoldsAHashBehindTheSettingsAndOnlyTheExactPasswordMatches) {
  // With the umask cleared, the mode on disk is the one the code asks for. A strict umask in the
  // user's shell could otherwise produce 0600 by itself and hide a wrong request.
  const mode_t old = umask(0);
  ASSERT_EQ(registerPassword("Open Sesame", 0x5A), 0);
  umask(old);
  const Bytes file = get("PQD@SYS");
  ASSERT_GE(file.size(), 14u);
  // No settings file before: the words of the settings in use.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 10), bytesOf(std::string("\x04\x00\x01\x00\x01\x00\x01\x00\x01\x00", 10)));
  EXPECT_EQ(file[10], 0x5A);
  EXPECT_EQ(file[11], 0);
  const size_t n = file[12];
  EXPECT_EQ(file[13], 0);
  // The stored length must account for everything after the 14 bytes of header, so no old or stray
  // bytes may trail the record.
  EXPECT_EQ(file.size(), 14 + n);
  EXPECT_LE(n, 160u);
  EXPECT_TRUE(containsBytes(file, "$argon2id$"));
  EXPECT_FALSE(containsBytes(file, "Open Sesame"));
  EXPECT_EQ(modeOf("PQD@SYS"), 0600u);
  EXPECT_FALSE(exists("PQD@SYS.NEW"));

  // Forgets everything held in memory, so the matches below can rest only on what was read back
  // from the disk.
  resetSecretState();
  ASSERT_EQ(readPasswordRecord(), 1);
  EXPECT_EQ(secretState.scrambleKey, 0x5A);
  const struct {
    const char *typed;
    int matches;
  } cases[] = {{"Open Sesame", 1}, {"open sesame", 0}, {"Open Sesame ", 0}, {"Open", 0}, {"", 0}};
  for (const auto &c : cases) {
    EXPECT_EQ(match(c.typed), c.matches) << c.typed;
  }
}

TEST_F(SecretTest, AnInstallersSettingsFileKeepsItsWords) {
  put("PQD@SYS", bytesOf(kInstallerWords));
  ASSERT_EQ(registerPassword("pw", 7), 0);
  const Bytes file = get("PQD@SYS");
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 10), bytesOf(kInstallerWords));
  EXPECT_EQ(modeOf("PQD@SYS"), 0600u);
}

TEST_F(SecretTest, NoRecordWithoutLengthOrBytes) {
  EXPECT_EQ(readPasswordRecord(), 0);  // no file
  put("PQD@SYS", bytesOf(kInstallerWords));
  EXPECT_EQ(readPasswordRecord(), 0);  // the installer's ten bytes
  // Each step gets one part further than the last: first no header, then a header with length 0,
  // then a length of 5 with no bytes after it. All must count as "no password" (0), not as a
  // record.
  put("PQD@SYS", bytesOf(kInstallerWords + std::string("\x11\x00\x00\x00", 4)));
  EXPECT_EQ(readPasswordRecord(), 0);  // length 0
  put("PQD@SYS", bytesOf(kInstallerWords + std::string("\x11\x00\x05\x00", 4)));
  EXPECT_EQ(readPasswordRecord(), 0);  // length without bytes
}

TEST_F(SecretTest, AnOlderReversibleRecordOpensOnceAndIsRewrittenAsAHash) {
  put("PQD@SYS", reversibleRecord(kInstallerWords, 0x42, "Pass123", 0xA7));
  ASSERT_EQ(readPasswordRecord(), 1);
  EXPECT_EQ(match("pass123"), 0);
  EXPECT_EQ(match("Pass12"), 0);
  EXPECT_EQ(get("PQD@SYS"), reversibleRecord(kInstallerWords, 0x42, "Pass123", 0xA7));  // a mismatch rewrites nothing
  // Matching is also what converts the record: the first correct password rewrites the file as a
  // hash. The wrong passwords therefore have to be tried before this line, while the reversible
  // form is still there.
  EXPECT_EQ(match("Pass123"), 1);
  const Bytes file = get("PQD@SYS");
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 10), bytesOf(kInstallerWords));
  EXPECT_EQ(file[10], 0x42);  // the scramble key stays: the files depend on it
  EXPECT_TRUE(containsBytes(file, "$argon2id$"));
  resetSecretState();
  ASSERT_EQ(readPasswordRecord(), 1);
  EXPECT_EQ(match("Pass123"), 1);
  EXPECT_EQ(match("pass123"), 0);
}

// A hash made with lower limits than today's is made again with today's
// after the right password; one made with today's is left as it is, and a
// wrong password rewrites nothing.
TEST_F(SecretTest, AHashOfLowerLimitsIsRewrittenAfterTheRightPassword) {
  ASSERT_GE(sodium_init(), 0);
  struct Case {
    const char *name;
    unsigned long long ops;
    size_t mem;
    bool rewritten;
  } cases[] = {
      {"lower limits", crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN, true},
      {"today's limits", crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char hash[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str(hash, "Pass123", 7, c.ops, c.mem), 0);
    const std::string text = hash;
    const Bytes before = bytesOf(kInstallerWords + std::string("\x42\x00", 2) +
                                 std::string(1, static_cast<char>(text.size())) + std::string(1, '\0') + text);
    put("PQD@SYS", before);
    resetSecretState();
    ASSERT_EQ(readPasswordRecord(), 1);
    EXPECT_EQ(match("pass123"), 0);
    EXPECT_EQ(get("PQD@SYS"), before);
    EXPECT_EQ(match("Pass123"), 1);
    const Bytes after = get("PQD@SYS");
    EXPECT_EQ(after != before, c.rewritten);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 11), Bytes(before.begin(), before.begin() + 11));
    const std::string stored(after.begin() + 14, after.end());
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(stored.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                             crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    resetSecretState();
    ASSERT_EQ(readPasswordRecord(), 1);
    EXPECT_EQ(match("Pass123"), 1);
  }
}

TEST_F(SecretTest, AFailedWriteLeavesThePreviousRecordReadable) {
  ASSERT_EQ(registerPassword("Old one", 0x33), 0);
  const Bytes before = get("PQD@SYS");
  // A fault reads as file, operation, which occurrence, and error. The cases stop the replacement
  // at each stage: creating the new file, writing it, committing it and renaming it over the old
  // one.
  const struct {
    const char *fault;
  } cases[] = {{"PQD@SYS.NEW:write:1:full"},   {"PQD@SYS.NEW:write:1:denied"}, {"PQD@SYS.NEW:write:1:wp"},
               {"PQD@SYS.NEW:create:1:denied"}, {"PQD@SYS.NEW:commit:1:notready"}, {"PQD@SYS*:rename:1:denied"}};
  for (const auto &c : cases) {
    ASSERT_EQ(dosAddFaults(c.fault), 0);
    // Empties the count of boxes, so that the 1 expected below belongs to this registration alone.
    takeBoxes();
    EXPECT_EQ(registerPassword("New one", 0x33), -1) << c.fault;
    EXPECT_EQ(takeBoxes(), 1) << c.fault;  // the failure was shown once
    dosClearFaults();
    EXPECT_EQ(get("PQD@SYS"), before) << c.fault;
    EXPECT_FALSE(exists("PQD@SYS.NEW")) << c.fault;
    resetSecretState();
    ASSERT_EQ(readPasswordRecord(), 1);
    EXPECT_EQ(match("Old one"), 1) << c.fault;
  }
}

TEST_F(SecretTest, ScrambleKeysComeFromTheRandomSource) {
  // Sixty-four keys from a clock-seeded generator called at once would be
  // one value; from the system's source they take many.
  std::set<int> seen;
  // If the byte values are equally likely, 64 draws give about 57 different ones, so the bound of
  // 16 leaves ample room for chance while still catching a repeating source.
  for (int k = 0; k < 64; ++k) {
    seen.insert(newScrambleKey());
  }
  EXPECT_GT(seen.size(), 16u);
}

// --- the files ---------------------------------------------------------------

// With the password checked by its hash, a secret pair whose end record does
// not carry the key is damage or another registration's files: its load is
// refused with READ ERROR and nothing of it changes, while a sound pair, or
// none, opens.  The other modes' pairs are not affected.
TEST_F(SecretTest, APairWithoutTheKeyIsNotLoadedAndStaysAsItWas) {
  constexpr uint8_t key = 0x21;
  const Bytes sound = join({scrambled(record("A"), key), scrambled(record("B"), key), scrambled(endRecord(key), key)});
  struct Case {
    const char *name;
    std::optional<Bytes> data;
    std::optional<Bytes> mark;
    bool opens;
  } cases[] = {
      {"sound", sound, markFile({1, 2}), true},
      {"none yet", std::nullopt, std::nullopt, true},
      {"another key's files", join({scrambled(record("A"), 0x99), scrambled(endRecord(0x99), 0x99)}), markFile({1}),
       false},
      {"cut after its first record", Bytes(sound.begin(), sound.begin() + 384), markFile({1, 2}), false},
      {"cut inside its end record", Bytes(sound.begin(), sound.begin() + 2 * 384 + 100), markFile({1, 2}), false},
  };
  setSecretSwitch(1);
  setScrambleKey(key);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(root / "PQD@SEC.TEL");
    std::filesystem::remove(root / "PQD@SEC.TMK");
    if (c.data) {
      put("PQD@SEC.TEL", *c.data);
    }
    if (c.mark) {
      put("PQD@SEC.TMK", *c.mark);
    }
    lastErrorBoxShown = -1;
    takeBoxes();
    const int opened = open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK");
    EXPECT_EQ(opened >= 0, c.opens);
    if (c.opens) {
      EXPECT_EQ(takeBoxes(), 0);
      EXPECT_EQ(itemStore.itemCount, c.data ? 2 : 0);
      closeStore();
      continue;
    }
    EXPECT_EQ(takeBoxes(), 1);
    EXPECT_EQ(lastErrorBoxShown, 3);  // READ ERROR !!
    EXPECT_EQ(itemStore.usable, 0);
    // Nothing the mode does with the refused store reaches the disk.
    EXPECT_LT(append("NEW|1"), 0);
    EXPECT_EQ(saveStore(), 0);
    closeStore();
    EXPECT_EQ(get("PQD@SEC.TEL"), *c.data);
    EXPECT_EQ(get("PQD@SEC.TMK"), *c.mark);
  }
  setSecretSwitch(0);
}

TEST_F(SecretTest, ClearingForANewRegistrationMovesHeldItemsAsideNeverOverACopy) {
  const Bytes data = join({scrambled(record("kept"), 9), scrambled(endRecord(9), 9)});
  const Bytes mark = markFile({1});
  put("PQD@SEC.TEL", data);
  put("PQD@SEC.TMK", mark);
  chmod((root / "PQD@SEC.TEL").c_str(), 0644);  // as a backup brought them back
  chmod((root / "PQD@SEC.TMK").c_str(), 0644);
  put("PQD@S001.BMK", bytesOf("an earlier copy"));
  ASSERT_EQ(deleteSecretFiles(), 0);
  EXPECT_FALSE(exists("PQD@SEC.TEL"));
  EXPECT_FALSE(exists("PQD@SEC.TMK"));
  EXPECT_EQ(get("PQD@S001.BMK"), bytesOf("an earlier copy"));
  EXPECT_EQ(get("PQD@S002.TEL"), data);
  EXPECT_EQ(get("PQD@S002.TMK"), mark);
  EXPECT_EQ(modeOf("PQD@S002.TEL"), 0600u);
  EXPECT_EQ(modeOf("PQD@S002.TMK"), 0600u);

  // Files that hold nothing are simply deleted.
  put("PQD@SEC.MEM", endRecord(4));
  put("PQD@SEC.MMK", markFile({}));
  ASSERT_EQ(deleteSecretFiles(), 0);
  EXPECT_FALSE(exists("PQD@SEC.MEM"));
  EXPECT_FALSE(exists("PQD@SEC.MMK"));
  EXPECT_FALSE(exists("PQD@S003.MEM"));

  // When they cannot be moved, nothing is deleted.
  put("PQD@SEC.TEL", data);
  put("PQD@SEC.TMK", mark);
  ASSERT_EQ(dosAddFaults("PQD@SEC.TMK:rename:1:denied"), 0);
  EXPECT_EQ(deleteSecretFiles(), -1);
  dosClearFaults();
  EXPECT_TRUE(exists("PQD@SEC.TMK"));
}

// Secret files and PQD@SYS that came from elsewhere (another PC, a backup,
// a PQD@Snnn renamed back) lose what group and others could do with them;
// the owner's own bits stay, and a symbolic link is not followed.
TEST_F(SecretTest, ExistingSecretFilesAreMadeOwnerOnly) {
  struct Case {
    const char *name;
    mode_t before, after;
  } cases[] = {
      {"PQD@SYS", 0644, 0600}, {"PQD@SEC.TEL", 0666, 0600}, {"PQD@SEC.TMK", 0640, 0600},
      {"PQD@SEC.SCH", 0444, 0400}, {"PQD@SEC.SMK", 0600, 0600},
  };
  for (const Case &c : cases) {
    put(c.name, bytesOf("x"));
    chmod((root / c.name).c_str(), c.before);
  }
  put("ELSEWHERE", bytesOf("not a secret file"));
  chmod((root / "ELSEWHERE").c_str(), 0644);
  std::filesystem::create_symlink(root / "ELSEWHERE", root / "PQD@SEC.MEM");
  makeSecretFilesOwnerOnly();
  for (const Case &c : cases) {
    EXPECT_EQ(modeOf(c.name), c.after) << c.name;
  }
  EXPECT_EQ(modeOf("ELSEWHERE"), 0644u);
  EXPECT_FALSE(exists("PQD@SEC.BSI"));
}

TEST_F(SecretTest, TheStoreCreatesSecretFilesForTheOwnerOnly) {
  const mode_t old = umask(0);
  // The switch, not the file name alone, puts the store into the secret area, and it must be set
  // before the files are opened. The same sequence with the switch at 0 gives the ordinary 0666.
  setSecretSwitch(1);
  setScrambleKey(0x10);
  ASSERT_GE(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 0);
  ASSERT_GE(append("secret|1"), 0);
  ASSERT_EQ(saveStore(), 0);
  closeStore();
  setSecretSwitch(0);
  ASSERT_GE(open(), 0);
  ASSERT_GE(append("open|2"), 0);
  ASSERT_EQ(saveStore(), 0);
  closeStore();
  umask(old);
  EXPECT_EQ(modeOf("PQD@SEC.TEL"), 0600u);
  EXPECT_EQ(modeOf("PQD@SEC.TMK"), 0600u);
  EXPECT_EQ(modeOf("PQDTOOL.TEL"), 0666u);
}

// --- the move ------------------------------------------------------------------

constexpr const char *kPaths[2][2] = {{"PQDTOOL.TEL", "PQDTOOL.TMK"}, {"PQD@SEC.TEL", "PQD@SEC.TMK"}};

// Leaves the item in the global itemText.itemBuffer, where testStore picks it up: that buffer is
// how an item crosses from one area to the other. The position is a place in the shown order,
// which recordNumber turns into a record; an invalid one returns -1 before the buffer is touched.
int testRead(int position, int *mark) {
  if (position < 0 || position >= itemStore.itemCount) {
    return -1;
  }
  std::memset(&itemText.itemBuffer, 0, sizeof itemText.itemBuffer);
  if (readItem(itemText.itemBuffer.text, recordNumber(position) - 1, kItemSize) != 0) {
    return -1;
  }
  *mark = markFlag(position);
  return 0;
}
int testStore(int mark) { return appendItem(&itemText.itemBuffer, mark, kCardItemLimit); }
// Which area opens depends on itemStore.secretSwitch, so the switch has to be set before the call.
// Kind and paths must be in place before the load, and a failed load closes the store again.
int testOpen() {
  const int secret = itemStore.secretSwitch != 0 ? 1 : 0;
  setStoreKind(kStoreCards);
  setStorePaths(kPaths[secret][0], kPaths[secret][1]);
  initStore();
  if (loadStore() < 0) {
    closeStore();
    return -1;
  }
  return readIndexFile();
}
// Closes even when saving failed, and hands the save's result on so that the move can notice the
// failure.
int testClose() {
  const int saved = saveStore();
  closeStore();
  return saved;
}
const AreaMoveHooks kHooks = [] {
  AreaMoveHooks h;
  h.readCurrent = testRead;
  h.storeNew = testStore;
  h.removeAt = deleteItem;
  h.openArea = testOpen;
  h.closeArea = testClose;
  return h;
}();

class MoveTest : public SecretTest {
 protected:
  void SetUp() override {
    SecretTest::SetUp();
    setScrambleKey(0x6B);
  }
  // Deletes the four files first, so it can be called repeatedly within one test. It ends with the
  // open area still loaded, ANNA at position 0 and the marked BERT at position 1, which is the
  // state a move starts from.
  void build() {
    for (const char *name : {"PQDTOOL.TEL", "PQDTOOL.TMK", "PQD@SEC.TEL", "PQD@SEC.TMK"}) {
      std::filesystem::remove(root / name);
    }
    setSecretSwitch(1);
    ASSERT_EQ(testOpen(), 0);
    ASSERT_GE(append("XAVER|3"), 0);
    ASSERT_EQ(testClose(), 0);
    setSecretSwitch(0);
    ASSERT_EQ(testOpen(), 0);
    ASSERT_GE(append("ANNA|1"), 0);
    ASSERT_GE(append("BERT|2", 1), 0);
  }
  // What the disk holds in one area, read afresh.
  std::vector<std::string> area(int secret) {
    // Opens the store itself, so the caller must have closed it. It closes without saving, and
    // puts the switch back so that looking at an area does not change which one is current.
    const int16_t was = itemStore.secretSwitch;
    setSecretSwitch(secret);
    EXPECT_EQ(testOpen(), 0);
    std::vector<std::string> texts = shown();
    closeStore();
    setSecretSwitch(was);
    return texts;
  }
  static bool has(const std::vector<std::string> &texts, const std::string &t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }
};

TEST_F(MoveTest, TheItemMovesWithItsMarkAndTheOtherAreaStaysOpen) {
  build();
  const int there = moveItemToOtherArea(kHooks, 1);
  ASSERT_GE(there, 0);
  EXPECT_EQ(itemStore.secretSwitch, 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"BERT|2", "XAVER|3"}));
  EXPECT_EQ(markFlag(there), 1);
  closeStore();
  EXPECT_EQ(area(0), (std::vector<std::string>{"ANNA|1"}));
  // The item is readable through the store, but its text must not appear in the secret file's
  // bytes.
  EXPECT_FALSE(containsBytes(get("PQD@SEC.TEL"), "BERT"));
}

// A secret pair that does not carry the key (damaged, or another
// registration's) is refused by its load: the item stays at home and the
// pair is not touched.
TEST_F(MoveTest, ASecretPairWithoutTheKeyKeepsTheItemAtHomeAndIsNotTouched) {
  build();
  const Bytes data = get("PQD@SEC.TEL");
  const Bytes marks = get("PQD@SEC.TMK");
  setScrambleKey(0x6C);
  takeBoxes();
  lastErrorBoxShown = -1;
  EXPECT_EQ(moveItemToOtherArea(kHooks, 1), -1);
  EXPECT_EQ(lastErrorBoxShown, 3);  // READ ERROR !!
  EXPECT_EQ(itemStore.secretSwitch, 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"ANNA|1", "BERT|2"}));
  closeStore();
  EXPECT_EQ(get("PQD@SEC.TEL"), data);
  EXPECT_EQ(get("PQD@SEC.TMK"), marks);
}

TEST_F(MoveTest, AFullOtherAreaKeepsTheItemAtHome) {
  build();
  ASSERT_EQ(testClose(), 0);
  setSecretSwitch(1);
  ASSERT_EQ(testOpen(), 0);
  // A limit of one item: the secret area is full with XAVER.
  static auto storeLimited = [](int mark) { return appendItem(&itemText.itemBuffer, mark, 1); };
  ASSERT_EQ(testClose(), 0);
  setSecretSwitch(0);
  ASSERT_EQ(testOpen(), 0);
  AreaMoveHooks hooks = kHooks;
  // Only the storing hook is replaced; with a limit of 1 it refuses the item because XAVER already
  // fills the area. The move must then return to the home area with both items still there.
  hooks.storeNew = [](int mark) { return storeLimited(mark); };
  EXPECT_EQ(moveItemToOtherArea(hooks, 0), -1);
  EXPECT_EQ(itemStore.secretSwitch, 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"ANNA|1", "BERT|2"}));
  closeStore();
  EXPECT_EQ(area(1), (std::vector<std::string>{"XAVER|3"}));
}

// Every write of the move fails in turn: the item is never lost, and the
// items that do not move are never touched.
TEST_F(MoveTest, AFailedWriteAtAnyStepLeavesTheItemInOneAreaAtLeast) {
  // Once, and from that write on, as a disk that stays broken.
  for (const char *error : {"denied", "full", "denied:persist"}) {
    bool completed = false;
    for (int n = 1; n <= 60 && !completed; ++n) {
      // Rebuilding before the fault is set means that write number n is counted from the start of
      // the move, not from the preparation.
      build();
      ASSERT_EQ(dosAddFaults(("*:write:" + std::to_string(n) + ":" + error).c_str()), 0);
      const int result = moveItemToOtherArea(kHooks, 1);
      dosClearFaults();
      closeStore();
      const std::vector<std::string> open = area(0);
      const std::vector<std::string> secret = area(1);
      EXPECT_TRUE(has(open, "ANNA|1")) << error << n;
      EXPECT_TRUE(has(secret, "XAVER|3")) << error << n;
      EXPECT_TRUE(has(open, "BERT|2") || has(secret, "BERT|2")) << error << " at write " << n << " lost the item";
      if (result < 0) {
        EXPECT_TRUE(has(open, "BERT|2")) << error << n;  // a move that failed leaves it at home
      }
      // The loop raises n until the move finishes without reaching the fault: success, the item
      // gone from home and no box shown. If 60 writes are not enough, the check after the loop
      // fails instead of passing unnoticed.
      completed = result >= 0 && !has(open, "BERT|2") && takeBoxes() == 0;
    }
    EXPECT_TRUE(completed) << error;
  }
}

// Every file call of the move fails in turn, once, in each error kind.  A
// message (or the end of the program) means the item has not left its own
// area: the mode goes on there with it, at worst it is in both areas.
// Without one it has moved.  The area opens as the card modes open theirs,
// reading the page of the end record, so that a read may fail while the
// area opens all the same.
TEST_F(MoveTest, AMessageDuringTheMoveMeansTheItemIsStillAtHome) {
  AreaMoveHooks hooks = kHooks;
  hooks.openArea = [] {
    const int opened = testOpen();
    if (opened == 0) {
      itemAddress(itemStore.itemCount);
    }
    return opened;
  };
  for (const char *error : {"denied", "full", "notready", "wp", "handles"}) {
    int end = 0;  // the first call past the move's last
    for (int n = 1; n <= 400 && end == 0; ++n) {
      SCOPED_TRACE(std::string(error) + " at call " + std::to_string(n));
      build();
      takeBoxes();
      ASSERT_EQ(dosAddFaults(("*:any:" + std::to_string(n) + ":" + error).c_str()), 0);
      const int firedBefore = dosFaultsFired();
      int result = -1;
      bool ended = false;
      try {
        result = moveItemToOtherArea(hooks, 1);
      } catch (const ProgramEnded &) {
        // The files as the ended program left them, met by a new start.
        ended = true;
        dosCloseAll();
        resetItemStore();
        setScrambleKey(0x6B);
        installCriticalErrorHandling();
        enterGraphicsMode();
        installScreenFont();
      }
      const bool fired = dosFaultsFired() > firedBefore;
      dosClearFaults();
      const bool told = takeBoxes() > 0 || ended;
      if (!ended) {
        // The area the mode goes on in holds the item, unless it could not
        // be opened again (then it holds nothing the mode could change).
        EXPECT_EQ(itemStore.secretSwitch, result >= 0 ? 1 : 0);
        EXPECT_TRUE(itemStore.usable == 0 || has(shown(), "BERT|2"));
      }
      closeStore();
      const std::vector<std::string> open = area(0);
      const std::vector<std::string> secret = area(1);
      EXPECT_TRUE(has(open, "ANNA|1"));
      EXPECT_TRUE(has(secret, "XAVER|3"));
      if (told) {
        EXPECT_LT(result, 0);
        EXPECT_TRUE(has(open, "BERT|2")) << "moved though a message said it failed";
      } else {
        EXPECT_GE(result, 0);
        EXPECT_FALSE(has(open, "BERT|2"));
        EXPECT_TRUE(has(secret, "BERT|2"));
      }
      if (!fired) {
        end = n;
      }
    }
    EXPECT_GT(end, 20) << error;
  }
}

}  // namespace
