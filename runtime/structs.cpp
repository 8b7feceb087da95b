// Struct values (structures and structure arrays): their subscripts and display.
//
// Not built yet: every operation reports that the language's structures are not supported yet.
#include "crt.hpp"

namespace vrtc {

namespace {

[[noreturn]] void notYet() { fail("Structures are not supported yet"); }

}  // namespace

void structParen(Matrix*, Matrix*, int, Matrix*[]) { notYet(); }
void structParenAssign(Matrix*, int, Matrix*[], Matrix*) { notYet(); }
void showStruct(Matrix*, const char*) { notYet(); }

}  // namespace vrtc
