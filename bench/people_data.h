// people_data.h: the data of the bulk-work and index benchmarks, and its SQLite peer.
//
// A people table holds 77-byte records (flag + 76 bytes of fields):
//
//   | Field   | Type   | Offset | Width | Contents                                       |
//   |---------|--------|--------|-------|------------------------------------------------|
//   | ID      | N(8)   | 1      | 8     | the record number                              |
//   | NAME    | C(25)  | 9      | 25    | "Johnson, Mary A": last, first, middle initial |
//   | CITY    | C(15)  | 34     | 15    | one of 40 cities                               |
//   | BALANCE | N(10,2)| 49     | 10    | -5000.00 .. 94999.99                           |
//   | SINCE   | D      | 59     | 8     | 1970-01-01 .. 2025-12-28                       |
//   | ACTIVE  | L      | 67     | 1     | T or F                                         |
//   | CODE    | C(9)   | 68     | 9     | "PX-" and six digits                           |
//
// Invariants:
//  1. Record i (1-based) is a function of i alone (a hash of i picks every part), so the
//     table, its CSV and the SQLite rows agree without being kept in memory, at any size.
//  2. A tenth of the records (by the hash, not every tenth) are marked deleted.
//  3. Names come from 100 last names, 100 first names and 26 initials: keys on NAME share
//     long prefixes ("Johnson, Mary " before the initial), as real keys do.
//  4. Files are written once per path and size: a file already there is kept.
//  5. people_sizes() is {1,000,000}, and {1,000,000, 10,000,000} when QUORVEL_BENCH_BIG is
//     set (tools/bench.sh --big), each through bench_size.
//  6. The SQLite peer runs the sqlite3 program as a whole process, as the engine's commands
//     run; sqlite_available() is false when it cannot be started.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

