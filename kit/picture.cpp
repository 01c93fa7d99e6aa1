#include "kit/picture.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "base/threads.h"

namespace tw {
namespace {

// Pictures come from the network and from content files, so every decoder must treat its input as
// hostile: sizes are checked against these before anything proportional to them is allocated.
bool SizeAllowed(long long width, long long height, long long max_side = kMaxPictureSide,
                 long long max_pixels = kMaxPicturePixels) {
  return width > 0 && height > 0 && width <= max_side && height <= max_side &&
         width * height <= max_pixels;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

std::uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// ---------------------------------------------------------------------------------------------
// JPEG

// A progressive file can repeat scans over the whole picture without end; real encoders write a
// dozen or so. Each scan walks every block of the picture, so the scans allowed shrink as the
// picture grows: a budget of block visits, but never fewer than real encoders need.
constexpr int kMaxJpegScans = 500;
constexpr int kMinJpegScans = 32;
constexpr long long kJpegBlockVisits = 10'000'000;
// libjpeg's own working memory, above all the coefficient buffer that a progressive or
// multi-scan file needs for its whole area (128 bytes a block): enough for a 16-megapixel photo
// in the usual 4:2:0 sampling or 8 megapixels in full colour; a file that needs more is refused
// before it costs anything.
constexpr long kMaxJpegWorkingMemory = 64L * 1024 * 1024;

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// The progress hook's own state rides behind libjpeg's structure.
struct JpegProgressState {
  jpeg_progress_mgr manager;
  int max_scans = kMaxJpegScans;
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings about corrupt or missing data are expected from downloaded pictures; stay quiet.
void JpegOutputMessage(j_common_ptr) {}

void JpegProgress(j_common_ptr cinfo) {
  const auto* state = reinterpret_cast<const JpegProgressState*>(cinfo->progress);
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > state->max_scans) {
    cinfo->err->msg_code = 0;
    cinfo->err->error_exit(cinfo);
  }
}

// CMYK from Adobe's encoders is stored inverted; libjpeg does not convert CMYK to RGB itself.
void CmykRowToArgb(std::uint8_t* row, int width, bool inverted) {
  std::uint32_t* out = reinterpret_cast<std::uint32_t*>(row);
  for (int x = 0; x < width; ++x) {
    unsigned c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
    if (!inverted) {
      c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    }
    std::uint32_t pixel = Argb(255, (c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
    std::memcpy(out + x, &pixel, sizeof pixel);
  }
}

// The smallest of libjpeg's scales (M/8) at which the picture still covers the fill size.
unsigned JpegScaleNumerator(long long width, long long height, int fill_width, int fill_height) {
  if (fill_width <= 0 || fill_height <= 0) return 8;
  for (unsigned m = 1; m < 8; ++m) {
    if ((width * m + 7) / 8 >= fill_width && (height * m + 7) / 8 >= fill_height) return m;
  }
  return 8;
}

// Everything libjpeg may jump out of lives in this function, which owns no C++ object: the jump
// skips nothing that needs destroying. The picture is filled through the pointer.
void DecodeJpegInto(std::span<const std::uint8_t> bytes, int fill_width, int fill_height,
                    Picture* picture) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  JpegProgressState progress;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&progress.manager, 0, sizeof progress.manager);
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegErrorExit;
  errors.manager.output_message = JpegOutputMessage;
  progress.manager.progress_monitor = JpegProgress;

  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    picture->frames.clear();
    return;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxJpegWorkingMemory;
  cinfo.progress = &progress.manager;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
      !SizeAllowed(cinfo.image_width, cinfo.image_height, kMaxJpegSide, kMaxJpegPixels)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  long long blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    blocks += static_cast<long long>(cinfo.comp_info[i].width_in_blocks) *
              cinfo.comp_info[i].height_in_blocks;
  }
  progress.max_scans = static_cast<int>(
      std::clamp(kJpegBlockVisits / std::max(1LL, blocks), 0LL + kMinJpegScans, 0LL + kMaxJpegScans));
  cinfo.scale_num = JpegScaleNumerator(cinfo.image_width, cinfo.image_height, fill_width,
                                       fill_height);
  cinfo.scale_denom = 8;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Ask libjpeg for the bytes of a 0xAARRGGBB word in memory order, so rows land in place.
  if (cmyk) {
    cinfo.out_color_space = JCS_CMYK;
  } else {
    cinfo.out_color_space =
        std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  }
  // Refused before jpeg_start_decompress, which already reads every scan of a progressive file.
  jpeg_calc_output_dimensions(&cinfo);
  if (!SizeAllowed(cinfo.output_width, cinfo.output_height)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  jpeg_start_decompress(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  if (cinfo.output_components != 4 || !SizeAllowed(width, height)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  try {
    picture->frames.resize(1);
    picture->frames[0].pixels.resize(static_cast<size_t>(width) * height);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&cinfo);
    picture->frames.clear();
    return;
  }
  std::vector<std::uint32_t>& pixels = picture->frames[0].pixels;
  picture->width = width;
  picture->height = height;
  while (cinfo.output_scanline < cinfo.output_height) {
    auto* row = reinterpret_cast<std::uint8_t*>(pixels.data() +
                                                static_cast<size_t>(cinfo.output_scanline) * width);
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;  // cannot suspend on memory; be safe
    if (cmyk) CmykRowToArgb(row, width, cinfo.saw_Adobe_marker);
  }
  // Not jpeg_finish_decompress: the rows are all here, and junk after them must not cost them.
  jpeg_destroy_decompress(&cinfo);
}

Picture DecodeJpeg(std::span<const std::uint8_t> bytes, int fill_width, int fill_height) {
  Picture picture;
  DecodeJpegInto(bytes, fill_width, fill_height, &picture);
  if (picture.frames.empty()) return {};
  return picture;
}

// ---------------------------------------------------------------------------------------------
// PNG

// libpng row by row, with the transformations its simplified reader would choose for 8-bit BGRA
// (the same pixels), and two things that reader cannot do: chunks that cannot change the
// picture are skipped unread, text above all (compressed text chunks inflate without bound), and
// nothing is read once the last row is in. libpng would otherwise inflate the rest of the image
// data to its end, however far that goes on after the picture's rows: gigabytes from a file of
// megabytes.
struct PngSource {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
  bool rows_started = false;
  bool rows_done = false;  // every row is in the picture; the reading stopped there
  png_uint_32 height = 0;
  bool interlaced = false;
};

[[noreturn]] void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// Damaged files warn about all sorts of things; stay quiet.
void PngWarning(png_structp, png_const_charp) {}

// Whether libpng has read every row and is only finishing the image data now: the row count is
// past the last row, or an interlaced picture is past its last pass.
bool PngRowsFinished(png_structp png, const PngSource& source) {
  return source.interlaced ? png_get_current_pass_number(png) >= 7
                           : png_get_current_row_number(png) >= source.height;
}

void ReadPngBytes(png_structp png, png_bytep out, std::size_t wanted) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->rows_started && PngRowsFinished(png, *source)) {
    source->rows_done = true;
    png_error(png, "the rows are complete");
  }
  if (wanted > source->bytes.size() - source->position) png_error(png, "read past the end");
  std::memcpy(out, source->bytes.data() + source->position, wanted);
  source->position += wanted;
}

// Everything libpng may jump out of lives in this function, which owns no C++ object: the jump
// skips nothing that needs destroying. The source's state and the picture live with the caller,
// so that what changed before a jump is still there after it.
void DecodePngInto(PngSource* source_state, Picture* picture) {
  PngSource& source = *source_state;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (png == nullptr) return;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (!source.rows_done) picture->frames.clear();
    return;
  }
  png_set_read_fn(png, source_state, ReadPngBytes);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_set_benign_errors(png, 1);
  // Image data is handed to zlib a kilobyte at a time: what libpng still inflates of the last
  // piece after the rows (it cannot be stopped inside a piece) stays near a megabyte.
  png_set_compression_buffer_size(png, 1024);
  // Only the chunks that decide the pixels are read: the simplified reader's own list.
  static const png_byte kPixelChunks[] = {'b', 'K', 'G', 'D', 0, 'c', 'H', 'R', 'M', 0,
                                          'g', 'A', 'M', 'A', 0, 'i', 'C', 'C', 'P', 0,
                                          's', 'B', 'I', 'T', 0, 's', 'R', 'G', 'B', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kPixelChunks,
                              sizeof kPixelChunks / 5);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  source.height = png_get_image_height(png, info);
  if (!SizeAllowed(width, source.height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  const int colour_type = png_get_color_type(png, info);
  const bool deep = png_get_bit_depth(png, info) == 16;
  const bool has_alpha =
      (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);
  if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  // 16-bit samples without a gamma of their own are taken as linear, 8-bit ones as sRGB.
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, deep ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
  if (deep) png_set_scale_16(png);
  if (!has_alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  source.interlaced = passes > 1;
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  try {
    picture->frames.resize(1);
    picture->frames[0].pixels.resize(static_cast<std::size_t>(width) * source.height);
  } catch (const std::bad_alloc&) {
    png_destroy_read_struct(&png, &info, nullptr);
    picture->frames.clear();
    return;
  }
  picture->width = static_cast<int>(width);
  picture->height = static_cast<int>(source.height);
  source.rows_started = true;
  std::uint32_t* pixels = picture->frames[0].pixels.data();
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < source.height; ++y) {
      png_read_row(png, reinterpret_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * width),
                   nullptr);
    }
  }
  // Finishing the last row reads on and the reader stops it there; either way every row is in.
  png_destroy_read_struct(&png, &info, nullptr);
}

Picture DecodePng(std::span<const std::uint8_t> bytes) {
  Picture picture;
  PngSource source{bytes};
  DecodePngInto(&source, &picture);
  if (picture.frames.empty()) return {};
  if constexpr (std::endian::native != std::endian::little) {
    for (std::uint32_t& pixel : picture.frames[0].pixels) {
      std::uint8_t b[4];
      std::memcpy(b, &pixel, 4);
      pixel = Argb(b[3], b[2], b[1], b[0]);
    }
  }
  return picture;
}

// ---------------------------------------------------------------------------------------------
// GIF

// Every frame is composed as a whole screen and handed on, kept whole or scaled to a box, so a
// long animation on a large screen adds up quickly: frames past this much are dropped, as are
// frames past a count no real animation reaches. A GIF of the largest screen is a still picture.
constexpr size_t kMaxGifFrameBytes = 32u * 1024 * 1024;
constexpr size_t kMaxGifFrames = 10000;
// LZW packs a huge area into few bytes; this bounds the time spent decoding rasters in total.
constexpr long long kMaxGifDecodedPixels = 2 * kMaxPicturePixels;

struct GifSource {
  std::span<const std::uint8_t> bytes;
  size_t position = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int wanted) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (wanted <= 0) return 0;
  size_t count = std::min(static_cast<size_t>(wanted), source->bytes.size() - source->position);
  std::memcpy(out, source->bytes.data() + source->position, count);
  source->position += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

struct Area {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open, already clipped to the screen
};

// Rows of an interlaced frame arrive in four passes; this gives the row of each arriving line.
std::vector<int> GifRowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(height);
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

// One composed frame: the whole screen as it stands after the frame, and how long it stands.
struct GifFrame {
  int width, height;
  const std::vector<std::uint32_t>& pixels;
  int delay_ms;
};

// Where the frames go as they are composed; false when no further frame is wanted.
using GifFrameSink = std::function<bool(const GifFrame&)>;

// Composes every frame of the GIF in turn and hands it to the sink. Returns how many frames it
// handed on.
std::size_t DecodeGifFrames(std::span<const std::uint8_t> bytes, const GifFrameSink& sink) {
  GifSource source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGifBytes, &error));
  if (!gif) return 0;

  int screen_w = gif->SWidth;
  int screen_h = gif->SHeight;
  // A zero screen is taken from the first frame, as viewers do; anything else too big is refused.
  if ((screen_w != 0 && screen_h != 0) && !SizeAllowed(screen_w, screen_h)) return 0;
  std::size_t frames = 0;

  std::vector<std::uint32_t> canvas;
  std::vector<std::uint32_t> saved;  // what a "restore to previous" frame covered
  int pending_disposal = DISPOSAL_UNSPECIFIED;
  Area pending_area;
  size_t frame_bytes = 0;
  long long decoded_pixels = 0;
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  std::vector<GifPixelType> line;

  for (bool done = false; !done;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;
    switch (type) {
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
          done = true;
          break;
        }
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
            DGifExtensionToGCB(block[0], block + 1, &control) == GIF_ERROR) {
          control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        }
        while (block != nullptr) {
          if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
            done = true;
            break;
          }
        }
        break;
      }
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
          done = true;
          break;
        }
        const GifImageDesc& desc = gif->Image;
        if (!SizeAllowed(desc.Width, desc.Height) || desc.Left < 0 || desc.Top < 0) {
          done = true;
          break;
        }
        if (canvas.empty()) {
          if (screen_w == 0 || screen_h == 0) {
            screen_w = desc.Left + desc.Width;
            screen_h = desc.Top + desc.Height;
            if (!SizeAllowed(screen_w, screen_h)) return 0;
          }
          canvas.assign(static_cast<size_t>(screen_w) * screen_h, 0);
        }
        const size_t this_frame_bytes = canvas.size() * sizeof(std::uint32_t) + 64;
        decoded_pixels += static_cast<long long>(desc.Width) * desc.Height;
        // The first frame always fits: its size was checked against the picture limits.
        if (frames > 0 && (frame_bytes + this_frame_bytes > kMaxGifFrameBytes ||
                           frames >= kMaxGifFrames || decoded_pixels > kMaxGifDecodedPixels)) {
          done = true;
          break;
        }

        // The previous frame leaves the screen the way it asked to.
        if (pending_disposal == DISPOSE_BACKGROUND || pending_disposal == DISPOSE_PREVIOUS) {
          size_t k = 0;
          for (int y = pending_area.y0; y < pending_area.y1; ++y) {
            std::uint32_t* row = canvas.data() + static_cast<size_t>(y) * screen_w;
            for (int x = pending_area.x0; x < pending_area.x1; ++x, ++k) {
              // Browsers clear to transparent rather than to the background colour.
              row[x] = pending_disposal == DISPOSE_PREVIOUS ? saved[k] : 0;
            }
          }
        }

        Area area{std::min(desc.Left, screen_w), std::min(desc.Top, screen_h),
                  std::min(desc.Left + desc.Width, screen_w),
                  std::min(desc.Top + desc.Height, screen_h)};
        if (control.DisposalMode == DISPOSE_PREVIOUS) {
          saved.clear();
          for (int y = area.y0; y < area.y1; ++y) {
            const std::uint32_t* row = canvas.data() + static_cast<size_t>(y) * screen_w;
            saved.insert(saved.end(), row + area.x0, row + area.x1);
          }
        }

        std::uint32_t palette[256];
        std::fill(std::begin(palette), std::end(palette), Argb(255, 0, 0, 0));
        if (const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap) {
          for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
            const GifColorType& c = map->Colors[i];
            palette[i] = Argb(255, c.Red, c.Green, c.Blue);
          }
        }
        const int transparent = control.TransparentColor;

        line.resize(desc.Width);
        int rows_read = 0;
        for (int row : GifRowOrder(desc.Height, desc.Interlace)) {
          if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
            done = true;  // truncated or corrupt: keep what arrived of this frame
            break;
          }
          ++rows_read;
          const int y = desc.Top + row;
          if (y >= screen_h) continue;
          std::uint32_t* out = canvas.data() + static_cast<size_t>(y) * screen_w;
          for (int x = area.x0; x < area.x1; ++x) {
            const int index = line[x - desc.Left];
            if (index != transparent) out[x] = palette[index];
          }
        }
        if (rows_read > 0) {
          const int cs = control.DelayTime;
          ++frames;
          frame_bytes += this_frame_bytes;
          if (!sink({screen_w, screen_h, canvas, cs <= 1 ? kMinGifFrameDelayMs : cs * 10})) {
            done = true;
          }
        }
        pending_disposal = control.DisposalMode;
        pending_area = area;
        control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        break;
      }
      case TERMINATE_RECORD_TYPE:
      default:
        done = true;
        break;
    }
  }
  return frames;
}

