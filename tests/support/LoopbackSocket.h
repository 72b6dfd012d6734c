#pragma once
// A TCP socket of the test's own on a free port of the loopback.

#include <cstdint>

namespace e2e {

// Bound to a free loopback port (in *pPort), listening when bListen: a connection to a port that
// is bound but not listening is refused, and nobody else gets the port while the socket is open.
// The socket, or -1 (nothing left open) when the system gave none.
int BindLoopback(bool bListen, uint16_t* pPort);

}  // namespace e2e
