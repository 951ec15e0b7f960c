// The serializers of the plain member types, registered during static initialisation together
// with the destructor of their registry.
#include "objectmodel/SerializerStaticManager.h"

#include "objectmodel/Colors.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/SerializerT.h"
#include "objectmodel/SingletonDestruction.h"
#include "objectmodel/ValueTypes.h"

#include <QString>

#include <string>

POM_SINGLETON_DESTRUCTOR(CSerializerStaticManager);

namespace {

// Texture paths of older files: a path atom, read and dropped. No present member has this type,
// so the serializer is known by its stored name only and writes nothing.
class CSerializerLegacyTexture : public CSerializerStaticBase {
 public:
  CSerializerLegacyTexture() { SetNameAtom(CAtom("CTextureShared")); }
  void Write(const void*, CStream&) const override {}
  void Read(void*, CStream& stream) const override { Skip(stream); }
  void Skip(CStream& stream) const override {
    CAtom path;
    stream.ReadPath(path);
  }
  uint32_t GetSize() const override { return 0; }
};

CSerializerWhole<bool> s_bool("bool");
CSerializerWhole<unsigned char> s_uchar("uchar");
CSerializerWhole<unsigned short> s_ushort("ushort");
CSerializerWhole<int> s_int("int");
CSerializerWhole<unsigned int> s_uint("uint");
CSerializerWhole<float> s_float("float");
CSerializerWhole<Vec2f> s_vec2("Vec2f");
CSerializerWhole<Vec3f> s_vec3("Vec3f");
CSerializerWhole<Vec4f> s_vec4("Vec4f");
CSerializerWhole<Quatf> s_quat("Quatf");
CSerializerWhole<Mat4f> s_mat4("Mat4f");
CSerializerWhole<RGBAf> s_rgbaf("RGBAf");
CSerializerWhole<RGBAi> s_rgbai("RGBAi");
CSerializerRegular<CAtom> s_atom("CAtom");
CSerializerRegular<QString> s_qstring("QString");
CSerializerRegular<std::wstring> s_wstring("String");
CSerializerLegacyTexture s_texture;

}  // namespace