// A GIF of a single frame is a still picture, whatever delay it asks for.
Picture FinishGif(Picture picture, std::size_t frames_decoded) {
  if (picture.frames.empty()) return {};
  if (frames_decoded == 1) picture.frames[0].delay_ms = 0;
  return picture;
}

Picture DecodeGif(std::span<const std::uint8_t> bytes) {
  Picture picture;
  const std::size_t frames = DecodeGifFrames(bytes, [&picture](const GifFrame& frame) {
    picture.width = frame.width;
    picture.height = frame.height;
    picture.frames.push_back({frame.delay_ms, frame.pixels});
    return true;
  });
  return FinishGif(std::move(picture), frames);
}

}  // namespace

Picture DecodePicture(std::span<const std::uint8_t> bytes, int fill_width, int fill_height) {
  if (StartsWith(bytes, {0xFF, 0xD8})) return DecodeJpeg(bytes, fill_width, fill_height);
  if (StartsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return DecodePng(bytes);
  if (StartsWith(bytes, {'G', 'I', 'F', '8'})) return DecodeGif(bytes);
  return {};
}

// ---------------------------------------------------------------------------------------------
// Drawing and animation

namespace {

// For one axis: which source pixels each visible destination pixel is made of, and how much.
struct AxisTaps {
  std::vector<int> first;  // per destination pixel, its first entry in index / weight
  std::vector<int> index;
  std::vector<float> weight;
};

AxisTaps BuildAxisTaps(int source_size, long long box_pos, long long box_size, int visible_begin,
                       int visible_end) {
  AxisTaps taps;
  const double scale = static_cast<double>(source_size) / static_cast<double>(box_size);
  for (int d = visible_begin; d < visible_end; ++d) {
    taps.first.push_back(static_cast<int>(taps.index.size()));
    const double local = static_cast<double>(d - box_pos);
    if (scale > 1.0) {
      // Shrinking: average the source span this pixel covers, partial pixels by their share.
      const double a = local * scale;
      const double b = a + scale;
      const int i_end = std::min(source_size, static_cast<int>(std::ceil(b)));
      for (int i = std::max(0, static_cast<int>(std::floor(a))); i < i_end; ++i) {
        const double overlap = std::min<double>(i + 1, b) - std::max<double>(i, a);
        if (overlap <= 0) continue;
        taps.index.push_back(i);
        taps.weight.push_back(static_cast<float>(overlap / scale));
      }
    } else {
      // Enlarging: interpolate between the two nearest source pixel centres.
      const double centre = (local + 0.5) * scale - 0.5;
      const int i0 = static_cast<int>(std::floor(centre));
      const double f = centre - i0;
      const int a = std::clamp(i0, 0, source_size - 1);
      const int b = std::clamp(i0 + 1, 0, source_size - 1);
      taps.index.push_back(a);
      taps.weight.push_back(static_cast<float>(1.0 - f));
      if (f > 0) {
        taps.index.push_back(b);
        taps.weight.push_back(static_cast<float>(f));
      }
    }
  }
  taps.first.push_back(static_cast<int>(taps.index.size()));
  return taps;
}

// The colour of destination pixel (dx, dy) of the stretched frame, its alpha scaled by
// opacity_scale; 0 when no source pixel with any alpha covers it. Colours are averaged weighted
// by their alpha, so transparent pixels lend no colour.
std::uint32_t StretchedPixel(const std::uint32_t* source, int source_width, const AxisTaps& xs,
                             int dx, const AxisTaps& ys, int dy, float opacity_scale) {
  float sum_a = 0, sum_r = 0, sum_g = 0, sum_b = 0;
  for (int ty = ys.first[dy]; ty < ys.first[dy + 1]; ++ty) {
    const std::uint32_t* row = source + static_cast<size_t>(ys.index[ty]) * source_width;
    for (int tx = xs.first[dx]; tx < xs.first[dx + 1]; ++tx) {
      const std::uint32_t p = row[xs.index[tx]];
      const float wa = ys.weight[ty] * xs.weight[tx] * static_cast<float>(p >> 24);
      sum_a += wa;
      sum_r += wa * static_cast<float>((p >> 16) & 0xFF);
      sum_g += wa * static_cast<float>((p >> 8) & 0xFF);
      sum_b += wa * static_cast<float>(p & 0xFF);
    }
  }
  if (sum_a <= 0.0f) return 0;
  // Rounds half away from zero as lround does, inline: every value here is at least 0, and
  // adding 0.5 in double is exact for any float, so truncating gives the same integer.
  auto channel = [](float v) {
    const double rounded = static_cast<double>(v) + 0.5;
    return rounded >= 255.0 ? 255u : rounded < 1.0 ? 0u : static_cast<unsigned>(rounded);
  };
  return Argb(channel(sum_a * opacity_scale), channel(sum_r / sum_a), channel(sum_g / sum_a),
              channel(sum_b / sum_a));
}

bool FrameIsWhole(const Picture& picture, std::size_t frame) {
  return frame < picture.frames.size() && picture.width > 0 && picture.height > 0 &&
         picture.frames[frame].pixels.size() == static_cast<size_t>(picture.width) * picture.height;
}

}  // namespace

// From this many pixels a scaling is worth a few threads (a quarter of a 640 x 480 window).
constexpr long long kParallelScalePixels = 76800;
constexpr unsigned kMaxScaleThreads = 4;

namespace {

// One frame of source_width x source_height stretched to width x height.
struct FrameScaler {
  FrameScaler(int source_width, int source_height, int width, int height)
      : source_width(source_width),
        width(width),
        height(height),
        xs(BuildAxisTaps(source_width, 0, width, 0, width)),
        ys(BuildAxisTaps(source_height, 0, height, 0, height)) {}

  std::vector<std::uint32_t> Scale(const std::uint32_t* source) const {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    auto rows = [&](int from, int to) {
      std::uint32_t* out = pixels.data() + static_cast<size_t>(from) * width;
      for (int dy = from; dy < to; ++dy) {
        for (int dx = 0; dx < width; ++dx) {
          *out++ = StretchedPixel(source, source_width, xs, dx, ys, dy, 1.0f);
        }
      }
    };
    // A window's background is scaled while the player waits for the window: its rows are
    // shared out among a few cores. Each row is computed alone, so the pixels are the same.
    const int bands = static_cast<long long>(width) * height >= kParallelScalePixels
                          ? static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u,
                                                        kMaxScaleThreads))
                          : 1;
    // A band whose thread cannot start (a process limit) is scaled here instead.
    std::vector<std::thread> helpers;
    for (int band = 1; band < bands; ++band) {
      const int from = height * band / bands, to = height * (band + 1) / bands;
      helpers.push_back(StartOrRun([&rows, from, to] { rows(from, to); }));
    }
    rows(0, height / bands);
    for (std::thread& helper : helpers) {
      if (helper.joinable()) helper.join();
    }
    return pixels;
  }

  int source_width, width, height;
  AxisTaps xs, ys;
};

