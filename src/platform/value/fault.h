// fault.h: the one exception type of the engine and the platform.
//
// A Fault is raised for what the design calls a fault: a write without the lock, pack or zap
// without exclusive use, an expression that cannot be compiled or evaluated, a damaged or
// unreadable file, an I/O error, a number too wide for its field. Outcomes that callers test
// (a refused open or lock, a missed seek, a timed-out key wait) are return values instead.
//
// Each Fault carries a kind, as a storage engine's status does, for the callers that act on
// what went wrong, beside its text for people (F is a file's path):
//
//   | Kind        | Raised for                                        | Texts, for example        |
//   |-------------|---------------------------------------------------|---------------------------|
//   | General     | what no caller tells apart (the default)          | "Division by zero"        |
//   | Io          | the system refusing a file or lock call           | "F: cannot write: ..."    |
//   | Busy        | a lock kept only for moments, still kept after    | "index busy: F",          |
//   |             | the wait for it; nothing was written              | "F: memo file busy (...)" |
//   | InUse       | another program having a file for longer          | "index in use: ..."       |
//   | Damaged     | a stored file's bytes that its format rules out   | "F: damaged table: ..."   |
//   | OutOfDate   | an index that no longer follows its table         | "F: the index is out of   |
//   |             |                                                   | date: record N ..."       |
//   | Syntax      | an expression that does not parse                 | "Syntax error at 5"       |
//   | Type        | a value of a type the operation or field refuses  | "Type mismatch"           |
//   | UnknownName | a field, function or variable that does not exist | "Unknown variable X"      |
//   | Lock        | a write or change without the lock it needs       | "lock required"           |
//   | ReadOnly    | a write to a file opened read-only                | "F: the file is read-only"|
//   | NotFound    | a file that should be there and is not            | "open error X.NTX"        |
//
// Who acts on a kind: a condition that names what does not exist or mixes types is refused
// when it is typed (UnknownName, Type); `quorvel-db edit` answers "busy" for Busy.
//
// Invariants:
//  1. message() is the text shown on the error line, fit to be displayed as it is; the kind
//     never changes it.
//  2. Code decides by kind(), never by the words of message(): every throw site whose fault
//     a caller tells apart gives its kind, so a text can be reworded without changing what
//     the program does.
//  3. A Fault made from a text alone is General. General says that no caller acts on the
//     fault, not that its cause is unknown: "Condition not logical" and "Argument error: X"
//     stay General, so a condition check keeps such a condition for the scan to report.
//  4. A Fault caught and thrown again (throw;, std::rethrow_exception) keeps its kind, and
//     so does one that only puts a place before a caught Fault's text (the line and column
//     of an input); a Fault that reports something new about a caught one is of its own kind.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace qv {

enum class FaultKind {
  General,
  Io,
  Busy,
  InUse,
  Damaged,
  OutOfDate,
  Syntax,
  Type,
  UnknownName,
  Lock,
  ReadOnly,
  NotFound,
};

class Fault : public std::runtime_error {
 public:
  explicit Fault(const std::string& message) : Fault(FaultKind::General, message) {}
  Fault(FaultKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  const char* message() const noexcept { return what(); }
  FaultKind kind() const noexcept { return kind_; }

 private:
  FaultKind kind_;
};

// A Fault of kind UnknownName that keeps the name and what it was taken for ("variable",
// "field", "function"): the message is "Unknown <what> <name>", and a dialog can say what
// to write instead.
class UnknownNameFault : public Fault {
 public:
  UnknownNameFault(std::string what, std::string name)
      : Fault(FaultKind::UnknownName, "Unknown " + what + " " + name),
        what_(std::move(what)),
        name_(std::move(name)) {}
  const std::string& taken_for() const noexcept { return what_; }
  const std::string& name() const noexcept { return name_; }

 private:
  std::string what_;
  std::string name_;
};

}  // namespace qv
