#pragma once

// Field-of-view and focal-length arithmetic of cameras, free of any scene. Apertures are film
// sizes in inches (the file's FilmWidth and FilmHeight), focal lengths are millimetres and
// angles are degrees.
namespace fbxsdk {

// Focal length at which the aperture spans `angle`: 25.4 * aperture / (2 tan(angle / 2)).
// Angles outside (0, 180) give 0.
double FocalLengthFromAngle(double apertureInches, double angleDegrees);
// Angle that the aperture spans at `focalLength`: 2 atan(25.4 * aperture / (2 focal)); a focal
// length of 0 or less gives 0.
double AngleFromFocalLength(double apertureInches, double focalLength);
// Angle across the other film side for the same focal length: vertical from horizontal when
// `fromAperture` is the width and `toAperture` the height, and the other way round.
double ConvertApertureAngle(double angleDegrees, double fromAperture, double toAperture);

}  // namespace fbxsdk
