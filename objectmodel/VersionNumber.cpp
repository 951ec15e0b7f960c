/*
 * Streams the version header and compares versions; the write and read orders must stay identical,
 * since the fields carry no tags.
 */
#include "objectmodel/VersionNumber.h"

#include "objectmodel/Stream.h"

#include <tuple>

void VersionNumber::SaveVersionNumber(CStream& stream) {
  const VersionNumber current = Current();
  stream << current.year << current.package << current.minor << current.wip << current.platform;
}

void VersionNumber::LoadVersionNumber(CStream& stream, short& year, short& package, short& minor, short& wip,
                                      short& platform) {
  stream >> year >> package >> minor >> wip >> platform;
}

bool VersionNumber::IsValidHeader() const {
  // The lower bound of -1 for the year lets the Headerless version pass.
  auto inRange = [](short value, short low) { return value >= low && value <= 30; };
  return inRange(year, -1) && inRange(package, 0) && inRange(minor, 0) && inRange(wip, 0);
}

bool VersionNumber::IsStrictlyPreviousTo(short y, short p, short m, short w) const {
  return std::tie(year, package, minor, wip) < std::tie(y, p, m, w);
}

bool VersionNumber::IsSameVersionAs(const VersionNumber& other) const {
  return std::tie(year, package, minor, wip) == std::tie(other.year, other.package, other.minor, other.wip);
}
