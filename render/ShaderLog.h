#pragma once

class QString;

// Interleaves a compiler or linker information log with the numbered lines of the source it refers
// to, so each message follows the source lines up to the line it names and the rest of the source
// follows the last message. Log lines are matched, in order, against the forms
// "F(L) : ...", "F:L(C): ...", "ERROR: F:L: ..." and "WARNING: F:L: ..."; a source line n is
// written as two spaces, the last four digits of n with leading zeros, two spaces and the text. The
// source is printed up to line 1000 at most. Pure text; no OpenGL.
QString FormatShaderLog(const QString& log, const QString& source);
