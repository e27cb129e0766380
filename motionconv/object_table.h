// The object table: the names that number the objects of the motion file, with the
// conversion scale and bounding box of each, read from the scale file the model
// converter appends to.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace motionconv {

inline constexpr int OBJECT_TABLE_SIZE = 256;
inline constexpr double DEFAULT_OBJECT_SCALE = 1.0 / 2048;  // 0.00048828125

struct ObjectEntry {
  std::string name;
  double scale = DEFAULT_OBJECT_SCALE;
  // Minimum y, z, x and maximum y, z, x of the model coordinates times the scale
  // (the scale file's order).
  double box[6] = {-1, -1, -1, 1, 1, 1};
};

struct ObjectTable {
  std::vector<ObjectEntry> entries;  // at most OBJECT_TABLE_SIZE
  int16_t count() const { return static_cast<int16_t>(entries.size()); }
};

// The program's table.
ObjectTable& object_table();

// Sets the list to the given names in order (index 0 first). Names beyond
// OBJECT_TABLE_SIZE are not taken: a warning names the first one left out.
void set_object_list(ObjectTable& table, const std::vector<std::string>& names);
void clear_object_list(ObjectTable& table);

// The first entry whose name matches without regard to ASCII case, or -1.
int16_t find_object(const ObjectTable& table, std::string_view name);
// The scale of the first matching entry, or DEFAULT_OBJECT_SCALE.
double object_scale(const ObjectTable& table, std::string_view name);
// Minimum x, y, z and maximum x, y, z of the first matching entry (or the default box).
void object_box(const ObjectTable& table, std::string_view name, double box[6]);

// Sets every entry to the default scale and box, then reads the scale file: one line per
// model, "name scale box0 .. box5", read whole whatever its length. A missing file only
// warns. A later line for a name overrides an earlier one; fields missing from a line
// read as 0. A line whose scale is not a finite positive number is passed over with a
// warning, so the entry keeps what it had (its scale divides the placement matrix).
void read_scale_file(ObjectTable& table, const std::string& file_name);

// The field splitter of the reader: skips white space (9 to 13 and blank), stores the
// start of the next field in field and ends the field with a terminating zero in place of
// the white-space character after it. Returns the position after that character (or the
// end of the text); field is an empty string when no field is left.
char* next_field(char* text, char** field);

}  // namespace motionconv
