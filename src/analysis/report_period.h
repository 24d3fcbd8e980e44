#pragma once
// The period a report, the fleet overview or a search for drains covers: from its start to its
// end, both in the program's date-time.
#include "core/datetime.h"

namespace tv::analysis {

struct ReportPeriod {
    core::DateTime from = 0;
    core::DateTime to = 0;
};

}  // namespace tv::analysis
