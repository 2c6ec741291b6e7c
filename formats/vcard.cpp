/*
 * Turns organizer cards into vCard 4.0 text and reads vCards back into cards. Both directions work
 * from the table fieldHomes builds out of the mode and the FREE titles, which gives each field its
 * property, so a change there alters writing and reading together. The writer walks the table and
 * leaves out empty fields, holding back the parts of ADR and ORG until the end. The reader offers
 * each property to a field that is still empty, keeps a card's numbers until its END line so that
 * preferred ones go first, and only then converts and checks the card. What finds no field or
 * fails a check is recorded in the ImportReport.
 */
#include "formats/vcard.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "formats/content_lines.h"
#include "store/itemtext.h"

namespace {

// How a telephone number's TYPE is told apart on the way in.
enum TelClass : int { kTelAny = 0, kTelFax, kTelTelex, kTelCell, kTelHome, kTelWork, kTelPager };

// The home of one field.
struct FieldHome {
  // Index into the item's split fields, and equally into CardBeingRead::fields.
  int field = 0;
  std::string property;     // FN, TEL, ADR, ORG, TITLE, EMAIL, X-PQD-FREE3 ...
  int component = -1;       // ADR and ORG: the part of the value; -1 the whole value
  std::string types;        // the TYPE written
  // The class the reader matches against, which may differ from what types says: a business card's
  // main number is written work,voice but stays kTelAny, so it can take any number that is neither
  // fax nor telex.
  int telClass = kTelAny;
  bool textValue = false;   // written with VALUE=text (TEL, BDAY, ANNIVERSARY)
  bool tagged = false;      // another field shares the property: X-PQD-FIELD tells them apart
  std::string title;        // a FREE field's title, for X-PQD-TITLE
};

// What a FREE field becomes when the user's title for it is a familiar word.
struct TitleProperty {
  const char *title;  // upper case, letters and digits only
  const char *property;
  const char *types;
  int telClass;
  bool textValue;
};

// Titles are compared for equality with the output of titleKey, so an entry with a blank, a hyphen
// or a small letter would never match. No entry maps to ADR; the writer relies on that, because it
// uses the component of an ADR home as an array index and a titled home has -1.
const TitleProperty kTitleProperties[] = {
    {"EMAIL", "EMAIL", "", kTelAny, false},        {"MAIL", "EMAIL", "", kTelAny, false},
    {"EMAILADDRESS", "EMAIL", "", kTelAny, false}, {"BIRTHDAY", "BDAY", "", kTelAny, true},
    {"BDAY", "BDAY", "", kTelAny, true},           {"BIRTHDATE", "BDAY", "", kTelAny, true},
    {"DATEOFBIRTH", "BDAY", "", kTelAny, true},    {"ANNIVERSARY", "ANNIVERSARY", "", kTelAny, true},
    {"URL", "URL", "", kTelAny, false},            {"WEB", "URL", "", kTelAny, false},
    {"WEBSITE", "URL", "", kTelAny, false},        {"HOMEPAGE", "URL", "", kTelAny, false},
    {"WWW", "URL", "", kTelAny, false},            {"NOTE", "NOTE", "", kTelAny, false},
    {"NOTES", "NOTE", "", kTelAny, false},         {"MEMO", "NOTE", "", kTelAny, false},
    {"COMMENT", "NOTE", "", kTelAny, false},       {"REMARKS", "NOTE", "", kTelAny, false},
    {"NICKNAME", "NICKNAME", "", kTelAny, false},  {"NICK", "NICKNAME", "", kTelAny, false},
    {"MOBILE", "TEL", "cell", kTelCell, true},     {"CELL", "TEL", "cell", kTelCell, true},
    {"CELLPHONE", "TEL", "cell", kTelCell, true},  {"MOBILEPHONE", "TEL", "cell", kTelCell, true},
    {"HANDY", "TEL", "cell", kTelCell, true},      {"GSM", "TEL", "cell", kTelCell, true},
    {"FAX", "TEL", "fax", kTelFax, true},          {"TELEFAX", "TEL", "fax", kTelFax, true},
    {"HOME", "TEL", "home", kTelHome, true},       {"HOMEPHONE", "TEL", "home", kTelHome, true},
    {"PRIVATE", "TEL", "home", kTelHome, true},    {"WORK", "TEL", "work", kTelWork, true},
    {"OFFICE", "TEL", "work", kTelWork, true},     {"WORKPHONE", "TEL", "work", kTelWork, true},
    {"PAGER", "TEL", "pager", kTelPager, true},    {"COMPANY", "ORG", "", kTelAny, false},
    {"EMPLOYER", "ORG", "", kTelAny, false},       {"ORGANIZATION", "ORG", "", kTelAny, false},
    {"ORGANISATION", "ORG", "", kTelAny, false},   {"TITLE", "TITLE", "", kTelAny, false},
    {"JOBTITLE", "TITLE", "", kTelAny, false},     {"POSITION", "TITLE", "", kTelAny, false},
    {"JOB", "TITLE", "", kTelAny, false},          {"ROLE", "ROLE", "", kTelAny, false},
};

// "E-Mail", "e mail" and "EMAIL" are one title.
std::string titleKey(const std::string &utf8) {
  // The casts to unsigned char are needed because UTF-8 bytes above 127 may be negative as char,
  // which isalnum and toupper do not accept. An empty title gives an empty key, which matches no
  // entry.
  std::string key;
  for (char c : utf8) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  return key;
}

// How a reader classes a number by its TYPE values (upper case).
int classOfTypeList(const std::vector<std::string> &types) {
  // Fax and telex decide at once, whatever else is listed. Cell and pager override home and work
  // in either order, while home and work only fill a class that is still open: WORK,FAX is a fax,
  // HOME,CELL a cell phone, HOME,WORK a home number.
  int telClass = kTelAny;
  for (const std::string &type : types) {
    if (type == "FAX") return kTelFax;
    if (type == "X-TELEX" || type == "TELEX" || type == "TLX") return kTelTelex;
    if (type == "CELL" || type == "MOBILE" || type == "IPHONE") telClass = kTelCell;
    if (type == "PAGER") telClass = kTelPager;
    if (type == "HOME" && telClass == kTelAny) telClass = kTelHome;
    if (type == "WORK" && telClass == kTelAny) telClass = kTelWork;
  }
  return telClass;
}

// Classes our own comma-separated TYPE text the way a reader would: "work,voice" becomes WORK and
// VOICE and gives kTelWork. An empty text gives kTelAny.
int classOfTypes(const std::string &types) {
  std::vector<std::string> list(1);
  for (char c : types) {
    if (c == ',') {
      list.emplace_back();
    } else {
      list.back().push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  return classOfTypeList(list);
}

FieldHome home(int field, const char *property, int component = -1, const char *types = "", int telClass = kTelAny,
               bool textValue = false) {
  FieldHome h;
  h.field = field;
  h.property = property;
  h.component = component;
  h.types = types;
  h.telClass = telClass;
  h.textValue = textValue;
  return h;
}

// Builds one entry for each field, the fixed ones first and the FREE ones after them. The order
// matters, since findHome takes the first entry that fits. Any mode other than kTelephoneItems
// gets the business card layout, so callers must pass one of the two.
std::vector<FieldHome> fieldHomes(int mode, const FreeTitles &titles) {
  std::vector<FieldHome> homes;
  if (mode == kTelephoneItems) {
    homes.push_back(home(0, "FN"));
    homes.push_back(home(1, "TEL", -1, "voice", kTelAny, true));
    // The one address field goes whole into the street part, line breaks included.
    homes.push_back(home(2, "ADR", 2));
  } else {
    homes.push_back(home(0, "ORG", 0));
    homes.push_back(home(1, "FN"));
    homes.push_back(home(2, "TEL", -1, "work,voice", kTelAny, true));
    homes.push_back(home(3, "TITLE"));
    homes.push_back(home(4, "ORG", 1));
    // Post box and street are separate fields here, so they share one ADR line by their places.
    homes.push_back(home(5, "ADR", 0));
    homes.push_back(home(6, "ADR", 2));
    homes.push_back(home(7, "TEL", -1, "x-telex", kTelTelex, true));
    homes.push_back(home(8, "TEL", -1, "work,fax", kTelFax, true));
  }
  const int free = firstFreeField(mode);
  for (int k = 0; k < kFreeFieldCount; ++k) {
    const std::string title = fieldToUtf8(titles.title[k]);
    const std::string key = titleKey(title);
    // The fallback home, numbered from 1, stands unless the title is found in the table below.
    FieldHome h = home(free + k, ("X-PQD-FREE" + std::to_string(k + 1)).c_str());
    for (const TitleProperty &entry : kTitleProperties) {
      if (key == entry.title) {
        h = home(free + k, entry.property, -1, entry.types, entry.telClass, entry.textValue);
        break;
      }
    }
    h.title = title;
    homes.push_back(h);
  }
  // Fields that share a property are told apart by a parameter (the parts
  // of ADR and ORG are told apart by their place).
  // Numbers count as shared when a reader would class their TYPEs alike.
  auto shareKey = [](const FieldHome &h) { return h.property + "/" + std::to_string(classOfTypes(h.types)); };
  // Example: a business card with a FREE field titled "Work" has two homes under "TEL/5", the main
  // number (work,voice) and the FREE one (work). Both then carry X-PQD-FIELD; without it the
  // reader would put the main number into the FREE field, whose class matches exactly. Counting by
  // telClass would miss this, as the main number's is kTelAny.
  std::map<std::string, int> uses;
  for (const FieldHome &h : homes) {
    if (h.component < 0) {
      ++uses[shareKey(h)];
    }
  }
  // A FREE field always says which it is, so it comes back to its field in
  // a data set whose titles differ (or that has none).
  for (FieldHome &h : homes) {
    // X-PQD-FREEn needs no tag of its own because the number in its name already tells the field.
    h.tagged = (h.component < 0 && uses[shareKey(h)] > 1 && h.property != "FN") ||
               (h.field >= free && h.property.rfind("X-PQD-FREE", 0) != 0);
  }
  return homes;
}

// --- Writing -------------------------------------------------------------------

// N from NAME: the first word the family name, the rest the given names.
std::string nameComponents(const std::string &name) {
  // Only the first line of the name counts. "Smith, John A" and "Smith John A" both give
  // "Smith;John A;;;"; the comma form also allows a family name of several words.
  std::string first = name.substr(0, name.find('\n'));
  std::string family, given;
  const size_t comma = first.find(',');
  if (comma != std::string::npos) {
    family = first.substr(0, comma);
    given = first.substr(comma + 1);
  } else {
    const size_t blank = first.find(' ');
    family = first.substr(0, blank);
    given = blank == std::string::npos ? "" : first.substr(blank + 1);
  }
  auto trim = [](std::string s) {
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  // Each part is escaped before joining, so the semicolons added here stay separators.
  return escapeText(trim(family)) + ";" + escapeText(trim(given)) + ";;;";
}

std::string typeParameter(const std::string &types) {
  if (types.empty()) {
    return "";
  }
  return ";TYPE=" + types;  // a list as RFC 6350 writes one: TYPE=work,voice
}

}  // namespace

namespace {

// Takes the finished table rather than the titles, so that a whole list of cards can share one.
std::string vcardWithHomes(const CardItem &item, int mode, const std::vector<FieldHome> &homes,
                           const std::string &uid) {
  const std::vector<std::string> fields = splitFields(item.text, modeFieldCount(mode));
  std::vector<std::string> utf8;
  for (const std::string &field : fields) {
    utf8.push_back(fieldToUtf8(field));
  }
  std::string out;
  appendFolded(&out, "BEGIN:VCARD");
  appendFolded(&out, "VERSION:4.0");
  appendFolded(&out, "UID:urn:uuid:" + uid);
  // The parts of ADR and ORG come from several fields but must end up on one line each, so they
  // are collected here and written after the loop.
  std::string adr[7], org[2];
  bool anyAdr = false, anyOrg = false;
  for (const FieldHome &h : homes) {
    const std::string &value = utf8[static_cast<size_t>(h.field)];
    if (value.empty()) {
      continue;
    }
    if (h.property == "ADR") {
      adr[h.component] = value;
      anyAdr = true;
      continue;
    }
    // A FREE field titled "Company" also has the property ORG, but with component -1; it must not
    // index org and gets a line of its own below.
    if (h.property == "ORG" && h.component >= 0) {
      org[h.component] = value;
      anyOrg = true;
      continue;
    }
    if (h.property == "FN") {
      appendFolded(&out, "FN:" + escapeText(value));
      // N is derived from the same field as FN, for address books that sort by family name.
      appendFolded(&out, "N:" + nameComponents(value));
      continue;
    }
    std::string line = h.property;
    if (h.textValue) {
      line += ";VALUE=text";
    }
    line += typeParameter(h.types);
    if (h.tagged) {
      line += ";X-PQD-FIELD=" + parameterValue(modeFieldLabel(mode, h.field));
    }
    if (h.property.rfind("X-PQD-FREE", 0) == 0 && !h.title.empty()) {
      line += ";X-PQD-TITLE=" + parameterValue(h.title);
    }
    appendFolded(&out, line + ":" + escapeText(value));
  }
  if (anyOrg) {
    // An empty first part is still written, so a unit without an employer becomes "ORG:;Sales" and
    // keeps its second place.
    appendFolded(&out, "ORG:" + escapeText(org[0]) + (org[1].empty() ? "" : ";" + escapeText(org[1])));
  }
  if (anyAdr) {
    std::string line = "ADR:";
    // All seven parts are written even when empty, since a part is known only by its place: post
    // box "PO 5" and street "Main St 1" give "ADR:PO 5;;Main St 1;;;;".
    for (int k = 0; k < 7; ++k) {
      line += (k > 0 ? ";" : "") + escapeText(adr[k]);
    }
    appendFolded(&out, line);
  }
  // The mark has no vCard property of its own; the reader turns this category back into the flag.
  if (item.marked) {
    appendFolded(&out, "CATEGORIES:Marked");
  }
  appendFolded(&out, "END:VCARD");
  return out;
}

}  // namespace

std::string writeVcard(const CardItem &item, int mode, const FreeTitles &titles, const std::string &uid) {
  return vcardWithHomes(item, mode, fieldHomes(mode, titles), uid);
}

// Result i belongs to card i, and the UIDs are used by the same index. The table is built once, as
// mode and titles hold for the whole data set.
std::vector<std::string> writeVcardList(const OrganizerData &data) {
  const std::vector<std::string> uids = itemUids(data);
  const std::vector<FieldHome> homes = fieldHomes(data.mode, data.titles);
  std::vector<std::string> out;
  out.reserve(data.cards.size());
  for (size_t i = 0; i < data.cards.size(); ++i) {
    out.push_back(vcardWithHomes(data.cards[i], data.mode, homes, uids[i]));
  }
  return out;
}

std::string writeVcards(const OrganizerData &data) {
  std::string out;
  for (const std::string &card : writeVcardList(data)) {
    out += card;
  }
  return out;
}

// --- Reading ---------------------------------------------------------------------

namespace {

// Properties that say something about the vCard, not about a field.
bool structural(const std::string &name) {
  // These are passed over without being counted as unsupported. N is listed although its value is
  // used: property() keeps it as a fallback name.
  static const char *const kNames[] = {"BEGIN", "END", "VERSION", "PRODID", "UID", "REV", "KIND", "N", "X-PQD-TITLE"};
  for (const char *n : kNames) {
    if (name == n) {
      return true;
    }
  }
  return false;
}

int telClassOf(const ContentLine &line) { return classOfTypeList(parameterValues(line, "TYPE")); }

// Older vCards write TYPE=PREF, version 4 writes PREF=n. The number is not compared, so two
// numbers with different PREF values rank alike.
bool preferred(const ContentLine &line) {
  return hasParameterValue(line, "TYPE", "PREF") || !parameterValues(line, "PREF").empty();
}

// The address as one field: the street's lines, the town's line, the country.
std::string addressText(const std::vector<std::string> &parts, bool withPostBox) {
  // Missing parts read as empty, so a short ADR is no error. ";;Main St
  // 1;Springfield;IL;62701;USA" gives the three lines "Main St 1", "Springfield IL 62701" and
  // "USA".
  auto part = [&](size_t k) { return k < parts.size() ? parts[k] : std::string(); };
  std::vector<std::string> lines;
  if (withPostBox && !part(0).empty()) lines.push_back(part(0));
  if (!part(1).empty()) lines.push_back(part(1));
  if (!part(2).empty()) lines.push_back(part(2));
  std::string town = part(3);
  for (size_t k : {size_t(4), size_t(5)}) {
    if (!part(k).empty()) town += (town.empty() ? "" : " ") + part(k);
  }
  if (!town.empty()) lines.push_back(town);
  if (!part(6).empty()) lines.push_back(part(6));
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += (i > 0 ? "\n" : "") + lines[i];
  }
  return text;
}

struct CardBeingRead {
  // Holds one entry for each field of the mode. An empty string means the field is still free,
  // which is what findHome and place test.
  std::vector<std::string> fields;  // UTF-8
  bool marked = false;
  int firstLine = 0;
  // Kept apart from the fields so that FN wins wherever it stands in the card; take() uses it only
  // if the name field is still empty.
  std::string nameFromN;
};

// Reads one input into cards for one mode. The report belongs to the caller and must outlive the
// reader.
class VcardReader {
 public:
  VcardReader(int mode, const FreeTitles &titles, ImportReport *report)
      : mode_(mode), homes_(fieldHomes(mode, titles)), report_(report) {}

  // Sends one property to its field, or counts it as unsupported. TEL lines arrive here late, from
  // finish() in read().
  void property(CardBeingRead &card, const ContentLine &line) {
    const std::string &name = line.name;
    if (structural(name)) {
      if (name == "N" && card.nameFromN.empty()) {
        const std::vector<std::string> n = splitComponents(line.value);
        std::string text;
        // The parts of N are family, given, additional, prefix and suffix, put here in spoken
        // order: "Smith;John;A;Dr;" becomes "Dr John A Smith".
        for (size_t k : {size_t(3), size_t(1), size_t(2), size_t(0), size_t(4)}) {
          if (k < n.size() && !n[k].empty()) text += (text.empty() ? "" : " ") + n[k];
        }
        card.nameFromN = text;
      }
      return;
    }
    if (line.binary) {
      unsupported(name);
      return;
    }
    if (name == "CATEGORIES") {
      bool other = false;
      for (const std::string &category : splitCategories(line.value)) {
        if (upperAscii(category) == "MARKED") {
          card.marked = true;
        } else if (!category.empty()) {
          other = true;
        }
      }
      // Counted once for the line, however many foreign categories it lists.
      if (other) {
        unsupported(name);
      }
      return;
    }
    // In the telephone directory ORG has no parts of its own and goes on to findHome, where a FREE
    // field titled "Company", say, can take it.
    if (name == "ADR" || (name == "ORG" && mode_ == kBusinessCards)) {
      structured(card, line);
      return;
    }
    const FieldHome *target = findHome(card, line);
    // Also the case when a fitting field exists but is filled: a second EMAIL with one EMAIL field
    // is counted, not written over the first.
    if (target == nullptr) {
      unsupported(name);
      return;
    }
    // ORG gets here only in the telephone directory, where its parts become one text: "Acme;Sales"
    // is stored as "Acme; Sales".
    std::string value = name == "ORG" ? joinComponents(splitComponents(line.value)) : unescapeText(line.value);
    if (name == "BDAY" || name == "ANNIVERSARY") {
      value = readableDate(line, value);
    }
    card.fields[static_cast<size_t>(target->field)] = value;
  }

  std::vector<CardItem> read(const std::string &input) {
    std::vector<CardItem> items;
    const std::vector<ContentLine> lines = readContentLines(input);
    bool any = false;
    bool inside = false;
    int nested = 0;  // depth in components inside the card
    CardBeingRead card;
    std::vector<ContentLine> tels;
    int number = 0;
    auto finish = [&]() {
      // The preferred numbers first, so the main field gets the one the
      // address book calls preferred.
      std::stable_sort(tels.begin(), tels.end(),
                       [](const ContentLine &a, const ContentLine &b) { return preferred(a) && !preferred(b); });
      // Each number takes the first fitting field that is still empty, so this order decides who
      // gets the main field. The stable sort keeps the file's order among equals.
      for (const ContentLine &tel : tels) {
        property(card, tel);
      }
      tels.clear();
      CardItem item;
      if (take(card, number, &item)) {
        items.push_back(item);
      }
    };
    for (const ContentLine &line : lines) {
      // Tested before the nesting checks, so a component left open inside one card cannot swallow
      // the cards after it.
      if (line.name == "BEGIN" && upperAscii(unescapeText(line.value)) == "VCARD") {
        if (inside) {
          reject(number, card, "no END:VCARD before the next BEGIN:VCARD");
        }
        any = true;
        inside = true;
        // Rejected cards are numbered too, so the number in a message is the card's place in the
        // file.
        ++number;
        card = CardBeingRead{};
        nested = 0;
        card.fields.assign(static_cast<size_t>(modeFieldCount(mode_)), std::string());
        card.firstLine = line.lineNumber;
        continue;
      }
      if (!inside) {
        continue;
      }
      if (line.name == "END" && upperAscii(unescapeText(line.value)) == "VCARD") {
        inside = false;
        finish();
        continue;
      }
      // A component inside a card (an event a phone put there, say) holds
      // none of the card's properties: its lines are passed over whole.
      if (line.name == "BEGIN") {
        // Only the outermost component is counted; components within it just add to the depth.
        if (nested++ == 0) {
          unsupported(upperAscii(unescapeText(line.value)));
        }
        continue;
      }
      if (nested > 0) {
        // Any END closes one level, without comparing its name to the BEGIN.
        nested -= line.name == "END" ? 1 : 0;
        continue;
      }
      if (line.name == "TEL") {
        tels.push_back(line);
      } else if (!line.name.empty()) {
        property(card, line);
      }
    }
    if (inside) {
      reject(number, card, "cut short: no END:VCARD");
    }
    // Fatal only when no card was begun. A file whose cards were all rejected returns an empty
    // list with the reasons in the report.
    if (!any) {
      report_->fatal = "no vCard in it (no BEGIN:VCARD line)";
    }
    return items;
  }

 private:
  void unsupported(const std::string &name) { ++report_->unsupported[name]; }

  void reject(int number, const CardBeingRead &card, const std::string &why) {
    std::string name = card.fields.empty() ? "" : card.fields[mode_ == kBusinessCards ? 1 : 0];
    if (name.empty()) name = card.nameFromN;
    report_->rejected.push_back("vCard " + std::to_string(number) + " (line " + std::to_string(card.firstLine) +
                                (name.empty() ? "" : ", " + name.substr(0, name.find('\n'))) + "): " + why);
  }

  static std::vector<std::string> splitCategories(const std::string &value) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < value.size(); ++i) {
      // A backslash makes the next character literal, so "A\,B,Marked" gives "A,B" and "Marked". A
      // lone one at the end is kept as it is.
      if (value[i] == '\\' && i + 1 < value.size()) {
        out.back().push_back(value[++i]);
      } else if (value[i] == ',') {
        out.emplace_back();
      } else {
        out.back().push_back(value[i]);
      }
    }
    return out;
  }

  static std::string joinComponents(const std::vector<std::string> &parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (!parts[i].empty()) text += (text.empty() ? "" : "; ") + parts[i];
    }
    return text;
  }

