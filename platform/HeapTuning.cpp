#include "platform/HeapTuning.h"

#include <malloc.h>

namespace HeapTuning {

void keepLargeBlocksInHeap()
{
    // Above the largest buffer the connection reads into (1 MiB) with room for Qt's own; freed
    // memory at the heap's top is given back only past twice that.
    // Measured still needed with the window paced by its news: 1 GiB over TLS, 2.6 s CPU, 4.4 s without.
    constexpr int MapAbove = 4 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, MapAbove);
    ::mallopt(M_TRIM_THRESHOLD, 2 * MapAbove);
}

}
