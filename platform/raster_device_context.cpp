#include "platform/raster_device_context.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dib.h"
#include "platform/text_encoding.h"

namespace vistrel {

using Span = RasterDeviceContext::Span;

// The pixels of a kept outline order by row, each with its place in the
// order, and for every block of places the count of the pixels before the
// block's start lying above each row: how many of the order before a place
// lie in a band of rows is a difference of two counts and a short walk.
struct OutlineOrderIndex {
  static constexpr int kBlock = 128;
  int rows = 0;                   // the order's rows are 0 .. rows - 1
  std::vector<int32_t> rowStart;  // rows + 1 entries into the two below
  std::vector<int32_t> xs, places;
  std::vector<uint16_t> above;    // (places / kBlock + 1) x (rows + 1)
  // For each kRowBlock rows, the least and most x of the pixels left of
  // split and of those from it on: a clip between the two sides of a ring
  // holds none of the rows' pixels, which is seen without reading them.
  static constexpr int kRowBlock = 16;
  struct RowBlock {
    int32_t leftLo = INT32_MAX, leftHi = INT32_MIN, rightLo = INT32_MAX, rightHi = INT32_MIN;
    bool Misses(int left, int right) const {
      return (leftHi < left || leftLo >= right) && (rightHi < left || rightLo >= right);
    }
  };
  int split = 0;
  std::vector<RowBlock> rowBlocks;
};

namespace {

constexpr uint32_t kOpaqueBits = 0xFF000000u;
constexpr int kDeviceLimit = 32767;
// Ellipses up to this width and height are kept by size.
constexpr int kLargestKeptEllipse = 1024;
// and drawn with pens up to this width.
constexpr int kWidestKeptPen = 64;

uint32_t ToPixel(ColourRef c) {
  return kOpaqueBits | (uint32_t(RedOf(c)) << 16) | (uint32_t(GreenOf(c)) << 8) | BlueOf(c);
}
ColourRef FromPixel(uint32_t p) { return Rgb(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)); }

// A monochrome surface holds black or white only: a colour becomes the nearer.
uint32_t MonoPixel(uint32_t p) {
  int lum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
  return lum >= 3 * 128 ? 0xFFFFFFFFu : kOpaqueBits;
}

// The pixels of a run and-ed with p, four at a time: and-ing twice gives
// what and-ing once does, so the last four may overlap the ones before them
// and no pixel is left for one at a time (the interiors of a figure are
// drawn so, in runs of every length).
[[gnu::always_inline]] inline void MaskRun(uint32_t* run, int n, uint32_t p) {
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128i mask = _mm_set1_epi32(int(p));
    auto four = [mask](uint32_t* at) {
      __m128i* v = reinterpret_cast<__m128i*>(at);
      _mm_storeu_si128(v, _mm_and_si128(_mm_loadu_si128(v), mask));
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) four(run + i);
    if (i < n) four(run + n - 4);
    return;
  }
#endif
  for (int i = 0; i < n; ++i) run[i] &= p;
}

// Combines one colour with a run of pixels; the frequent operations are
// spelled out because they run for every pixel drawn.
void CombineRun(uint32_t* row, int x0, int x1, uint32_t p, Rop2 rop) {
  p &= 0x00FFFFFFu;
  switch (rop) {
    case Rop2::CopyPen: std::fill(row + x0, row + x1, p | kOpaqueBits); return;
    case Rop2::Not: for (int x = x0; x < x1; ++x) row[x] = ~row[x] | kOpaqueBits; return;
    case Rop2::XorPen: for (int x = x0; x < x1; ++x) row[x] ^= p; return;
    case Rop2::NotXorPen: for (int x = x0; x < x1; ++x) row[x] = ~(row[x] ^ p) | kOpaqueBits; return;
    case Rop2::MaskPen: MaskRun(row + x0, x1 - x0, p | kOpaqueBits); return;
    case Rop2::Nop: return;
    default:
      for (int x = x0; x < x1; ++x) row[x] = kOpaqueBits | ApplyRop2(rop, p, row[x]);
      return;
  }
}

inline uint32_t CombinePixel(uint32_t d, uint32_t p, Rop2 rop) {
  p &= 0x00FFFFFFu;
  switch (rop) {
    case Rop2::CopyPen: return p | kOpaqueBits;
    case Rop2::Not: return ~d | kOpaqueBits;
    case Rop2::XorPen: return d ^ p;
    case Rop2::NotXorPen: return ~(d ^ p) | kOpaqueBits;
    case Rop2::MaskPen: return d & (p | kOpaqueBits);
    case Rop2::Nop: return d;
    default: return kOpaqueBits | ApplyRop2(rop, p, d);
  }
}

struct Bounds {
  int l = 1 << 30, t = 1 << 30, r = -(1 << 30), b = -(1 << 30);
  void Add(int x0, int y, int x1) {
    l = std::min(l, x0); r = std::max(r, x1); t = std::min(t, y); b = std::max(b, y + 1);
  }
  DevRect Rect() const { return r > l && b > t ? DevRect{l, t, r, b} : DevRect{}; }
};

// --- spans ------------------------------------------------------------------

// Sorts spans by row and x and merges overlapping or touching ones: the
// result is the one way of writing the pixels they cover, however they came.
void Normalise(std::vector<Span>& spans) {
  // Most lists come sorted: then one pass drops the empty ones and merges.
  size_t out = 0, i = 0;
  bool any = false;
  int lastY = 0, lastX0 = 0;
  for (; i < spans.size(); ++i) {
    const Span s = spans[i];
    if (s.x1 <= s.x0) continue;
    if (any && (s.y < lastY || (s.y == lastY && s.x0 < lastX0))) break;
    any = true;
    lastY = s.y;
    lastX0 = s.x0;
    if (out > 0 && spans[out - 1].y == s.y && s.x0 <= spans[out - 1].x1)
      spans[out - 1].x1 = std::max(spans[out - 1].x1, s.x1);
    else
      spans[out++] = s;
  }
  if (i == spans.size()) {
    spans.resize(out);
    return;
  }
  // Out of order: what is merged so far and the rest are sorted together.
  spans.erase(std::move(spans.begin() + ptrdiff_t(i), spans.end(), spans.begin() + ptrdiff_t(out)), spans.end());
  spans.erase(std::remove_if(spans.begin(), spans.end(), [](const Span& s) { return s.x1 <= s.x0; }), spans.end());
  auto before = [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; };
  std::sort(spans.begin(), spans.end(), before);
  out = 0;
  for (size_t k = 0; k < spans.size(); ++k) {
    if (out > 0 && spans[out - 1].y == spans[k].y && spans[k].x0 <= spans[out - 1].x1) {
      spans[out - 1].x1 = std::max(spans[out - 1].x1, spans[k].x1);
    } else {
      spans[out++] = spans[k];
    }
  }
  spans.resize(out);
}

// a minus b; both normalised. The result is normalised.
std::vector<Span> Subtract(const std::vector<Span>& a, const std::vector<Span>& b) {
  std::vector<Span> out;
  out.reserve(a.size() + b.size());
  size_t j = 0;
  for (const Span& s : a) {
    while (j < b.size() && (b[j].y < s.y || (b[j].y == s.y && b[j].x1 <= s.x0))) ++j;
    int x = s.x0;
    size_t k = j;
    while (k < b.size() && b[k].y == s.y && b[k].x0 < s.x1) {
      if (b[k].x0 > x) out.push_back({s.y, x, b[k].x0});
      x = std::max(x, b[k].x1);
      ++k;
    }
    if (x < s.x1) out.push_back({s.y, x, s.x1});
  }
  return out;
}

// Pixels of a line in drawing order (each once) as spans, neighbours in a
// row joined; not sorted.
void AddToRuns(std::vector<Span>& spans, DevPoint p) {
  if (!spans.empty() && spans.back().y == p.y && spans.back().x1 == p.x) {
    ++spans.back().x1;
  } else if (!spans.empty() && spans.back().y == p.y && spans.back().x0 == p.x + 1) {
    --spans.back().x0;
  } else {
    spans.push_back({p.y, p.x, p.x + 1});
  }
}

std::vector<Span> RunsOf(const std::vector<DevPoint>& pixels) {
  std::vector<Span> spans;
  spans.reserve(pixels.size());
  for (DevPoint p : pixels) AddToRuns(spans, p);
  return spans;
}

std::vector<Span> PixelsToSpans(const std::vector<DevPoint>& pixels) {
  std::vector<Span> spans = RunsOf(pixels);
  Normalise(spans);
  return spans;
}

// Rows of a rounded rectangle over the continuous box [l, r] x [t, b] with
// corner radii (ex, ey), sampled at pixel centres. ex = half the width and
// ey = half the height give an ellipse; zero radii a rectangle.
// Only rows rowLo..rowHi - 1 are made (the clip plus one row each side, so
// that the edge of a clipped shape is still found).
// shiftSafe, when given, is cleared when moving the box by whole pixels could
// move a span end by other than the same amount: a corner inset whose
// fraction lies within a hair of a pixel centre rounds one way or the other
// depending on the magnitude of the box's coordinates.
std::vector<Span> RoundBoxSpans(double l, double t, double r, double b, double ex, double ey, int rowLo, int rowHi,
                                bool* shiftSafe = nullptr) {
  std::vector<Span> spans;
  if (r - l <= 0 || b - t <= 0) return spans;
  ex = std::clamp(ex, 0.0, (r - l) / 2);
  ey = std::clamp(ey, 0.0, (b - t) / 2);
  int y0 = std::max(int(std::floor(t - 0.5)) + 1, rowLo);
  int y1 = std::min(int(std::ceil(b - 0.5)), rowHi);
  spans.reserve(size_t(std::max(0, y1 - y0)));
  for (int y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    double inset = 0;
    if (ey > 0) {
      double dy = 0;
      if (yc < t + ey) dy = t + ey - yc;
      else if (yc > b - ey) dy = yc - (b - ey);
      if (dy > 0) {
        double q = dy / ey;
        if (q >= 1) continue;
        inset = ex - ex * std::sqrt(1 - q * q);
        if (shiftSafe) {
          // Exact halves stay exact at any coordinate; anything else must
          // keep well clear of them.
          const double f = (inset - 0.5) - std::floor(inset - 0.5);
          if (f != 0 && (f < 1e-7 || f > 1 - 1e-7)) *shiftSafe = false;
        }
      }
    }
    double lo = l + inset;
    double hi = r - inset;
    // Pixel centres strictly inside (lo, hi); the bounds themselves belong to
    // the right-hand neighbour only when they fall on a centre.
    int x0 = int(std::floor(lo - 0.5)) + 1;
    int x1 = int(std::ceil(hi - 0.5));
    if (x1 > x0) spans.push_back({y, x0, x1});
  }
  return spans;
}

// The pixels of a region with a 4-neighbour outside it: a closed curve one
// pixel thin along its edge.
void SplitBoundary(const std::vector<Span>& region, std::vector<Span>* edge, std::vector<Span>* inside) {
  // region: one span per row, rows consecutive (true for the convex shapes here).
  if (inside) inside->reserve(inside->size() + region.size());
  if (edge) edge->reserve(edge->size() + 2 * region.size());
  for (size_t i = 0; i < region.size(); ++i) {
    const Span& s = region[i];
    const Span* up = (i > 0 && region[i - 1].y == s.y - 1) ? &region[i - 1] : nullptr;
    const Span* down = (i + 1 < region.size() && region[i + 1].y == s.y + 1) ? &region[i + 1] : nullptr;
    int a = s.x0 + 1, b = s.x1 - 1;
    if (up) { a = std::max(a, up->x0); b = std::min(b, up->x1); } else { b = a; }
    if (down) { a = std::max(a, down->x0); b = std::min(b, down->x1); } else { b = a; }
    if (b > a) {
      if (inside) inside->push_back({s.y, a, b});
      if (edge) {
        edge->push_back({s.y, s.x0, a});
        edge->push_back({s.y, b, s.x1});
      }
    } else if (edge) {
      edge->push_back(s);
    }
  }
  if (edge) Normalise(*edge);
  if (inside) Normalise(*inside);
}

// Bresenham from a to b, b left out, and the steps of it whose pixels lie in
// a clip: every pixel of steps [first, last) is inside, none of the others,
// so a long line cut by a small clip costs only its part in the clip.
//
// Where the walk stands after i steps: along the major axis i pixels on; on
// the minor axis k steps, with the error term e0 + 2 dMinor i - 2 dMajor k.
// The walk keeps that term in (2 dMinor - 2 dMajor, 2 dMinor] when it steps
// on a positive term only, and in [2 dMinor - 2 dMajor, 2 dMinor) when it
// also steps on 0 (towards increasing minor coordinates); each interval is
// 2 dMajor long, which leaves one k: the ceiling, or the floor plus one, of
// (2 dMinor i - dMajor) / (2 dMajor). The same arithmetic gives the first
// step whose k reaches a number, so the clip's rows and columns both cut the
// walk before it starts, and its ends bound what it paints.
struct LineWalk {
  DevPoint a{};
  int steps = 0;  // pixels of the whole line
  bool xMajor = true;
  int sx = 1, sy = 1;
  int64_t major = 0, minor = 0;
  bool stepsOnTie = false;
  int64_t first = 0, last = 0;

  LineWalk(DevPoint from, DevPoint to, const DevRect* within) : a(from) {
    const int dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    sx = from.x < to.x ? 1 : -1;
    sy = from.y < to.y ? 1 : -1;
    steps = std::max(dx, dy);
    xMajor = dx >= dy;
    major = xMajor ? dx : dy;
    minor = xMajor ? dy : dx;
    stepsOnTie = xMajor ? sy > 0 : sx > 0;
    last = steps;
    if (!within || steps == 0) return;
    const int majorStep = xMajor ? sx : sy, minorStep = xMajor ? sy : sx;
    const int64_t start = xMajor ? a.x : a.y, lo = xMajor ? within->left : within->top,
                  hi = xMajor ? within->right : within->bottom;
    if (majorStep > 0) {
      first = std::max<int64_t>(first, lo - start);
      last = std::min<int64_t>(last, hi - start);
    } else {
      first = std::max<int64_t>(first, start - hi + 1);
      last = std::min<int64_t>(last, start - lo + 1);
    }
    // The minor coordinate is m0 + minorStep k: the clip keeps k in [kLo, kHi).
    const int64_t m0 = xMajor ? a.y : a.x, mlo = xMajor ? within->top : within->left,
                  mhi = xMajor ? within->bottom : within->right;
    const int64_t kLo = minorStep > 0 ? mlo - m0 : m0 - mhi + 1, kHi = minorStep > 0 ? mhi - m0 : m0 - mlo + 1;
    first = std::max(first, FirstReaching(kLo));
    last = std::min(last, FirstReaching(kHi));
  }
  bool Empty() const { return first >= last; }

  static int64_t FloorDiv(int64_t p, int64_t q) { return p >= 0 ? p / q : -((-p + q - 1) / q); }
  // Minor steps taken before the pixel of step i.
  int64_t MinorSteps(int64_t i) const {
    if (i <= 0) return 0;
    const int64_t num = 2 * minor * i - major, den = 2 * major;
    return stepsOnTie ? FloorDiv(num, den) + 1 : -FloorDiv(-num, den);
  }
  // The first step whose minor steps reach k; steps when none does.
  int64_t FirstReaching(int64_t k) const {
    if (k <= 0) return 0;
    // No step before the end reaches more than minor: beyond it the product
    // below could pass the range of an int64_t.
    if (k > minor) return steps;
    const int64_t num = major * (2 * k - 1), den = 2 * minor;
    return std::min<int64_t>(steps, stepsOnTie ? (num + den - 1) / den : num / den + 1);
  }
  int64_t ErrorAt(int64_t i) const { return 2 * minor - major + 2 * minor * i - 2 * major * MinorSteps(i); }
  DevPoint At(int64_t i) const {
    const int64_t k = MinorSteps(i);
    return xMajor ? DevPoint{int(a.x + sx * i), int(a.y + sy * k)} : DevPoint{int(a.x + sx * k), int(a.y + sy * i)};
  }
  // The box of the pixels of steps [from, to], both in the walk.
  DevRect Box(int64_t from, int64_t to) const {
    const DevPoint p = At(from), q = At(to);
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x) + 1, std::max(p.y, q.y) + 1};
  }
};

// f(x, y, index) for each pixel of the line within the clip (all of them
// without one), in order; returns the number of pixels of the whole line.
template <class F>
int ForLinePixels(DevPoint a, DevPoint b, F&& f, const DevRect* within = nullptr) {
  const LineWalk walk(a, b, within);
  if (walk.Empty()) return walk.steps;
  const int64_t first = walk.first, last = walk.last;
  const int sx = walk.sx, sy = walk.sy;
  const int64_t k = walk.MinorSteps(first);
  int64_t err = walk.ErrorAt(first);
  if (walk.xMajor) {
    const int64_t dx = walk.major, dy = walk.minor;
    int x = a.x + int(sx * first), y = a.y + int(sy * k);
    for (int64_t i = first; i < last; ++i) {
      f(x, y, int(i));
      if (err > 0 || (err == 0 && sy > 0)) { y += sy; err -= 2 * dx; }
      err += 2 * dy;
      x += sx;
    }
  } else {
    const int64_t dx = walk.minor, dy = walk.major;
    int x = a.x + int(sx * k), y = a.y + int(sy * first);
    for (int64_t i = first; i < last; ++i) {
      f(x, y, int(i));
      if (err > 0 || (err == 0 && sx > 0)) { x += sx; err -= 2 * dy; }
      err += 2 * dx;
      y += sy;
    }
  }
  return walk.steps;
}

// Walks steps [from, to) of a clipped line straight through the image:
// ink(pixel) for those painted. at is the index of the pixel of step from,
// err its error term; both are left at step to.
struct ImageWalk {
  ptrdiff_t majorStride, minorStride;
  int64_t twoMajor, twoMinor;
  int64_t stepAt;  // the walk takes its minor step where err >= stepAt

  ImageWalk(const LineWalk& walk, int width)
      : majorStride(walk.xMajor ? walk.sx : ptrdiff_t(walk.sy) * width),
        minorStride(walk.xMajor ? ptrdiff_t(walk.sy) * width : walk.sx),
        twoMajor(2 * walk.major),
        twoMinor(2 * walk.minor),
        stepAt(walk.stepsOnTie ? 0 : 1) {}

  template <class Ink>
  [[gnu::always_inline]] void Paint(uint32_t* px, ptrdiff_t& at, int64_t& err, int64_t count, Ink&& ink) const {
    for (int64_t i = 0; i < count; ++i) {
      ink(px[at]);
      Step(at, err);
    }
  }
  void Skip(ptrdiff_t& at, int64_t& err, int64_t count) const {
    for (int64_t i = 0; i < count; ++i) Step(at, err);
  }
  [[gnu::always_inline]] void Step(ptrdiff_t& at, int64_t& err) const {
    if (err >= stepAt) {
      at += minorStride;
      err -= twoMajor;
    }
    err += twoMinor;
    at += majorStride;
  }
};

// A walk a few steps ahead of one painting a line, asking for the pixel it
// reaches: a steep line's every pixel is a new cache line, and a line
// crossing the pane meets thousands of them. It stops at the line's last
// pixel (steps: the pixels after the one it starts on).
class WalkAhead {
 public:
  static constexpr int64_t kSteps = 16;
  WalkAhead(const ImageWalk& image, const uint32_t* px, ptrdiff_t at, int64_t err, int64_t steps)
      : image_(image), px_(px), at_(at), err_(err), left_(steps) {
    for (int64_t i = 0; i < kSteps && left_ > 0; ++i) Step();
  }
  [[gnu::always_inline]] void Step() {
    if (left_ <= 0) return;
    image_.Step(at_, err_);
    --left_;
    __builtin_prefetch(px_ + at_, 1);
  }
  void Steps(int64_t n) {
    for (int64_t i = 0; i < n && left_ > 0; ++i) Step();
  }

 private:
  const ImageWalk& image_;
  const uint32_t* px_;
  ptrdiff_t at_;
  int64_t err_;
  int64_t left_;
};

// ink(pixel) for count pixels of the walk, with the walk ahead kept ahead.
template <class Ink>
[[gnu::always_inline]] inline void PaintWalking(const ImageWalk& image, WalkAhead& ahead, uint32_t* px, ptrdiff_t& at,
                                                int64_t& err, int64_t count, Ink&& ink) {
  for (int64_t i = 0; i < count; ++i) {
    ahead.Step();
    ink(px[at]);
    image.Step(at, err);
  }
}

// The pixels of a line inside keep (all of them without keep).
std::vector<DevPoint> LinePixels(DevPoint a, DevPoint b, const DevRect* keep = nullptr) {
  std::vector<DevPoint> out;
  ForLinePixels(
      a, b, [&](int x, int y, int) {
        if (!keep || keep->Contains({x, y})) out.push_back({x, y});
      },
      keep);
  return out;
}

// The floor of a value well inside the range of an int64_t, without the
// general library call; -0.0 gives +0.0.
inline double FloorOfSmall(double v) {
  const double t = double(int64_t(v));
  return t > v ? t - 1 : t;
}

