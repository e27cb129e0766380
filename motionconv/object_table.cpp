/*
 * Numbers objects by their position in a vector of names and finds them by a linear search that
 * ignores ASCII case. set_object_list has to run before read_scale_file, because the reader fills
 * only entries that already exist and passes over lines for other names. The scale and box lookups
 * share find_object, so an unlisted name gets the defaults instead of an error.
 */
#include "motionconv/object_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "motionconv/messages.h"
#include "platform/dos/files.h"
#include "platform/dos/textout.h"

namespace motionconv {

namespace {

// Carriage return (13) counts as white space, so a line ending in CR LF leaves no stray character
// in its last field.
bool is_space(char c) { return c == ' ' || (c >= 9 && c <= 13); }

const ObjectEntry* find_entry(const ObjectTable& table, std::string_view name) {
  int16_t i = find_object(table, name);
  return i < 0 ? nullptr : &table.entries[static_cast<size_t>(i)];
}

// Reads one line (without its line feed) of any length; false at the end of the file.
// A 0x1A ends the text as DOS text mode would.
bool read_line(FILE* f, std::string& line, bool& at_end) {
  line.clear();
  if (at_end) return false;
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == 0x1A) {
      at_end = true;
      return any || !line.empty();
    }
    any = true;
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  at_end = true;
  return any;
}

}  // namespace

ObjectTable& object_table() {
  static ObjectTable table;
  return table;
}

void set_object_list(ObjectTable& table, const std::vector<std::string>& names) {
  table.entries.clear();
  for (const std::string& n : names) {
    if (table.entries.size() >= static_cast<size_t>(OBJECT_TABLE_SIZE)) {
      dos::print_msg(stdout, msg::object_list_full, OBJECT_TABLE_SIZE, n.c_str());
      break;
    }
    ObjectEntry e;
    e.name = n;
    table.entries.push_back(e);
  }
}

void clear_object_list(ObjectTable& table) { table.entries.clear(); }

int16_t find_object(const ObjectTable& table, std::string_view name) {
  for (size_t i = 0; i < table.entries.size(); ++i)
    if (dos::iequals(table.entries[i].name, name)) return static_cast<int16_t>(i);
  return -1;
}

double object_scale(const ObjectTable& table, std::string_view name) {
  const ObjectEntry* e = find_entry(table, name);
  return e ? e->scale : DEFAULT_OBJECT_SCALE;
}

// Turns the stored order y, z, x into x, y, z: a stored {-1, -2, -3, 1, 2, 3} comes out as {-3,
// -1, -2, 3, 1, 2}.
void object_box(const ObjectTable& table, std::string_view name, double box[6]) {
  static const ObjectEntry kDefault;
  const ObjectEntry* e = find_entry(table, name);
  const double* b = (e ? e : &kDefault)->box;
  box[0] = b[2];
  box[1] = b[0];
  box[2] = b[1];
  box[3] = b[5];
  box[4] = b[3];
  box[5] = b[4];
}

char* next_field(char* text, char** field) {
  while (*text && is_space(*text)) ++text;
  *field = text;
  while (*text && !is_space(*text)) ++text;
  // At the end of the text the position stays on the terminator, so further calls keep giving
  // empty fields.
  if (*text) *text++ = '\0';
  return text;
}

void read_scale_file(ObjectTable& table, const std::string& file_name) {
  for (ObjectEntry& e : table.entries) {
    e.scale = DEFAULT_OBJECT_SCALE;
    const double def[6] = {-1, -1, -1, 1, 1, 1};
    for (int i = 0; i < 6; ++i) e.box[i] = def[i];
  }
  FILE* f = dos::open_existing(file_name, "rb");
  if (!f) {
    dos::print_msg(stdout, msg::scale_file_missing, file_name.c_str());
    return;
  }
  std::string line;
  std::vector<char> buf;
  bool at_end = false;
  while (read_line(f, line, at_end)) {
    // next_field writes zeros into the text, so it works on a terminated copy of the line.
    buf.assign(line.begin(), line.end());
    buf.push_back('\0');
    char* field;
    char* rest = next_field(buf.data(), &field);
    int16_t index = find_object(table, field);
    if (index < 0) continue;
    // All seven values are read before the entry is touched, so a rejected line changes nothing.
    // The line "cube 0.5 -1" gives scale 0.5 and box {-1, 0, 0, 0, 0, 0}.
    double values[7];
    for (double& v : values) {
      rest = next_field(rest, &field);
      v = std::strtod(field, nullptr);  // an empty or non-numeric field gives 0
    }
    ObjectEntry& e = table.entries[static_cast<size_t>(index)];
    // The negated comparison also rejects NaN, which strtod returns for the text "nan".
    if (!(values[0] > 0) || !std::isfinite(values[0])) {
      dos::print_msg(stdout, msg::scale_not_usable, file_name.c_str(), e.name.c_str(), values[0]);
      continue;
    }
    e.scale = values[0];
    for (int i = 0; i < 6; ++i) e.box[i] = values[i + 1];
  }
  std::fclose(f);
}

}  // namespace motionconv
