// The pomelia program. All of the application lives in the subsystem libraries; the entry
// point only hands over to it.
int PomeliaMain(int argc, char** argv);

int main(int argc, char** argv) {
  return PomeliaMain(argc, argv);
}

// In sanitizer builds: leaks that the X and OpenGL libraries and Qt's platform plugin leave at
// exit. They are not the program's and cannot be freed by it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libqxcb\nleak:libQt5XcbQpa\nleak:libxcb\nleak:libX11\nleak:libGLX_mesa\nleak:libgallium\n"
         "leak:swrast_dri\nleak:libfontconfig\nleak:libdbus\nleak:QScreen\nleak:QWindowSystemInterface\n"
         "leak:QGuiApplicationPrivate::createPlatformIntegration\nleak:libqoffscreen\n";
}
