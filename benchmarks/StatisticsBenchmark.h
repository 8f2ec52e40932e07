// `tk710-benchmark statistics`: "Статистика" of the database program on the archive benchmark's
// archive (10 000 000 point results): a year's runs of one meter type and one test counted
// per point, the meters' verdicts and the first point's histogram, as "Рассчитать" reads them.
#pragma once

namespace benchmarks {

/// Prints statistics (seconds for the whole count) and the rows it covered; 0 when measured.
int archiveStatistics();

} // namespace benchmarks
