#include "animeditors/internal/CurveRaster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace curveraster {
namespace {

// Threads that run the bands of one call together with the calling thread. Started on first use
// and joined at exit; one call at a time (the GUI thread paints).
class BandPool {
 public:
  static BandPool& Get() {
    static BandPool pool;
    return pool;
  }

  int Threads() const { return static_cast<int>(_workers.size()) + 1; }

  // Runs `job` for every band of [0, bands) and returns once all have finished.
  void Run(int bands, const std::function<void(int)>& job) {
    if (_workers.empty() || bands <= 1) {
      for (int b = 0; b < bands; ++b) job(b);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _job = &job;
      _bands = bands;
      _next.store(0);
      _done = 0;
      ++_generation;
    }
    _wake.notify_all();
    Work(job, bands);
    std::unique_lock<std::mutex> lock(_mutex);
    _finished.wait(lock, [&] { return _done == bands; });
    _job = nullptr;
  }

 private:
  BandPool() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::min(cores, 8u) - 1;
    for (unsigned i = 0; i < workers; ++i) _workers.emplace_back([this] { Loop(); });
  }
  ~BandPool() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _stop = true;
    }
    _wake.notify_all();
    for (std::thread& worker : _workers) worker.join();
  }

  void Work(const std::function<void(int)>& job, int bands) {
    int finished = 0;
    for (int b = _next.fetch_add(1); b < bands; b = _next.fetch_add(1)) {
      job(b);
      ++finished;
    }
    if (finished == 0) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _done += finished;
    if (_done == _bands) _finished.notify_all();
  }

  void Loop() {
    unsigned seen = 0;
    for (;;) {
      const std::function<void(int)>* job = nullptr;
      int bands = 0;
      {
        std::unique_lock<std::mutex> lock(_mutex);
        _wake.wait(lock, [&] { return _stop || (_generation != seen && _job); });
        if (_stop) return;
        seen = _generation;
        job = _job;
        bands = _bands;
      }
      Work(*job, bands);
    }
  }

  std::vector<std::thread> _workers;
  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _finished;
  const std::function<void(int)>* _job = nullptr;
  int _bands = 0;
  int _done = 0;
  unsigned _generation = 0;
  std::atomic<int> _next{0};
  bool _stop = false;
};

// `coverage` of the segment's colour at `t` (0 at a, 1 at b) over the premultiplied pixel.
inline void Blend(uint32_t& pixel, const Segment& s, float t, float coverage) {
  auto mix = [t](uint8_t from, uint8_t to) { return float(from) + (float(to) - float(from)) * t; };
  const float alpha = mix(s.a.a, s.b.a) / 255.f * coverage;
  if (alpha <= 0.f) return;
  const float keep = 1.f - alpha;
  const float src[3] = {mix(s.a.r, s.b.r) * alpha, mix(s.a.g, s.b.g) * alpha, mix(s.a.b, s.b.b) * alpha};
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const float d = float((pixel >> (8 * c)) & 0xFFu);
    out |= uint32_t(std::min(255.f, src[c] + d * keep + 0.5f)) << (8 * c);
  }
  const float da = float(pixel >> 24);
  out |= uint32_t(std::min(255.f, alpha * 255.f + da * keep + 0.5f)) << 24;
  pixel = out;
}

// A segment's premultiplied colour at one coverage, blended over pixels with integers: red and
// blue, green and alpha, two at a time. The pixel's share is truncated, so no sum passes 255.
struct Source {
  uint32_t rb, ga, keep;  // premultiplied components as in a pixel, masked in pairs; keep 0..256
  Source() = default;
  Source(const RGBAi& c, float coverage) {
    keep = uint32_t(std::clamp(1.f - float(c.a) / 255.f * coverage, 0.f, 1.f) * 256.f + 0.5f);
    const uint32_t take = 256u - keep;
    auto part = [take](uint32_t v) { return v * take >> 8; };
    rb = part(c.r) | part(c.b) << 16;
    // Alpha exactly: an opaque pixel stays opaque under anything.
    ga = part(c.g) | (255u - (255u * keep >> 8)) << 16;
  }
  void Over(uint32_t& pixel) const {
    const uint32_t rbd = ((pixel & 0x00FF00FFu) * keep >> 8) & 0x00FF00FFu;
    const uint32_t gad = (((pixel >> 8) & 0x00FF00FFu) * keep >> 8) & 0x00FF00FFu;
    pixel = (rbd + rb) | (gad + ga) << 8;
  }
};

