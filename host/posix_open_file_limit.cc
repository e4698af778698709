/*
 * Lifts the soft limit on open descriptors towards the wanted count, capped by the hard limit, and
 * returns the count to work with.
 */
#include <sys/resource.h>

#include <algorithm>

#include "common/open_file_limit.h"

namespace common {

std::size_t RaiseOpenFileLimit(std::size_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
  const rlim_t want = static_cast<rlim_t>(wanted);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < want) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? want : std::min(want, limit.rlim_max);
    // On failure `limit` keeps the old value, so that is returned.
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return wanted;
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace common
