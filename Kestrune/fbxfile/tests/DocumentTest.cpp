// The document level: objects by ID, connections, property tables with template fallback,
// global settings, definitions, and node editing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/DocumentBuilder.h"
#include "Kestrune/fbxfile/DocumentIndex.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/GlobalSettings.h"
#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxfile/internal/Arena.h"
#include "SampleScene.h"
#include "TestFiles.h"

namespace fbxfile {
namespace {

// The sample scene read back from its binary file, so that the index sees what a reader produces.
Document SampleReadBack() {
  Document built;
  test::BuildSampleScene(built, 2);
  std::string bytes;
  // EXPECT, since ASSERT cannot be used in a function that returns a value. A failed write or read
  // is still reported, and the test that called goes on with whatever document came out.
  EXPECT_TRUE(WriteFbxMemory(built, bytes).ok);
  Document doc;
  EXPECT_TRUE(ReadFbxMemory(bytes.data(), bytes.size(), doc).ok);
  return doc;
}

TEST(DocumentIndex, ObjectsConnectionsAndNames) {
  const Document doc = SampleReadBack();
  const DocumentIndex index(doc);
  EXPECT_EQ(index.ObjectCount(), 17u);
  const Node* spine = index.Object(1006);
  ASSERT_NE(spine, nullptr);
  EXPECT_EQ(spine->Name(), "Model");
  EXPECT_EQ(DocumentIndex::ObjectName(*spine), "Spine");
  EXPECT_EQ(DocumentIndex::ObjectClass(*spine), "Model");
  EXPECT_EQ(DocumentIndex::ObjectSubclass(*spine), "LimbNode");
  // 0 stands for the scene's root in connections but is no object, so looking it up gives null
  // just as an unknown ID does.
  EXPECT_EQ(index.Object(0), nullptr);
  EXPECT_EQ(index.Object(424242), nullptr);

  // Into the spine: its attribute (OO), the curve node on "Lcl Rotation" (OP); in file order.
  const auto in = index.ConnectionsTo(1006);
  ASSERT_EQ(in.size(), 2u);
  // The order is checked by index: callers may rely on getting an object's connections as the file
  // lists them.
  EXPECT_EQ(in[0]->source, 1008);
  EXPECT_EQ(in[0]->kind, ConnectionKind::ObjectObject);
  EXPECT_EQ(in[1]->kind, ConnectionKind::ObjectProperty);
  EXPECT_EQ(in[1]->destinationProperty, "Lcl Rotation");
  // Out of the spine: to its parent and to its cluster.
  const auto out = index.ConnectionsFrom(1006);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->destination, 1005);
  EXPECT_EQ(out[1]->destination, 1012);
  // Top-level models hang under the root, ID 0.
  EXPECT_EQ(index.ConnectionsTo(0).size(), 2u);
}

TEST(DocumentIndex, PropertyConnectionsOfEveryKind) {
  // Six records: one of each kind, an "OO" without its destination, and one of unknown kind. A
  // property name follows the ID it belongs to, so the place of the destination ID depends on the
  // kind.
  const char* text =
      "Objects:  {\n  Model: 1, \"Model::a\", \"Null\" {\n  }\n  Model: 2, \"Model::b\", \"Null\" {\n  }\n}\n"
      "Connections:  {\n"
      "  C: \"OO\",1,2\n  C: \"OP\",1,2, \"Lcl Translation\"\n  C: \"PO\",1, \"Visibility\",2\n"
      "  C: \"PP\",1, \"Visibility\",2, \"Show\"\n  C: \"OO\",1\n  C: \"XX\",1,2\n}\n";
  Document doc;
  ASSERT_TRUE(ReadFbxMemory(text, std::strlen(text), doc).ok);
  const DocumentIndex index(doc);
  const auto& c = index.Connections();
  ASSERT_EQ(c.size(), 4u);  // the short and the unknown record are skipped
  EXPECT_EQ(c[2].kind, ConnectionKind::PropertyObject);
  EXPECT_EQ(c[2].sourceProperty, "Visibility");
  // In the "PO" record the source's property name stands between the two IDs, so 2 comes out only
  // if that name is stepped over.
  EXPECT_EQ(c[2].destination, 2);
  EXPECT_EQ(c[3].kind, ConnectionKind::PropertyProperty);
  EXPECT_EQ(c[3].destinationProperty, "Show");
}

TEST(PropertyTable, ObjectValuesFirstThenTemplate) {
  const Document doc = SampleReadBack();
  const DocumentIndex index(doc);
  const Node* hips = index.Object(1005);
  ASSERT_NE(hips, nullptr);
  ASSERT_NE(index.TemplateFor(*hips), nullptr);
  const PropertyTable props = index.Properties(*hips);
  double t[3] = {0, 0, 0};
  ASSERT_TRUE(props.GetVector3("Lcl Translation", t));
  EXPECT_EQ(t[1], 10.0);
  const PropertyRecord own = props.Find("RotationActive");
  // Stored on the object itself, so the template is not consulted; the next lookup finds its name
  // only in the template and says so.
  EXPECT_FALSE(own.FromTemplate());
  EXPECT_EQ(own.Int(), 1);
  const PropertyRecord fromTemplate = props.Find("RotationOrder");
  ASSERT_TRUE(fromTemplate.IsValid());
  EXPECT_TRUE(fromTemplate.FromTemplate());
  EXPECT_EQ(fromTemplate.TypeName(), "enum");
  // The fallback of -5 must not appear, because the template supplies 0. A fallback is used only
  // when neither the object nor its template has the name, as with 2.5 on the next line.
  EXPECT_EQ(props.GetInt("RotationOrder", -5), 0);
  EXPECT_EQ(props.GetDouble("NoSuchThing", 2.5), 2.5);
  EXPECT_FALSE(props.Find("NoSuchThing").IsValid());
  const PropertyFlags flags = props.Find("Lcl Translation").Flags();
  EXPECT_TRUE(flags.animatable);
  EXPECT_FALSE(flags.animated);
  // Five characters, one for each of the five flags, and all must come out set.
  const PropertyFlags all = PropertyFlags::Parse("A+UHL");
  EXPECT_TRUE(all.animatable && all.animated && all.user && all.hidden && all.locked);
}

TEST(PropertyTable, TemplateChosenBySubclassWhenATypeHasSeveral) {
  Document doc;
  InitNewDocument(doc, {});
  // Gives two types two templates each, with property names or values that differ, so that the
  // values read below show which template was chosen.
  AddPDouble(AddPropertyTemplate(doc, "NodeAttribute", "FbxSkeleton"), "Size", 100.0);
  AddPDouble(AddPropertyTemplate(doc, "NodeAttribute", "FbxCamera"), "FocalLength", 35.0);
  AddPVector(AddPropertyTemplate(doc, "Material", "FbxSurfaceLambert"), "DiffuseColor", "Color", "", "A",
             std::array<double, 3>{0.1, 0.1, 0.1}.data());
  AddPVector(AddPropertyTemplate(doc, "Material", "FbxSurfacePhong"), "DiffuseColor", "Color", "", "A",
             std::array<double, 3>{0.8, 0.8, 0.8}.data());
  // The subclass decides for node attributes: LimbNode must lead to FbxSkeleton, and Camera to
  // FbxCamera.
  Node* joint = AddObject(doc, "NodeAttribute", 5, "j", "NodeAttribute", "LimbNode");
  Node* camera = AddObject(doc, "NodeAttribute", 6, "c", "NodeAttribute", "Camera");
  Node* lambert = AddObject(doc, "Material", 7, "m", "Material", "");
  // Materials are told apart by their ShadingModel child instead; "Lambert" leads to
  // FbxSurfaceLambert.
  lambert->AddChild("ShadingModel")->AddString("Lambert");
  // Has no ShadingModel child and must still get the Phong values, although the Lambert template
  // was added first.
  Node* phong = AddObject(doc, "Material", 8, "p", "Material", "");
  UpdateDefinitions(doc);
  const DocumentIndex index(doc);
  EXPECT_EQ(index.Properties(*joint).GetDouble("Size"), 100.0);
  // The camera's property must not show through on the joint, though both objects are of type
  // NodeAttribute.
  EXPECT_EQ(index.Properties(*joint).Find("FocalLength").IsValid(), false);
  EXPECT_EQ(index.Properties(*camera).GetDouble("FocalLength"), 35.0);
  double c[3];
  ASSERT_TRUE(index.Properties(*lambert).GetVector3("DiffuseColor", c));
  EXPECT_EQ(c[0], 0.1);
  ASSERT_TRUE(index.Properties(*phong).GetVector3("DiffuseColor", c));
  EXPECT_EQ(c[0], 0.8);
  EXPECT_NE(index.Template("NodeAttribute", "FbxCamera"), nullptr);
  EXPECT_EQ(index.Template("NodeAttribute", "FbxLight"), nullptr);
}

TEST(Definitions, CountsFollowTheObjects) {
  const Document doc = SampleReadBack();
  const Node* defs = doc.Find("Definitions");
  ASSERT_NE(defs, nullptr);
  EXPECT_EQ(defs->FindChild("Version")->Prop(0).Int(), 100);
  EXPECT_EQ(defs->FindChild("Count")->Prop(0).Int(), 18);  // 17 objects and GlobalSettings
  // Starts at -1 so that a missing "Model" entry cannot be taken for one with a count of zero.
  int models = -1, total = 0;
  bool modelTemplate = false;
  for (const Node* t = defs->FirstChild(); t; t = t->NextSibling()) {
    if (t->Name() != "ObjectType") continue;
    const int64_t count = t->FindChild("Count")->Prop(0).Int();
    total += int(count);
    if (t->Prop(0).String() == "Model") {
      models = int(count);
      modelTemplate = t->FindChild("PropertyTemplate") != nullptr;
      // The count comes before the template among the children of an ObjectType, and the test
      // holds the writer to that order.
      EXPECT_EQ(t->FirstChild()->Name(), "Count");
    }
  }
  EXPECT_EQ(models, 4);
  // The counts of the single types must add up to the total stored in Definitions.
  EXPECT_EQ(total, 18);
  EXPECT_TRUE(modelTemplate);
}

TEST(GlobalSettings, WrittenAndReadBackWithReaderTypes) {
  GlobalSettings g;
  g.upAxis = 2;
  g.frontAxisSign = -1;
  g.unitScaleFactor = 100.0;
  g.timeMode = TimeModeOfFrameRate(30.0);
  g.customFrameRate = 30.0;
  g.timeSpanStop = 10 * kTicksPerSecond;
  Document doc;
  WriteGlobalSettings(doc, g);
  WriteGlobalSettings(doc, g);  // replaces, does not duplicate
  // Writing twice leaves one GlobalSettings node under the root.
  EXPECT_EQ(doc.Root().ChildCount(), 1u);
  const GlobalSettings back = ReadGlobalSettings(doc);
  EXPECT_EQ(back.upAxis, 2);
  EXPECT_EQ(back.frontAxisSign, -1);
  EXPECT_EQ(back.unitScaleFactor, 100.0);
  // The mode that TimeModeOfFrameRate chose for 30 frames a second, which FrameRate below turns
  // back into 30.
  EXPECT_EQ(back.timeMode, 6);
  EXPECT_EQ(back.timeSpanStop, 10 * kTicksPerSecond);
  EXPECT_EQ(back.FrameRate(), 30.0);
  // The value types that strict readers check.
  for (const Node* p = doc.Find("GlobalSettings")->FindChild("Properties70")->FirstChild(); p;
       p = p->NextSibling()) {
    const std::string_view type = p->Prop(1).String();
    // A property record holds its name, type, label and flags before its values, so the first
    // value is at index 4; records without a value are passed over.
    if (p->PropertyCount() < 5) continue;
    if (type == "int" || type == "enum") {
      // Enums are stored as 32-bit integers like plain ints; times need the 64-bit type checked
      // below.
      EXPECT_EQ(p->Prop(4).Type(), PropertyType::Int32) << p->Prop(0).String();
    }
    if (type == "double" || type == "ColorRGB") {
      EXPECT_EQ(p->Prop(4).Type(), PropertyType::Double);
    }
    if (type == "KTime") {
      EXPECT_EQ(p->Prop(4).Type(), PropertyType::Int64);
    }
  }
}

TEST(GlobalSettings, FrameRatesOfTimeModes) {
  struct Case {
    int mode;
    double custom;
    double fps;
  } cases[] = {{11, -1, 24},     {6, -1, 30}, {9, -1, 30 / 1.001}, {13, -1, 24 / 1.001},
               {14, 12.5, 12.5}, {0, -1, 0},  {0, 48, 48},         {99, -1, 0}};
  // A custom rate of -1 means that none is set. Mode 14 takes the custom rate, 12.5, and so does
  // mode 0 when one is set, 48. With mode 0 and no custom rate, or with the unknown mode 99, the
  // result is 0, so a caller must not divide by it unchecked.
  for (const Case& c : cases) {
    GlobalSettings g;
    g.timeMode = c.mode;
    g.customFrameRate = c.custom;
    EXPECT_DOUBLE_EQ(g.FrameRate(), c.fps) << "mode " << c.mode;
  }
  EXPECT_EQ(TimeModeOfFrameRate(24), 11);
  EXPECT_EQ(TimeModeOfFrameRate(30), 6);
  // No fixed mode runs at 12.5, so the answer is 14, the custom mode, and the rate itself has to
  // be kept in customFrameRate.
  EXPECT_EQ(TimeModeOfFrameRate(12.5), 14);
}

TEST(GlobalSettings, CorpusFilesGiveSaneValues) {
  const auto files = test::CorpusFiles();
  ASSERT_TRUE(test::CorpusPresent(files));
  size_t checked = 0, damaged = 0;
  for (const std::string& f : files) {
    if (test::IsKnownDamaged(f)) {
      // Files known to be damaged are counted but not read, so that the sum at the end still
      // accounts for the whole corpus.
      ++damaged;
      continue;
    }
    SCOPED_TRACE(f);
    Document doc;
    const ReadStatus st = ReadFbxFile(f, doc);
    ASSERT_TRUE(st.ok) << st.message;
    const GlobalSettings g = ReadGlobalSettings(doc);
    EXPECT_TRUE(g.upAxis >= 0 && g.upAxis <= 2) << g.upAxis;
    EXPECT_GT(g.unitScaleFactor, 0.0);
    ++checked;
  }
  // Every readable file of the corpus was looked at.
  EXPECT_EQ(checked + damaged, files.size());
  // A lower bound, so that the test cannot pass on a corpus that has lost most of its files.
  EXPECT_GE(checked, 15u);
}

TEST(Node, EditingKeepsPayloadsInTheDocument) {
  Document doc;
  Node* n = doc.Root().AddChild("N");
  {
    std::string temporary = "short-lived";
    n->AddString(temporary);
    // The new text is as long as the old, 11 characters, so it lands in the same buffer; a
    // property that only pointed there would now read "overwritten".
    temporary.assign("overwritten");
  }
  EXPECT_EQ(n->Prop(0).String(), "short-lived");
  Node* a = n->AddChild("A");
  Node* b = n->AddChild("B");
  Node* c = n->AddChild("C");
  EXPECT_TRUE(n->RemoveChild(b));
  // The node is no longer a child, so a second removal reports false and changes nothing.
  EXPECT_FALSE(n->RemoveChild(b));
  EXPECT_EQ(n->ChildCount(), 2u);
  EXPECT_EQ(a->NextSibling(), c);
  // Removes the last child, after which the next one added must be linked behind A; a stale link
  // to the removed node would lose it.
  EXPECT_TRUE(n->RemoveChild(c));
  n->AddChild("D");
  EXPECT_EQ(a->NextSibling()->Name(), "D");
  // Many more properties than a node usually has, so their storage must grow. With the string
  // already at index 0, number i lands at index i + 1, which puts 99 at index 100.
  for (int i = 0; i < 100; ++i) n->AddInt32(i);
  EXPECT_EQ(n->PropertyCount(), 101u);
  EXPECT_EQ(n->Prop(100).Int(), 99);
  // Replaces a string by a number: a slot may change its type, and the count stays the same.
  n->SetProperty(0, Property::MakeDouble(1.5));
  EXPECT_EQ(n->Prop(0).Double(), 1.5);
  EXPECT_EQ(n->PropOrNull(500), nullptr);
  // Moving a document keeps its nodes valid.
  Document moved = std::move(doc);
  // The same address as before the move, so pointers to nodes outlive it. The document moved from
  // is left with an empty root that can still be asked.
  EXPECT_EQ(moved.Find("N"), n);
  EXPECT_EQ(doc.Root().ChildCount(), 0u);
}

// A reader done with a large array gives its memory back while the document stays in use; the
// rest of the document is untouched, and small arrays only read as empty.
TEST(Node, ReleasedArraysReadEmptyAndLargeOnesGiveTheirMemoryBack) {
  Document doc;
  std::vector<double> large(400000, 2.5);  // 3.2 MB: pages of its own
  const int32_t small[] = {1, 2, 3};
  Node* n = doc.Root().AddChild("N");
  n->AddDoubleArray(large.data(), uint32_t(large.size()));
  n->AddInt32Array(small, 3);
  n->AddString("kept");
  Node* other = doc.Root().AddChild("Other");
  other->AddDoubleArray(large.data(), uint32_t(large.size()));
  // Taken once both large arrays are in place, as the figure to compare with after the release.
  const size_t reserved = doc.Arena().ReservedBytes();

  n->ReleaseArray(0);
  EXPECT_EQ(n->Prop(0).Type(), PropertyType::DoubleArray);
  EXPECT_EQ(n->Prop(0).Count(), 0u);
  // At least the array's 3.2 million bytes must be gone from the total. Written as a sum, the
  // check cannot wrap below zero as an unsigned difference could.
  EXPECT_LE(doc.Arena().ReservedBytes() + large.size() * sizeof(double), reserved);
  n->ReleaseArray(0);  // twice: nothing more happens
  n->ReleaseArray(1);
  EXPECT_EQ(n->Prop(1).Type(), PropertyType::Int32Array);
  EXPECT_EQ(n->Prop(1).Count(), 0u);
  n->ReleaseArray(2);  // not an array
  n->ReleaseArray(7);  // no such property
  EXPECT_EQ(n->Prop(2).String(), "kept");
  ASSERT_EQ(other->Prop(0).Count(), large.size());
  // The last element of the second array is the one nearest its end, where a release that gave
  // back too much could show.
  EXPECT_EQ(other->Prop(0).Doubles()[large.size() - 1], 2.5);
  // The document still writes and reads back.
  std::string bytes;
  ASSERT_TRUE(WriteFbxMemory(doc, bytes).ok);
  Document again;
  ASSERT_TRUE(ReadFbxMemory(bytes.data(), bytes.size(), again).ok);
  // A released array is written as an array of no elements, not left out, so the properties after
  // it keep their index.
  EXPECT_EQ(again.Find("N")->Prop(0).Count(), 0u);
  EXPECT_EQ(again.Find("Other")->Prop(0).Count(), large.size());
}

TEST(Property, ConversionsBetweenNumberKinds) {
  // Conversion to an integer cuts towards zero, so -2.75 gives -2 and not -3.
  EXPECT_EQ(Property::MakeDouble(-2.75).Int(), -2);
  // Values beyond the 64-bit range stop at its limit; a plain cast of 1e300 would be undefined.
  EXPECT_EQ(Property::MakeDouble(1e300).Int(), INT64_MAX);
  EXPECT_EQ(Property::MakeInt16(-3).Double(), -3.0);
  EXPECT_TRUE(Property::MakeBool('Y').Bool());
  EXPECT_FALSE(Property::MakeBool(0).Bool());
  EXPECT_EQ(Property::MakeInt32(5).String(), "");
  // Widening keeps the rounding of the float, so the result equals double(0.1f) and not 0.1.
  EXPECT_EQ(Property::MakeFloat(0.1f).Double(), double(0.1f));
  const float f[2] = {1.5f, -2.5f};
  const Property a = Property::MakeView(PropertyType::FloatArray, f, 2);
  EXPECT_EQ(a.ArrayInt(1), -2);
  // An index past the two elements gives 0 instead of reading beyond the array.
  EXPECT_EQ(a.ArrayDouble(5), 0.0);
  // The typed accessors do not convert: only the one that matches the element type returns a
  // pointer, and for a view it is the caller's own array, which must therefore outlive the
  // property.
  EXPECT_EQ(a.Doubles(), nullptr);
  EXPECT_EQ(a.Floats(), f);
}

}  // namespace
}  // namespace fbxfile
