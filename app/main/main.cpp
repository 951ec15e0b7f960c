// The pomelia program. All of the application lives in the subsystem libraries; the entry
// point only hands over to it.
int PomeliaMain(int argc, char** argv);

int main(int argc, char** argv) { return PomeliaMain(argc, argv); }
