// Re-expression of node animation for another pivot set (baking pivots, offsets and pre/post
// rotations into the translation, rotation and scaling curves).
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"

namespace fbxsdk {
namespace {

// Result of Reexpress: translation, Euler angles in degrees and scaling. ConvertLayer stores them
// in this order in Sample::value, and Apply uses one more set as the rest values.
struct Trs {
  FbxVector4 t, r, s;
};

// The local transform components of `from` (the source pivot set of the node) expressed with the
// offsets, pivots, pre/post rotations and rotation order of `to`, so that both give one matrix.
Trs Reexpress(const FbxLocalTransformInput& from, const FbxLocalTransformInput& to) {
  // The full local matrix supplies only the translation below. The rotation is computed on its
  // own, so that scaling cannot disturb the angles taken from it.
  const FbxAMatrix local = ComputeLocalTransform(from);
  const FbxAMatrix rotation = ComputeLocalRotation(from);
  const FbxAMatrix pre = ComposeEulerRotation(to.preRotation, eEulerXYZ);
  const FbxAMatrix post = ComposeEulerRotation(to.postRotation, eEulerXYZ);
  Trs out;
  out.s = from.scaling;
  // The node's rotation is LR = pre * R * post^-1, so R = pre^-1 * LR * post gives the angles that
  // the target's pre and post rotation complete to the same LR.
  out.r = DecomposeEulerRotation(pre.Inverse() * rotation * post, to.rotationOrder);
  // Translation part of T * Roff * Rp * LR * Rp^-1 * Soff * Sp * S * Sp^-1 is
  // t + roff + rp + LR (-rp + soff + sp - S sp).
  FbxVector4 inner = -to.rotationPivot + to.scalingOffset + to.scalingPivot - to.scalingPivot * from.scaling;
  // The offset is turned as a direction, so its fourth component must not carry anything over from
  // the sums above.
  inner[3] = 0.0;
  // Solves the formula above for t. With a source rotation pivot of (10, 0, 0), no translation,
  // unit scaling and 90 degrees about Z, the local translation is (10, 0, 0) + (0, -10, 0). A
  // target without pivots or offsets therefore gets t = (10, -10, 0): the pivot's effect has moved
  // into the translation.
  out.t = local.GetT() - to.rotationOffset - to.rotationPivot - rotation.MultR(inner);
  out.t[3] = 1.0;
  return out;
}

// Brings Euler angles next to the previous sample's: whole turns per angle, or the equivalent set
// (a + 180, 180 - b, c + 180) when that lies closer.
FbxVector4 Unwrap(FbxVector4 r, const FbxVector4& previous) {
  // Shifts an angle by whole turns until it is at most 180 degrees from the previous one: after
  // 170, an angle of -170 becomes 190, so a linear key pair turns by 20 degrees and not by 340 the
  // other way.
  auto near = [](double a, double p) {
    while (a - p > 180.0) a -= 360.0;
    while (a - p < -180.0) a += 360.0;
    return a;
  };
  FbxVector4 alternative(r[0] + 180.0, 180.0 - r[1], r[2] + 180.0, 1.0);
  double d1 = 0.0, d2 = 0.0;
  for (int c = 0; c < 3; ++c) {
    r[c] = near(r[c], previous[c]);
    alternative[c] = near(alternative[c], previous[c]);
    d1 += std::abs(r[c] - previous[c]);
    d2 += std::abs(alternative[c] - previous[c]);
  }
  // The small margin keeps the plain set when both are equally close, so rounding cannot make the
  // result jump between the two.
  return d2 + 1e-9 < d1 ? alternative : r;
}

// One converted moment of a layer. The values are translation, rotation and scaling, X to Z each,
// at index 3 * kind + component; `original` marks a time at which some curve of the layer had a
// key, which key reduction must keep.
struct Sample {
  FbxTime time;
  bool original;
  double value[9];
};

// Converts one node in two phases: ConvertLayer for every layer, then Apply once. Sampling reads
// the old curves and the source pivot set, and Apply overwrites both, so no layer may be sampled
// after Apply.
class NodeConverter {
 public:
  NodeConverter(FbxNode* node, FbxNode::EPivotSet target, double frameRate, bool keyReduce)
      : mNode(node), mTarget(target), mFrameRate(frameRate), mReduce(keyReduce) {}

