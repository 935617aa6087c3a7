// This copy's free lists of record memory (see recordpool.h).
#include "recordpool.h"

recordpools pooledrecords;

recordpools::~recordpools() {
    for (list& l : lists_) {
        while (block* b = l.head) {
            l.head = b->next;
            ::operator delete(b);
        }
        l.count = 0;
    }
}
