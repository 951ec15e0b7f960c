// The view's drawing sequence chosen by a camera's render flags, and the pick walk that hands out
// identifier ranges to the objects of the scene (run without GL: only the identifiers are counted).
#include "scene/Transform.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Character.h"
#include "scene/ElementPredicate.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "scene/PomeliaView.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <string>
#include <vector>

// A 3D object whose pick render takes `elements` identifiers and records the elements the element
// predicate accepts.
class CPickProbe : public CObject3D {
  POM_DATA_OBJECT(CPickProbe)

 public:
  // The caller passes the next free identifier in counter and finds it advanced by _elements on
  // return. A probe given 4 elements and a counter of 1 takes identifiers 1 to 4 and leaves 5.
  void RenderPick(unsigned& counter, const CElementPredicate* elements) override {
    // The counter moves in the loop header, outside the predicate test, so an element's identifier
    // depends on its index alone and not on which elements were accepted.
    for (unsigned i = 0; i < _elements; ++i, ++counter)
      if (!elements || (*elements)(this, i)) _accepted.push_back(i);
  }
  // Zero is allowed and makes an object that takes no identifier at all.
  unsigned _elements = 1;
  // Element indices local to this object, not identifiers. The list is not cleared between picks,
  // so a second walk that reaches the same probe appends to it.
  std::vector<unsigned> _accepted;
};
POM_DATA_OBJECT_CLASS(CPickProbe, CObject3D, "Pick Probe", 0, "");

// Drawn and picked after everything else.
class COnTopProbe : public CPickProbe {
  POM_DATA_OBJECT(COnTopProbe)
};
POM_DATA_OBJECT_CLASS(COnTopProbe, CPickProbe, "On Top Probe", CPomeliaView::ClassOnTop, "");

// Pickable in the passes that pick flagged classes only; not selectable.
class CFlaggedProbe : public CPickProbe {
  POM_DATA_OBJECT(CFlaggedProbe)
};
POM_DATA_OBJECT_CLASS(CFlaggedProbe, CPickProbe, "Flagged Probe",
                      CPomeliaView::ClassFlagPickable | CDataObjectRegBase::FlagNotSelectable, "");

