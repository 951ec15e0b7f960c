#pragma once
// The crash child: the test program started again by a crash session with ModeVariable set. It
// starts the real program in the home folder HomeVariable names, with both consents given, and
// then, by mode: "segv" or "abort" opens documents (a.pom, B.POM and x.pom/b.pom saved in
// <home>/work, and two never-saved documents named "Scene"), prints what its parent checks and
// crashes; "restart" only waits for the analytics hits of its start to end and exits.

#include <QByteArray>

namespace pomtest::crashchild {

inline constexpr char ModeVariable[] = "POM_CRASH_CHILD";
inline constexpr char HomeVariable[] = "POM_CRASH_CHILD_HOME";
// The collector address and the test authority the child's analytics client uses.
inline constexpr char CollectorVariable[] = "POM_CRASH_CHILD_COLLECTOR";
inline constexpr char AuthorityVariable[] = "POM_CRASH_CHILD_AUTHORITY";

// Runs the child's mode once the program has started; the process's exit status.
int Run(const QByteArray& mode);

}  // namespace pomtest::crashchild
