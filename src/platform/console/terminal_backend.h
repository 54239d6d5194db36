// terminal_backend.h: the adapter model shown on a real terminal through ncursesw.
//
// Cells are drawn with their code page 437 glyphs as Unicode (under a charset other than UTF-8
// as terminal_glyph.h chooses: lines from the terminal's line-drawing set, letters the
// charset lacks as a stand-in) and their attribute as colours:
// the 16 foreground and 8 background colours where the terminal has them (8 colours: bright
// foregrounds as bold), blink as the terminal shows it; in mode 7 the monochrome reading of
// the attribute (07h normal, 0Fh bold, 70h reverse, x1h underline, 00h invisible). The
// screen sits at the top left of a larger terminal. A terminal of fewer than 25 rows is
// asked to grow (xterm's window-size request); one that stays at 24 rows shows the screen
// with one row left out (row_fold.h); a smaller one gets a notice instead, and key waits
// wait for it to grow. Keys are read from the terminal as bytes and decoded by KeyDecoder
// with the terminal's terminfo entry.
// Invariants:
//  1. One TerminalBackend exists at a time; it owns the terminal from construction to
//     destruction.
//  2. The terminal is restored (attributes, cursor, main screen, line settings) on every way
//     out: destruction, exit(), std::terminate, SIGINT, SIGTERM, SIGHUP.
//  3. changed() updates the terminal at most every kMinFrameMs; present() at once.
//  4. A key wait on a terminal whose input has ended (hang-up, end of file) raises a Fault
//     rather than waiting for ever.
//  5. SIGINT, SIGTERM and SIGHUP do not end the process where it stands: the handler only
//     notes the signal and wakes the key wait (a self-pipe beside the terminal's input).
//     From then on every key wait, poll_key() and changed() throws SignalEnd, unless an
//     exception is already unwinding, so that the program unwinds to its main, closes its
//     tables and leaves. The note stays until the back end is destroyed: a handler that
//     swallows the exception gets it again at the next key wait or refresh.
//  6. A second such signal, or one that comes while no back end owns the terminal, restores
//     the terminal at once and takes the signal's default action.
//  7. A terminal type that terminfo does not know, or one that cannot place the cursor
//     (TERM=dumb), is refused with TerminalRefused before a byte is written to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>

#include "clock.h"
#include "console_backend.h"
#include "key_decoder.h"
#include "size_request.h"

namespace qv {

// What a key wait or a refresh throws once SIGINT, SIGTERM or SIGHUP has come (invariant 5).
// It is no Fault, so the fault handlers of the commands let it pass to the program's main.
// The program is to end, its tables closed: `signal` is the signal noted, or 0 when the user
// quit at the notice of a terminal too small to show the screen (Ctrl-C there is SIGINT).
struct SignalEnd {
  int signal = 0;
};

// The terminal cannot show the screen (invariant 7); what() names TERM and the fix.
class TerminalRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalBackend final : public ConsoleBackend {
 public:
  static constexpr int kMinFrameMs = 40;
  static constexpr int kEscapeDelayMs = 50;

  // `clock` measures the time limits of read_key (the console's clock).
  explicit TerminalBackend(const Clock& clock);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  bool has_colour() const override { return colour_; }
  void present(const VideoAdapter& adapter) override;
  void changed(const VideoAdapter& adapter) override;
  std::optional<int> read_key(const VideoAdapter& adapter,
                              std::optional<std::int64_t> deadline_ms) override;
  std::optional<int> poll_key() override;
  void bell() override;

  // Called from the signal handler before the terminal is restored on the immediate way
  // out of invariant 6; must be async-signal-safe.
  static void set_signal_hook(void (*hook)(int signal));
  // The signal noted since construction (0: none); throw_if_signalled() throws SignalEnd for
  // it unless an exception is already unwinding. Long work may call it at its refresh points.
  static int pending_signal();
  static void throw_if_signalled();

 private:
  bool too_small() const;
  // At the too-small notice, Ctrl-C or a lone Q typed ends the program (throws SignalEnd).
  static void quit_at_notice(std::string_view typed);
  void draw_notice();
  void apply_resize();
  // Reads what the terminal has sent within `timeout_ms` (-1: block) into the decoder; false
  // when nothing came (time-out or signal). A terminal that closed its input is a Fault.
  bool read_input(int timeout_ms);
  int pair_for(std::uint8_t attr);
  void draw_cell(int row, int col, std::uint8_t ch, std::uint16_t code_page, std::uint8_t attr,
                 bool mono);

  const Clock& clock_;
  void* screen_ = nullptr;  // the ncurses SCREEN
  bool colour_ = false;
  bool colour_started_ = false;
  bool sixteen_ = false;
  std::uint64_t pairs_made_[4] = {0, 0, 0, 0};
  KeyDecoder decoder_;
  std::deque<int> keys_;
  std::chrono::steady_clock::time_point last_frame_{};
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  int left_out_ = -1;  // the adapter's row a 24-row terminal does not show (row_fold.h)
  TerminalSize start_size_;  // before the grow request; given back at the end (size_request.h)
};

}  // namespace qv
