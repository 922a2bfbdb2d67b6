// A song sent to standard output (noteflip - < in.mid > out.mid) has no
// file to replace: there is no temporary file, and a failed write leaves
// whatever the reader took. The replacement asks here which way it goes.
#include "replace/standard_output.h"

namespace {

bool intoStandardOutput;

} // namespace

void replaceIntoStandardOutput() {
    intoStandardOutput = true;
}

bool replacingStandardOutput() {
    return intoStandardOutput;
}
