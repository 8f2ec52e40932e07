// `tk710-benchmark arshin`: 12 000 verified meters (twelve runs of ten stands of 100, one in
// ten unfit with ten points each) exported to the state register's files from a fresh demo
// database: three files of 5000, 5000 and 2000 results.
#pragma once

namespace benchmarks {

/// Prints arshin_export (s), arshin_results and arshin_files; 0 when the export succeeded.
int exportToRegister();

} // namespace benchmarks