  // A date written as a date (not VALUE=text) in the form people read.
  static std::string readableDate(const ContentLine &line, const std::string &value) {
    // The writer marks its dates VALUE=text, so what the user typed comes back unchanged.
    if (hasParameterValue(line, "VALUE", "TEXT")) {
      return value;
    }
    Date date;
    const std::string day = value.substr(0, value.find('T'));
    // A value that does not parse is kept whole, including any time that was cut off for the
    // attempt.
    return parseIsoDate(day, &date) ? isoDate(date) : value;
  }

  void structured(CardBeingRead &card, const ContentLine &line) {
    const std::vector<std::string> parts = splitComponents(line.value);
    bool used = false;
    if (line.name == "ORG") {
      used = place(card, 0, parts.empty() ? "" : parts[0]);
      // The size test keeps begin() + 1 from being formed on an empty list. "Acme;Sales;North"
      // puts "Acme" into field 0 and "Sales; North" into field 4.
      std::vector<std::string> units(parts.size() > 1 ? parts.begin() + 1 : parts.end(), parts.end());
      // place() must stand left of the ||; the other way round, a placed employer would stop the
      // units from being stored.
      used = place(card, 4, joinComponents(units)) || used;
    } else if (mode_ == kBusinessCards) {
      used = place(card, 5, parts.empty() ? "" : parts[0]);
      // The post box is left out because it has just been offered to field 5. The order around ||
      // matters as above.
      used = place(card, 6, addressText(parts, false)) || used;
    } else {
      used = place(card, 2, addressText(parts, true));
    }
    if (!used) {
      unsupported(line.name);
    }
  }

