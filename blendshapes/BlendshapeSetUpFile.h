#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class CStream;

// The contents of a blendshape set-up file (".bsu"): the structure of blendshape controllers, with
// shapes named rather than stored. The file is a flat little-endian stream without header table,
// length or checksum:
//
//   int16 year, package, minor, wip         version of the program that wrote it
//   uint32 controller count, then per controller:
//     string name
//     uint32 click                          face controller's "Click"; 0xFFFFFFFF: simple controller
//     uint32 channel count, then per channel:
//       uint32 direction, float32 attenuation
//       uint32 shape count, then per shape: string shape name (empty: none), float32 position
//
// A string is its UTF-16 code units followed by one 0 unit, with no length in front.
struct BlendshapeSetUp {
  // The click written for a simple controller.
  static constexpr uint32_t SimpleControllerClick = 0xFFFFFFFFu;
  // Longest name a reader accepts, in UTF-16 units (the closing 0 unit not counted).
  static constexpr int MaxNameUnits = 4096;

  struct Shape {
    QString name;
    float position = 0.f;
  };
  struct Channel {
    uint32_t direction = 0;
    float attenuation = 1.f;
    std::vector<Shape> shapes;
  };
  struct Controller {
    QString name;
    uint32_t click = 0;
    std::vector<Channel> channels;
  };

  int16_t year = 0;
  int16_t package = 0;
  int16_t minor = 0;
  int16_t wip = 0;
  std::vector<Controller> controllers;

  // Writes the whole file to `stream` (in writing mode) at its position. Names are written up to
  // their first 0 character.
  void Write(CStream& stream) const;
  // Reads a whole file from `stream` into this object. False when the data is damaged: it ends
  // inside a record, a count promises more records than the remaining bytes can hold, a name runs
  // past MaxNameUnits, or bytes follow the last record. A damaged file leaves this object empty, so
  // that nothing is built from part of it. Counts never size an allocation.
  bool Read(CStream& stream);
};
