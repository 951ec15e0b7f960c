#pragma once

#include "render/MeshDevice.h"

#include <QString>

#include <vector>

// A mesh device without GL for tests: it hands out names and records every upload, uniform and
// draw with the program current at the call (recording programs), so that what a mesh sends to
// the card can be read without a display. Install it with CMeshDevice::Install.
class CRecordingMeshDevice : public CMeshDevice {
 public:
  enum EKind {
    Draw,
    BufferUpload,
    TextureBufferUpload,
    Uniform,
    VertexArrayBind,
    Attribute,
    PointSize,
    Depth,
    IntegerTextureBufferUpload,
    ElementBufferBind
  };
  struct Record {
    EKind kind = Draw;
    QString program;  // current at the call
    // Draw: primitive, first, count. BufferUpload: buffer, bytes in count. TextureBufferUpload:
    // unit, buffer, elements in count, the floats (padding left out) in values. Uniform: name and
    // values (matrices column after column). VertexArrayBind: the name in buffer. Attribute:
    // location in unit, buffer (0 when disabled), components in count. PointSize and Depth: values.
    // IntegerTextureBufferUpload: unit, buffer, the values (as floats) and their count.
    // ElementBufferBind: the name in buffer. Draw of elements: `indexed` set, first and count in
    // indices.
    EPrimitive primitive = EPrimitive::Triangles;
    int first = 0;
    int count = 0;
    int unit = -1;
    bool indexed = false;
    unsigned buffer = 0;
    QString name;
    std::vector<float> values;
  };

  const std::vector<Record>& Records() const { return _records; }
  std::vector<Record> RecordsOf(EKind kind) const;
  void Clear() { _records.clear(); }
  const std::vector<unsigned>& QueuedVertexArrays() const { return _queuedVertexArrays; }

  unsigned CreateBuffer() override { return _next++; }
  unsigned CreateVertexArray() override { return _next++; }
  void BindVertexArray(unsigned vertexArray) override;
  void UploadBuffer(unsigned buffer, const void* data, size_t bytes) override;
  void SetVertexAttribute(unsigned location, unsigned buffer, int components) override;
  void DisableVertexAttribute(unsigned location) override;
  unsigned CreateTextureBuffer(int unit) override;
  void UploadTextureBuffer(unsigned buffer, int unit, const float* data, size_t elements,
                           size_t elementFloats) override;
  unsigned CreateIntegerTextureBuffer(int unit) override;
  void UploadIntegerTextureBuffer(unsigned buffer, int unit, const uint32_t* data, size_t count) override;
  void ActiveTextureUnit(int) override {}
  void SetUniform(int location, int value) override;
  void SetUniform(int location, float value) override;
  void SetUniform(int location, const glm::vec4& value) override;
  void SetUniform(int location, const glm::mat4& value) override;
  void DrawArrays(EPrimitive primitive, int first, int count) override;
  void SetElementBuffer(unsigned buffer) override;
  void DrawElements(EPrimitive primitive, int first, int count) override;
  // Answers `Viewport`, which tests set.
  bool GetViewport(int viewport[4]) override;
  int Viewport[4] = {0, 0, 640, 480};
  void SetPointSize(float size) override;
  void SetDepthGreater(bool greater) override;
  void QueueVertexArrayToDelete(unsigned vertexArray) override { _queuedVertexArrays.push_back(vertexArray); }
  void CollectGarbage() override {}

 private:
  void Add(Record record);
  void AddUniform(int location, std::vector<float> values);

  std::vector<Record> _records;
  std::vector<unsigned> _queuedVertexArrays;
  unsigned _next = 1;
};