bool ScaledSizeAllowed(int width, int height) {
  return width > 0 && height > 0 && static_cast<long long>(width) * height <= kMaxPicturePixels;
}

// How many frames scaled to width x height are kept; later ones are dropped, as the decoder
// drops those past its own bounds. A single frame is always kept.
std::size_t ScaledFramesKept(int width, int height) {
  const std::size_t frame_bytes = static_cast<std::size_t>(width) * height * sizeof(std::uint32_t);
  return std::max<std::size_t>(1, kMaxScaledPictureBytes / frame_bytes);
}

// A GIF shown in a box: each frame is scaled as soon as it is composed, so no more than one frame
// at the GIF's own size is ever held, and the decoding ends with the last frame the box keeps.
Picture DecodeGifForBox(std::span<const std::uint8_t> bytes, int width, int height) {
  Picture scaled;
  scaled.width = width;
  scaled.height = height;
  const std::size_t kept = ScaledFramesKept(width, height);
  std::optional<FrameScaler> scaler;
  const std::size_t frames = DecodeGifFrames(bytes, [&](const GifFrame& frame) {
    if (frame.width == width && frame.height == height) {
      scaled.frames.push_back({frame.delay_ms, frame.pixels});
    } else {
      if (!scaler) scaler.emplace(frame.width, frame.height, width, height);
      scaled.frames.push_back({frame.delay_ms, scaler->Scale(frame.pixels.data())});
    }
    return scaled.frames.size() < kept;
  });
  return FinishGif(std::move(scaled), frames);
}

}  // namespace

