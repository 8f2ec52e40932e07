// `tk710-benchmark save`: a run of 10 stands × 100 meters × 30 error points (30 000 TResult
// rows) saved into a fresh demo database in one piece, and the same rows posted one
// statement at a time in autocommit for comparison.
#pragma once

#include "common/ServerAddress.h"

namespace benchmarks {

/// Prints save, save_row_by_row and save_speedup; 0 when every save succeeded.
int saveRun();

/// `save --server URL`: the same run saved into the archive on a PostgreSQL server (its
/// tables made first where its database is empty; each save removed again). Prints
/// save_server; 0 when every save succeeded.
int saveRunOnServer(const ServerAddress &server);

} // namespace benchmarks