// Pixel centres within radius of the segment a-b (round ends): a wide pen's
// line. Even widths sit on pixel corners, odd ones on pixel centres, so that
// width w covers w rows of a horizontal line. Rows whose span lies wholly
// left of colLo or right of colHi (the clip's columns) may be left out:
// whoever paints the spans cuts them to the clip anyway.
// out(y, x0, x1) for each row's span, top to bottom.
template <class Out>
void ForCapsuleSpans(DevPoint a, DevPoint b, int width, int rowLo, int rowHi, int colLo, int colHi, Out&& out) {
  const double r = width / 2.0;
  const double off = (width % 2) ? 0.5 : 0.0;
  const double ax = a.x + off, ay = a.y + off, bx = b.x + off, by = b.y + off;
  const double len = std::hypot(bx - ax, by - ay);
  const double ux = len > 0 ? (bx - ax) / len : 1, uy = len > 0 ? (by - ay) / len : 0;
  int y0 = std::max(int(std::floor(std::min(ay, by) - r - 1)), rowLo);
  int y1 = std::min(int(std::ceil(std::max(ay, by) + r + 1)), rowHi - 1);
  const double ylo = std::min(ay, by), yhi = std::max(ay, by);
  // A row is tested against the columns only where the rows have not been
  // narrowed to them already; a row left in paints nothing outside them anyway.
  const bool testRows = colLo != INT_MIN && by == ay;
  if (colLo != INT_MIN && by != ay) {
    // Only the rows near where the line runs within the clip's columns can
    // keep anything of their span: the others are not looked at one by one.
    // The bounds are widened by a pixel and a row beyond the test below.
    const double lo = double(colLo) - r - 2, hi = double(colHi) + r + 2;
    double ya = ylo, yb = yhi;
    if (bx == ax) {
      if (ax < lo || ax > hi) return;
    } else {
      const double p = ay + (lo - ax) * (by - ay) / (bx - ax), q = ay + (hi - ax) * (by - ay) / (bx - ax);
      ya = std::max(ylo, std::min(p, q));
      yb = std::min(yhi, std::max(p, q));
      if (ya > yb) return;
    }
    y0 = std::max(y0, int(std::max(std::floor(ya - r - 2), double(INT_MIN / 2))));
    y1 = std::min(y1, int(std::min(std::ceil(yb + r + 2), double(INT_MAX / 2))));
  }
  // The row's span as the formula gives it: both discs and the slab.
  auto formulaRow = [&](double yc, int& x0, int& x1) {
    double lo = 1e300, hi = -1e300;
    auto disc = [&](double cx, double cy) {
      double d = yc - cy;
      if (std::abs(d) >= r) return;
      double h = std::sqrt(r * r - d * d);
      lo = std::min(lo, cx - h);
      hi = std::max(hi, cx + h);
    };
    disc(ax, ay);
    disc(bx, by);
    if (len > 0) {
      // 0 <= (q - a).u <= len and |(q - a).n| < r with n = (-uy, ux), linear in x.
      double slo = -1e300, shi = 1e300;
      auto bound = [&](double coef, double cst, double min, double max) {
        // min <= coef * x + cst <= max
        if (std::abs(coef) < 1e-12) {
          if (cst < min || cst > max) { slo = 1; shi = 0; }
          return;
        }
        double p = (min - cst) / coef, q = (max - cst) / coef;
        if (p > q) std::swap(p, q);
        slo = std::max(slo, p);
        shi = std::min(shi, q);
      };
      bound(ux, (-ax) * ux + (yc - ay) * uy, 0, len);
      bound(-uy, (-ax) * -uy + (yc - ay) * ux, -r + 1e-9, r - 1e-9);
      if (slo < shi) { lo = std::min(lo, slo); hi = std::max(hi, shi); }
    }
    if (hi <= lo) return false;
    x0 = int(std::floor(lo - 0.5)) + 1;
    x1 = int(std::ceil(hi - 0.5));
    return true;
  };
  // Between the end discs a row's span is the slab alone, whose ends are
  // divisions by the line's direction. Multiplying by the reciprocal instead
  // is off by at most a few units in the last place of the quotient; where
  // that cannot move a floor or a ceiling or the test of an empty row, the
  // row is taken from the products, and from the formula everywhere else.
  struct Side {
    double inverse, cst, min, max;
    bool flat;  // the direction too small to divide by: the row is in or out whole
  };
  const Side sides[2] = {
      {std::abs(ux) < 1e-12 ? 0 : 1 / ux, (-ax) * ux, 0, len, std::abs(ux) < 1e-12},
      {std::abs(uy) < 1e-12 ? 0 : 1 / -uy, (-ax) * -uy, -r + 1e-9, r - 1e-9, std::abs(uy) < 1e-12},
  };
  const double along[2] = {uy, ux};
  // Each quotient's error is below 4e-16 of its size; rows whose quotients
  // can reach beyond kLargestQuotient take the formula.
  constexpr double kLargestQuotient = double(1 << 28), kMargin = 1e-6;
  auto productRow = [&](double yc, int& x0, int& x1, bool& empty) {
    double slo = -1e300, shi = 1e300;
    for (int k = 0; k < 2; ++k) {
      const Side& side = sides[k];
      const double cst = side.cst + (yc - ay) * along[k];
      if (side.flat) {
        if (cst < side.min || cst > side.max) { empty = true; return true; }
        continue;
      }
      double p = (side.min - cst) * side.inverse, q = (side.max - cst) * side.inverse;
      if (!(std::abs(p) < kLargestQuotient && std::abs(q) < kLargestQuotient)) return false;
      if (p > q) std::swap(p, q);
      slo = std::max(slo, p);
      shi = std::min(shi, q);
    }
    if (slo < -kLargestQuotient || shi > kLargestQuotient) return false;
    if (std::abs(shi - slo) < kMargin) return false;
    if (shi < slo) { empty = true; return true; }
    const double from = slo - 0.5, to = shi - 0.5;
    const double f = std::floor(from), c = std::floor(to);
    if (from - f < kMargin || from - f > 1 - kMargin || to - c < kMargin || to - c > 1 - kMargin) return false;
    x0 = int(f) + 1;
    x1 = int(c) + 1;
    empty = x1 <= x0;
    return true;
  };
  // A sloped line whose quotients stay small on its first and last row keeps
  // them small on every row between (each is monotone in the row up to its
  // rounding): its middle rows need neither test, and each side's lower end
  // comes from the limit the sign of its direction names.
  const bool sloped = !sides[0].flat && !sides[1].flat;
  double lowLimit[2] = {}, highLimit[2] = {};
  bool steady = sloped;
  for (int k = 0; k < 2 && sloped; ++k) {
    const Side& side = sides[k];
    lowLimit[k] = side.inverse > 0 ? side.min : side.max;
    highLimit[k] = side.inverse > 0 ? side.max : side.min;
    for (int y : {y0, y1}) {
      const double cst = side.cst + (y + 0.5 - ay) * along[k];
      for (double limit : {side.min, side.max})
        steady = steady && std::abs((limit - cst) * side.inverse) < kLargestQuotient / 2;
    }
  }
  // Whether row y has a span, and its ends, found the general way; the rows
  // are painted in one place so that painting stays inline.
  auto rowSpan = [&](int y, int& x0, int& x1) {
    const double yc = y + 0.5;
    if (testRows) {
      // Every point of the row's span lies within r of a point of the
      // segment at most r above or below the row: beyond that box, with a
      // pixel to spare, nothing of it can meet the columns.
      const double from = std::max(ylo, yc - r), to = std::min(yhi, yc + r);
      double xa = std::min(ax, bx), xb = std::max(ax, bx);
      if (by != ay && from <= to) {
        const double t0 = ax + (from - ay) * (bx - ax) / (by - ay), t1 = ax + (to - ay) * (bx - ax) / (by - ay);
        xa = std::min(t0, t1);
        xb = std::max(t0, t1);
      }
      if (xb + r + 1 < double(colLo) || xa - r - 1 > double(colHi)) return false;
    }
    if (len > 0 && std::abs(yc - ay) >= r && std::abs(yc - by) >= r) {
      bool empty = false;
      if (productRow(yc, x0, x1, empty)) return !empty;
    }
    return formulaRow(yc, x0, x1) && x1 > x0;
  };
  // The rows between the two ends' discs, where the products are tried first
  // without asking which rows they are; none unless the line is steady.
  int m0 = y1 + 1, m1 = y1;
  if (steady) {
    m0 = int(std::min(std::max(double(y0), std::ceil(ylo + r - 0.5)), double(y1) + 1));
    m1 = int(std::max(std::min(double(y1), std::floor(yhi - r - 0.5)), double(y0) - 1));
  }
  const double inverse0 = sides[0].inverse, inverse1 = sides[1].inverse;
  const double cst0 = sides[0].cst, cst1 = sides[1].cst;
  for (int y = y0; y <= y1; ++y) {
    int x0 = 0, x1 = 0;
    bool painted = false, found = false;
    if (y >= m0 && y <= m1) {
      const double t = y + 0.5 - ay;
      const double c0 = cst0 + t * uy, c1 = cst1 + t * ux;
      const double slo = std::max((lowLimit[0] - c0) * inverse0, (lowLimit[1] - c1) * inverse1);
      const double shi = std::min((highLimit[0] - c0) * inverse0, (highLimit[1] - c1) * inverse1);
      const double from = slo - 0.5, to = shi - 0.5;
      const double f = FloorOfSmall(from), c = FloorOfSmall(to);
      if (shi - slo > kMargin && std::abs(from - f - 0.5) < 0.5 - kMargin && std::abs(to - c - 0.5) < 0.5 - kMargin) {
        x0 = int(f) + 1;
        x1 = int(c) + 1;
        painted = c > f;
        found = true;
      }
    }
    if (!found) painted = rowSpan(y, x0, x1);
    if (painted) out(y, x0, x1);
  }
}

std::vector<Span> CapsuleSpans(DevPoint a, DevPoint b, int width, int rowLo, int rowHi, int colLo = INT_MIN,
                               int colHi = INT_MAX) {
  std::vector<Span> spans;
  const int64_t rows = std::min<int64_t>(rowHi, int64_t(std::max(a.y, b.y)) + width + 2) -
                       std::max<int64_t>(rowLo, int64_t(std::min(a.y, b.y)) - width - 2);
  spans.reserve(size_t(std::max<int64_t>(0, rows)));
  ForCapsuleSpans(a, b, width, rowLo, rowHi, colLo, colHi, [&](int y, int x0, int x1) { spans.push_back({y, x0, x1}); });
  return spans;
}

// Scanline fill at pixel centres: right and bottom edges exclusive.
std::vector<Span> PolygonSpans(const DevPoint* pts, int count, PolyFillMode mode, int rowLo, int rowHi) {
  std::vector<Span> spans;
  if (count < 3) return spans;
  int ymin = pts[0].y, ymax = pts[0].y;
  for (int i = 1; i < count; ++i) { ymin = std::min(ymin, pts[i].y); ymax = std::max(ymax, pts[i].y); }
  ymin = std::max(ymin, rowLo);
  ymax = std::min(ymax, rowHi);
  // The edges that cross rows, worked out once; each row's crossings with
  // the same sums as ever.
  struct Edge { int px, py; double dx, dy; double lo, hi; int dir; };
  struct Cross { double x; int dir; };
  // A polygon of a few vertices keeps its edges and crossings on the stack.
  constexpr int kFewEdges = 16;
  Edge fewEdges[kFewEdges];
  Cross fewCrossings[kFewEdges];
  std::vector<Edge> manyEdges;
  std::vector<Cross> manyCrossings;
  Edge* edges = fewEdges;
  Cross* xs = fewCrossings;
  if (count > kFewEdges) {
    manyEdges.resize(size_t(count));
    manyCrossings.resize(size_t(count));
    edges = manyEdges.data();
    xs = manyCrossings.data();
  }
  size_t edgeCount = 0;
  for (int i = 0; i < count; ++i) {
    DevPoint p = pts[i], q = pts[(i + 1) % count];
    if (p.y == q.y) continue;
    edges[edgeCount++] = {p.x, p.y, double(q.x - p.x), double(q.y - p.y), double(std::min(p.y, q.y)),
                          double(std::max(p.y, q.y)), q.y > p.y ? 1 : -1};
  }
  if (ymax > ymin) spans.reserve(size_t(std::min<int64_t>(int64_t(ymax) - ymin, 1 << 16)));
  for (int y = ymin; y < ymax; ++y) {
    const double yc = y + 0.5;
    size_t crossings = 0;
    for (size_t i = 0; i < edgeCount; ++i) {
      const Edge& e = edges[i];
      if (yc < e.lo || yc >= e.hi) continue;
      xs[crossings++] = {e.px + (yc - e.py) * e.dx / e.dy, e.dir};
    }
    // Crossings at one x bound only empty spans, so their order among
    // themselves changes nothing; a few are put in order by insertion.
    if (crossings <= 16) {
      for (size_t k = 1; k < crossings; ++k)
        for (size_t m = k; m > 0 && xs[m].x < xs[m - 1].x; --m) std::swap(xs[m], xs[m - 1]);
    } else {
      std::sort(xs, xs + crossings, [](const Cross& a, const Cross& b) { return a.x < b.x; });
    }
    int wind = 0;
    for (size_t k = 0; k + 1 <= crossings; ++k) {
      bool in;
      if (mode == PolyFillMode::Alternate) {
        in = (k % 2) == 0;
      } else {
        wind += xs[k].dir;
        in = wind != 0;
      }
      if (!in || k + 1 >= crossings) continue;
      int x0 = int(std::ceil(xs[k].x - 0.5));
      int x1 = int(std::ceil(xs[k + 1].x - 0.5));
      if (x1 > x0) spans.push_back({y, x0, x1});
    }
  }
  Normalise(spans);
  return spans;
}

// Dash patterns in pixels: on, off, on, off ... with whether each place of
// a period is on, looked up for every pixel of a styled line.
struct Dashes {
  static constexpr int kLongestPeriod = 24;
  std::vector<int> runs;
  int period = 0;
  std::array<bool, kLongestPeriod> on{};
  // Steps from each place to the end of its dash or gap.
  std::array<int, kLongestPeriod> left{};

  explicit Dashes(std::vector<int> pattern) : runs(std::move(pattern)) {
    for (size_t i = 0; i < runs.size(); ++i)
      for (int k = 0; k < runs[i]; ++k) {
        left[size_t(period)] = runs[i] - k;
        on[size_t(period++)] = i % 2 == 0;
      }
  }
  bool empty() const { return runs.empty(); }
};

const Dashes& DashPattern(PenStyle style) {
  static const Dashes dash{{18, 6}}, dot{{3, 3}}, dashDot{{9, 6, 3, 6}}, dashDotDot{{9, 3, 3, 3, 3, 3}};
  static const Dashes solid{{}};
  switch (style) {
    case PenStyle::Dash: return dash;
    case PenStyle::Dot: return dot;
    case PenStyle::DashDot: return dashDot;
    case PenStyle::DashDotDot: return dashDotDot;
    default: return solid;
  }
}

// Whether the dash pattern is on at each counter, for counters asked one
// after the other as a line's pixels are: the place in the period steps on
// instead of being divided out each time. A counter that has gone negative
// (past the largest int) counts as on.
class DashWalk {
 public:
  explicit DashWalk(const Dashes& pattern) : pattern_(pattern) {}
  bool On(int counter) {
    if (counter < 0) return true;
    if (int64_t(counter) == next_) {
      if (++pos_ == pattern_.period) pos_ = 0;
    } else {
      pos_ = counter % pattern_.period;
    }
    next_ = int64_t(counter) + 1;
    return pattern_.on[size_t(pos_)];
  }

 private:
  const Dashes& pattern_;
  int64_t next_ = -1;
  int pos_ = 0;
};

// The dash counter after n more pixels: past the largest int it goes on
// negative, where every pixel counts as on, instead of overflowing.
int CountedOn(int counter, int64_t n) { return int(uint32_t(counter) + uint32_t(n)); }

bool InDeviceRange(const DevRect& r) {
  auto ok = [](int v) { return v >= -kDeviceLimit && v <= kDeviceLimit; };
  return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom) && std::abs(r.right - r.left) <= kDeviceLimit &&
         std::abs(r.bottom - r.top) <= kDeviceLimit;
}

DevRect Normalised(DevRect r) {
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
  return r;
}

// Angle of (dx, dy) on the screen (y down), counter-clockwise, in [0, 2 pi).
double ScreenAngle(double dx, double dy) {
  double a = std::atan2(-dy, dx);
  if (a < 0) a += 2 * std::numbers::pi;
  return a;
}

// How many steps a linear value v, changing by step each time, is sure to
// stay on its side of 0 with more than margin to spare (one step held back
// for rounding); 0 when it is within the margin already.
int PixelsClear(double v, double step, double margin) {
  constexpr int kRowLimit = 1 << 20;
  const double room = std::abs(v) - margin;
  if (!(room > 0)) return 0;
  if (step == 0 || (v > 0) == (step > 0)) return kRowLimit;
  const double k = std::floor(room / std::abs(step)) - 1;
  return k <= 0 ? 0 : k >= kRowLimit ? kRowLimit : int(k);
}

// The angle of a pixel centre counter-clockwise from fromAngle, in [0, 2 pi).
double AngleFrom(int x, int y, double cx, double cy, double fromAngle) {
  double t = ScreenAngle(x + 0.5 - cx, y + 0.5 - cy) - fromAngle;
  while (t < 0) t += 2 * std::numbers::pi;
  return t;
}

// The order in which the dashes of an outline run over its pixels: by their
// angle counter-clockwise from fromAngle seen from (cx, cy), then top to
// bottom and left to right. The order is the one of the angles as computed;
// computing them all costs more than the whole outline, so two pixels are
// compared by the sign of the cross product of their directions (exact: the
// directions are multiples of half a pixel), which the computed angles can
// never contradict for distinct directions. The computed angle still decides
// where it alone can: pixels on one ray, and pixels on the line of fromAngle,
// where the angle's rounding puts a pixel at the start or at the end.
// It orders any two pixels alike, whatever else the outline holds, so the
// order of part of an outline is the order of the whole with the rest left out.
struct OutlinePixel {
  double vx, vy;  // direction, y upwards
  int x, y;
  int part;       // 0 on the starting ray, 1 round the shape, 2 on the starting ray a whole turn on
  int half;       // 0 for angles below a half turn, 1 from it on
  double t;       // the computed angle, NaN until needed
  double key;     // grows with the angle from fromAngle: 0..2 the first half turn, 2..4 the second
};

class OutlineOrder {
 public:
  OutlineOrder(double cx, double cy, double fromAngle)
      : cx_(cx), cy_(cy), from_(fromAngle), fx_(std::cos(fromAngle)), fy_(std::sin(fromAngle)) {}

  // centre: set when the pixel lies on the centre, whose angle is of its own making.
  OutlinePixel Make(int x, int y, bool& centre) const {
    OutlinePixel p{x + 0.5 - cx_, -(y + 0.5 - cy_), x, y, 1, 0, std::numeric_limits<double>::quiet_NaN(), 0};
    if (p.vx == 0 && p.vy == 0) centre = true;
    const double c = fx_ * p.vy - fy_ * p.vx, d = fx_ * p.vx + fy_ * p.vy;
    if (std::abs(c) <= 1e-7 * (std::abs(p.vx) + std::abs(p.vy))) {
      p.t = AngleFrom(x, y, cx_, cy_, from_);
      if (d > 0) {
        p.part = p.t < std::numbers::pi ? 0 : 2;
        return p;
      }
      p.half = p.t < std::numbers::pi ? 0 : 1;
    } else {
      p.half = c > 0 ? 0 : 1;
    }
    const double share = d / (std::abs(c) + std::abs(d));
    p.key = p.half == 0 ? 1 - share : 3 + share;
    return p;
  }
  bool ByAngle(OutlinePixel& a, OutlinePixel& b) const {
    if (std::isnan(a.t)) a.t = AngleFrom(a.x, a.y, cx_, cy_, from_);
    if (std::isnan(b.t)) b.t = AngleFrom(b.x, b.y, cx_, cy_, from_);
    return a.t != b.t ? a.t < b.t : (a.y != b.y ? a.y < b.y : a.x < b.x);
  }
  // The keys are rounded far less than distinct directions of pixels differ
  // (1e-10): two keys further apart than 1e-12 are in the order of their
  // directions; closer ones are compared exactly.
  bool RoundBefore(OutlinePixel& a, OutlinePixel& b) const {
    const double apart = a.key - b.key;
    if (apart < -1e-12) return true;
    if (apart > 1e-12) return false;
    if (a.half != b.half) return a.half < b.half;
    const double cross = a.vx * b.vy - a.vy * b.vx;
    if (cross != 0) return cross > 0;
    return ByAngle(a, b);
  }
  bool Before(OutlinePixel& a, OutlinePixel& b) const {
    if (a.part != b.part) return a.part < b.part;
    return a.part == 1 ? RoundBefore(a, b) : ByAngle(a, b);
  }
  double Angle(int x, int y) const { return AngleFrom(x, y, cx_, cy_, from_); }
  // How far the centre lies below the centre of row y's pixels.
  double Up(int y) const { return cy_ - (y + 0.5); }
  bool Above(int y) const { return Up(y) > 0; }

 private:
  double cx_, cy_, from_, fx_, fy_;
};

// A centre pixel's angle follows no direction: such outlines are ordered by
// the computed angles alone.
void OrderByAngles(const std::vector<Span>& outline, const OutlineOrder& order, std::vector<DevPoint>& out) {
  std::vector<std::pair<double, DevPoint>> angles;
  for (const Span& s : outline)
    for (int x = s.x0; x < s.x1; ++x) angles.push_back({order.Angle(x, s.y), {x, s.y}});
  std::sort(angles.begin(), angles.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first
                              : (a.second.y != b.second.y ? a.second.y < b.second.y : a.second.x < b.second.x);
  });
  out.clear();
  for (auto& o : angles) out.push_back(o.second);
}

// The pixels of an outline in the order its dashes run; centre tells whether
// one of them lay on the centre.
void OrderOutline(const std::vector<Span>& outline, double cx, double cy, double fromAngle, std::vector<DevPoint>& out,
                  bool* centreSeen = nullptr) {
  const OutlineOrder order(cx, cy, fromAngle);
  std::vector<OutlinePixel> first, middle, last;
  bool centre = false;
  for (const Span& s : outline)
    for (int x = s.x0; x < s.x1; ++x) {
      const OutlinePixel p = order.Make(x, s.y, centre);
      (p.part == 0 ? first : p.part == 2 ? last : middle).push_back(p);
    }
  if (centreSeen) *centreSeen = centre;
  out.clear();
  if (centre) {
    OrderByAngles(outline, order, out);
    return;
  }
  auto byAngle = [&](OutlinePixel& a, OutlinePixel& b) { return order.ByAngle(a, b); };
  std::sort(first.begin(), first.end(), byAngle);
  std::sort(last.begin(), last.end(), byAngle);
  // Sorted as small pairs of key and place, the pixels looked up only where
  // keys nearly meet: the comparisons are the same, and so is the order.
  struct Keyed {
    double key;
    uint32_t at;
  };
  std::vector<Keyed> keyed(middle.size());
  for (size_t i = 0; i < middle.size(); ++i) keyed[i] = {middle[i].key, uint32_t(i)};
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& ka, const Keyed& kb) {
    const double apart = ka.key - kb.key;
    if (apart < -1e-12) return true;
    if (apart > 1e-12) return false;
    return order.RoundBefore(middle[ka.at], middle[kb.at]);
  });
  out.reserve(first.size() + middle.size() + last.size());
  for (const OutlinePixel& p : first) out.push_back({p.x, p.y});
  for (const Keyed& k : keyed) out.push_back({middle[k.at].x, middle[k.at].y});
  for (const OutlinePixel& p : last) out.push_back({p.x, p.y});
}