struct Band {
  const Area& area;
  std::vector<uint32_t>& image;
  int from, to;  // columns of the area, [from, to)
  // Multisampled: the colours of every sample of every pixel, as a multisampled target keeps them.
  uint32_t* samples = nullptr;
  size_t count = 0;
  uint32_t& At(int x, int y) const {
    return image[size_t(y - area.top) * size_t(area.width) + size_t(x - area.left)];
  }
  uint32_t& Sample(int x, int y, size_t k) const {
    return samples[(size_t(y - area.top) * size_t(area.width) + size_t(x - area.left)) * count + k];
  }
  int Left() const { return area.left + from; }
  int Right() const { return area.left + to; }  // exclusive
  int Top() const { return area.top; }
  int Bottom() const { return area.top + area.height; }  // exclusive
};

// Coordinates far outside any image are held to a range whose floor fits an int. (Without
// SSE4.1, std::floor and std::ceil are calls, which the inner loops cannot afford.)
inline int FloorInt(float v) {
  v = std::clamp(v, -1e9f, 1e9f);
  const int i = static_cast<int>(v);
  return i - (v < float(i) ? 1 : 0);
}

inline int CeilInt(float v) {
  v = std::clamp(v, -1e9f, 1e9f);
  const int i = static_cast<int>(v);
  return i + (v > float(i) ? 1 : 0);
}

// The same for a value known to lie within the image's rows, give or take a few.
inline int CeilNear(float v) {
  const int i = static_cast<int>(v);
  return i + (v > float(i) ? 1 : 0);
}

// The values of y where a + b y lies in [low, high), narrowed into [from, to); false when none.
inline bool Narrow(float a, float b, float low, float high, float& from, float& to) {
  if (b == 0.f) return a >= low && a < high;
  float p = (low - a) / b, q = (high - a) / b;
  if (p > q) std::swap(p, q);
  from = std::max(from, p);
  to = std::min(to, q);
  return from < to;
}