  // A part of ADR or ORG into its field when the field is still free; an
  // empty part counts as placed.
  static bool place(CardBeingRead &card, int field, const std::string &value) {
    std::string &target = card.fields[static_cast<size_t>(field)];
    if (value.empty()) {
      return false;
    }
    // The earlier value stays when a card has a second address or employer.
    if (!target.empty()) {
      return false;
    }
    target = value;
    return true;
  }

  // Returns the empty field a property belongs in, or nullptr. The pointer leads into homes_,
  // which does not change after construction. A label that is unknown, or whose field is filled,
  // falls through to the ordinary search.
  const FieldHome *findHome(const CardBeingRead &card, const ContentLine &line) {
    const std::string &name = line.name;
    // X-PQD-FREEn and X-PQD-FIELD name their field.
    for (const std::string &label : parameterValues(line, "X-PQD-FIELD")) {
      for (const FieldHome &h : homes_) {
        if (upperAscii(modeFieldLabel(mode_, h.field)) == label && card.fields[static_cast<size_t>(h.field)].empty()) {
          return &h;
        }
      }
    }
    if (name.rfind("X-PQD-FREE", 0) == 0) {
      // 10 is the length of "X-PQD-FREE".
      const std::string digit = name.substr(10);
      const int free = firstFreeField(mode_);
      if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '6') {
        const int field = free + (digit[0] - '1');
        // Searched by field number, not by property, so X-PQD-FREE3 reaches the third FREE field
        // even if its title here makes it an EMAIL.
        for (const FieldHome &h : homes_) {
          if (h.field == field && card.fields[static_cast<size_t>(field)].empty()) {
            return &h;
          }
        }
      }
      return nullptr;
    }
    const int telClass = name == "TEL" ? telClassOf(line) : kTelAny;
    // The field of the same kind first, then (numbers) the plain number field.
    for (int pass = 0; pass < 2; ++pass) {
      for (const FieldHome &h : homes_) {
        if (h.property != name || h.component >= 0 || !card.fields[static_cast<size_t>(h.field)].empty()) {
          continue;
        }
        const bool sameKind = h.telClass == telClass;
        const bool plainNumber = h.telClass == kTelAny && telClass != kTelFax && telClass != kTelTelex;
        if (pass == 0 ? sameKind : plainNumber) {
          return &h;
        }
      }
    }
    return nullptr;
  }

  // Completes, converts and checks a card. On false the reason is already in the report and *item
  // must not be used.
  bool take(CardBeingRead &card, int number, CardItem *item) {
    // Has to come before the conversion and the name checks, or cards with only N would be
    // rejected.
    if (card.fields[mode_ == kBusinessCards ? 1 : 0].empty() && !card.nameFromN.empty()) {
      card.fields[mode_ == kBusinessCards ? 1 : 0] = card.nameFromN;
    }
    std::vector<std::string> organizer;
    int changes = 0;
    for (const std::string &field : card.fields) {
      organizer.push_back(fieldFromUtf8(field, true, &changes));
    }
    // A field of nothing but line breaks counts as empty too. The test runs on converted text,
    // hence the comparison with kLineBreak.
    auto empty = [&](int k) {
      return std::all_of(organizer[k].begin(), organizer[k].end(),
                         [](char c) { return static_cast<uint8_t>(c) == kLineBreak; });
    };
    if (mode_ == kTelephoneItems && empty(0)) {
      reject(number, card, "no name (FN or N)");
      return false;
    }
    if (mode_ == kBusinessCards && empty(0)) {
      reject(number, card, "no employer (ORG), which a business card needs");
      return false;
    }
    if (mode_ == kBusinessCards && empty(1)) {
      reject(number, card, "no name (FN or N)");
      return false;
    }
    item->text = joinFields(organizer);
    item->marked = card.marked;
    // Measured on the joined text in the organizer's character set, not on the UTF-8 that was
    // read.
    if (item->text.size() > static_cast<size_t>(kItemSize)) {
      reject(number, card,
             "its fields take " + std::to_string(item->text.size()) + " bytes, more than the 384 of an item");
      return false;
    }
    // Added only for a card that is taken, so rejected ones do not raise the count.
    report_->replacedCharacters += changes;
    return true;
  }

  int mode_;
  std::vector<FieldHome> homes_;
  ImportReport *report_;
};

}  // namespace

std::vector<CardItem> readVcards(const std::string &input, int mode, const FreeTitles &titles,
                                 ImportReport *report) {
  // Checked before the reader is built, because fieldHomes would treat any other mode as business
  // cards.
  if (mode != kTelephoneItems && mode != kBusinessCards) {
    report->fatal = "vCards go into the telephone directory or the business cards";
    return {};
  }
  VcardReader reader(mode, titles, report);
  return reader.read(input);
}
