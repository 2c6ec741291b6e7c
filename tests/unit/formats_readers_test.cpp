// The exports read by programs that are not ours: Debian's python3-vobject
// and python3-icalendar, Python's csv module, khard on a vdir of vCards and
// khal on a vdir of events.  They run as /usr/bin/python3 (not a python3
// that another installation may put first on the PATH), with HOME in a
// scratch directory so no user's configuration takes part.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/csv.h"
#include "formats/icalendar.h"
#include "formats/vcard.h"
#include "formats_fixture.h"

using namespace formatstest;

namespace {

// Each test gets a scratch directory of its own, writes the exports into it with write(), and lets
// run() start the foreign program there. run() leaves the program's exit in status, which is to be
// checked before its output is trusted as a result.
class RealReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/pqd-readers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Makes the directories in between, so a name such as "vdir/x.vcf" works at once. Binary mode
  // keeps CR LF as the writers made it, and the temporary stream closes the file before any
  // program reads it.
  void write(const std::string &name, const std::string &content) {
    std::filesystem::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << content;
  }

  // Standard output of a command run in the scratch directory.
  std::string run(const std::string &command) {
    // The assignments and the redirection hold for one simple command, so a second one joined to
    // it would run without them. TZ is fixed so that the machine's own zone does not change the
    // times shown. Error output is merged in, so a failing program's message reaches the test's
    // output.
    const std::string line = "cd '" + root.string() + "' && HOME='" + root.string() + "' XDG_CONFIG_HOME='" +
                             root.string() + "' XDG_DATA_HOME='" + root.string() + "/data' TZ=Europe/Berlin " +
                             command + " 2>&1";
    FILE *pipe = popen(line.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t got;
    // Reads until the program closes its end; one that still had output to write could otherwise
    // block on a full pipe.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      out.append(buffer, got);
    }
    // This is the wait status and not the bare exit code, but it is 0 just when the command ended
    // normally with exit code 0.
    status = pclose(pipe);
    return out;
  }

  static bool have(const char *program) { return access(program, X_OK) == 0; }

  std::filesystem::path root;
  int status = 0;
};

// The script stands between double quotes of the shell, so it may hold single quotes and line
// breaks, but no double quote, dollar sign or backquote.
std::string python(const std::string &script) { return "/usr/bin/python3 -c \"" + script + "\""; }

}  // namespace

