// Cell values (cell arrays): their subscripts and display.
//
// Not built yet: every operation reports that the language's cell arrays are not supported yet.
#include "crt.hpp"

namespace vrtc {

namespace {

[[noreturn]] void notYet() { fail("Cell arrays are not supported yet"); }

}  // namespace

void cellParen(Matrix*, Matrix*, int, Matrix*[]) { notYet(); }
void cellParenAssign(Matrix*, int, Matrix*[], Matrix*) { notYet(); }
void showCell(Matrix*, const char*) { notYet(); }

}  // namespace vrtc
