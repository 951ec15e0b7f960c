/*
 * Converts a blendshape set-up between its in-memory tree and a flat stream of nested records.
 * Writing walks controllers, channels and shapes and puts each count in front of its records;
 * reading follows the same order through Reader, which compares the bytes left with what a value
 * needs before taking it. A failure at any depth comes back as false through ReadAll, and Read
 * then empties the object, so a caller gets a whole set-up or none.
 */
#include "blendshapes/BlendshapeSetUpFile.h"

#include "objectmodel/Stream.h"

namespace {

// Smallest sizes of the records, used to refuse a count the remaining bytes cannot hold before
// any record of it is read.
constexpr uint32_t MinShapeBytes = 2 + 4;           // empty name, position
constexpr uint32_t MinChannelBytes = 4 + 4 + 4;     // direction, attenuation, shape count
constexpr uint32_t MinControllerBytes = 2 + 4 + 4;  // empty name, click, channel count

// Reads the stream as a damaged file may hold it: every value is checked to have come whole.
class Reader {
 public:
  explicit Reader(CStream& stream) : _stream(stream) {}

  template <class T>
  bool Value(T& value) {
    if (_stream.GetRemaining() < sizeof(T)) return false;
    _stream.ReadRaw(value);
    return !_stream.HasReadPastEnd();
  }

  // Reads a count and refuses it when its records could not fit. With 30 bytes left and 12 per
  // channel, 2 passes (24) and 3 fails (36). The product is taken in 64 bits because it could wrap
  // in 32 and let a huge count through.
  bool Count(uint32_t& count, uint32_t minBytesEach) {
    return Value(count) && uint64_t(count) * minBytesEach <= _stream.GetRemaining();
  }

  bool Name(QString& name) {
    name.clear();
    for (;;) {
      uint16_t unit = 0;
      if (!Value(unit)) return false;
      if (unit == 0) return true;
      // Tested after the closing 0, so a name of exactly MaxNameUnits units is still accepted.
      if (name.size() >= BlendshapeSetUp::MaxNameUnits) return false;
      name.append(QChar(unit));
    }
  }

  bool AtEnd() const { return _stream.GetRemaining() == 0; }

 private:
  CStream& _stream;
};

bool ReadAll(Reader& in, BlendshapeSetUp& setUp) {
  uint32_t controllerCount = 0;
  if (!in.Value(setUp.year) || !in.Value(setUp.package) || !in.Value(setUp.minor) || !in.Value(setUp.wip) ||
      !in.Count(controllerCount, MinControllerBytes))
    return false;
  for (uint32_t c = 0; c < controllerCount; ++c) {
    BlendshapeSetUp::Controller controller;
    uint32_t channelCount = 0;
    if (!in.Name(controller.name) || !in.Value(controller.click) || !in.Count(channelCount, MinChannelBytes))
      return false;
    for (uint32_t h = 0; h < channelCount; ++h) {
      BlendshapeSetUp::Channel channel;
      uint32_t shapeCount = 0;
      if (!in.Value(channel.direction) || !in.Value(channel.attenuation) ||
          !in.Count(shapeCount, MinShapeBytes))
        return false;
      for (uint32_t s = 0; s < shapeCount; ++s) {
        BlendshapeSetUp::Shape shape;
        if (!in.Name(shape.name) || !in.Value(shape.position)) return false;
        channel.shapes.push_back(std::move(shape));
      }
      controller.channels.push_back(std::move(channel));
    }
    setUp.controllers.push_back(std::move(controller));
  }
  // Leftover bytes mean the counts and the data disagree, so they fail the read.
  return in.AtEnd();
}

}  // namespace

void BlendshapeSetUp::Write(CStream& stream) const {
  stream << year << package << minor << wip << static_cast<uint32_t>(controllers.size());
  for (const Controller& controller : controllers) {
    stream << controller.name << controller.click << static_cast<uint32_t>(controller.channels.size());
    for (const Channel& channel : controller.channels) {
      stream << channel.direction << channel.attenuation << static_cast<uint32_t>(channel.shapes.size());
      for (const Shape& shape : channel.shapes) stream << shape.name << shape.position;
    }
  }
}

bool BlendshapeSetUp::Read(CStream& stream) {
  *this = BlendshapeSetUp();
  Reader in(stream);
  // ReadAll appends to this object as it goes, so a failure may leave complete controllers behind;
  // they are dropped below.
  if (ReadAll(in, *this)) return true;
  *this = BlendshapeSetUp();
  return false;
}