// The order of an outline cut to the rows from top to bottom of a shape
// whose whole outline is in order (moved by dx, dy): its rows between the two
// come as they are in the whole; the first and last rows, which the cut makes
// edges from end to end, are sorted and merged in. False, with out left as
// it may be, where a pixel of the cut lies on the centre.
bool OrderCutOutline(const std::vector<Span>& cut, const std::vector<DevPoint>& whole, int dx, int dy, double cx,
                     double cy, std::vector<DevPoint>& out) {
  if (cut.empty()) {
    out.clear();
    return true;
  }
  const OutlineOrder order(cx, cy, 0);
  const int top = cut.front().y, bottom = cut.back().y;
  bool centre = false;
  std::vector<OutlinePixel> between, ends;
  between.reserve(whole.size());
  for (DevPoint p : whole) {
    const int y = p.y + dy;
    if (y > top && y < bottom) between.push_back(order.Make(p.x + dx, y, centre));
  }
  auto before = [&](OutlinePixel& a, OutlinePixel& b) { return order.Before(a, b); };
  // Along a row the angle only grows or only falls: a row is sorted by
  // turning it round, and only checked.
  auto rowInOrder = [&](int y) {
    std::vector<OutlinePixel> row;
    for (const Span& s : cut)
      if (s.y == y)
        for (int x = s.x0; x < s.x1; ++x) row.push_back(order.Make(x, y, centre));
    if (!std::is_sorted(row.begin(), row.end(), before)) {
      std::reverse(row.begin(), row.end());
      if (!std::is_sorted(row.begin(), row.end(), before)) std::sort(row.begin(), row.end(), before);
    }
    return row;
  };
  ends = rowInOrder(top);
  if (bottom != top) {
    std::vector<OutlinePixel> first = std::move(ends), second = rowInOrder(bottom);
    ends.clear();
    ends.reserve(first.size() + second.size());
    std::merge(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(ends), before);
  }
  if (centre) return false;
  out.clear();
  out.reserve(between.size() + ends.size());
  size_t i = 0, j = 0;
  while (i < between.size() || j < ends.size()) {
    const bool takeEnd = i == between.size() || (j < ends.size() && order.Before(ends[j], between[i]));
    const OutlinePixel& p = takeEnd ? ends[j++] : between[i++];
    out.push_back({p.x, p.y});
  }
  return true;
}

// The index of an outline order made round (cx, cy) from the angle 0, or null
// where a cut cannot be counted with it: a pixel on the centre, an order that
// is not strictly in the order OutlineOrder::Before gives (every count below
// rests on it), or too many pixels for its counts.
std::shared_ptr<const OutlineOrderIndex> IndexOrder(const std::vector<DevPoint>& order, double cx, double cy) {
  constexpr size_t kMost = std::numeric_limits<uint16_t>::max();
  if (order.empty() || order.size() > kMost) return nullptr;
  const OutlineOrder by(cx, cy, 0);
  bool centre = false;
  int rows = 0;
  for (DevPoint p : order) {
    if (p.y < 0 || p.x < 0) return nullptr;
    rows = std::max(rows, p.y + 1);
  }
  OutlinePixel last = by.Make(order[0].x, order[0].y, centre);
  for (size_t i = 1; i < order.size(); ++i) {
    OutlinePixel next = by.Make(order[i].x, order[i].y, centre);
    if (!by.Before(last, next)) return nullptr;
    last = next;
  }
  if (centre) return nullptr;
  auto index = std::make_shared<OutlineOrderIndex>();
  index->rows = rows;
  std::vector<int32_t> places(order.size());
  for (size_t i = 0; i < order.size(); ++i) places[i] = int32_t(i);
  std::sort(places.begin(), places.end(), [&](int32_t a, int32_t b) {
    const DevPoint p = order[size_t(a)], q = order[size_t(b)];
    return p.y != q.y ? p.y < q.y : p.x < q.x;
  });
  index->rowStart.assign(size_t(rows) + 1, 0);
  index->xs.reserve(order.size());
  for (int32_t at : places) {
    index->xs.push_back(order[size_t(at)].x);
    ++index->rowStart[size_t(order[size_t(at)].y) + 1];
  }
  for (int y = 0; y < rows; ++y) index->rowStart[size_t(y) + 1] += index->rowStart[size_t(y)];
  int widest = 0;
  for (int32_t x : index->xs) widest = std::max(widest, x + 1);
  index->split = widest / 2;
  index->rowBlocks.assign(size_t(rows + OutlineOrderIndex::kRowBlock - 1) / OutlineOrderIndex::kRowBlock, {});
  for (int y = 0; y < rows; ++y) {
    OutlineOrderIndex::RowBlock& block = index->rowBlocks[size_t(y / OutlineOrderIndex::kRowBlock)];
    for (int32_t i = index->rowStart[size_t(y)]; i < index->rowStart[size_t(y) + 1]; ++i) {
      const int32_t x = index->xs[size_t(i)];
      int32_t& lo = x < index->split ? block.leftLo : block.rightLo;
      int32_t& hi = x < index->split ? block.leftHi : block.rightHi;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  }
  index->places = std::move(places);
  const size_t blocks = order.size() / OutlineOrderIndex::kBlock + 1, stride = size_t(rows) + 1;
  index->above.assign(blocks * stride, 0);
  std::vector<uint16_t> inRow(stride, 0);
  for (size_t b = 0; b < blocks; ++b) {
    // above[b][y] = pixels of the first b blocks in rows < y.
    uint16_t sum = 0;
    for (size_t y = 0; y < stride; ++y) {
      index->above[b * stride + y] = sum;
      if (y < size_t(rows)) sum = uint16_t(sum + inRow[y]);
    }
    const size_t from = b * OutlineOrderIndex::kBlock, to = std::min(order.size(), from + OutlineOrderIndex::kBlock);
    for (size_t i = from; i < to; ++i) ++inRow[size_t(order[i].y)];
  }
  return index;
}

// How many pixels of a run in order come before a pixel, for pixels asked
// for in their order: the count only grows, so each search starts where the
// last ended, galloping; the run's pixel at the count is kept, being the one
// the next pixel is most often compared with.
template <class Make>
class CountingRun {
 public:
  CountingRun(const OutlineOrder& by, size_t n, Make make) : by_(by), n_(n), make_(std::move(make)) {}
  // Of the run's pixels, how many come before q (counting: those q does not
  // come before, q among them).
  size_t Before(OutlinePixel& q, bool counting = false) {
    if (k_ >= n_) return k_;
    if (!known_) {
      at_ = make_(k_);
      known_ = true;
    }
    auto counts = [&](OutlinePixel& e) { return counting ? !by_.Before(q, e) : by_.Before(e, q); };
    if (!counts(at_)) return k_;
    size_t lo = k_, hi = n_, step = 1;
    for (;;) {
      const size_t probe = lo + step;
      if (probe >= n_) break;
      OutlinePixel e = make_(probe);
      if (!counts(e)) {
        hi = probe;
        at_ = e;
        break;
      }
      lo = probe;
      step *= 2;
    }
    while (hi - lo > 1) {
      const size_t mid = lo + (hi - lo) / 2;
      OutlinePixel e = make_(mid);
      if (counts(e)) {
        lo = mid;
      } else {
        hi = mid;
        at_ = e;
      }
    }
    k_ = hi;
    known_ = hi < n_;
    return k_;
  }
  void Restart() {
    k_ = 0;
    known_ = false;
  }

 private:
  const OutlineOrder& by_;
  size_t n_;
  Make make_;
  size_t k_ = 0;
  OutlinePixel at_{};
  bool known_ = false;
};

// The dashes over the clip's pixels of a cut outline (see CutDashedEllipse),
// without putting the whole cut in order: a pixel's place in the cut's order
// is the number of its pixels that come before it, those of the rows between
// (from the whole's order and its index) and those of each end row (each in
// order along its row). `ring` and `inside` are the kept shape's spans,
// relative as the order; the rows top and bottom are the cut's ends, neither
// the centre's. On and off get the dashes' and the gaps' pixels of the clip;
// false, with nothing given, where a row is not one stretch.
bool CountCutDashes(const std::vector<DevPoint>& whole, const OutlineOrderIndex& index, const std::vector<Span>& ring,
                    const std::vector<Span>& inside, const DevRect& d, const DevRect& clip, int top, int bottom,
                    const OutlineOrder& by, const Dashes& pattern, std::vector<Span>& on, std::vector<Span>& off) {
  // The end rows' pixels in order: above the centre from right to left,
  // below it from left to right. A row of a shape is one stretch from end
  // to end, its outline's pixels at both ends and the interior's between.
  struct EndRow {
    int y = 0, from = 0, count = 0, step = 1;
    int X(size_t i) const { return from + step * int(i); }
  };
  auto endRow = [&](int y, EndRow& row) {
    row.y = y;
    Span pieces[3];
    size_t count = 0;
    for (const std::vector<Span>* spans : {&ring, &inside}) {
      auto at = std::lower_bound(spans->begin(), spans->end(), y, [](const Span& s, int r) { return s.y < r; });
      for (; at != spans->end() && at->y == y; ++at) {
        if (count == std::size(pieces)) return false;
        pieces[count++] = *at;
      }
    }
    // At most three pieces: sorted in place (std::sort's unrolled paths
    // only draw array-bounds warnings here).
    for (size_t k = 1; k < count; ++k)
      for (size_t j = k; j > 0 && pieces[j].x0 < pieces[j - 1].x0; --j) std::swap(pieces[j], pieces[j - 1]);
    for (size_t k = 1; k < count; ++k)
      if (pieces[k].x0 != pieces[k - 1].x1) return false;
    if (count == 0) return true;
    const int x0 = pieces[0].x0, x1 = pieces[count - 1].x1;
    row.count = x1 - x0;
    if (by.Above(y + d.top)) {
      row.from = x1 - 1;
      row.step = -1;
    } else {
      row.from = x0;
    }
    return true;
  };
  EndRow upper, lower;
  if (!endRow(top, upper) || (bottom != top && !endRow(bottom, lower))) return false;
  bool unused = false;
  auto rowRun = [&](const EndRow& row) {
    return CountingRun(by, size_t(row.count), [&by, &d, &unused, row](size_t i) {
      return by.Make(row.X(i) + d.left, row.y + d.top, unused);
    });
  };
  // Pixels of the order before place p in the rows between.
  const int lo = top + 1, hi = bottom - 1;
  const size_t stride = size_t(index.rows) + 1;
  auto rowsBelow = [&](size_t block, int y) {
    return int(index.above[block * stride + size_t(std::clamp(y, 0, index.rows))]);
  };
  size_t lastPlace = 0, lastCount = 0;
  auto betweenBefore = [&](size_t p) {
    if (lo > hi) return size_t(0);
    size_t from = lastPlace, count = lastCount;
    if (p < lastPlace || p - lastPlace > size_t(OutlineOrderIndex::kBlock)) {
      const size_t block = p / OutlineOrderIndex::kBlock;
      from = block * OutlineOrderIndex::kBlock;
      count = size_t(rowsBelow(block, hi + 1) - rowsBelow(block, lo));
    }
    for (size_t i = from; i < p; ++i) count += whole[i].y >= lo && whole[i].y <= hi;
    lastPlace = p;
    lastCount = count;
    return count;
  };
  DashWalk walk(pattern);
  auto paint = [&](int x, int y, size_t place) {
    AddToRuns(walk.On(int(place)) ? on : off, {x + d.left, y + d.top});
  };
  const int left = clip.left - d.left, right = clip.right - d.left;
  const int clipTop = clip.top - d.top, clipBottom = clip.bottom - d.top;
  // The rows between's pixels of the clip, marked by their places in the
  // order and so taken in it.
  const size_t words = (whole.size() + 63) / 64;
  uint64_t few[64];
  std::vector<uint64_t> many;
  uint64_t* marks = few;
  if (words > std::size(few)) {
    many.assign(words, 0);
    marks = many.data();
  } else {
    std::fill(few, few + words, 0);
  }
  size_t marked = 0;
  const int rowTo = std::min({hi, clipBottom - 1, index.rows - 1});
  for (int y = std::max({lo, clipTop, 0}); y <= rowTo;) {
    const int block = y / OutlineOrderIndex::kRowBlock;
    const int blockEnd = std::min(rowTo + 1, (block + 1) * OutlineOrderIndex::kRowBlock);
    if (index.rowBlocks[size_t(block)].Misses(left, right)) {
      y = blockEnd;
      continue;
    }
    for (; y < blockEnd; ++y) {
      const int32_t* const xs = index.xs.data();
      const int32_t* at = xs + index.rowStart[size_t(y)];
      const int32_t* const last = xs + index.rowStart[size_t(y) + 1];
      // Most rows hold a few pixels at each side, often all outside the clip.
      if (at == last || *at >= right || last[-1] < left) continue;
      if (last - at > 16)
        at = std::lower_bound(at, last, left);
      else
        while (*at < left) ++at;
      for (; at != last && *at < right; ++at) {
        const size_t place = size_t(index.places[size_t(at - xs)]);
        marks[place / 64] |= uint64_t(1) << (place % 64);
        ++marked;
      }
    }
  }
  on.reserve(marked / 2 + 16);
  off.reserve(marked / 2 + 16);
  if (marked > 0) {
    auto inUpper = rowRun(upper), inLower = rowRun(lower);
    for (size_t w = 0; w < words; ++w)
      for (uint64_t bits = marks[w]; bits != 0; bits &= bits - 1) {
        const size_t place = w * 64 + size_t(__builtin_ctzll(bits));
        const int x = whole[place].x, y = whole[place].y;
        OutlinePixel q = by.Make(x + d.left, y + d.top, unused);
        paint(x, y, betweenBefore(place) + inUpper.Before(q) + inLower.Before(q));
      }
  }
  // Each end row's pixels of the clip: their place in their own row, the
  // other row's pixels before them and the rows between's.
  auto ends = [&](const EndRow& row, const EndRow& other) {
    if (row.y < clipTop || row.y >= clipBottom) return;
    auto inOther = rowRun(other);
    auto inWhole = CountingRun(by, whole.size(), [&](size_t p) {
      return by.Make(whole[p].x + d.left, whole[p].y + d.top, unused);
    });
    lastPlace = lastCount = 0;
    for (size_t i = 0; i < size_t(row.count); ++i) {
      const int x = row.X(i);
      if (x < left || x >= right) continue;
      OutlinePixel q = by.Make(x + d.left, row.y + d.top, unused);
      paint(x, row.y, i + inOther.Before(q) + betweenBefore(inWhole.Before(q, true)));
    }
  };
  ends(upper, lower);
  if (bottom != top) ends(lower, upper);
  return true;
}

// out := world AND still, opaque, and world := blank, over a short run: the
// window's row is written through the caches, the run being a few pieces.
[[gnu::noinline]] void AndBlankRun(uint32_t* __restrict out, uint32_t* __restrict world,
                                   const uint32_t* __restrict still, int n, uint32_t blank) {
  for (int i = 0; i < n; ++i) {
    out[i] = kOpaqueBits | (world[i] & still[i] & 0x00FFFFFFu);
    world[i] = blank;
  }
}

// The same over a long run, in one pass: the window's row is written past the
// caches (it is not read again before the screen copies it, and its old
// contents need not be fetched first), and of the world only the stretches
// of sixteen not blank already are written, so that only the cache lines
// something was drawn into are dirtied. The three rows are different
// images' rows.
[[gnu::noinline]] void AndBlankRow(uint32_t* __restrict out, uint32_t* __restrict world,
                                   const uint32_t* __restrict still, int n, uint32_t blank) {
  int i = 0;
#if defined(__SSE2__)
  while (i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0) {
    out[i] = kOpaqueBits | (world[i] & still[i] & 0x00FFFFFFu);
    if (world[i] != blank) world[i] = blank;
    ++i;
  }
  const __m128i opaque = _mm_set1_epi32(int(kOpaqueBits));
  const __m128i blanks = _mm_set1_epi32(int(blank));
  for (; i + 16 <= n; i += 16) {
    _mm_prefetch(reinterpret_cast<const char*>(world + i + 64), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(still + i + 64), _MM_HINT_T0);
    __m128i* const w = reinterpret_cast<__m128i*>(world + i);
    const __m128i* const f = reinterpret_cast<const __m128i*>(still + i);
    __m128i* const o = reinterpret_cast<__m128i*>(out + i);
    const __m128i w0 = _mm_loadu_si128(w), w1 = _mm_loadu_si128(w + 1);
    const __m128i w2 = _mm_loadu_si128(w + 2), w3 = _mm_loadu_si128(w + 3);
    _mm_stream_si128(o, _mm_or_si128(_mm_and_si128(w0, _mm_loadu_si128(f)), opaque));
    _mm_stream_si128(o + 1, _mm_or_si128(_mm_and_si128(w1, _mm_loadu_si128(f + 1)), opaque));
    _mm_stream_si128(o + 2, _mm_or_si128(_mm_and_si128(w2, _mm_loadu_si128(f + 2)), opaque));
    _mm_stream_si128(o + 3, _mm_or_si128(_mm_and_si128(w3, _mm_loadu_si128(f + 3)), opaque));
    const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(w0, blanks), _mm_cmpeq_epi32(w1, blanks)),
                                       _mm_and_si128(_mm_cmpeq_epi32(w2, blanks), _mm_cmpeq_epi32(w3, blanks)));
    if (_mm_movemask_epi8(same) != 0xFFFF) {
      _mm_storeu_si128(w, blanks);
      _mm_storeu_si128(w + 1, blanks);
      _mm_storeu_si128(w + 2, blanks);
      _mm_storeu_si128(w + 3, blanks);
    }
  }
#endif
  for (; i < n; ++i) {
    out[i] = kOpaqueBits | (world[i] & still[i] & 0x00FFFFFFu);
    if (world[i] != blank) world[i] = blank;
  }
}

// One row of a block transfer between two images for the operations that
// need no pattern and come up all the time; false for the others.
[[gnu::noinline]] bool BlitRow(uint32_t* __restrict d, const uint32_t* __restrict s, int n, unsigned table) {
  switch (table) {
    case 0xCC: for (int i = 0; i < n; ++i) d[i] = kOpaqueBits | (s[i] & 0x00FFFFFFu); return true;
    case 0x88: for (int i = 0; i < n; ++i) d[i] = kOpaqueBits | (s[i] & d[i] & 0x00FFFFFFu); return true;
    case 0xEE: for (int i = 0; i < n; ++i) d[i] = kOpaqueBits | ((s[i] | d[i]) & 0x00FFFFFFu); return true;
    case 0x66: for (int i = 0; i < n; ++i) d[i] = kOpaqueBits | ((s[i] ^ d[i]) & 0x00FFFFFFu); return true;
    default: return false;
  }
}

// A shape's rows lie a whole image row apart, each a new page to the
// processor: the rows a few ahead are asked for, every cache line of them,
// so that their memory is on its way while this one is combined.
constexpr size_t kAheadRows = 4;
// The first spans of a list, and how far ahead of the one painted the list
// is asked for: a row's span is needed rows before its pixels are.
constexpr size_t kAheadSpans = 32;
[[gnu::always_inline]] inline void PrefetchSpans(const Span* spans, size_t count) {
  const char* from = reinterpret_cast<const char*>(spans);
  const size_t bytes = std::min(count, kAheadSpans) * sizeof(Span);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(from + at);
}
[[gnu::always_inline]] inline void PrefetchRun(const uint32_t* row, int x0, int x1) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(row + x0) & ~uintptr_t(63);
  const uintptr_t end = reinterpret_cast<uintptr_t>(row + x1);
  for (uintptr_t at = first; at < end; at += 64) __builtin_prefetch(reinterpret_cast<const void*>(at), 1);
}

// Writes a run of 1 to 8 pixels with two stores that may overlap: a wide
// line's rows change their length from one to the next, which a loop over
// the pixels would mispredict at every row.
[[gnu::always_inline]] inline void CopyShortRun(uint32_t* p, int n, uint32_t v) {
#if defined(__SSE2__)
  if (n >= 4) {
    const __m128i four = _mm_set1_epi32(int(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), four);
    return;
  }
#else
  if (n >= 4) {
    for (int i = 0; i < n; ++i) p[i] = v;
    return;
  }
#endif
  if (n >= 2) {
    const uint64_t two = uint64_t(v) << 32 | v;
    std::memcpy(p, &two, sizeof two);
    std::memcpy(p + n - 2, &two, sizeof two);
    return;
  }
  p[0] = v;
}

// Runs of one pen colour combined into an image, cut to a clip, with the
// bounds of what changed; short runs of a copy are written without a call.
class PenRuns {
 public:
  PenRuns(Bitmap& target, uint32_t pen, Rop2 rop, const DevRect& clip)
      : px_(target.Pixels()), width_(target.Width()), rop_(rop), clip_(clip) {
    if (target.IsMonochrome()) pen = MonoPixel(pen);
    pen_ = pen;
    copied_ = (pen & 0x00FFFFFFu) | kOpaqueBits;
  }
  [[gnu::always_inline]] void Paint(int y, int x0, int x1) {
    if (y < clip_.top || y >= clip_.bottom) return;
    x0 = std::max(x0, clip_.left);
    x1 = std::min(x1, clip_.right);
    if (x1 <= x0) return;
    uint32_t* row = px_ + size_t(y) * width_;
    if (rop_ == Rop2::CopyPen && x1 - x0 <= 8) {
      CopyShortRun(row + x0, x1 - x0, copied_);
    } else if (x1 - x0 == 1) {
      row[x0] = CombinePixel(row[x0], pen_, rop_);
    } else {
      CombineRun(row, x0, x1, pen_, rop_);
    }
    bounds_.Add(x0, y, x1);
  }
  DevRect Changed() const { return bounds_.Rect(); }

