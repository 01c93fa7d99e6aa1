// Drawing a whole window: its skinned frame and every control, onto the window's canvas.
#pragma once

#include <cstdint>

#include "kit/canvas.h"
#include "kit/controls.h"

namespace tw {

// Redraws the whole form into canvas (resized to the form's size): the background picture
// stretched over the window (with the translucent gradient in BackgroundMode 0, a plain skin
// colour without a picture), the controls bottom first in the form's ZOrder, then the title bar
// with its title, minimise and close buttons. now_ms picks animation frames and the caret's
// blink. input_enabled false (a modal window is open over this one) dims the window slightly.
// Clears form.dirty.
void DrawForm(Form& form, Canvas& canvas, std::uint64_t now_ms, bool input_enabled);

}  // namespace tw
