// Start-up of the host board: prepares the root folder so that a fresh
// KORVID_ROOT works with no preparation.
#pragma once

// Creates the folders the unit expects under the root (dev, sys, mnt,
// tmp, the working directory, host) and copies in the factory files of the
// flash store that it lacks. Does nothing without KORVID_ROOT.
void host_board_setup();
