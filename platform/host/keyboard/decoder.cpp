#include "platform/host/keyboard/decoder.h"

#include <algorithm>

#include "platform/host/keyboard/pc_keys.h"
#include "platform/host/keyboard/terminal_keys.h"

namespace host::keyboard {

class Decoder::Collector final : public EventSink {
 public:
  Collector(Decoder& decoder, std::vector<Keystroke>& out) : decoder_(decoder), out_(out) {}
  void event(const Event& event) override { decoder_.take(event, out_); }

 private:
  Decoder& decoder_;
  std::vector<Keystroke>& out_;
};

void Decoder::feed(std::span<const std::uint8_t> bytes, std::vector<Keystroke>& out) {
  Collector collector(*this, out);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    after_cr_ = i > 0 && bytes[i - 1] == '\r';
    parser_.feed(bytes.subspan(i, 1), collector);
  }
  after_cr_ = false;
}

void Decoder::feed(std::string_view bytes, std::vector<Keystroke>& out) {
  feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), out);
}

void Decoder::flush_pending(std::vector<Keystroke>& out) {
  after_cr_ = false;
  Collector collector(*this, out);
  parser_.flush(collector);
}

std::optional<int> TerminalReplies::mode_state(int mode) const {
  for (std::size_t i = 0; i < mode_report_count; ++i) {
    if (mode_reports[i].mode == mode) return mode_reports[i].state;
  }
  return std::nullopt;
}

void Decoder::take(const Event& event, std::vector<Keystroke>& out) {
  switch (event.kind) {
    case EventKind::cursor_report:
      replies_.cursor_position = std::pair(event.params.get(0, 1), event.params.get(1, 1));
      ++replies_.cursor_reports;
      return;
    case EventKind::kitty_flags:
      replies_.kitty_flags = event.params.get(0, 0);
      return;
    case EventKind::device_attributes:
      replies_.device_attributes = true;
      ++replies_.device_attributes_answers;
      return;
    case EventKind::mode_report: {
      const TerminalReplies::ModeReport report{event.params.get(0, 0), event.params.get(1, 0)};
      auto& reports = replies_.mode_reports;
      const auto end = reports.begin() + static_cast<std::ptrdiff_t>(replies_.mode_report_count);
      const auto same = std::find_if(reports.begin(), end,
                                     [&](const auto& r) { return r.mode == report.mode; });
      if (same != end) {
        *same = report;
      } else if (replies_.mode_report_count < reports.size()) {
        reports[replies_.mode_report_count++] = report;
      }
      return;
    }
    default:
      break;
  }
  // Some terminals send CR LF for Enter: its LF, right after the CR in the same read, adds nothing.
  if (event.kind == EventKind::character && event.code_point == '\n' && after_cr_) return;

  const std::optional<KeyPress> key = terminal_key(event);
  if (!key || key->action == KeyAction::release) return;
  if (key->action == KeyAction::repeat && !pc_repeats(*key)) return;
  if (const auto keystroke = pc_keystroke(*key, options_.enhanced_keyboard)) {
    out.push_back(*keystroke);
  }
}

}  // namespace host::keyboard