 private:
  uint32_t* px_;
  int width_;
  uint32_t pen_ = 0;
  uint32_t copied_ = 0;
  Rop2 rop_;
  DevRect clip_;
  Bounds bounds_;
};

// The dashes of a line whose counter runs past the largest int, asked pixel
// by pixel; what each kind changed is left in dashed and gapped.
void PaintDashesByPixel(Bitmap& target, uint32_t dash, uint32_t gap, Rop2 rop, bool paintGaps, const DevRect& clip,
                        DevPoint a, DevPoint b, int base, const Dashes& pattern, DevRect& dashed, DevRect& gapped) {
  PenRuns dashes(target, dash, rop, clip);
  PenRuns gaps(target, gap, rop, clip);
  DashWalk walk(pattern);
  ForLinePixels(
      a, b, [&](int x, int y, int i) {
        if (walk.On(int(uint32_t(base) + uint32_t(i))))
          dashes.Paint(y, x, x + 1);
        else if (paintGaps)
          gaps.Paint(y, x, x + 1);
      },
      &clip);
  dashed = dashes.Changed();
  gapped = gaps.Changed();
}

bool TouchesSource(Rop3 rop) {
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 2) & 0x33) != (t & 0x33);
}
bool TouchesPattern(Rop3 rop) {
  unsigned t = (rop >> 16) & 0xFF;
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

} // namespace

// ---------------------------------------------------------------------------

RasterDeviceContext::RasterDeviceContext(Bitmap target, std::shared_ptr<FontEngine> fonts, bool memory,
                                         std::function<void(const DevRect&)> onDamage)
    : target_(std::move(target)), fonts_(std::move(fonts)), memory_(memory), onDamage_(std::move(onDamage)) {}

RasterDeviceContext::~RasterDeviceContext() = default;

void RasterDeviceContext::SetTarget(Bitmap target) { target_ = std::move(target); }
void RasterDeviceContext::SetDamageCallback(std::function<void(const DevRect&)> onDamage) {
  onDamage_ = std::move(onDamage);
}

// The pen and brush handed back are copied whole, padding and all: copied
// field by field, they are put together in pieces that the caller then reads
// at once, and that read waits (a pen and a brush are selected for each of
// thousands of points at every step of a drag). The pen given, though, is
// read field by field, a caller having just made it one field at a time (a
// read of two fields at once would wait for those stores), and is kept in
// the two stores that the next call's copy of the old pen reads.
static_assert(sizeof(Pen) == 12 && offsetof(Pen, width) == 4 && offsetof(Pen, colour) == 8 &&
              sizeof(PenStyle) == 2 && std::endian::native == std::endian::little);
Pen RasterDeviceContext::SelectPen(const Pen& pen) {
  Pen old;
  std::memcpy(&old, &s_.pen, sizeof old);
  const uint64_t styleAndWidth =
      uint64_t(uint16_t(pen.style)) | uint64_t(uint32_t(pen.width)) << 32;
  const uint32_t colour = pen.colour;
  std::memcpy(reinterpret_cast<char*>(&s_.pen), &styleAndWidth, sizeof styleAndWidth);
  std::memcpy(reinterpret_cast<char*>(&s_.pen) + 8, &colour, sizeof colour);
  // Beyond the device range a width means nothing more, and keeps sums in
  // range; only such a width is written again, so the pen stays whole.
  if (pen.width < 0 || pen.width > kDeviceLimit) s_.pen.width = std::clamp(pen.width, 0, kDeviceLimit);
  return old;
}
Brush RasterDeviceContext::SelectBrush(const Brush& brush) {
  Brush old;
  std::memcpy(&old, &s_.brush, sizeof old);
  std::memcpy(&s_.brush, &brush, sizeof brush);
  return old;
}
LogFont RasterDeviceContext::SelectFont(const LogFont& font) { LogFont old = s_.font; s_.font = font; return old; }
Rop2 RasterDeviceContext::SetRop2(Rop2 rop) {
  Rop2 old = s_.rop2;
  if (int(rop) >= 1 && int(rop) <= 16) s_.rop2 = rop;
  return old;
}
ColourRef RasterDeviceContext::SetTextColour(ColourRef c) { ColourRef o = s_.textColour; s_.textColour = c; return o; }
ColourRef RasterDeviceContext::SetBkColour(ColourRef c) { ColourRef o = s_.bkColour; s_.bkColour = c; return o; }
BkMode RasterDeviceContext::SetBkMode(BkMode m) { BkMode o = s_.bkMode; s_.bkMode = m; return o; }
uint16_t RasterDeviceContext::SetTextAlign(uint16_t a) { uint16_t o = s_.textAlign; s_.textAlign = a; return o; }
PolyFillMode RasterDeviceContext::SetPolyFillMode(PolyFillMode m) { PolyFillMode o = s_.fillMode; s_.fillMode = m; return o; }
DevPoint RasterDeviceContext::SetBrushOrg(DevPoint p) { DevPoint o = s_.brushOrg; s_.brushOrg = p; return o; }
DevPoint RasterDeviceContext::SetWindowOrg(DevPoint p) { DevPoint o = s_.windowOrg; s_.windowOrg = p; return o; }
DevPoint RasterDeviceContext::SetViewportOrg(DevPoint p) { DevPoint o = s_.viewportOrg; s_.viewportOrg = p; return o; }

MapMode RasterDeviceContext::SetMapMode(MapMode mode) {
  MapMode old = s_.mapMode;
  if (mode == MapMode::Text || mode == MapMode::HiEnglish) s_.mapMode = mode;
  return old;
}

void RasterDeviceContext::SetResolution(int dpiX, int dpiY) {
  dpiX_ = std::clamp(dpiX, 1, 10000);
  dpiY_ = std::clamp(dpiY, 1, 10000);
}

DevPoint RasterDeviceContext::LPtoDP(DevPoint p) const {
  const DevPoint w = s_.windowOrg, v = s_.viewportOrg;
  if (s_.mapMode == MapMode::Text) return {p.x - w.x + v.x, p.y - w.y + v.y};
  return {int(std::lround((double(p.x) - w.x) * dpiX_ / 1000.0)) + v.x,
          int(std::lround(-(double(p.y) - w.y) * dpiY_ / 1000.0)) + v.y};
}

DevPoint RasterDeviceContext::DPtoLP(DevPoint p) const {
  const DevPoint w = s_.windowOrg, v = s_.viewportOrg;
  if (s_.mapMode == MapMode::Text) return {p.x - v.x + w.x, p.y - v.y + w.y};
  return {int(std::lround((double(p.x) - v.x) * 1000.0 / dpiX_)) + w.x,
          int(std::lround(-(double(p.y) - v.y) * 1000.0 / dpiY_)) + w.y};
}

void RasterDeviceContext::IntersectClipRect(const DevRect& logical) {
  DevRect d = DeviceRect(logical);
  if (s_.clip) {
    DevRect i = IntersectRects(*s_.clip, d);
    s_.clip = i;
  } else {
    s_.clip = d.IsEmpty() ? DevRect{} : d;
  }
}

void RasterDeviceContext::SelectClipRect(std::optional<DevRect> logical) {
  if (!logical) { s_.clip.reset(); return; }
  DevRect d = DeviceRect(*logical);
  s_.clip = d.IsEmpty() ? DevRect{} : d;
}

DevRect RasterDeviceContext::DeviceClip() const {
  DevRect surface{0, 0, target_.Width(), target_.Height()};
  return s_.clip ? IntersectRects(surface, *s_.clip) : surface;
}

DevRect RasterDeviceContext::GetClipBox() const { return DPtoLP(DeviceClip()); }

int RasterDeviceContext::SaveDC() {
  saved_.push_back(s_);
  return int(saved_.size());
}

bool RasterDeviceContext::RestoreDC(int level) {
  if (level < 0) level = int(saved_.size()) + 1 + level;
  if (level < 1 || level > int(saved_.size())) return false;
  s_ = saved_[size_t(level - 1)];
  saved_.resize(size_t(level - 1));
  return true;
}

int RasterDeviceContext::GetDeviceCaps(DeviceCap cap) const {
  switch (cap) {
    case DeviceCap::HorzRes: return target_.Width();
    case DeviceCap::VertRes: return target_.Height();
    case DeviceCap::BitsPixel: return target_.IsMonochrome() ? 1 : 32;
    case DeviceCap::Planes: return 1;
    case DeviceCap::LogPixelsX: return dpiX_;
    case DeviceCap::LogPixelsY: return dpiY_;
  }
  return 0;
}

PaletteHandle RasterDeviceContext::SelectPalette(PaletteHandle palette, bool) {
  PaletteHandle old = s_.palette;
  s_.palette = std::move(palette);
  return old;
}

int RasterDeviceContext::RealizePalette() { return 0; }

namespace {
// Bits lo..hi of a word.
uint64_t PieceMask(int lo, int hi) {
  return (hi == 63 ? ~uint64_t(0) : (uint64_t(1) << (hi + 1)) - 1) & ~((uint64_t(1) << lo) - 1);
}
}  // namespace

// Pieces of eight pixels of each row, a bit each: those drawn into since the
// last pass, and those where the window may not show the fixed picture alone
// (where the pass before put moving objects, or where nothing is known).
struct RasterDeviceContext::MovingMarks {
  static constexpr int kPiece = 8;
  int width = 0, height = 0, words = 0;
  uint64_t worldId = 0, windowId = 0, windowWrites = 0, fixedId = 0, fixedWrites = 0;
  uint32_t blank = 0;
  std::vector<uint64_t> drawn, stale;

  // Nothing known: everything may have been drawn and may show.
  // Until it has its marks it marks nothing (should memory run short).
  void Forget(int w, int h) {
    width = height = words = 0;
    const int perRow = (w + kPiece * 64 - 1) / (kPiece * 64);
    std::vector<uint64_t> all(size_t(perRow) * size_t(h), ~uint64_t(0));
    std::vector<uint64_t> also = all;
    drawn = std::move(all);
    stale = std::move(also);
    width = w;
    height = h;
    words = perRow;
  }
  void Mark(const DevRect& device) {
    const int left = std::max(device.left, 0), top = std::max(device.top, 0);
    const int right = std::min(device.right, width), bottom = std::min(device.bottom, height);
    if (right <= left || bottom <= top) return;
    const int first = left / kPiece, last = (right - 1) / kPiece;
    uint64_t* row = drawn.data() + size_t(top) * size_t(words);
    if (first / 64 == last / 64) {
      // A point or a short piece of a line: one word a row, its mask made once.
      const int w = first / 64;
      const uint64_t m = PieceMask(first - w * 64, last - w * 64);
      for (int y = top; y < bottom; ++y, row += words) row[w] |= m;
      return;
    }
    for (int y = top; y < bottom; ++y, row += words)
      for (int w = first / 64; w <= last / 64; ++w)
        row[w] |= PieceMask(std::max(first, w * 64) - w * 64, std::min(last, w * 64 + 63) - w * 64);
  }
};

void RasterDeviceContext::Damage(const DevRect& device) {
  if (!marks_ && !onDamage_) return;
  const DevRect r = IntersectRects(device, DeviceClip());
  if (marks_) marks_->Mark(r);
  if (onDamage_ && !r.IsEmpty()) onDamage_(r);
}

// Damage of a rectangle already inside the device clip, as Damage reports it.
inline void RasterDeviceContext::DamageInside(const DevRect& device) {
  if (device.IsEmpty()) return;
  if (marks_) marks_->Mark(device);
  if (onDamage_) onDamage_(device);
}

// --- painting helpers -------------------------------------------------------

uint32_t RasterDeviceContext::PenPixel() const { return ToPixel(s_.pen.colour); }

// The brush's pixel at device (x, y); *paint false where the pixel is left alone.
uint32_t RasterDeviceContext::BrushPixel(int x, int y, bool* paint) const {
  *paint = true;
  const Brush& b = s_.brush;
  if (b.style == BrushStyle::Solid) return ToPixel(b.colour);
  int px = (x - s_.brushOrg.x) & 7, py = (y - s_.brushOrg.y) & 7;
  if (b.style == BrushStyle::Pattern) {
    bool one = (b.pattern[size_t(py)] >> (7 - px)) & 1;
    return ToPixel(one ? s_.bkColour : s_.textColour);
  }
  bool on = false;
  switch (b.hatch) {
    case HatchStyle::Horizontal: on = py == 0; break;
    case HatchStyle::Vertical: on = px == 0; break;
    case HatchStyle::FDiagonal: on = px == py; break;
    case HatchStyle::BDiagonal: on = px == 7 - py; break;
    case HatchStyle::Cross: on = px == 0 || py == 0; break;
    case HatchStyle::DiagCross: on = px == py || px == 7 - py; break;
  }
  if (on) return ToPixel(b.colour);
  if (s_.bkMode == BkMode::Opaque) return ToPixel(s_.bkColour);
  *paint = false;
  return 0;
}

void RasterDeviceContext::PaintSpansPen(const Span* spans, size_t count, const DevRect& clip, int dx, int dy) {
  if (s_.pen.IsNull() || count == 0 || target_.IsNull()) return;
  uint32_t* px = target_.Pixels();
  const int w = target_.Width();
  const bool mono = target_.IsMonochrome();
  uint32_t pen = PenPixel();
  if (mono) pen = MonoPixel(pen);
  const Rop2 rop = s_.rop2;
  const uint32_t copied = (pen & 0x00FFFFFFu) | kOpaqueBits;
  // Of an outline cut by a small clip most runs lie beside it: they are
  // passed over first, in the runs' own places.
  const int64_t left = int64_t(clip.left) - dx, right = int64_t(clip.right) - dx;
  const int64_t top = int64_t(clip.top) - dy, bottom = int64_t(clip.bottom) - dy;
  Bounds bounds;
  for (size_t i = 0; i < count; ++i) {
    const Span& s = spans[i];
    if (s.x1 <= left || s.x0 >= right || s.y < top || s.y >= bottom) continue;
    // An outline's runs lie rows apart: ask for the coming ones early.
    if (i + 8 < count) {
      const Span& ahead = spans[i + 8];
      const int ay = ahead.y + dy, ax = ahead.x0 + dx;
      if (ay >= clip.top && ay < clip.bottom && ax >= clip.left && ax < clip.right)
        __builtin_prefetch(px + size_t(ay) * w + ax, 1);
    }
    const int y = s.y + dy;
    int x0 = std::max(s.x0 + dx, clip.left), x1 = std::min(s.x1 + dx, clip.right);
    if (x1 <= x0) continue;
    uint32_t* row = px + size_t(y) * w;
    if (rop == Rop2::CopyPen && x1 - x0 <= 8) {
      // Most runs of an outline or a steep line are short; a copy need not
      // read them, and their lengths vary from row to row.
      CopyShortRun(row + x0, x1 - x0, copied);
    } else if (x1 - x0 == 1) {
      row[x0] = CombinePixel(row[x0], pen, rop);
    } else {
      CombineRun(row, x0, x1, pen, rop);
    }
    bounds.Add(x0, y, x1);
  }
  if (!bounds.Rect().IsEmpty()) Damage(bounds.Rect());
}

void RasterDeviceContext::PaintSpansBrush(const Span* spans, size_t count, const Brush& brush, Rop2 rop,
                                          const DevRect& clip, int dx, int dy) {
  if (brush.IsNull() || count == 0 || target_.IsNull()) return;
  const bool solid = brush.style == BrushStyle::Solid;
  // Only a patterned brush is read back through BrushPixel.
  Brush saved;
  if (!solid) {
    saved = s_.brush;
    s_.brush = brush;
  }
  uint32_t* px = target_.Pixels();
  const int w = target_.Width();
  const bool mono = target_.IsMonochrome();
  Bounds bounds;
  uint32_t solidPixel = ToPixel(brush.colour);
  if (mono) solidPixel = MonoPixel(solidPixel);
  auto ask = [&](const Span& ahead) {
    const int ay = ahead.y + dy;
    const int ax0 = std::max(ahead.x0 + dx, clip.left), ax1 = std::min(ahead.x1 + dx, clip.right);
    if (ay >= clip.top && ay < clip.bottom && ax0 < ax1) PrefetchRun(px + size_t(ay) * w, ax0, ax1);
  };
  PrefetchSpans(spans, count);
  for (size_t i = 0; i < std::min(count, kAheadRows); ++i) ask(spans[i]);
  for (size_t i = 0; i < count; ++i) {
    const Span s{spans[i].y + dy, spans[i].x0 + dx, spans[i].x1 + dx};
    if (i + kAheadSpans < count) __builtin_prefetch(spans + i + kAheadSpans);
    if (i + kAheadRows < count) ask(spans[i + kAheadRows]);
    if (s.y < clip.top || s.y >= clip.bottom) continue;
    int x0 = std::max(s.x0, clip.left), x1 = std::min(s.x1, clip.right);
    if (x1 <= x0) continue;
    uint32_t* row = px + size_t(s.y) * w;
    bounds.Add(x0, s.y, x1);
    if (solid) {
      if (rop == Rop2::MaskPen)
        MaskRun(row + x0, x1 - x0, solidPixel | kOpaqueBits);
      else
        CombineRun(row, x0, x1, solidPixel, rop);
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      bool paint;
      uint32_t b = BrushPixel(x, s.y, &paint);
      if (!paint) continue;
      if (mono) b = MonoPixel(b);
      row[x] = kOpaqueBits | ApplyRop2(rop, b, row[x]);
    }
  }
  if (!solid) s_.brush = saved;
  if (!bounds.Rect().IsEmpty()) Damage(bounds.Rect());
}

// Pixels in drawing order; a styled pen counts its dash phase along them.
void RasterDeviceContext::PaintPixelsPen(const std::vector<DevPoint>& pixels, bool styled) {
  if (s_.pen.IsNull() || target_.IsNull()) return;
  const Dashes& pattern = DashPattern(s_.pen.style);
  if (!styled || pattern.empty() || s_.pen.width > 1) {
    if (pixels.size() > 1) {
      PaintSpansPen(RunsOf(pixels));
    } else if (!pixels.empty()) {
      PaintSpansPen({{pixels[0].y, pixels[0].x, pixels[0].x + 1}});
    }
    return;
  }
  // The dashes' runs and the gaps' are gathered as the pixels come, as
  // RunsOf gathers them from each's pixels.
  std::vector<Span> on, off;
  on.reserve(pixels.size());
  off.reserve(pixels.size());
  DashWalk walk(pattern);
  for (DevPoint p : pixels) {
    AddToRuns(walk.On(s_.styleCounter) ? on : off, p);
    ++s_.styleCounter;
  }
  PaintSpansPen(on);
  if (s_.bkMode == BkMode::Opaque && !off.empty()) {
    Pen saved = s_.pen;
    s_.pen = Pen::Solid(s_.bkColour);
    PaintSpansPen(off);
    s_.pen = saved;
  }
}

// A shape's outline; a styled one-pixel pen counts its dashes round the
// shape, counter-clockwise from the direction fromAngle seen from (cx, cy).
void RasterDeviceContext::PaintOutline(const std::vector<Span>& outline, double cx, double cy, double fromAngle) {
  if (outline.empty() || DashPattern(s_.pen.style).empty() || s_.pen.width > 1) {
    PaintSpansPen(outline);
    return;
  }
  std::vector<DevPoint> px;
  OrderOutline(outline, cx, cy, fromAngle, px);
  int saved = s_.styleCounter;
  s_.styleCounter = 0;
  PaintPixelsPen(px, true);
  s_.styleCounter = saved;
}

void RasterDeviceContext::DrawSegment(DevPoint a, DevPoint b) {
  DevPoint da = LPtoDP(a), db = LPtoDP(b);
  if (s_.pen.IsNull()) return;
  if (s_.pen.width > 1) {
    WideSegment(da, db);
    return;
  }
  // A segment far outside the surface is cut to a box around it first, so
  // a line of +-30000 pixels costs only its visible part.
  const DevRect clip = DeviceClip();
  if (clip.IsEmpty()) return;
  int64_t minx = std::min(da.x, db.x), maxx = std::max(da.x, db.x);
  int64_t miny = std::min(da.y, db.y), maxy = std::max(da.y, db.y);
  if (maxx < clip.left || minx >= clip.right || maxy < clip.top || miny >= clip.bottom) {
    // Still advance the dash phase as if it had been drawn.
    s_.styleCounter = CountedOn(s_.styleCounter, std::max(maxx - minx, maxy - miny));
    return;
  }
  // Only the visible pixels are kept; the dash phase counts them all.
  const Dashes& pattern = DashPattern(s_.pen.style);
  if (pattern.empty()) {
    ThinSolidSegment(da, db, clip);
    return;
  }
  const int base = s_.styleCounter;
  const LineWalk walk(da, db, &clip);
  s_.styleCounter = CountedOn(s_.styleCounter, walk.steps);
  if (walk.Empty() || target_.IsNull()) return;
  // A counter that would pass the largest int counts as on from there on.
  const bool counted = base >= 0 && int64_t(base) + walk.last <= INT_MAX;
  if (!counted) {
    DevRect dashed, gapped;
    PaintDashesByPixel(target_, PenPixel(), ToPixel(s_.bkColour), s_.rop2, s_.bkMode == BkMode::Opaque, clip, da, db,
                       base, pattern, dashed, gapped);
    if (!dashed.IsEmpty()) Damage(dashed);
    if (!gapped.IsEmpty()) Damage(gapped);
    return;
  }
  // Each pixel of a line is a different one, so the dashes and the gaps are
  // painted run by run as the walk reaches them; the damage of each is told
  // as before, the dashes' first. A walk is monotone on both axes, so the
  // first and the last pixel of each kind bound all of that kind.
  const bool paintGaps = s_.bkMode == BkMode::Opaque;
  uint32_t* px = target_.Pixels();
  const ImageWalk image(walk, target_.Width());
  const DevPoint start = walk.At(walk.first);
  ptrdiff_t at = ptrdiff_t(start.y) * target_.Width() + start.x;
  int64_t err = walk.ErrorAt(walk.first);
  const bool mono = target_.IsMonochrome();
  uint32_t dashPixel = PenPixel(), gapPixel = ToPixel(s_.bkColour);
  if (mono) {
    dashPixel = MonoPixel(dashPixel);
    gapPixel = MonoPixel(gapPixel);
  }
  const Rop2 rop = s_.rop2;
  WalkAhead ahead(image, px, at, err, walk.last - walk.first - 1);
  int64_t dashFirst = -1, dashLast = -1, gapFirst = -1, gapLast = -1;
  int pos = int((int64_t(base) + walk.first) % pattern.period);
  for (int64_t i = walk.first; i < walk.last;) {
    const int64_t run = std::min<int64_t>(pattern.left[size_t(pos)], walk.last - i);
    const bool on = pattern.on[size_t(pos)];
    if (on || paintGaps) {
      const uint32_t pixel = on ? dashPixel : gapPixel;
      if (rop == Rop2::CopyPen) {
        const uint32_t copied = (pixel & 0x00FFFFFFu) | kOpaqueBits;
        PaintWalking(image, ahead, px, at, err, run, [copied](uint32_t& d) { d = copied; });
      } else {
        PaintWalking(image, ahead, px, at, err, run, [pixel, rop](uint32_t& d) { d = CombinePixel(d, pixel, rop); });
      }
      int64_t& firstOfKind = on ? dashFirst : gapFirst;
      if (firstOfKind < 0) firstOfKind = i;
      (on ? dashLast : gapLast) = i + run - 1;
    } else {
      ahead.Steps(run);
      image.Skip(at, err, run);
    }
    i += run;
    pos += int(run);
    if (pos == pattern.period) pos = 0;
  }
  if (dashFirst >= 0) Damage(walk.Box(dashFirst, dashLast));
  if (gapFirst >= 0) Damage(walk.Box(gapFirst, gapLast));
}

