#pragma once

struct CRenderHostInfo;

// What the render engine asks of the interface toolkit above it, through slots that the toolkit's
// OpenGL host installs at static initialisation. Every slot may be left null.
struct CRenderHooks {
  // Describes the OpenGL host the engine draws for (the main window's, else the one host made
  // without a main window) into `info`, leaving it as it is when there is none. Unset: no host.
  void (*describeRenderingHost)(CRenderHostInfo& info) = nullptr;
};

// The installed slots (a plain global, no lock: installed before any window exists, read on the GUI
// thread).
CRenderHooks& RenderHooks();
