// The service log's categories: what each part of the programs tells the log under. Lines
// of these categories go to the program's log file only (ServiceLog), never to the console.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(logLink)    ///< "tk710.link": faults and retries on the bench line
Q_DECLARE_LOGGING_CATEGORY(logArchive) ///< "tk710.archive": runs saved, the archive opened
Q_DECLARE_LOGGING_CATEGORY(logReport)  ///< "tk710.report": protocol files made
Q_DECLARE_LOGGING_CATEGORY(logExport)  ///< "tk710.export": tables and files exported
Q_DECLARE_LOGGING_CATEGORY(logSession) ///< "tk710.session": start, stop, logins

/// Turns the categories above on (a log takes their lines) or off (nobody does).
void setServiceLogOpen(bool open);