// A solid one-pixel line combines each of its pixels straight into the image:
// every pixel of a line is a different one, so this is what painting its runs
// does, without collecting them first. The walk is cut to the clip before it
// starts and is monotone on both axes: its two ends bound what it paints.
bool RasterDeviceContext::ThinSolidSegment(DevPoint a, DevPoint b, const DevRect& clip) {
  if (target_.IsNull()) return false;
  const LineWalk walk(a, b, &clip);
  if (walk.Empty()) return true;
  uint32_t* px = target_.Pixels();
  uint32_t pen = PenPixel();
  if (target_.IsMonochrome()) pen = MonoPixel(pen);
  const Rop2 rop = s_.rop2;
  const ImageWalk image(walk, target_.Width());
  const DevPoint start = walk.At(walk.first);
  ptrdiff_t at = ptrdiff_t(start.y) * target_.Width() + start.x;
  int64_t err = walk.ErrorAt(walk.first);
  const int64_t count = walk.last - walk.first;
  WalkAhead ahead(image, px, at, err, count - 1);
  if (rop == Rop2::CopyPen) {
    // A copy writes without reading, so a steep line's misses do not wait.
    const uint32_t copied = (pen & 0x00FFFFFFu) | kOpaqueBits;
    PaintWalking(image, ahead, px, at, err, count, [copied](uint32_t& d) { d = copied; });
  } else if (rop == Rop2::XorPen) {
    const uint32_t bits = pen & 0x00FFFFFFu;
    PaintWalking(image, ahead, px, at, err, count, [bits](uint32_t& d) { d ^= bits; });
  } else {
    PaintWalking(image, ahead, px, at, err, count, [pen, rop](uint32_t& d) { d = CombinePixel(d, pen, rop); });
  }
  Damage(walk.Box(walk.first, walk.last - 1));
  return true;
}

// --- shapes kept where they lie ----------------------------------------------

namespace {

// Places for the hashes of descriptions seen lately, and how many shapes and
// spans the store holds at most (about twenty-five megabytes: the wide lines
// and polygon fills of a figure of ten thousand objects); past that it
// starts again.
constexpr size_t kPlacedSeen = 8192;
constexpr size_t kPlacedEntries = 16384;
constexpr size_t kPlacedSpanBudget = size_t(1) << 21;
// Shapes whose rows or coordinates go past these are drawn as ever.
constexpr int kTallestPlaced = 4096;
constexpr int kFarthestPlaced = 1 << 16;
constexpr int kWidestPlaced = 0xFFFF;  // a wide line's row ends are kept in 16 bits
constexpr int kMostPlacedVertices = 16;
enum PlacedKind { kPlacedCapsule = 1, kPlacedPolygon = 2 };

uint64_t HashInts(const int* v, size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  for (size_t i = 0; i < n; ++i) {
    h ^= uint32_t(v[i]);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
  }
  return h | 1;  // never the empty mark of the seen table
}

bool NearEnough(DevPoint p) { return std::abs(p.x) <= kFarthestPlaced && std::abs(p.y) <= kFarthestPlaced; }

// A kept wide line's rows are led by one word for each run of rows: the
// least left and the most right end of its rows, packed as a row is.
constexpr size_t kRowsPerBlock = 16;
constexpr uint32_t kEmptyRowBlock = 0xFFFFu;  // no pixel: left past right
size_t RowBlocks(size_t rows) { return (rows + kRowsPerBlock - 1) / kRowsPerBlock; }

// Whether the segment a-b lies wholly beside the rectangle r, its edges
// included: past one of its sides, or with all four corners strictly on one
// side of its line. False where the ends are too far out to be sure.
bool SegmentPassesBeside(DevPoint a, DevPoint b, const DevRect& r) {
  constexpr int kFar = 1 << 28;  // the cross products below stay within 64 bits
  if (std::abs(a.x) > kFar || std::abs(a.y) > kFar || std::abs(b.x) > kFar || std::abs(b.y) > kFar) return false;
  if (std::max(a.x, b.x) < r.left || std::min(a.x, b.x) > r.right || std::max(a.y, b.y) < r.top ||
      std::min(a.y, b.y) > r.bottom)
    return true;
  const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  int above = 0, below = 0;
  for (DevPoint c : {DevPoint{r.left, r.top}, DevPoint{r.right, r.top}, DevPoint{r.left, r.bottom},
                     DevPoint{r.right, r.bottom}}) {
    const int64_t side = dx * (int64_t(c.y) - a.y) - dy * (int64_t(c.x) - a.x);
    above += side > 0;
    below += side < 0;
  }
  return above == 4 || below == 4;
}

// The spans of rows [top, bottom) of a list sorted by row, within box.
std::pair<const Span*, const Span*> RowsOf(const std::vector<Span>& spans, const DevRect& box, int top, int bottom) {
  if (spans.empty()) return {nullptr, nullptr};
  if (box.top >= top && box.bottom <= bottom) return {spans.data(), spans.data() + spans.size()};
  auto first = std::lower_bound(spans.begin(), spans.end(), top, [](const Span& s, int y) { return s.y < y; });
  auto last = std::lower_bound(first, spans.end(), bottom, [](const Span& s, int y) { return s.y < y; });
  if (first == last) return {nullptr, nullptr};
  return {&*first, &*first + (last - first)};
}

} // namespace

template <class Make>
const RasterDeviceContext::PlacedShape* RasterDeviceContext::FindPlaced(const int* description, size_t size,
                                                                       Make&& make) {
  if (size > kPlacedDescription) return nullptr;
  auto same = [&](const PlacedShape& shape) {
    return shape.size == size && std::equal(description, description + size, shape.description);
  };
  // The one asked for next after the last time, and the one after it on its way.
  auto found = [&](PlacedShape* shape) {
    if (lastPlaced_ && lastPlaced_->next != shape) {
      lastPlaced_->next = shape;
      lastPlaced_->nextRows = shape->rows.empty() ? static_cast<const void*>(shape->spans.data()) : shape->rows.data();
    }
    lastPlaced_ = shape;
    if (shape->next) {
      __builtin_prefetch(shape->next);
      __builtin_prefetch(reinterpret_cast<const char*>(shape->next) + 64);
      // An empty shape has no rows: its null must not be offset.
      if (const char* rows = static_cast<const char*>(shape->nextRows))
        for (int line = 0; line < 4; ++line) __builtin_prefetch(rows + 64 * line);
    }
    return shape;
  };
  if (lastPlaced_ && lastPlaced_->next && same(*lastPlaced_->next)) return found(lastPlaced_->next);
  const uint64_t hash = HashInts(description, size);
  if (auto it = placed_.find(hash); it != placed_.end()) {
    if (same(it->second)) return found(&it->second);
    return nullptr;  // another shape under the same hash is drawn as ever
  }
  try {
    // A shape seen before is kept now. One not seen takes the place that
    // was written longer ago of its two, so two shapes sharing one place
    // cannot keep each other out of the store for ever.
    if (placedSeen_.empty()) placedSeen_.assign(2 * kPlacedSeen, 0);
    size_t one = hash & (kPlacedSeen - 1), other = (hash >> 32) & (kPlacedSeen - 1);
    if (other == one) other ^= 1;
    if (placedSeen_[2 * one] != hash && placedSeen_[2 * other] != hash) {
      const size_t older = placedSeen_[2 * other + 1] < placedSeen_[2 * one + 1] ? other : one;
      placedSeen_[2 * older] = hash;
      placedSeen_[2 * older + 1] = ++placedClock_;
      return nullptr;
    }
    PlacedShape shape;
    shape.size = size;
    std::copy(description, description + size, shape.description);
    make(shape);
    if (shape.rows.empty()) {
      shape.spans.shrink_to_fit();
      Bounds bounds;
      for (const Span& s : shape.spans) bounds.Add(s.x0, s.y, s.x1);
      shape.box = bounds.Rect();
    }
    const size_t spans = shape.spans.size() + shape.rows.size();
    if (placed_.size() >= kPlacedEntries || placedSpans_ + spans > kPlacedSpanBudget) {
      placed_.clear();
      lastPlaced_ = nullptr;
      placedSpans_ = 0;
      ++placedStarts_;
    }
    PlacedShape& kept = placed_.emplace(hash, std::move(shape)).first->second;
    placedSpans_ += spans;
    return found(&kept);
  } catch (const std::bad_alloc&) {
    return nullptr;  // short of memory the shape is drawn as ever
  }
}

// A kept fill painted with the current brush, as PaintSpansBrush paints the
// rows of it the clip holds.
void RasterDeviceContext::PaintPlacedBrush(const PlacedShape& shape, const DevRect& clip) {
  if (s_.brush.IsNull() || shape.spans.empty()) return;
  const auto [from, to] = RowsOf(shape.spans, shape.box, clip.top, clip.bottom);
  if (from) PaintSpansBrush(from, size_t(to - from), s_.brush, s_.rop2, clip);
}

// Each row of a wide line is painted as it is found: the rows are distinct,
// so this is what painting the list of them does. The rows come top to
// bottom inside the clip's rows; what changed is bounded as they are.
// A line drawn again where it was is painted from its kept rows: each row
// is what it is whichever rows around it are asked for.
void RasterDeviceContext::WideSegment(DevPoint a, DevPoint b) {
  if (s_.pen.IsNull() || target_.IsNull()) return;
  const DevRect clip = DeviceClip();
  // Its pixels' centres lie within half the pen of the line, moved half a
  // pixel at most: a line passing the clip further off paints nothing. A
  // small repaint meets many lines whose box holds it.
  const int margin = s_.pen.width + 2;
  if (clip.IsEmpty() || SegmentPassesBeside(a, b, clip.Inflate(margin, margin))) return;
  uint32_t* px = target_.Pixels();
  const size_t width = size_t(target_.Width());
  uint32_t pen = PenPixel();
  if (target_.IsMonochrome()) pen = MonoPixel(pen);
  const uint32_t copied = (pen & 0x00FFFFFFu) | kOpaqueBits;
  const Rop2 rop = s_.rop2;
  int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  auto paint = [&](int y, int x0, int x1) {
    x0 = std::max(x0, clip.left);
    x1 = std::min(x1, clip.right);
    if (x1 <= x0) return;
    uint32_t* row = px + size_t(y) * width;
    if (rop == Rop2::CopyPen && x1 - x0 <= 8) {
      CopyShortRun(row + x0, x1 - x0, copied);
    } else if (x1 - x0 == 1) {
      row[x0] = CombinePixel(row[x0], pen, rop);
    } else {
      CombineRun(row, x0, x1, pen, rop);
    }
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, y);
    bottom = y + 1;
  };
  const int penWidth = s_.pen.width;
  const PlacedShape* kept = nullptr;
  if (!clip.IsEmpty() && penWidth <= kWidestKeptPen && NearEnough(a) && NearEnough(b) &&
      std::abs(a.y - b.y) + penWidth + 3 <= kTallestPlaced && std::abs(a.x - b.x) + penWidth + 3 <= kWidestPlaced) {
    const int description[] = {kPlacedCapsule, penWidth, a.x, a.y, b.x, b.y};
    kept = FindPlaced(description, std::size(description), [&](PlacedShape& shape) {
      const std::vector<Span> spans = CapsuleSpans(a, b, penWidth, INT_MIN, INT_MAX);
      Bounds bounds;
      for (const Span& s : spans) bounds.Add(s.x0, s.y, s.x1);
      shape.box = bounds.Rect();
      if (spans.empty()) return;
      // Rows of the box without a pixel (a thin pen between pixel centres) are empty.
      const size_t height = size_t(shape.box.Height()), blocks = RowBlocks(height);
      shape.rows.assign(blocks + height, 0);
      for (size_t b = 0; b < blocks; ++b) shape.rows[b] = kEmptyRowBlock;
      for (const Span& s : spans) {
        const uint32_t x0 = uint32_t(s.x0 - shape.box.left), x1 = uint32_t(s.x1 - shape.box.left);
        const size_t at = size_t(s.y - shape.box.top);
        shape.rows[blocks + at] = x0 | x1 << 16;
        uint32_t& block = shape.rows[at / kRowsPerBlock];
        block = std::min(block & 0xFFFFu, x0) | std::max(block >> 16, x1) << 16;
      }
    });
  }
  if (kept) {
    const DevRect& box = kept->box;
    const uint32_t* blocks = kept->rows.data();
    const uint32_t* rows = blocks + RowBlocks(size_t(box.Height()));
    // A line crossing the clip's rows mostly lies beside its columns: the
    // blocks of rows whose stretch misses the columns paint nothing and are
    // passed over without reading their rows.
    const int from = std::max(box.top, clip.top), to = std::min(box.bottom, clip.bottom);
    const uint32_t left = uint32_t(std::max(clip.left - box.left, 0));
    const int64_t right = int64_t(clip.right) - box.left;
    for (int y = from; y < to;) {
      const size_t block = size_t(y - box.top) / kRowsPerBlock;
      const int blockEnd = std::min(to, box.top + int((block + 1) * kRowsPerBlock));
      const uint32_t stretch = blocks[block];
      if (int64_t(stretch & 0xFFFFu) >= right || (stretch >> 16) <= left) {
        y = blockEnd;
        continue;
      }
      for (; y < blockEnd; ++y) {
        // The rows lie a whole image row apart: ask for the coming ones early.
        if (to - y > 8) {
          const int ahead = box.left + int(rows[y + 8 - box.top] & 0xFFFFu);
          if (ahead >= clip.left && ahead < clip.right) __builtin_prefetch(px + size_t(y + 8) * width + ahead, 1);
        }
        const uint32_t row = rows[y - box.top];
        paint(y, box.left + int(row & 0xFFFFu), box.left + int(row >> 16));
      }
    }
  } else {
    ForCapsuleSpans(a, b, penWidth, clip.top, clip.bottom, clip.left, clip.right, paint);
  }
  if (right > left && bottom > top) Damage({left, top, right, bottom});
}

// --- lines -----------------------------------------------------------------

DevPoint RasterDeviceContext::MoveTo(DevPoint p) {
  DevPoint old = s_.position;
  s_.position = p;
  s_.styleCounter = 0;
  return old;
}

void RasterDeviceContext::LineTo(DevPoint p) {
  DrawSegment(s_.position, p);
  s_.position = p;
}

void RasterDeviceContext::Polyline(const DevPoint* points, int count) {
  if (!points || count < 2) return;
  int savedCounter = s_.styleCounter;
  s_.styleCounter = 0;
  if (s_.pen.width > 1 && !s_.pen.IsNull()) {
    // A wide polyline is one figure: its round joins are not painted twice.
    const DevRect clip = DeviceClip();
    std::vector<Span> all;
    for (int i = 0; i + 1 < count; ++i) {
      auto s = CapsuleSpans(LPtoDP(points[i]), LPtoDP(points[i + 1]), s_.pen.width, clip.top, clip.bottom);
      all.insert(all.end(), s.begin(), s.end());
    }
    Normalise(all);
    PaintSpansPen(all);
  } else {
    for (int i = 0; i + 1 < count; ++i) DrawSegment(points[i], points[i + 1]);
  }
  s_.styleCounter = savedCounter;
}

void RasterDeviceContext::SetPixel(DevPoint p, ColourRef c) {
  DevPoint d = LPtoDP(p);
  if (!DeviceClip().Contains(d)) return;
  uint32_t v = ToPixel(c);
  if (target_.IsMonochrome()) v = MonoPixel(v);
  target_.Pixels()[size_t(d.y) * target_.Width() + d.x] = v;
  Damage({d.x, d.y, d.x + 1, d.y + 1});
}

ColourRef RasterDeviceContext::GetPixel(DevPoint p) const {
  DevPoint d = LPtoDP(p);
  if (!DeviceClip().Contains(d)) return 0xFFFFFFFFu;
  return FromPixel(target_.Pixels()[size_t(d.y) * target_.Width() + d.x]);
}

// --- shapes ----------------------------------------------------------------

namespace {

// Outline ring and interior of a box-bounded shape. The continuous box is
// [l, r] x [t, b] in device pixels (covering pixels l..r-1).
struct ShapeCoverage {
  std::vector<Span> outline;
  std::vector<Span> interior;
};

ShapeCoverage BoxShape(const DevRect& d, double ex, double ey, const Pen& pen, const DevRect& clip,
                       bool* shiftSafe = nullptr) {
  // ex, ey: corner radii as fractions of the box (-1 = ellipse).
  ShapeCoverage c;
  auto spans = [&](double l, double t, double r, double b) {
    double rx = ex < 0 ? (r - l) / 2 : ex, ry = ey < 0 ? (b - t) / 2 : ey;
    return RoundBoxSpans(l, t, r, b, rx, ry, clip.top - 1, clip.bottom + 1, shiftSafe);
  };
  if (pen.IsNull()) {
    // One pixel less in width and height without a pen.
    c.interior = spans(d.left, d.top, d.right - 1, d.bottom - 1);
    return c;
  }
  int w = std::max(1, pen.width);
  if (w == 1) {
    auto region = spans(d.left, d.top, d.right, d.bottom);
    SplitBoundary(region, &c.outline, &c.interior);
    return c;
  }
  double l = d.left, t = d.top, r = d.right, b = d.bottom;
  if (pen.style != PenStyle::InsideFrame) {
    // The pen is centred on the thin outline.
    l -= w / 2;
    t -= w / 2;
    r += (w - 1) / 2;
    b += (w - 1) / 2;
  }
  auto outer = spans(l, t, r, b);
  c.interior = spans(l + w, t + w, r - w, b - w);
  Normalise(outer);
  Normalise(c.interior);
  c.outline = Subtract(outer, c.interior);
  return c;
}

// Which pixel centres lie in the sweep of an arc, pie or chord round the
// centre of its box, counter-clockwise from the direction of the start to that
// of the end. Every quantity is a difference of a pixel centre or an end and
// the box's centre, a multiple of half a pixel and exact, so the answers do
// not change when the box and the ends move together.
class ArcSweep {
 public:
  ArcSweep(const DevRect& g, DevPoint start, DevPoint end)
      : cx_((g.left + g.right) / 2.0), cy_((g.top + g.bottom) / 2.0),
        as_(ScreenAngle(start.x + 0.5 - cx_, start.y + 0.5 - cy_)),
        ae_(ScreenAngle(end.x + 0.5 - cx_, end.y + 0.5 - cy_)) {
    sweep_ = ae_ - as_;
    while (sweep_ <= 0) sweep_ += 2 * std::numbers::pi;
    usx_ = std::cos(as_);
    usy_ = std::sin(as_);
    uex_ = std::cos(ae_);
    uey_ = std::sin(ae_);
    wide_ = sweep_ > std::numbers::pi;
  }
  double Cx() const { return cx_; }
  double Cy() const { return cy_; }
  double StartAngle() const { return as_; }
  double EndAngle() const { return ae_; }
  double Sweep() const { return sweep_; }

  bool AngleIn(double x, double y) const {
    double t = ScreenAngle(x - cx_, y - cy_) - as_;
    while (t < 0) t += 2 * std::numbers::pi;
    return t <= sweep_ + 1e-12;
  }
  // A pixel clear of both radial lines is on one side of each, and the sides
  // decide without its angle: counter-clockwise of the start and clockwise of
  // the end for a sweep below a half turn, not the other way round for a
  // larger one. Within 1e-4 pixels of a line (or of the centre) the angle
  // decides; farther away the angle is more than 1e-9 from either line, far
  // beyond its rounding, and could not answer otherwise. The lines are those
  // of the angles as computed, so a sweep of about a half turn needs no care:
  // its two lines meet at so small an angle that only pixels next to them lie
  // between them.
  // `same` tells how many pixels to the right are sure to be decided alike:
  // each step right changes a side by -u.y, and the sides hold while both
  // stay clear by twice that. Most runs of an outline are a few pixels long,
  // where looking at each is cheaper than the divisions: ahead, the pixels of
  // the run after this one, says whether they are worth it.
  bool Contains(double x, double y, int ahead, int& same) const {
    const double vx = x - cx_, vy = cy_ - y;
    const double fromStart = usx_ * vy - usy_ * vx, fromEnd = uex_ * vy - uey_ * vx;
    same = 0;
    if (std::abs(fromStart) <= 1e-4 || std::abs(fromEnd) <= 1e-4) return AngleIn(x, y);
    if (ahead >= kWorthSkipping) same = std::min(PixelsClear(fromStart, -usy_, 2e-4), PixelsClear(fromEnd, -uey_, 2e-4));
    return wide_ ? !(fromEnd > 0 && fromStart < 0) : (fromStart > 0 && fromEnd < 0);
  }
  static constexpr int kWorthSkipping = 4;