Picture ScalePicture(const Picture& picture, int width, int height) {
  if (picture.Empty() || !ScaledSizeAllowed(width, height)) return {};
  // At its own size every pixel is its own single tap: the picture is its own scaling.
  if (width == picture.width && height == picture.height) return picture;
  Picture scaled;
  scaled.width = width;
  scaled.height = height;
  const FrameScaler scaler(picture.width, picture.height, width, height);
  const std::size_t frames = std::min(picture.frames.size(), ScaledFramesKept(width, height));
  for (std::size_t f = 0; f < frames; ++f) {
    if (!FrameIsWhole(picture, f)) return {};
    scaled.frames.push_back(
        {picture.frames[f].delay_ms, scaler.Scale(picture.frames[f].pixels.data())});
  }
  return scaled;
}

Picture DecodePictureForBox(std::span<const std::uint8_t> bytes, int width, int height) {
  if (width <= 0 || height <= 0) return DecodePicture(bytes);
  if (!ScaledSizeAllowed(width, height)) return {};
  if (StartsWith(bytes, {'G', 'I', 'F', '8'})) return DecodeGifForBox(bytes, width, height);
  Picture decoded = DecodePicture(bytes, width, height);
  if (decoded.width == width && decoded.height == height) return decoded;
  return ScalePicture(decoded, width, height);
}