  // Compares the sets exactly. A node with inactive rotation settings needs conversion even when
  // the sets are equal, because Apply activates them and pre rotation, post rotation and order
  // then start to count.
  bool NeedsConversion() const {
    const FbxNode::EPivotSet src = FbxNode::eSourcePivot;
    EFbxRotationOrder a, b;
    mNode->GetRotationOrder(src, a);
    mNode->GetRotationOrder(mTarget, b);
    return a != b || mNode->GetRotationOffset(src) != mNode->GetRotationOffset(mTarget) ||
           mNode->GetRotationPivot(src) != mNode->GetRotationPivot(mTarget) ||
           mNode->GetScalingOffset(src) != mNode->GetScalingOffset(mTarget) ||
           mNode->GetScalingPivot(src) != mNode->GetScalingPivot(mTarget) ||
           mNode->GetPreRotation(src) != mNode->GetPreRotation(mTarget) ||
           mNode->GetPostRotation(src) != mNode->GetPostRotation(mTarget) || !mNode->GetRotationActive();
  }

  // Samples one layer's curves and keeps the new keys for Apply.
  void ConvertLayer(FbxAnimLayer* layer);
  // Writes the converted curves and static values, and makes the target set the source set.
  void Apply();

 private:
  FbxPropertyT<FbxDouble3>& Property(int kind) {
    return kind == 0 ? mNode->LclTranslation : kind == 1 ? mNode->LclRotation : mNode->LclScaling;
  }

