#include "sync/property_merge.h"

#include <algorithm>
#include <map>
#include <set>

#include "sync/component_tree.h"

namespace pqdsync {
namespace {

using Components = std::vector<std::unique_ptr<Component>>;

const std::set<std::string> kKept = {"UID", "VERSION", "PRODID"};
const std::set<std::string> kOnce = {"FN",       "N",           "ORG",     "TITLE",   "BDAY",   "ANNIVERSARY",
                                     "KIND",     "GENDER",      "SUMMARY", "DESCRIPTION", "LOCATION", "DTSTART",
                                     "DTEND",    "DURATION",    "DTSTAMP", "CLASS",   "STATUS", "TRANSP",
                                     "PRIORITY", "LAST-MODIFIED", "CREATED"};

// Properties that together hold one organizer field: a schedule text is its
// SUMMARY and its DESCRIPTION, an end is DTEND or DURATION (never both), so
// when the organizer writes or wrote the field, the file's form of it goes
// in whatever form and whichever of the two held it.
const std::map<std::string, std::string> kPartner = {
    {"SUMMARY", "DESCRIPTION"}, {"DESCRIPTION", "SUMMARY"}, {"DTEND", "DURATION"}, {"DURATION", "DTEND"}};

bool givenBy(const std::string &name, const std::set<std::string> &names) {
  if (names.count(name)) {
    return true;
  }
  const auto partner = kPartner.find(name);
  return partner != kPartner.end() && names.count(partner->second) != 0;
}

// The component that holds the item: the VCARD, or the calendar's first
// component that is not a time zone.
Component *itemOf(Components &top) {
  if (top.empty()) {
    return nullptr;
  }
  Component *c = top[0].get();
  if (c->name != "VCALENDAR") {
    return c;
  }
  for (Component::Part &p : c->parts) {
    if (p.child && p.child->name != "VTIMEZONE") {
      return p.child.get();
    }
  }
  return nullptr;
}

// CATEGORIES values, split at commas that are not escaped.  A backslash
// that ends a line's value escapes nothing (the import keeps it as a
// backslash); joined as it stands with the next value it would escape the
// comma between them and make the two one category, so it comes back
// escaped.
std::vector<std::string> categoryValues(const std::string &value) {
  std::vector<std::string> values;
  std::string current;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      current += i + 1 < value.size() ? value.substr(i, 2) : std::string("\\\\");
      ++i;
    } else if (value[i] == ',') {
      values.push_back(current);
      current.clear();
    } else {
      current += value[i];
    }
  }
  values.push_back(current);
  values.erase(std::remove(values.begin(), values.end(), std::string()), values.end());
  return values;
}

std::vector<std::string> categoriesOf(const Component &c) {
  std::vector<std::string> values;
  for (const Component::Part &p : c.parts) {
    if (!p.child && p.line.name == "CATEGORIES") {
      for (const std::string &v : categoryValues(p.line.value)) {
        values.push_back(v);
      }
    }
  }
  return values;
}

// Readers take the mark in any case ("MArked" too), and the iCalendar
// reader with blanks around it, so it is ours in any such form.
bool hasCategory(const std::vector<std::string> &values, const std::string &value) {
  auto upper = [](std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    for (char &c : text) {
      if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
      }
    }
    return text;
  };
  return std::any_of(values.begin(), values.end(), [&](const std::string &v) { return upper(v) == upper(value); });
}

void mergeCategories(Component &current, const Component &before, const Component &after) {
  std::vector<std::string> had = categoriesOf(current);
  std::vector<std::string> ours = categoriesOf(before);
  std::vector<std::string> wanted;
  for (const std::string &v : had) {
    if (!hasCategory(ours, v) && std::find(wanted.begin(), wanted.end(), v) == wanted.end()) {
      wanted.push_back(v);
    }
  }
  for (const std::string &v : categoriesOf(after)) {
    if (std::find(wanted.begin(), wanted.end(), v) == wanted.end()) {
      wanted.push_back(v);
    }
  }
  std::vector<std::string> hadUnique;
  for (const std::string &v : had) {
    if (std::find(hadUnique.begin(), hadUnique.end(), v) == hadUnique.end()) {
      hadUnique.push_back(v);
    }
  }
  if (std::is_permutation(hadUnique.begin(), hadUnique.end(), wanted.begin(), wanted.end())) {
    return;  // the same set: the lines stay as they are
  }
  size_t at = current.parts.size();
  for (size_t i = current.parts.size(); i-- > 0;) {
    if (!current.parts[i].child && current.parts[i].line.name == "CATEGORIES") {
      at = i;
      current.parts.erase(current.parts.begin() + static_cast<long>(i));
    }
  }
  if (wanted.empty()) {
    return;
  }
  std::string text = "CATEGORIES:";
  for (size_t i = 0; i < wanted.size(); ++i) {
    text += (i ? "," : "") + wanted[i];
  }
  Component::Part part;
  keptLineOf(text, &part.line);
  at = std::min(at, current.parts.size());
  current.parts.insert(current.parts.begin() + static_cast<long>(at), std::move(part));
}

