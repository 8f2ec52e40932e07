// `tk710-benchmark save`: a run of 10 stands × 100 meters × 30 error points (30 000 TResult
// rows) saved into a fresh demo database in one piece, and the same rows posted one
// statement at a time in autocommit for comparison.
#pragma once

namespace benchmarks {

/// Prints save, save_row_by_row and save_speedup; 0 when every save succeeded.
int saveRun();

} // namespace benchmarks