  FbxNode* mNode;
  FbxNode::EPivotSet mTarget;
  // Samples per second between the first and last key; zero or less samples at the key times
  // alone.
  double mFrameRate;
  bool mReduce;
  struct LayerResult {
    FbxAnimLayer* layer;
    std::vector<Sample> samples;
    // Recorded while sampling, so that Apply rewrites a channel that had a curve even if its new
    // values stay constant.
    bool hadCurve[9];
  };
  std::vector<LayerResult> mResults;
};

void NodeConverter::ConvertLayer(FbxAnimLayer* layer) {
  FbxAnimCurve* curves[9] = {};
  FbxAnimCurveNode* nodes[3] = {};
  std::set<FbxLongLong> times;
  bool any = false;
  for (int kind = 0; kind < 3; ++kind) {
    nodes[kind] = Property(kind).GetCurveNode(layer, false);
    for (int c = 0; c < 3 && nodes[kind]; ++c) {
      curves[3 * kind + c] = nodes[kind]->GetCurve(static_cast<unsigned int>(c));
      if (!curves[3 * kind + c]) continue;
      for (int k = 0; k < curves[3 * kind + c]->KeyGetCount(); ++k) {
        times.insert(curves[3 * kind + c]->KeyGetTime(k).Get());
        any = true;
      }
    }
  }
  // A layer without keys on this node leaves no result, and Apply then does not touch it.
  if (!any) return;
  LayerResult result;
  result.layer = layer;
  for (int i = 0; i < 9; ++i) result.hadCurve[i] = curves[i] != nullptr;
  // Translation depends on rotation and scaling through the pivots, so converting the keys alone
  // would miss the motion between them. Keys at 0 s and 1 s with a rate of 30 add steps at 1/30 s
  // up to 30/30 s; the set merges steps that fall on a key's tick. The limit on f bounds the work
  // for very long ranges.
  std::set<FbxLongLong> sampled = times;
  if (mFrameRate > 0.0 && times.size() > 1) {
    const double first = FbxTime(*times.begin()).GetSecondDouble();
    const double last = FbxTime(*times.rbegin()).GetSecondDouble();
    const long long frames = static_cast<long long>(std::floor((last - first) * mFrameRate));
    for (long long f = 1; f <= frames && f < 1000000; ++f) {
      FbxTime t;
      t.SetSecondDouble(first + static_cast<double>(f) / mFrameRate);
      sampled.insert(t.Get());
    }
  }
  FbxLocalTransformInput target = mNode->GetLocalTransformInput(FBXSDK_TIME_INFINITE, mTarget);
  target.rotationActive = true;
  FbxVector4 previous;
  bool first = true;
  // The set yields ascending times, which Unwrap relies on: each sample is compared with the one
  // just before it.
  for (FbxLongLong ticks : sampled) {
    const FbxTime time(ticks);
    // Starts again from the static values for each sample. A channel then takes its curve's value,
    // else the curve node's value, else the static one.
    FbxLocalTransformInput source =
        mNode->GetLocalTransformInput(FBXSDK_TIME_INFINITE, FbxNode::eSourcePivot);
    FbxVector4* parts[3] = {&source.translation, &source.rotation, &source.scaling};
    for (int kind = 0; kind < 3; ++kind) {
      for (int c = 0; c < 3; ++c) {
        if (FbxAnimCurve* curve = curves[3 * kind + c])
          (*parts[kind])[c] = curve->Evaluate(time);
        else if (nodes[kind])
          (*parts[kind])[c] = nodes[kind]->GetChannelValue(c, (*parts[kind])[c]);
      }
    }
    target.translation = source.translation;
    target.scaling = source.scaling;
    Trs trs = Reexpress(source, target);
    trs.r = first ? trs.r : Unwrap(trs.r, previous);
    previous = trs.r;
    first = false;
    Sample sample{time, times.count(ticks) != 0, {}};
    for (int c = 0; c < 3; ++c) {
      sample.value[c] = trs.t[c];
      sample.value[3 + c] = trs.r[c];
      sample.value[6 + c] = trs.s[c];
    }
    result.samples.push_back(sample);
  }
  mResults.push_back(std::move(result));
}

void NodeConverter::Apply() {
  // The static values first: the node's own transform at rest, re-expressed.
  FbxLocalTransformInput source = mNode->GetLocalTransformInput(FBXSDK_TIME_INFINITE, FbxNode::eSourcePivot);
  FbxLocalTransformInput target = mNode->GetLocalTransformInput(FBXSDK_TIME_INFINITE, mTarget);
  target.rotationActive = true;
  // Must be computed before the pivot sets and static values are overwritten at the end.
  const Trs rest = Reexpress(source, target);

  for (LayerResult& result : mResults) {
    for (int channel = 0; channel < 9; ++channel) {
      const int kind = channel / 3, c = channel % 3;
      const double restValue = kind == 0 ? rest.t[c] : kind == 1 ? rest.r[c] : rest.s[c];
      // The tolerance grows with the value: for a rest value of 99 a difference up to 0.0001
      // counts as constant.
      bool varies = false;
      for (const Sample& s : result.samples)
        if (std::abs(s.value[channel] - restValue) > 1e-6 * (1.0 + std::abs(restValue))) varies = true;
      static const char* kComponents[] = {"X", "Y", "Z"};
      // A channel without a curve in a layer that animates the property takes the curve node's
      // value, which must be the re-expressed rest value too.
      if (FbxAnimCurveNode* node = Property(kind).GetCurveNode(result.layer, false))
        node->SetChannelValue(c, restValue);
      FbxAnimCurve* curve = Property(kind).GetCurve(result.layer, kComponents[c], false);
      if (!result.hadCurve[channel] && !varies) continue;
      // A channel can start to move through the conversion, such as translation when only rotation
      // was animated about a pivot, and then needs a new curve.
      if (!curve) curve = Property(kind).GetCurve(result.layer, kComponents[c], true);
      if (!curve) continue;
      std::vector<FbxAnimCurveKey>& keys = curve->Keys();
      keys.clear();
      const std::vector<Sample>& samples = result.samples;
      for (size_t i = 0; i < samples.size(); ++i) {
        // A sample that the line through its kept neighbours reproduces is dropped, unless a key
        // of the file stood there.
        if (mReduce && !samples[i].original && i + 1 < samples.size() && !keys.empty()) {
          // The line runs from the last key kept to the next sample. With a key of 0 at 0 s and a
          // next sample of 2 at 2 s, a value of 1 at 1 s is dropped. The first and last samples
          // are kept, as they lack a neighbour on one side.
          const double t0 = keys.back().GetTime().GetSecondDouble();
          const double t1 = samples[i + 1].time.GetSecondDouble();
          const double t = samples[i].time.GetSecondDouble();
          const double v0 = keys.back().GetValue(), v1 = samples[i + 1].value[channel];
          const double line = t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v0;
          if (std::abs(line - samples[i].value[channel]) <=
              1e-5 * (1.0 + std::abs(samples[i].value[channel])))
            continue;
        }
        FbxAnimCurveKey key;
        key.Set(samples[i].time, static_cast<float>(samples[i].value[channel]),
                FbxAnimCurveDef::eInterpolationLinear, FbxAnimCurveDef::eTangentUser);
        keys.push_back(key);
      }
    }
  }
  mNode->LclTranslation.Set(FbxDouble3(rest.t));
  mNode->LclRotation.Set(FbxDouble3(rest.r));
  mNode->LclScaling.Set(FbxDouble3(rest.s));
  const FbxNode::EPivotSet src = FbxNode::eSourcePivot;
  // From here the source set equals the target set, which matches the values and curves written
  // above; changing one without the other would move the node.
  mNode->SetRotationOffset(src, mNode->GetRotationOffset(mTarget));
  mNode->SetRotationPivot(src, mNode->GetRotationPivot(mTarget));
  mNode->SetScalingOffset(src, mNode->GetScalingOffset(mTarget));
  mNode->SetScalingPivot(src, mNode->GetScalingPivot(mTarget));
  mNode->SetPreRotation(src, mNode->GetPreRotation(mTarget));
  mNode->SetPostRotation(src, mNode->GetPostRotation(mTarget));
  EFbxRotationOrder order;
  mNode->GetRotationOrder(mTarget, order);
  mNode->SetRotationOrder(src, order);
  mNode->SetRotationActive(true);
}

void ConvertTree(FbxNode* node, FbxNode::EPivotSet target, double frameRate, bool keyReduce) {
  NodeConverter converter(node, target, frameRate, keyReduce);
  // Converting the source set to itself changes nothing. Children are visited either way, since
  // each node has its own pivots.
  if (target != FbxNode::eSourcePivot && converter.NeedsConversion()) {
    // A node outside a scene has no layers to sample, so only its static values are converted.
    if (FbxScene* scene = node->GetScene()) {
      for (int s = 0; s < scene->GetSrcObjectCount<FbxAnimStack>(); ++s) {
        FbxAnimStack* stack = scene->GetSrcObject<FbxAnimStack>(s);
        for (int l = 0; l < stack->GetMemberCount<FbxAnimLayer>(); ++l)
          converter.ConvertLayer(stack->GetMember<FbxAnimLayer>(l));
      }
    }
    converter.Apply();
  }
  for (int i = 0; i < node->GetChildCount(); ++i)
    ConvertTree(node->GetChild(i), target, frameRate, keyReduce);
}

}  // namespace

// The stack argument is ignored: the pivots belong to the node and not to a stack, so the curves
// of all the scene's stacks must change with them.
void FbxNode::ConvertPivotAnimationRecursive(FbxAnimStack*, EPivotSet target, double frameRate,
                                             bool keyReduce) {
  ConvertTree(this, target, frameRate, keyReduce);
}

}  // namespace fbxsdk
