// dbf_dialect.cpp: the version bytes, names, field types and memo formats of the dialects.
#include "dbf_dialect.h"

namespace qv {

// Ties each dialect to its version bytes, name, field types and memo format by plain lookups
// without state. Reading a header goes from byte to dialect, and several bytes lead to the same
// one; writing goes back through written_version, which picks a single byte, so a table's original
// byte cannot be recovered from its dialect alone.
std::optional<VersionInfo> dialect_of_version(std::uint8_t version) {
  switch (version) {
    case 0x03:
    case 0x83: return VersionInfo{Dialect::DBase3, false};
    case 0x04:
    case 0x7B:
    case 0x8B: return VersionInfo{Dialect::DBase4, false};
    case 0x43:
    case 0x63:
    case 0xCB: return VersionInfo{Dialect::DBase4, true};
    case 0xF5:
    case 0xFB: return VersionInfo{Dialect::FoxPro, false};
    case 0x30:
    case 0x31:
    case 0x32: return VersionInfo{Dialect::VisualFoxPro, false};
    default: return std::nullopt;
  }
}

std::uint8_t written_version(Dialect dialect, bool has_memo) {
  switch (dialect) {
    case Dialect::DBase3: return has_memo ? 0x83 : 0x03;
    case Dialect::DBase4: return has_memo ? 0x8B : 0x03;
    case Dialect::FoxPro: return has_memo ? 0xF5 : 0x03;
    // The memo flag does not alter this byte; a memo table of this dialect is marked in header
    // byte 28 instead.
    case Dialect::VisualFoxPro: return 0x30;
  }
  return 0x03;
}

std::string_view dialect_name(Dialect dialect) {
  switch (dialect) {
    case Dialect::DBase3: return "dBase III";
    case Dialect::DBase4: return "dBase IV";
    case Dialect::FoxPro: return "FoxPro 2";
    case Dialect::VisualFoxPro: return "Visual FoxPro";
  }
  return "";
}

std::string_view field_types(Dialect dialect) {
  return dialect == Dialect::VisualFoxPro ? "CNDLMFIYTB" : "CNDLMF";
}

MemoFormat memo_format_of(Dialect dialect) {
  switch (dialect) {
    case Dialect::DBase3: return MemoFormat::Dbt3;
    case Dialect::DBase4: return MemoFormat::Dbt4;
    // Both FoxPro dialects land here.
    default: return MemoFormat::Fpt;
  }
}

std::string_view memo_format_name(MemoFormat format) {
  switch (format) {
    case MemoFormat::Dbt3: return ".DBT (dBase III)";
    case MemoFormat::Dbt4: return ".DBT (dBase IV)";
    case MemoFormat::Fpt: return ".FPT";
  }
  return "";
}

}  // namespace qv
