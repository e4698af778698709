#include "common/paint_rule.h"

#include <algorithm>

#include "common/renderer.h"

namespace common {

void PaintRule::WindowIs(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  too_small_ = !WindowShowsScreen(rows, columns);
}

void PaintRule::WindowChanged(int rows, int columns) {
  WindowIs(rows, columns);
  shown_valid_ = false;
  request_shown_ = false;
}

int PaintRule::frame_rows() const { return std::min(rows_, kRows); }

bool PaintRule::Unchanged(const Screen& model) const {
  return shown_valid_ && model.version() == shown_version_ &&
         model.cursor_visible() == shown_.cursor_visible() &&
         model.cursor_shape() == shown_.cursor_shape();
}

PaintStep PaintRule::Decide(const Screen& model, bool exact, std::int64_t now_ns) {
  if (held_) return PaintStep::kNothing;
  if (too_small_) return request_shown_ ? PaintStep::kNothing : PaintStep::kRequest;
  // The request left the window (RequestShown made the contents unknown).
  request_shown_ = false;
  if (Unchanged(model)) return PaintStep::kNothing;
  if (!exact && now_ns - last_paint_ns_ < kPaintGapNs) return PaintStep::kNothing;
  return PaintStep::kFrame;
}

void PaintRule::RequestShown() {
  request_shown_ = true;
  shown_valid_ = false;
}

void PaintRule::FramePainted(const Screen& model, std::int64_t now_ns) {
  shown_ = model;
  shown_valid_ = true;
  shown_version_ = model.version();
  last_paint_ns_ = now_ns;
}

}  // namespace common