TEST_F(RealReadersTest, VcardsAreParsedByVobjectAndListedByKhard) {
  // A machine without these programs skips the test and does not fail it.
  if (!have("/usr/bin/python3") || !have("/usr/bin/khard")) {
    GTEST_SKIP() << "python3-vobject and khard are installed by scripts/setup.sh";
  }
  for (const OrganizerData &data : {telephoneSample(), businessSample()}) {
    SCOPED_TRACE(organizerModeName(data.mode));
    // Without this the telephone cards would still be in the directory when khard lists the
    // business cards.
    std::filesystem::remove_all(root / "vdir");
    const std::vector<std::string> uids = itemUids(data);
    for (size_t i = 0; i < data.cards.size(); ++i) {
      // khard wants a directory with one card in each file, while vobject below reads all cards
      // from a single file. The same UID names the file and goes into the card.
      write("vdir/" + uids[i] + ".vcf", writeVcard(data.cards[i], data.mode, data.titles, uids[i]));
    }
    write("all.vcf", writeVcards(data));
    // vobject: every card of the one file, FN, the numbers with their types, the e-mail.
    const std::string parsed = run(python(
        "import vobject\n"
        "for c in vobject.readComponents(open('all.vcf', encoding='utf-8').read()):\n"
        "  tels = ['%s=%s' % (','.join(t.params.get('TYPE', [])), t.value) for t in c.contents.get('tel', [])]\n"
        "  mails = [e.value for e in c.contents.get('email', [])]\n"
        "  org = c.org.value if 'org' in c.contents else []\n"
        "  print('|'.join([c.fn.value, ' '.join(tels), ' '.join(mails), ';'.join(org), c.uid.value]))\n"));
    ASSERT_EQ(status, 0) << parsed;
    if (data.mode == kTelephoneItems) {
      // The script prints FN, numbers, e-mails, ORG and UID with bars between them. This item has
      // neither e-mail nor ORG, hence the three bars in a row.
      EXPECT_NE(parsed.find("ADAMS, JOHN|voice=555-0101|||urn:uuid:" + uids[0] + "\n"), std::string::npos) << parsed;
      EXPECT_NE(parsed.find("M\xC3\x9CLLER J\xC3\xB6RG|voice=+49 30 1234 cell=0170 555 fax=030 999|jm@example.org||"),
                std::string::npos)
          << parsed;
      EXPECT_NE(parsed.find("WIDE|voice=" + std::string(200, 'W') + "|"), std::string::npos) << parsed;
    } else {
      // ORG has two parts, ACME and "SALES; EAST". The script joins them with a semicolon, so the
      // second semicolon is the department's own, with its escape taken off.
      EXPECT_NE(parsed.find("SMITH JANE|work,voice=555 1 x-telex=TLX 9 work,fax=555 2 fax=555 3|jane@acme.example|"
                            "ACME;SALES; EAST|"),
                std::string::npos)
          << parsed;
    }
    // khard lists every contact of the vdir, sorted by the family name of N.
    const std::string conf =
        "[addressbooks]\n[[pqd]]\npath = " + (root / "vdir").string() +
        "\n[general]\ndefault_action = list\neditor = /bin/false\nmerge_editor = /bin/false\n"
        "[contact table]\ndisplay = formatted_name\nsort = last_name\nshow_uids = no\n";
    write("khard.conf", conf);
    // The relative name of the configuration works because run() changes into the scratch
    // directory first.
    const std::string listed = run("/usr/bin/khard -c khard.conf list --parsable");
    ASSERT_EQ(status, 0) << listed;
    std::vector<std::string> names;
    for (size_t at = 0; at < listed.size();) {
      // If the last line has no line end, find gives npos: substr then takes the rest, and the
      // step below sets at to the size, which ends the loop.
      const size_t end = listed.find('\n', at);
      const std::string line = listed.substr(at, end - at);
      // uid, name, address book
      const size_t tab = line.find('\t');
      // The name lies between the first two tabs. In "u<TAB>SOLO<TAB>pqd" they are at 1 and 6, so
      // four characters are taken from 2 on.
      names.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
      at = end == std::string::npos ? listed.size() : end + 1;
    }
    if (data.mode == kTelephoneItems) {
      // The order is khard's and not the sample's, where SOLO and WIDE come before the last item.
      // The byte 0x9C, which has no character, is written as U+E09C from the private use area.
      EXPECT_EQ(names, (std::vector<std::string>{"ADAMS, JOHN", "M\xC3\x9CLLER J\xC3\xB6RG", "\xC5\x92UVRE \xE2\x88\x9A\xC2\xA7 \xEE\x82\x9C",
                                                 "SOLO", "WIDE"}))
          << listed;
    } else {
      EXPECT_EQ(names, (std::vector<std::string>{"SMITH JANE", "TURNER"})) << listed;
    }
  }
}

