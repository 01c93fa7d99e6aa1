// The kit's built-in skin: every colour and size the drawing code uses, in one table, so the
// look can be tuned in one place. Colours are 0xAARRGGBB; an alpha below 0xFF is translucent.
#pragma once

#include <cstdint>

namespace tw {

// One face of a skinned button or title button: a vertical gradient inside a one-pixel border,
// with a lighter line along the top edge to make it look raised.
struct FaceLook {
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;
  std::uint32_t border = 0;
  std::uint32_t highlight = 0;
};

// A button skin: its face in each state and the halo its captions get on that face. The kit
// keeps a light skin for dark captions and a dark one for captions too light to read on it.
struct ButtonLook {
  FaceLook normal;
  FaceLook hover;
  FaceLook pressed;
  std::uint32_t glow = 0;  // the caption's halo: colour and strongest alpha
};

// The fields are listed by area; what each one means is written beside its value in kSkin.
struct Skin {
  // Window and frame.
  std::uint32_t window_back_top;
  std::uint32_t window_back_bottom;
  std::uint32_t window_back_line;
  std::uint32_t gradient_top;
  std::uint32_t gradient_bottom;
  std::uint32_t modal_dim;
  std::uint32_t title_top;
  std::uint32_t title_bottom;
  std::uint32_t title_line;
  std::uint32_t title_text;
  std::uint32_t title_top_inactive;
  std::uint32_t title_bottom_inactive;
  std::uint32_t title_text_inactive;
  int title_text_left;
  std::uint32_t title_glyph;
  std::uint32_t title_button_face;
  std::uint32_t close_button_face;
  int title_glyph_size;

  // Buttons.
  ButtonLook button;
  ButtonLook button_dark;
  double caption_contrast;
  FaceLook button_disabled;
  std::uint32_t button_disabled_text;
  int button_corner;

  // Labels.
  std::uint32_t label_disabled_text;

  // Group box (MinutesboxEx).
  std::uint32_t group_frame_dark;
  std::uint32_t group_frame_light;
  std::uint32_t group_fill;
  int group_caption_left;
  int group_caption_gap;

  // Radio buttons.
  int radio_diameter;
  std::uint32_t radio_ring;
  std::uint32_t radio_face;
  std::uint32_t radio_face_hover;
  std::uint32_t radio_dot;
  std::uint32_t radio_disabled;
  std::uint32_t radio_disabled_text;
  int radio_caption_gap;

  // Progress bars.
  std::uint32_t bar_border;
  std::uint32_t bar_track_top;
  std::uint32_t bar_track_bottom;
  std::uint32_t bar_fill_top;
  std::uint32_t bar_fill_bottom;
  std::uint32_t bar_fill_shine;
  std::uint32_t bar_disabled_fill;

  // Edit boxes.
  std::uint32_t edit_frame;
  std::uint32_t edit_frame_focus;
  std::uint32_t edit_back;
  std::uint32_t edit_back_disabled;
  std::uint32_t edit_text;
  std::uint32_t edit_text_disabled;
  std::uint32_t edit_caret;
  int edit_padding;
  int caret_blink_ms;

  // Text.
  int default_font_size;
  int glow_radius;
  int large_text_size;
  int glow_radius_large;
  std::uint32_t glow_colour;
  std::uint32_t glow_colour_large;
  std::uint32_t glow_colour_light_text;

