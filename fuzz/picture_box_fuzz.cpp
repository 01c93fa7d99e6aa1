// A picture set into a box and drawn, as a window shows a downloaded avatar or monster: the
// bytes go through format sniffing, the decoder (JPEG at the scale that fills the box), the
// scaling to the box and the drawing of a few animation frames. The first bytes of the input
// choose the box (size, FitMode, animation), the rest is the picture file.
#include <cstddef>
#include <cstdint>

#include "kit/controls.h"
#include "kit/draw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  tw::UnitTemplate box;
  box.kind = tw::ControlKind::PictureEx;
  box.name = "图片框";
  box.at.x = 4;
  box.at.y = 28;
  box.size.width = 1 + data[0] % 160;
  box.size.height = 1 + data[1] % 160;
  box.fit_mode = data[2] & 1 ? 1 : 0;
  box.animate = (data[2] & 2) != 0;
  const std::uint64_t step_ms = 10u * data[3];

  tw::WindowTemplate window;
  window.name = "FuzzWindow";
  window.width = 176;
  window.height = 200;
  window.units.push_back(box);
  tw::Form form(window);
  form.Write(box.name, tw::Property::Picture, tw::Bytes(data + 4, data + size), 0);
  tw::Canvas canvas;
  for (std::uint64_t now = 0; now <= 3 * step_ms; now += step_ms + 1) {
    tw::DrawForm(form, canvas, now, true);
  }
  return 0;
}
