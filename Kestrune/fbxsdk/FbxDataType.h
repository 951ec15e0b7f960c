#pragma once

namespace fbxsdk {

// Kinds of property values.
enum EFbxType {
  eFbxUndefined,
  eFbxChar,
  eFbxBool,
  eFbxInt,
  eFbxLongLong,
  eFbxULongLong,
  eFbxFloat,
  eFbxDouble,
  eFbxDouble2,
  eFbxDouble3,
  eFbxDouble4,
  eFbxDouble4x4,
  eFbxEnum,
  eFbxString,
  eFbxTime,
  eFbxReference,
  eFbxBlob,
  eFbxCompound
};

// The data type of a property: the kind of value it holds, and how FBX files spell it in a P
// record (type name and label, e.g. "Lcl Translation" / "" or "Vector3D" / "Vector"). Two data
// types compare equal when they hold the same kind of value, so a colour property is a
// three-double property whatever its file spelling.
class FbxDataType {
 public:
  constexpr FbxDataType() = default;
  constexpr FbxDataType(EFbxType type, const char* name, const char* label)
      : mType(type), mName(name), mLabel(label) {}

  EFbxType GetType() const { return mType; }
  const char* GetName() const { return mName; }
  const char* GetLabel() const { return mLabel; }
  bool Valid() const { return mType != eFbxUndefined; }
  bool operator==(const FbxDataType& o) const { return mType == o.mType; }
  bool operator!=(const FbxDataType& o) const { return mType != o.mType; }

 private:
  EFbxType mType = eFbxUndefined;
  const char* mName = "";
  const char* mLabel = "";
};

// Property flags.
class FbxPropertyFlags {
 public:
  enum EFlags {
    eNone = 0,
    eStatic = 1 << 0,      // declared by the class, not added to one object
    eAnimatable = 1 << 1,  // may carry animation curves
    eUserDefined = 1 << 2,
    eHidden = 1 << 3,
    eLocked = 1 << 4
  };
};

// The data types of the standard properties, with the P record spellings that readers expect.
extern const FbxDataType FbxUndefinedDT;
extern const FbxDataType FbxBoolDT;       // bool
extern const FbxDataType FbxIntDT;        // int / Integer
extern const FbxDataType FbxEnumDT;       // enum
extern const FbxDataType FbxLongLongDT;   // LongLong
extern const FbxDataType FbxULongLongDT;  // ULongLong
extern const FbxDataType FbxFloatDT;      // float
extern const FbxDataType FbxDoubleDT;     // double / Number (plain number)
extern const FbxDataType FbxNumberDT;     // Number (animatable number)
extern const FbxDataType FbxDouble2DT;    // Vector2D / Vector2
extern const FbxDataType FbxDouble3DT;    // Vector3D / Vector (plain vector)
extern const FbxDataType FbxVectorDT;     // Vector (animatable vector)
extern const FbxDataType FbxDouble4DT;    // Vector4D / Vector4
extern const FbxDataType FbxColor3DT;     // Color (animatable colour)
extern const FbxDataType FbxColorRGBDT;   // ColorRGB / Color
extern const FbxDataType FbxColor4DT;     // ColorAndAlpha
extern const FbxDataType FbxStringDT;     // KString
extern const FbxDataType FbxUrlDT;        // KString / Url
extern const FbxDataType FbxXRefUrlDT;    // KString / XRefUrl
extern const FbxDataType FbxDateTimeDT;   // DateTime
extern const FbxDataType FbxTimeDT;       // KTime / Time
extern const FbxDataType FbxReferenceDT;  // object
extern const FbxDataType FbxCompoundDT;   // Compound
extern const FbxDataType FbxBlobDT;       // Blob
extern const FbxDataType FbxLocalTranslationDT;
extern const FbxDataType FbxLocalRotationDT;
extern const FbxDataType FbxLocalScalingDT;
extern const FbxDataType FbxVisibilityDT;
extern const FbxDataType FbxVisibilityInheritanceDT;
extern const FbxDataType FbxFieldOfViewDT;
extern const FbxDataType FbxFieldOfViewXDT;
extern const FbxDataType FbxFieldOfViewYDT;
extern const FbxDataType FbxRollDT;
extern const FbxDataType FbxOpticalCenterXDT;
extern const FbxDataType FbxOpticalCenterYDT;

}  // namespace fbxsdk
