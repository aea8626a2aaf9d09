/* The hint that a large block be backed by huge pages: for the workspace's
 * arrays, and for any layer above the core that allocates signal-long
 * blocks of its own. */
#ifndef VELSIFT_HUGE_PAGES_H
#define VELSIFT_HUGE_PAGES_H

#include <stddef.h>

namespace velsift {

/*
 * Asks that the whole 4 KiB pages inside [p, p + bytes) be backed by huge
 * pages where the system leaves that to the program (Linux with transparent
 * huge pages in "madvise" mode), for a block of at least 4 MiB: a pass over
 * a dozen such arrays touches more small pages than the TLB holds, and a
 * fresh block takes a fault per page. Only a hint: refused or unsupported,
 * it changes nothing, and it never changes a value. NULL is ignored.
 */
void adviseHugePages(void *p, size_t bytes);

}  // namespace velsift

#endif /* VELSIFT_HUGE_PAGES_H */
