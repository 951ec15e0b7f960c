#pragma once

class QString;

// Replaces every backslash by a slash.
void TurnBackslashesIntoSlashes(QString& text);

// Puts blanks around slashes so that paths and "Warning / " style texts read with blanks: before a
// slash that is not the first character unless a blank or ":" precedes it, after a slash that is
// not the last character unless a blank follows it.
void PutSpacesAroundSlashes(QString& text);
