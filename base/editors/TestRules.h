// The rules that keep the tests and their points consistent. They are installed on the data
// module's datasets ADOTest and ADOTestPoint, so they hold for every change made through
// them: a cell typed, the special-test panel, a paste.
//
// Every point and every special test a test runs carries a point number within the test;
// the numbers are not 0 and never repeat, since the controller orders a run by them and
// books each step's results under its number. PNumPoint is a further sequence number the
// program gives each point.
#pragma once

#include "base/editors/RowDelete.h"

#include <QString>
#include <QVariant>

class Prompts;

namespace base {

class DataSet;
class EditDataSet;
class TDM;

/// The four special tests of a test: the flag that it is run and its point number.
struct SpecialTest
{
    const char *ticked;
    const char *number;
};
inline constexpr SpecialTest Sensitivity{"PSensitivityCB", "PSensitivityN"};
inline constexpr SpecialTest Creep{"PSamochodCB", "PSamochodN"};
inline constexpr SpecialTest Register1{"PCountDeviceCB", "PCountDeviceN"};
inline constexpr SpecialTest Register2{"PCountDeviceCB1", "PCountDeviceN1"};

class TestRules
{
public:
    /// Installs the rules on `dm`'s ADOTest and ADOTestPoint; refusals are told through
    /// `prompts`.
    TestRules(TDM &dm, Prompts &prompts);
    ~TestRules();
    TestRules(const TestRules &) = delete;
    TestRules &operator=(const TestRules &) = delete;

    /// Before a test is written: a name; every special test it runs has a number other
    /// than 0, unlike those of the others it runs and those of its points.
    bool ADOTestBeforePost(EditDataSet &test);
    /// Before a point is written: %U and %I cut to 120 and 1500; a number other than 0 that
    /// no other point of the test and no special test it runs has; the power factor 0 taken
    /// as 1 and the load character fitted to it; a sequence number for a new point.
    bool ADOTestPointBeforePost(EditDataSet &point);
    /// After a point is deleted: the test's points get the sequence numbers 1..n in the order
    /// of their point numbers.
    void ADOTestPointAfterDelete(EditDataSet &points);

    /// Deletes the current test with its points, in one transaction, unless an archived run
    /// refers to it (then it says so and keeps it).
    RowDeletion deleteTest(DataSet &tests);
    /// Deletes the current point: the archive refers to tests, never to points.
    RowDeletion deletePoint(DataSet &points);

private:
    bool refuse(const QString &text);
    /// A row matches `sql` with `values` bound; a database that cannot tell is shown and
    /// counts as a match, so nothing doubtful is written.
    bool anyRow(const QString &sql, const QVariantList &values);
    void showError(const QString &message);

    TDM &m_dm;
    Prompts &m_prompts;
    bool m_pointRules = true; ///< off while the points are renumbered
};

} // namespace base