 private:
  double cx_, cy_, as_, ae_;
  double sweep_ = 0;
  double usx_ = 0, usy_ = 0, uex_ = 0, uey_ = 0;
  bool wide_ = false;
};

// The pixels of spans (moved by dx, dy) inside clip that keep(x, y, ahead,
// same) takes, given a pixel centre and how many pixels of its run follow it;
// keep tells in same how many after it are sure to be decided alike, so a
// long stretch is passed in one step. Spans sorted by rows give spans so.
template <class Keep>
std::vector<Span> FilterSpans(const Span* first, const Span* last, int dx, int dy, const DevRect& clip, Keep&& keep) {
  std::vector<Span> out;
  const Span* from = std::lower_bound(first, last, clip.top - dy, [](const Span& s, int y) { return s.y < y; });
  out.reserve(size_t(last - from) + 8);
  for (const Span* at = from; at != last; ++at) {
    const Span s{at->y + dy, at->x0 + dx, at->x1 + dx};
    if (s.y >= clip.bottom) break;
    if (s.y < clip.top) continue;
    const int xa = std::max(s.x0, clip.left), xb = std::min(s.x1, clip.right);
    // Relative spans reach left of 0: no run is told by a place none can have.
    constexpr int kNoRun = INT_MIN;
    int run = kNoRun;
    for (int x = xa; x < xb;) {
      int same = 0;
      const bool k = keep(x + 0.5, s.y + 0.5, xb - x - 1, same);
      if (k && run == kNoRun) run = x;
      if (!k && run != kNoRun) {
        out.push_back({s.y, run, x});
        run = kNoRun;
      }
      x = int(std::min<int64_t>(xb, int64_t(x) + 1 + same));
    }
    if (run != kNoRun) out.push_back({s.y, run, xb});
  }
  return out;
}

DevRect BoundsOf(const std::vector<Span>& spans) {
  Bounds b;
  for (const Span& s : spans) b.Add(s.x0, s.y, s.x1);
  return b.Rect();
}

} // namespace

void RasterDeviceContext::Rectangle(const DevRect& r) {
  DevRect d = DeviceRect(r);
  ShapeCoverage c = BoxShape(d, 0, 0, s_.pen, DeviceClip());
  PaintSpansBrush(c.interior, s_.brush, s_.rop2);
  double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
  PaintOutline(c.outline, cx, cy, ScreenAngle(d.left - cx, d.top - cy));
}

void RasterDeviceContext::RoundRect(const DevRect& r, int cw, int ch) {
  DevRect d = DeviceRect(r);
  ShapeCoverage c = BoxShape(d, std::abs(cw) / 2.0, std::abs(ch) / 2.0, s_.pen, DeviceClip());
  PaintSpansBrush(c.interior, s_.brush, s_.rop2);
  double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
  PaintOutline(c.outline, cx, cy, ScreenAngle(d.left - cx, d.top - cy));
}

// The shape of an ellipse depends only on its box's size when every span end
// moves with the box (see RoundBoxSpans). So does the order of a styled
// outline's pixels round its centre, and so where its dashes fall, as long as
// the dashes are counted over the whole shape.
const RasterDeviceContext::ShapeSpans* RasterDeviceContext::KeptEllipse(int width, int height, bool wholeRows,
                                                                        bool plain) {
  constexpr int kLargest = kLargestKeptEllipse;
  const Pen& pen = s_.pen;
  const bool thinStyled = !plain && !pen.IsNull() && pen.width <= 1 && !DashPattern(pen.style).empty();
  if (width <= 0 || height <= 0 || width > kLargest || height > kLargest || pen.width > kWidestKeptPen) return nullptr;
  if (thinStyled && !wholeRows) return nullptr;
  const int penWidth = pen.IsNull() ? 0 : std::max(1, pen.width);
  const bool inside = pen.style == PenStyle::InsideFrame && penWidth > 1;
  const uint64_t style = thinStyled ? uint64_t(pen.style) + 1 : 0;
  const uint64_t key = uint64_t(width) | uint64_t(height) << 12 | uint64_t(penWidth) << 24 | uint64_t(inside) << 31 |
                       style << 32 | uint64_t(1) << 40;
  bool found = false;
  const ShapeSpans* kept = FindKept(key, found);
  if (found) return kept;
  bool shiftSafe = true;
  const DevRect everything{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20};
  ShapeCoverage c = BoxShape({0, 0, width, height}, -1, -1, pen, everything, &shiftSafe);
  std::unique_ptr<ShapeSpans> shape;
  if (shiftSafe) {
    shape = std::make_unique<ShapeSpans>();
    shape->interior = std::move(c.interior);
    if (thinStyled && !c.outline.empty()) {
      // As PaintOutline counts them: from the right-hand end, counter-clockwise.
      const Dashes& pattern = DashPattern(pen.style);
      std::vector<DevPoint> order, on, off;
      OrderOutline(c.outline, width / 2.0, height / 2.0, 0, order);
      DashWalk walk(pattern);
      for (size_t i = 0; i < order.size(); ++i) (walk.On(int(i)) ? on : off).push_back(order[i]);
      shape->outline = PixelsToSpans(on);
      shape->gaps = PixelsToSpans(off);
    } else {
      shape->outline = std::move(c.outline);
    }
    auto boxOf = [](const std::vector<Span>& spans) {
      Bounds b;
      for (const Span& s : spans) b.Add(s.x0, s.y, s.x1);
      return b.Rect();
    };
    shape->outlineBox = boxOf(shape->outline);
    shape->interiorBox = boxOf(shape->interior);
    shape->gapsBox = boxOf(shape->gaps);
  }
  return Keep(key, std::move(shape));
}

const RasterDeviceContext::ShapeSpans* RasterDeviceContext::KeptOutlineOrder(int width, int height) {
  if (width <= 0 || height <= 0 || width > kLargestKeptEllipse || height > kLargestKeptEllipse) return nullptr;
  const uint64_t key = uint64_t(width) | uint64_t(height) << 12 | uint64_t(1) << 24 | uint64_t(15) << 32 |
                       uint64_t(1) << 40;
  bool found = false;
  const ShapeSpans* kept = FindKept(key, found);
  if (found) return kept;
  bool shiftSafe = true;
  const DevRect everything{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20};
  ShapeCoverage c = BoxShape({0, 0, width, height}, -1, -1, Pen::BlackPen(), everything, &shiftSafe);
  std::unique_ptr<ShapeSpans> shape;
  if (shiftSafe) {
    shape = std::make_unique<ShapeSpans>();
    OrderOutline(c.outline, width / 2.0, height / 2.0, 0, shape->order, &shape->orderHasCentre);
    if (!shape->orderHasCentre) shape->orderIndex = IndexOrder(shape->order, width / 2.0, height / 2.0);
  }
  return Keep(key, std::move(shape));
}

namespace {
// A repaint asks for the kept shapes in the order it asked last time: the
// one asked for after the last is tried before the table, and remembered.
template <class Entry, class Table, class Key>
Entry* FollowOrFind(Table& table, Entry* last, const Key& key, bool& found) {
  found = true;
  Entry* entry = nullptr;
  if (last && last->next && last->nextKey == key) {
    entry = last->next;
  } else {
    auto it = table.find(key);
    if (it == table.end()) {
      found = false;
      return nullptr;
    }
    entry = it->second.get();
    if (last && entry) {
      last->next = entry;
      last->nextKey = key;
    }
  }
  if (entry && entry->next) __builtin_prefetch(entry->next);
  return entry;
}
}  // namespace

const RasterDeviceContext::ShapeSpans* RasterDeviceContext::FindKept(uint64_t key, bool& found) {
  found = true;
  if (lastEllipse_ && key == lastEllipseKey_) return lastEllipse_;
  ShapeSpans* const shape = FollowOrFind(ellipses_, lastEllipse_, key, found);
  if (!found) return nullptr;
  lastEllipseKey_ = key;
  return lastEllipse_ = shape;
}

const RasterDeviceContext::ShapeSpans* RasterDeviceContext::Keep(uint64_t key, std::unique_ptr<ShapeSpans> shape) {
  constexpr size_t kEntries = 4096;
  // About twelve megabytes of spans at most (a figure of a thousand circles of
  // different sizes); past that the kept shapes start again.
  constexpr size_t kSpanBudget = size_t(1) << 20;
  const size_t spans =
      shape ? shape->outline.size() + shape->interior.size() + shape->gaps.size() + shape->order.size() : 0;
  if (ellipses_.size() >= kEntries || keptSpans_ + spans > kSpanBudget) {
    // Nothing may point into the shapes once they are gone, even if the
    // entry below cannot be made.
    ellipses_.clear();
    lastEllipse_ = nullptr;
    keptSpans_ = 0;
    ++keptStarts_;
  }
  ShapeSpans* const kept = ellipses_.emplace(key, std::move(shape)).first->second.get();
  keptSpans_ += spans;
  lastEllipseKey_ = key;
  return lastEllipse_ = kept;
}

void RasterDeviceContext::PaintShapeSpans(const std::vector<Span>& spans, const DevRect& box, bool pen,
                                          const DevRect& clip, int dx, int dy) {
  if (spans.empty() || target_.IsNull()) return;
  const DevRect at = box.Offset(dx, dy);
  const bool inside = at.left >= clip.left && at.top >= clip.top && at.right <= clip.right && at.bottom <= clip.bottom;
  if (!inside || target_.IsMonochrome()) {
    // The spans run top to bottom: only the rows of the clip are looked at.
    auto first = std::lower_bound(spans.begin(), spans.end(), clip.top - dy,
                                  [](const Span& s, int y) { return s.y < y; });
    auto last = std::lower_bound(first, spans.end(), clip.bottom - dy, [](const Span& s, int y) { return s.y < y; });
    if (first == last) return;
    const Span* from = &*first;
    const size_t count = size_t(last - first);
    if (pen)
      PaintSpansPen(from, count, clip, dx, dy);
    else
      PaintSpansBrush(from, count, s_.brush, s_.rop2, clip, dx, dy);
    return;
  }
  // Every span is painted whole, so the damage is the shape's box, which
  // lies inside the clip.
  const uint32_t colour = pen ? PenPixel() : ToPixel(s_.brush.colour);
  const Rop2 rop = s_.rop2;
  uint32_t* px = target_.Pixels();
  const int w = target_.Width();
  const uint32_t copied = (colour & 0x00FFFFFFu) | kOpaqueBits;
  const size_t count = spans.size();
  const Span* all = spans.data();
  // The spans of a figure's many kept shapes are far apart in memory too.
  // A small shape (a point) is painted before anything asked for would come.
  const bool ahead = count > 4 * kAheadRows;
  if (ahead) {
    PrefetchSpans(all, count);
    for (size_t i = 0; i < kAheadRows; ++i)
      PrefetchRun(px + size_t(all[i].y + dy) * w, all[i].x0 + dx, all[i].x1 + dx);
  }
  for (size_t i = 0; i < count; ++i) {
    const Span& s = all[i];
    if (i + kAheadSpans < count) __builtin_prefetch(all + i + kAheadSpans);
    if (ahead && i + kAheadRows < count) {
      const Span& a = all[i + kAheadRows];
      PrefetchRun(px + size_t(a.y + dy) * w, a.x0 + dx, a.x1 + dx);
    }
    uint32_t* row = px + size_t(s.y + dy) * w;
    const int n = s.x1 - s.x0;
    if (rop == Rop2::CopyPen && n <= 8) {
      if (n > 0) CopyShortRun(row + s.x0 + dx, n, copied);
    } else if (rop == Rop2::MaskPen) {
      MaskRun(row + s.x0 + dx, n, colour | kOpaqueBits);
    } else if (s.x1 - s.x0 == 1)
      row[s.x0 + dx] = CombinePixel(row[s.x0 + dx], colour, rop);
    else
      CombineRun(row, s.x0 + dx, s.x1 + dx, colour, rop);
  }
  DamageInside(at);
}

namespace {
// Whether the two rectangles have a pixel in common: IntersectRects not empty.
inline bool Meet(const DevRect& a, const DevRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}
}  // namespace

bool RasterDeviceContext::Ellipse(const DevRect& r) {
  DevRect n = Normalised(r);
  if (!InDeviceRange(n)) return false;
  // Thousands of points are drawn at each step of a drag: the usual mapping
  // is a move, worked out here.
  const DevRect d = s_.mapMode == MapMode::Text
                        ? n.Offset(s_.viewportOrg.x - s_.windowOrg.x, s_.viewportOrg.y - s_.windowOrg.y)
                        : DeviceRect(n);
  // Nothing of it can show: skip the work (a huge circle far off the view).
  const DevRect clip = DeviceClip();
  const int grow = std::max(1, s_.pen.width);
  if (!Meet(d.Inflate(grow, grow), clip)) return true;
  const bool wholeRows = clip.top - 1 <= d.top && d.bottom <= clip.bottom + 1;
  EllipseMemo& memo = ellipseMemo_;
  const ShapeSpans* shape = nullptr;
  if (memo.shape && memo.width == d.Width() && memo.height == d.Height() && memo.penWidth == s_.pen.width &&
      memo.penStyle == s_.pen.style && memo.wholeRows == wholeRows && memo.starts == keptStarts_) {
    shape = memo.shape;
  } else {
    shape = KeptEllipse(d.Width(), d.Height(), wholeRows);
    if (shape) memo = {d.Width(), d.Height(), s_.pen.width, s_.pen.style, wholeRows, keptStarts_, shape};
  }
  if (shape) {
    // A hollow shape (the points of a drag) paints no interior.
    if (s_.brush.style == BrushStyle::Solid)
      PaintShapeSpans(shape->interior, shape->interiorBox, false, clip, d.left, d.top);
    else if (!s_.brush.IsNull())
      PaintSpansBrush(shape->interior.data(), shape->interior.size(), s_.brush, s_.rop2, clip, d.left, d.top);
    if (s_.pen.IsNull()) return true;
    PaintShapeSpans(shape->outline, shape->outlineBox, true, clip, d.left, d.top);
    if (!shape->gaps.empty() && s_.bkMode == BkMode::Opaque) {
      // The gaps between dashes in the background colour, as a line's are.
      const Pen saved = s_.pen;
      s_.pen = Pen::Solid(s_.bkColour);
      PaintShapeSpans(shape->gaps, shape->gapsBox, true, clip, d.left, d.top);
      s_.pen = saved;
    }
    return true;
  }
  return EllipseNotKept(d, clip, wholeRows);
}

// An ellipse without a kept shape, apart so that the kept ones (the points
// of a drag) are drawn without its large frame.
[[gnu::noinline]] bool RasterDeviceContext::EllipseNotKept(const DevRect& d, const DevRect& clip, bool wholeRows) {
  const bool thinStyled = !s_.pen.IsNull() && s_.pen.width <= 1 && !DashPattern(s_.pen.style).empty();
  if (thinStyled && !wholeRows && CutDashedEllipse(d, clip)) return true;
  ShapeCoverage c = BoxShape(d, -1, -1, s_.pen, clip);
  PaintSpansBrush(c.interior, s_.brush, s_.rop2);
  const double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
  if (thinStyled && !c.outline.empty()) {
    // Cut across its rows by the clip: the dashes are counted over the rows
    // the cut keeps, in the order the whole outline has.
    const ShapeSpans* whole = KeptOutlineOrder(d.Width(), d.Height());
    std::vector<DevPoint> px;
    if (whole && !whole->orderHasCentre && OrderCutOutline(c.outline, whole->order, d.left, d.top, cx, cy, px)) {
      const int saved = s_.styleCounter;
      s_.styleCounter = 0;
      PaintPixelsPen(px, true);
      s_.styleCounter = saved;
      return true;
    }
  }
  PaintOutline(c.outline, cx, cy, 0);
  return true;
}

namespace {

// The region and the outline of a pie (kind 1) or a chord (2) of device box d
// from ds to de with pen, over clip, cut from its ellipse's outline and
// interior spans (moved by dx, dy). Each pixel is decided by itself, the
// chord's or radial lines' pixels as the whole lines have them, so over a
// smaller clip they are the same pixels of it.
struct CurvePieces {
  std::vector<Span> region;
  std::vector<Span> outline;
};

CurvePieces PieOrChord(int kind, const DevRect& d, DevPoint ds, DevPoint de, const Pen& pen, const Span* outline,
                       size_t outlineCount, const Span* interior, size_t interiorCount, int dx, int dy,
                       const DevRect& clip) {
  // Geometry of the curve the outline follows.
  const DevRect g = pen.IsNull() ? DevRect{d.left, d.top, d.right - 1, d.bottom - 1} : d;
  const ArcSweep sweep(g, ds, de);
  const double cx = sweep.Cx(), cy = sweep.Cy();
  const double a = std::max(0.5, (g.right - g.left) / 2.0), b = std::max(0.5, (g.bottom - g.top) / 2.0);
  const double as = sweep.StartAngle(), ae = sweep.EndAngle();
  auto inSweep = [&](double x, double y, int ahead, int& same) { return sweep.Contains(x, y, ahead, same); };
  // Where the radial lines meet the curve.
  auto onCurve = [&](double ang) {
    double co = std::cos(ang), si = std::sin(ang);
    double t = 1.0 / std::sqrt(co * co / (a * a) + si * si / (b * b));
    return std::pair<double, double>{cx + t * co, cy - t * si};
  };
  const auto startOnCurve = onCurve(as), endOnCurve = onCurve(ae);
  const double sx = startOnCurve.first, sy = startOnCurve.second;
  const double ex = endOnCurve.first, ey = endOnCurve.second;
  auto pix = [](double x, double y) { return DevPoint{int(std::floor(x)), int(std::floor(y))}; };
  DevPoint ps = pix(sx, sy), pe = pix(ex, ey), pc = pix(cx, cy);

  CurvePieces pieces;
  std::vector<Span>& region = pieces.region;
  if (kind == 1) {
    region = FilterSpans(interior, interior + interiorCount, dx, dy, clip, inSweep);
  } else {
    // The segment lies on the side of the chord where the arc's middle is.
    const auto middle = onCurve(as + sweep.Sweep() / 2);
    const double mx = middle.first, my = middle.second;
    auto side = [&](double x, double y) { return (ex - sx) * (y - sy) - (ey - sy) * (x - sx); };
    double ms = side(mx, my);
    region = FilterSpans(interior, interior + interiorCount, dx, dy, clip,
                         [&](double x, double y, int ahead, int& same) {
                           double v = side(x, y);
                           // v is linear along the row; far more than its rounding from 0 it
                           // keeps its sign for as many pixels as its slope allows.
                           same = 0;
                           if (ahead >= ArcSweep::kWorthSkipping) {
                             const double error = 1e-9 * (std::abs(ex - sx) * (std::abs(y - sy) + 1) +
                                                          std::abs(ey - sy) * (std::abs(x - sx) + 65536)) + 1e-6;
                             same = PixelsClear(v, -(ey - sy), error);
                           }
                           return ms >= 0 ? v >= 0 : v <= 0;
                         });
  }
  Normalise(region);
  if (!pen.IsNull()) {
    std::vector<Span> arc = FilterSpans(outline, outline + outlineCount, dx, dy, clip, inSweep);
    std::vector<Span> lines;
    auto addLine = [&](DevPoint p, DevPoint q) {
      if (pen.width > 1) {
        auto sp = CapsuleSpans(p, q, pen.width, clip.top, clip.bottom);
        lines.insert(lines.end(), sp.begin(), sp.end());
      } else {
        for (DevPoint v : LinePixels(p, q, &clip)) lines.push_back({v.y, v.x, v.x + 1});
        lines.push_back({q.y, q.x, q.x + 1});
      }
    };
    if (kind == 1) {
      addLine(pc, ps);
      addLine(pc, pe);
    } else {
      addLine(ps, pe);
    }
    pieces.outline = std::move(arc);
    pieces.outline.insert(pieces.outline.end(), lines.begin(), lines.end());
    Normalise(pieces.outline);
    region = Subtract(region, pieces.outline);
  }
  return pieces;
}

} // namespace

