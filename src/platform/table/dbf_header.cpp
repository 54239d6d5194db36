// dbf_header.cpp: parsing, checking and writing the table header.
#include "dbf_header.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "escaped_text.h"
#include "fault.h"
#include "table_file.h"

namespace qv {
namespace {

// Converts between the bytes at the start of a table file and a DbfHeader. read_dbf_header checks
// the fixed 32 bytes, has parse_descriptor take each field in turn, then compares the totals and
// asks read_only_reason_of whether the table may be changed. make_dbf_header builds the same
// structure from a caller's field list, leaving date, count and language to the caller, and
// encode_dbf_header lays it out as bytes. Both ways in share valid_width, whose `reading` argument
// selects the looser limits. Offsets count from the deletion flag at byte 0, so the first field
// starts at 1.
std::uint32_t u16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// The top byte is made unsigned before the shift: as an int, a value of 0x80 or more moved by 24
// would run into the sign bit.
std::uint32_t u32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put16(char* p, std::uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

[[noreturn]] void damaged(const std::string& file, const std::string& what) {
  throw Fault(FaultKind::Damaged, file + ": damaged table: " + what);
}

// Asked only of fields for a new table; names read from a file need only be non-empty. Ten bytes
// leave a NUL in the 11-byte name area of the descriptor.
bool valid_name(std::string_view name) {
  if (name.empty() || name.size() > 10) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

bool fox(Dialect d) { return d == Dialect::FoxPro || d == Dialect::VisualFoxPro; }

bool numeric(char type) { return type == 'N' || type == 'F'; }

// Width rules shared by reading and writing; reading allows what other writers produce.
bool valid_width(const FieldInfo& f, bool reading, Dialect dialect) {
  switch (f.type) {
    case 'C': return f.width >= 1 && f.width <= (reading ? 65535 : 254);
    case 'N':
    case 'F':
      // Other writers store fields such as N(2,1) for ".5" and N(24,15) for a real number:
      // any width of the descriptor's byte, with the decimals below it.
      if (reading) return f.width >= 1 && f.width <= 255 && f.decimals >= 0 && f.decimals < f.width;
      // Decimals of at most width - 2 leave room for the point and one digit before it: N(5,3) can
      // hold 9.999, while N(4,3) is refused for a new table and accepted when reading.
      return f.width >= 1 && f.width <= (f.type == 'F' ? 20 : 19) && f.decimals >= 0 &&
             f.decimals <= 15 && (f.decimals == 0 || f.decimals <= f.width - 2);
    case 'D': return f.width == 8;
    case 'L': return f.width == 1;
    case 'M':
      return f.width == (dialect == Dialect::VisualFoxPro ? static_cast<int>(kVfpMemoWidth) : 10);
    case 'I': return f.width == 4;
    case 'Y':
    case 'T': return f.width == 8;
    case 'B': return f.width == 8 && f.decimals >= 0 && f.decimals <= 15;
  }
  // Refuses such a type when reading is false. With AsRead it would pass here, so make_dbf_header
  // asks known_type first.
  return reading && f.width >= 1;  // a type of its own: read-only, any width
}

bool known_type(char type, Dialect dialect) {
  return field_types(dialect).find(type) != std::string_view::npos;
}

// The name may be raw bytes of a damaged file, so it is escaped before it goes into a message.
std::string describe(const FieldInfo& f) {
  std::string s = escaped_bytes(f.name) + " " + f.type + "(" + std::to_string(f.width);
  if (numeric(f.type) || f.type == 'B') s += "," + std::to_string(f.decimals);
  return s + ")";
}

// A type byte is a letter, a digit or one of '@' '+' (the codes writers use); anything else
// (a NUL, a control byte) is damage rather than a type of another program.
bool plausible_type(unsigned char c) { return std::isalnum(c) || c == '@' || c == '+'; }

FieldInfo parse_descriptor(const unsigned char* d, const std::string& file, Dialect dialect) {
  FieldInfo f;
  // A name that fills all 11 bytes has no NUL; memchr then returns null and the full 11 are taken.
  const auto* end = static_cast<const unsigned char*>(std::memchr(d, 0, 11));
  f.name.assign(reinterpret_cast<const char*>(d), end ? end - d : 11);
  while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
  // A lower-case type letter is accepted and kept as upper case, so the comparisons below need
  // only one form.
  f.type = static_cast<char>(std::toupper(d[11]));
  f.width = d[16];
  f.decimals = d[17];
  if (dialect == Dialect::VisualFoxPro) f.flags = d[18];
  if (f.type == 'C') {  // some writers keep the high byte of a wide C field in "decimals"
    // With 44 in the width byte and 1 in the decimals byte, the width is 44 + 1 * 256 = 300.
    f.width += f.decimals * 256;
    f.decimals = 0;
  } else if (!numeric(f.type) && f.type != 'B' && f.type != 'Y') {
    f.decimals = 0;
  }
  // The name is checked first because the messages that follow quote it.
  if (f.name.empty()) damaged(file, "a field without a name");
  if (!plausible_type(d[11]))
    damaged(file, "field " + escaped_bytes(f.name) + " has the type '" +
                      escaped_bytes(std::string_view(reinterpret_cast<const char*>(d + 11), 1)) +
                      "', not one of " + type_list(dialect));
  if (!valid_width(f, true, dialect))
    damaged(file, "field " + describe(f) + " has an impossible width");
  return f;
}

// Invariant 4: the first thing that keeps the table from being written, "" when none.
std::string read_only_reason_of(const DbfHeader& h, bool sql) {
  if (h.table_flags & kTableHasProductionIndex)
    return std::string("the table has a production index (") +
           (h.dialect == Dialect::DBase4 ? ".MDX" : ".CDX") +
           ") that this program does not keep: a change would leave it behind";
  if (sql) return "a dBase IV SQL table belongs to its SQL catalog";
  // Fields are taken in file order and the first obstacle found is the one reported. Within a
  // field, the null flags are tested before known_type, so type '0' gets the more exact message.
  for (const FieldInfo& f : h.fields) {
    if (f.type == '0' || (f.flags & kFieldNullable))
      return "field " + escaped_bytes(f.name) +
             " has null flags, which this program cannot write back";
    if (f.flags & kFieldAutoIncrement)
      return "field " + escaped_bytes(f.name) +
             " is an autoincrement field, which this program cannot write back";
    if (!known_type(f.type, h.dialect))
      return "field " + escaped_bytes(f.name) + " has the type '" +
             escaped_bytes(std::string_view(&f.type, 1)) + "', which this program cannot write";
  }
  return "";
}

}  // namespace

std::string type_list(Dialect dialect) {
  std::string s;
  for (char c : field_types(dialect)) {
    if (!s.empty()) s += ' ';
    s += c;
  }
  return s;
}

// Works on a copy: name, offset and flags stay as they are, so the result still has the field's
// place in the record but may have a width that is not the stored one. Do not use it to slice
// record bytes.
FieldInfo value_shape(const FieldInfo& f) {
  FieldInfo v = f;
  switch (f.type) {
    case 'C':
    case 'N':
    case 'D':
    case 'L':
    case 'M': return v;
    case 'F': v.type = 'N'; return v;
    case 'I': v.type = 'N', v.width = 11, v.decimals = 0; return v;
    case 'Y': v.type = 'N', v.width = 19, v.decimals = 4; return v;
    case 'B':  // a double: shown with its decimals, or six when the field gives none
      // Decimals of 3 stay 3, 0 becomes 6, and a descriptor byte above 15 is brought down to 15.
      v.type = 'N', v.width = 19, v.decimals = f.decimals > 0 ? std::min(f.decimals, 15) : 6;
      return v;
    case 'T': v.type = 'C', v.width = 19, v.decimals = 0; return v;
  }
  // A type not listed above keeps its stored width and is seen as text.
  v.type = 'C';
  v.decimals = 0;
  return v;
}

bool binary_field(const FieldInfo& f) {
  return std::string_view("IYBT0").find(f.type) != std::string_view::npos ||
         (f.type == 'M' && f.width == static_cast<int>(kVfpMemoWidth));
}

// A version byte that no dialect claims falls back to the dBase III memo format instead of
// failing.
MemoFormat memo_format_of(std::uint8_t version) {
  const std::optional<VersionInfo> v = dialect_of_version(version);
  return v ? memo_format_of(v->dialect) : MemoFormat::Dbt3;
}

// Three fields give 32 + 96 + 1 = 129 bytes; Visual FoxPro adds its 263 bytes of backlink area,
// making 392.
std::uint32_t header_length_for(Dialect dialect, std::size_t fields) {
  return static_cast<std::uint32_t>(32 + 32 * fields + 1 +
                                    (dialect == Dialect::VisualFoxPro ? kBacklinkBytes : 0));
}

bool DbfHeader::has_memo_fields() const {
  return std::any_of(fields.begin(), fields.end(),
                     [](const FieldInfo& f) { return f.type == 'M'; });
}

std::string DbfHeader::blank_record() const {
  // Byte 0 stays a blank, which marks the record as not deleted.
  std::string r(record_length, ' ');
  // Blanks in a binary field would be read as part of a number, so those fields are set to zero
  // bytes. This relies on every offset plus width lying within record_length.
  for (const FieldInfo& f : fields)
    if (binary_field(f)) std::fill_n(r.begin() + f.offset, f.width, '\0');
  return r;
}

// Trailing blanks of the name asked for are ignored, matching parse_descriptor, which strips them
// from stored names.
int DbfHeader::field_index(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (equal_ignoring_case(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

DbfHeader read_dbf_header(const TableFile& file, std::uint64_t file_size) {
  const std::string& name = file.name();
  unsigned char h[32];
  if (file_size < 32 || file.read_at(0, h, 32) != 32) damaged(name, "shorter than a header");
  DbfHeader out;
  out.version = h[0];
  const std::optional<VersionInfo> version = dialect_of_version(h[0]);
  if (!version) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", h[0]);
    throw Fault(FaultKind::Damaged, name +
                                        ": not a dBase III, dBase IV or FoxPro table (version "
                                        "byte " +
                                        hex + ")");
  }
  out.dialect = version->dialect;
  out.table_flags = h[28];
  // dBase IV marks an encrypted table in byte 15: its records are not the text they seem.
  if (out.dialect == Dialect::DBase4 && h[15] != 0) throw Fault(name + ": the table is encrypted");
  // The FoxPro dialects store two digits: 24 means 2024 and 99 means 1999. dBase counts from 1900,
  // so there 124 means 2024.
  out.year = (fox(out.dialect) && h[1] < 80 ? 2000 : 1900) + h[1];
  out.month = h[2];
  out.day = h[3];
  out.count = u32(h + 4);
  out.header_length = u16(h + 8);
  out.record_length = u16(h + 10);
  out.language = h[29];
  if (out.header_length < 32 + 32 + 1) damaged(name, "header length below one field");
  // Checked before the buffer is sized and read, so a false length is reported as such and not as
  // a short read.
  if (out.header_length > file_size) damaged(name, "header length past the end of the file");
  std::string rest(out.header_length - 32, '\0');
  if (file.read_at(32, rest.data(), rest.size()) != rest.size()) damaged(name, "short header");
  const auto* d = reinterpret_cast<const unsigned char*>(rest.data());
  std::size_t pos = 0;
  // Starts past the deletion flag and ends as the full record length.
  int offset = 1;
  while (pos < rest.size() && d[pos] != 0x0D) {
    // parse_descriptor reads from a bare pointer, so a whole 32-byte descriptor must be left in
    // the buffer before it is called.
    if (pos + 32 > rest.size()) damaged(name, "field descriptors run past the header length");
    FieldInfo f = parse_descriptor(d + pos, name, out.dialect);
    f.offset = offset;
    offset += f.width;
    out.fields.push_back(std::move(f));
    pos += 32;
  }
  // The loop also ends when the bytes run out; only a position still inside the buffer means that
  // the 0x0D was found. The substr below relies on this too.
  if (pos >= rest.size()) damaged(name, "no 0x0D after the field descriptors");
  if (out.fields.empty()) damaged(name, "no fields");
  if (out.dialect == Dialect::VisualFoxPro) out.backlink = rest.substr(pos + 1);
  // A C(10) and an N(5) give 1 + 10 + 5 = 16, and the header must say 16. Otherwise every record
  // after the first would be cut at the wrong place.
  if (static_cast<std::uint32_t>(offset) != out.record_length)
    damaged(name, "record length " + std::to_string(out.record_length) +
                      " disagrees with the fields (" + std::to_string(offset) + ")");
  for (std::size_t i = 0; i < out.fields.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (equal_ignoring_case(out.fields[i].name, out.fields[j].name))
        damaged(name, "field " + escaped_bytes(out.fields[i].name) + " appears twice");
  // Comes last because it needs the dialect, the table flags and the complete field list.
  out.read_only_reason = read_only_reason_of(out, version->sql);
  return out;
}

// Takes the fields by value and normalises its own copy, so offsets, flags and letter case given
// by the caller do not matter. Each field is normalised before it is checked; the first that
// breaks a rule throws.
DbfHeader make_dbf_header(std::vector<FieldInfo> fields, const std::string& file_name,
                          FieldRules rules, Dialect dialect) {
  const bool as_read = rules == FieldRules::AsRead;
  if (fields.empty() || static_cast<int>(fields.size()) > kMaxFields)
    throw Fault(file_name + ": a table has 1 to 128 fields");
  DbfHeader h;
  int offset = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    FieldInfo& f = fields[i];
    f.name = upper_ascii(f.name);
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
    if (!numeric(f.type) && f.type != 'B') f.decimals = 0;
    // Must follow the line above, which has just set a Y field's decimals to 0.
    if (f.type == 'Y') f.decimals = 4;
    // Flags of a field copied from another table are dropped, so a nullable or autoincrement field
    // becomes a plain one.
    f.flags = 0;
    if (!valid_name(f.name))
      throw Fault(file_name + ": bad field name \"" + escaped_bytes(f.name) + "\"");
    if (!known_type(f.type, dialect))
      throw Fault(FaultKind::Type, file_name + ": field " + escaped_bytes(f.name) +
                                       " has the type '" +
                                       escaped_bytes(std::string_view(&f.type, 1)) + "'; a " +
                                       std::string(dialect_name(dialect)) +
                                       " table has the types " + type_list(dialect));
    if (!valid_width(f, as_read, dialect)) throw Fault(file_name + ": bad field " + describe(f));
    // This name and those before it are already in upper case, so a plain comparison finds "Name"
    // and "NAME" as duplicates.
    for (std::size_t j = 0; j < i; ++j)
      if (fields[j].name == f.name) throw Fault(file_name + ": field " + f.name + " given twice");
    f.offset = offset;
    offset += f.width;
  }
  // The record length is stored in 16 bits, hence 65535 as the outer limit. The offset compared
  // with it already includes the deletion flag.
  const int limit = as_read ? 65535 : kMaxRecordLength;
  if (offset > limit)
    throw Fault(file_name + ": record length " + std::to_string(offset) + " exceeds " +
                std::to_string(limit));
  // The fields move in before has_memo_fields is asked below, since it looks at h.fields; the
  // version byte depends on its answer.
  h.fields = std::move(fields);
  h.dialect = dialect;
  h.version = written_version(dialect, h.has_memo_fields());
  if (dialect == Dialect::VisualFoxPro && h.has_memo_fields()) h.table_flags = kTableHasMemo;
  h.record_length = static_cast<std::uint32_t>(offset);
  h.header_length = header_length_for(dialect, h.fields.size());
  return h;
}

std::string encode_date_and_count(int year, int month, int day, std::uint32_t count,
                                  Dialect dialect) {
  std::string s(7, '\0');
  // For 2024 the byte is 24 in the FoxPro dialects and 124 in dBase. The dBase byte is held to
  // 0..255, so years before 1900 or after 2155 are stored as the nearest end.
  s[0] = static_cast<char>(fox(dialect) ? year % 100 : std::clamp(year - 1900, 0, 255));
  s[1] = static_cast<char>(month);
  s[2] = static_cast<char>(day);
  // The string starts at file byte 1, so the count lands in bytes 4 to 7. The date is the first
  // three bytes, which DbfTable::write_header_update writes alone when the count is not its to
  // change.
  put32(s.data() + 3, count);
  return s;
}

std::string encode_dbf_header(const DbfHeader& h) {
  // Starting from NULs pads the names and leaves the reserved bytes zero without further writes.
  // header_length must cover the descriptors, the 0x0D and any backlink area, as header_length_for
  // works it out, because the writes below are not checked against it.
  std::string out(h.header_length, '\0');
  out[0] = static_cast<char>(h.version);
  const std::string dc = encode_date_and_count(h.year, h.month, h.day, h.count, h.dialect);
  std::memcpy(out.data() + 1, dc.data(), dc.size());
  put16(out.data() + 8, h.header_length);
  put16(out.data() + 10, h.record_length);
  out[28] = static_cast<char>(h.table_flags);
  out[29] = static_cast<char>(h.language);
  const bool vfp = h.dialect == Dialect::VisualFoxPro;
  for (std::size_t i = 0; i < h.fields.size(); ++i) {
    char* d = out.data() + 32 + 32 * i;
    const FieldInfo& f = h.fields[i];
    // At most ten bytes are copied, so the eleventh stays NUL and ends the name.
    std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = f.type;
    if (vfp) put32(d + 12, static_cast<std::uint32_t>(f.offset));  // the field's place
    // A C field of width 300 gives 44 here and 1 in the next byte, the reverse of what
    // parse_descriptor puts together.
    d[16] = static_cast<char>(f.width & 0xFF);
    // A C field wider than 255 (read from another writer) keeps its high byte here.
    d[17] = static_cast<char>(f.type == 'C' ? f.width >> 8 : f.decimals);
    if (vfp) d[18] = static_cast<char>(f.flags);
  }
  const std::size_t end = 32 + 32 * h.fields.size();
  out[end] = 0x0D;
  if (vfp) {  // the database container's path, when the table belongs to one, then NULs
    // Cutting to the area's size first keeps the copy below within the bytes reserved for it.
    const std::string_view area = std::string_view(h.backlink).substr(0, kBacklinkBytes);
    // Without a NUL, find returns npos, and the minimum then takes the whole area as the path.
    const std::string_view path = area.substr(0, std::min(area.find('\0'), area.size()));
    const bool printable = std::all_of(path.begin(), path.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x20;
    });  // a path of other bytes is none: the area is written NULs
    if (printable) std::memcpy(out.data() + end + 1, path.data(), path.size());
  }
  return out;
}

// Changes a to z only, whatever the locale; bytes above 0x7F stay as they are.
std::string upper_ascii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Equal lengths are required first, so the loop can index both views and a name never matches a
  // longer one it begins.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string field_definition(const FieldInfo& f) {
  std::string shape(1, f.type);
  // Decimals appear only when there are some: N(8,2) but N(5). Types other than C and N give their
  // letter alone.
  if (f.type == 'C' || f.type == 'N') {
    shape += "(" + std::to_string(f.width);
    if (f.decimals > 0) shape += "," + std::to_string(f.decimals);
    shape += ")";
  }
  return shape;
}

}  // namespace qv
