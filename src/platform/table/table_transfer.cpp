// table_transfer.cpp: create_like, copying records by field name, append from a file.
#include "table_transfer.h"

#include <algorithm>
#include <cstring>

#include "dbf_field.h"
#include "fault.h"
#include "table_files.h"

namespace qv {
namespace {

// These types turn on the exact check. A pair made only of other types, such as N(8,2) into
// N(5,0), gets a false entry in exact_ and skips require_exact.
bool beyond_dbase3(char type) {
  return std::string_view("FIYBT").find(type) != std::string_view::npos;
}

// The result is a view into the caller's characters, so the string behind it must outlive it.
// Leading blanks stay.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The text is kept in a local because the views point into it. For an all-blank or empty value
// find_first_not_of gives npos, which min cuts to the size, so substr yields an empty string
// instead of throwing.
std::string shown(const Value& v) {
  const std::string text = v.display_text();
  const std::string_view t = trimmed(text);
  return std::string(t.substr(std::min(t.find_first_not_of(' '), t.size())));
}

// Invariant 5: the target field's bytes `written` read back as `value`, else a Fault.
void require_exact(const FieldInfo& s, const FieldInfo& t, const Value& value,
                   std::string_view written, const std::string& file) {
  // A date at midnight, T or F as they are, a date-time text parsed to the second.
  if (value.is_date() || value.is_logical() || t.type == 'T') return;
  const Value back = decode_field(t, written);
  // Numbers must be equal with no tolerance: 1.25 sent to a field with one decimal cannot read
  // back as 1.25 and is refused. Text ignores trailing blanks on both sides, since a fixed-width
  // field is padded with them.
  const bool same = value.is_number()
                        ? back.is_number() && back.number() == value.number()
                        : back.is_text() && trimmed(back.text()) == trimmed(value.text());
  if (!same)
    throw Fault(FaultKind::Type, file + ": " + shown(value) + " of field " + s.name + " " + s.type +
                                     " does not fit field " + t.name + " " + t.type + "(" +
                                     std::to_string(t.width) + "," + std::to_string(t.decimals) +
                                     ") exactly");
}

}  // namespace

std::string create_like(WorkAreas& areas, DbfTable& source, std::string_view name,
                        const std::string& mode_like) {
  const std::string path = resolve_path(table_file_name(name));
  // This test has to come before create, which replaces the file at that path. An area number of 0
  // means no area holds it.
  if (const int n = areas.area_holding(path))
    throw Fault(path + ": the file is open in work area " + std::to_string(n) + "; not replaced");
  DbfTable::create(path, source.fields(), source.header().language, FieldRules::AsRead, mode_like,
                   source.header().dialect);
  return path;
}

FieldMap::FieldMap(const DbfTable& source, const DbfTable& target) {
  for (int i = 0; i < source.field_count(); ++i) {
    const int j = target.field_index(source.fields()[static_cast<std::size_t>(i)].name);
    if (j < 0) continue;
    pairs_.emplace_back(i, j);
    const FieldInfo& s = source.fields()[static_cast<std::size_t>(i)];
    const FieldInfo& t = target.fields()[static_cast<std::size_t>(j)];
    fields_.emplace_back(s, t);
    // Two fields with equal type, width and decimals need no check even when the type is one of
    // FIYBT, because nothing is converted between them.
    exact_.push_back((beyond_dbase3(s.type) || beyond_dbase3(t.type)) &&
                     (s.type != t.type || s.width != t.width || s.decimals != t.decimals));
  }
  // Equal record lengths and every field paired on both sides are only the first condition. The
  // loop below clears the flag at the first pair that differs in type, place, width or decimals,
  // or that is a memo, whose bytes refer to its own table's memo file.
  same_layout_ = source.header().record_length == target.header().record_length &&
                 pairs_.size() == source.fields().size() && pairs_.size() == target.fields().size();
  for (std::size_t k = 0; same_layout_ && k < fields_.size(); ++k) {
    const FieldInfo& s = fields_[k].first;
    const FieldInfo& t = fields_[k].second;
    same_layout_ = s.type == t.type && s.offset == t.offset && s.width == t.width &&
                   s.decimals == t.decimals && s.type != 'M';
    // For NAME C(12) and QTY N(5) in both tables this holds just index 1. When the layouts differ
    // the list may be partly filled, but fill reads it only under same_layout_.
    if (s.type != 'C') checked_.push_back(k);
  }
}

void FieldMap::copy(DbfTable& source, DbfTable& target) const {
  for (std::size_t k = 0; k < pairs_.size(); ++k) {
    const auto [i, j] = pairs_[k];
    const Value v = source.field_value(i);
    if (exact_[k]) {  // tried on the side before the record is changed
      const FieldInfo& t = fields_[k].second;
      require_exact(fields_[k].first, t, v, encode_field(t, v, target.path()), target.path());
    }
    target.replace(j, v);
  }
  // Setting the mark is a write that needs the lock in shared use, so it is done only when the two
  // marks differ.
  if (source.deleted() != target.deleted()) target.set_deleted(source.deleted());
}

// A field of the same definition moves as bytes when they are what the value would be
// written as (stored_as_written); other fields go through their value.
void FieldMap::fill(DbfTable& source, AppendBatch& batch, std::string& record) const {
  const std::string_view from = source.record_bytes();
  if (same_layout_) {  // the whole record, then the fields whose bytes are not as written
    record.assign(from);
    for (const std::size_t k : checked_) {
      const FieldInfo& f = fields_[k].first;
      if (stored_as_written(f, from.substr(static_cast<std::size_t>(f.offset),
                                           static_cast<std::size_t>(f.width))))
        continue;
      // Overwrites this field's raw bytes, already copied with the whole record, by the encoded
      // form of its value.
      batch.set(record, pairs_[k].second, source.field_value(pairs_[k].first));
    }
    record[0] = source.deleted() ? '*' : ' ';
    return;
  }
  // Target fields without a pair keep these blanks, and so does the tail of a wider character
  // field: C(5) copied into C(8) leaves its last three bytes as set here.
  batch.blank(record);
  for (std::size_t k = 0; k < pairs_.size(); ++k) {
    const FieldInfo& s = fields_[k].first;
    const FieldInfo& t = fields_[k].second;
    const std::string_view bytes =
        from.substr(static_cast<std::size_t>(s.offset), static_cast<std::size_t>(s.width));
    if (s.type == 'C' && t.type == 'C') {
      std::memcpy(record.data() + t.offset, bytes.data(),
                  std::min(bytes.size(), static_cast<std::size_t>(t.width)));
    } else if (s.type == t.type && s.width == t.width && s.decimals == t.decimals &&
               s.type != 'M' && stored_as_written(s, bytes)) {
      std::memcpy(record.data() + t.offset, bytes.data(), bytes.size());
    } else {
      const Value v = source.field_value(pairs_[k].first);
      batch.set(record, pairs_[k].second, v);
      // The check reads the bytes just placed in the record. A Fault leaves fill before the caller
      // can pass that record to add.
      if (exact_[k])
        require_exact(s, t, v,
                      std::string_view(record).substr(static_cast<std::size_t>(t.offset),
                                                      static_cast<std::size_t>(t.width)),
                      batch.table().path());
    }
  }
  // Byte 0 is the deletion mark and lies outside the fields, so no step of the loop sets it.
  record[0] = source.deleted() ? '*' : ' ';
}

namespace {

bool takes_text(char type) { return type == 'C' || type == 'M'; }

}  // namespace

// Follows the same order of cases as fill but encodes into a temporary string, so neither table
// changes. A new case in fill needs its counterpart here, or the two will disagree.
std::optional<std::string> FieldMap::misfit(DbfTable& source) const {
  const std::string_view from = source.record_bytes();
  for (std::size_t k = 0; k < pairs_.size(); ++k) {
    const FieldInfo& s = fields_[k].first;
    const FieldInfo& t = fields_[k].second;
    const std::string_view bytes =
        from.substr(static_cast<std::size_t>(s.offset), static_cast<std::size_t>(s.width));
    if (takes_text(s.type) && takes_text(t.type)) continue;
    if (s.type == t.type && s.width == t.width && s.decimals == t.decimals && s.type != 'M' &&
        stored_as_written(s, bytes))
      continue;
    // Text sources were passed above, so a memo target here would receive a number, date or
    // logical value and is refused without a try.
    bool fits = t.type != 'M';
    if (fits) {
      try {
        const Value v = source.field_value(pairs_[k].first);
        const std::string written = encode_field(t, v, source.path());
        if (exact_[k]) require_exact(s, t, v, written, source.path());  // invariant 5
      } catch (const Fault&) { fits = false; }
    }
    if (!fits) return t.name + " does not fit " + field_definition(t);
  }
  return std::nullopt;
}

// The map is built anew on each call, matching all names again; a loop over many records does
// better to keep one FieldMap.
void copy_record(DbfTable& source, DbfTable& target) {
  FieldMap(source, target).copy(source, target);
}

AppendResult append_from(WorkAreas& areas, std::string_view name) {
  AppendResult result;
  DbfTable& target = areas.current().table();
  const std::string path = resolve_path(table_file_name(name));
  std::unique_ptr<DbfTable> source = DbfTable::open(path, OpenMode::Shared);
  if (!source) {
    result.source_in_use = true;
    return result;
  }
  const FieldMap map(*source, target);
  // Taken before the first append, so the loop has a fixed end even if the source is the very file
  // being appended to.
  const std::uint32_t count = source->record_count();
  AppendBatch batch(target);
  if (!batch.locked()) {
    result.append_refused = true;
    // Only a refused append lock raises this flag here; the earlier return for a source in use
    // leaves it as it was.
    areas.set_neterr(true);
    return result;
  }
  std::string record;
  source->begin_scan();
  for (std::uint32_t n = 1; n <= count; ++n) {
    // The source is open shared, so another station may cut records off after the count was taken.
    // The loop then ends and the records already added are kept.
    if (!source->load(n)) break;
    // One string serves every record, since fill starts by overwriting all of it, through assign
    // or blank.
    map.fill(*source, batch, record);
    batch.add(record);
  }
  source->end_scan();
  batch.finish();
  result.appended = batch.added();
  // With nothing appended there is no last record to go to, and the current area stays where it
  // was.
  if (result.appended > 0) areas.current().go_to(batch.last_recno());
  areas.set_neterr(false);
  return result;
}

}  // namespace qv
