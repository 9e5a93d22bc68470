// How a sender names the pool connection it sends on: the descriptor and the
// generation that connection got when it was made. Generations are never
// reused, so a sender that kept a connection across any number of disconnects
// is refused even when the descriptor's number now belongs to another socket.
#pragma once

#include <cstdint>

struct LxPoolConn {
  int sock = -1;                 // -1: no connection (a mock run)
  std::uint64_t generation = 0;  // 0: a socket the pool layer never owned
};