void DrawPictureStretched(Canvas& canvas, const Picture& picture, std::size_t frame, Rect box,
                          int opacity) {
  if (!FrameIsWhole(picture, frame) || box.w <= 0 || box.h <= 0) return;
  const std::vector<std::uint32_t>& source = picture.frames[frame].pixels;
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0) return;

  // The part of the box that can change: inside the canvas and its clip.
  const Rect area = canvas.VisiblePart(box);
  if (area.Empty()) return;
  const int left = area.x, top = area.y, right = area.x + area.w, bottom = area.y + area.h;

  // A picture already at the box's size is blended as it is: the same pixels the stretch would
  // give, without its cost.
  if (box.w == picture.width && box.h == picture.height && opacity == 255) {
    for (long long y = top; y < bottom; ++y) {
      const std::uint32_t* row = source.data() + static_cast<size_t>(y - box.y) * picture.width;
      for (long long x = left; x < right; ++x) {
        canvas.Blend(static_cast<int>(x), static_cast<int>(y), row[x - box.x]);
      }
    }
    return;
  }

  const AxisTaps xs =
      BuildAxisTaps(picture.width, box.x, box.w, static_cast<int>(left), static_cast<int>(right));
  const AxisTaps ys =
      BuildAxisTaps(picture.height, box.y, box.h, static_cast<int>(top), static_cast<int>(bottom));
  const float opacity_scale = static_cast<float>(opacity) / 255.0f;
  for (int dy = 0; dy < bottom - top; ++dy) {
    for (int dx = 0; dx < right - left; ++dx) {
      const std::uint32_t colour =
          StretchedPixel(source.data(), picture.width, xs, dx, ys, dy, opacity_scale);
      if (colour != 0) {
        canvas.Blend(static_cast<int>(left) + dx, static_cast<int>(top) + dy, colour);
      }
    }
  }
}

namespace {

std::uint64_t LoopLength(const Picture& picture) {
  std::uint64_t total = 0;
  for (const PictureFrame& frame : picture.frames) total += std::max(frame.delay_ms, 0);
  return total;
}

}  // namespace

std::size_t FrameAt(const Picture& picture, std::uint64_t elapsed_ms) {
  const std::uint64_t loop = LoopLength(picture);
  if (picture.frames.size() <= 1 || loop == 0) return 0;
  std::uint64_t t = elapsed_ms % loop;
  for (size_t i = 0; i < picture.frames.size(); ++i) {
    const std::uint64_t delay = std::max(picture.frames[i].delay_ms, 0);
    if (t < delay) return i;
    t -= delay;
  }
  return 0;
}

std::uint64_t NextFrameChange(const Picture& picture, std::uint64_t elapsed_ms) {
  const std::uint64_t loop = LoopLength(picture);
  if (picture.frames.size() <= 1 || loop == 0) return std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t loop_start = elapsed_ms - elapsed_ms % loop;
  std::uint64_t end = loop_start;
  for (const PictureFrame& frame : picture.frames) {
    end += std::max(frame.delay_ms, 0);
    if (end > elapsed_ms) return end;
  }
  return loop_start + loop;
}

}  // namespace tw
