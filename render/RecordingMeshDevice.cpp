/*
 * Turns each mesh device call into a Record instead of a GL command. The public methods fill in
 * the fields that matter for their kind and pass the record to Add, which stamps the current
 * program and appends it, so the list keeps call order. Uniforms take one more step through
 * AddUniform, which turns the location back into a name using the table kept by the recording
 * render engine.
 */
#include "render/RecordingMeshDevice.h"

#include "render/RecordingRenderEngine.h"

#include <glm/gtc/type_ptr.hpp>

std::vector<CRecordingMeshDevice::Record> CRecordingMeshDevice::RecordsOf(EKind kind) const {
  std::vector<Record> out;
  for (const Record& record : _records)
    if (record.kind == kind) out.push_back(record);
  return out;
}

void CRecordingMeshDevice::Add(Record record) {
  // The name is copied now because the current program may change before a test reads the record.
  record.program = CRecordingRenderEngine::CurrentProgramName();
  _records.push_back(std::move(record));
}

void CRecordingMeshDevice::BindVertexArray(unsigned vertexArray) {
  Record record;
  record.kind = VertexArrayBind;
  record.buffer = vertexArray;
  Add(record);
}

void CRecordingMeshDevice::UploadBuffer(unsigned buffer, const void*, size_t bytes) {
  Record record;
  record.kind = BufferUpload;
  record.buffer = buffer;
  record.count = static_cast<int>(bytes);
  Add(record);
}

void CRecordingMeshDevice::SetVertexAttribute(unsigned location, unsigned buffer, int components) {
  Record record;
  record.kind = Attribute;
  record.unit = static_cast<int>(location);
  record.buffer = buffer;
  record.count = components;
  Add(record);
}

// Leaves buffer and count at 0, which tells this record from an enabling one of the same kind.
void CRecordingMeshDevice::DisableVertexAttribute(unsigned location) {
  Record record;
  record.kind = Attribute;
  record.unit = static_cast<int>(location);
  Add(record);
}

// Buffers, vertex arrays and both sorts of texture buffer draw on one counter, so a name is not
// repeated across them.
unsigned CRecordingMeshDevice::CreateTextureBuffer(int) {
  return _next++;
}

void CRecordingMeshDevice::UploadTextureBuffer(unsigned buffer, int unit, const float* data, size_t elements,
                                               size_t elementFloats) {
  Record record;
  record.kind = TextureBufferUpload;
  record.unit = unit;
  record.buffer = buffer;
  record.count = static_cast<int>(elements);
  // `count` holds elements, not floats: 3 elements of 4 floats give a count of 3 and 12 values.
  // Null data leaves `values` empty but keeps the count.
  if (data) record.values.assign(data, data + elements * elementFloats);
  Add(record);
}

unsigned CRecordingMeshDevice::CreateIntegerTextureBuffer(int) {
  return _next++;
}

void CRecordingMeshDevice::UploadIntegerTextureBuffer(unsigned buffer, int unit, const uint32_t* data,
                                                      size_t count) {
  Record record;
  record.kind = IntegerTextureBufferUpload;
  record.unit = unit;
  record.buffer = buffer;
  record.count = static_cast<int>(count);
  // Each integer is converted to float, which is exact for values up to 16,777,216.
  if (data) record.values.assign(data, data + count);
  Add(record);
}

void CRecordingMeshDevice::AddUniform(int location, std::vector<float> values) {
  // A negative location is ignored, as OpenGL ignores -1, so a missing uniform leaves no record.
  if (location < 0) return;
  Record record;
  record.kind = Uniform;
  record.name = CRecordingRenderEngine::UniformName(location);
  record.values = std::move(values);
  Add(record);
}

void CRecordingMeshDevice::SetUniform(int location, int value) {
  AddUniform(location, {static_cast<float>(value)});
}

void CRecordingMeshDevice::SetUniform(int location, float value) {
  AddUniform(location, {value});
}

void CRecordingMeshDevice::SetUniform(int location, const glm::vec4& value) {
  AddUniform(location, {value.x, value.y, value.z, value.w});
}

void CRecordingMeshDevice::SetUniform(int location, const glm::mat4& value) {
  const float* p = glm::value_ptr(value);
  // glm stores matrices by column, so values 0 to 3 are the first column and 12 to 15 the last.
  AddUniform(location, std::vector<float>(p, p + 16));
}

void CRecordingMeshDevice::DrawArrays(EPrimitive primitive, int first, int count) {
  Record record;
  record.kind = Draw;
  record.primitive = primitive;
  record.first = first;
  record.count = count;
  Add(record);
}

void CRecordingMeshDevice::SetElementBuffer(unsigned buffer) {
  Record record;
  record.kind = ElementBufferBind;
  record.buffer = buffer;
  Add(record);
}

void CRecordingMeshDevice::DrawElements(EPrimitive primitive, int first, int count) {
  Record record;
  record.kind = Draw;
  record.indexed = true;
  record.primitive = primitive;
  record.first = first;
  record.count = count;
  Add(record);
}

bool CRecordingMeshDevice::GetViewport(int viewport[4]) {
  for (int k = 0; k < 4; ++k) viewport[k] = Viewport[k];
  return true;
}

void CRecordingMeshDevice::SetPointSize(float size) {
  Record record;
  record.kind = PointSize;
  record.values = {size};
  Add(record);
}

void CRecordingMeshDevice::SetDepthGreater(bool greater) {
  Record record;
  record.kind = Depth;
  record.values = {greater ? 1.f : 0.f};
  Add(record);
}