namespace {

using Step = CPomeliaView::PassStep;

// The enumerators are bit positions, not masks, so each one is shifted before it is combined.
unsigned Bits(std::initializer_list<CPomeliaView::EPassSwitch> switches) {
  unsigned bits = 0;
  for (CPomeliaView::EPassSwitch s : switches) bits |= 1u << s;
  return bits;
}

// Turns a sequence into one line of text, so a failed comparison shows both sequences whole. An
// object pass reads as pass/switches, with the switch mask in decimal; the other steps are single
// words. Steps are separated by one space, and an empty sequence gives an empty string.
std::string Describe(const std::vector<Step>& steps) {
  std::string text;
  for (const Step& step : steps) {
    if (!text.empty()) text += ' ';
    switch (step.kind) {
      case Step::ObjectPass:
        text += std::to_string(step.pass) + "/" + std::to_string(step.switches);
        break;
      case Step::Grid:
        text += "grid";
        break;
      case Step::ClearDepth:
        text += "depth";
        break;
      case Step::MaskNone:
        text += "mask0";
        break;
      case Step::MaskColor:
        text += "mask7";
        break;
      case Step::GridDepthOnly:
        text += "griddepth";
        break;
    }
  }
  return text;
}

// The expected texts take their masks from Bits, so they follow the enumerators if those are
// renumbered. The pass numbers are written out and have to be changed by hand.
TEST(PomeliaViewPasses, RenderFlagsChooseTheSequence) {
  using V = CPomeliaView;
  const std::string noGhosts = std::to_string(Bits({V::SwitchNoGhosts}));
  const std::string depthPass = "4/" + std::to_string(Bits({V::SwitchNoWireGhosts, V::SwitchLayerFilterSet}));
  const std::string ghosts = std::to_string(Bits({V::SwitchGhostsOnly, V::SwitchLayerFilterSet}));
  // Shaded drawing takes three steps: the objects without ghosts, then pass 4, then the first pass
  // again for the ghosts alone. The order matters to the test, because the texts are compared from
  // left to right.
  const std::string shaded0 = "0/" + noGhosts + " " + depthPass + " 0/" + ghosts;
  const std::string shaded1 = "1/" + noGhosts + " " + depthPass + " 1/" + ghosts;
  const std::string wire = std::to_string(Bits({V::SwitchNoWireGhosts}));
  const std::string both = std::to_string(Bits({V::SwitchNoWireGhosts, V::SwitchNoGhosts}));
  const std::string shadedWire = "0/" + both + " 7/" + wire + " 0/" + ghosts;
  const std::string set = std::to_string(Bits({V::SwitchLayerFilterSet, V::SwitchNoWireGhosts}));
  const std::string clear = std::to_string(Bits({V::SwitchLayerFilterClear, V::SwitchNoWireGhosts}));
  const std::string filterOnly = std::to_string(Bits({V::SwitchLayerFilterSet}));
  // Pass 3 comes twice in this run, before pass 4 and again after pass 6.
  auto five = [](const std::string& s) { return "3/" + s + " 4/" + s + " 6/" + s + " 3/" + s + " 7/" + s; };
  // The five passes run once with the layer filter set and once with it clear. Between the two
  // runs the grid is drawn, depth is cleared, and the grid is drawn again into depth only; that
  // step sits between mask0 and mask7, so colour writing is back on for the passes that follow.
  const std::string wireOnly =
      five(set) + " grid depth mask0 griddepth mask7 5/" + set + " 3/" + filterOnly + " " + five(clear);
  // The combined flags pin down precedence. 0x1000 wins over 0x2000, and together with 0x4000 it
  // gives the shaded and wire sequence. With 0x10000 present, 0x1000 alone still gives the shaded
  // one, but adding 0x4000 gives the wire sequence instead.
  const struct {
    unsigned flags;
    std::string steps;
  } cases[] = {
      {0x1038, shaded0}, {0x2038, shaded1},  {0x3038, shaded0},   {0x5038, shadedWire}, {0x4038, wireOnly},
      {0x0038, ""},      {0x11038, shaded0}, {0x10038, wireOnly}, {0x15038, wireOnly},  {0x19038, shaded0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(CPomeliaView::ComputePassSteps(c.flags)), c.steps) << std::hex << c.flags;
}

class PomeliaViewPickTest : public scenetest::SceneFixture {
 protected:
  template <class T = CPickProbe>
  T* Probe(const char* name, CDataObject* parent, unsigned elements = 1) {
    T* probe = Make<T>(name, parent);
    probe->_elements = elements;
    return probe;
  }
  // The walk over the scene as a view runs it: objects below, then those on top.
  PickList Walk(bool flagClassOnly = false, const CObjectPredicate* objects = nullptr,
                const CElementPredicate* elements = nullptr) {
    // Identifiers start at 1, so 0 is never handed out.
    PickList picks;
    unsigned id = 1;
    CPomeliaView::HierarchyRenderPick(picks, _scene, id, flagClassOnly, objects, elements, false);
    // This call continues with the same list and counter, which puts the objects on top after all
    // the others in both order and identifiers.
    CPomeliaView::HierarchyRenderPick(picks, _scene, id, flagClassOnly, objects, elements, true);
    // Each pair holds an object and the identifier just past its last one. The final counter must
    // therefore equal the last pair's value, or still be 1 when nothing was picked; an object that
    // took identifiers without adding a pair would fail here.
    EXPECT_EQ(id, picks.empty() ? 1u : picks.back().second);
    return picks;
  }
};

TEST_F(PomeliaViewPickTest, RangesFollowTheDrawingOrderWithObjectsOnTopLast) {
  CPickProbe* a = Probe("A", _scene, 4);
  // Created before B and under the same parent, so only its class flag can move it behind B.
  COnTopProbe* gizmo = Probe<COnTopProbe>("Gizmo", a, 3);
  CPickProbe* b = Probe("B", a, 4);
  CPickProbe* empty = Probe("Empty", _scene, 0);
  const PickList picks = Walk();
  ASSERT_EQ(picks.size(), 3u);
  // A takes 1 to 4, B takes 5 to 8 and the gizmo 9 to 11, so the stored ends are 5, 9 and 12.
  EXPECT_EQ(picks[0], std::make_pair(static_cast<CObject3D*>(a), 5u));
  EXPECT_EQ(picks[1], std::make_pair(static_cast<CObject3D*>(b), 9u));
  EXPECT_EQ(picks[2], std::make_pair(static_cast<CObject3D*>(gizmo), 12u));
  (void)empty;  // an object that used no identifier has no pair
}

TEST_F(PomeliaViewPickTest, HiddenParentKeepsItsChildrenPickable) {
  CPickProbe* parent = Probe("Parent", _scene);
  CPickProbe* child = Probe("Child", parent);
  // The first argument of ModifyFlags lists flags to set, the second flags to clear; here the
  // parent is hidden.
  parent->ModifyFlags(0, CObject3D::FlagVisible);
  const PickList picks = Walk();
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].first, child);
}

TEST_F(PomeliaViewPickTest, BackgroundObjectsAndCharactersAreNotPicked) {
  CPickProbe* floor = Probe("Floor", _scene);
  CPickProbe* onFloor = Probe("OnFloor", floor);
  floor->ModifyFlags(CObject3D::FlagBackground, 0);
  CCharacter* hero = NewCharacter("Hero");
  // This probe is not a background object itself, so its absence from the picks shows that the
  // walk stops at the character.
  Probe("InHero", hero);
  hero->ModifyFlags(CObject3D::FlagBackground, 0);
  const PickList picks = Walk();
  // A background object hides only itself; a background character its whole subtree.
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].first, onFloor);
}

