#pragma once

#include <cstddef>

namespace fbxsdk {

// Asks the kernel to back the fresh memory [data, data + bytes) with huge pages where it offers
// them, before it is first written. A mesh of a million triangles fills a few hundred megabytes
// of arrays, and taking them 2 MB at a time instead of 4 kB at a time saves most of the page
// faults. Small ranges, and systems without the feature, are left as they are.
void AdviseHugePages(void* data, size_t bytes);

}  // namespace fbxsdk
