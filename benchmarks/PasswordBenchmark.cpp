/*
 * Times storing a password and checking a login against it with the base hashing functions, each
 * as the median of five runs, and prints one figure line for each. The login runs check against
 * the hash that the last storing run made.
 */
#include "benchmarks/PasswordBenchmark.h"

#include "base/users/PasswordHash.h"

#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <cstdio>

namespace benchmarks {

namespace {

constexpr int Repeats = 5;

template <typename Work>
double medianSeconds(Work work)
{
    QList<double> times;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times << clock.nsecsElapsed() / 1e9;
    }
    std::sort(times.begin(), times.end());
    // After sorting, the five times have their middle at index 2.
    return times.at(Repeats / 2);
}

} // namespace

int passwordCost()
{
    const QString password = QStringLiteral("пароль оператора");
    QString stored;
    std::printf("password_hash: %.3f s\n", medianSeconds([&] { stored = base::hashPassword(password); }));
    bool matched = true;
    // Once a check fails, matched stays false, and the remaining runs skip the verify call.
    std::printf("password_login: %.3f s\n",
                medianSeconds([&] { matched = matched && base::verifyPasswordHash(stored, password); }));
    if (!matched)
        std::fprintf(stderr, "the stored password did not match\n");
    return matched ? 0 : 1;
}

} // namespace benchmarks
