// What the POSIX file replacement offers beyond the core's seam.
#pragma once

// Makes an interrupt, a termination or a hang-up during a save remove the
// temporary file before the process ends, so that none is left behind.
void removeTemporaryFileOnSignals();
