// A source without code, for a library made only of other libraries' objects or of a folder that has
// no sources of its own (a CMake library needs at least one source).