void mergeItem(Component &current, Component &before, Component &after) {
  std::map<std::string, int> ourLines, ourChildren;
  for (const Component::Part &p : before.parts) {
    if (p.child) {
      ++ourChildren[p.child->identity()];
    } else {
      ++ourLines[p.line.identity()];
    }
  }
  std::set<std::string> oldNames, newNames;
  for (const Component::Part &p : before.parts) {
    if (!p.child) {
      oldNames.insert(p.line.name);
    }
  }
  for (const Component::Part &p : after.parts) {
    if (!p.child) {
      newNames.insert(p.line.name);
    }
  }
  mergeCategories(current, before, after);

  std::vector<Component::Part> kept;
  std::set<std::string> keptLines, keptChildren;
  long firstDropped = -1;
  for (Component::Part &p : current.parts) {
    bool drop = false;
    if (p.child) {
      auto found = ourChildren.find(p.child->identity());
      if (found != ourChildren.end() && found->second > 0) {
        --found->second;
        drop = true;
      }
    } else if (kKept.count(p.line.name) == 0 && p.line.name != "CATEGORIES") {
      auto found = ourLines.find(p.line.identity());
      if (found != ourLines.end() && found->second > 0) {
        --found->second;
        drop = true;
      } else if (kOnce.count(p.line.name) && (givenBy(p.line.name, newNames) || givenBy(p.line.name, oldNames))) {
        // Ours in the file's own form: replaced, or gone with the field.
        drop = true;
      }
    }
    if (drop) {
      if (firstDropped < 0) {
        firstDropped = static_cast<long>(kept.size());
      }
      continue;
    }
    (p.child ? keptChildren : keptLines).insert(p.child ? p.child->identity() : p.line.identity());
    kept.push_back(std::move(p));
  }

  // A reader takes the first ADR, EMAIL ... it meets, so a kept line of the
  // file's own that comes before ours of the same name would read back in
  // place of the organizer's.  A line equal to one of after's stands for it
  // only when it is the first of its name.
  std::map<std::string, long> firstOfName;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (!kept[i].child) {
      firstOfName.emplace(kept[i].line.name, static_cast<long>(i));
    }
  }
  auto standsForOurs = [&](const Component::Part &p) {
    if (!keptLines.count(p.line.identity())) {
      return false;
    }
    const long first = firstOfName.at(p.line.name);
    return kept[static_cast<size_t>(first)].line.identity() == p.line.identity();
  };

  // After's lines where ours were, or before the first sub-component, and in
  // any case before the file's own lines of the same name; after's
  // sub-components at the end.
  std::vector<Component::Part> lines, children;
  for (Component::Part &p : after.parts) {
    if (p.child) {
      if (!keptChildren.count(p.child->identity())) {
        children.push_back(std::move(p));
      }
    } else if (!kKept.count(p.line.name) && p.line.name != "CATEGORIES" && !standsForOurs(p)) {
      lines.push_back(std::move(p));
    }
  }
  long at = firstDropped;
  if (at < 0) {
    at = static_cast<long>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      if (kept[i].child) {
        at = static_cast<long>(i);
        break;
      }
    }
  }
  for (const Component::Part &p : lines) {
    const auto first = firstOfName.find(p.line.name);
    if (first != firstOfName.end()) {
      at = std::min(at, first->second);
    }
  }
  for (size_t i = 0; i < kept.size() && static_cast<long>(i) < at; ++i) {
    if (kept[i].child) {  // lines never go after a sub-component
      at = static_cast<long>(i);
      break;
    }
  }
  kept.insert(kept.begin() + at, std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  for (Component::Part &p : children) {
    kept.push_back(std::move(p));
  }
  current.parts = std::move(kept);
}

std::string zoneIdOf(const Component &zone) {
  for (const Component::Part &p : zone.parts) {
    if (!p.child && p.line.name == "TZID") {
      return p.line.value;
    }
  }
  return std::string();
}

// Time zones the new item needs that the file lacks.  A zone of the file
// with the same TZID but other rules gives way to ours: the organizer's
// times are written against our rules, and two zones of one TZID leave the
// reader to pick either.
void addTimeZones(Components &current, Components &after) {
  if (current.empty() || after.empty() || current[0]->name != "VCALENDAR") {
    return;
  }
  std::vector<Component::Part> &parts = current[0]->parts;
  size_t at = 0;
  while (at < parts.size() && !parts[at].child) {
    ++at;
  }
  for (Component::Part &p : after[0]->parts) {
    if (!p.child || p.child->name != "VTIMEZONE") {
      continue;
    }
    const std::string id = zoneIdOf(*p.child);
    bool same = false;
    long sameId = -1;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].child && parts[i].child->name == "VTIMEZONE") {
        same = same || parts[i].child->identity() == p.child->identity();
        if (sameId < 0 && zoneIdOf(*parts[i].child) == id) {
          sameId = static_cast<long>(i);
        }
      }
    }
    if (same) {
      continue;
    }
    if (sameId >= 0) {
      parts[static_cast<size_t>(sameId)] = std::move(p);
      continue;
    }
    parts.insert(parts.begin() + static_cast<long>(at++), std::move(p));
  }
}

}  // namespace

bool mergeOrganizerChange(const std::string &current, const std::string &before, const std::string &after,
                          std::string *merged, std::string *problem) {
  Components cur, was, now;
  if (!parseComponents(current, &cur, problem) || !parseComponents(before, &was, problem) ||
      !parseComponents(after, &now, problem)) {
    return false;
  }
  Component *curItem = itemOf(cur), *wasItem = itemOf(was), *nowItem = itemOf(now);
  if (!curItem || !wasItem || !nowItem || curItem->name != nowItem->name) {
    *problem = "the file holds no item of this kind";
    return false;
  }
  mergeItem(*curItem, *wasItem, *nowItem);
  addTimeZones(cur, now);
  *merged = formatComponents(cur);
  return true;
}

}  // namespace pqdsync
