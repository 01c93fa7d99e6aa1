// Drawing a whole window: its skinned frame and every control, onto the window's canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/canvas.h"
#include "kit/controls.h"

namespace tw {

// Redraws the whole form into canvas (resized to the form's size): the background picture
// stretched over the window (with the translucent gradient in BackgroundMode 0, a plain skin
// colour without a picture), the controls bottom first in the form's ZOrder, then the title bar
// with its title, minimise and close buttons. now_ms picks animation frames and the caret's
// blink. input_enabled false (a modal window is open over this one) dims the window slightly.
// Forgets the form's marked changes.
void DrawForm(Form& form, Canvas& canvas, std::uint64_t now_ms, bool input_enabled);

// Draws again only what the form marked as changed since the last drawing into this canvas
// (everything when the canvas has another size than the form) and forgets the marks. Returns
// the rectangles drawn, for the backend to show. The pixels are those DrawForm would give.
std::vector<Rect> DrawFormChanges(Form& form, Canvas& canvas, std::uint64_t now_ms,
                                  bool input_enabled);

// Draws one area of the form into a canvas of the form's size: everything that overlaps the
// area, bottom first, cut at the area's edges. Nothing outside it changes.
void DrawFormArea(const Form& form, Canvas& canvas, Rect area, std::uint64_t now_ms,
                  bool input_enabled);

}  // namespace tw
