#pragma once
// How the program decides how many records of an archive are new, from the archive status and
// what it kept from its previous reading. The device's rings must satisfy exactly this.
#include <algorithm>
#include <cstdint>

#include "sim/ring.h"

namespace tv::sim::test {

struct ReadingSlot {
    uint16_t lastRead = 0;    // WritePos at the previous reading, 0 when never read
    uint16_t lastReaded = 0;  // records left unread when it stopped
    uint8_t overCnt = 255;    // WrapCount at the previous reading, 255 when none seen
};

inline int RecordsToRead(const RingStatus& st, const ReadingSlot& s) {
    int n = 0;
    const int wp = st.writePos, cap = st.capacity;
    if (s.lastRead == 0)
        n = st.wrapped ? wp + cap : wp + s.lastReaded;
    else if (s.overCnt == 255)
        n = st.wrapped ? wp - s.lastRead + cap : wp - s.lastRead + s.lastReaded;
    else if (s.overCnt == st.wrapCount)
        n = wp - s.lastRead + s.lastReaded;
    else if (((st.wrapCount - s.overCnt) % 16 + 16) % 16 >= 2)
        n = cap;
    else
        n = wp - s.lastRead + cap;
    return std::min(n, cap);
}

// The slot the program keeps after reading all but `left` of the new records.
inline ReadingSlot AfterReading(const RingStatus& st, uint16_t left = 0) {
    return {st.writePos, left, st.wrapCount};
}

}  // namespace tv::sim::test
