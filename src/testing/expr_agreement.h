// expr_agreement.h: tests that the evaluator's fast paths give what its general path gives.
//
// The fused nodes (a field compared with a constant, a constant searched in UPPER of a
// field, YEAR/MONTH/DAY of a date field, UPPER/LOWER of a field) and a context's field fast
// paths are checked against two things at once: the same expression written so that no
// fused node applies (a constant made into `+ ''` or `+ 0`, a field into `field + ''`), and
// a context that answers only field_value, so that every fast path takes its default.
// For GoogleTest programs only (it records failures with EXPECT_EQ).
// Invariants:
//  1. The general side is GeneralContext (forwarding_context.h), which overrides none of the
//     field fast paths.
//  2. outcome() is the type letter and key text of the result, or "fault: " and the message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expression.h"
#include "fault.h"
#include "forwarding_context.h"

namespace qv::test {

inline std::string outcome(const Expression& e) {
  try {
    const Value v = e.evaluate();
    return std::string(1, v.type_letter()) + ":" + index_key_text(v);
  } catch (const Fault& f) { return std::string("fault: ") + f.message(); }
}

inline std::string outcome_of(const std::string& text, DataContext& data) {
  try {
    return outcome(Expression::compile(text, data));
  } catch (const Fault& f) { return std::string("fault: ") + f.message(); }
}

// Each fused form next to a form of the same meaning that no fused node takes.
struct AgreementPair {
  const char* fused;
  const char* general;
};

inline const std::vector<AgreementPair>& agreement_pairs() {
  static const std::vector<AgreementPair> pairs = {
      {"NAME = 'SMITH'", "NAME = 'SMITH' + ''"},
      {"NAME == 'SMITH'", "NAME == 'SMITH' + ''"},
      {"NAME <> 'SMITH'", "NAME <> 'SMITH' + ''"},
      {"NAME = 'SMITHSON'", "NAME = 'SMITHSON' + ''"},
      {"NAME = 'SMITH' + CHR(233)", "NAME = 'SMITH' + CHR(233) + ''"},
      {"CITY <> 'L'", "CITY <> 'L' + ''"},
      {"CITY = 'Lon'", "CITY = 'Lon' + ''"},
      {"NAME < 'SMITHSONIAN'", "NAME < 'SMITHSONIAN' + ''"},
      {"NAME >= 'SMITHSONIAN'", "NAME >= 'SMITHSONIAN' + ''"},
      {"NAME > ''", "NAME > '' + ''"},
      {"NAME = 5", "NAME = 5 + 0"},
      {"BALANCE > 100", "BALANCE > 100 + 0"},
      {"BALANCE = -12.5", "BALANCE = -12.5 + 0"},
      {"BALANCE <= 0", "BALANCE <= 0 + 0"},
      {"BALANCE == 0", "BALANCE == 0 + 0"},
      {"BALANCE # 12", "BALANCE # 12 + 0"},
      {"BALANCE > 'X'", "BALANCE > 'X' + ''"},
      {"YEAR(SINCE) < 1990", "YEAR(SINCE + 0) < 1990 + 0"},
      {"YEAR(SINCE)", "YEAR(SINCE + 0)"},
      {"MONTH(SINCE)", "MONTH(SINCE + 0)"},
      {"DAY(SINCE)", "DAY(SINCE + 0)"},
      {"SINCE", "SINCE + 0"},
      {"SINCE < 5", "SINCE < 5 + 0"},
      {"YEAR(NAME)", "YEAR(NAME + '')"},
      {"UPPER(CITY)", "UPPER(CITY + '')"},
      {"LOWER(CITY)", "LOWER(CITY + '')"},
      {"UPPER(BALANCE)", "UPPER(BALANCE + 0)"},
      {"'ON' $ UPPER(CITY)", "('O' + 'N') $ UPPER(CITY + '')"},
      {"'on' $ UPPER(CITY)", "('o' + 'n') $ UPPER(CITY + '')"},
      {"'O' $ UPPER(CITY)", "('O' + '') $ UPPER(CITY + '')"},
      {"'LONDONDERRY' $ UPPER(CITY)", "('LONDONDERRY' + '') $ UPPER(CITY + '')"},
      {"'' $ UPPER(CITY)", "('' + '') $ UPPER(CITY + '')"},
      {"'ond' $ CITY", "('on' + 'd') $ CITY"},
      {"'on' $ CITY", "('o' + 'n') $ CITY"},
      {"'N' $ CITY", "('N' + '') $ CITY"},
      {"'ON' $ BALANCE", "('O' + 'N') $ BALANCE"},
      {"'ON' $ UPPER(CITY) .OR. YEAR(SINCE) < 1990",
       "('O' + 'N') $ UPPER(CITY + '') .OR. YEAR(SINCE + 0) < 1990 + 0"},
      {"NAME = 'SMITH' .AND. BALANCE > 100", "NAME = 'SMITH' + '' .AND. BALANCE > 100 + 0"},
      {".NOT. (NAME = 'SMITH' .OR. BALANCE < 0)",
       ".NOT. (NAME = 'SMITH' + '' .OR. BALANCE < 0 + 0)"},
      {"NAME = 'SMITH' .AND. BALANCE", "NAME = 'SMITH' + '' .AND. BALANCE + 0"},
      {".NOT. BALANCE > 100 .AND. 'ON' $ UPPER(CITY)",
       ".NOT. BALANCE > 100 + 0 .AND. ('O' + 'N') $ UPPER(CITY + '')"},
      {"'ond' $ CITY .AND. .NOT. NAME == 'SMITH'",
       "('on' + 'd') $ CITY .AND. .NOT. NAME == 'SMITH' + ''"},
      {"MONTH(SINCE) >= 6 .OR. DAY(SINCE) = 31 .OR. YEAR(SINCE) == 0",
       "MONTH(SINCE + 0) >= 6 + 0 .OR. DAY(SINCE + 0) = 31 + 0 .OR. YEAR(SINCE + 0) == 0 + 0"},
      {"NAME <= 'SMITH' .OR. CITY > 'M' .AND. CITY # 'Lon'",
       "NAME <= 'SMITH' + '' .OR. CITY > 'M' + '' .AND. CITY # 'Lon' + ''"},
      {"NAME # 'SMITHSONIAN' .AND. BALANCE >= -12.5 .AND. BALANCE < 1000",
       "NAME # 'SMITHSONIAN' + '' .AND. BALANCE >= -12.5 + 0 .AND. BALANCE < 1000 + 0"},
      {"ACTIVE .AND. 'LONDONDERRY' $ UPPER(CITY) .OR. .NOT. ACTIVE",
       "ACTIVE = .T. .AND. ('LONDONDERRY' + '') $ UPPER(CITY + '') .OR. ACTIVE = .F."},
      {"ACTIVE .OR. NAME = 5", "ACTIVE = .T. .OR. NAME = 5 + 0"},
  };
  return pairs;
}

// On the current record of `data`: every fused form on `data` gives what its general form
// gives on `data` and on the general wrapper, and what the fused form gives on the wrapper.
inline void expect_agreement(DataContext& data) {
  GeneralContext general(data);
  for (const AgreementPair& p : agreement_pairs()) {
    SCOPED_TRACE(p.fused);
    const std::string expected = outcome_of(p.general, general);
    EXPECT_EQ(outcome_of(p.general, data), expected);
    EXPECT_EQ(outcome_of(p.fused, data), expected);
    EXPECT_EQ(outcome_of(p.fused, general), expected);
  }
}

}  // namespace qv::test
