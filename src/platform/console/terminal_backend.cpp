// terminal_backend.cpp: ncursesw output, raw key input and terminal restoration.
#include "terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include "cell_glyph.h"
#include "fault.h"
#include "row_fold.h"
#include "terminal_glyph.h"
#include "terminal_type.h"
#include "text_wrap.h"

namespace qv {

namespace {

// ---- restoration, reachable from signal handlers: plain data set up before use.
struct Restore {
  bool active = false;
  bool have_termios = false;
  termios saved{};
  char reset[256] = {};  // bytes that undo our screen settings
  std::size_t reset_len = 0;
  void (*hook)(int) = nullptr;
};
Restore g_restore;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_signal = 0;  // the noted signal of invariant 5
int g_wake[2] = {-1, -1};  // the self-pipe: the handler writes, key waits poll
// Without a self-pipe a key wait looks at the note at least this often.
constexpr int kNoPipeWaitMs = 200;
std::terminate_handler g_previous_terminate = nullptr;
const int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous_actions[3];
struct sigaction g_previous_winch;

void append_reset(const char* cap) {
  const char* s = tigetstr(const_cast<char*>(cap));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  const std::size_t n = std::strlen(s);
  if (g_restore.reset_len + n >= sizeof g_restore.reset) return;
  std::memcpy(g_restore.reset + g_restore.reset_len, s, n);
  g_restore.reset_len += n;
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_raw() {
  if (!g_restore.active) return;
  g_restore.active = false;
  if (g_restore.reset_len > 0) {
    ssize_t ignored = write(STDOUT_FILENO, g_restore.reset, g_restore.reset_len);
    (void)ignored;
  }
  if (g_restore.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved);
}

// The immediate way out: the terminal back, then the signal's default action.
void end_now(int sig) {
  if (g_restore.hook) g_restore.hook(sig);
  restore_raw();
  signal(sig, SIG_DFL);
  raise(sig);  // blocked until the handler returns, then fatal
}

// Async-signal-safe: the first signal is only noted and wakes the key wait.
void on_fatal_signal(int sig) {
  if (g_signal != 0 || !g_restore.active) {
    end_now(sig);
    return;
  }
  g_signal = sig;
  if (g_wake[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    ssize_t ignored = write(g_wake[1], &byte, 1);
    (void)ignored;
    errno = saved;
  }
}

void close_wake_pipe() {
  for (int& fd : g_wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void on_winch(int) { g_resized = 1; }

void on_terminate() {
  restore_raw();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void at_exit() { restore_raw(); }

// What each byte of a cell is sent as, by the code page the cell was drawn in (cell_glyph.h)
// and the charset of the locale the back end took the terminal under (terminal_glyph.h): a
// table for each code page, made at its first cell, 437's at the start.
std::map<std::uint16_t, std::array<TerminalGlyph, 256>> g_glyphs;

const std::array<TerminalGlyph, 256>& glyphs_of(std::uint16_t code_page) {
  auto found = g_glyphs.find(code_page);
  if (found != g_glyphs.end()) return found->second;
  const TerminalCharset charset = TerminalCharset::of_locale();
  std::array<TerminalGlyph, 256>& glyphs = g_glyphs[code_page];
  for (int b = 0; b < 256; ++b)
    glyphs[static_cast<std::size_t>(b)] =
        charset.glyph(cell_glyph(static_cast<std::uint8_t>(b), code_page));
  return glyphs;
}

void choose_glyphs() {
  g_glyphs.clear();
  glyphs_of(437);
}

// The terminal's line-drawing character (curses gives + - | # where it has none).
const cchar_t* line_cell(LineGlyph line) {
  switch (line) {
    case LineGlyph::kHorizontal: return WACS_HLINE;
    case LineGlyph::kVertical: return WACS_VLINE;
    case LineGlyph::kTopLeft: return WACS_ULCORNER;
    case LineGlyph::kTopRight: return WACS_URCORNER;
    case LineGlyph::kBottomLeft: return WACS_LLCORNER;
    case LineGlyph::kBottomRight: return WACS_LRCORNER;
    case LineGlyph::kTeeRight: return WACS_LTEE;
    case LineGlyph::kTeeLeft: return WACS_RTEE;
    case LineGlyph::kTeeDown: return WACS_TTEE;
    case LineGlyph::kTeeUp: return WACS_BTEE;
    case LineGlyph::kCross: return WACS_PLUS;
    case LineGlyph::kShade: return WACS_CKBOARD;
    case LineGlyph::kBlock: return WACS_BLOCK;
    case LineGlyph::kNone: break;
  }
  return nullptr;
}

// A cell of the glyph with attributes a and colour pair pair.
void set_cell(cchar_t& cell, const TerminalGlyph& glyph, attr_t a, int pair) {
  wchar_t chars[CCHARW_MAX + 1] = {static_cast<wchar_t>(glyph.ch), 0};
  if (const cchar_t* line = line_cell(glyph.line)) {
    attr_t line_attr = A_NORMAL;
    short line_pair = 0;
    getcchar(line, chars, &line_attr, &line_pair, nullptr);
    a |= line_attr;  // A_ALTCHARSET where the terminal draws it from its line set
  }
  setcchar(&cell, chars, a, static_cast<short>(pair), nullptr);
}

// The adapter's colour number (blue 1, green 2, red 4) as curses numbers them.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::optional<std::string> terminfo_string(const char* cap) {
  const char* s = tigetstr(const_cast<char*>(cap));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return std::nullopt;
  return std::string(s);
}

void send(const std::string& request) {
  if (request.empty()) return;
  std::fwrite(request.data(), 1, request.size(), stdout);
  std::fflush(stdout);
}

// The terminal's size as the kernel has it now (curses' LINES and COLS follow it only as
// resizes are read).
TerminalSize size_now() {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {LINES, COLS};
  return {ws.ws_row, ws.ws_col};
}

}  // namespace

void TerminalBackend::set_signal_hook(void (*hook)(int)) { g_restore.hook = hook; }

int TerminalBackend::pending_signal() { return g_signal; }

void TerminalBackend::throw_if_signalled() {
  // Not while unwinding: a destructor that draws must not end the process by a second throw.
  if (g_signal != 0 && std::uncaught_exceptions() == 0) throw SignalEnd{g_signal};
}

TerminalBackend::TerminalBackend(const Clock& clock) : clock_(clock) {
  if (std::optional<std::string> refusal = terminal_refusal()) throw TerminalRefused(*refusal);
  std::setlocale(LC_ALL, "");
  choose_glyphs();
  if (tcgetattr(STDIN_FILENO, &g_restore.saved) == 0) g_restore.have_termios = true;
  g_signal = 0;
  if (pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;

  // Our handlers go in first, so that ncurses leaves these signals to us.
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kFatalSignals[i], &sa, &g_previous_actions[i]);
  struct sigaction wa {};
  wa.sa_handler = on_winch;
  sigemptyset(&wa.sa_mask);
  sigaction(SIGWINCH, &wa, &g_previous_winch);

  SCREEN* screen = newterm(nullptr, stdout, stdin);
  screen_ = screen;
  if (screen == nullptr) {
    for (int i = 0; i < 3; ++i) sigaction(kFatalSignals[i], &g_previous_actions[i], nullptr);
    sigaction(SIGWINCH, &g_previous_winch, nullptr);
    close_wake_pipe();
    throw Fault("cannot open the terminal");
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // keys are decoded from the bytes by KeyDecoder
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  colour_ = has_colors();  // colours are started at the first frame of a colour mode

  g_restore.reset_len = 0;
  append_reset("sgr0");
  append_reset("cnorm");
  append_reset("rmcup");
  g_restore.active = true;
  static bool registered = false;
  if (!registered) {
    std::atexit(at_exit);
    registered = true;
  }
  g_previous_terminate = std::set_terminate(on_terminate);

  decoder_.add_terminfo(terminfo_string);
  erase();
  // The window-size request of xterm, which many emulators honour and the others ignore: a
  // terminal short of 80 x 25 is asked to grow to it (size_request.h).
  start_size_ = {LINES, COLS};
  send(grow_request(start_size_));
}

TerminalBackend::~TerminalBackend() {
  curs_set(1);
  endwin();
  send(restore_request(start_size_, size_now()));  // the size the user had, if it grew
  g_restore.active = false;
  if (g_restore.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved);
  std::set_terminate(g_previous_terminate);
  for (int i = 0; i < 3; ++i) sigaction(kFatalSignals[i], &g_previous_actions[i], nullptr);
  sigaction(SIGWINCH, &g_previous_winch, nullptr);
  close_wake_pipe();
  delscreen(static_cast<SCREEN*>(screen_));
}

bool TerminalBackend::too_small() const {
  return LINES < VideoAdapter::kRows - 1 || COLS < VideoAdapter::kColumns;
}

void TerminalBackend::draw_notice() {
  erase();
  attrset(A_NORMAL);
  const std::string text = "The terminal is " + std::to_string(COLS) + " x " +
                           std::to_string(LINES) +
                           "; Quorvel needs 80 x 24 or more. Please enlarge it, or press Q to "
                           "quit.";
  const std::vector<std::string> lines = wrap_text(text, std::max(COLS, 1));
  for (int r = 0; r < LINES && r < static_cast<int>(lines.size()); ++r)
    mvaddnstr(r, 0, lines[static_cast<std::size_t>(r)].c_str(),
              r == LINES - 1 ? COLS - 1 : COLS);  // the last cell would scroll
  refresh();
}

int TerminalBackend::pair_for(std::uint8_t attr) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const int pair = sixteen_ ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7);
  if ((pairs_made_[pair / 64] & (std::uint64_t{1} << (pair % 64))) == 0) {
    const short f = static_cast<short>(kCursesColour[fg & 7] + (sixteen_ && (fg & 8) ? 8 : 0));
    init_pair(static_cast<short>(pair), f, kCursesColour[bg]);
    pairs_made_[pair / 64] |= std::uint64_t{1} << (pair % 64);
  }
  return pair;
}

void TerminalBackend::draw_cell(int row, int col, std::uint8_t ch, std::uint16_t code_page,
                                std::uint8_t attr, bool mono) {
  attr_t a = A_NORMAL;
  int pair = 0;
  TerminalGlyph glyph = glyphs_of(code_page)[ch];
  if (attr & 0x80) a |= A_BLINK;
  if (mono) {
    const int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
    if (fg == 0 && bg == 0)
      glyph = TerminalGlyph{};  // invisible
    else if (fg == 0 && bg == 7)
      a |= A_REVERSE;
    else if (fg == 1)
      a |= A_UNDERLINE;
    if (attr & 0x08) a |= A_BOLD;
  } else {
    pair = pair_for(attr);
    if (!sixteen_ && (attr & 0x08)) a |= A_BOLD;
  }
  cchar_t cell;
  set_cell(cell, glyph, a, pair);
  if (row == LINES - 1 && col == COLS - 1)
    mvins_wch(row, col, &cell);  // the last cell of an exactly fitting terminal: no scroll
  else
    mvadd_wch(row, col, &cell);
}

void TerminalBackend::present(const VideoAdapter& adapter) {
  if (g_resized) apply_resize();
  last_frame_ = std::chrono::steady_clock::now();
  shown_version_ = adapter.version();
  if (too_small()) {
    draw_notice();
    return;
  }
  bool mono = adapter.mode() == 7 || !colour_;
  if (!mono && !colour_started_) {
    colour_started_ = true;
    if (start_color() == OK) {
      sixteen_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    } else {
      colour_ = false;
      mono = true;
    }
  }
  left_out_ = LINES < VideoAdapter::kRows ? row_to_leave_out(adapter, left_out_) : -1;
  for (int r = 0; r < VideoAdapter::kRows; ++r) {
    const int shown = folded_row(r, left_out_);
    if (shown < 0) continue;
    for (int c = 0; c < VideoAdapter::kColumns; ++c)
      draw_cell(shown, c, adapter.char_at(r, c), adapter.page_at(r, c), adapter.attr_at(r, c),
                mono);
  }
  if (adapter.cursor_visible()) {
    const int span = adapter.cursor_end() - adapter.cursor_start();
    curs_set(span >= 3 ? 2 : 1);
    move(folded_row(adapter.cursor_row(), left_out_), adapter.cursor_col());
  } else {
    curs_set(0);
  }
  refresh();
}

void TerminalBackend::changed(const VideoAdapter& adapter) {
  throw_if_signalled();  // the refresh points of long work
  if (adapter.version() == shown_version_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_frame_ >= std::chrono::milliseconds(kMinFrameMs)) present(adapter);
}

void TerminalBackend::apply_resize() {
  g_resized = 0;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  erase();
}

bool TerminalBackend::read_input(int timeout_ms) {
  if (g_wake[0] < 0 && (timeout_ms < 0 || timeout_ms > kNoPipeWaitMs)) timeout_ms = kNoPipeWaitMs;
  pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  const int n = poll(p, g_wake[0] >= 0 ? 2 : 1, timeout_ms);
  if (n < 0 && errno == EINTR) return false;  // a resize or another signal: look again
  if (n == 0) return false;
  if (g_wake[0] >= 0 && (p[1].revents & POLLIN)) {
    char drain[16];
    while (read(g_wake[0], drain, sizeof drain) > 0) {}
    return false;  // a noted signal: the caller throws
  }
  char buf[256];
  const ssize_t got = n > 0 ? read(STDIN_FILENO, buf, sizeof buf) : -1;
  if (got < 0 && errno == EINTR) return false;
  if (got <= 0) throw Fault("the terminal has closed its input");  // no key will ever come
  if (too_small()) quit_at_notice(std::string_view(buf, static_cast<std::size_t>(got)));
  decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)));
  return true;
}

void TerminalBackend::quit_at_notice(std::string_view typed) {
  // Raw bytes, before decoding: Ctrl-C and PgDn are both key 3 once decoded.
  if (typed.find('\x03') != std::string_view::npos) throw SignalEnd{SIGINT};
  if (typed == "q" || typed == "Q") throw SignalEnd{0};
}

std::optional<int> TerminalBackend::read_key(const VideoAdapter& adapter,
                                             std::optional<std::int64_t> deadline_ms) {
  for (;;) {
    throw_if_signalled();
    if (g_resized) present(adapter);
    if (!keys_.empty() && !too_small()) {
      const int key = keys_.front();
      keys_.pop_front();
      return key;
    }
    int timeout = -1;
    if (deadline_ms) {
      const std::int64_t left = *deadline_ms - clock_.now_ms();
      if (left <= 0) return std::nullopt;
      timeout = static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
    }
    if (!read_input(timeout)) continue;  // time-out, resize or a signal: look again
    // The rest of an escape sequence follows within the escape delay.
    while (decoder_.holds_partial() && read_input(kEscapeDelayMs)) {}
    for (int key : decoder_.take(true)) keys_.push_back(key);
    if (too_small()) keys_.clear();  // typed at the notice: not meant for the program
  }
}

std::optional<int> TerminalBackend::poll_key() {
  throw_if_signalled();
  if (keys_.empty()) {
    while (read_input(0)) {}
    while (decoder_.holds_partial() && read_input(kEscapeDelayMs)) {}
    for (int key : decoder_.take(true)) keys_.push_back(key);
  }
  if (keys_.empty()) return std::nullopt;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalBackend::bell() { beep(); }

}  // namespace qv
