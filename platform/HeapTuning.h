#pragma once

// How the process's allocator treats large blocks.
namespace HeapTuning {

// Keeps blocks of up to a few MiB in the heap and freed ones there for reuse, instead of mapping
// fresh pages for each and returning them at once. Qt's TLS layer allocates and frees buffers of
// up to a read buffer's size for every few records; mapped afresh each time, a 1 GiB download
// over TLS faulted in some 2 GiB of zeroed pages and took nearly twice the CPU time. Call once,
// early, before those buffers exist.
void keepLargeBlocksInHeap();

}
