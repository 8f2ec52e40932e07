// `tk710-benchmark password`: what a stored password costs the database program's login.
#pragma once

namespace benchmarks {

/// Prints password_hash (a new password stored) and password_login (a login checked against
/// a stored hash), medians of five; 0 when both could be measured.
int passwordCost();

} // namespace benchmarks