// The cut is what BoxShape makes of the rows the clip meets (and one more on
// each side): its rows between its first and last are the whole shape's, so
// they come from the kept shape and the kept order of the whole outline; its
// first and last rows are edges from end to end, all of whose pixels count.
// The order is the same for any two pixels whatever else the outline holds,
// so the rows between stay in the whole's order, and along a row off the
// centre's it runs one way; where the rows between come in long stretches
// between two end pixels, the stretch's end is found by galloping, and only
// the pixels compared are given their directions.
bool RasterDeviceContext::CutDashedEllipse(const DevRect& d, const DevRect& clip) {
  const int width = d.Width(), height = d.Height();
  const ShapeSpans* whole = nullptr;
  const ShapeSpans* region = nullptr;
  for (int tries = 0; tries < 2 && !region; ++tries) {
    const uint64_t starts = keptStarts_;
    whole = KeptOutlineOrder(width, height);
    region = KeptEllipse(width, height, true, true);
    // Keeping the second may have let the first go.
    if (keptStarts_ != starts) region = nullptr;
  }
  if (!whole || !region || whole->orderHasCentre) return false;
  const std::vector<Span>& ring = region->outline;
  const std::vector<Span>& inside = region->interior;
  auto rowBelow = [](const std::vector<Span>& spans, int y) {
    return std::lower_bound(spans.begin(), spans.end(), y, [](const Span& s, int row) { return s.y < row; });
  };
  // Every row of the shape has outline pixels at its ends.
  const int rowLo = clip.top - 1 - d.top, rowHi = clip.bottom + 1 - d.top;
  const auto first = rowBelow(ring, rowLo), past = rowBelow(ring, rowHi);
  if (first == past) return true;
  const int top = first->y, bottom = (past - 1)->y;
  const double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
  const OutlineOrder order(cx, cy, 0);
  if (whole->orderIndex && order.Up(top + d.top) != 0 && order.Up(bottom + d.top) != 0) {
    // Only the clip's pixels are given their places (see CountCutDashes).
    std::vector<Span> on, off;
    if (!CountCutDashes(whole->order, *whole->orderIndex, ring, inside, d, clip, top, bottom, order,
                        DashPattern(s_.pen.style), on, off))
      return false;
    const auto from = rowBelow(inside, top + 1), to = rowBelow(inside, bottom);
    if (from != to) PaintSpansBrush(&*from, size_t(to - from), s_.brush, s_.rop2, clip, d.left, d.top);
    PaintSpansPen(on);
    if (s_.bkMode == BkMode::Opaque && !off.empty()) {
      const Pen saved = s_.pen;
      s_.pen = Pen::Solid(s_.bkColour);
      PaintSpansPen(off);
      s_.pen = saved;
    }
    return true;
  }
  auto before = [&](OutlinePixel& a, OutlinePixel& b) { return order.Before(a, b); };
  bool centre = false;
  // A first or last row in order: above the centre the angle falls from left
  // to right, below it grows; the centre's own row is sorted as it comes.
  auto rowInOrder = [&](int y) {
    std::vector<Span> spans(rowBelow(ring, y), rowBelow(ring, y + 1));
    spans.insert(spans.end(), rowBelow(inside, y), rowBelow(inside, y + 1));
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
    std::vector<OutlinePixel> row;
    for (const Span& s : spans)
      for (int x = s.x0; x < s.x1; ++x) row.push_back(order.Make(x + d.left, y + d.top, centre));
    const double up = cy - (y + d.top + 0.5);
    if (up > 0) {
      std::reverse(row.begin(), row.end());
    } else if (up == 0 && !std::is_sorted(row.begin(), row.end(), before)) {
      std::reverse(row.begin(), row.end());
      if (!std::is_sorted(row.begin(), row.end(), before)) std::sort(row.begin(), row.end(), before);
    }
    return row;
  };
  std::vector<OutlinePixel> ends = rowInOrder(top);
  if (bottom != top) {
    std::vector<OutlinePixel> upper = std::move(ends), lower = rowInOrder(bottom);
    ends.clear();
    ends.reserve(upper.size() + lower.size());
    std::merge(upper.begin(), upper.end(), lower.begin(), lower.end(), std::back_inserter(ends), before);
  }
  if (centre) return false;
  std::vector<DevPoint> between;
  between.reserve(whole->order.size());
  for (DevPoint p : whole->order)
    if (p.y > top && p.y < bottom) between.push_back({p.x + d.left, p.y + d.top});
  // The end pixels merged in, as std::merge(between, ends) puts them.
  std::vector<DevPoint> px;
  px.reserve(between.size() + ends.size());
  bool unused = false;
  auto made = [&](size_t k) { return order.Make(between[k].x, between[k].y, unused); };
  auto endFirst = [&](OutlinePixel& e, size_t k) {
    OutlinePixel b = made(k);
    return order.Before(e, b);
  };
  constexpr int kStretch = 8;  // pixels between taken in a row before galloping
  size_t i = 0;
  for (OutlinePixel& e : ends) {
    int taken = 0;
    while (i < between.size() && !endFirst(e, i)) {
      px.push_back(between[i++]);
      if (++taken < kStretch) continue;
      // Past i - 1 and at most hi: the first pixel e goes before.
      size_t lo = i - 1, hi = between.size(), step = 1;
      for (;;) {
        const size_t probe = lo + step;
        if (probe >= between.size()) break;
        if (endFirst(e, probe)) {
          hi = probe;
          break;
        }
        lo = probe;
        step *= 2;
      }
      while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        (endFirst(e, mid) ? hi : lo) = mid;
      }
      px.insert(px.end(), between.begin() + ptrdiff_t(i), between.begin() + ptrdiff_t(hi));
      i = hi;
      break;
    }
    px.push_back({e.x, e.y});
  }
  px.insert(px.end(), between.begin() + ptrdiff_t(i), between.end());
  // The interior of the cut is the whole's in the rows between.
  const auto from = rowBelow(inside, top + 1), to = rowBelow(inside, bottom);
  if (from != to) PaintSpansBrush(&*from, size_t(to - from), s_.brush, s_.rop2, clip, d.left, d.top);
  const int saved = s_.styleCounter;
  s_.styleCounter = 0;
  PaintPixelsPen(px, true);
  s_.styleCounter = saved;
  return true;
}

// kind 0 arc, 1 pie, 2 chord.
bool RasterDeviceContext::CurveShape(int kind, const DevRect& r, DevPoint start, DevPoint end) {
  DevRect n = Normalised(r);
  if (!InDeviceRange(n)) return false;
  auto inRange = [](DevPoint p) { return std::abs(p.x) <= kDeviceLimit && std::abs(p.y) <= kDeviceLimit; };
  if (!inRange(start) || !inRange(end)) return false;
  DevRect d = DeviceRect(n);
  DevPoint ds = LPtoDP(start), de = LPtoDP(end);
  DevRect clip = DeviceClip();
  int grow = std::max(1, s_.pen.width);
  if (IntersectRects(d.Inflate(grow, grow), clip).IsEmpty()) return true;

  if (kind == 0 && s_.pen.IsNull()) return true;
  // A repaint draws the same curves again: their pixels are kept.
  if (const KeptCurve* kept = KeptCurveShape(kind, d, ds, de))
    if (PaintKeptCurve(kind, *kept, clip, d.left, d.top)) return true;
  // The ellipse the curve is cut from, kept by size where it can be: only
  // the clip's rows of it are looked at, and those are the same either way.
  ShapeCoverage made;
  const Span *outline = nullptr, *interior = nullptr;
  size_t outlineCount = 0, interiorCount = 0;
  int dx = 0, dy = 0;
  if (const ShapeSpans* kept = KeptEllipse(d.Width(), d.Height(), true, true)) {
    outline = kept->outline.data();
    outlineCount = kept->outline.size();
    interior = kept->interior.data();
    interiorCount = kept->interior.size();
    dx = d.left;
    dy = d.top;
  } else {
    made = BoxShape(d, -1, -1, s_.pen, clip);
    outline = made.outline.data();
    outlineCount = made.outline.size();
    interior = made.interior.data();
    interiorCount = made.interior.size();
  }
  if (kind == 0) {
    const ArcSweep sweep(d, ds, de);
    PaintOutline(FilterSpans(outline, outline + outlineCount, dx, dy, clip,
                             [&](double x, double y, int ahead, int& same) {
                               return sweep.Contains(x, y, ahead, same);
                             }),
                 sweep.Cx(), sweep.Cy(), sweep.StartAngle());
    return true;
  }
  const CurvePieces pieces =
      PieOrChord(kind, d, ds, de, s_.pen, outline, outlineCount, interior, interiorCount, dx, dy, clip);
  PaintSpansBrush(pieces.region, s_.brush, s_.rop2);
  PaintSpansPen(pieces.outline);
  return true;
}

// The pixels of an arc, pie or chord cut from the kept ellipse of its size
// are all decided one by one, so those over the clip are the clip's pixels of
// the whole shape: the whole is kept and painted through the clip. An arc's
// pixels depend only on its box's size, its ends relative to the box and the
// pen (see ArcSweep), and are kept so, wherever they lie; a styled outline
// keeps its dashes counted round the whole arc, as PaintOutline counts them.
// Pies with a pen and chords are kept where they lie: where the radial lines
// and the chord meet the curve is not worked out exactly.
const RasterDeviceContext::KeptCurve* RasterDeviceContext::KeptCurveShape(int kind, const DevRect& d, DevPoint start,
                                                                          DevPoint end) {
  const Pen& pen = s_.pen;
  const int width = d.Width(), height = d.Height();
  if (width <= 0 || height <= 0 || width > kLargestKeptEllipse || height > kLargestKeptEllipse ||
      pen.width > kWidestKeptPen)
    return nullptr;
  CurveKey key;
  int shift = 0;
  for (int64_t v : {int64_t(start.x) - d.left, int64_t(start.y) - d.top, int64_t(end.x) - d.left,
                    int64_t(end.y) - d.top}) {
    if (v < INT16_MIN || v > INT16_MAX) return nullptr;
    key.ends |= uint64_t(uint16_t(int16_t(v))) << shift;
    shift += 16;
  }
  const Dashes& pattern = DashPattern(pen.style);
  // Pies and chords paint their outlines solid whatever the pen's style.
  const bool thinStyled = kind == 0 && !pen.IsNull() && pen.width <= 1 && !pattern.empty();
  const int penWidth = pen.IsNull() ? 0 : std::max(1, pen.width);
  const bool inside = pen.style == PenStyle::InsideFrame && penWidth > 1;
  key.shape = uint64_t(width) | uint64_t(height) << 12 | uint64_t(penWidth) << 24 | uint64_t(inside) << 31 |
              uint64_t(thinStyled ? int(pen.style) + 1 : 0) << 32 | uint64_t(kind) << 36;
  // A pie without a pen is its sweep of the interior alone, the same wherever it lies.
  const bool anywhere = kind == 0 || (kind == 1 && pen.IsNull());
  if (!anywhere) key.place = uint64_t(uint32_t(d.left)) | uint64_t(uint32_t(d.top)) << 32;
  bool found = false;
  if (const KeptCurve* kept = FindCurve(key, found); found) return kept;

  std::unique_ptr<KeptCurve> curve;
  if (const ShapeSpans* ellipse = KeptEllipse(width, height, true, true)) {
    const DevRect everything{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20};
    curve = std::make_unique<KeptCurve>();
    if (kind == 0) {
      const DevPoint relStart{start.x - d.left, start.y - d.top}, relEnd{end.x - d.left, end.y - d.top};
      const ArcSweep sweep({0, 0, width, height}, relStart, relEnd);
      curve->outline = FilterSpans(ellipse->outline.data(), ellipse->outline.data() + ellipse->outline.size(), 0, 0,
                                   everything, [&](double x, double y, int ahead, int& same) {
                                     return sweep.Contains(x, y, ahead, same);
                                   });
      if (thinStyled && !curve->outline.empty()) {
        OrderOutline(curve->outline, sweep.Cx(), sweep.Cy(), sweep.StartAngle(), curve->order, &curve->orderHasCentre);
        std::vector<DevPoint> on, off;
        DashWalk walk(pattern);
        for (size_t i = 0; i < curve->order.size(); ++i) (walk.On(int(i)) ? on : off).push_back(curve->order[i]);
        curve->dashes = PixelsToSpans(on);
        curve->gaps = PixelsToSpans(off);
        curve->dashesBox = BoundsOf(curve->dashes);
        curve->gapsBox = BoundsOf(curve->gaps);
      }
    } else {
      // Worked out where it lies and kept relative to its box, as the arcs are.
      CurvePieces pieces = PieOrChord(kind, d, start, end, pen, ellipse->outline.data(), ellipse->outline.size(),
                                      ellipse->interior.data(), ellipse->interior.size(), d.left, d.top, everything);
      for (Span& s : pieces.region) s = {s.y - d.top, s.x0 - d.left, s.x1 - d.left};
      for (Span& s : pieces.outline) s = {s.y - d.top, s.x0 - d.left, s.x1 - d.left};
      curve->region = std::move(pieces.region);
      curve->outline = std::move(pieces.outline);
      curve->region.shrink_to_fit();
      curve->regionBox = BoundsOf(curve->region);
    }
    curve->outline.shrink_to_fit();
    curve->outlineBox = BoundsOf(curve->outline);
  }
  return KeepCurve(key, std::move(curve));
}

const RasterDeviceContext::KeptCurve* RasterDeviceContext::FindCurve(const CurveKey& key, bool& found) {
  KeptCurve* const curve = FollowOrFind(curves_, lastCurve_, key, found);
  if (curve) lastCurve_ = curve;
  return curve;
}

const RasterDeviceContext::KeptCurve* RasterDeviceContext::KeepCurve(const CurveKey& key,
                                                                     std::unique_ptr<KeptCurve> curve) {
  constexpr size_t kEntries = 16384;
  // About twenty-five megabytes at most (ten thousand arcs of a figure);
  // past that the kept curves start again.
  constexpr size_t kSpanBudget = size_t(1) << 21;
  const size_t spans = curve ? curve->outline.size() + curve->region.size() + curve->dashes.size() +
                                   curve->gaps.size() + curve->order.size()
                             : 0;
  if (curves_.size() >= kEntries || keptCurveSpans_ + spans > kSpanBudget) {
    curves_.clear();
    lastCurve_ = nullptr;
    keptCurveSpans_ = 0;
  }
  keptCurveSpans_ += spans;
  return curves_.emplace(key, std::move(curve)).first->second.get();
}

// The kept curve with its box at (dx, dy). False, with nothing painted, where
// only the general path can tell: a styled arc cut by the clip whose order
// round the centre has a pixel on it.
bool RasterDeviceContext::PaintKeptCurve(int kind, const KeptCurve& curve, const DevRect& clip, int dx, int dy) {
  if (kind != 0) {
    if (s_.brush.style == BrushStyle::Solid)
      PaintShapeSpans(curve.region, curve.regionBox, false, clip, dx, dy);
    else
      PaintSpansBrush(curve.region.data(), curve.region.size(), s_.brush, s_.rop2, clip, dx, dy);
    if (!s_.pen.IsNull()) PaintShapeSpans(curve.outline, curve.outlineBox, true, clip, dx, dy);
    return true;
  }
  if (curve.outline.empty() || s_.pen.IsNull()) return true;
  if (s_.pen.width > 1 || DashPattern(s_.pen.style).empty()) {
    PaintShapeSpans(curve.outline, curve.outlineBox, true, clip, dx, dy);
    return true;
  }
  const DevRect at = curve.outlineBox.Offset(dx, dy);
  if (at.left >= clip.left && at.top >= clip.top && at.right <= clip.right && at.bottom <= clip.bottom) {
    // Nothing of it is cut, so its dashes are the ones counted round it whole.
    PaintShapeSpans(curve.dashes, curve.dashesBox, true, clip, dx, dy);
    if (!curve.gaps.empty() && s_.bkMode == BkMode::Opaque) {
      const Pen saved = s_.pen;
      s_.pen = Pen::Solid(s_.bkColour);
      PaintShapeSpans(curve.gaps, curve.gapsBox, true, clip, dx, dy);
      s_.pen = saved;
    }
    return true;
  }
  if (curve.orderHasCentre) return false;
  // The order of part of an outline is the order of the whole with the rest
  // left out, the centre aside: the dashes are counted over the clip's pixels.
  std::vector<DevPoint> px;
  px.reserve(curve.order.size());
  for (DevPoint p : curve.order) {
    const int x = p.x + dx, y = p.y + dy;
    if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) px.push_back({x, y});
  }
  const int saved = s_.styleCounter;
  s_.styleCounter = 0;
  PaintPixelsPen(px, true);
  s_.styleCounter = saved;
  return true;
}

bool RasterDeviceContext::Arc(const DevRect& r, DevPoint start, DevPoint end) { return CurveShape(0, r, start, end); }
bool RasterDeviceContext::Pie(const DevRect& r, DevPoint start, DevPoint end) { return CurveShape(1, r, start, end); }
bool RasterDeviceContext::Chord(const DevRect& r, DevPoint start, DevPoint end) { return CurveShape(2, r, start, end); }

void RasterDeviceContext::Polygon(const DevPoint* points, int count) {
  if (!points || count < 2) return;
  // A polygon of a few vertices (the usual interior) takes no memory of its own.
  DevPoint few[kMostPlacedVertices];
  std::vector<DevPoint> many;
  DevPoint* d = few;
  if (count > kMostPlacedVertices) {
    many.resize(size_t(count));
    d = many.data();
  }
  for (int i = 0; i < count; ++i) d[i] = LPtoDP(points[i]);
  const DevRect clip = DeviceClip();
  // A fill drawn again where it was is painted from its kept rows: each row
  // is what it is whichever rows around it are asked for.
  const PlacedShape* kept = nullptr;
  if (count >= 3 && count <= kMostPlacedVertices && !clip.IsEmpty()) {
    int description[3 + 2 * kMostPlacedVertices];
    description[0] = kPlacedPolygon;
    description[1] = int(s_.fillMode);
    description[2] = count;
    int ymin = d[0].y, ymax = d[0].y;
    bool near = true;
    for (int i = 0; i < count; ++i) {
      description[3 + 2 * i] = d[i].x;
      description[4 + 2 * i] = d[i].y;
      ymin = std::min(ymin, d[i].y);
      ymax = std::max(ymax, d[i].y);
      near = near && NearEnough(d[i]);
    }
    if (near && ymax - ymin <= kTallestPlaced) {
      const PolyFillMode mode = s_.fillMode;
      kept = FindPlaced(description, size_t(3 + 2 * count), [&](PlacedShape& shape) {
        shape.spans = PolygonSpans(d, count, mode, INT_MIN, INT_MAX);
      });
    }
  }
  if (s_.pen.IsNull()) {
    if (kept)
      PaintPlacedBrush(*kept, clip);
    else
      PaintSpansBrush(PolygonSpans(d, count, s_.fillMode, clip.top, clip.bottom), s_.brush, s_.rop2);
    return;
  }
  std::vector<Span> fill;
  if (kept) {
    const auto [from, to] = RowsOf(kept->spans, kept->box, clip.top, clip.bottom);
    fill.assign(from, to);
  } else {
    fill = PolygonSpans(d, count, s_.fillMode, clip.top, clip.bottom);
  }
  std::vector<Span> outline;
  if (s_.pen.width > 1) {
    for (int i = 0; i < count; ++i) {
      auto s = CapsuleSpans(d[size_t(i)], d[size_t((i + 1) % count)], s_.pen.width, clip.top, clip.bottom);
      outline.insert(outline.end(), s.begin(), s.end());
    }
    Normalise(outline);
    PaintSpansBrush(Subtract(fill, outline), s_.brush, s_.rop2);
    PaintSpansPen(outline);
    return;
  }
  // Thin: the closed polyline, each edge without its last pixel, so every
  // vertex is painted once.
  // Only the visible pixels are kept, so edges of +-30000 pixels cost only
  // their visible part; the dash phase still counts every pixel.
  const Dashes& pattern = DashPattern(s_.pen.style);
  std::vector<DevPoint> px, on, off;
  int phase = 0;
  DashWalk walk(pattern);
  for (int i = 0; i < count; ++i) {
    const int base = phase;
    phase += ForLinePixels(
        d[size_t(i)], d[size_t((i + 1) % count)],
        [&](int x, int y, int k) {
          if (!clip.Contains({x, y})) return;
          px.push_back({x, y});
          if (!pattern.empty()) (walk.On(base + k) ? on : off).push_back({x, y});
        },
        &clip);
  }
  outline = PixelsToSpans(px);
  PaintSpansBrush(Subtract(fill, outline), s_.brush, s_.rop2);
  if (pattern.empty()) {
    PaintSpansPen(outline);
    return;
  }
  PaintSpansPen(RunsOf(on));
  if (s_.bkMode == BkMode::Opaque && !off.empty()) {
    Pen saved = s_.pen;
    s_.pen = Pen::Solid(s_.bkColour);
    PaintSpansPen(RunsOf(off));
    s_.pen = saved;
  }
}

// --- rectangle fills and blits ------------------------------------------------

namespace {
std::vector<Span> RectSpans(const DevRect& d) {
  std::vector<Span> s;
  if (d.IsEmpty()) return s;
  s.reserve(size_t(d.Height()));
  for (int y = d.top; y < d.bottom; ++y) s.push_back({y, d.left, d.right});
  return s;
}
} // namespace

void RasterDeviceContext::FillRect(const DevRect& r, const Brush& brush) { FillDeviceRect(DeviceRect(r), brush); }

void RasterDeviceContext::FillDeviceRect(const DevRect& device, const Brush& brush) {
  DevRect d = IntersectRects(device, DeviceClip());
  if (brush.style != BrushStyle::Solid) {
    PaintSpansBrush(RectSpans(d), brush, Rop2::CopyPen);
    return;
  }
  if (d.IsEmpty() || target_.IsNull()) return;
  uint32_t p = ToPixel(brush.colour);
  if (target_.IsMonochrome()) p = MonoPixel(p);
  uint32_t* px = target_.Pixels();
  const int w = target_.Width();
  for (int y = d.top; y < d.bottom; ++y) std::fill(px + size_t(y) * w + d.left, px + size_t(y) * w + d.right, p);
  Damage(d);
}

void RasterDeviceContext::FrameRect(const DevRect& r, const Brush& brush) {
  DevRect d = DeviceRect(r);
  if (d.IsEmpty()) return;
  std::vector<Span> region = RectSpans(d), edge;
  SplitBoundary(region, &edge, nullptr);
  PaintSpansBrush(edge, brush, Rop2::CopyPen);
}

void RasterDeviceContext::InvertRect(const DevRect& r) { PatBlt(r, kDstInvert); }

bool RasterDeviceContext::PatBlt(const DevRect& r, Rop3 rop) {
  if (TouchesSource(rop)) return false;
  DevRect d = IntersectRects(DeviceRect(r), DeviceClip());
  if (d.IsEmpty() || target_.IsNull()) return true;
  const bool usesPattern = TouchesPattern(rop);
  uint32_t* px = target_.Pixels();
  const int w = target_.Width();
  const bool mono = target_.IsMonochrome();
  if (!usesPattern || s_.brush.style == BrushStyle::Solid) {
    // One pattern colour for every pixel.
    uint32_t p = 0;
    if (usesPattern) {
      p = ToPixel(s_.brush.colour);
      if (mono) p = MonoPixel(p);
    }
    const unsigned table = (rop >> 16) & 0xFFu;
    for (int y = d.top; y < d.bottom; ++y) {
      uint32_t* row = px + size_t(y) * w;
      switch (table) {
        case 0xF0: std::fill(row + d.left, row + d.right, kOpaqueBits | (p & 0x00FFFFFFu)); break;
        case 0x55: for (int x = d.left; x < d.right; ++x) row[x] = kOpaqueBits | ~row[x]; break;
        case 0x5A: for (int x = d.left; x < d.right; ++x) row[x] = kOpaqueBits | ((row[x] ^ p) & 0x00FFFFFFu); break;
        default:
          for (int x = d.left; x < d.right; ++x) row[x] = kOpaqueBits | ApplyRop3(rop, p, 0, row[x]);
          break;
      }
    }
    Damage(d);
    return true;
  }
  for (int y = d.top; y < d.bottom; ++y) {
    uint32_t* row = px + size_t(y) * w;
    for (int x = d.left; x < d.right; ++x) {
      uint32_t p = 0;
      if (usesPattern) {
        bool paint;
        p = BrushPixel(x, y, &paint);
        if (!paint) continue;
        if (s_.brush.IsNull()) continue;
        if (mono) p = MonoPixel(p);
      }
      row[x] = kOpaqueBits | ApplyRop3(rop, p, 0, row[x]);
    }
  }
  Damage(d);
  return true;
}