  // Message boxes.
  int message_text_min_width;
  int message_text_max_width;
  int message_text_slack;
  int message_margin;
  int message_text_top;
  int message_line_height;
  int message_text_padding;
  int message_button_gap;
  int message_button_width;
  int message_button_height;
  int message_button_bottom;
};

// The skin's values, one per row.
inline constexpr Skin kSkin = {
    .window_back_top = 0xFFF7F9FC,        // a window without a background picture: a soft face
    .window_back_bottom = 0xFFDCE4EE,     // ...shading down to this at the bottom edge
    .window_back_line = 0x80FFFFFF,       // the lit line just under its title bar
    .gradient_top = 0x1EFFFFFF,           // BackgroundMode 0: a light sheen at the top edge...
    .gradient_bottom = 0x00FFFFFF,        // ...gone by the bottom edge, so the colours stay
    .modal_dim = 0x22000000,              // laid over a window while a modal window blocks it
    .title_top = 0xF04A6F9E,              // title bar gradient, top row
    .title_bottom = 0xF01F3A5F,           // title bar gradient, bottom row
    .title_line = 0xFF0F1E33,             // the line under the title bar
    .title_text = 0xFFFFFFFF,             // the title's colour
    .title_top_inactive = 0xF08D98A5,     // title bar of a window that is not the active one
    .title_bottom_inactive = 0xF0677281,  // ...its bottom row
    .title_text_inactive = 0xFFE8ECF0,    // ...and its title
    .title_text_left = 8,                 // the title's inset from the left edge
    .title_glyph = 0xFFF2F6FA,            // the close and minimise marks
    .title_button_face = 0x30FFFFFF,      // behind the minimise mark
    .close_button_face = 0xE0C8433B,      // behind the close mark
    .title_glyph_size = 8,                // the close cross and minimise bar, in pixels

    // Button faces: {gradient top, gradient bottom, border, top highlight}. The light skin is
    // pale enough that every dark caption colour stands out from it and from its white halo.
    .button = {.normal = {0xFFFFFDF6, 0xFFF8EFD6, 0xFFA47A26, 0xFFFFFFFF},   // resting
               .hover = {0xFFFFFFFA, 0xFFFBF3DE, 0xFFC8901E, 0xFFFFFFFF},    // under the pointer
               .pressed = {0xFFF9F0D8, 0xFFFFFBEE, 0xFF7A5514, 0xFFF0E2BC},  // held down
               .glow = 0xE6FFFFFF},                                          // the white halo
    // The dark skin carries captions too light for the pale one (pink); its white halo is
    // faint, as a bright one would wash the caption out against the dark face.
    .button_dark = {.normal = {0xFF4E1C40, 0xFF2E0A24, 0xFF1A0414, 0xFF7A3E68},
                    .hover = {0xFF5E2650, 0xFF38102E, 0xFF2A0820, 0xFF8A4C78},
                    .pressed = {0xFF2A0820, 0xFF46183A, 0xFF12020C, 0xFF3A1230},
                    .glow = 0x28FFFFFF},
    .caption_contrast = 3.0,  // least contrast ratio a caption keeps against its face and halo
    .button_disabled = {0xFFEDEDED, 0xFFCDCDCD, 0xFF9C9C9C, 0xFFF7F7F7},  // Disabled on
    .button_disabled_text = 0xFF666666,  // caption colour of a disabled button
    .button_corner = 4,                  // corner rounding radius

    .label_disabled_text = 0xFF8A8A8A,  // caption colour of a disabled label

    .group_frame_dark = 0xC05A4626,   // outer frame line
    .group_frame_light = 0x90FFFFFF,  // inner frame line, one pixel inside the dark one
    .group_fill = 0x2EFFFFFF,         // translucent wash inside the frame
    .group_caption_left = 10,         // caption's inset from the frame's left edge
    .group_caption_gap = 3,           // free space on either side of the caption in the top line

    .radio_diameter = 13,               // the round mark
    .radio_ring = 0xFF5A6A7C,           // the mark's outline
    .radio_face = 0xFFFFFFFF,           // inside the mark
    .radio_face_hover = 0xFFFFF3D2,     // inside the mark under the pointer
    .radio_dot = 0xFF1F5FA8,            // the checked dot
    .radio_disabled = 0xFFA0A0A0,       // outline and dot when disabled
    .radio_disabled_text = 0xFF8A8A8A,  // caption when disabled
    .radio_caption_gap = 5,             // between the mark and the caption

    .bar_border = 0xFF4E5A66,         // frame around the track
    .bar_track_top = 0xFFCFD6DC,      // empty part, gradient top
    .bar_track_bottom = 0xFFF2F4F6,   // empty part, gradient bottom
    .bar_fill_top = 0xFF9BDCFF,       // filled part, gradient top
    .bar_fill_bottom = 0xFF2A7FCF,    // filled part, gradient bottom
    .bar_fill_shine = 0x70FFFFFF,     // the lighter line along the fill's top edge
    .bar_disabled_fill = 0xFFB4B4B4,  // filled part of a disabled bar

    .edit_frame = 0xFF7B8896,          // frame of an edit box
    .edit_frame_focus = 0xFF2F74C0,    // frame while it has the keyboard focus
    .edit_back = 0xFFFFFFFF,           // background
    .edit_back_disabled = 0xFFEEEEEE,  // background when disabled
    .edit_text = 0xFF000000,           // content text
    .edit_text_disabled = 0xFF7A7A7A,  // content text when disabled
    .edit_caret = 0xFF000000,          // the caret
    .edit_padding = 4,                 // text inset from the frame
    .caret_blink_ms = 500,             // the caret is shown for this long, then hidden as long

    .default_font_size = 12,    // the kit's default font: radio buttons, groups, edits, title
    .glow_radius = 2,           // reach of the glow around each glyph, in pixels
    .large_text_size = 18,      // from this size on, text is a pixel heavier with a wider glow
    .glow_radius_large = 3,     // so thin strokes of large captions read over a picture
    .glow_colour = 0xE6FFFFFF,  // the glow's colour and its strongest alpha
    .glow_colour_large = 0xFFFFFFFF,       // large text's glow: solid at its core
    .glow_colour_light_text = 0xA0000000,  // white glow would swallow white text: dark instead

    .message_text_min_width = 200,  // the text's box: never narrower...
    .message_text_max_width = 420,  // ...nor wider; a longer text wraps
    .message_text_slack = 8,        // room beyond the text's own width
    .message_margin = 24,           // between the text's box and the window's sides
    .message_text_top = 16,         // between the title bar and the text's box
    .message_line_height = 18,      // per wrapped line of the text
    .message_text_padding = 16,     // the text's box beyond its lines, shared above and below
    .message_button_gap = 20,       // between the text's box and the OK button
    .message_button_width = 88,     // the OK button's width...
    .message_button_height = 30,    // ...and height
    .message_button_bottom = 14,    // below the OK button
};

// The WCAG contrast ratio of two colours (0xRRGGBB; alpha is ignored), from 1 to 21.
double ContrastRatio(std::uint32_t a, std::uint32_t b);

// The button skin a caption of this colour (0xRRGGBB) is drawn on: the light one unless the
// caption would fall below kSkin.caption_contrast against any row of its face.
const ButtonLook& ButtonLookFor(std::uint32_t caption);

// The rows of a face from top to bottom, as RoundedFace paints them (the highlight aside).
std::uint32_t FaceRow(const FaceLook& face, int row, int rows);

// The glow's radius for text of this pixel size.
int GlowRadiusFor(int font_size);

}  // namespace tw
