#pragma once

// How the windows' pixels reach an X server. Qt hands them over in shared memory by default and,
// before drawing over pixels it handed over, waits for the server to have read them: a round
// trip, with Qt's X thread woken for the reply, for every repaint. The progress labels and the
// bar repaint several times a second and are a few thousand pixels each, which the X connection
// carries for less than that wait costs.
namespace SocketImages {

// Before the application object is made. A setting of the user's own is left as it is.
void choose();

// After the application object is made: programs started from here inherit no choice of ours.
void forget();

}
