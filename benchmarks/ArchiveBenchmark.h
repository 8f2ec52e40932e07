// `tk710-benchmark archive`: the database program's archive browser on a large archive —
// 50 000 runs, 500 000 meters, 10 000 000 point results — through its real windows,
// offscreen. The archive is built once into bench-archive/ beside the build's bin/ folder
// and kept for the next runs.
#pragma once

#include "common/ServerAddress.h"

#include <QString>

#include <optional>

namespace benchmarks {

/// Prints archive_size, archive_open (opening it as the programs do, its check included),
/// archive_quick_check (the page check alone), archive_first_screen, archive_move (the slowest of the moves), archive_sort,
/// archive_query (the first screen of a query over every result) and peak_rss; 0 when every
/// step could be measured.
/// With `server`, the same on a PostgreSQL server: the archive moved there once from the file
/// (tk710-db migrate's code), the program pointed at it through its registry.
/// The path of the benchmark's archive, built first when bench-archive/ holds none of its
/// size; nothing (and why on stderr) when it cannot be built.
std::optional<QString> benchmarkArchive();

int browseArchive(const std::optional<ServerAddress> &server = std::nullopt);

} // namespace benchmarks