TEST_F(PomeliaViewPickTest, PredicatesAndFlaggedClassPasses) {
  CPickProbe* a = Probe("A", _scene, 3);
  CFlaggedProbe* flagged = Probe<CFlaggedProbe>("Flagged", _scene, 2);
  CPickProbe* b = Probe("B", _scene);

  struct NotB : CObjectPredicate {
    // Has no initial value, so it must be assigned before the predicate is first called.
    const CDataObject* b;
    bool operator()(const CDataObject* object) const override { return object != b; }
  } notB;
  notB.b = b;
  struct OddElements : CElementPredicate {
    bool operator()(const CObject3D*, unsigned element) const override { return element % 2 == 1; }
  } odd;

  // Every selectable object: the flagged class is not selectable.
  PickList picks = Walk(false, &notB, &odd);
  ASSERT_EQ(picks.size(), 1u);
  // A has elements 0, 1 and 2 and takes identifiers 1 to 3, hence the end at 4. B is refused as an
  // object, so it takes no identifier and the counter stays at 4.
  EXPECT_EQ(picks[0], std::make_pair(static_cast<CObject3D*>(a), 4u));
  // Rejected elements still take their identifiers.
  EXPECT_EQ(a->_accepted, std::vector<unsigned>({1}));

  // Without predicates, only the flagged class still passes: A and B are left out, and the two
  // flagged elements take 1 and 2.
  picks = Walk(true);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0], std::make_pair(static_cast<CObject3D*>(flagged), 3u));
}

TEST_F(PomeliaViewPickTest, EmptyViewOrMissingCameraPicksNothing) {
  Probe("A", _scene);
  CPomeliaView empty(2, QRectangle(10, 10, 9, 9), _scene, -1);
  CPomeliaView noCamera(0, QRectangle(0, 0, 99, 99), _scene, 5);
  EXPECT_EQ(noCamera.m_camera, nullptr);
  for (CPomeliaView* view : {&empty, &noCamera}) {
    PickList picks;
    unsigned id = 1;
    view->ViewPick(picks, id, false, nullptr, nullptr);
    EXPECT_TRUE(picks.empty());
    // A view that picks nothing must also leave the counter alone, since the caller owns it and
    // may carry it on to further objects.
    EXPECT_EQ(id, 1u);
  }
}

TEST_F(PomeliaViewPickTest, DrawingTransformsChainParentsBeforeChildren) {
  auto move = [](float x, float y, float z) { return glm::translate(Mat4f(1.f), Vec3f(x, y, z)); };
  CPickProbe* parent = Probe("Parent", _scene);
  CPickProbe* child = Probe("Child", parent);
  CPickProbe* grandChild = Probe("GrandChild", child);
  parent->SetLTM(move(1.f, 0.f, 0.f));
  child->SetLTM(move(0.f, 2.f, 0.f));
  grandChild->SetLTM(move(0.f, 0.f, 3.f));

  // Checking places nothing.
  EXPECT_TRUE(CPomeliaView::ComputeRenderGTTs(_scene, Transform(), true, false));
  // With the third argument true the call only reports its result; the matrix is still the
  // identity although the local transforms are already set.
  EXPECT_EQ(grandChild->GetRenderGTM(), Mat4f(1.f));

  EXPECT_TRUE(CPomeliaView::ComputeRenderGTTs(_scene, Transform(), false, false));
  EXPECT_EQ(parent->GetRenderGTM(), move(1.f, 0.f, 0.f));
  EXPECT_EQ(child->GetRenderGTM(), move(1.f, 2.f, 0.f));
  // Each object's matrix is its parent's result times its own local one, so the offsets add up
  // down the chain: 1 in x, then 2 in y, then 3 in z.
  EXPECT_EQ(grandChild->GetRenderGTM(), move(1.f, 2.f, 3.f));

  // From a subtree root with the given transform for every object that has a space.
  EXPECT_TRUE(
      CPomeliaView::ComputeRenderGTTs(child, Transform(move(10.f, 0.f, 0.f), Vec3f(1.f)), false, true));
  EXPECT_EQ(child->GetRenderGTM(), move(10.f, 2.f, 0.f));
  // With the last argument true the given transform replaces the parent's result for each object.
  // The grandchild therefore lands at (10, 0, 3) and not at (10, 2, 3), which chaining through the
  // child would give.
  EXPECT_EQ(grandChild->GetRenderGTM(), move(10.f, 0.f, 3.f));
  // The parent lies above the subtree root, so it keeps its matrix from the previous call.
  EXPECT_EQ(parent->GetRenderGTM(), move(1.f, 0.f, 0.f));
}

}  // namespace