bool RasterDeviceContext::BitBlt(int x, int y, int width, int height, const DeviceContext& src, int srcX,
                                 int srcY, Rop3 rop) {
  // No surface is larger than this; it keeps the sums below in range.
  width = std::clamp(width, 0, 1 << 20);
  height = std::clamp(height, 0, 1 << 20);
  if (!TouchesSource(rop)) return PatBlt({x, y, x + width, y + height}, rop);
  const auto* rs = dynamic_cast<const RasterDeviceContext*>(&src);
  if (!rs || rs->target_.IsNull()) return false;
  DevPoint so = rs->LPtoDP(DevPoint{srcX, srcY});
  // The source as a bitmap seen through its own device: a colour source going
  // into a monochrome target is judged against the source's background colour.
  const Bitmap& sb = rs->target_;
  DevPoint d0 = LPtoDP(DevPoint{x, y});
  DevRect dst = IntersectRects({d0.x, d0.y, d0.x + width, d0.y + height}, DeviceClip());
  // Only where the source exists.
  dst = IntersectRects(dst, {d0.x - so.x, d0.y - so.y, d0.x - so.x + sb.Width(), d0.y - so.y + sb.Height()});
  if (dst.IsEmpty() || target_.IsNull()) return true;
  const int w = dst.Width(), h = dst.Height();
  if (!sb.IsMonochrome() && !target_.IsMonochrome() && !TouchesPattern(rop) && !sb.SameAs(target_)) {
    // Colour to colour from another surface: straight from the source, row by row.
    const unsigned table = (rop >> 16) & 0xFFu;
    const uint32_t* sp = sb.Pixels();
    uint32_t* px = target_.Pixels();
    for (int j = 0; j < h; ++j) {
      const uint32_t* s = sp + size_t(dst.top + j - d0.y + so.y) * sb.Width() + (dst.left - d0.x + so.x);
      uint32_t* d = px + size_t(dst.top + j) * target_.Width() + dst.left;
      if (!BlitRow(d, s, w, table))
        for (int i = 0; i < w; ++i) d[i] = kOpaqueBits | ApplyRop3(rop, 0, s[i], d[i]);
    }
    Damage(dst);
    return true;
  }
  // Copy the source block first, so a blit within one bitmap may overlap.
  std::vector<uint32_t> block(size_t(w) * h);
  const uint32_t* sp = sb.Pixels();
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      block[size_t(j) * w + i] = sp[size_t(dst.top + j - d0.y + so.y) * sb.Width() + (dst.left + i - d0.x + so.x)];
  const bool srcMono = sb.IsMonochrome(), dstMono = target_.IsMonochrome();
  const uint32_t text = ToPixel(s_.textColour), bk = ToPixel(s_.bkColour);
  const uint32_t srcBk = ToPixel(rs->s_.bkColour) & 0x00FFFFFFu;
  const bool usesPattern = TouchesPattern(rop);
  uint32_t* px = target_.Pixels();
  for (int j = 0; j < h; ++j) {
    uint32_t* row = px + size_t(dst.top + j) * target_.Width();
    for (int i = 0; i < w; ++i) {
      uint32_t s = block[size_t(j) * w + i];
      if (srcMono && !dstMono) s = ((s & 0x00FFFFFFu) == 0x00FFFFFFu) ? bk : text;
      else if (!srcMono && dstMono) s = ((s & 0x00FFFFFFu) == srcBk) ? 0xFFFFFFFFu : kOpaqueBits;
      uint32_t p = 0;
      if (usesPattern) {
        bool paint;
        p = BrushPixel(dst.left + i, dst.top + j, &paint);
        if (dstMono) p = MonoPixel(p);
      }
      uint32_t v = kOpaqueBits | ApplyRop3(rop, p, s, row[dst.left + i]);
      row[dst.left + i] = dstMono ? MonoPixel(v) : v;
    }
  }
  Damage(dst);
  return true;
}

bool RasterDeviceContext::ComposeMovingArea(DeviceContext& window, DeviceContext& world, const DeviceContext& fixed,
                                            int x, int y, int width, int height, const Brush& blank) {
  auto* to = dynamic_cast<RasterDeviceContext*>(&window);
  auto* scratch = dynamic_cast<RasterDeviceContext*>(&world);
  const auto* still = dynamic_cast<const RasterDeviceContext*>(&fixed);
  if (!to || !scratch || !still || blank.style != BrushStyle::Solid) return false;
  const Bitmap& w = to->target_;
  const Bitmap& s = scratch->target_;
  const Bitmap& f = still->target_;
  if (w.IsNull() || s.IsNull() || f.IsNull() || w.IsMonochrome() || s.IsMonochrome() || f.IsMonochrome()) return false;
  if (w.SameAs(s) || w.SameAs(f) || s.SameAs(f)) return false;
  if (w.Width() != s.Width() || w.Width() != f.Width() || w.Height() != s.Height() || w.Height() != f.Height())
    return false;
  if (to->s_.mapMode != MapMode::Text || scratch->s_.mapMode != MapMode::Text || still->s_.mapMode != MapMode::Text)
    return false;
  const DevPoint d = scratch->LPtoDP(DevPoint{x, y});
  if (to->LPtoDP(DevPoint{x, y}) != d || still->LPtoDP(DevPoint{x, y}) != d) return false;
  // Where each of the three calls would change pixels; they must agree.
  const DevRect blanked = IntersectRects(scratch->LPtoDP(DevRect{x, y, x + width, y + height}), scratch->DeviceClip());
  width = std::clamp(width, 0, 1 << 20);
  height = std::clamp(height, 0, 1 << 20);
  const DevRect area{d.x, d.y, d.x + width, d.y + height};
  const DevRect surface{0, 0, s.Width(), s.Height()};
  const DevRect anded = IntersectRects(IntersectRects(area, scratch->DeviceClip()), surface);
  const DevRect copied = IntersectRects(IntersectRects(area, to->DeviceClip()), surface);
  if (anded != copied || anded != blanked) return false;
  if (anded.IsEmpty()) return true;
  const uint32_t blankPixel = ToPixel(blank.colour);
  // What the world knows holds only while nothing but its own drawing wrote
  // to it, nothing wrote to the window or the fixed picture, and the blank
  // is the same.
  std::unique_ptr<MovingMarks>& kept = scratch->marks_;
  bool known = false;
  try {
    if (!kept) kept = std::make_unique<MovingMarks>();
    known = kept->width == s.Width() && kept->height == s.Height() && kept->worldId == s.Id() && s.Unshared() &&
            kept->windowId == w.Id() && kept->windowWrites == w.Writes() && kept->fixedId == f.Id() &&
            kept->fixedWrites == f.Writes() && kept->blank == blankPixel;
    if (!known) kept->Forget(s.Width(), s.Height());
  } catch (const std::bad_alloc&) {
    // Short of memory the pass is made whole, and nothing is remembered.
    kept.reset();
    known = false;
  }
  MovingMarks* const marks = kept.get();
  uint32_t* wp = to->target_.Pixels();
  uint32_t* sp = scratch->target_.Pixels();
  const uint32_t* fp = f.Pixels();
  const size_t stride = size_t(s.Width());
  if (!known) {
    const int n = anded.Width();
    for (int row = anded.top; row < anded.bottom; ++row) {
      const size_t at = size_t(row) * stride + size_t(anded.left);
      AndBlankRow(wp + at, sp + at, fp + at, n, blankPixel);
    }
#if defined(__SSE2__)
    _mm_sfence();  // the streamed rows are in memory before anyone reads them
#endif
  }
  // The pieces wholly inside the area; those it only meets keep their marks.
  constexpr int kPiece = MovingMarks::kPiece;
  const int inFirst = (anded.left + kPiece - 1) / kPiece, inLast = anded.right / kPiece - 1;
  const int first = anded.left / kPiece, last = (anded.right - 1) / kPiece;
  constexpr int kStreamedRun = 64;
  bool streamed = false;
  for (int row = anded.top; marks && row < anded.bottom; ++row) {
    uint64_t* drawn = marks->drawn.data() + size_t(row) * size_t(marks->words);
    uint64_t* stale = marks->stale.data() + size_t(row) * size_t(marks->words);
    if (known) {
      uint32_t* out = wp + size_t(row) * stride;
      uint32_t* world = sp + size_t(row) * stride;
      const uint32_t* still = fp + size_t(row) * stride;
      // The next row's first marked pixels are asked for now: a row's run
      // starts where no stream of reads has led the caches.
      if (row + 1 < anded.bottom) {
        const uint64_t* nextDrawn = drawn + marks->words;
        const uint64_t* nextStale = stale + marks->words;
        for (int word = first / 64; word <= last / 64; ++word) {
          const uint64_t bits = nextDrawn[word] | nextStale[word];
          if (bits == 0) continue;
          const int x = std::max(anded.left, (word * 64 + __builtin_ctzll(bits)) * kPiece);
          for (int ahead = 0; ahead < std::min(64, anded.right - x); ahead += 16) {
            __builtin_prefetch(world + stride + x + ahead);
            __builtin_prefetch(still + stride + x + ahead);
          }
          break;
        }
      }
      for (int piece = first; piece <= last;) {
        const int word = piece / 64;
        uint64_t bits = (drawn[word] | stale[word]) >> (piece % 64);
        if (bits == 0) {
          piece = (word + 1) * 64;
          continue;
        }
        if ((bits & 1) == 0) {
          piece += __builtin_ctzll(bits);
          continue;
        }
        // A run of marked pieces, cut to the area.
        int end = piece;
        // Across words while the marks go on to a word's end.
        for (;;) {
          const int w = end / 64;
          const uint64_t rest = ~((drawn[w] | stale[w]) >> (end % 64));
          const int more = rest == 0 ? 64 - end % 64 : __builtin_ctzll(rest);
          end += more;
          if (more == 0 || end % 64 != 0 || end > last) break;
        }
        const int x0 = std::max(anded.left, piece * kPiece), x1 = std::min(anded.right, end * kPiece);
        // A long run goes past the caches as a whole pass does.
        if (x1 - x0 >= kStreamedRun) {
          AndBlankRow(out + x0, world + x0, still + x0, x1 - x0, blankPixel);
          streamed = true;
        } else if (x1 > x0) {
          AndBlankRun(out + x0, world + x0, still + x0, x1 - x0, blankPixel);
        }
        piece = end;
      }
    }
    // The window now shows moving objects where something was drawn; the
    // world is blank.
    for (int word = inFirst / 64; inFirst <= inLast && word <= inLast / 64; ++word) {
      const uint64_t m = PieceMask(std::max(inFirst, word * 64) - word * 64, std::min(inLast, word * 64 + 63) - word * 64);
      stale[word] = (stale[word] & ~m) | (drawn[word] & m);
      drawn[word] &= ~m;
    }
  }
#if defined(__SSE2__)
  if (streamed) _mm_sfence();
#endif
  if (marks) {
    marks->worldId = s.Id();
    marks->windowId = w.Id();
    marks->windowWrites = w.Writes();
    marks->fixedId = f.Id();
    marks->fixedWrites = f.Writes();
    marks->blank = blankPixel;
  }
  // What the pass itself changed is not drawing of the world's own.
  std::unique_ptr<MovingMarks> keep = std::move(kept);
  scratch->Damage(anded);
  to->Damage(anded);
  scratch->Damage(anded);
  kept = std::move(keep);
  return true;
}

bool RasterDeviceContext::BlitBitmap(int x, int y, int width, int height, const Bitmap& src, int srcX, int srcY,
                                     Rop3 rop) {
  if (src.IsNull()) return false;
  RasterDeviceContext mem(src, fonts_, true);
  mem.s_.bkColour = s_.bkColour;
  return BitBlt(x, y, width, height, mem, srcX, srcY, rop);
}

bool RasterDeviceContext::StretchBitmap(const DevRect& dest, const Bitmap& src) {
  if (src.IsNull() || target_.IsNull()) return false;
  const DevRect d = LPtoDP(dest);
  if (d.IsEmpty()) return true;
  const DevRect vis = IntersectRects(d, DeviceClip());
  if (vis.IsEmpty()) return true;
  const int64_t w = d.Width(), h = d.Height();
  const int sw = src.Width(), sh = src.Height();
  const uint32_t* sp = src.Pixels();
  // A box of ordinary size is scaled whole (averaged or blended); a huge one
  // takes the nearest source pixel for what shows of it.
  constexpr int64_t kLargestScaledBox = int64_t(2048) * 2048;
  Bitmap scaled;
  if (w * h <= kLargestScaledBox) scaled = ScaleBitmap(src, int(w), int(h));
  const bool dstMono = target_.IsMonochrome();
  uint32_t* px = target_.Pixels();
  for (int y = vis.top; y < vis.bottom; ++y) {
    uint32_t* row = px + size_t(y) * target_.Width();
    const int64_t sy = scaled.IsNull() ? (int64_t(y - d.top) * sh) / h : y - d.top;
    for (int x = vis.left; x < vis.right; ++x) {
      uint32_t v;
      if (scaled.IsNull())
        v = sp[size_t(sy) * sw + size_t((int64_t(x - d.left) * sw) / w)];
      else
        v = scaled.Pixels()[size_t(sy) * size_t(w) + size_t(x - d.left)];
      v |= kOpaqueBits;
      row[x] = dstMono ? MonoPixel(v) : v;
    }
  }
  Damage(vis);
  return true;
}

// --- text -----------------------------------------------------------------------

DevSize RasterDeviceContext::GetTextExtent(std::string_view gbk) const {
  if (!fonts_) return {};
  return fonts_->Extent(s_.font, gbk);
}

TextMetrics RasterDeviceContext::GetTextMetrics() const {
  if (!fonts_) return {};
  return fonts_->Metrics(s_.font);
}

bool RasterDeviceContext::CanCreateFont(const LogFont& font) const { return fonts_ && fonts_->CanCreate(font); }

// Paints the glyphs of the text with its top-left at a device point; not
// through the raster operation. clipDevice narrows the clip when given.
void RasterDeviceContext::PaintGlyphs(DevPoint topLeft, std::string_view gbk, const DevRect* clipDevice) {
  if (!fonts_ || gbk.empty() || target_.IsNull()) return;
  GlyphMask mask = fonts_->Render(s_.font, gbk);
  DevRect clip = DeviceClip();
  if (clipDevice) clip = IntersectRects(clip, *clipDevice);
  DevRect box = IntersectRects({topLeft.x, topLeft.y, topLeft.x + mask.width, topLeft.y + mask.height}, clip);
  if (box.IsEmpty()) return;
  uint32_t colour = ToPixel(s_.textColour);
  if (target_.IsMonochrome()) colour = MonoPixel(colour);
  uint32_t* px = target_.Pixels();
  Bounds changed;
  for (int y = box.top; y < box.bottom; ++y) {
    const uint8_t* m = mask.coverage.data() + size_t(y - topLeft.y) * mask.width;
    uint32_t* row = px + size_t(y) * target_.Width();
    for (int x = box.left; x < box.right; ++x) {
      if (m[x - topLeft.x]) {
        row[x] = colour;
        changed.Add(x, y, x + 1);
      }
    }
  }
  if (!changed.Rect().IsEmpty()) Damage(changed.Rect());
}

void RasterDeviceContext::TextOut(DevPoint p, std::string_view gbk) { ExtTextOut(p, 0, nullptr, gbk, nullptr); }

void RasterDeviceContext::ExtTextOut(DevPoint p, uint16_t options, const DevRect* rect, std::string_view gbk,
                                     const int* dx) {
  if (!fonts_) return;
  TextMetrics tm = fonts_->Metrics(s_.font);
  int width = 0;
  if (dx) {
    for (size_t i = 0; i < gbk.size(); ++i) width += dx[i];
  } else {
    width = fonts_->Extent(s_.font, gbk).cx;
  }
  const bool updateCp = s_.textAlign & TextAlign::kUpdateCp;
  DevPoint origin = updateCp ? s_.position : p;
  int left = origin.x;
  switch (s_.textAlign & 6) {
    case TextAlign::kRight: left -= width; break;
    case TextAlign::kCenter: left -= width / 2; break;
    default: break;
  }
  int top = origin.y;
  switch (s_.textAlign & 24) {
    case TextAlign::kBottom: top -= tm.tmHeight; break;
    case TextAlign::kBaseline: top -= tm.tmAscent; break;
    default: break;
  }
  if (updateCp) {
    if ((s_.textAlign & 6) == TextAlign::kRight) s_.position.x -= width;
    else if ((s_.textAlign & 6) != TextAlign::kCenter) s_.position.x += width;
  }
  DevRect clipDevice;
  const DevRect* clipPtr = nullptr;
  if (rect) {
    DevRect rd = DeviceRect(*rect);
    if (options & ExtTextOption::kOpaque) FillRect(*rect, Brush::Solid(s_.bkColour));
    if (options & ExtTextOption::kClipped) {
      clipDevice = rd;
      clipPtr = &clipDevice;
    }
  }
  DevPoint tl = LPtoDP(DevPoint{left, top});
  if (s_.bkMode == BkMode::Opaque) {
    DevRect bg{tl.x, tl.y, tl.x + width, tl.y + tm.tmHeight};
    if (clipPtr) bg = IntersectRects(bg, *clipPtr);
    FillDeviceRect(bg, Brush::Solid(s_.bkColour));
  }
  if (!dx) {
    PaintGlyphs(tl, gbk, clipPtr);
    return;
  }
  int x = tl.x;
  for (size_t i = 0; i < gbk.size();) {
    size_t len = GbkCharLength(gbk, i);
    PaintGlyphs({x, tl.y}, gbk.substr(i, len), clipPtr);
    for (size_t k = 0; k < len; ++k) x += dx[i + k];
    i += len;
  }
}

int RasterDeviceContext::DrawText(std::string_view gbk, DevRect& rect, uint32_t flags) {
  if (!fonts_) return 0;
  DrawTextLayout layout = LayoutDrawText(*fonts_, s_.font, gbk, rect.right - rect.left, flags);
  if (flags & DrawTextFlag::kCalcRect) {
    rect.right = rect.left + layout.width;
    rect.bottom = rect.top + layout.height;
    return layout.height;
  }
  int top = rect.top;
  if (flags & DrawTextFlag::kSingleLine) {
    if (flags & DrawTextFlag::kVCenter) top = rect.top + (rect.bottom - rect.top - layout.lineHeight) / 2;
    else if (flags & DrawTextFlag::kBottom) top = rect.bottom - layout.lineHeight;
  }
  DevRect clipDevice = DeviceRect(rect);
  const DevRect* clipPtr = (flags & DrawTextFlag::kNoClip) ? nullptr : &clipDevice;
  TextMetrics tm = fonts_->Metrics(s_.font);
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    const DrawTextLine& line = layout.lines[i];
    int left = rect.left;
    if (flags & DrawTextFlag::kCenter) left = rect.left + (rect.right - rect.left - line.width) / 2;
    else if (flags & DrawTextFlag::kRight) left = rect.right - line.width;
    int y = top + int(i) * layout.lineHeight;
    DevPoint tl = LPtoDP(DevPoint{left, y});
    if (s_.bkMode == BkMode::Opaque) {
      DevRect bg{tl.x, tl.y, tl.x + line.width, tl.y + tm.tmHeight};
      if (clipPtr) bg = IntersectRects(bg, *clipPtr);
      FillDeviceRect(bg, Brush::Solid(s_.bkColour));
    }
    PaintGlyphs(tl, line.text, clipPtr);
    if (line.underlineIndex >= 0) {
      // The mnemonic's underline, one pixel below the baseline.
      int x0 = fonts_->Extent(s_.font, std::string_view(line.text).substr(0, size_t(line.underlineIndex))).cx;
      size_t len = GbkCharLength(line.text, size_t(line.underlineIndex));
      int x1 = fonts_->Extent(s_.font, std::string_view(line.text).substr(0, size_t(line.underlineIndex) + len)).cx;
      DevRect u{tl.x + x0, tl.y + tm.tmAscent + 1, tl.x + x1, tl.y + tm.tmAscent + 2};
      if (clipPtr) u = IntersectRects(u, *clipPtr);
      FillDeviceRect(u, Brush::Solid(s_.textColour));
    }
  }
  return layout.height;
}

// --- memory contexts ------------------------------------------------------------

std::unique_ptr<DeviceContext> RasterDeviceContext::CreateCompatibleDC() const {
  return std::make_unique<RasterDeviceContext>(Bitmap::Create(1, 1, true, kBlack), fonts_, true);
}

Bitmap RasterDeviceContext::CreateCompatibleBitmap(int width, int height) const {
  return Bitmap::Create(width, height, target_.IsMonochrome(), kBlack);
}

Bitmap RasterDeviceContext::RecreateCompatibleBitmap(Bitmap old, int width, int height) const {
  // A pane's world is made again at each resize, read and activation, mostly at
  // the size it had: its pages stay mapped instead of being faulted in anew.
  if (old.Unshared() && old.Width() == width && old.Height() == height &&
      old.IsMonochrome() == target_.IsMonochrome())
    return Bitmap::Renewed(std::move(old), kBlack);
  old = Bitmap();  // gone before the new one takes its memory
  return CreateCompatibleBitmap(width, height);
}

Bitmap RasterDeviceContext::SelectBitmap(const Bitmap& bitmap) {
  if (!memory_ || bitmap.IsNull()) return Bitmap();
  Bitmap old = target_;
  target_ = bitmap;
  return old;
}

DevSize RasterDeviceContext::SurfaceSize() const { return {target_.Width(), target_.Height()}; }

} // namespace vistrel