// The rectangle of a multisampled line: in each column, every sample position's covered rows form
// one run (the rows where the sample lies within the rectangle), and the line's colour goes over
// those samples. A shallow segment finds each sample's run (one or two rows) from its centre line
// and tests the distance along it only in its end columns.
void Multisampled(const Segment& s, const Band& band, const std::vector<float>& samples) {
  const float dx = s.bx - s.ax, dy = s.by - s.ay;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.f)) return;
  const float ux = dx / length, uy = dy / length;
  const size_t count = std::min<size_t>(samples.size() / 2, 32);
  const float reachX = 0.5f * std::fabs(uy), reachY = 0.5f * std::fabs(ux);
  const float minX = std::min(s.ax, s.bx), maxX = std::max(s.ax, s.bx);
  const int x0 = std::max(band.Left(), FloorInt(minX - reachX));
  const int x1 = std::min(band.Right() - 1, FloorInt(maxX + reachX));
  const int yMin = std::max(band.Top(), FloorInt(std::min(s.ay, s.by) - reachY));
  const int yMax = std::min(band.Bottom() - 1, FloorInt(std::max(s.ay, s.by) + reachY));
  if (yMin > yMax || x0 > x1) return;
  const bool shallow = std::fabs(dx) >= std::fabs(dy);
  // Shallow: the centre line's y at x is ay + (x - ax) slope; a sample is within half a pixel
  // across the line when its y is within `half` of it.
  const float slope = shallow ? dy / dx : 0.f, half = shallow ? 0.5f / std::fabs(ux) : 0.f;
  const bool sameColour = std::memcmp(&s.a, &s.b, sizeof(RGBAi)) == 0;
  int first[32], last[32];
  // One colour along the segment: its source, made once.
  const Source full(s.a, 1.f);
  // Inside a shallow segment, sample k's run starts at the row ceil(c + offset[k]), where c is the
  // centre line's y at the column's left edge, and is `span` rows long at most.
  float offset[32];
  const float span = 2.f * half;
  if (shallow)
    for (size_t k = 0; k < count; ++k) offset[k] = samples[2 * k] * slope - half - samples[2 * k + 1];
  for (int x = x0; x <= x1; ++x) {
    if (shallow) {
      // Columns whose samples all lie between the ends, measured along the segment, need no test
      // of that distance (a reach of half a pixel across adds at most reachX along x).
      const bool inner = float(x) >= minX + reachX + 1e-3f && float(x + 1) <= maxX - reachX - 1e-3f;
      const float c = s.ay + (float(x) - s.ax) * slope;
      if (!(c >= float(yMin) - 3.f && c <= float(yMax) + 3.f)) continue;
      for (size_t k = 0; k < count; ++k) {
        const float from = c + offset[k];
        const int f = std::max(CeilNear(from), yMin), l = std::min(CeilNear(from + span) - 1, yMax);
        for (int row = f; row <= l; ++row) {
          if (!inner) {
            const float along =
                (float(x) + samples[2 * k] - s.ax) * ux + (float(row) + samples[2 * k + 1] - s.ay) * uy;
            if (!(along >= 0.f && along < length)) continue;
          }
          if (sameColour) {
            full.Over(band.Sample(x, row, k));
          } else {
            const float cx = float(x) + 0.5f - s.ax, cy = float(row) + 0.5f - s.ay;
            Blend(band.Sample(x, row, k), s, std::clamp((cx * ux + cy * uy) / length, 0.f, 1.f), 1.f);
          }
        }
      }
      continue;
    }
    int low = yMax + 1, high = yMin - 1;
    // Columns whose samples all lie between the ends, measured along the segment, need no test of
    // that distance (a reach of half a pixel across adds at most reachX along x).
    const bool inner = shallow && float(x) >= minX + reachX + 1e-3f && float(x + 1) <= maxX - reachX - 1e-3f;
    for (size_t k = 0; k < count; ++k) {
      const float sx = float(x) + samples[2 * k], sy = samples[2 * k + 1];
      first[k] = 1;
      last[k] = 0;
      float from = -1e30f, to = 1e30f;
      if (inner) {
        const float centre = s.ay + (sx - s.ax) * slope;
        from = centre - half;
        to = centre + half;
      } else {
        const float px = sx - s.ax;
        if (!Narrow(px * ux - s.ay * uy, uy, 0.f, length, from, to) ||
            !Narrow(-px * uy - s.ay * ux, ux, -0.5f, 0.5f, from, to))
          continue;
      }
      // Rows y whose sample y + sy lies in [from, to).
      first[k] = std::max(yMin, CeilInt(from - sy));
      last[k] = std::min(yMax, CeilInt(to - sy) - 1);
      if (first[k] > last[k]) continue;
      low = std::min(low, first[k]);
      high = std::max(high, last[k]);
    }
    for (int y = low; y <= high; ++y) {
      const float cx = float(x) + 0.5f - s.ax, cy = float(y) + 0.5f - s.ay;
      const float t = sameColour ? 0.f : std::clamp((cx * ux + cy * uy) / length, 0.f, 1.f);
      for (size_t k = 0; k < count; ++k) {
        if (y < first[k] || y > last[k]) continue;
        if (sameColour)
          full.Over(band.Sample(x, y, k));
        else
          Blend(band.Sample(x, y, k), s, t, 1.f);
      }
    }
  }
}

// One pixel per column of a shallow line (per row of a steep one): the one whose centre lies within
// half a pixel of the line along the minor axis.
void SingleSampled(const Segment& s, const Band& band) {
  const float dx = s.bx - s.ax, dy = s.by - s.ay;
  if (dx == 0.f && dy == 0.f) return;
  if (std::fabs(dx) >= std::fabs(dy)) {
    const float minX = std::min(s.ax, s.bx), maxX = std::max(s.ax, s.bx);
    const int x0 = std::max(band.Left(), FloorInt(minX - 0.5f));
    const int x1 = std::min(band.Right() - 1, FloorInt(maxX));
    for (int x = x0; x <= x1; ++x) {
      const float xc = float(x) + 0.5f;
      if (xc < minX || xc >= maxX) continue;
      const float t = (xc - s.ax) / dx;
      const int y = CeilInt(s.ay + t * dy - 1.f);
      if (y < band.Top() || y >= band.Bottom()) continue;
      Blend(band.At(x, y), s, t, 1.f);
    }
  } else {
    const float minY = std::min(s.ay, s.by), maxY = std::max(s.ay, s.by);
    const int y0 = std::max(band.Top(), FloorInt(minY - 0.5f));
    const int y1 = std::min(band.Bottom() - 1, FloorInt(maxY));
    for (int y = y0; y <= y1; ++y) {
      const float yc = float(y) + 0.5f;
      if (yc < minY || yc >= maxY) continue;
      const float t = (yc - s.ay) / dy;
      const int x = CeilInt(s.ax + t * dx - 1.f);
      if (x < band.Left() || x >= band.Right()) continue;
      Blend(band.At(x, y), s, t, 1.f);
    }
  }
}