TEST_F(RealReadersTest, EventsAreParsedByIcalendarAndListedByKhalWithTheirAlarms) {
  if (!have("/usr/bin/python3") || !have("/usr/bin/khal")) {
    GTEST_SKIP() << "python3-icalendar and khal are installed by scripts/setup.sh";
  }
  // An empty zone writes times without a zone, the other writes them with a TZID. khal must list
  // the same either way, as its configuration names Berlin as the local and the default zone.
  for (const char *zone : {"", "Europe/Berlin"}) {
    SCOPED_TRACE(zone);
    std::filesystem::remove_all(root / "cal");
    // XDG_DATA_HOME points to this directory, so nothing khal keeps there carries over from the
    // previous zone.
    std::filesystem::remove_all(root / "data");
    CalendarOptions options;
    options.timeZone = zone;
    const OrganizerData schedule = scheduleSample();
    const std::vector<std::string> uids = itemUids(schedule);
    for (size_t i = 0; i < schedule.schedule.size(); ++i) {
      write("cal/" + uids[i] + ".ics", writeCalendarEvent(schedule, i, uids[i], options));
    }
    write("all.ics", writeCalendar(schedule, options));
    const OrganizerData days = highlightSample();
    const std::vector<std::string> dayUids = itemUids(days);
    // Only the highlight of 14 February is written for khal, the one that appears in the list
    // expected below.
    write("cal/" + dayUids[1] + ".ics", writeCalendarEvent(days, 1, dayUids[1], options));
    // icalendar: start, end, the alarm's trigger, the categories.
    const std::string parsed = run(python(
        "import icalendar\n"
        "cal = icalendar.Calendar.from_ical(open('all.ics', 'rb').read())\n"
        "for e in cal.walk('VEVENT'):\n"
        "  end = e.get('DTEND')\n"
        "  alarms = [str(a.get('TRIGGER').dt) for a in e.walk('VALARM')]\n"
        "  cats = e.get('CATEGORIES')\n"
        "  cats = ','.join(str(c) for c in cats.cats) if cats else ''\n"
        "  print('|'.join([str(e.get('SUMMARY')), e.get('DTSTART').dt.isoformat(), end.dt.isoformat() if end else '',"
        " ' '.join(alarms), cats]))\n"));
    ASSERT_EQ(status, 0) << parsed;
    // Python prints an offset only for a time with a zone. The timed items looked for here are all
    // in January, so Berlin is one hour ahead of UTC.
    const std::string offset = *zone != 0 ? "+01:00" : "";
    // The end of a whole day is exclusive, so HOLIDAY ends on the 5th. Python shows fifteen
    // minutes before the start as minus one day plus 23:45.
    for (const std::string &line :
         {std::string("HOLIDAY|2027-01-04|2027-01-05||"),
          "DENTIST|2027-01-04T09:00:00" + offset + "|2027-01-04T10:30:00" + offset + "|-1 day, 23:45:00|Marked",
          "CALL M\xC3\x9CLLER|2027-01-04T14:00:00" + offset + "||0:00:00|",
          "NIGHT SHIFT|2027-01-05T22:00:00" + offset + "|2027-01-06T02:00:00" + offset + "||"}) {
      EXPECT_NE(parsed.find(line + "\n"), std::string::npos) << line << "\n" << parsed;
    }
    // khal: on the right days at the right times, with the alarm symbol.
    write("khal.conf", "[calendars]\n[[pqd]]\npath = " + (root / "cal").string() +
                           "\n[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                           "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                           "local_timezone = Europe/Berlin\ndefault_timezone = Europe/Berlin\n"
                           "[default]\ndefault_calendar = pqd\n");
    const std::string listed =
        run("/usr/bin/khal -c khal.conf list --day-format '= {date}' --format '{start} {end} {title}{alarm-symbol}' "
            "2027-01-01 2027-03-31");
    ASSERT_EQ(status, 0) << listed;
    // The whole output is compared, so an extra event or a warning fails as well. NIGHT SHIFT
    // appears under both days it touches, and CALL, which has no end, is shown by khal as one hour
    // long.
    EXPECT_EQ(listed,
              "= 2027-01-04\n2027-01-04 2027-01-04 HOLIDAY\n"
              "2027-01-04 09:00 2027-01-04 10:30 DENTIST \xE2\x8F\xB0\n"
              "2027-01-04 14:00 2027-01-04 15:00 CALL M\xC3\x9CLLER \xE2\x8F\xB0\n"
              "= 2027-01-05\n2027-01-05 22:00 2027-01-06 02:00 NIGHT SHIFT\n"
              "= 2027-01-06\n2027-01-05 22:00 2027-01-06 02:00 NIGHT SHIFT\n"
              "= 2027-02-14\n2027-02-14 2027-02-14 Highlighted day\n"
              "= 2027-03-28\n2027-03-28 01:30 2027-03-28 03:30 ACROSS THE CLOCK CHANGE\n");
  }
}

TEST_F(RealReadersTest, CsvIsReadByPythonsCsvModule) {
  if (!have("/usr/bin/python3")) {
    GTEST_SKIP() << "no /usr/bin/python3";
  }
  write("items.csv", writeCsv(telephoneSample()));
  write("schedule.csv", writeCsv(scheduleSample()));
  // newline='' leaves the CR LF inside quoted fields alone, so the line breaks of an address
  // arrive as the writer put them.
  const std::string out = run(python(
      "import csv, json\n"
      "for name in ('items.csv', 'schedule.csv'):\n"
      "  with open(name, newline='', encoding='utf-8') as f:\n"
      "    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))\n"));
  ASSERT_EQ(status, 0) << out;
  // A row is filled up to the header's ten columns, so ADAMS ends in seven empty strings: six FREE
  // fields and no mark.
  EXPECT_NE(out.find("[[\"NAME\", \"NUMBER\", \"ADDRESS\", \"E-MAIL\", \"BIRTHDAY\", \"HOBBY\", \"MOBILE\", \"FAX\", "
                     "\"FREE 6\", \"MARK\"], [\"ADAMS, JOHN\", \"555-0101\", \"1 HIGH ST\\r\\nSPRINGFIELD\", \"\", \"\", "
                     "\"\", \"\", \"\", \"\", \"\"], [\"M\xC3\x9CLLER J\xC3\xB6RG\", \"+49 30 1234\", \"\", "
                     "\"jm@example.org\", \"1970-05-03\", \"chess; go, \\\"shogi\\\"\", \"0170 555\", \"030 999\", "
                     "\"back\\\\slash\", \"*\"]"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("[\"2027-01-04\", \"09:00\", \"10:30\", \"08:45\", \"DENTIST\\r\\nBRING CARD, \\\"X\\\"\", \"*\"]"),
            std::string::npos)
      << out;
}
