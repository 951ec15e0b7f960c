#pragma once

// The application's field of view is the vertical angle in degrees; an FBX camera carries its
// field of view according to its aperture mode.
namespace fbxsdk {
class FbxCamera;
class FbxAnimCurve;
class FbxAnimLayer;
class FbxProperty;
}  // namespace fbxsdk

// The property that carries the field of view in the camera's aperture mode: FieldOfViewY (both
// angles), FieldOfView (horizontal or vertical), FocalLength (focal length). `camera` is not null.
fbxsdk::FbxProperty GetFOVProperty(fbxsdk::FbxCamera* camera);

// The curve of that property in `layer`, looked up without creating it. Null when there is none.
fbxsdk::FbxAnimCurve* GetFOVAnimationCurve(fbxsdk::FbxCamera* camera, fbxsdk::FbxAnimLayer* layer);

// A value of that property as a vertical angle in degrees: unchanged for both angles and for the
// vertical mode; a horizontal angle or a focal length is turned into the vertical angle over the
// camera's film. Modes outside the four are taken as vertical angles. The camera's aperture mode
// is the same afterwards.
float ConvertToPomeliaFOV(fbxsdk::FbxCamera* camera, float value);