void Straighten(uint32_t& pixel) {
  const uint32_t a = pixel >> 24;
  if (a == 0 || a == 255) return;
  uint32_t out = a << 24;
  for (int c = 0; c < 3; ++c) {
    const uint32_t v = (pixel >> (8 * c)) & 0xFFu;
    out |= std::min<uint32_t>(255u, (v * 255u + a / 2) / a) << (8 * c);
  }
  pixel = out;
}

}  // namespace

void Rasterise(const std::vector<Segment>& segments, const Area& area, const std::vector<float>& samples,
               std::vector<uint32_t>& image, bool straight, const std::vector<Square>& squares) {
  image.assign(size_t(std::max(0, area.width)) * size_t(std::max(0, area.height)), 0u);
  if (area.width <= 0 || area.height <= 0) return;
  BandPool& pool = BandPool::Get();
  // Bands of 64 columns (their pixels stay in the cache while a band is drawn), each drawing the
  // segments that reach it in their order and writing only its own columns: the result does not
  // depend on which thread draws which band.
  constexpr int BandWidth = 64;
  const int bands = (area.width + BandWidth - 1) / BandWidth;
  std::vector<std::vector<uint32_t>> lists(static_cast<size_t>(bands));
  const float top = float(area.top) - 1.f, bottom = float(area.top + area.height) + 1.f;
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    // A coordinate that is not finite draws nothing.
    if (!std::isfinite(s.ax) || !std::isfinite(s.ay) || !std::isfinite(s.bx) || !std::isfinite(s.by))
      continue;
    if (std::max(s.ay, s.by) < top || std::min(s.ay, s.by) > bottom) continue;
    const int from = std::max(0, (FloorInt(std::min(s.ax, s.bx)) - 1 - area.left) / BandWidth);
    const int to = std::min(bands - 1, (FloorInt(std::max(s.ax, s.bx)) + 1 - area.left) / BandWidth);
    if (FloorInt(std::max(s.ax, s.bx)) + 1 < area.left) continue;
    for (int b = from; b <= to; ++b) lists[size_t(b)].push_back(uint32_t(i));
  }
  const bool multisampled = samples.size() >= 2;
  const size_t count = multisampled ? std::min<size_t>(samples.size() / 2, 32) : 0;
  static std::vector<uint32_t> sampleColours;
  if (multisampled) sampleColours.resize(image.size() * count);
  pool.Run(bands, [&](int index) {
    const int from = index * BandWidth;
    const Band band{area, image, from, std::min(area.width, from + BandWidth), sampleColours.data(), count};
    if (multisampled)
      for (int y = band.Top(); y < band.Bottom(); ++y)
        std::fill_n(&band.Sample(band.Left(), y, 0), size_t(band.Right() - band.Left()) * count, 0u);
    for (uint32_t i : lists[size_t(index)]) {
      if (multisampled)
        Multisampled(segments[i], band, samples);
      else
        SingleSampled(segments[i], band);
    }
    for (const Square& square : squares) {
      const int x0 = std::max(square.left, band.Left()), x1 = std::min(square.right, band.Right());
      const int y0 = std::max(square.top, band.Top()), y1 = std::min(square.bottom, band.Bottom());
      if (x0 >= x1 || y0 >= y1) continue;
      const Source source(square.color, 1.f);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          if (!multisampled) {
            source.Over(band.At(x, y));
            continue;
          }
          for (size_t k = 0; k < count; ++k) source.Over(band.Sample(x, y, k));
        }
    }
    // A pixel is the mean of its samples, as a multisampled target resolves.
    if (multisampled)
      for (int y = band.Top(); y < band.Bottom(); ++y)
        for (int x = band.Left(); x < band.Right(); ++x) {
          uint32_t sum[4] = {0, 0, 0, 0};
          for (size_t k = 0; k < count; ++k) {
            const uint32_t v = band.Sample(x, y, k);
            for (int c = 0; c < 4; ++c) sum[c] += (v >> (8 * c)) & 0xFFu;
          }
          uint32_t pixel = 0;
          for (int c = 0; c < 4; ++c) pixel |= uint32_t((sum[c] + count / 2) / count) << (8 * c);
          band.At(x, y) = pixel;
        }
    if (!straight) return;
    for (int y = band.Top(); y < band.Bottom(); ++y)
      for (int x = band.Left(); x < band.Right(); ++x) Straighten(band.At(x, y));
  });
}

}  // namespace curveraster
