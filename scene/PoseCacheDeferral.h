#pragma once

// While one lives, the character poses written wait to drop the caches their matrices feed (the
// inverse bind matrices, the layers' useful keys, the joints' closeness answers): each pose drops
// them once when the outermost scope ends or Flush runs. For writers of many pose slots in a row
// (the transform core at every mouse move of a drag) that read none of those caches between their
// writes.
class CPoseCacheDeferral {
 public:
  CPoseCacheDeferral();
  ~CPoseCacheDeferral();
  CPoseCacheDeferral(const CPoseCacheDeferral&) = delete;
  CPoseCacheDeferral& operator=(const CPoseCacheDeferral&) = delete;

  // Drops the caches of the poses waiting now (before code that may read them runs).
  static void Flush();
};
