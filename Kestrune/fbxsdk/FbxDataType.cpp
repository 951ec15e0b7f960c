#include "Kestrune/fbxsdk/FbxDataType.h"

#include "Kestrune/fbxsdk/internal/PropertyData.h"

namespace fbxsdk {

const FbxDataType FbxUndefinedDT(eFbxUndefined, "", "");
const FbxDataType FbxBoolDT(eFbxBool, "bool", "");
const FbxDataType FbxIntDT(eFbxInt, "int", "Integer");
const FbxDataType FbxEnumDT(eFbxEnum, "enum", "");
const FbxDataType FbxLongLongDT(eFbxLongLong, "LongLong", "");
const FbxDataType FbxULongLongDT(eFbxULongLong, "ULongLong", "");
const FbxDataType FbxFloatDT(eFbxFloat, "float", "");
const FbxDataType FbxDoubleDT(eFbxDouble, "double", "Number");
const FbxDataType FbxNumberDT(eFbxDouble, "Number", "");
const FbxDataType FbxDouble2DT(eFbxDouble2, "Vector2D", "Vector2");
const FbxDataType FbxDouble3DT(eFbxDouble3, "Vector3D", "Vector");
const FbxDataType FbxVectorDT(eFbxDouble3, "Vector", "");
const FbxDataType FbxDouble4DT(eFbxDouble4, "Vector4D", "Vector4");
const FbxDataType FbxColor3DT(eFbxDouble3, "Color", "");
const FbxDataType FbxColorRGBDT(eFbxDouble3, "ColorRGB", "Color");
const FbxDataType FbxColor4DT(eFbxDouble4, "ColorAndAlpha", "");
const FbxDataType FbxStringDT(eFbxString, "KString", "");
const FbxDataType FbxUrlDT(eFbxString, "KString", "Url");
const FbxDataType FbxXRefUrlDT(eFbxString, "KString", "XRefUrl");
const FbxDataType FbxDateTimeDT(eFbxString, "DateTime", "");
const FbxDataType FbxTimeDT(eFbxTime, "KTime", "Time");
const FbxDataType FbxReferenceDT(eFbxReference, "object", "");
const FbxDataType FbxCompoundDT(eFbxCompound, "Compound", "");
const FbxDataType FbxBlobDT(eFbxBlob, "Blob", "");
const FbxDataType FbxLocalTranslationDT(eFbxDouble3, "Lcl Translation", "");
const FbxDataType FbxLocalRotationDT(eFbxDouble3, "Lcl Rotation", "");
const FbxDataType FbxLocalScalingDT(eFbxDouble3, "Lcl Scaling", "");
const FbxDataType FbxVisibilityDT(eFbxDouble, "Visibility", "");
const FbxDataType FbxVisibilityInheritanceDT(eFbxBool, "Visibility Inheritance", "");
const FbxDataType FbxFieldOfViewDT(eFbxDouble, "FieldOfView", "");
const FbxDataType FbxFieldOfViewXDT(eFbxDouble, "FieldOfViewX", "");
const FbxDataType FbxFieldOfViewYDT(eFbxDouble, "FieldOfViewY", "");
const FbxDataType FbxRollDT(eFbxDouble, "Roll", "");
const FbxDataType FbxOpticalCenterXDT(eFbxDouble, "OpticalCenterX", "");
const FbxDataType FbxOpticalCenterYDT(eFbxDouble, "OpticalCenterY", "");

int ComponentCountOf(EFbxType type) {
  switch (type) {
    case eFbxChar:
    case eFbxBool:
    case eFbxInt:
    case eFbxFloat:
    case eFbxDouble:
    case eFbxEnum:
      return 1;
    case eFbxDouble2:
      return 2;
    case eFbxDouble3:
      return 3;
    case eFbxDouble4:
      return 4;
    default:
      return 0;
  }
}

}  // namespace fbxsdk
