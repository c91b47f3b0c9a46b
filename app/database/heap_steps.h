#pragma once

namespace tarvik {

// glibc grows each thread's heap a page at a time, with an mprotect() each, and the decoding
// threads wait on one another for those (the process's memory map has one lock). While one of
// these lives, a new thread heap starts with 32 MB ready and the main heap grows 32 MB at a
// time: address space only, memory is still taken as it is touched. A box holds one while it
// decodes a large file, and the store's start-up one while it opens every box, so that memory
// freed between two openings is not given back to the system only to be taken again by the
// next. After the last one glibc's own step (128 KB) is back, so that memory freed later goes
// back to the system as before. (Once this is set, glibc keeps its threshold for mapping large
// blocks apart at 128 KB instead of raising it as they are freed.) The company's start-up on 4
// CPUs made 15,633 mprotect() and 435 brk() calls without this, 37 and 17 with it, and took a
// fifth less CPU time.
class LargeHeapSteps
{
public:
    LargeHeapSteps();
    ~LargeHeapSteps();
    LargeHeapSteps(const LargeHeapSteps &) = delete;
    LargeHeapSteps &operator=(const LargeHeapSteps &) = delete;
};

} // namespace tarvik