namespace qv {

inline const std::vector<FieldInfo> kPeopleFields = {
    {"ID", 'N', 8, 0, 0},       {"NAME", 'C', 25, 0, 0}, {"CITY", 'C', 15, 0, 0},
    {"BALANCE", 'N', 10, 2, 0}, {"SINCE", 'D', 8, 0, 0}, {"ACTIVE", 'L', 1, 0, 0},
    {"CODE", 'C', 9, 0, 0}};

inline std::vector<std::int64_t> people_sizes() {
  if (std::getenv("QUORVEL_BENCH_BIG")) return {bench_size(1000000), bench_size(10000000)};
  return {bench_size(1000000)};
}

inline std::uint64_t mix64(std::uint64_t x) {  // splitmix64's finaliser
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

struct Person {
  bool deleted;
  std::uint32_t id;
  std::string name;
  const char* city;
  double balance;
  int year, month, day;
  bool active;
  unsigned code;
};

inline Person person(std::uint32_t i) {
  static const char* const last[] = {
      "Smith",    "Johnson",   "Williams",   "Brown",     "Jones",    "Garcia",   "Miller",
      "Davis",    "Rodriguez", "Martinez",   "Hernandez", "Lopez",    "Gonzalez", "Wilson",
      "Anderson", "Thomas",    "Taylor",     "Moore",     "Jackson",  "Martin",   "Lee",
      "Perez",    "Thompson",  "White",      "Harris",    "Sanchez",  "Clark",    "Ramirez",
      "Lewis",    "Robinson",  "Walker",     "Young",     "Allen",    "King",     "Wright",
      "Scott",    "Torres",    "Nguyen",     "Hill",      "Flores",   "Green",    "Adams",
      "Nelson",   "Baker",     "Hall",       "Rivera",    "Campbell", "Mitchell", "Carter",
      "Roberts",  "Gomez",     "Phillips",   "Evans",     "Turner",   "Diaz",     "Parker",
      "Cruz",     "Edwards",   "Collins",    "Reyes",     "Stewart",  "Morris",   "Morales",
      "Murphy",   "Cook",      "Rogers",     "Gutierrez", "Ortiz",    "Morgan",   "Cooper",
      "Peterson", "Bailey",    "Reed",       "Kelly",     "Howard",   "Ramos",    "Kim",
      "Cox",      "Ward",      "Richardson", "Watson",    "Brooks",   "Chavez",   "Wood",
      "James",    "Bennett",   "Gray",       "Mendoza",   "Ruiz",     "Hughes",   "Price",
      "Alvarez",  "Castillo",  "Sanders",    "Patel",     "Myers",    "Long",     "Ross",
      "Foster",   "Jimenez"};
  static const char* const first[] = {
      "James",   "Mary",      "Robert",    "Patricia", "John",      "Jennifer", "Michael",
      "Linda",   "David",     "Elizabeth", "William",  "Barbara",   "Richard",  "Susan",
      "Joseph",  "Jessica",   "Thomas",    "Sarah",    "Charles",   "Karen",    "Christopher",
      "Lisa",    "Daniel",    "Nancy",     "Matthew",  "Betty",     "Anthony",  "Margaret",
      "Mark",    "Sandra",    "Donald",    "Ashley",   "Steven",    "Kimberly", "Paul",
      "Emily",   "Andrew",    "Donna",     "Joshua",   "Michelle",  "Kenneth",  "Carol",
      "Kevin",   "Amanda",    "Brian",     "Dorothy",  "George",    "Melissa",  "Timothy",
      "Deborah", "Ronald",    "Stephanie", "Edward",   "Rebecca",   "Jason",    "Sharon",
      "Jeffrey", "Laura",     "Ryan",      "Cynthia",  "Jacob",     "Kathleen", "Gary",
      "Amy",     "Nicholas",  "Angela",    "Eric",     "Shirley",   "Jonathan", "Anna",
      "Stephen", "Brenda",    "Larry",     "Pamela",   "Justin",    "Emma",     "Scott",
      "Nicole",  "Brandon",   "Helen",     "Benjamin", "Samantha",  "Samuel",   "Katherine",
      "Gregory", "Christine", "Alexander", "Debra",    "Frank",     "Rachel",   "Patrick",
      "Carolyn", "Raymond",   "Janet",     "Jack",     "Catherine", "Dennis",   "Maria",
      "Jerry",   "Heather"};
  static const char* const cities[] = {
      "NEW YORK",    "LOS ANGELES", "CHICAGO",   "HOUSTON",      "PHOENIX",  "PHILADELPHIA",
      "SAN ANTONIO", "SAN DIEGO",   "DALLAS",    "SAN JOSE",     "AUSTIN",   "JACKSONVILLE",
      "FORT WORTH",  "COLUMBUS",    "CHARLOTTE", "INDIANAPOLIS", "SEATTLE",  "DENVER",
      "BOSTON",      "EL PASO",     "NASHVILLE", "DETROIT",      "PORTLAND", "MEMPHIS",
      "LOUISVILLE",  "BALTIMORE",   "MILWAUKEE", "ALBUQUERQUE",  "TUCSON",   "FRESNO",
      "MESA",        "SACRAMENTO",  "ATLANTA",   "KANSAS CITY",  "OMAHA",    "RALEIGH",
      "MIAMI",       "OAKLAND",     "TULSA",     "CLEVELAND"};
  const std::uint64_t h = mix64(i), g = mix64(h);
  Person p;
  p.deleted = h % 10 == 0;
  p.id = i;
  p.name = std::string(last[(h >> 8) % 100]) + ", " + first[(h >> 16) % 100] + " " +
           static_cast<char>('A' + (h >> 24) % 26);
  p.city = cities[(h >> 32) % 40];
  p.balance = static_cast<double>(static_cast<std::int64_t>(g % 10000000) - 500000) / 100.0;
  p.year = 1970 + static_cast<int>((g >> 24) % 56);
  p.month = 1 + static_cast<int>((g >> 32) % 12);
  p.day = 1 + static_cast<int>((g >> 40) % 28);
  p.active = (g >> 48) & 1;
  p.code = static_cast<unsigned>(mix64(g) % 1000000);
  return p;
}

// The people table of n records at `path`; returns the path.
inline std::string write_people_table(const std::string& path, std::uint32_t n) {
  if (std::filesystem::exists(path)) return path;
  write_table(path, kPeopleFields, n, [](std::uint32_t i, char* rec, std::size_t size) {
    const Person p = person(i);
    std::snprintf(rec, size, "%c%8u%-25s%-15s%10.2f%04d%02d%02d%cPX-%06u", p.deleted ? '*' : ' ',
                  p.id, p.name.c_str(), p.city, p.balance, p.year, p.month, p.day,
                  p.active ? 'T' : 'F', p.code);
  });
  return path;
}

// The same rows as CSV with a header row, as `quorvel-db import` reads them (the deletion
// mark in a DELETED column): n rows from row `first`. Returns the path.
inline std::string write_people_csv(const std::string& path, std::uint32_t n,
                                    std::uint32_t first = 1) {
  if (std::filesystem::exists(path)) return path;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) std::abort();
  std::fputs("DELETED,ID,NAME,CITY,BALANCE,SINCE,ACTIVE,CODE\r\n", f);
  for (std::uint32_t i = first; i < first + n; ++i) {
    const Person p = person(i);
    std::fprintf(f, "%s,%u,\"%s\",%s,%.2f,%04d-%02d-%02d,%c,PX-%06u\r\n", p.deleted ? "*" : "",
                 p.id, p.name.c_str(), p.city, p.balance, p.year, p.month, p.day,
                 p.active ? 'T' : 'F', p.code);
  }
  if (std::fclose(f) != 0) std::abort();
  return path;
}

inline bool sqlite_available() {
  static const bool there = seconds_of_command({"sqlite3", "-version"}, "", "/dev/null") >= 0;
  return there;
}

// An SQLite database at `path` holding the n people rows in table `people` (deleted as a
// column, 0 or 1), made with sqlite3's own CSV import. Returns the path, or "" without
// sqlite3.
inline std::string write_people_sqlite(const std::string& path, std::uint32_t n) {
  if (!sqlite_available()) return "";
  if (std::filesystem::exists(path)) return path;
  const std::string csv = path + ".csv";
  std::FILE* f = std::fopen(csv.c_str(), "w");
  if (!f) std::abort();
  for (std::uint32_t i = 1; i <= n; ++i) {
    const Person p = person(i);
    std::fprintf(f, "%d,%u,\"%s\",%s,%.2f,%04d%02d%02d,%d,PX-%06u\n", p.deleted ? 1 : 0, p.id,
                 p.name.c_str(), p.city, p.balance, p.year, p.month, p.day, p.active ? 1 : 0,
                 p.code);
  }
  if (std::fclose(f) != 0) std::abort();
  const std::string script = path + ".sql";
  f = std::fopen(script.c_str(), "w");
  if (!f) std::abort();
  std::fprintf(f,
               "PRAGMA journal_mode=OFF;\n"
               "CREATE TABLE people(deleted INTEGER, id INTEGER, name TEXT, city TEXT,"
               " balance REAL, since TEXT, active INTEGER, code TEXT);\n"
               ".import --csv %s people\n",
               csv.c_str());
  std::fclose(f);
  const double s = seconds_of_command({"sqlite3", path}, script, "/dev/null");
  std::filesystem::remove(csv);
  std::filesystem::remove(script);
  return s >= 0 ? path : "";
}

// One run of `sqlite3 DB SQL` with its output to `out`: seconds, or -1 when it fails.
inline double seconds_of_sqlite(const std::string& db, const std::string& sql,
                                const std::string& out = "/dev/null",
                                const std::vector<std::string>& options = {}) {
  std::vector<std::string> argv = {"sqlite3"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(db);
  argv.push_back(sql);
  return seconds_of_command(argv, "", out);
}

}  // namespace qv
