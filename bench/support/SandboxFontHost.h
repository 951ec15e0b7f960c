#pragma once

// The sandbox's off-screen OpenGL host for the benchmarks that draw interface controls: made on
// first use with the interface fonts and a client rectangle of its size, its frame begun, and kept
// for the life of the program. The program's application object must exist first.

class CSandboxHost;

namespace benchsupport {

// The host of `width` x `height`; later calls return the first call's host.
CSandboxHost* SandboxFontHost(int width, int height);

}  // namespace benchsupport
