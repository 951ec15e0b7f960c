#pragma once

#include "render/RenderEnums.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

// The graphics objects that meshes draw from: static buffers of vertex streams grouped by vertex
// array objects, float attributes at fixed locations, texture buffers of one float or one unsigned
// integer per texel on fixed texture units, uniforms of the current program, array draws and
// indexed draws.
//
// GUI thread only, with the host's OpenGL context current. Get() answers the installed device (tests
// install a recording one), else the OpenGL device while the render engine is the OpenGL one, else
// null: callers then draw nothing.
class CMeshDevice {
 public:
  static CMeshDevice* Get();
  // Makes `device` (owned from then on; null to remove) the one Get() returns.
  static void Install(CMeshDevice* device);

  virtual ~CMeshDevice() = default;

  // New names, 0 when none could be made.
  virtual unsigned CreateBuffer() = 0;
  virtual unsigned CreateVertexArray() = 0;
  // Binds the vertex array (0 unbinds it and the array buffer).
  virtual void BindVertexArray(unsigned vertexArray) = 0;
  // Replaces the buffer's store with `bytes` bytes of `data`, for static drawing.
  virtual void UploadBuffer(unsigned buffer, const void* data, size_t bytes) = 0;
  // Feeds attribute `location` of the bound vertex array from `buffer`: `components` tightly packed
  // floats per element; the location is enabled.
  virtual void SetVertexAttribute(unsigned location, unsigned buffer, int components) = 0;
  virtual void DisableVertexAttribute(unsigned location) = 0;
  // A texture buffer of one 32-bit float per texel bound to texture unit `unit` for the life of the
  // context; answers the buffer name whose store later uploads replace (0 when none).
  virtual unsigned CreateTextureBuffer(int unit) = 0;
  // Replaces the store of a texture buffer (dynamic drawing) with `elements` elements of
  // `elementFloats` floats each, followed by zero elements up to elements - elements % 4 + 4, so
  // that an empty array still leaves four zero elements.
  virtual void UploadTextureBuffer(unsigned buffer, int unit, const float* data, size_t elements,
                                   size_t elementFloats) = 0;
  // A texture buffer of one 32-bit unsigned integer per texel bound to texture unit `unit` for the
  // life of the context; answers the buffer name (0 when none).
  virtual unsigned CreateIntegerTextureBuffer(int unit) = 0;
  // Replaces the store of an integer texture buffer with `count` values (at least one texel: an
  // empty array leaves one zero).
  virtual void UploadIntegerTextureBuffer(unsigned buffer, int unit, const uint32_t* data, size_t count) = 0;
  // Makes unit `unit` the active texture unit.
  virtual void ActiveTextureUnit(int unit) = 0;
  // Uniforms of the current program; a location of -1 is ignored.
  virtual void SetUniform(int location, int value) = 0;
  virtual void SetUniform(int location, float value) = 0;
  virtual void SetUniform(int location, const glm::vec4& value) = 0;
  virtual void SetUniform(int location, const glm::mat4& value) = 0;
  // Draws `count` elements of the bound vertex array from `first` on.
  virtual void DrawArrays(EPrimitive primitive, int first, int count) = 0;
  // Makes `buffer` (32-bit indices) the element buffer of the bound vertex array.
  virtual void SetElementBuffer(unsigned buffer) = 0;
  // Draws the `count` vertices named by the bound element buffer from its index `first` on.
  virtual void DrawElements(EPrimitive primitive, int first, int count) = 0;
  // The current viewport: x, y (from the target's bottom), width and height in pixels; false when
  // it cannot be read.
  virtual bool GetViewport(int viewport[4]) = 0;
  virtual void SetPointSize(float size) = 0;
  // Depth test passing nearer-or-equal fragments (false) or only farther ones (true).
  virtual void SetDepthGreater(bool greater) = 0;
  // Queues a vertex array for deletion; the OpenGL device deletes its queue at the next
  // CreateVertexArray or CollectGarbage with a context current. Any thread may queue.
  virtual void QueueVertexArrayToDelete(unsigned vertexArray) = 0;
  virtual void CollectGarbage() = 0;
  // Buffer names the render engine's deletion queue takes; nothing without an engine.
  static void QueueBuffersToDelete(const std::vector<unsigned>& buffers);
  // Told by the OpenGL engine when its context's objects are gone: names made before belong to no
  // context any more. ContextGeneration changes at each call, so that holders of names (mesh
  // caches, the skinning manager) make new ones instead of using or deleting the old.
  static void ContextGone();
  static unsigned ContextGeneration();
};
